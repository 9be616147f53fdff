#include "core/document_cleaner.h"
#include "docx/document.h"
#include "docx/xml.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using core::clean_document_spacing;
namespace xml = docx::xml;

QString P(const QString& text) {
    return QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">") + text + QStringLiteral("</w:t></w:r></w:p>");
}
const QString PB = QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>");
const QString EMPTY = QStringLiteral("<w:p/>");
const QString TABLE = QStringLiteral(
    "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc><w:p><w:r><w:t>格</w:t></w:r></w:p>"
    "</w:tc></w:tr></w:tbl>");

std::unique_ptr<docx::Document> open_body(const QString& body) {
    return docx::Document::open_bytes(testsupport::make_docx(body), QStringLiteral("clean.docx"));
}

// The body as a short list: "|" for a paragraph with a page break and no text, "T"
// for a table, otherwise the paragraph's text (with "|" appended when it also breaks).
QStringList outline(docx::Document& doc) {
    QStringList out;
    for (xmlNode* e : doc.block_elements()) {
        if (xml::is(e, "tbl")) {
            out << QStringLiteral("T");
        } else if (xml::is(e, "p")) {
            docx::Paragraph p(e, &doc);
            const bool br = !xml::descendants(e, "br").empty() &&
                            xml::attr(xml::descendants(e, "br").front(), "type") == QStringLiteral("page");
            out << p.text() + (br ? QStringLiteral("|") : QString());
        }
    }
    return out;
}

struct Case {
    const char* what;
    QString body;
    bool preserve;
    QStringList expected;
    int changes;
};

void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        auto doc = open_body(c.body);
        EXPECT_EQ(clean_document_spacing(*doc, c.preserve), c.changes) << c.what;
        EXPECT_EQ(outline(*doc), c.expected) << c.what << ": " << outline(*doc).join(u',').toStdString();
    }
}

TEST(CleanerPageBreaks, BreaksThatWouldMakeAnEmptyPageGo) {
    const QString A = P(QStringLiteral("甲")), B = P(QStringLiteral("乙"));
    run_cases({
        {"two breaks in a row", A + PB + PB + B, true, {"甲", "|", "乙"}, 1},
        {"three breaks in a row: a removed break still counts for the next", A + PB + PB + PB + B, true,
         {"甲", "|", "乙"}, 2},
        {"break at the end", A + PB, true, {"甲"}, 1},
        {"followed only by blanks", A + PB + EMPTY + P(QStringLiteral("\u3000 ")), true, {"甲"}, 3},
        {"followed only by a table and blanks", A + PB + TABLE + EMPTY, true, {"甲", "T"}, 2},
        {"break as the first paragraph", PB + A, true, {"|", "甲"}, 0},
        {"blank paragraphs between two breaks do not separate them", A + PB + EMPTY + PB + B, true,
         {"甲", "|", "乙"}, 2},
        {"a table between two breaks does not separate them", A + PB + TABLE + PB + B, true,
         {"甲", "|", "T", "乙"}, 1},
        {"text with a break counts as a break for the next",
         QStringLiteral("<w:p><w:r><w:t>甲</w:t><w:br w:type=\"page\"/></w:r></w:p>") + PB + B, true,
         {"甲|", "乙"}, 1},
        {"a picture separates two breaks",
         A + PB + QStringLiteral("<w:p><w:r><w:drawing/></w:r></w:p>") + PB + B, true, {"甲", "|", "", "|", "乙"},
         0},
    });
}

TEST(CleanerPageBreaks, ChapterBreaksGoOnlyWhenAskedAndNotAfterAManualContents) {
    const QString cover = P(QStringLiteral("封面")) + PB;
    const QString chapter = P(QStringLiteral("第2章 方法"));
    QString long_toc = P(QStringLiteral("目录"));
    for (int i = 0; i < 30; ++i) long_toc += P(QStringLiteral("条目%1").arg(i));
    run_cases({
        {"kept by default", cover + P(QStringLiteral("正文")) + PB + chapter, true,
         {"封面", "|", "正文", "|", "第2章 方法"}, 0},
        {"removed when not kept", cover + P(QStringLiteral("正文")) + PB + chapter, false,
         {"封面", "|", "正文", "第2章 方法"}, 1},
        {"first break of the document stays", P(QStringLiteral("正文")) + PB + chapter, false,
         {"正文", "|", "第2章 方法"}, 0},
        {"next text decides, blanks passed over", cover + P(QStringLiteral("正文")) + PB + EMPTY +
             P(QStringLiteral("2.1 小节")), false, {"封面", "|", "正文", "2.1 小节"}, 2},
        {"heading by style", cover + P(QStringLiteral("正文")) + PB +
             QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>绪论</w:t></w:r></w:p>"),
         false, {"封面", "|", "正文", "绪论"}, 1},
        {"not before ordinary text", cover + P(QStringLiteral("正文")) + PB + P(QStringLiteral("2024年总结")),
         false, {"封面", "|", "正文", "|", "2024年总结"}, 0},
        {"after a manual contents", cover + P(QStringLiteral("目 录")) + P(QStringLiteral("第1章 绪论 1")) + PB +
             P(QStringLiteral("第1章 绪论")), false, {"封面", "|", "目 录", "第1章 绪论 1", "|", "第1章 绪论"}, 0},
        {"contents title more than 30 paragraphs back", cover + long_toc + PB + chapter, false,
         [&] {
             QStringList l = {"封面", "|", "目录"};
             for (int i = 0; i < 30; ++i) l << QStringLiteral("条目%1").arg(i);
             return l << QStringLiteral("第2章 方法");
         }(),
         1},
        {"a break between the title and the break ends the search", cover + P(QStringLiteral("目录")) +
             QStringLiteral("<w:p><w:r><w:t>条目</w:t><w:br w:type=\"page\"/></w:r></w:p>") +
             P(QStringLiteral("附录")) + PB + chapter,
         false, {"封面", "|", "目录", "条目|", "附录", "第2章 方法"}, 1},
        {"a title that itself breaks does not count", cover +
             QStringLiteral("<w:p><w:r><w:t>目录</w:t><w:br w:type=\"page\"/></w:r></w:p>") +
             P(QStringLiteral("前言")) + PB + chapter,
         false, {"封面", "|", "目录|", "前言", "第2章 方法"}, 1},
    });
}

TEST(CleanerBlankParagraphs, BlankTextGoesNonTextContentStays) {
    const QString m = QStringLiteral("xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"");
    struct Kept {
        const char* what;
        QString paragraph;
    };
    const std::vector<Kept> kept = {
        {"line break", QStringLiteral("<w:p><w:r><w:br/></w:r></w:p>")},
        {"section break", QStringLiteral("<w:p><w:pPr><w:sectPr/></w:pPr></w:p>")},
        {"complex field", QStringLiteral("<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText "
                                         "xml:space=\"preserve\"> PAGE </w:instrText></w:r><w:r><w:fldChar "
                                         "w:fldCharType=\"end\"/></w:r></w:p>")},
        {"simple field", QStringLiteral("<w:p><w:fldSimple w:instr=\" PAGE \"/></w:p>")},
        {"picture", QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\"> </w:t><w:drawing/></w:r></w:p>")},
        {"rendered page break", QStringLiteral("<w:p><w:r><w:lastRenderedPageBreak/></w:r></w:p>")},
        {"equation", QStringLiteral("<w:p><m:oMath %1><m:r><m:t>x</m:t></m:r></m:oMath></w:p>").arg(m)},
        {"symbol", QStringLiteral("<w:p><w:r><w:sym w:font=\"Wingdings\" w:char=\"F0FC\"/></w:r></w:p>")},
        {"footnote reference", QStringLiteral("<w:p><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>")},
    };
    for (const Kept& k : kept) {
        auto doc = open_body(P(QStringLiteral("甲")) + k.paragraph + P(QStringLiteral("乙")));
        clean_document_spacing(*doc);
        EXPECT_EQ(doc->paragraphs().size(), 3u) << k.what;
    }

    run_cases({
        {"blank paragraphs of every blank kind",
         P(QStringLiteral("甲")) + EMPTY + P(QStringLiteral("\u3000\u3000")) + P(QStringLiteral(" \t\u00a0")) +
             QStringLiteral("<w:p><w:r><w:tab/></w:r></w:p>") + P(QStringLiteral("乙")),
         true, {"甲", "乙"}, 4},
        {"a blank paragraph that alone separates two tables stays",
         TABLE + EMPTY + TABLE + EMPTY + EMPTY + TABLE + P(QStringLiteral("甲")), true,
         {"T", "", "T", "", "T", "甲"}, 1},
    });
}

// The text of each run of the first paragraph.
QStringList run_texts(docx::Document& doc) {
    QStringList out;
    for (const docx::Run& r : doc.paragraphs().at(0).runs()) out << r.text();
    return out;
}

TEST(CleanerTrim, EdgeBlanksLeaveRunsAndTheirFormatting) {
    struct TrimCase {
        const char* what;
        QString paragraph;
        QStringList runs;
        int changes;
    };
    const QString bold = QStringLiteral("<w:rPr><w:b/></w:rPr>");
    const std::vector<TrimCase> cases = {
        {"one run", P(QStringLiteral("\u3000\u3000正文  ")), {"正文"}, 1},
        {"blanks in runs of their own",
         QStringLiteral("<w:p><w:r>%1<w:t xml:space=\"preserve\">\u3000\u3000</w:t></w:r><w:r><w:t>正 文</w:t></w:r>"
                        "<w:r>%1<w:t xml:space=\"preserve\">  </w:t></w:r></w:p>")
             .arg(bold),
         {"", "正 文", ""}, 2},
        {"tab elements at the edges",
         QStringLiteral("<w:p><w:r><w:tab/><w:t>正文</w:t><w:tab/></w:r></w:p>"), {"正文"}, 1},
        {"a picture run is passed over",
         QStringLiteral("<w:p><w:r><w:drawing/></w:r><w:r><w:t xml:space=\"preserve\"> 图后</w:t></w:r></w:p>"),
         {"", "图后"}, 1},
        {"a line break is text",
         QStringLiteral("<w:p><w:r><w:br/><w:t xml:space=\"preserve\">  行</w:t></w:r></w:p>"), {"\n  行"}, 0},
        {"inner blanks stay",
         QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">甲 </w:t></w:r><w:r><w:t xml:space=\"preserve\"> "
                        "乙</w:t></w:r></w:p>"),
         {"甲 ", " 乙"}, 0},
        {"text behind a hyperlink is not an edge",
         QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\"> </w:t></w:r><w:hyperlink w:anchor=\"a\"><w:r><w:t "
                        "xml:space=\"preserve\"> 链接 </w:t></w:r></w:hyperlink><w:r><w:t xml:space=\"preserve\"> "
                        "后文 </w:t></w:r></w:p>"),
         {"", " 后文"}, 2},
        {"already trimmed", P(QStringLiteral("正文")), {"正文"}, 0},
    };
    for (const TrimCase& c : cases) {
        auto doc = open_body(c.paragraph);
        EXPECT_EQ(clean_document_spacing(*doc), c.changes) << c.what;
        EXPECT_EQ(run_texts(*doc), c.runs) << c.what << ": " << run_texts(*doc).join(u',').toStdString();
    }

    // Formatting and non-text content of a trimmed run stay.
    auto doc = open_body(
        QStringLiteral("<w:p><w:r>%1<w:t xml:space=\"preserve\"> 甲</w:t><w:drawing/></w:r></w:p>").arg(bold));
    EXPECT_EQ(clean_document_spacing(*doc), 1);
    const docx::Run run = doc->paragraphs().at(0).runs().at(0);
    EXPECT_EQ(run.bold(), true);
    EXPECT_TRUE(xml::child(run.element(), "drawing"));
    EXPECT_EQ(run.text(), QStringLiteral("甲"));
}

TEST(CleanerScope, ParagraphsInTablesAreLeftAlone) {
    const QString cell = QStringLiteral(
        "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc><w:p/><w:p><w:r><w:t "
        "xml:space=\"preserve\">  格  </w:t></w:r></w:p><w:p><w:r><w:br w:type=\"page\"/></w:r></w:p></w:tc></w:tr>"
        "</w:tbl>");
    auto doc = open_body(P(QStringLiteral("甲")) + cell + P(QStringLiteral("乙")));
    EXPECT_EQ(clean_document_spacing(*doc), 0);
    const xmlNode* tc = xml::descendants(doc->tables().at(0).element(), "tc").at(0);
    const auto paragraphs = xml::children(tc, "p");
    ASSERT_EQ(paragraphs.size(), 3u);
    EXPECT_EQ(docx::Paragraph(paragraphs[1], doc.get()).text(), QStringLiteral("  格  "));
}

}  // namespace
