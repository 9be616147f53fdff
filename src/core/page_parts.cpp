#include "core/page_parts.h"

#include "docx/document.h"
#include "docx/field.h"
#include "docx/namespaces.h"
#include "docx/xml.h"

#include <QByteArray>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace core {

namespace xml = docx::xml;

// True when some element below `root` refers to another part (a picture, a link): such
// content cannot simply be copied into a new part.
bool refers_to_parts(const xmlNode* root) {
    bool found = false;
    xml::walk(root, [&](xmlNode* e) {
        for (const xmlAttr* a = e->properties; a && !found; a = a->next)
            found = a->ns && a->ns->href && QByteArray(reinterpret_cast<const char*>(a->ns->href)) == docx::ns::R;
        return !found;
    });
    return found;
}

namespace {

// The PAGE fields of a part, outermost ones only.
std::vector<docx::field::Field> page_fields(const xmlNode* root) {
    std::vector<docx::field::Field> out;
    if (!root) return out;
    for (const docx::field::Field& f : docx::field::fields(root))
        if (f.depth == 0 && docx::field::is_named(f.instruction, QStringLiteral("PAGE"))) out.push_back(f);
    return out;
}

// The paragraph that holds a node; null when none does.
xmlNode* paragraph_of(xmlNode* n) {
    for (; n; n = n->parent)
        if (xml::is(n, "p")) return n;
    return nullptr;
}

// The text a paragraph shows outside its fields (their instructions and results aside).
QString text_outside_fields(const xmlNode* p) {
    QString out;
    docx::field::Reader reader;
    xml::walk_content(p, [&](xmlNode* e) {
        reader.feed(e);
        if (xml::is(e, "t") && reader.depth() == 0) {
            bool in_simple = false;
            for (const xmlNode* up = e->parent; up && up != p && !in_simple; up = up->parent)
                in_simple = xml::is(up, "fldSimple");
            if (!in_simple) out += xml::text_content(e);
        }
        return true;
    });
    return out;
}

// True when a text only dresses a page number: dashes, brackets, spaces, "第 页", "共 页",
// "Page … of …".
bool only_number_dressing(QString text) {
    static const QRegularExpression dressing(QStringLiteral("[\\s\\p{P}\\p{S}\u3000]|第|页|共|Page|of"),
                                             QRegularExpression::UseUnicodePropertiesOption |
                                                 QRegularExpression::CaseInsensitiveOption);
    return text.remove(dressing).isEmpty();
}

// Takes the page numbers out of a header or footer: a line that shows nothing but the
// number and its dressing ("- 1 -", "第 1 页") loses its runs, and elsewhere only the
// field goes, its result with it. Every other text stays.
void remove_page_numbers(xmlNode* root) {
    std::vector<xmlNode*> number_lines;
    std::vector<std::pair<xmlNode*, xmlNode*>> spans;  // first and last sibling a field takes
    for (const docx::field::Field& f : page_fields(root)) {
        xmlNode* p = paragraph_of(f.begin);
        if (!p) continue;
        if (only_number_dressing(text_outside_fields(p))) {
            if (std::find(number_lines.begin(), number_lines.end(), p) == number_lines.end()) number_lines.push_back(p);
            continue;
        }
        if (f.simple) {
            spans.emplace_back(f.begin, f.begin);
            continue;
        }
        // A field whose runs do not stand side by side (one that ends in another paragraph,
        // or begins inside a link and ends outside it) is left as it is.
        if (!f.end || !f.begin->parent || !f.end->parent || f.begin->parent->parent != f.end->parent->parent) continue;
        spans.emplace_back(f.begin->parent, f.end->parent);
    }
    for (const auto& [first, last] : spans) {
        std::vector<xmlNode*> gone;
        for (xmlNode* n = first; n; n = n->next) {
            gone.push_back(n);
            if (n == last) break;
        }
        for (xmlNode* n : gone) xml::remove(n);
    }
    for (xmlNode* p : number_lines) {
        std::vector<xmlNode*> shown;
        xml::walk(p, [&](xmlNode* n) {
            if (xml::is(n, "r") || xml::is(n, "fldSimple")) shown.push_back(n);
            return true;
        });
        // Last to first, so that anything inside a run goes before the run.
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) xml::remove(*it);
    }
}

const char* kind_value(docx::HeaderFooterKind kind) {
    switch (kind) {
    case docx::HeaderFooterKind::First: return "first";
    case docx::HeaderFooterKind::Even: return "even";
    default: return "default";
    }
}

// The section's own reference of a kind, or null.
xmlNode* own_reference(const xmlNode* sectpr, docx::HeaderFooterKind kind, bool header) {
    for (xmlNode* ref : xml::element_children(sectpr))
        if (xml::is(ref, header ? "headerReference" : "footerReference") &&
            xml::attr_or(ref, "type", QStringLiteral("default")) == QLatin1String(kind_value(kind)))
            return ref;
    return nullptr;
}

}  // namespace

bool keep_page_number_off_first_page(docx::Document& doc, int section_index) {
    std::vector<docx::Section> sections = doc.sections();
    if (section_index < 0 || section_index >= static_cast<int>(sections.size())) return false;
    docx::Section& section = sections[static_cast<std::size_t>(section_index)];
    const bool first_page_own = section.different_first_page();
    const docx::HeaderFooterKind shown_kind = first_page_own ? docx::HeaderFooterKind::First
                                                             : docx::HeaderFooterKind::Default;
    // What the first page shows now, and whether a page number is among it.
    struct Side {
        bool header;
        const xmlNode* shown;
    };
    std::array<Side, 2> sides{{{true, section.header(shown_kind).element_if_any()},
                               {false, section.footer(shown_kind).element_if_any()}}};
    bool numbered = false;
    for (const Side& side : sides) numbered = numbered || !page_fields(side.shown).empty();
    if (!numbered) return false;
    // A part that refers to pictures or links cannot be copied into a part of its own:
    // the page number stays rather than anything else going.
    for (const Side& side : sides)
        if (side.shown && (first_page_own ? !page_fields(side.shown).empty() : true) && refers_to_parts(side.shown))
            return false;

    for (const Side& side : sides) {
        // With a first page of its own already, only a part with a number in it changes.
        if (first_page_own && page_fields(side.shown).empty()) continue;
        // The later sections that take this section's first-page part keep the part they
        // showed: they get a reference of their own to it (or an empty part of their own
        // when they had none).
        std::vector<std::pair<int, xmlNode*>> followers;  // section, copy of the reference it took
        for (int j = section_index + 1; j < static_cast<int>(sections.size()); ++j) {
            if (own_reference(sections[static_cast<std::size_t>(j)].element(), docx::HeaderFooterKind::First, side.header))
                break;
            xmlNode* taken = nullptr;
            for (int k = section_index; k >= 0 && !taken; --k)
                taken = own_reference(sections[static_cast<std::size_t>(k)].element(), docx::HeaderFooterKind::First,
                                      side.header);
            followers.emplace_back(j, taken ? xml::deep_copy(taken, doc.xml()) : nullptr);
        }
        docx::HeaderFooter first = side.header ? section.header(docx::HeaderFooterKind::First)
                                               : section.footer(docx::HeaderFooterKind::First);
        xmlNode* root = first.create_own();
        for (xmlNode* child : xml::element_children(root)) xml::remove(child);
        if (side.shown)
            for (xmlNode* child : xml::element_children(side.shown)) xml::append_node(root, xml::deep_copy(child, root->doc));
        remove_page_numbers(root);
        for (const auto& [j, reference] : followers) {
            docx::Section& later = sections[static_cast<std::size_t>(j)];
            if (reference) xml::insert_in_order(later.element(), reference);
            else (side.header ? later.header(docx::HeaderFooterKind::First) : later.footer(docx::HeaderFooterKind::First)).create_own();
        }
    }
    section.set_different_first_page(true);
    return true;
}

}  // namespace core
