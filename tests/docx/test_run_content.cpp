// Run content: what each child of a run is, and which markers break the page.
#include "docx/run_content.h"
#include "docx_fixture.h"

using docx::RunContent;
using docxtest::Fixture;
namespace xml = docx::xml;

// Puts a single child into a run and checks its kind and whether that kind counts as text. For
// w:br the type decides: none or "textWrapping" is a line break, while a type that is not known
// becomes Other and so is not taken for text. The last case has the local name t in another
// namespace, so matching on the local name alone would be wrong.
TEST(RunContentKind, EachChildIsClassifiedAsTextReadsIt) {
    const std::vector<std::tuple<const char*, RunContent, bool>> cases = {
        {"<w:t>字</w:t>", RunContent::Text, true},
        {"<w:tab/>", RunContent::Tab, true},
        {"<w:ptab w:relativeTo=\"margin\" w:alignment=\"right\" w:leader=\"none\"/>", RunContent::Tab, true},
        {"<w:br/>", RunContent::LineBreak, true},
        {"<w:br w:type=\"textWrapping\"/>", RunContent::LineBreak, true},
        {"<w:cr/>", RunContent::LineBreak, true},
        {"<w:br w:type=\"page\"/>", RunContent::PageBreak, false},
        {"<w:br w:type=\"column\"/>", RunContent::ColumnBreak, false},
        {"<w:br w:type=\"weird\"/>", RunContent::Other, false},
        {"<w:noBreakHyphen/>", RunContent::NoBreakHyphen, true},
        {"<w:softHyphen/>", RunContent::SoftHyphen, true},
        {"<w:fldChar w:fldCharType=\"begin\"/>", RunContent::FieldChar, false},
        {"<w:instrText>PAGE</w:instrText>", RunContent::Instruction, false},
        {"<w:lastRenderedPageBreak/>", RunContent::RenderedPageBreak, false},
        {"<w:drawing/>", RunContent::Drawing, false},
        {"<w:rPr><w:b/></w:rPr>", RunContent::Properties, false},
        {"<w:delText>删</w:delText>", RunContent::Other, false},
        {"<w14:t xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\">x</w14:t>", RunContent::Other, false},
    };
    for (const auto& [markup, kind, text] : cases) {
        SCOPED_TRACE(markup);
        Fixture f(QStringLiteral("<w:p><w:r>%1</w:r></w:p>").arg(QString::fromUtf8(markup)));
        std::vector<RunContent> kinds;
        docx::for_each_content(f.para().runs().at(0).element(), [&](xmlNode*, RunContent k) {
            kinds.push_back(k);
            return true;
        });
        // Asserted rather than expected, because kinds[0] below would be undefined on an empty
        // vector.
        ASSERT_EQ(kinds.size(), 1u);
        EXPECT_EQ(kinds[0], kind);
        EXPECT_EQ(docx::is_text_content(kinds[0]), text);
    }
}

// Each paragraph is asked three times, with a different option each time. A page-type w:br counts
// in all three, also inside a hyperlink, whereas w:pageBreakBefore and w:lastRenderedPageBreak
// count only when their own option is set.
TEST(PageBreaks, WhichMarkersBreakThePage) {
    struct Case {
        const char* what;
        const char* paragraph;
        bool plain;        // a page-type w:br only
        bool with_before;  // also w:pageBreakBefore
        bool with_rendered;
    };
    // w:pageBreakBefore is a switch, so "0" and "false" turn it off and its presence alone proves
    // nothing.
    const std::vector<Case> cases = {
        {"page break in a run", "<w:r><w:br w:type=\"page\"/></w:r>", true, true, true},
        {"page break in a hyperlink", "<w:hyperlink><w:r><w:t>a</w:t><w:br w:type=\"page\"/></w:r></w:hyperlink>", true, true, true},
        {"line break", "<w:r><w:br/></w:r>", false, false, false},
        {"column break", "<w:r><w:br w:type=\"column\"/></w:r>", false, false, false},
        {"page break before", "<w:pPr><w:pageBreakBefore/></w:pPr><w:r><w:t>第一章</w:t></w:r>", false, true, false},
        {"page break before switched off", "<w:pPr><w:pageBreakBefore w:val=\"0\"/></w:pPr><w:r><w:t>a</w:t></w:r>", false, false, false},
        {"page break before false", "<w:pPr><w:pageBreakBefore w:val=\"false\"/></w:pPr>", false, false, false},
        {"rendered page break", "<w:r><w:lastRenderedPageBreak/><w:t>a</w:t></w:r>", false, false, true},
        {"nothing", "<w:r><w:t>正文</w:t></w:r>", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(QStringLiteral("<w:p>%1</w:p>").arg(QString::fromUtf8(c.paragraph)));
        const xmlNode* p = f.para().element();
        EXPECT_EQ(docx::breaks_page(p), c.plain);
        // Only one option is named and the other keeps its default. That is why a paragraph with a
        // rendered break is expected to give false here and true on the next line.
        EXPECT_EQ(docx::breaks_page(p, {.page_break_before = true}), c.with_before);
        EXPECT_EQ(docx::breaks_page(p, {.rendered = true}), c.with_rendered);
        // has_page_break follows the variant that includes w:pageBreakBefore. It ignores rendered
        // breaks, which merely record where a page ended when the document was last laid out.
        EXPECT_EQ(f.para().has_page_break(), c.with_before);
    }
}
