/*
 * Sorts a run's child element into a kind, from which the text helpers decide whether it counts as
 * text and what it reads as. A caller can therefore classify once and pass the kind on. The page
 * break tests take a separate path: they look at the element itself, because breaks_page searches
 * a whole subtree and not just one run's children. The code holds no state and only reads the
 * tree.
 */
#include "docx/run_content.h"

#include "docx/xml.h"

#include <string_view>

namespace docx {

RunContent classify(const xmlNode* n) {
    // The namespace URI is compared, not the prefix, so a same-named element such as DrawingML's
    // a:t is not taken for run text.
    if (!n || n->type != XML_ELEMENT_NODE || !n->ns || !n->ns->href ||
        std::string_view(reinterpret_cast<const char*>(n->ns->href)) != ns::W)
        return RunContent::Other;
    const std::string_view name = xml::local_name(n);
    if (name == "t") return RunContent::Text;
    if (name == "br") {
        const auto type = xml::attr(n, "type");
        if (!type || *type == QLatin1String("textWrapping")) return RunContent::LineBreak;
        if (*type == QLatin1String("page")) return RunContent::PageBreak;
        if (*type == QLatin1String("column")) return RunContent::ColumnBreak;
        return RunContent::Other;
    }
    if (name == "tab" || name == "ptab") return RunContent::Tab;
    if (name == "cr") return RunContent::LineBreak;
    if (name == "noBreakHyphen") return RunContent::NoBreakHyphen;
    if (name == "softHyphen") return RunContent::SoftHyphen;
    if (name == "fldChar") return RunContent::FieldChar;
    if (name == "instrText" || name == "delInstrText") return RunContent::Instruction;
    if (name == "lastRenderedPageBreak") return RunContent::RenderedPageBreak;
    if (name == "drawing" || name == "pict" || name == "object") return RunContent::Drawing;
    if (name == "rPr") return RunContent::Properties;
    return RunContent::Other;
}

// `kind` must be what classify gives for `c`; it is not checked again, and `c` is read only for
// Text.
void append_content_text(const xmlNode* c, RunContent kind, std::string& out) {
    switch (kind) {
    case RunContent::Text: xml::append_text_content(c, out); break;
    case RunContent::Tab: out += '\t'; break;
    case RunContent::LineBreak: out += '\n'; break;
    case RunContent::NoBreakHyphen: out += '-'; break;
    default: break;
    }
}

bool is_text_content(RunContent kind) {
    switch (kind) {
    case RunContent::Text:
    case RunContent::Tab:
    case RunContent::LineBreak:
    case RunContent::NoBreakHyphen:
    case RunContent::SoftHyphen:
        return true;
    default:
        return false;
    }
}

bool is_page_break(const xmlNode* n) { return xml::is(n, "br") && xml::attr(n, "type") == QLatin1String("page"); }

bool breaks_page(const xmlNode* root, PageBreakTest test) {
    if (!root) return false;
    bool found = false;
    xml::walk_content(root, [&](xmlNode* e) {
        // `found` is overwritten at each visit, so the walk has to end at the first hit or a later
        // element would reset it.
        found = is_page_break(e) || (test.rendered && xml::is(e, "lastRenderedPageBreak"));
        return !found;
    });
    if (found) return true;
    return test.page_break_before && xml::is(root, "p") &&
           xml::on_off(xml::child(root, "pPr"), "pageBreakBefore").value_or(false);
}

}  // namespace docx
