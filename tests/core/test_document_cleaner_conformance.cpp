// The cleaner against the paragraphs a word processor writes around ordinary text:
// content controls, tracked insertions, smart tags and ruby text hold words that the
// paragraph's run text does not show, and a paragraph holding them is not blank.
#include "core/caption_formatter.h"
#include "core/document_cleaner.h"
#include "core/heading_formatter.h"
#include "docx/document.h"
#include "docx/xml.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using core::clean_document_spacing;
namespace xml = docx::xml;

QString P(const QString& text) {
    return QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">") + text + QStringLiteral("</w:t></w:r></w:p>");
}
const QString PB = QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>");

std::unique_ptr<docx::Document> open_body(const QString& body) {
    return docx::Document::open_bytes(testsupport::make_docx(body), QStringLiteral("clean.docx"));
}

// Every w:t of the body, in order, as one string per top-level paragraph.
QStringList paragraph_words(docx::Document& doc) {
    QStringList out;
    for (const docx::Paragraph& p : doc.paragraphs()) {
        QString words;
        for (xmlNode* t : xml::descendants(p.element(), "t")) words += xml::text_content(t);
        out << words;
    }
    return out;
}

struct HiddenTextCase {
    const char* what;
    QString paragraph;  // a paragraph whose words lie outside its direct runs and hyperlinks
    QString words;
};

TEST(CleanerConformance, ParagraphWhoseWordsLieOutsideItsRunsIsKept) {
    const std::vector<HiddenTextCase> cases = {
        {"inline content control",
         QStringLiteral("<w:p><w:sdt><w:sdtPr/><w:sdtContent><w:r><w:t>学院名称</w:t></w:r></w:sdtContent></w:sdt></w:p>"),
         QStringLiteral("学院名称")},
        {"tracked insertion",
         QStringLiteral("<w:p><w:ins w:id=\"1\" w:author=\"a\"><w:r><w:t>新增的句子</w:t></w:r></w:ins></w:p>"),
         QStringLiteral("新增的句子")},
        {"smart tag",
         QStringLiteral("<w:p><w:smartTag w:uri=\"urn:x\" w:element=\"place\"><w:r><w:t>北京</w:t></w:r></w:smartTag></w:p>"),
         QStringLiteral("北京")},
        {"ruby text",
         QStringLiteral("<w:p><w:r><w:ruby><w:rubyPr><w:rubyAlign w:val=\"center\"/><w:hps w:val=\"10\"/>"
                        "<w:hpsRaise w:val=\"18\"/><w:hpsBaseText w:val=\"21\"/><w:lid w:val=\"zh-CN\"/></w:rubyPr>"
                        "<w:rt><w:r><w:t>zhōng</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>中</w:t></w:r></w:rubyBase>"
                        "</w:ruby></w:r></w:p>"),
         QStringLiteral("zhōng中")},
    };
    for (const HiddenTextCase& c : cases) {
        // Alone, between text, and after a page break that would otherwise open an
        // empty page: each time the paragraph and its words stay.
        auto doc = open_body(P(QStringLiteral("甲")) + c.paragraph + P(QStringLiteral("乙")));
        clean_document_spacing(*doc);
        EXPECT_EQ(paragraph_words(*doc), (QStringList{QStringLiteral("甲"), c.words, QStringLiteral("乙")})) << c.what;

        auto last = open_body(P(QStringLiteral("甲")) + PB + c.paragraph);
        clean_document_spacing(*last);
        EXPECT_EQ(paragraph_words(*last), (QStringList{QStringLiteral("甲"), QString(), c.words})) << c.what;
    }
}

TEST(CleanerConformance, ParagraphsWithOnlyBlankWordsOutsideTheirRunsStillGo) {
    // A content control or insertion holding nothing but blanks is a blank paragraph.
    auto doc = open_body(P(QStringLiteral("甲")) +
                         QStringLiteral("<w:p><w:sdt><w:sdtContent><w:r><w:t xml:space=\"preserve\">\u3000 </w:t></w:r>"
                                        "</w:sdtContent></w:sdt></w:p>"
                                        "<w:p><w:ins w:id=\"1\" w:author=\"a\"><w:r><w:t xml:space=\"preserve\"> </w:t>"
                                        "</w:r></w:ins></w:p>") +
                         P(QStringLiteral("乙")));
    EXPECT_EQ(clean_document_spacing(*doc), 2);
    EXPECT_EQ(paragraph_words(*doc), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
}

}  // namespace

namespace {

// Bodies at the edges of what a document can be, through the heading engine, the
// caption engine and the cleaner in the batch order: nothing may throw, and the saved
// package must stay valid.
struct OddBody {
    const char* what;
    QString body;
};

const std::vector<OddBody>& odd_bodies() {
    static const QString table = QStringLiteral(
        "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid>"
        "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr><w:p/></w:tc></w:tr></w:tbl>");
    static const std::vector<OddBody> bodies = {
        {"empty body", QString()},
        {"one empty paragraph", QStringLiteral("<w:p/>")},
        {"paragraphs without runs", QStringLiteral("<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr></w:p><w:p/><w:p/>")},
        {"tables only", table + table},
        {"page breaks only", PB + PB + PB},
        {"blank runs only", QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">  </w:t></w:r><w:r><w:tab/></w:r></w:p>")},
        {"runs without text", QStringLiteral("<w:p><w:r/><w:r><w:rPr><w:b/></w:rPr></w:r></w:p>")},
        {"a table caption over a table without rows and one without cells",
         P(QStringLiteral("表1 参数")) +
             QStringLiteral("<w:tbl><w:tblPr/><w:tblGrid/></w:tbl><w:p/>"
                            "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr/></w:tbl>")},
        {"captions and headings without runs",
         QStringLiteral("<w:p><w:hyperlink w:anchor=\"a\"><w:r><w:t>图1 结构</w:t></w:r></w:hyperlink></w:p>"
                        "<w:p><w:hyperlink w:anchor=\"b\"><w:r><w:t>第一章 绪论</w:t></w:r></w:hyperlink></w:p>")},
    };
    return bodies;
}

TEST(CleanerConformance, OddBodiesStayValid) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const OddBody& odd : odd_bodies()) {
        for (const bool preserve : {true, false}) {
            SCOPED_TRACE(odd.what);
            const QString in = testsupport::write_docx(dir, QStringLiteral("in.docx"), odd.body);
            auto doc = docx::Document::open(in);
            EXPECT_NO_THROW({
                core::HeadingFormatter::format_document(*doc, core::HeadingConfig{});
                core::CaptionFormatter::format_document(*doc, core::CaptionConfig{});
                clean_document_spacing(*doc, preserve);
            });
            const QString out = dir.filePath(QStringLiteral("out.docx"));
            doc->save(out);
            bool ok = false;
            const QString report = testsupport::validate_against(out, in, &ok);
            EXPECT_TRUE(ok) << report.toStdString();
        }
    }
}

}  // namespace
