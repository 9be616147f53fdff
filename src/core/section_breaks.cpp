#include "core/section_breaks.h"

#include "docx/run_content.h"
#include "docx/xml.h"

#include <vector>

namespace core {

namespace x = docx::xml;

namespace {

using docx::is_page_break;

// The paragraph's page-type breaks, when nothing but blank text follows the last of
// them: the paragraph then ends its page, and a section break may take the page
// break's place. Empty when it does not end its page that way.
std::vector<xmlNode*> trailing_page_breaks(const docx::Paragraph& p) {
    std::vector<xmlNode*> breaks;
    bool text_after = false;
    x::walk_content(p.element(), [&](xmlNode* e) {
        if (is_page_break(e)) {
            breaks.push_back(e);
            text_after = false;
        } else if (!breaks.empty() && (x::is(e, "t") || x::is(e, "drawing") || x::is(e, "pict") || x::is(e, "object"))) {
            if (!x::is(e, "t") || !x::text_content(e).trimmed().isEmpty()) text_after = true;
        }
        return true;
    });
    if (text_after) breaks.clear();
    return breaks;
}

// A run left with nothing but its properties once a break went.
bool run_is_empty(const xmlNode* r) {
    for (xmlNode* c : x::element_children(r))
        if (!x::is(c, "rPr")) return false;
    return true;
}

}  // namespace

bool begins_section(const DocumentIndex& index, int at) {
    const int section = index[static_cast<std::size_t>(at)].section;
    for (int i = at - 1; i >= 0; --i) {
        const IndexedParagraph& item = index[static_cast<std::size_t>(i)];
        if (item.section != section) return true;  // a section break stands between
        if (!item.text.isEmpty() || item.picture) return false;
    }
    return true;
}

bool start_section_at(docx::Document& doc, const DocumentIndex& index, int at) {
    if (at <= 0 || at >= static_cast<int>(index.size()) || begins_section(index, at)) return false;
    const std::vector<docx::Section> sections = doc.sections();
    const int held_by = index[static_cast<std::size_t>(at)].section;
    if (held_by < 0 || held_by >= static_cast<int>(sections.size())) return false;
    xmlNode* governing = sections[static_cast<std::size_t>(held_by)].element();

    // The page break just before: in a blank paragraph, or ending the last paragraph
    // with text.
    xmlNode* host = nullptr;
    for (int i = at - 1; i >= 0; --i) {
        const IndexedParagraph& item = index[static_cast<std::size_t>(i)];
        if (item.section != held_by) break;
        const std::vector<xmlNode*> breaks = trailing_page_breaks(item.paragraph);
        if (!breaks.empty()) {
            for (xmlNode* br : breaks) {
                xmlNode* run = br->parent;
                x::remove(br);
                if (x::is(run, "r") && run_is_empty(run)) x::remove(run);
            }
            // A paragraph whose properties stand in alternate content cannot hold the
            // section's end: a new paragraph below it does.
            if (x::properties_writable(item.paragraph.element(), "pPr")) host = item.paragraph.element();
            break;
        }
        if (!item.text.isEmpty() || item.picture) break;
    }
    if (!host) {
        xmlNode* before = index[static_cast<std::size_t>(at)].paragraph.element();
        host = x::create(before, "p");
        x::insert_before(before, host);
    }
    docx::Paragraph paragraph(host, &doc);
    x::insert_in_order(paragraph.ppr(), x::deep_copy(governing, doc.xml()));
    // The section that now begins at `at` starts on a new page.
    if (xmlNode* type = x::child(governing, "type"); type && x::attr(type, "val") == QStringLiteral("continuous"))
        x::remove(type);
    return true;
}

QHash<const xmlNode*, int> sections_of_paragraphs(const docx::Document& doc) {
    QHash<const xmlNode*, int> out;
    if (!doc.body()) return out;
    // The document's list of section breaks says which paragraphs end a section, so a
    // paragraph's properties are not read here; a break inside a block content control
    // counts at the control.
    const std::vector<xmlNode*>& breaks = doc.section_breaks();
    std::size_t next = 0;  // the next break in document order
    auto inside = [](const xmlNode* n, const xmlNode* container) {
        for (; n; n = n->parent)
            if (n == container) return true;
        return false;
    };
    int section = 0;
    for (xmlNode* c = doc.body()->children; c; c = c->next) {
        if (x::is(c, "p")) {
            out.insert(c, section);
            if (next < breaks.size() && breaks[next]->parent && breaks[next]->parent->parent == c) {
                ++section;
                ++next;
            }
        } else if (x::is(c, "sdt")) {
            while (next < breaks.size() && inside(breaks[next], c)) {
                ++section;
                ++next;
            }
        }
    }
    return out;
}

}  // namespace core
