// Section breaks for page numbering: a page break before a place becomes a section break,
// a place without one gets a new paragraph holding the break, and the document's list of
// sections follows each break added.
#include "core/section_breaks.h"

#include "core/document_index.h"
#include "docx/document.h"
#include "docx/xml.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

namespace x = docx::xml;

QString para(const QString& text) { return QStringLiteral("<w:p><w:r><w:t>%1</w:t></w:r></w:p>").arg(text); }

const QString PAGE_BREAK_P = QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>");
const QString SECTION_END_P = QStringLiteral("<w:p><w:pPr><w:sectPr><w:type w:val=\"continuous\"/></w:sectPr></w:pPr></w:p>");

// The section breaks as a new reading of the body finds them.
std::vector<xmlNode*> reading(docx::Document& doc) {
    std::vector<xmlNode*> out;
    docx::collect_section_breaks(doc.body(), out);
    out.push_back(doc.final_sectpr());
    return out;
}

std::vector<xmlNode*> kept(docx::Document& doc) {
    std::vector<xmlNode*> out;
    for (const docx::Section& s : doc.sections()) out.push_back(s.element());
    return out;
}

}  // namespace

TEST(StartSection, TheBreakTakesThePageBreaksPlaceAndTheSectionsFollow) {
    struct Case {
        const char* what;
        QString body;
        int at;
        bool added;
        int paragraphs_after;  // top-level paragraphs once the break is in place
        int host;              // the paragraph that ends the new section; -1 when none was added
    };
    const std::vector<Case> cases = {
        {"a page break in a blank paragraph", para("甲") + PAGE_BREAK_P + para("乙"), 2, true, 3, 1},
        {"a page break ending a line",
         para("甲") + QStringLiteral("<w:p><w:r><w:t>乙</w:t></w:r><w:r><w:br w:type=\"page\"/></w:r></w:p>") + para("丙"),
         2, true, 3, 1},
        {"no page break: a paragraph is added", para("甲") + para("乙"), 1, true, 3, 1},
        {"already the start of a section", para("甲") + SECTION_END_P + para("乙"), 2, false, 3, -1},
        {"the first paragraph", para("甲") + para("乙"), 0, false, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = docx::Document::open_bytes(testsupport::make_docx(c.body + QStringLiteral("<w:sectPr/>")),
                                              QStringLiteral("breaks.docx"));
        const std::size_t before = kept(*doc).size();  // the list is read, and kept
        const core::DocumentIndex index(*doc);
        xmlNode* place = index[static_cast<std::size_t>(c.at)].paragraph.element();
        EXPECT_EQ(core::start_section_at(*doc, index, c.at), c.added);
        EXPECT_EQ(kept(*doc), reading(*doc));
        EXPECT_EQ(kept(*doc).size(), before + (c.added ? 1 : 0));
        const std::vector<docx::Paragraph> paragraphs = doc->paragraphs();
        ASSERT_EQ(static_cast<int>(paragraphs.size()), c.paragraphs_after);
        if (c.host >= 0) {
            EXPECT_TRUE(paragraphs[static_cast<std::size_t>(c.host)].has_section_break());
            // No page break is left beside the new section break.
            EXPECT_TRUE(x::descendants(paragraphs[static_cast<std::size_t>(c.host)].element(), "br").empty());
        }
        // The place asked for begins a section now, whichever way it got there.
        const core::DocumentIndex again(*doc);
        for (std::size_t i = 0; i < again.size(); ++i) {
            if (again[i].paragraph.element() == place) {
                EXPECT_TRUE(core::begins_section(again, static_cast<int>(i)));
            }
        }
    }
}
