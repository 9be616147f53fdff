/*
 * Builds small .docx packages in memory, runs clean_document_spacing over them and compares what
 * is left with written-out expectations. String fixtures are joined into a body, an opener turns
 * the body into a document, and the cleaner edits that document in place. The tests then read back
 * the change count, the outline of the body, the run texts or the indent attributes, so the
 * cleaning call has to come before those reads. Table-driven tests open a new document for each
 * case, which keeps one case's edits out of the next. The last test does the same with documents
 * from disk and hands the results to outside checkers.
 */
#include "core/document_cleaner.h"
#include "docx/document.h"
#include "docx/xml.h"
#include "support/corpus_check.h"
#include "support/test_support.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <optional>

namespace {

using core::clean_document_spacing;
namespace xml = docx::xml;

// The text goes into the XML as it is, so it must not hold characters that XML reserves, such as &
// or <. The xml:space attribute marks the blanks at the edges as significant; the trimming tests
// depend on those blanks reaching the cleaner.
QString P(const QString& text) {
    return QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">") + text + QStringLiteral("</w:t></w:r></w:p>");
}
// A page break in a paragraph of its own. It has no text, so outline() shows it as a lone "|",
// while EMPTY below shows as "".
const QString PB = QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>");
const QString EMPTY = QStringLiteral("<w:p/>");
// One table with a single cell. outline() writes it as "T" and does not look inside, so the
// character in the cell appears in no expected list.
const QString TABLE = QStringLiteral(
    "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc><w:p><w:r><w:t>格</w:t></w:r></w:p>"
    "</w:tc></w:tr></w:tbl>");

// The caller owns the document and has to keep it alive while it uses nodes or paragraphs taken
// from it, since those refer back into it.
std::unique_ptr<docx::Document> open_body(const QString& body) {
    return docx::Document::open_bytes(testsupport::make_docx(body), QStringLiteral("clean.docx"));
}

// The body as a short list: "|" for a paragraph with a page break and no text, "T"
// for a table, otherwise the paragraph's text (with "|" appended when it also breaks).
QStringList outline(docx::Document& doc) {
    QStringList out;
    // Walks the top-level blocks in document order. A block that is neither a table nor a
    // paragraph adds no entry, so list positions match body positions only for bodies made of
    // those two.
    for (xmlNode* e : doc.block_elements()) {
        if (xml::is(e, "tbl")) {
            out << QStringLiteral("T");
        } else if (xml::is(e, "p")) {
            docx::Paragraph p(e, &doc);
            // The emptiness test has to come first because front() on an empty result is
            // undefined. Only the first br of the paragraph is looked at, so a fixture that wants
            // the "|" mark must not put a line break ahead of its page break.
            const bool br = !xml::descendants(e, "br").empty() &&
                            xml::attr(xml::descendants(e, "br").front(), "type") == QStringLiteral("page");
            // The mark goes at the end wherever the break stands: a run holding 甲, a page break
            // and 乙 comes out as "甲乙|".
            out << p.text() + (br ? QStringLiteral("|") : QString());
        }
    }
    return out;
}

// One row of a table for run_cases: a body to clean, how to clean it, and both results to check.
struct Case {
    const char* what;
    QString body;
    // Handed to the cleaner as its second argument. The rows that set it to false still expect
    // their page breaks to stay.
    bool preserve;
    QStringList expected;
    // The cleaner's return value. A removed paragraph counts as one, and so does a trimmed text,
    // even when blanks go from both of its ends.
    int changes;
};

void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // A new document for each row, because the cleaner alters the one it is given.
        auto doc = open_body(c.body);
        // This call does the cleaning as well as the check, so it must stay ahead of the outline
        // below. EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the
        // label tells which row failed.
        EXPECT_EQ(clean_document_spacing(*doc, c.preserve), c.changes) << c.what;
        EXPECT_EQ(outline(*doc), c.expected) << c.what << ": " << outline(*doc).join(u',').toStdString();
    }
}

// No text here has blanks at its edges, so each count is simply the number of paragraphs lost. For
// 甲, break, blank, break, 乙 that is five paragraphs in, four out and a count of 1.
TEST(CleanerPageBreaks, EveryBreakStaysAndItsParagraphIsNeverBlank) {
    // Page breaks, section breaks and page-break-before stay wherever they stand: a blank
    // page the author made, the break before a chapter, a break at the end. The blank
    // lines around them go.
    const QString A = P(QStringLiteral("甲")), B = P(QStringLiteral("乙"));
    // This paragraph and BEFORE carry their meaning in their properties and hold no text. The
    // outline shows them as "", exactly like an ordinary empty paragraph, so the count has to be
    // read together with the list.
    const QString SECTION = QStringLiteral("<w:p><w:pPr><w:sectPr/></w:pPr></w:p>");
    const QString BEFORE = QStringLiteral("<w:p><w:pPr><w:pageBreakBefore/></w:pPr></w:p>");
    const QString cover = P(QStringLiteral("封面")) + PB;
    // Rows that expect a blank line to go must not place it ahead of the first chapter title,
    // where nothing is cleaned. The last row therefore has 第1章 early on: the blank line after the
    // second break lies behind it and is removed, giving seven paragraphs in, six out and a count
    // of 1.
    run_cases({
        {"two breaks in a row: a blank page", A + PB + PB + B, true, {"甲", "|", "|", "乙"}, 0},
        {"blank lines between two breaks go, the breaks stay", A + PB + EMPTY + PB + B, true,
         {"甲", "|", "|", "乙"}, 1},
        {"a break at the end", A + PB, true, {"甲", "|"}, 0},
        {"followed only by blanks", A + PB + EMPTY + P(QStringLiteral("\u3000 ")), true, {"甲", "|"}, 2},
        {"a blank paragraph closing a section", A + SECTION + EMPTY + B, true, {"甲", "", "乙"}, 1},
        {"a blank paragraph with page-break-before", A + BEFORE + B, true, {"甲", "", "乙"}, 0},
        {"the break before a chapter, kept by default", cover + P(QStringLiteral("正文")) + PB +
             P(QStringLiteral("第2章 方法")), true, {"封面", "|", "正文", "|", "第2章 方法"}, 0},
        {"the break before a chapter, even when not asked to keep it",
         A + PB + P(QStringLiteral("第1章 绪论")) + P(QStringLiteral("正文")) + PB + EMPTY +
             P(QStringLiteral("第2章 方法")),
         false, {"甲", "|", "第1章 绪论", "正文", "|", "第2章 方法"}, 1},
    });
}

TEST(CleanerBlankParagraphs, BlankLinesThatFillAPageOfTheirOwnStay) {
    // Between the end of a page and a title that starts the next one (its own
    // page-break-before or its style's), blank lines make a blank page: the part after
    // it opens on a right-hand page. Blank lines that share a page with words go.
    const QString A = P(QStringLiteral("甲"));
    // A title that carries page-break-before in its own properties, as opposed to styled_title,
    // which gets it from a style.
    auto before = [](const QString& text) {
        return QStringLiteral("<w:p><w:pPr><w:pageBreakBefore/></w:pPr><w:r><w:t>%1</w:t></w:r></w:p>").arg(text);
    };
    // Neither this paragraph nor its style PartTitle mentions a page break. The setting is found
    // only by following basedOn from PartTitle to TitleBase, so this fixture fails if the lookup
    // stops at the first style.
    const QString styled_title =
        QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"PartTitle\"/></w:pPr><w:r><w:t>摘要</w:t></w:r></w:p>");
    // A section break without a w:type means "next page" by default in WordprocessingML, so what
    // follows starts a new page. CONTINUOUS names its type, and what follows it can stay on the
    // same page.
    const QString NEXT_PAGE = QStringLiteral("<w:p><w:pPr><w:sectPr/></w:pPr></w:p>");
    const QString CONTINUOUS =
        QStringLiteral("<w:p><w:pPr><w:sectPr><w:type w:val=\"continuous\"/></w:sectPr></w:pPr></w:p>");
    // The words behind the break land on the new page. A blank line after this paragraph therefore
    // shares its page with 乙 and is not a page of its own.
    const QString TEXT_AFTER_BREAK =
        QStringLiteral("<w:p><w:r><w:t>甲</w:t><w:br w:type=\"page\"/><w:t>乙</w:t></w:r></w:p>");
    const QString styles = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:style w:type=\"paragraph\" w:styleId=\"TitleBase\"><w:name w:val=\"Title Base\"/>"
        "<w:pPr><w:pageBreakBefore/></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"PartTitle\"><w:name w:val=\"Part Title\"/>"
        "<w:basedOn w:val=\"TitleBase\"/></w:style></w:styles>");
    // These rows have no change count; the outline alone decides.
    struct PageCase {
        const char* what;
        QString body;
        QStringList expected;
    };
    // The rows vary one side at a time. In the first, 甲 ends a page, the blank line stands alone
    // on the next, and 摘要 opens a third, so the "" stays. Swap the break for plain words, or the
    // title for a paragraph without page-break-before, and the blank line no longer has both
    // boundaries and goes. With two blank lines on such a page both stay.
    const std::vector<PageCase> cases = {
        {"after a page break, before a page-break-before", A + PB + EMPTY + before(QStringLiteral("摘要")),
         {"甲", "|", "", "摘要"}},
        {"two blank lines on the page", A + PB + EMPTY + EMPTY + before(QStringLiteral("摘要")),
         {"甲", "|", "", "", "摘要"}},
        {"the break before from the title's style", A + PB + EMPTY + styled_title, {"甲", "|", "", "摘要"}},
        {"after a section that starts a new page", A + NEXT_PAGE + EMPTY + before(QStringLiteral("摘要")),
         {"甲", "", "", "摘要"}},
        {"after a continuous section: on the page of its words", A + CONTINUOUS + EMPTY + before(QStringLiteral("摘要")),
         {"甲", "", "摘要"}},
        {"after words, not after a break", A + EMPTY + before(QStringLiteral("摘要")), {"甲", "摘要"}},
        {"after a break with words behind it", TEXT_AFTER_BREAK + EMPTY + before(QStringLiteral("摘要")),
         {"甲乙|", "摘要"}},
        {"after a break, before words", A + PB + EMPTY + P(QStringLiteral("乙")), {"甲", "|", "乙"}},
    };
    // A chapter first: what stands before the first chapter is never cleaned.
    const QString chapter = P(QStringLiteral("第1章 绪论"));
    for (const PageCase& c : cases) {
        // The styles part is supplied with every row, though only the styled title refers to it.
        auto doc = docx::Document::open_bytes(
            testsupport::make_docx(chapter + c.body, {{QStringLiteral("word/styles.xml"), styles.toUtf8()}}),
            QStringLiteral("clean.docx"));
        clean_document_spacing(*doc);
        // Drops the chapter paragraph put in front of each body, so the expected lists describe
        // the row's own content only.
        const QStringList out = outline(*doc).mid(1);
        EXPECT_EQ(out, c.expected) << c.what << ": " << out.join(u',').toStdString();
    }
}

// The first half places one candidate at a time between two words and expects it to survive; the
// second half shows which paragraphs do count as blank.
TEST(CleanerBlankParagraphs, BlankTextGoesNonTextContentStays) {
    // Declared on the equation element itself, so that fixture brings its own binding for the m:
    // prefix.
    const QString m = QStringLiteral("xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"");
    struct Kept {
        const char* what;
        QString paragraph;
    };
    // None of these yields ordinary text, yet each shows or does something: a break, a field, a
    // drawing, a symbol, a note mark or a generated number. A blank test that looked only at text
    // would delete them all.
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
        {"automatic list number",
         QStringLiteral("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:p>")},
        {"automatic list number with a page break",
         QStringLiteral("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
                        "<w:r><w:br w:type=\"page\"/></w:r></w:p>")},
    };
    for (const Kept& k : kept) {
        auto doc = open_body(P(QStringLiteral("甲")) + k.paragraph + P(QStringLiteral("乙")));
        clean_document_spacing(*doc);
        // Three means 甲, the candidate and 乙 are all there. Only the number is checked, so blanks
        // inside the candidate, like the space before the picture, may still be trimmed.
        EXPECT_EQ(doc->paragraphs().size(), 3u) << k.what;
    }

    // The first row has four blank paragraphs between the words: an empty one, one of ideographic
    // spaces, one mixing space, tab and no-break space, and one with only a tab element, hence the
    // count of 4. In the second, a word processor would join two tables with no paragraph between
    // them, so each gap keeps one paragraph: the single one stays and the pair loses one.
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
    // Lists the paragraph's direct runs only; a run inside a hyperlink does not appear. An emptied
    // run still gives an entry "". at(0) throws when the document has no paragraph left, so
    // callers whose paragraph may be removed must test for that first.
    for (const docx::Run& r : doc.paragraphs().at(0).runs()) out << r.text();
    return out;
}

// Trimming works inward from both ends of the paragraph and stops at the first thing that counts
// as content. Runs that lose their whole text stay in place, which is why "" appears in the
// expected lists.
TEST(CleanerTrim, EdgeBlanksLeaveRunsAndTheirFormatting) {
    struct TrimCase {
        const char* what;
        QString paragraph;
        QStringList runs;
        // Counted by text changed: blanks at both ends of one text give 1, while a leading run and
        // a trailing run that are both emptied give 2.
        int changes;
    };
    const QString bold = QStringLiteral("<w:rPr><w:b/></w:rPr>");
    // Two rows show where the scan stops. A line break ends it, so the spaces behind the break
    // stay and the count is 0. In the hyperlink row the first run is emptied, the link then ends
    // the scan from the left, and the scan from the right takes only the last space; " 后文" keeps
    // its leading blank and the count is 2. A drawing, by contrast, does not end the scan from the
    // left, so " 图后" loses its space.
    const std::vector<TrimCase> cases = {
        {"one run", P(QStringLiteral("\u3000\u3000正文  ")), {"正文"}, 1},
        {"blanks in runs of their own",
         QStringLiteral("<w:p><w:r>%1<w:t xml:space=\"preserve\">\u3000\u3000</w:t></w:r><w:r><w:t>正 文</w:t></w:r>"
                        "<w:r>%1<w:t xml:space=\"preserve\">  </w:t></w:r></w:p>")
             .arg(bold),
         {"", "正 文", ""}, 2},
        {"tab elements at the edges stay",
         QStringLiteral("<w:p><w:r><w:tab/><w:t>正文</w:t><w:tab/></w:r></w:p>"), {"\t正文\t"}, 0},
        {"spaces before a leading tab go, the tab stays",
         QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\"> </w:t><w:tab/><w:t>公式</w:t><w:tab/>"
                        "<w:t>(3.2)</w:t></w:r></w:p>"),
         {"\t公式\t(3.2)"}, 1},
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
    // One text changes here: the space before 甲 goes. The checks below make sure that the text was
    // edited inside its run and that the run was not rebuilt without its properties or its
    // drawing.
    EXPECT_EQ(clean_document_spacing(*doc), 1);
    const docx::Run run = doc->paragraphs().at(0).runs().at(0);
    EXPECT_EQ(run.bold(), true);
    EXPECT_TRUE(xml::child(run.element(), "drawing"));
    EXPECT_EQ(run.text(), QStringLiteral("甲"));
}

TEST(CleanerTrim, ElementsAndEdgesAreToldApartHoweverTheFileWritesThem) {
    // The cleaner recognises w: elements by the root's declaration when it can and by the
    // namespace name otherwise, and looks at the first bytes of a text before reading it
    // whole: every way of writing the same paragraph must be trimmed alike, and near
    // misses (another namespace, a character that merely starts like a blank) never.
    const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    struct TrimCase {
        const char* what;
        QString paragraph;
        QStringList runs;
        int changes;
    };
    // The near misses share their first UTF-8 bytes with real blanks. U+00A9 is C2 A9 and the
    // no-break space is C2 A0, so the first byte is equal; U+3001 is E3 80 81 and the ideographic
    // space is E3 80 80, so even two bytes are equal. Only the last byte decides, and both
    // characters must stay. The foreign t element is neither trimmed nor taken for content: the
    // space before 丁 behind it still goes.
    const std::vector<TrimCase> cases = {
        {"w: declared again on the paragraph",
         QStringLiteral("<w:p xmlns:w=\"%1\"><w:r><w:t xml:space=\"preserve\">\u3000甲 </w:t></w:r></w:p>").arg(W),
         {"甲"}, 1},
        {"the w: namespace under another prefix",
         QStringLiteral("<x:p xmlns:x=\"%1\"><x:r><x:rPr><x:u x:val=\"none\"/></x:rPr><x:t xml:space=\"preserve\">  "
                        "乙\u3000</x:t></x:r></x:p>")
             .arg(W),
         {"乙"}, 1},
        {"the w: namespace as the default namespace of the run",
         QStringLiteral("<w:p><r xmlns=\"%1\"><t xml:space=\"preserve\"> 丙 </t></r></w:p>").arg(W), {"丙"}, 1},
        {"a t of another namespace is not text",
         QStringLiteral("<w:p><w:r><o:t xmlns:o=\"urn:other\"> 外 </o:t><w:t xml:space=\"preserve\"> 丁</w:t></w:r>"
                        "</w:p>"),
         {"丁"}, 1},
        {"an underline of another namespace draws no line",
         QStringLiteral("<w:p><w:r><w:rPr><o:u xmlns:o=\"urn:other\"/></w:rPr><w:t xml:space=\"preserve\">\u3000戊"
                        "</w:t></w:r></w:p>"),
         {"戊"}, 1},
        {"an underline in the w: namespace under another prefix draws one",
         QStringLiteral("<w:p><w:r><w:rPr><x:u xmlns:x=\"%1\"/></w:rPr><w:t xml:space=\"preserve\">\u3000己</w:t>"
                        "</w:r></w:p>")
             .arg(W),
         {"\u3000己"}, 0},
        {"a first byte shared with a no-break space", P(QStringLiteral("\u00A9 版权")), {"\u00A9 版权"}, 0},
        {"first bytes shared with an ideographic space", P(QStringLiteral("\u3001顿号 ")), {"\u3001顿号"}, 1},
        {"a blank alone", P(QStringLiteral("\u00A0")), {}, 1},
        {"a text in pieces that starts blank",
         QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\"><![CDATA[ ]]>庚</w:t></w:r></w:p>"), {"庚"}, 1},
        {"a text in pieces that does not",
         QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\"><![CDATA[辛]]> </w:t></w:r></w:p>"), {"辛"}, 1},
        {"an empty text before the blanks",
         QStringLiteral("<w:p><w:r><w:t/><w:t xml:space=\"preserve\">\u3000壬</w:t></w:r></w:p>"), {"壬"}, 1},
        {"a tab character in the text is no stray blank",
         QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">\t-0.5\t0.5</w:t></w:r></w:p>"), {"\t-0.5\t0.5"}, 0},
    };
    for (const TrimCase& c : cases) {
        auto doc = open_body(c.paragraph);
        EXPECT_EQ(clean_document_spacing(*doc), c.changes) << c.what;
        QStringList runs;
        // In the row that holds a lone no-break space the paragraph itself is removed, and
        // run_texts would throw on an empty document. The list then stays empty, which is what
        // that row expects.
        if (!doc->paragraphs().empty()) runs = run_texts(*doc);
        EXPECT_EQ(runs, c.runs) << c.what << ": " << runs.join(u',').toStdString();
    }
}

// The cell holds one example of each thing the cleaner deals with in the body: an empty paragraph,
// a text with blanks at both ends and a page break. The words around the table have nothing to
// trim, so a count other than 0 points to the cell.
TEST(CleanerScope, ParagraphsInTablesAreLeftAlone) {
    const QString cell = QStringLiteral(
        "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc><w:p/><w:p><w:r><w:t "
        "xml:space=\"preserve\">  格  </w:t></w:r></w:p><w:p><w:r><w:br w:type=\"page\"/></w:r></w:p></w:tc></w:tr>"
        "</w:tbl>");
    auto doc = open_body(P(QStringLiteral("甲")) + cell + P(QStringLiteral("乙")));
    EXPECT_EQ(clean_document_spacing(*doc), 0);
    const xmlNode* tc = xml::descendants(doc->tables().at(0).element(), "tc").at(0);
    const auto paragraphs = xml::children(tc, "p");
    // ASSERT, because the next line indexes into the list and must not run if a paragraph has
    // gone.
    ASSERT_EQ(paragraphs.size(), 3u);
    EXPECT_EQ(docx::Paragraph(paragraphs[1], doc.get()).text(), QStringLiteral("  格  "));
}


// ---- fill-in blanks and indents typed as spaces -------------------------------------------

// A styles part with the test document's Normal style, an underlined character style,
// an underlined paragraph style, and paragraph styles with and without a first-line
// indent (one based on the other).
QByteArray styles_part() {
    // Two style chains matter to the tests. Flush is based on Body and sets its first-line indent
    // back to zero; LargeForm is based on Large and adds an underline to its size. w:sz counts
    // half points, so Large is 16 pt and Small is 9 pt. Normal sets no size, and the expected
    // twips for unstyled text come out as those of 10 pt. Changing a size or a basedOn here
    // changes the numbers in the indent tests below.
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"Blank\"><w:name w:val=\"填空\"/><w:rPr><w:u w:val=\"single\"/>"
        "</w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"FormLine\"><w:name w:val=\"表单行\"/><w:basedOn w:val=\"Normal\"/>"
        "<w:rPr><w:u w:val=\"single\"/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Body\"><w:name w:val=\"正文缩进\"/><w:basedOn w:val=\"Normal\"/>"
        "<w:pPr><w:ind w:firstLineChars=\"200\" w:firstLine=\"420\"/></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Flush\"><w:name w:val=\"顶格\"/><w:basedOn w:val=\"Body\"/>"
        "<w:pPr><w:ind w:firstLineChars=\"0\" w:firstLine=\"0\"/></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Large\"><w:name w:val=\"大字\"/><w:basedOn w:val=\"Normal\"/>"
        "<w:rPr><w:sz w:val=\"32\"/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"LargeForm\"><w:name w:val=\"大字表单\"/>"
        "<w:basedOn w:val=\"Large\"/><w:rPr><w:u w:val=\"single\"/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Listed\"><w:name w:val=\"列表\"/><w:basedOn w:val=\"Normal\"/>"
        "<w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"Small\"><w:name w:val=\"小字\"/><w:rPr><w:sz w:val=\"18\"/>"
        "</w:rPr></w:style>"
        "</w:styles>");
}

// Fixtures that name a style by its id must be opened through this, since open_body passes no
// styles part.
std::unique_ptr<docx::Document> open_styled(const QString& body) {
    return docx::Document::open_bytes(testsupport::make_docx(body, {{QStringLiteral("word/styles.xml"), styles_part()}}),
                                      QStringLiteral("clean.docx"));
}

// Underlines directly on the run, so it works in documents opened without the styles part too.
const QString U = QStringLiteral("<w:rPr><w:u w:val=\"single\"/></w:rPr>");

// A run: `props` (may be empty) and `text`.
QString R(const QString& text, const QString& props = {}) {
    // Both values go through one arg() call, so a % sequence inside `props` is not taken for a
    // placeholder when the text is filled in.
    return QStringLiteral("<w:r>%1<w:t xml:space=\"preserve\">%2</w:t></w:r>").arg(props, text);
}
// The runs are the first parameter but the properties come first in the result, as the schema
// wants w:pPr at the head of a paragraph.
QString Para(const QString& runs, const QString& ppr = {}) { return QStringLiteral("<w:p>%1%2</w:p>").arg(ppr, runs); }

// An underline turns blanks into a visible line, so they act as content and end the trimming scan.
// The rows reach the underline by each route: on the run, without a value, through a character
// style and through the paragraph's style.
TEST(CleanerFillInBlanks, UnderlinedBlanksAreNeitherTrimmedNorRemoved) {
    struct BlankCase {
        const char* what;
        QString paragraph;
        QStringList runs;  // the runs of the first paragraph afterwards
        int changes;
    };
    // An explicit "none" draws no line and leaves the blanks open to trimming; a w:u with no value
    // at all, as in bare_u, counts as a line.
    const QString none = QStringLiteral("<w:rPr><w:u w:val=\"none\"/></w:rPr>");
    const QString bare_u = QStringLiteral("<w:rPr><w:u/></w:rPr>");
    const QString char_style = QStringLiteral("<w:rPr><w:rStyle w:val=\"Blank\"/></w:rPr>");
    // In the last row the scan from the right empties the plain run, then meets the underlined "
    // " and stops, so just one of the two blank runs changes and the count is 1. In the FormLine
    // row the runs have no properties of their own; the underline comes from the paragraph's style
    // alone.
    const std::vector<BlankCase> cases = {
        {"a label and a line of spaces", Para(R(QStringLiteral("学号：")) + R(QStringLiteral("        "), U)),
         {"学号：", "        "}, 0},
        {"lines of ideographic spaces and underscores at both edges",
         Para(R(QStringLiteral("\u3000\u3000"), U) + R(QStringLiteral("姓名")) + R(QStringLiteral("＿＿ _ "), U)),
         {"\u3000\u3000", "姓名", "＿＿ _ "}, 0},
        {"words with underlined spaces beside them keep the line",
         Para(R(QStringLiteral("导师：")) + R(QStringLiteral("  张三  "), U)), {"导师：", "  张三  "}, 0},
        {"an underline without a value", Para(R(QStringLiteral("专业：")) + R(QStringLiteral("    "), bare_u)),
         {"专业：", "    "}, 0},
        {"underlined by its character style",
         Para(R(QStringLiteral("学院：")) + R(QStringLiteral("\u3000\u3000\u3000"), char_style)),
         {"学院：", "\u3000\u3000\u3000"}, 0},
        {"underlined by the paragraph's style",
         Para(R(QStringLiteral("日期：")) + R(QStringLiteral("      ")),
              QStringLiteral("<w:pPr><w:pStyle w:val=\"FormLine\"/></w:pPr>")),
         {"日期：", "      "}, 0},
        {"an underline switched off is trimmed",
         Para(R(QStringLiteral("日期：")) + R(QStringLiteral("   "), none)), {"日期：", ""}, 1},
        {"plain blanks before the line go, the line stays",
         Para(R(QStringLiteral("密级：")) + R(QStringLiteral("公开"), U) + R(QStringLiteral("  "), U) + R(QStringLiteral("  "))),
         {"密级：", "公开", "  ", ""}, 1},
    };
    for (const BlankCase& c : cases) {
        auto doc = open_styled(c.paragraph);
        EXPECT_EQ(clean_document_spacing(*doc), c.changes) << c.what;
        EXPECT_EQ(run_texts(*doc), c.runs) << c.what << ": " << run_texts(*doc).join(u',').toStdString();
    }

    // A paragraph that is only a fill-in line is not blank: it stays, and it is content
    // that keeps the page break before it.
    const QString line = Para(R(QStringLiteral("            "), U));
    run_cases({
        {"a line of underlined spaces alone", P(QStringLiteral("甲")) + line + P(QStringLiteral("乙")), true,
         {"甲", "            ", "乙"}, 0},
        {"a line of underlined spaces after the last page break", P(QStringLiteral("甲")) + PB + line, true,
         {"甲", "|", "            "}, 0},
        {"plain spaces alone still go", P(QStringLiteral("甲")) + P(QStringLiteral("            ")), true, {"甲"}, 1},
    });
}

// The removed width is turned into an indent: an ideographic space counts as one character, a
// space or no-break space as half. firstLineChars is in hundredths of a character and firstLine in
// twips, 20 to the point. Five spaces are 2.5 characters, so 250, and at 10 pt, 200 twips per
// character, 500.
TEST(CleanerIndent, LeadingSpacesThatIndentBecomeAFirstLineIndentOfTheSameWidth) {
    struct IndentCase {
        const char* what;
        QString paragraph;
        QString text;                          // the paragraph's text afterwards
        // An unset value means the attribute must be absent from the paragraph's own w:ind, which
        // differs from an expected 0: the row whose paragraph sets zero itself expects 0 to be
        // still there.
        std::optional<int> first_line_chars;   // w:ind w:firstLineChars afterwards
        std::optional<int> first_line = {};    // w:ind w:firstLine afterwards (10 pt text unless set)
        std::optional<int> left = {};          // w:ind w:left afterwards
    };
    const QString body = QStringLiteral("正文");
    // A single space, 50 hundredths, is dropped without an indent; two spaces already give 100.
    // The spaces go in either case, and the indent is written only where nothing else places the
    // first line: not over the paragraph's own first-line or hanging indent, a style's indent or a
    // list level. A style that resolves to zero does not block it, but a zero on the paragraph
    // does. The size is that of the first text left: 32 half points are 16 pt, 320 twips per
    // character, so two characters give 640.
    const std::vector<IndentCase> cases = {
        {"two ideographic spaces", P(QStringLiteral("\u3000\u3000正文")), body, 200, 400},
        {"four spaces", P(QStringLiteral("    正文")), body, 200, 400},
        {"four no-break spaces", P(QStringLiteral("\u00a0\u00a0\u00a0\u00a0正文")), body, 200, 400},
        {"five spaces keep their half character", P(QStringLiteral("     正文")), body, 250, 500},
        {"three ideographic spaces", P(QStringLiteral("\u3000\u3000\u3000正文")), body, 300, 600},
        {"blanks spread over runs", Para(R(QStringLiteral("  ")) + R(QStringLiteral("\u3000正文"))), body, 200, 400},
        {"one ideographic space", P(QStringLiteral("\u3000正文")), body, 100, 200},
        {"two spaces", P(QStringLiteral("  正文")), body, 100, 200},
        {"one space is a stray blank", P(QStringLiteral(" 正文")), body, std::nullopt},
        {"three spaces: a character and a half", P(QStringLiteral("   正文")), body, 150, 300},
        {"a leading tab stays and sets no indent",
         QStringLiteral("<w:p><w:r><w:tab/><w:t>正文</w:t></w:r></w:p>"), QStringLiteral("\t正文"), std::nullopt},
        {"a line left empty has nothing to indent",
         Para(R(QStringLiteral("\u3000\u3000")) + QStringLiteral("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>")),
         QString(), std::nullopt},
        {"a picture after the blanks keeps its place",
         Para(R(QStringLiteral("\u3000\u3000")) + QStringLiteral("<w:r><w:drawing/></w:r>")), QString(), 200, 400},
        {"trailing blanks are no indent", P(QStringLiteral("正文\u3000\u3000")), body, std::nullopt},
        {"an indent of the paragraph's own is kept",
         Para(R(QStringLiteral("\u3000\u3000正文")), QStringLiteral("<w:pPr><w:ind w:firstLine=\"480\"/></w:pPr>")),
         body, std::nullopt, 480},
        {"the twips follow the size of the first text",
         Para(R(QStringLiteral("\u3000\u3000")) + R(QStringLiteral("正文"), QStringLiteral("<w:rPr><w:sz w:val=\"32\"/></w:rPr>"))),
         body, 200, 640},
        {"a first line the paragraph set to zero is kept",
         Para(R(QStringLiteral("\u3000\u3000正文")),
              QStringLiteral("<w:pPr><w:ind w:firstLineChars=\"0\" w:firstLine=\"0\"/></w:pPr>")),
         body, 0, 0},
        {"a hanging indent is kept",
         Para(R(QStringLiteral("    正文")), QStringLiteral("<w:pPr><w:ind w:left=\"420\" w:hanging=\"420\"/></w:pPr>")),
         body, std::nullopt, std::nullopt, 420},
        {"a left indent alone gains the first line",
         Para(R(QStringLiteral("\u3000\u3000正文")), QStringLiteral("<w:pPr><w:ind w:left=\"420\"/></w:pPr>")), body,
         200, 400, 420},
        {"a style's first-line indent stays in charge",
         Para(R(QStringLiteral("\u3000\u3000正文")), QStringLiteral("<w:pPr><w:pStyle w:val=\"Body\"/></w:pPr>")),
         body, std::nullopt},
        {"a style that sets the first line to zero over its base",
         Para(R(QStringLiteral("\u3000\u3000正文")), QStringLiteral("<w:pPr><w:pStyle w:val=\"Flush\"/></w:pPr>")),
         body, 200, 400},
        {"a list item's level places its first line",
         Para(R(QStringLiteral("\u3000\u3000正文")),
              QStringLiteral("<w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>")),
         body, std::nullopt},
        {"underlined leading blanks are a fill-in line, not an indent",
         Para(R(QStringLiteral("\u3000\u3000"), U) + R(QStringLiteral("（签名）"))),
         QStringLiteral("\u3000\u3000（签名）"), std::nullopt},
        {"spaces before a cover label", Para(R(QStringLiteral("          ")) + R(QStringLiteral("导师：")) +
                                             R(QStringLiteral("      "), U)),
         QStringLiteral("导师：      "), 500, 1000},
    };
    for (const IndentCase& c : cases) {
        auto doc = open_styled(c.paragraph);
        clean_document_spacing(*doc);
        const docx::Paragraph p = doc->paragraphs().at(0);
        EXPECT_EQ(p.text(), c.text) << c.what;
        // ind_attr reports what stands on the paragraph itself, not what its style supplies: the
        // Body row expects no value although that style has 200.
        EXPECT_EQ(p.ind_attr("firstLineChars"), c.first_line_chars) << c.what;
        EXPECT_EQ(p.ind_attr("firstLine"), c.first_line) << c.what;
        EXPECT_EQ(p.ind_attr("left"), c.left) << c.what;
        // First-line and hanging indents exclude each other in w:ind, and a first line written
        // beside a hanging one would be ignored. The second operand asks whether a value is
        // expected at all, so an expected 0 counts as well.
        EXPECT_FALSE(p.ind_attr("hanging").has_value() && c.first_line_chars) << c.what;
    }
}

// All lines share one document, so an answer remembered for one style and wrongly reused for the
// next paragraph would show up here, which the one-paragraph cases above cannot reveal.
TEST(CleanerIndent, EachParagraphGetsItsOwnStylesAnswersWithinOnePass) {
    // One pass over paragraphs whose styles answer differently, in an order that mixes
    // them: each paragraph's indent and fill-in line follow its own style and runs, not
    // those of the paragraph before it.
    struct Line {
        const char* what;
        QString paragraph;
        QString text;                         // the paragraph's text afterwards
        std::optional<int> first_line_chars;  // w:ind w:firstLineChars afterwards
        std::optional<int> first_line;        // w:ind w:firstLine afterwards
    };
    // 18 half points are 9 pt, or 180 twips per character, so two characters give 360 even inside
    // a Large paragraph. With own_size the run's 24 half points win over its character style: 12
    // pt, 240 twips, 480 in all.
    const QString small = QStringLiteral("<w:rPr><w:rStyle w:val=\"Small\"/></w:rPr>");
    const QString own_size = QStringLiteral("<w:rPr><w:rStyle w:val=\"Small\"/><w:sz w:val=\"24\"/></w:rPr>");
    const auto styled = [](const char* id) { return QStringLiteral("<w:pPr><w:pStyle w:val=\"%1\"/></w:pPr>").arg(QLatin1String(id)); };
    const QString text = QStringLiteral("\u3000\u3000正文");
    // The order is part of the test. Body comes before and after Flush, which is based on it and
    // answers differently; Large returns right after LargeForm, which adds the underline. Sorting
    // or grouping these lines would weaken it. A w:numId of 0 on the paragraph turns off the
    // numbering its style brings, so that line gets its indent after all.
    const std::vector<Line> lines = {
        {"a style with its own indent", Para(R(text), styled("Body")), QStringLiteral("正文"), std::nullopt, std::nullopt},
        {"a style based on it that sets zero", Para(R(text), styled("Flush")), QStringLiteral("正文"), 200, 400},
        {"the first style again", Para(R(text), styled("Body")), QStringLiteral("正文"), std::nullopt, std::nullopt},
        {"no style: the default", Para(R(text)), QStringLiteral("正文"), 200, 400},
        {"a larger style", Para(R(text), styled("Large")), QStringLiteral("正文"), 200, 640},
        {"a character style smaller than the paragraph's", Para(R(text, small), styled("Large")), QStringLiteral("正文"),
         200, 360},
        {"a size of the run's own over its character style", Para(R(text, own_size), styled("Large")),
         QStringLiteral("正文"), 200, 480},
        {"a style that underlines, based on the larger one", Para(R(text), styled("LargeForm")), text, std::nullopt,
         std::nullopt},
        {"the larger style again, now after the underlined one", Para(R(text), styled("Large")), QStringLiteral("正文"),
         200, 640},
        {"a numbered style", Para(R(text), styled("Listed")), QStringLiteral("正文"), std::nullopt, std::nullopt},
        {"a numbered style switched off by the paragraph",
         Para(R(text), QStringLiteral("<w:pPr><w:pStyle w:val=\"Listed\"/><w:numPr><w:numId w:val=\"0\"/></w:numPr></w:pPr>")),
         QStringLiteral("正文"), 200, 400},
        {"a style the document lacks gives no answer", Para(R(text), styled("Missing")), QStringLiteral("正文"), 200,
         400},
    };
    QString body;
    for (const Line& line : lines) body += line.paragraph;
    auto doc = open_styled(body);
    clean_document_spacing(*doc);
    const auto paragraphs = doc->paragraphs();
    // Lines and paragraphs are paired by index below, so a paragraph lost on the way would shift
    // every later comparison; ASSERT stops before that.
    ASSERT_EQ(paragraphs.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(paragraphs[i].text(), lines[i].text) << lines[i].what;
        EXPECT_EQ(paragraphs[i].ind_attr("firstLineChars"), lines[i].first_line_chars) << lines[i].what;
        EXPECT_EQ(paragraphs[i].ind_attr("firstLine"), lines[i].first_line) << lines[i].what;
    }
}

TEST(CleanerTrim, TextsInPiecesOrSharedByTheParserAreTrimmedWithoutTouchingOthers) {
    // The parser keeps one copy of some short texts for every element that holds them
    // (" a" here, in the paragraph and in the table cell): trimming the paragraph must
    // leave the cell's copy as it was. A text in pieces (a CDATA section beside plain
    // text) is trimmed as a whole.
    const QString cell = QStringLiteral(
        "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc><w:p><w:r><w:t xml:space=\"preserve\"> a"
        "</w:t></w:r></w:p></w:tc></w:tr></w:tbl>");
    // The cell with " a" stands directly after the paragraph with the same text, to give the
    // parser two equal short texts to share. The third paragraph's single text element is made of
    // three pieces with blanks in the first, at both ends of the second and in the last.
    const QString body = P(QStringLiteral(" a")) + cell + P(QStringLiteral("b ")) +
                         QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\"><![CDATA[\u3000 ]]> 甲 <![CDATA[ ]]>"
                                        "</w:t></w:r></w:p>") +
                         P(QStringLiteral("  乙\u3000"));
    auto doc = open_body(body);
    // One for each of the four body paragraphs. The text in pieces counts once, like a text in one
    // piece, and the cell adds nothing.
    EXPECT_EQ(clean_document_spacing(*doc), 4);
    QStringList texts;
    for (const docx::Paragraph& p : doc->paragraphs()) texts << p.text();
    // paragraphs() lists body paragraphs only, so the cell's text is not among these four and is
    // read separately below.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("甲"), QStringLiteral("乙")}));
    const xmlNode* tc = xml::descendants(doc->tables().at(0).element(), "tc").at(0);
    EXPECT_EQ(docx::Paragraph(xml::child(tc, "p"), doc.get()).text(), QStringLiteral(" a"));
    // The blanks before 甲 were two characters wide, and those before 乙 one.
    EXPECT_EQ(doc->paragraphs().at(2).ind_attr("firstLineChars"), 200);
    // The two plain spaces before 乙 are two halves, hence 100. Before 甲 stand an ideographic space
    // and a space in the CDATA piece and one more space outside it: 100 + 50 + 50 = 200, which
    // comes out right only if the width is added up across the pieces.
    EXPECT_EQ(doc->paragraphs().at(3).ind_attr("firstLineChars"), 100);
    // What was written reads back as it was left.
    QTemporaryDir dir;
    // Saving and reopening sends the edited texts through the XML writer and the parser once more,
    // so this catches a change that looks right in memory but is not what gets written.
    const QString out = dir.filePath(QStringLiteral("out.docx"));
    doc->save(out);
    auto again = docx::Document::open(out);
    QStringList saved;
    for (const docx::Paragraph& p : again->paragraphs()) saved << p.text();
    EXPECT_EQ(saved, texts);
}

TEST(CleanerIndent, TheIndentGoesWhereTheSchemaWantsItEvenAmongPropertiesOutOfOrder) {
    // The validator lives outside this source tree, so the test is skipped when its directory is
    // missing.
    if (testsupport::shared_dir().isEmpty()) GTEST_SKIP() << "../shared/ooxml/validate.py is not present";
    // A word processor put the section break first; the indent written beside it must
    // leave a document that validates.
    const QString body =
        Para(R(QStringLiteral("\u3000\u3000第一节的正文")),
             QStringLiteral("<w:pPr><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr><w:jc w:val=\"both\"/>"
                            "</w:pPr>")) +
        P(QStringLiteral("第二节"));
    QTemporaryDir dir;
    const QString in = testsupport::write_docx(dir, QStringLiteral("in.docx"), body);
    bool ok = true;
    testsupport::validate_against(in, QString(), &ok);
    // Confirms that the starting point is invalid. Without this, a validator that accepted any
    // order would let the final check pass without proving anything.
    EXPECT_FALSE(ok) << "the fixture should be out of order as it comes";
    auto doc = docx::Document::open(in);
    clean_document_spacing(*doc);
    // Makes sure an indent was written at all; a valid file without one would not test its
    // placement.
    EXPECT_EQ(doc->paragraphs().at(0).ind_attr("firstLineChars"), 200);
    const QString out = dir.filePath(QStringLiteral("out.docx"));
    doc->save(out);
    // Uses the same validator call as for the input, so the two verdicts differ only through what
    // cleaning and saving did.
    const QString report = testsupport::validate_against(out, QString(), &ok);
    EXPECT_TRUE(ok) << report.toStdString();
}

TEST(CleanerCover, PagesBeforeTheFirstTitleAreLeftAsTheyAre) {
    // Before the first front-matter title, contents or chapter stand the cover and its
    // kin: their blank lines space the page and their blanks stay, whether or not a cover
    // was recognised. Without such a title only a recognised cover is left alone.
    const QString front = P(QStringLiteral("某某大学")) + EMPTY + P(QStringLiteral("\u3000\u3000")) +
                          P(QStringLiteral("  学位论文  ")) + PB;
    struct CoverCase {
        const char* what;
        QString rest;
        // The cleaner's third argument, the number of leading paragraphs taken as a recognised
        // cover; 0 stands for none.
        int cover_end;
        QStringList expected;
    };
    // A protected front keeps all five entries with their blanks, an unprotected one shrinks to
    // 某某大学, 学位论文 and the break. What follows the title is cleaned in either case, as the trimmed "
    // 正文" after the chapter shows. 目 录 is recognised in spite of the space inside it. The last two
    // rows have the same rest and differ only in cover_end, so the difference in the front comes
    // from that argument alone.
    const std::vector<CoverCase> cases = {
        {"before an abstract, no cover recognised", P(QStringLiteral("摘要")) + EMPTY + P(QStringLiteral("正文")), 0,
         {"某某大学", "", "\u3000\u3000", "  学位论文  ", "|", "摘要", "正文"}},
        {"before a chapter", P(QStringLiteral("第1章 绪论")) + EMPTY + P(QStringLiteral(" 正文")), 0,
         {"某某大学", "", "\u3000\u3000", "  学位论文  ", "|", "第1章 绪论", "正文"}},
        {"before a contents title", P(QStringLiteral("目 录")) + EMPTY, 0,
         {"某某大学", "", "\u3000\u3000", "  学位论文  ", "|", "目 录"}},
        {"a back-matter title protects nothing", P(QStringLiteral("参考文献")), 0,
         {"某某大学", "学位论文", "|", "参考文献"}},
        {"no title: nothing is protected", P(QStringLiteral("说明")) + EMPTY, 0, {"某某大学", "学位论文", "|", "说明"}},
        {"no title, a cover of five paragraphs", P(QStringLiteral("说明")) + EMPTY, 5,
         {"某某大学", "", "\u3000\u3000", "  学位论文  ", "|", "说明"}},
    };
    for (const CoverCase& c : cases) {
        auto doc = open_body(front + c.rest);
        // The second argument has to be spelled out in order to reach the third.
        clean_document_spacing(*doc, true, c.cover_end);
        EXPECT_EQ(outline(*doc), c.expected) << c.what << ": " << outline(*doc).join(u',').toStdString();
    }
}

// Runs ../shared/ooxml/harm_check.py IN OUT; returns its report and sets `ok`.
QString harm_check(const QString& in, const QString& out, bool* ok) {
    QProcess p;
    // Puts the script's error output into the same stream as its normal output, so the returned
    // report also holds a Python traceback if the script breaks.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/usr/bin/python3"),
            {testsupport::shared_dir() + QStringLiteral("/ooxml/harm_check.py"), in, out});
    p.waitForFinished(120000);
    *ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAll());
}

// Runs over real files, where exact results cannot be written down in advance, so it judges by
// comparing each cleaned file with its original.
TEST(CleanerCorpus, RealDocumentsKeepTheirFillInBlanksAndStayValid) {
    const QStringList files = testsupport::corpus_files();
    // Both the documents and the checking script are optional, so a checkout without them reports
    // a skip instead of a failure.
    if (files.isEmpty() || !QFileInfo::exists(testsupport::shared_dir() + QStringLiteral("/ooxml/harm_check.py")))
        GTEST_SKIP() << "no corpus or harm check beside the checkout";
    testsupport::for_each_document(files, [&](const QString& in, const QString& out) {
        auto doc = docx::Document::open(in);
        clean_document_spacing(*doc);
        // Writes the cleaned document to `out`, so it has to come before harm_check, which reads
        // that file from disk and compares it with the untouched input.
        testsupport::save_and_validate(*doc, out, in);
        bool ok = true;
        const QString report = harm_check(in, out, &ok);
        // The script's report is attached to the failure, since the assertion by itself would say
        // only that some check did not pass.
        EXPECT_TRUE(ok) << report.toStdString();
    });
}

}  // namespace
