// The cover page keeps what its header and footer show; only a page number goes, and a
// header or footer that other pages share stays as it was on them.
#include "core/cover_formatter.h"
#include "docx/document.h"
#include "docx/field.h"
#include "docx/xml.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using core::CoverFormatter;
using docx::HeaderFooterKind;
namespace xml = docx::xml;

QString para(const QString& text) {
    return QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">%1</w:t></w:r></w:p>").arg(text);
}

const QString COVER = para("标题") + para("副标题") + "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
const char* PAGE_FIELD = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
                         "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r>"
                         "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";

// Gives the section its own part of a kind, holding `content` (paragraphs).
void fill(docx::HeaderFooter part, const std::string& content) {
    xmlNode* root = part.create_own();
    xml::remove_children(root, "p");
    for (xmlNode* n : xml::parse_fragment(root, content)) xml::append_node(root, n);
}

bool has_page_field(const xmlNode* root) {
    for (const docx::field::Field& f : docx::field::fields(root))
        if (docx::field::is_named(f.instruction, QStringLiteral("PAGE"))) return true;
    return false;
}

TEST(CoverFirstPageParts, OnlyThePageNumberLeavesTheCoverPage) {
    struct Case {
        const char* what;
        std::string footer;  // the paragraph content of the cover page's footer
        QString text_after;  // the footer's text after the cover step
    };
    const std::string page = PAGE_FIELD;
    const std::vector<Case> cases = {
        {"plain text", "<w:r><w:t>旧页脚</w:t></w:r>", "旧页脚"},
        {"simple page field", "<w:fldSimple w:instr=\" PAGE \"><w:r><w:t>1</w:t></w:r></w:fldSimple>", ""},
        {"simple page field without a result", "<w:fldSimple w:instr=\" PAGE \"/>", ""},
        {"a number dressed with dashes", "<w:r><w:t xml:space=\"preserve\">- </w:t></w:r>" + page +
                                             "<w:r><w:t xml:space=\"preserve\"> -</w:t></w:r>",
         ""},
        {"第 页 round the number", "<w:r><w:t>第</w:t></w:r>" + page + "<w:r><w:t>页</w:t></w:r>", ""},
        {"a note beside the number", "<w:r><w:t xml:space=\"preserve\">内部资料 </w:t></w:r>" + page, "内部资料 "},
        {"a hyperlink", "<w:hyperlink w:anchor=\"x\"><w:r><w:t>链接</w:t></w:r></w:hyperlink>", "链接"},
        {"a content control beside a simple page field",
         "<w:sdt><w:sdtPr/><w:sdtContent><w:r><w:t>[文档标题]</w:t></w:r></w:sdtContent></w:sdt>"
         "<w:fldSimple w:instr=\" PAGE \"><w:r><w:t>1</w:t></w:r></w:fldSimple>",
         "[文档标题]"},
        {"a tracked insertion",
         "<w:ins w:id=\"9\" w:author=\"a\" w:date=\"2024-01-01T00:00:00Z\"><w:r><w:t>插入</w:t></w:r></w:ins>", "插入"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool first_page_own : {true, false}) {
            SCOPED_TRACE(first_page_own ? "a first page of its own" : "the pages' own header and footer");
            const QString sect = first_page_own ? "<w:sectPr><w:titlePg/></w:sectPr>" : "<w:sectPr/>";
            auto doc = docx::Document::open_bytes(testsupport::make_docx(COVER + para("正文") + sect),
                                                  QStringLiteral("cover.docx"));
            const HeaderFooterKind kind = first_page_own ? HeaderFooterKind::First : HeaderFooterKind::Default;
            {
                const docx::Section s = doc->sections().front();
                fill(s.header(kind), "<w:p><w:r><w:t>某某大学</w:t></w:r></w:p>");
                fill(s.footer(kind), "<w:p>" + c.footer + "</w:p>");
            }
            ASSERT_EQ(CoverFormatter::format_document(*doc, core::CoverConfig{}), 2);
            // The cover section may have become a section of its own: the cover's page is
            // the first page of the first section.
            const docx::Section s = doc->sections().front();
            const bool had_number = c.footer.find("PAGE") != std::string::npos;
            const HeaderFooterKind shown = s.different_first_page() ? HeaderFooterKind::First : HeaderFooterKind::Default;
            EXPECT_EQ(xml::text_content(s.footer(shown).element()), c.text_after);
            EXPECT_FALSE(has_page_field(s.footer(shown).element()));
            EXPECT_EQ(xml::text_content(s.header(shown).element()), QStringLiteral("某某大学"));
            EXPECT_TRUE(xml::has_descendant(s.footer(shown).element(), "p"));
            // The page after the cover keeps its footer, number and all.
            EXPECT_EQ(has_page_field(doc->sections().back().footer(kind).element()), had_number);
            EXPECT_EQ(s.different_first_page(), first_page_own || had_number);
        }
    }
}

TEST(CoverFirstPageParts, HeadersTheAuthorWroteStayOnEveryPageThatShowedThem) {
    // The first section holds the cover and two more pages; the second section has a
    // different first page and takes the first section's first-page header, which the
    // cover's page does not show.
    const QString first_sect = "<w:p><w:pPr><w:sectPr/></w:pPr></w:p>";
    const QString body = COVER + para("第二页") + first_sect + para("第二节首页") + "<w:sectPr><w:titlePg/></w:sectPr>";
    for (const bool numbered : {false, true}) {
        SCOPED_TRACE(numbered ? "the pages show a number" : "no number");
        auto doc = docx::Document::open_bytes(testsupport::make_docx(body), QStringLiteral("cover.docx"));
        {
            const docx::Section s = doc->sections().front();
            fill(s.header(HeaderFooterKind::Default), "<w:p><w:r><w:t>Odd page header.</w:t></w:r></w:p>");
            fill(s.header(HeaderFooterKind::First), "<w:p><w:r><w:t>First Page Header (section 2)</w:t></w:r></w:p>");
            if (numbered) fill(s.footer(HeaderFooterKind::Default), std::string("<w:p>") + PAGE_FIELD + "</w:p>");
        }
        ASSERT_EQ(CoverFormatter::format_document(*doc, core::CoverConfig{}), 2);
        const auto sections = doc->sections();
        ASSERT_EQ(sections.size(), 3u);  // the cover became a section of its own
        const docx::Section& cover = sections[0];
        const HeaderFooterKind shown = cover.different_first_page() ? HeaderFooterKind::First : HeaderFooterKind::Default;
        // Without a number there is nothing to keep off the cover: nothing changes there.
        EXPECT_EQ(cover.different_first_page(), numbered);
        EXPECT_EQ(xml::text_content(cover.header(shown).element()), QStringLiteral("Odd page header."));
        EXPECT_FALSE(has_page_field(cover.footer(shown).element()));
        // The page after the cover and the second section's first page show what they showed.
        EXPECT_EQ(xml::text_content(sections[1].header().element()), QStringLiteral("Odd page header."));
        EXPECT_EQ(xml::text_content(sections[2].header(HeaderFooterKind::First).element()),
                  QStringLiteral("First Page Header (section 2)"));
        EXPECT_EQ(has_page_field(sections[1].footer().element()), numbered);
    }
}

TEST(CoverFirstPageParts, APageNumberBesideAPictureStays) {
    // A footer with a logo cannot be copied into a part of its own: the number stays
    // rather than the logo going.
    auto doc = docx::Document::open_bytes(testsupport::make_docx(COVER + para("正文") + "<w:sectPr/>"),
                                          QStringLiteral("cover.docx"));
    fill(doc->sections().front().footer(HeaderFooterKind::Default),
         std::string("<w:p><w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
                     "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData>"
                     "<a:blip xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" r:embed=\"rId9\"/>"
                     "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>") +
             PAGE_FIELD + "</w:p>");
    ASSERT_EQ(CoverFormatter::format_document(*doc, core::CoverConfig{}), 2);
    const docx::Section s = doc->sections().front();
    EXPECT_FALSE(s.different_first_page());
    EXPECT_TRUE(has_page_field(s.footer().element()));
    EXPECT_TRUE(xml::has_descendant(s.footer().element(), "drawing"));
}

}  // namespace
