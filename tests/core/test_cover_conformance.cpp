// The cover page shows an empty header and footer whatever form the old first-page
// content takes: plain runs, a simple page field, a hyperlink, an inline content control
// or a tracked insertion.
#include "core/cover_formatter.h"
#include "docx/document.h"
#include "docx/xml.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using core::CoverFormatter;
namespace xml = docx::xml;

QString para(const QString& text) {
    return QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">%1</w:t></w:r></w:p>").arg(text);
}

TEST(CoverFirstPageParts, EveryKindOfOldContentLeavesTheCoverPage) {
    struct Case {
        const char* what;
        const char* paragraph_content;
    };
    const Case cases[] = {
        {"plain run", "<w:r><w:t>旧页脚</w:t></w:r>"},
        {"simple page field", "<w:fldSimple w:instr=\" PAGE \"><w:r><w:t>1</w:t></w:r></w:fldSimple>"},
        {"simple field without a result", "<w:fldSimple w:instr=\" PAGE \"/>"},
        {"hyperlink", "<w:hyperlink w:anchor=\"x\"><w:r><w:t>链接</w:t></w:r></w:hyperlink>"},
        {"inline content control",
         "<w:sdt><w:sdtPr/><w:sdtContent><w:r><w:t>[文档标题]</w:t></w:r></w:sdtContent></w:sdt>"},
        {"tracked insertion",
         "<w:ins w:id=\"9\" w:author=\"a\" w:date=\"2024-01-01T00:00:00Z\"><w:r><w:t>插入</w:t></w:r></w:ins>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = docx::Document::open_bytes(
            testsupport::make_docx(para("标题") + para("副标题") +
                                   "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>" + para("正文") + "<w:sectPr/>"),
            QStringLiteral("cover.docx"));
        for (const bool header : {true, false}) {
            docx::Section s = doc->sections().front();
            docx::HeaderFooter part = header ? s.header(docx::HeaderFooterKind::First)
                                             : s.footer(docx::HeaderFooterKind::First);
            xmlNode* root = part.create_own();
            xml::remove_children(root, "p");
            const std::string fragment = std::string("<w:p>") + c.paragraph_content + "</w:p>";
            for (xmlNode* n : xml::parse_fragment(root, fragment)) xml::append_node(root, n);
        }

        ASSERT_EQ(CoverFormatter::format_document(*doc, core::CoverConfig{}), 2);
        const docx::Section s = doc->sections().front();
        for (xmlNode* root : {s.header(docx::HeaderFooterKind::First).element(),
                              s.footer(docx::HeaderFooterKind::First).element()}) {
            EXPECT_EQ(xml::text_content(root), QString());
            EXPECT_FALSE(xml::has_descendant(root, "fldSimple"));
            EXPECT_FALSE(xml::has_descendant(root, "r"));
            EXPECT_TRUE(xml::has_descendant(root, "p"));
        }
    }
}

}  // namespace
