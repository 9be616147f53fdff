#include "core/page_parts.h"

#include "docx/xml.h"

#include <vector>

namespace core {

namespace xml = docx::xml;

void clear_first_page_header_footer(docx::Section& section) {
    section.set_different_first_page(true);
    for (docx::HeaderFooter part : {section.header(docx::HeaderFooterKind::First),
                                     section.footer(docx::HeaderFooterKind::First)}) {
        // The cover page shows nothing: every run at any depth goes (in content controls,
        // table cells, hyperlinks, tracked insertions), and so does every simple field,
        // which would show its page number again once the word processor updates it.
        // Paragraphs, tables and their properties stay. Removal runs last to first in
        // document order, so that anything inside a run or a field (a text box in a
        // drawing) goes before the element that holds it.
        std::vector<xmlNode*> shown;
        xml::walk(part.element(), [&](xmlNode* n) {
            if (xml::is(n, "r") || xml::is(n, "fldSimple")) shown.push_back(n);
            return true;
        });
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) xml::remove(*it);
    }
}

}  // namespace core
