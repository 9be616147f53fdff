// Caption engine: detection, chapter-wise renumbering, caption styles, table look.
#include "core/caption_formatter.h"

#include "core/document_index.h"
#include "docx/document.h"
#include "docx/xml.h"
#include "support/corpus_check.h"
#include "support/test_support.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using core::CaptionConfig;
using core::CaptionDetection;
using core::CaptionFormatter;
using core::CaptionItem;
using core::TableConfig;
using testsupport::paragraph_texts;
namespace x = docx::xml;

namespace {

// Wraps a fragment of body markup into a whole package in memory and opens it, so the tests read
// and write no file for it. The paragraphs, tables and XML nodes the tests take come from the
// returned document, which is why each test keeps the pointer in a local for as long as it uses
// them.
std::unique_ptr<docx::Document> open_body(const QString& body) {
    return docx::Document::open_bytes(testsupport::make_docx(body), QStringLiteral("caption-test.docx"));
}

// The text is escaped but rpr goes in as raw markup, so callers pass a complete w:rPr element or
// nothing. Both values go through one arg call, which fills the places in a single pass: a percent
// sign in the text is not taken for a place marker. The xml:space attribute keeps outer spaces,
// which matter for runs such as " 2" or "5 ".
QString run(const QString& text, const QString& rpr = {}) {
    return QStringLiteral("<w:r>%1<w:t xml:space=\"preserve\">%2</w:t></w:r>").arg(rpr, text.toHtmlEscaped());
}

// Empty text gives a paragraph without a run, not one with an empty run. The heading differs from
// a plain paragraph in its style id alone, so the same words can be tried both as a heading and as
// body text.
QString para(const QString& text, bool heading_one = false) {
    const QString ppr = heading_one ? QStringLiteral("<w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>") : QString();
    return QStringLiteral("<w:p>%1%2</w:p>").arg(ppr, text.isEmpty() ? QString() : run(text));
}

// A paragraph given as "#text" is a level-1 heading. A figure caption holds its picture
// and a table caption has its table after it, as a typed caption stands beside what it
// captions.
QString body_of(const QStringList& lines) {
    // Each line gives exactly one body-level paragraph, whatever stands beside it. Tests can
    // therefore compare the paragraph texts with the list of lines one by one and use a line's
    // position as its paragraph index.
    QString body;
    for (const QString& line : lines) {
        // The heading mark is looked for first and cut off, so a heading appears in the expected
        // texts without it: "#绪论" is read back as "绪论".
        if (line.startsWith(QLatin1Char('#'))) {
            body += para(line.mid(1), true);
        } else if (line.startsWith(QStringLiteral("图")) && !line.startsWith(QStringLiteral("图书"))) {
            // The picture run comes before the text run and adds no character to the paragraph
            // text. The paragraph "图1 结构" is still read back as "图1 结构".
            body += QStringLiteral("<w:p><w:r><w:drawing/></w:r>%1</w:p>").arg(run(line));
        } else {
            // The caption is written before its table, so it names the table below it. With two
            // table captions in a row the body runs caption, table, caption, table, and the table
            // between the two belongs to the first caption.
            body += para(line);
            if (line.startsWith(QStringLiteral("表")) && !line.startsWith(QStringLiteral("表明")))
                body += QStringLiteral("<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc><w:p/>"
                                       "</w:tc></w:tr></w:tbl>");
        }
    }
    return body;
}

// Gives the local names of the child elements in document order. Comparing the result with a list
// therefore checks which elements are there, how many times and in what order, all at once. The
// name is passed on with its size, so it needs no terminating zero.
QStringList names(const xmlNode* parent) {
    QStringList out;
    for (xmlNode* c : x::element_children(parent)) out << QString::fromUtf8(x::local_name(c).data(), x::local_name(c).size());
    return out;
}

// A null node gives a marker that no expected value equals. A missing element then shows up as a
// failed comparison with a readable text, and the null is not passed on to attr_or.
QString attr(const xmlNode* n, const char* local) { return n ? x::attr_or(n, local) : QStringLiteral("<none>"); }

}  // namespace

// ---- chapter helpers ------------------------------------------------------------------

TEST(CaptionChapters, ChineseNumerals) {
    // A numeral is read as digits times units: 三万五千 is 3 x 10000 + 5 x 1000 = 35000, and the 零 in
    // 一万零一 is a mere placeholder, giving 10001. Two digits without a unit between them do not
    // build a two-digit number, so 二二 gives 2 and not 22. Text that is no numeral gives 0, the
    // same value as a real zero, so a caller can't tell the two apart.
    const std::vector<std::pair<QString, long long>> cases{
        {"十", 10},   {"十二", 12},      {"二十三", 23}, {"一百零五", 105}, {"两千", 2000},
        {"三万五千", 35000}, {"零", 0}, {"〇", 0},     {"二二", 2},       {"", 0},
        {"十a", 0},   {"第二", 0},       {"九十九", 99}, {"一万零一", 10001},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(CaptionFormatter::_chinese_number_to_int(text), value) << text.toStdString();
}

TEST(CaptionChapters, NormalisedLabels) {
    // Digits are kept as typed, with a leading zero or in full width, because the label is text
    // that goes back into captions. A Chinese numeral is trimmed and turned into digits. Where the
    // numeral has the value 0, as with 零 or the mixed 1二, the label stays what it was.
    const std::vector<std::pair<QString, QString>> cases{
        {"12", "12"}, {"012", "012"}, {"０３", "０３"}, {"十二", "12"}, {" 三 ", "3"},
        {"零", "零"}, {"1二", "1二"},
    };
    for (const auto& [raw, label] : cases)
        EXPECT_EQ(CaptionFormatter::_normalize_chapter_label(raw), label) << raw.toStdString();
}

TEST(CaptionChapters, ChapterOfAnOldNumber) {
    // The chapter is what stands before the first separator, a dot or a dash: 2.1.3 gives 2, and
    // 12.4 gives 12 with both digits. A number without a separator, such as 5, names no chapter
    // and gives an empty string. Full-width digits are not converted.
    const std::vector<std::pair<QString, QString>> cases{
        {"2-1", "2"}, {"2.1.3", "2"}, {"5", ""}, {"", ""}, {"２-１", "２"}, {"12.4", "12"},
    };
    for (const auto& [number, chapter] : cases)
        EXPECT_EQ(CaptionFormatter::_chapter_from_old_number(number), chapter) << number.toStdString();
}

TEST(CaptionChapters, LabelOfAParagraph) {
    // One paragraph text, whether it has the level-1 heading style, and the label expected from
    // it. An empty label means that the paragraph names no number.
    struct Case {
        QString text;
        bool heading_one;
        QString label;
    };
    // Several texts appear twice, with and without the heading style, because a bare number counts
    // as a label in a heading alone: "3 方法" gives 3 as a heading and nothing as body text. The
    // forms with 第 or with 篇 need no style. In "30年来" the digits run straight on into a word, so
    // even as a heading it has no label. From "3.1 背景" the first part is taken.
    const std::vector<Case> cases{
        {"第十二章 结论", false, "12"}, {"第二节 实验", false, "2"},  {"第 3 节", false, "3"},
        {"4篇", false, "4"},             {"3 方法", true, "3"},        {"3 方法", false, ""},
        {"3.1 背景", true, "3"},         {"3、方法", true, "3"},       {"3", true, "3"},
        {"四、讨论", true, "4"},         {"四、讨论", false, ""},      {"３ 方法", true, "３"},
        {"绪论", true, ""},              {"　第一章　", false, "1"},   {"30年来", true, ""},
    };
    // All cases share one document with one paragraph per case, in the order of the list, so that
    // position i means the same in both.
    QString body;
    for (const Case& c : cases) body += para(c.text, c.heading_one);
    auto doc = open_body(body);
    const auto paragraphs = doc->paragraphs();
    // The sizes must agree before the loop uses one index for both lists. A mismatch ends the test
    // here and prevents a read past the end.
    ASSERT_EQ(paragraphs.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(CaptionFormatter::_extract_chapter_label(paragraphs[i]), cases[i].label)
            << cases[i].text.toStdString();
}

TEST(CaptionChapters, OnlyTheStyleNameMakesALevelOneHeading) {
    // The first and third paragraphs have no text, so nothing but their style can decide. The
    // second has outline level 0, which is the top level in the file format, yet it has no heading
    // style and must be refused.
    auto doc = open_body(
        "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr></w:p>"
        "<w:p><w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr>" + run("大纲一级") + "</w:p>"
        "<w:p><w:pPr><w:pStyle w:val=\"Heading2\"/></w:pPr></w:p>"
        "<w:p>" + run("正文") + "</w:p>");
    const auto p = doc->paragraphs();
    EXPECT_TRUE(CaptionFormatter::_is_heading_one(p[0]));
    EXPECT_FALSE(CaptionFormatter::_is_heading_one(p[1]));
    EXPECT_FALSE(CaptionFormatter::_is_heading_one(p[2]));
    EXPECT_FALSE(CaptionFormatter::_is_heading_one(p[3]));
}

TEST(CaptionChapters, ALevelOneStyleNameIsReadInAnyLetterCaseAndSpacing) {
    // The whole name has to match once letter case and spacing are set aside. "HEADING  1" and
    // "标题1" pass, while a longer number (heading 10), a trailing letter (heading 1x), a word in
    // front or the suffix 字符 makes it a different style.
    const std::vector<std::pair<QString, bool>> names = {
        {"heading 1", true},   {"HEADING  1", true},   {"Heading1", true},     {"标题 1", true},
        {"标题1", true},       {"heading 2", false},   {"heading 10", false},  {"heading 1x", false},
        {"sub heading 1", false}, {"标题 1 字符", false}, {"", false},
    };
    QByteArray styles = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles "
                        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>";
    QString body;
    for (size_t i = 0; i < names.size(); ++i) {
        // The style ids are S0, S1 and so on, and say nothing about the level. The result can
        // therefore come from the style's name only, and a check of the id would fail here.
        styles += QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"S%1\"><w:name w:val=\"%2\"/></w:style>")
                      .arg(i)
                      .arg(names[i].first)
                      .toUtf8();
        body += QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"S%1\"/></w:pPr></w:p>").arg(i);
    }
    styles += "</w:styles>";
    // The hand-made styles part is handed to make_docx together with the body, so that the ids S0,
    // S1 and so on in the paragraphs find their definitions.
    auto doc = docx::Document::open_bytes(testsupport::make_docx(body, {{QStringLiteral("word/styles.xml"), styles}}),
                                          QStringLiteral("styles.docx"));
    const auto p = doc->paragraphs();
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(CaptionFormatter::_is_heading_one(p[i]), names[i].second) << names[i].first.toStdString();
}

TEST(CaptionChapters, ChaptersAreNumberedLevelOneHeadings) {
    // '绪论' has no number and is no chapter; '第二章 方法' is chapter 2, and '结论', an
    // empty level-1 heading and a section line '第五节' all stay in it.
    auto doc = open_body(body_of({"前言", "#绪论", "正文", "#第二章 方法", "#结论", "", "#", "正文", "第五节 补充"}));
    // There is one entry per body paragraph, and a chapter heading already belongs to its own
    // chapter: entry 3 is "第二章 方法" itself and holds 2. The entries before it are empty, since a
    // numbered heading has not come yet. The last one stays 2 although _extract_chapter_label does
    // give a label for lines of the form 第…节.
    const std::vector<QString> expected{"", "", "", "2", "2", "2", "2", "2", "2"};
    EXPECT_EQ(CaptionFormatter::_build_chapter_index(*doc), expected);
}

// ---- detection ------------------------------------------------------------------------

TEST(CaptionDetection, KindNumberAndDescription) {
    // The kind is left empty for text that must not be detected. An empty number with a kind set
    // means a caption that was typed without a number.
    struct Case {
        QString text;
        QString kind;  // "" = not a caption
        QString number;
        QString description;
    };
    // A colon is treated in two ways. After a number it stays in the description, so "图1-1：系统结构"
    // gives "：系统结构"; after a bare label it is the separator and is dropped, so "图：框图" gives "框图".
    // Full-width and non-breaking spaces count as white space, both around the caption and between
    // its parts. A label in the middle of a sentence does not count.
    const std::vector<Case> cases{
        {"图1-1 系统结构", "图", "1-1", "系统结构"},
        {"图1-1：系统结构", "图", "1-1", "：系统结构"},
        {"　图 2.1 系统结构　", "图", "2.1", "系统结构"},
        {"\u00A0表2\u00A0参数", "表", "2", "参数"},
        {"图１ 结构", "图", "１", "结构"},
        {"公式3-2 损失函数", "公式", "3-2", "损失函数"},
        {"表3", "表", "3", ""},
        // A label alone makes a caption only when white space, a colon or a number follows.
        {"表明如下", "", "", ""},
        {"图书馆开放时间", "", "", ""},
        {"公式推导如下", "", "", ""},
        {"图中可以看出，误差随时间下降", "", "", ""},
        {"图 系统结构", "图", "", "系统结构"},
        {"图：框图", "图", "", "框图"},
        {"正文中的图1", "", "", ""},
        {"", "", "", ""},
    };
    // Each figure caption holds a picture and each table caption has a table after it,
    // as typed captions stand beside what they caption.
    QString body;
    for (const Case& c : cases) {
        // The trimmed text decides which object goes beside the paragraph, but the paragraph
        // itself gets the text untrimmed. Detection thus has to cope with the outer spaces on its
        // own.
        const QString text = c.text.trimmed();
        // Sentences such as "图书馆开放时间" and "图中可以看出" get a picture too, and "表明如下" gets a table
        // after it. They have to be refused because of their words, and not because the object is
        // missing.
        if (text.startsWith(QStringLiteral("图")))
            body += QStringLiteral("<w:p><w:r><w:drawing/></w:r>%1</w:p>").arg(run(c.text));
        else
            body += para(c.text);
        if (text.startsWith(QStringLiteral("表")) || text.startsWith(QStringLiteral("\u00A0表")))
            body += QStringLiteral("<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>");
    }
    // A caption inside a table cell is never seen.
    body += "<w:tbl><w:tr><w:tc>" + para("表9 单元格里的题注") + "</w:tc></w:tr></w:tbl>";
    auto doc = open_body(body);
    const CaptionDetection detected = CaptionFormatter::detect_captions(*doc);

    // The kinds come in a fixed order as pairs of label and items, so they can be checked by
    // position. The size is asserted first, because the lines after it index into the list.
    ASSERT_EQ(detected.kinds.size(), 3u);
    EXPECT_EQ(detected.kinds[0].first, "图");
    EXPECT_EQ(detected.kinds[1].first, "表");
    EXPECT_EQ(detected.kinds[2].first, "公式");

    // Turns the result round, from items per kind to one entry per paragraph index. A case adds
    // exactly one body paragraph and cells are not counted, so the paragraph index equals the
    // position of the case in the list.
    std::map<int, std::pair<QString, CaptionItem>> found;
    for (const auto& [kind, items] : detected.kinds)
        for (const CaptionItem& item : items) found[item.index] = {kind, item};
    for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.text.toStdString());
        if (c.kind.isEmpty()) {
            // The entry is looked up with count, because the subscript operator of a map inserts
            // an empty entry for a missing key. Such an entry would also spoil the size compared
            // with total() at the end.
            EXPECT_EQ(found.count(i), 0u);
            continue;
        }
        // Only after this check is it certain that found[i] reads an existing entry and doesn't
        // create an empty one.
        ASSERT_EQ(found.count(i), 1u);
        EXPECT_EQ(found[i].first, c.kind);
        EXPECT_EQ(found[i].second.text, c.text.trimmed());
        EXPECT_EQ(found[i].second.number, c.number);
        EXPECT_EQ(found[i].second.description, c.description);
    }
    // Two items with the same paragraph index fall together in the map but count twice in total().
    // Equal numbers therefore show that no paragraph was reported twice or under two kinds.
    EXPECT_EQ(detected.total(), static_cast<int>(found.size()));
}

TEST(CaptionDetection, DescriptionRunsAcrossLineBreaks) {
    // The line break inside the second run is read as "\n", so the pattern for the description has
    // to match across it. The picture in the paragraph is what lets this text stand as a figure
    // caption.
    auto doc = open_body("<w:p><w:r><w:drawing/></w:r>" + run("图3 第一行") + "<w:r><w:br/><w:t>第二行</w:t></w:r></w:p>");
    const CaptionDetection detected = CaptionFormatter::detect_captions(*doc);
    const auto& figures = detected.at("图");
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_EQ(figures[0].number, "3");
    EXPECT_EQ(figures[0].description, "第一行\n第二行");
}

TEST(CaptionDetection, ChangesNothing) {
    const QByteArray bytes = testsupport::make_docx(body_of({"第一章", "图1 结构", "表1 参数"}));
    auto doc = docx::Document::open_bytes(bytes, "t.docx");
    // The markup is compared and not just the text, so a run that was split, merged or given new
    // properties by detection would show up as well.
    const QString before = x::serialize(doc->body());
    CaptionFormatter::detect_captions(*doc);
    EXPECT_EQ(x::serialize(doc->body()), before);
}

// ---- renumbering ----------------------------------------------------------------------

TEST(CaptionRenumbering, NumbersPerChapterAndKind) {
    // The lines before are in the notation of body_of, with "#" for a heading, while the lines
    // after are the plain paragraph texts. The headings therefore stand there without their mark.
    struct Case {
        const char* name;
        QStringList before;
        QStringList after;
    };
    // The form is settled for the document as a whole. In "captions without a number" the dash in
    // 图1-1 makes 表1 into 表1-1, whereas in a document whose numbers have no chapter 图7 becomes a
    // plain 图1. A caption that had no number gets one followed by two spaces, whether or not a
    // space was typed: both "图 系统结构" and "图：框图" show this. After "附录A" the count starts again
    // under A, so 图1-2 becomes 图A-1.
    const std::vector<Case> cases{
        {"the document's chapter wins over the old number; the dot and the spacing stay",
         {"第一章 绪论", "图 2.1 系统结构"},
         {"第一章 绪论", "图 1.1 系统结构"}},
        {"chapter of the old number before any chapter", {"表3-2 参数", "表3-7 结果"}, {"表3-1 参数", "表3-2 结果"}},
        {"no chapters at all", {"图5 示意", "图9 结果", "图3"}, {"图1 示意", "图2 结果", "图3"}},
        {"a caption with nothing after the number", {"图3"}, {"图1"}},
        {"kinds are counted apart; numbers without a chapter stay so",
         {"第1章", "图7 a", "表7 b", "公式7 c", "图8 d"},
         {"第1章", "图1 a", "表1 b", "公式1 c", "图2 d"}},
        {"numbers typed twice are left as they are",
         {"#绪论", "图1 a", "#第二章 方法", "图1 b", "#结论", "图1 c"},
         {"绪论", "图1 a", "第二章 方法", "图1 b", "结论", "图1 c"}},
        {"a section line is no chapter",
         {"第一章 引言", "图1-3 a", "第二节 细节", "图1-4 b"},
         {"第一章 引言", "图1-1 a", "第二节 细节", "图1-2 b"}},
        {"front and back matter titles are no chapters",
         {"第一章", "图1-1 a", "参考文献", "附录A 程序", "图1-2 b", "附录B 数据", "表5-1 c"},
         {"第一章", "图1-1 a", "参考文献", "附录A 程序", "图A-1 b", "附录B 数据", "表B-1 c"}},
        {"full-width digits that are right stay", {"图１ 结构", "图２-１ 流程"}, {"图１ 结构", "图２-１ 流程"}},
        {"full-width digits that change", {"第1章", "图１-３ 结构"}, {"第1章", "图１-1 结构"}},  // the chapter digit stays as typed
        {"punctuation after the number stays in the description",
         {"第1章", "图1-2：系统结构"},
         {"第1章", "图1-1：系统结构"}},
        {"captions without a number; sentences that begin with a label are body text",
         {"第1章", "图 系统结构", "表明如下", "图书馆", "图1-1 结果", "表1 参数", "图：框图", "公式"},
         {"第1章", "图1-1  系统结构", "表明如下", "图书馆", "图1-2 结果", "表1-1 参数", "图1-3  ：框图", "公式"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = open_body(body_of(c.before));
        // Renumbering works from a detection result, which refers to paragraphs by index.
        // Detection therefore runs first, on the same document and with no change in between.
        CaptionFormatter::renumber_captions(*doc, CaptionFormatter::detect_captions(*doc));
        EXPECT_EQ(paragraph_texts(*doc), c.after) << paragraph_texts(*doc).join("|").toStdString();
    }
}

TEST(CaptionRenumbering, ResultHoldsNewTextNumberAndDescription) {
    // The number with a chapter, 4.3, gives the dot form for the whole document, and the chapter
    // comes from the heading line. The first figure becomes 2.1 and the one typed without a number
    // 2.2. 公式9 has no chapter of its own and still becomes 2.1, since formulas are counted apart
    // from figures.
    auto doc = open_body(body_of({"第二章", "图4.3 系统结构", "表明如下", "图 框图", "公式", "公式9"}));
    const CaptionDetection result = CaptionFormatter::renumber_captions(*doc, CaptionFormatter::detect_captions(*doc));
    const auto& figures = result.at("图");
    ASSERT_EQ(figures.size(), 2u);
    // Indexes start at zero and count paragraphs without captions too: the chapter line is
    // paragraph 0, so the first figure is paragraph 1.
    EXPECT_EQ(figures[0].index, 1);
    EXPECT_EQ(figures[0].text, "图2.1 系统结构");
    EXPECT_EQ(figures[0].number, "2.1");
    EXPECT_EQ(figures[0].description, "系统结构");
    EXPECT_EQ(figures[1].text, "图2.2  框图");
    EXPECT_EQ(figures[1].description, "框图");
    // A sentence ('表明如下') and a bare label ('公式') are no captions and take no number.
    EXPECT_TRUE(result.at("表").empty());
    const auto& formulas = result.at("公式");
    ASSERT_EQ(formulas.size(), 1u);
    EXPECT_EQ(formulas[0].text, "公式2.1");
    EXPECT_EQ(formulas[0].description, "");
}

TEST(CaptionRenumbering, KeepsRunsPicturesAndWhiteSpaceAroundTheNumber) {
    // Label and number spread over runs, a red description, a picture and a line break
    // before the caption, a tab in front of it.
    // (It stands in chapter 2: what stands before the first chapter is left alone.)
    auto doc = open_body(
        para("第二章") + "<w:p><w:r><w:drawing/></w:r><w:r><w:br/></w:r><w:r><w:tab/></w:r>" + run("图") + run(" 2") +
        "<w:r><w:noBreakHyphen/></w:r>" + run("5 ") +
        run("系统结构", "<w:rPr><w:color w:val=\"FF0000\"/></w:rPr>") + "</w:p>" + para("第三章"));
    CaptionFormatter::renumber_captions(*doc, CaptionFormatter::detect_captions(*doc));
    const docx::Paragraph p = doc->paragraphs()[1];
    // Before the call this text read "\n\t图 2-5 系统结构", with the hyphen coming from a
    // w:noBreakHyphen element and the parts of the number from different runs. Only the 5 becomes
    // 1. The break and tab in front and the single spaces on both sides of the number are still
    // there.
    EXPECT_EQ(p.text(), "\n\t图 2-1 系统结构");
    EXPECT_TRUE(p.has_drawing());
    const auto runs = p.runs();
    // Calling back() on an empty list is undefined behaviour, so the test stops here if the runs
    // were lost.
    ASSERT_FALSE(runs.empty());
    // The last run still holds exactly the description with its own colour. Had the caption been
    // written anew as one run, the red would be gone or would have spread to the label.
    EXPECT_EQ(runs.back().text(), "系统结构");
    EXPECT_EQ(runs.back().color(), std::optional<QString>("FF0000"));
}

TEST(CaptionRenumbering, NumbersShownByFieldsOrNumberingKeepThem) {
    // '图 {SEQ 图}' as a word processor inserts it keeps its field, and a caption style
    // with automatic numbering keeps it; both take their place in the count, so the
    // typed caption after them is the chapter's third figure. The fields are marked for
    // update.
    const QString field = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
                          "<w:r><w:instrText xml:space=\"preserve\"> SEQ 图 \\* ARABIC </w:instrText></w:r>"
                          "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
                          run("7") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    // The style Fig carries the numbering, so the paragraph using it has neither a label nor a
    // number in its text. It can be recognised by its style and not by its words.
    const QByteArray styles = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>
<w:style w:type="paragraph" w:styleId="Fig"><w:name w:val="图片标签"/><w:pPr><w:numPr><w:numId w:val="4"/></w:numPr></w:pPr></w:style>
</w:styles>)";
    auto doc = docx::Document::open_bytes(
        testsupport::make_docx(para("第1章") + "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"f1\"/>" + run("图 ") + field +
                                   run(" 系统结构") + "<w:bookmarkEnd w:id=\"0\"/></w:p>" +
                                   "<w:p><w:pPr><w:pStyle w:val=\"Fig\"/></w:pPr>" + run("插入图片") + "</w:p>" +
                                   "<w:p><w:r><w:drawing/></w:r>" + run("图9 结果") + "</w:p>",
                               {{QStringLiteral("word/styles.xml"), styles}}),
        QStringLiteral("fields.docx"));
    const core::CaptionCounts counts = CaptionFormatter::format_document(*doc, CaptionConfig{}, true);
    // The three figures are the caption with the field, the paragraph numbered by its style and
    // the typed 图9. Because the first two count, the typed one becomes 图3 and not 图1.
    EXPECT_EQ(counts.value("figures"), 3);
    const auto p = doc->paragraphs();
    // The stored 7 is left alone although this is the first figure. Correcting it is up to the
    // word processor, which is told by updateFields in the settings to compute the fields when it
    // opens the document.
    EXPECT_EQ(p[1].text(), "图 7 系统结构");
    EXPECT_TRUE(p[1].contains("fldChar"));
    EXPECT_TRUE(p[1].contains("instrText"));
    EXPECT_TRUE(p[1].contains("bookmarkStart"));
    EXPECT_EQ(p[2].text(), "插入图片");
    EXPECT_TRUE(p[2].has_effective_numbering());
    EXPECT_EQ(p[2].style_name(), "图片标签");
    EXPECT_EQ(p[3].text(), "图3 结果");  // numbers without a chapter, as the document's
    EXPECT_EQ(x::child_val(doc->settings(), "updateFields"), std::optional<QString>("true"));
}

TEST(CaptionRenumbering, LeavesTextItCannotRewriteSafely) {
    struct Case {
        const char* name;
        QString paragraph;
        QString text;  // the paragraph text, before and after
    };
    // The opening half of a field, up to where its result starts. The closing half is kept apart
    // so that a case can put the end in the middle of the description or leave it out altogether.
    const QString begin = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
                          "<w:r><w:instrText>REF x</w:instrText></w:r>"
                          "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
    const QString end = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    const std::vector<Case> cases{
        {"whole caption in a hyperlink",
         "<w:p><w:hyperlink w:anchor=\"a\">" + run("图3 结构") + "</w:hyperlink></w:p>", "图3 结构"},
        {"number inside a hyperlink",
         "<w:p>" + run("图") + "<w:hyperlink w:anchor=\"a\">" + run("3") + "</w:hyperlink>" + run(" 结构") + "</w:p>",
         "图3 结构"},
        {"a field result reaching into the description",
         "<w:p>" + run("图") + begin + run("3 系统") + end + run("结构") + "</w:p>", "图3 系统结构"},
        {"a field that goes on past the paragraph", "<w:p>" + run("图") + begin + run("3 结构") + "</w:p>",
         "图3 结构"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The picture has a paragraph of its own above the caption, so the caption markup of the
        // cases can stay free of it. This also makes the caption paragraph 1.
        auto doc = open_body("<w:p><w:r><w:drawing/></w:r></w:p>" + c.paragraph);
        const QString before = x::serialize(doc->body());
        const CaptionDetection result =
            CaptionFormatter::renumber_captions(*doc, CaptionFormatter::detect_captions(*doc));
        EXPECT_EQ(doc->paragraphs()[1].text(), c.text);
        // Comparing the markup shows that nothing was half done, for instance a number removed
        // from one run before the rewriting was given up.
        EXPECT_EQ(x::serialize(doc->body()), before);
        ASSERT_EQ(result.at("图").size(), 1u);
        // The item still takes its place in the count: its number is the 1 it was due, while its
        // text is what the paragraph really shows, still with 3. A caller must not expect the text
        // to contain the number.
        EXPECT_EQ(result.at("图")[0].number, "1");
        EXPECT_EQ(result.at("图")[0].text, c.text);
    }
}

TEST(CaptionRenumbering, DescriptionInAHyperlinkIsNotRepeated) {
    auto doc = open_body("<w:p><w:r><w:drawing/></w:r>" + run("图3 ") + "<w:hyperlink w:anchor=\"a\">" + run("结构") +
                         "</w:hyperlink></w:p>");
    // The number lies in a run before the link and the description inside it. If the text after
    // the number were written out again, the words in the link would appear a second time.
    CaptionFormatter::renumber_captions(*doc, CaptionFormatter::detect_captions(*doc));
    EXPECT_EQ(doc->paragraphs()[0].text(), "图1 结构");
}

// ---- caption styles -------------------------------------------------------------------

TEST(CaptionStyles, ParagraphAndRunPropertiesInSchemaOrder) {
    // Existing properties on both sides of every written element.
    auto doc = open_body(
        "<w:p><w:pPr><w:pStyle w:val=\"Caption\"/><w:keepNext/><w:ind w:left=\"0\"/><w:textAlignment w:val=\"auto\"/>"
        "<w:rPr><w:b/></w:rPr></w:pPr>"
        "<w:r><w:rPr><w:rStyle w:val=\"X\"/><w:caps/><w:color w:val=\"00FF00\"/><w:kern w:val=\"2\"/>"
        "<w:szCs w:val=\"30\"/><w:lang w:val=\"zh-CN\"/></w:rPr><w:t>图1 结构</w:t></w:r></w:p>");
    // Alignment and colour are not set here, so the centred paragraph and the untouched green
    // below come from the defaults of the style.
    core::CaptionStyle style;
    style.font_name = "黑体";
    style.font_size = 10.5;
    style.bold = true;
    style.italic = false;
    style.space_before = 3;
    style.space_after = 12;
    style.line_spacing = 1.5;
    docx::Paragraph p = doc->paragraphs()[0];
    CaptionFormatter::_apply_style(p, style);

    xmlNode* ppr = p.ppr_if_any();
    // The file format fixes the order of the elements in w:pPr. The new w:spacing has to go
    // between w:keepNext and w:ind, and w:jc between w:ind and w:textAlignment; simply appending
    // them after w:rPr would make the markup invalid.
    EXPECT_EQ(names(ppr), QStringList({"pStyle", "keepNext", "spacing", "ind", "jc", "textAlignment", "rPr"}));
    EXPECT_EQ(attr(x::child(ppr, "jc"), "val"), "center");
    xmlNode* spacing = x::child(ppr, "spacing");
    // Spacing is stored in twentieths of a point, so 3 pt gives 60 and 12 pt gives 240. With the
    // rule "auto" the line value counts in 240ths of a line, so 1.5 lines give 360.
    EXPECT_EQ(attr(spacing, "before"), "60");
    EXPECT_EQ(attr(spacing, "after"), "240");
    EXPECT_EQ(attr(spacing, "line"), "360");
    EXPECT_EQ(attr(spacing, "lineRule"), "auto");

    docx::Run r = p.runs()[0];
    xmlNode* rpr = r.rpr_if_any();
    const QStringList expected_order{"rStyle", "rFonts", "b", "i", "caps", "color", "kern", "sz", "szCs", "lang"};
    QStringList present = names(rpr);
    // Other elements that the engine may write are dropped first, so the test fixes the order of
    // the listed ones without forbidding further ones. A listed element that is missing or doubled
    // still fails.
    present.removeIf([&](const QString& n) { return !expected_order.contains(n); });
    EXPECT_EQ(present, expected_order);
    xmlNode* fonts = x::child(rpr, "rFonts");
    // A Chinese font sets the East Asian font only: Latin text keeps its font.
    EXPECT_FALSE(x::attr(fonts, "ascii"));
    EXPECT_FALSE(x::attr(fonts, "hAnsi"));
    EXPECT_EQ(attr(fonts, "eastAsia"), "黑体");
    // Font sizes are stored in half points: 10.5 pt gives 21, a whole number.
    EXPECT_EQ(r.size_half_points(), 21);
    EXPECT_EQ(r.bold(), true);
    EXPECT_EQ(r.italic(), false);          // written explicitly
    EXPECT_EQ(r.color(), std::optional<QString>("00FF00"));  // "自动" leaves a chosen colour
}

TEST(CaptionStyles, ColourAndAlignmentNames) {
    struct Case {
        QString color;
        QString alignment;
        std::optional<QString> run_color;
        std::optional<QString> jc;
    };
    // The paragraph starts with colour 123456 and alignment right, values that none of the names
    // tried here stands for. Finding them again means that nothing was written. 居中 is a known
    // alignment and 居中对齐 is not, so the names have to match in full.
    const std::vector<Case> cases{
        {"自动", "居中", "123456", "center"},
        {"红色", "左对齐", "FF0000", "left"},
        {"深蓝", "两端对齐", "002080", "both"},
        {"不存在的颜色", "居中对齐", "123456", "right"},  // unknown names leave both
        {"黑色", "", "123456", "right"},                // a default keeps a chosen colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color.toStdString() + " / " + c.alignment.toStdString());
        auto doc = open_body("<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr>" +
                             run("图1 a", "<w:rPr><w:color w:val=\"123456\"/></w:rPr>") + "</w:p>");
        core::CaptionStyle style;
        style.color_name = c.color;
        style.alignment = c.alignment;
        docx::Paragraph p = doc->paragraphs()[0];
        CaptionFormatter::_apply_style(p, style);
        EXPECT_EQ(p.alignment(), c.jc);
        EXPECT_EQ(p.runs()[0].color(), c.run_color);
    }
}

// "自动" on a caption without a colour of its own writes "auto" (never 000000); on a
// caption the author coloured it writes nothing. Latin text keeps its font.
TEST(CaptionStyles, AutomaticColourIsAutoAndLatinFontsStay) {
    // Two runs of one caption, the first without a colour and the second in red. The choice is
    // made for each run by itself, so the first gets auto while the second keeps its red.
    auto doc = open_body("<w:p>" + run("图1 Structure", "<w:rPr><w:rFonts w:ascii=\"Times New Roman\"/></w:rPr>") +
                         run(" 红字", "<w:rPr><w:color w:val=\"FF0000\"/></w:rPr>") + "</w:p>");
    core::CaptionStyle style;  // 宋体, "自动"
    docx::Paragraph p = doc->paragraphs()[0];
    CaptionFormatter::_apply_style(p, style);
    EXPECT_EQ(x::child_val(p.runs()[0].rpr_if_any(), "color"), QStringLiteral("auto"));
    EXPECT_EQ(p.runs()[0].font_name(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(p.runs()[0].east_asia_font(), QStringLiteral("宋体"));
    EXPECT_EQ(p.runs()[1].color(), QStringLiteral("FF0000"));
}

TEST(CaptionStyles, EachKindTakesItsOwnStyle) {
    // The table part holds two sets of font settings. The caption takes the ones that begin with
    // caption_, while the italic setting is shared. Giving both sets different values shows which
    // one is used: the caption must come out as 黑体 in 12 pt and bold, not 仿宋 in 20 pt.
    CaptionConfig config;
    config.figure.font_name = "楷体";
    config.table.font_name = "仿宋";  // carried for the panel, not applied
    config.table.font_size = 20;
    config.table.bold = false;
    config.table.caption_font_name = "黑体";
    config.table.caption_font_size = 12;
    config.table.caption_bold = true;
    config.table.italic = true;
    config.formula.font_size = 11;

    const core::CaptionStyle table_style = config.get_style("表");
    EXPECT_EQ(table_style.font_name, "黑体");
    EXPECT_EQ(table_style.font_size, 12);
    EXPECT_TRUE(table_style.bold);
    EXPECT_TRUE(table_style.italic);
    EXPECT_EQ(config.get_style("图").font_name, "楷体");
    EXPECT_EQ(config.get_style("公式").font_name, "Times New Roman");
    // A kind that is not known still gives a usable style, so callers need not check the label
    // before they ask.
    EXPECT_EQ(config.get_style("其他").font_name, "Times New Roman");

    auto doc = open_body(body_of({"图1 a", "表1 b", "公式1 c", "正文"}));
    CaptionFormatter::format_document(*doc, config, false);
    const auto p = doc->paragraphs();
    EXPECT_EQ(p[0].runs()[0].east_asia_font(), std::optional<QString>("楷体"));
    // The size was not set for figures, so this is the default of 10 pt. Changing one setting
    // leaves the others of that kind as they were.
    EXPECT_EQ(p[0].runs()[0].size_pt(), std::optional<double>(10));
    EXPECT_EQ(p[1].runs()[0].east_asia_font(), std::optional<QString>("黑体"));
    EXPECT_EQ(p[1].runs()[0].size_pt(), std::optional<double>(12));
    EXPECT_EQ(p[1].runs()[0].bold(), std::optional<bool>(true));
    EXPECT_EQ(p[1].runs()[0].italic(), std::optional<bool>(true));
    EXPECT_EQ(p[2].runs()[0].font_name(), std::optional<QString>("Times New Roman"));
    EXPECT_EQ(p[2].runs()[0].size_pt(), std::optional<double>(11));
    EXPECT_EQ(p[3].runs()[0].font_name(), std::nullopt);
    // Body text must not even get an empty w:pPr, which could happen if the properties were
    // created just to look at them.
    EXPECT_EQ(p[3].ppr_if_any(), nullptr);
}

TEST(CaptionStyles, CountsAndRenumberingSwitch) {
    const QStringList lines{"第一章", "图 1.3 结构", "图7 流程", "表明如下", "表3 参数"};
    CaptionConfig config;
    auto kept = open_body(body_of(lines));
    // With the switch off the texts stay as typed, but the captions are still found, styled and
    // counted. That is why both calls are expected to give the same counts.
    const core::CaptionCounts off = CaptionFormatter::format_document(*kept, config, false);
    EXPECT_EQ(paragraph_texts(*kept), lines);

    auto renumbered = open_body(body_of(lines));
    const core::CaptionCounts on = CaptionFormatter::format_document(*renumbered, config, true);
    // The dot comes from the one number that has a chapter, 1.3, and goes over to the others: 图7
    // becomes 图1.2 and 表3 becomes 表1.1. The space between 图 and the first number is kept.
    EXPECT_EQ(paragraph_texts(*renumbered), QStringList({"第一章", "图 1.1 结构", "图1.2 流程", "表明如下", "表1.1 参数"}));

    const core::CaptionCounts expected{{"figures", 2}, {"tables", 1}, {"formulas", 0}, {"total", 3}};
    EXPECT_EQ(off, expected);
    EXPECT_EQ(on, expected);
}

// ---- tables ---------------------------------------------------------------------------

namespace {

// A 2×2 table with existing properties on both sides of every element the engine writes,
// a nested table in its last cell, and a second top-level table.
QString table_fixture() {
    // The red shading and the single 99 wide margin are there to tell replaced values from kept
    // ones. w:vAlign is missing on purpose: it has to be inserted between w:textDirection and
    // w:hideMark, so putting it at the end would show.
    const QString cell_pr =
        "<w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/><w:tcBorders/><w:shd w:val=\"clear\" w:color=\"auto\" "
        "w:fill=\"FF0000\"/><w:noWrap/><w:tcMar><w:top w:w=\"99\" w:type=\"dxa\"/></w:tcMar>"
        "<w:textDirection w:val=\"lrTb\"/><w:hideMark/></w:tcPr>";
    const QString nested =
        "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"500\"/></w:tblGrid>"
        "<w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>";
    // The extra markup goes after the cell's text. For the nested table it ends with an empty
    // paragraph, since the file format wants a paragraph as the last element of a cell.
    auto cell = [&](const QString& text, const QString& extra = {}) {
        return "<w:tc>" + cell_pr + "<w:p>" + run(text) + "</w:p>" + extra + "</w:tc>";
    };
    // The repeat mark is on the second row and missing from the first, so a test can see both
    // whether one is added and whether an existing one is removed. The empty paragraph near the
    // end keeps the two top-level tables apart.
    return "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"3000\" w:type=\"dxa\"/>"
           "<w:tblInd w:w=\"10\" w:type=\"dxa\"/><w:tblLayout w:type=\"fixed\"/><w:tblLook w:val=\"04A0\"/></w:tblPr>"
           "<w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>"
           "<w:tr><w:trPr><w:cantSplit/><w:trHeight w:val=\"300\"/></w:trPr>" + cell("A") + cell("B") + "</w:tr>"
           "<w:tr><w:trPr><w:tblHeader/></w:trPr>" + cell("C") + cell("D", nested + "<w:p/>") + "</w:tr></w:tbl>"
           "<w:p/>"
           "<w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>";
}

xmlNode* nested_table(docx::Document& doc) {
    // Goes by the raw elements: the last child of the second row is the cell with D, and the
    // nested table is its direct child. It has to change if the fixture gets further columns or
    // rows.
    return x::child(x::element_children(doc.tables()[0].rows()[1].element()).back(), "tbl");
}

}  // namespace

TEST(CaptionTables, NoTableCaptionLeavesTablesAlone) {
    // The second table of the fixture has a figure caption right after it, the nearest thing to a
    // table caption. The tables must come out the same all the same, because a figure caption
    // names no table.
    auto doc = open_body(table_fixture() + body_of({"图1 结构", "正文"}));
    QStringList before;
    for (const docx::Table& t : doc->tables()) before << x::serialize(t.element());
    const core::CaptionCounts counts = CaptionFormatter::format_document(*doc, CaptionConfig{}, true);
    EXPECT_EQ(counts.value("figures"), 1);
    EXPECT_EQ(counts.value("tables"), 0);
    QStringList after;
    for (const docx::Table& t : doc->tables()) after << x::serialize(t.element());
    EXPECT_EQ(after, before);
}

TEST(CaptionTables, DefaultLookInSchemaOrder) {
    auto doc = open_body(para("表1 参数") + table_fixture());
    // The snapshot has to be taken before formatting, as the comparison at the end needs the
    // nested table in its first state.
    const QString nested_before = x::serialize(nested_table(*doc));
    CaptionConfig shaded;  // a header shading chosen: by default none is added
    shaded.table.header_bg_color = QStringLiteral("浅蓝");
    CaptionFormatter::format_document(*doc, shaded, true);

    docx::Table table = doc->tables()[0];
    xmlNode* tblpr = table.tblpr();
    // Two elements are new here: w:jc goes between w:tblW and w:tblInd, and w:tblBorders between
    // w:tblInd and w:tblLayout. The width was 3000 twips and is reset to automatic, which is
    // written as type auto with 0.
    EXPECT_EQ(names(tblpr), QStringList({"tblStyle", "tblW", "jc", "tblInd", "tblBorders", "tblLayout", "tblLook"}));
    EXPECT_EQ(table.alignment(), std::optional<QString>("center"));
    EXPECT_EQ(attr(x::child(tblpr, "tblW"), "type"), "auto");
    EXPECT_EQ(attr(x::child(tblpr, "tblW"), "w"), "0");

    xmlNode* borders = x::child(tblpr, "tblBorders");
    EXPECT_EQ(names(borders), QStringList({"top", "left", "bottom", "right", "insideH", "insideV"}));
    for (xmlNode* edge : x::element_children(borders)) {
        const bool inside = x::local_name(edge).starts_with("inside");
        EXPECT_EQ(attr(edge, "val"), "single");
        // Border widths are stored in eighths of a point, so the default look has 1 pt outside (8)
        // and 0.5 pt inside (4).
        EXPECT_EQ(attr(edge, "sz"), inside ? "4" : "8");
        EXPECT_EQ(attr(edge, "space"), "0");
        EXPECT_EQ(attr(edge, "color"), "000000");
    }

    auto rows = table.rows();
    // The row already had two properties, and the mark for a repeated header goes after them. The
    // order of the existing ones is not touched.
    EXPECT_EQ(names(rows[0].trpr()), QStringList({"cantSplit", "trHeight", "tblHeader"}));
    EXPECT_EQ(attr(x::child(rows[0].trpr(), "tblHeader"), "val"), "true");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (docx::Cell cell : rows[r].cells()) {
            xmlNode* tcpr = cell.tcpr();
            EXPECT_EQ(names(tcpr), QStringList({"tcW", "tcBorders", "shd", "noWrap", "tcMar", "textDirection",
                                                "vAlign", "hideMark"}));
            // The fixture's red is gone from both rows: row 0 takes the chosen 浅蓝 and the others
            // take white.
            EXPECT_EQ(attr(x::child(tcpr, "shd"), "fill"), r == 0 ? "D9E2F3" : "FFFFFF");
            EXPECT_EQ(attr(x::child(tcpr, "shd"), "val"), "clear");
            EXPECT_EQ(attr(x::child(tcpr, "shd"), "color"), "auto");
            xmlNode* mar = x::child(tcpr, "tcMar");
            EXPECT_EQ(names(mar), QStringList({"top", "left", "bottom", "right"}));
            for (xmlNode* side : x::element_children(mar)) {
                // Padding is stored in twentieths of a point, so the default of 2 pt gives 40. It
                // is written for the four sides and replaces the fixture's own top margin of 99.
                EXPECT_EQ(attr(side, "w"), "40");
                EXPECT_EQ(attr(side, "type"), "dxa");
            }
            EXPECT_EQ(attr(x::child(tcpr, "vAlign"), "val"), "center");
            for (const docx::Paragraph& p : cell.paragraphs()) EXPECT_EQ(p.alignment(), std::optional<QString>("center"));
        }
    }
    // A table without a caption beside it and a table nested in a cell keep their look.
    EXPECT_EQ(doc->tables()[1].alignment(), std::nullopt);
    EXPECT_EQ(x::serialize(nested_table(*doc)), nested_before);
}

TEST(CaptionTables, ConfigurationVariants) {
    // A case changes some settings of a default configuration and then looks at the table
    // formatted with it. What a case doesn't mention keeps its default, so a changed default can
    // break cases that seem to have nothing to do with it.
    struct Case {
        const char* name;
        std::function<void(TableConfig&)> change;
        std::function<void(docx::Table&)> check;
    };
    // Both helpers are captured by reference in the checks below, so they must stay alive until
    // the loop has run.
    auto tcpr = [](docx::Table& t, int row) { return t.rows()[row].cells()[0].tcpr(); };
    auto border = [](docx::Table& t, const char* side) {
        return attr(x::child(x::child(t.tblpr(), "tblBorders"), side), "sz");
    };
    // The sizes are worked out as follows. Padding of 5 pt is 5 x 20 = 100 twips. A border of
    // 0.375 pt is 0.375 x 8 = 3 eighths, and 1.1 pt is 8.8, cut down to 8 and not rounded to 9.
    const std::vector<Case> cases{
        {"header row off: row 0 takes the content shading, existing marks stay",
         [](TableConfig& c) { c.repeat_header = false; c.content_bg_color = "浅黄"; },
         [&](docx::Table& t) {
             EXPECT_EQ(attr(x::child(tcpr(t, 0), "shd"), "fill"), "FFF2CC");
             EXPECT_EQ(x::child(t.rows()[0].trpr(), "tblHeader"), nullptr);
             // Row 1 had its mark from the start. Switching the header row off means that no mark
             // is added, not that existing ones are cleared.
             EXPECT_NE(x::child(t.rows()[1].trpr(), "tblHeader"), nullptr);
         }},
        {"shading 无 keeps the cells' own shading",
         [](TableConfig& c) { c.header_bg_color = "无"; c.content_bg_color = "无"; },
         [&](docx::Table& t) {
             EXPECT_EQ(attr(x::child(tcpr(t, 0), "shd"), "fill"), "FF0000");
             EXPECT_EQ(attr(x::child(tcpr(t, 1), "shd"), "fill"), "FF0000");
         }},
        {"unknown shading names take the defaults of their row kind",
         [](TableConfig& c) { c.header_bg_color = "紫色"; c.content_bg_color = "灰"; },
         [&](docx::Table& t) {
             // An unknown name differs from 无, which leaves the cell as it is. It falls back to
             // D9E2F3 for the header and FFFFFF for the content, so a misspelt name still replaces
             // the cell's own shading.
             EXPECT_EQ(attr(x::child(tcpr(t, 0), "shd"), "fill"), "D9E2F3");
             EXPECT_EQ(attr(x::child(tcpr(t, 1), "shd"), "fill"), "FFFFFF");
         }},
        {"padding 0 keeps the cells' own margins", [](TableConfig& c) { c.cell_padding = 0; },
         [&](docx::Table& t) {
             xmlNode* mar = x::child(tcpr(t, 0), "tcMar");
             EXPECT_EQ(names(mar), QStringList({"top"}));
             // The margins are skipped as a whole, so the three missing sides are not filled in
             // either.
             EXPECT_EQ(attr(x::child(mar, "top"), "w"), "99");
         }},
        {"padding 5 pt", [](TableConfig& c) { c.cell_padding = 5; },
         [&](docx::Table& t) { EXPECT_EQ(attr(x::child(x::child(tcpr(t, 1), "tcMar"), "right"), "w"), "100"); }},
        {"outer border 0 and inner 0.375 pt",
         [](TableConfig& c) { c.outer_border_width = 0; c.inner_border_width = 0.375; },
         [&](docx::Table& t) {
             EXPECT_EQ(border(t, "top"), "0");
             // Width 0 is handled differently from padding 0: the border is written, as a single
             // line of size 0, and the table's own borders don't stay.
             EXPECT_EQ(attr(x::child(x::child(t.tblpr(), "tblBorders"), "top"), "val"), "single");
             EXPECT_EQ(border(t, "insideV"), "3");
         }},
        {"border widths keep their whole eighths", [](TableConfig& c) { c.outer_border_width = 1.1; },
         [&](docx::Table& t) { EXPECT_EQ(border(t, "left"), "8"); }},
        {"full width", [](TableConfig& c) { c.width_mode = "固定宽度"; },
         [&](docx::Table& t) {
             EXPECT_EQ(attr(x::child(t.tblpr(), "tblW"), "type"), "pct");
             // A width of type pct counts in fiftieths of a percent, so 5000 is 100 percent.
             EXPECT_EQ(attr(x::child(t.tblpr(), "tblW"), "w"), "5000");
         }},
        {"table left", [](TableConfig& c) { c.table_align = "左对齐"; },
         [&](docx::Table& t) { EXPECT_EQ(t.alignment(), std::optional<QString>("left")); }},
        {"table right", [](TableConfig& c) { c.table_align = "右对齐"; },
         [&](docx::Table& t) { EXPECT_EQ(t.alignment(), std::optional<QString>("right")); }},
        {"unknown table alignment leaves it", [](TableConfig& c) { c.table_align = "两端对齐"; },
         [&](docx::Table& t) { EXPECT_EQ(t.alignment(), std::nullopt); }},
        {"top", [](TableConfig& c) { c.cell_v_align = "顶端对齐"; },
         [&](docx::Table& t) { EXPECT_EQ(attr(x::child(tcpr(t, 1), "vAlign"), "val"), "top"); }},
        {"bottom", [](TableConfig& c) { c.cell_v_align = "底端对齐"; },
         [&](docx::Table& t) { EXPECT_EQ(attr(x::child(tcpr(t, 1), "vAlign"), "val"), "bottom"); }},
        {"unknown vertical alignment centres", [](TableConfig& c) { c.cell_v_align = "中部"; },
         [&](docx::Table& t) { EXPECT_EQ(attr(x::child(tcpr(t, 1), "vAlign"), "val"), "center"); }},
        {"cell paragraphs justified", [](TableConfig& c) { c.cell_h_align = "两端对齐"; },
         [&](docx::Table& t) {
             EXPECT_EQ(t.rows()[1].cells()[0].paragraphs()[0].alignment(), std::optional<QString>("both"));
         }},
        {"unknown cell alignment leaves the paragraphs", [](TableConfig& c) { c.cell_h_align = "居中对齐"; },
         [&](docx::Table& t) {
             EXPECT_EQ(t.rows()[1].cells()[0].paragraphs()[0].alignment(), std::nullopt);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The document is opened afresh for each case, so that the changes of one case cannot
        // reach the next. The style is applied straight to the table, which is why no caption is
        // needed here.
        auto doc = open_body(table_fixture());
        TableConfig config;
        c.change(config);
        docx::Table table = doc->tables()[0];
        CaptionFormatter::_apply_table_style(table, config);
        c.check(table);
    }
}

TEST(CaptionTables, MergedCellsAreFormattedAsCellsOfTheirFirstRow) {
    // A header cell spanning two columns and one merged down into the second row.
    auto doc = open_body(
        "<w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/><w:gridCol w:w=\"100\"/><w:gridCol w:w=\"100\"/></w:tblGrid>"
        "<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr><w:p/></w:tc>"
        "<w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr><w:p/></w:tc></w:tr>"
        "<w:tr><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc></w:tr></w:tbl>");
    docx::Table table = doc->tables()[0];
    TableConfig config;
    config.header_bg_color = QStringLiteral("浅蓝");
    CaptionFormatter::_apply_table_style(table, config);
    // The header row has two cells of its own in a grid of three columns. Going by grid columns
    // would reach the wide cell twice, and going down the rows would reach the merged cell again
    // in row 1 and paint it white. The header colour and a single w:shd in both cells rule that
    // out.
    const auto header = table.rows()[0].own_cells();
    ASSERT_EQ(header.size(), 2u);
    for (docx::Cell cell : header) {
        EXPECT_EQ(attr(x::child(cell.tcpr(), "shd"), "fill"), "D9E2F3");
        EXPECT_EQ(x::children(cell.tcpr(), "shd").size(), 1u);
    }
    EXPECT_EQ(attr(x::child(table.rows()[1].own_cells()[0].tcpr(), "shd"), "fill"), "FFFFFF");
}

TEST(CaptionTables, ACellThatAlreadyHoldsTheLookEndsAsARebuiltOneWould) {
    // Cells whose w:shd, w:tcMar and w:vAlign are left when they hold exactly what
    // would be written. Each table is formatted twice: as it is, and with every one of
    // those elements marked by an extra attribute (so that each is rebuilt); the two
    // must give the same markup. The header row gets D9E2F3, the others FFFFFF, and
    // every edge 40 twips (the defaults, with two points of padding).
    const QString w = QString::fromLatin1(docx::ns::W);
    // These three strings are what formatting writes for a content cell with the configuration
    // below. If the written form changes, they must follow, or the cells meant to be right already
    // would no longer be so.
    const QString mar = "<w:tcMar><w:top w:w=\"40\" w:type=\"dxa\"/><w:left w:w=\"40\" w:type=\"dxa\"/>"
                        "<w:bottom w:w=\"40\" w:type=\"dxa\"/><w:right w:w=\"40\" w:type=\"dxa\"/></w:tcMar>";
    const QString shd = "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FFFFFF\"/>";
    const QString valign = "<w:vAlign w:val=\"center\"/>";
    // The variants cover what a careless comparison might miss: another order of elements or
    // attributes, lower-case colour digits, a doubled element, an extension element in front or
    // between, white space or a child inside, a missing or different side, an additional
    // attribute, and cells with empty or no properties at all.
    const QStringList cells = {
        "<w:tcPr>" + shd + mar + valign + "</w:tcPr>",                            // as formatted
        "<w:tcPr><w:tcW w:w=\"10\" w:type=\"dxa\"/>" + shd + mar + valign + "</w:tcPr>",
        "<w:tcPr>" + valign + mar + shd + "</w:tcPr>",                            // out of order
        "<w:tcPr><w:shd w:fill=\"FFFFFF\" w:val=\"clear\" w:color=\"auto\"/>" + mar + valign + "</w:tcPr>",
        "<w:tcPr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"ffffff\"/>" + valign + "</w:tcPr>",
        "<w:tcPr>" + shd + shd + valign + "</w:tcPr>",                            // two
        "<w:tcPr><w:tcW/><w14:x/>" + shd + valign + "</w:tcPr>",                 // after an extension
        "<w:tcPr><w14:x/>" + shd + "</w:tcPr>",
        "<w:tcPr>" + shd + "<w14:x/>" + valign + "</w:tcPr>",
        "<w:tcPr>" + shd + "<w:tcMar><w:top w:w=\"40\" w:type=\"dxa\"/> <w:left w:w=\"40\" w:type=\"dxa\"/>"
        "<w:bottom w:w=\"40\" w:type=\"dxa\"/><w:right w:w=\"40\" w:type=\"dxa\"/></w:tcMar></w:tcPr>",
        "<w:tcPr><w:tcMar><w:top w:w=\"40\" w:type=\"dxa\"/><w:left w:w=\"40\" w:type=\"dxa\"/>"
        "<w:bottom w:w=\"40\" w:type=\"dxa\"/></w:tcMar></w:tcPr>",
        "<w:tcPr><w:tcMar><w:top w:w=\"60\" w:type=\"dxa\"/><w:left w:w=\"40\" w:type=\"dxa\"/>"
        "<w:bottom w:w=\"40\" w:type=\"dxa\"/><w:right w:w=\"40\" w:type=\"dxa\"/></w:tcMar></w:tcPr>",
        "<w:tcPr><w:tcMar><w:left w:w=\"40\" w:type=\"dxa\"/><w:top w:w=\"40\" w:type=\"dxa\"/>"
        "<w:bottom w:w=\"40\" w:type=\"dxa\"/><w:right w:w=\"40\" w:type=\"dxa\"/></w:tcMar></w:tcPr>",
        "<w:tcPr><w:vAlign w:val=\"top\"/></w:tcPr>",
        "<w:tcPr><w:vAlign w:val=\"center\" w:x=\"1\"/></w:tcPr>",
        "<w:tcPr><w:shd xmlns:w=\"" + w + "\" w:val=\"clear\" w:color=\"auto\" w:fill=\"FFFFFF\"/></w:tcPr>",
        "<w:tcPr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FFFFFF\"><w14:x/></w:shd></w:tcPr>",
        "<w:tcPr/>",
        "",
    };
    // Marks every w:shd, w:tcMar and w:vAlign of the table, so that none holds the look.
    auto mark = [](QString xml) {
        // The attribute is put in by replacing the start of the tag in the text, which also
        // reaches the second of two equal elements. As the constants have no such attribute, none
        // of the marked elements can pass for finished.
        for (const char* name : {"<w:shd", "<w:tcMar", "<w:vAlign"})
            xml.replace(QString::fromLatin1(name), QString::fromLatin1(name) + " w:marked=\"1\"");
        return xml;
    };
    auto table_of = [&](const QString& tcpr) {
        // The same properties go into a header cell and a content cell. White shading is already
        // right in the second row, but has to be replaced by D9E2F3 in the first, so both ways are
        // taken in a single table.
        const QString cell = "<w:tc>" + tcpr + "<w:p>" + run("1") + "</w:p></w:tc>";
        return "<w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid><w:tr><w:tc>" + tcpr + "<w:p>" + run("甲") +
               "</w:p></w:tc></w:tr><w:tr>" + cell + "</w:tr></w:tbl>";
    };
    TableConfig config;
    config.cell_padding = 2;
    config.header_bg_color = QStringLiteral("浅蓝");
    for (const QString& tcpr : cells) {
        SCOPED_TRACE(tcpr.toStdString());
        auto as_is = open_body(table_of(tcpr));
        auto rebuilt = open_body(mark(table_of(tcpr)));
        CaptionFormatter::_apply_table_style(as_is->tables()[0], config);
        CaptionFormatter::_apply_table_style(rebuilt->tables()[0], config);
        const std::string once = x::serialize(as_is->tables()[0].element()).toStdString();
        // Both results must agree to the character. Leaving an element alone is thus no more than
        // a shortcut, with no trace in the saved document.
        EXPECT_EQ(once, x::serialize(rebuilt->tables()[0].element()).toStdString());
        EXPECT_EQ(once.find("marked"), std::string::npos);
        // Formatted again, nothing changes.
        CaptionFormatter::_apply_table_style(as_is->tables()[0], config);
        // Formatting a table that has just been formatted must change nothing, or the document
        // would differ after every further pass.
        EXPECT_EQ(x::serialize(as_is->tables()[0].element()).toStdString(), once);
    }
}

TEST(CaptionTables, TheLookGoesToCaptionedDataTablesOnly) {
    const QString grid = "<w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>";
    // A table of two rows and two columns with filled cells. The borders are given as a complete
    // w:tblBorders element or left out, so the cases differ in their surroundings and borders and
    // not in their content.
    auto table = [&](const QString& borders = {}) {
        return "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/>" + borders + "</w:tblPr>" + grid +
               "<w:tr><w:tc><w:p>" + run("甲") + "</w:p></w:tc><w:tc><w:p>" + run("乙") + "</w:p></w:tc></w:tr>"
               "<w:tr><w:tc><w:p>" + run("1") + "</w:p></w:tc><w:tc><w:p>" + run("2") + "</w:p></w:tc></w:tr></w:tbl>";
    };
    // The first value is for the top and bottom edges, the second for left, right and the inner
    // vertical lines, the third for the inner horizontal ones. With "single", "none", "none" the
    // table has a line above and below and nothing else.
    auto edges = [](const char* top, const char* side, const char* inside) {
        return QStringLiteral("<w:tblBorders><w:top w:val=\"%1\"/><w:left w:val=\"%2\"/><w:bottom w:val=\"%1\"/>"
                              "<w:right w:val=\"%2\"/><w:insideH w:val=\"%3\"/><w:insideV w:val=\"%2\"/></w:tblBorders>")
            .arg(top, side, inside);
    };
    struct Case {
        const char* name;
        QString body;
        bool formatted;      // the first table takes the look
        bool own_borders;    // its borders stay as drawn
    };
    // The break ends the cover page in the last case. The first table stands before it, together
    // with a caption, and still has to be left alone.
    const QString page_break = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
    const std::vector<Case> cases{
        {"a table caption above", para("第1章") + para("表1 参数") + table(), true, false},
        {"a table caption below", para("第1章") + table() + para("表1 参数") + para("正文。"), true, false},
        {"a blank line between caption and table", para("表1 参数") + para("") + table(), true, false},
        {"no caption beside it: a layout table", para("姓名：张三") + table() + para("正文。"), false, true},
        {"a figure caption is no table caption", table() + para("图1 布局"), false, true},
        {"a caption between two tables names the second", table() + para("表1 参数") + table(), false, true},
        {"borders switched off: a layout table", para("表1 参数") + table(edges("none", "nil", "none")), false, true},
        {"a three-line table keeps its borders", para("表1 参数") + table(edges("single", "none", "none")), true, true},
        {"a table on the cover",
         para("某某大学") + table() + para("表1 信息") + page_break + para("第1章 绪论") + para("表1 参数") + table(),
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = open_body(c.body);
        // Takes the table by value because it is called with a temporary. A table without borders
        // gives a marker text, so that borders added later count as a change.
        auto borders_of = [](docx::Table t) {
            const xmlNode* b = x::child(t.tblpr(), "tblBorders");
            return b ? x::serialize(b) : QStringLiteral("<none>");
        };
        const QString borders_before = borders_of(doc->tables()[0]);
        CaptionConfig config;  // a header shading chosen, to see which tables take it
        config.table.header_bg_color = QStringLiteral("浅蓝");
        CaptionFormatter::format_document(*doc, config, true);
        docx::Table first = doc->tables()[0];
        // The fixture sets no alignment, so a centred table is the sign that the look was applied.
        EXPECT_EQ(first.alignment(), c.formatted ? std::optional<QString>("center") : std::nullopt);
        // Compares two truth values: the borders are unchanged exactly when the case says that the
        // table keeps them. This also fails if a table that should get new borders does not.
        EXPECT_EQ(borders_of(first) == borders_before, c.own_borders);
        // A table that keeps its borders takes no shading either.
        const bool shaded = x::child(first.rows()[0].cells()[0].tcpr(), "shd") != nullptr;
        EXPECT_EQ(shaded, c.formatted && !c.own_borders);
    }
}

TEST(CaptionTables, TheTablesBesideTableCaptionsAreTheOnesAWalkThroughTheBodyFinds) {
    const QString table = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol "
                          "w:w=\"2000\"/></w:tblGrid><w:tr><w:tc><w:p>" + run("甲") + "</w:p></w:tc></w:tr></w:tbl>";
    const QString page_break = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
    // A bookmark stands in the body next to the paragraphs without being one. It must neither
    // separate a caption from its table nor count as a blank line.
    const QString bookmark = "<w:bookmarkStart w:id=\"1\" w:name=\"t\"/><w:bookmarkEnd w:id=\"1\"/>";
    struct Case {
        const char* name;
        QString body;
        std::vector<int> named;  // the tables (by position among the body's tables) a caption names
    };
    // One blank paragraph may stand between a caption and its table, two may not, and neither may
    // a paragraph with text. Where a caption has a table on both sides, the one below wins, so the
    // table above is not named.
    const std::vector<Case> cases{
        {"captions above and below", para("第1章") + para("表1 参数") + table + para("正文。") + table + para("表2 结果"),
         {0, 1}},
        {"one table with a caption on either side", para("表1 参数") + table + para("表2 结果"), {0}},
        {"a caption between two tables names the second", table + para("表1 参数") + table, {1}},
        {"two tables side by side, a caption above the first", para("表1 参数") + table + table + para("正文。"), {0}},
        {"a blank line and bookmarks between", para("表1 参数") + bookmark + para("") + bookmark + table, {0}},
        {"two blank lines between: no caption of it", para("表1 参数") + para("") + bookmark + para("") + table, {}},
        {"a figure caption names no table", table + para("图1 布局") + table, {}},
        {"no caption at all", para("正文。") + table + para("正文。"), {}},
        {"a caption in the text between", para("表1 参数") + para("如下表所示：") + table, {}},
        {"a table on the cover", para("某某大学") + table + para("表1 信息") + page_break + para("第1章 绪论") +
                                     para("表1 参数") + table,
         {1}},
        {"a content control in between",
         para("表1 参数") + "<w:sdt><w:sdtContent>" + para("说明") + "</w:sdtContent></w:sdt>" + table + para("表2 结果"),
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = open_body(c.body);
        const core::DocumentIndex index(*doc);
        const std::vector<docx::Table> all = doc->tables();
        // Matches the tables by their XML node and not by their content, as several of them have
        // the same markup. The positions keep the order of the result, so a wrong order or a table
        // listed twice fails too.
        auto positions = [&](const std::vector<docx::Table>& tables) {
            std::vector<int> out;
            for (const docx::Table& t : tables)
                for (std::size_t i = 0; i < all.size(); ++i)
                    if (all[i].element() == t.element()) out.push_back(static_cast<int>(i));
            return out;
        };
        // Makes sure that the first call really has a current index. Otherwise both calls would
        // take the same way and the comparison of the two would prove nothing.
        ASSERT_TRUE(index.is_current(*doc));
        EXPECT_EQ(positions(CaptionFormatter::_captioned_tables(*doc, index)), c.named);
        // A paragraph added and taken away leaves the body as it was, but the index is no
        // longer known to be current: every table of the body is looked at.
        x::remove(x::append(doc->body(), "p"));
        ASSERT_FALSE(index.is_current(*doc));
        EXPECT_EQ(positions(CaptionFormatter::_captioned_tables(*doc, index)), c.named);
    }
}

// ---- real documents -------------------------------------------------------------------

TEST(CaptionCorpus, FormattingKeepsPackageTextAndMedia) {
    // These documents lie outside the test's own source, so on a machine without them the test is
    // skipped and does not fail.
    const QStringList files = testsupport::corpus_files();
    if (files.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    testsupport::for_each_document(files, [](const QString& path, const QString& out) {
        auto doc = docx::Document::open(path);
        const QStringList before = paragraph_texts(*doc);
        const auto media = testsupport::media_parts(*doc);

        // The engine's own renumbering result tells which paragraphs may change.
        const CaptionDetection renumbered =
            CaptionFormatter::renumber_captions(*doc, CaptionFormatter::detect_captions(*doc));
        std::map<int, CaptionItem> rewritten;
        for (const auto& [kind, items] : renumbered.kinds)
            for (const CaptionItem& item : items) rewritten[item.index] = item;
        // The first pass has changed the document, so it is opened again for the real run. The
        // items in the map are copies and outlast the document they came from.
        doc = docx::Document::open(path);
        CaptionFormatter::format_document(*doc, CaptionConfig{}, true);

        auto saved = testsupport::save_and_validate(*doc, out, path);
        EXPECT_EQ(testsupport::media_parts(*saved), media);
        const QStringList after = paragraph_texts(*saved);
        // The loop reads both lists with one index, so a lost or added paragraph has to end the
        // test for this document here.
        ASSERT_EQ(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            const auto it = rewritten.find(i);
            if (it == rewritten.end()) {
                EXPECT_EQ(after[i], before[i]) << "paragraph " << i;
            } else {
                // Only the label and number change: the words after them are the old ones.
                EXPECT_EQ(after[i].trimmed(), it->second.text) << "caption " << i;
                // The text after the number is compared with the old paragraph, so a description
                // that was cut, doubled or altered is noticed.
                EXPECT_TRUE(before[i].trimmed().endsWith(it->second.description)) << "caption " << i;
            }
        }
    });
}

TEST(CaptionCorpus, TableLookOnEveryRealTableIsValid) {
    const QStringList files = testsupport::corpus_files();
    if (files.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    TableConfig config;
    config.width_mode = "固定宽度";
    config.cell_v_align = "底端对齐";
    testsupport::for_each_document(files, [&](const QString& path, const QString& out) {
        auto doc = docx::Document::open(path);
        // Returns from the function called for this one document; the other documents are still
        // looked at.
        if (doc->tables().empty()) return;
        const QStringList before = paragraph_texts(*doc);
        // One blank item makes the list of table captions non-empty, as a document without table
        // captions has its tables left alone. It points to no real caption.
        CaptionFormatter::_format_tables(*doc, {CaptionItem{}}, config);
        EXPECT_EQ(paragraph_texts(*testsupport::save_and_validate(*doc, out, path)), before);
    });
}

TEST(CaptionCorpus, GeneratedThesisIsNumberedPerChapter) {
    const QString path = testsupport::corpus_file("thesis-zh-generated.docx");
    if (path.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    auto doc = docx::Document::open(path);
    // Collects the trimmed paragraphs that begin with a label, whether they are captions or
    // ordinary sentences.
    auto lines_of = [](docx::Document& d, const QString& label) {
        QStringList out;
        for (const QString& text : paragraph_texts(d))
            if (text.trimmed().startsWith(label)) out << text.trimmed();
        return out;
    };
    const QStringList figures_before = lines_of(*doc, QStringLiteral("图"));
    const core::CaptionCounts counts = CaptionFormatter::format_document(*doc, CaptionConfig{}, true);

    // Its figure lines stand beside no picture: they are no captions and stay as typed.
    EXPECT_EQ(lines_of(*doc, QStringLiteral("图")), figures_before);
    // Its tables and formulas are numbered per chapter, in the form the document types.
    static const QRegularExpression label(QStringLiteral("^(表|公式)\\s*\\d+-\\d+"));
    QStringList tables, formulas;
    // A line that doesn't match gives an empty string and is still added. A caption left without
    // its number therefore shows up as a difference between the lists and is not passed over.
    for (const QString& t : lines_of(*doc, QStringLiteral("表"))) tables << label.match(t).captured(0);
    for (const QString& t : lines_of(*doc, QStringLiteral("公式"))) formulas << label.match(t).captured(0);
    QStringList expected_tables, expected_formulas;
    // Six chapters with two tables and two formulas each make 12 + 12 = 24, which is the total
    // expected below. The figure lines add nothing to it.
    for (int chapter = 1; chapter <= 6; ++chapter) {
        for (int n = 1; n <= 2; ++n) {
            expected_tables << QStringLiteral("表%1-%2").arg(chapter).arg(n);
            expected_formulas << QStringLiteral("公式%1-%2").arg(chapter).arg(n);
        }
    }
    EXPECT_EQ(tables, expected_tables);
    EXPECT_EQ(formulas, expected_formulas);
    EXPECT_EQ(counts.value("total"), 24);
    // Its table captions make every top-level table take the table look.
    for (docx::Table table : doc->tables()) {
        EXPECT_EQ(table.alignment(), std::optional<QString>("center"));
        EXPECT_NE(x::child(table.tblpr(), "tblBorders"), nullptr);
    }
}

// ---- renumbering with the references --------------------------------------------------

namespace {

// A paragraph given as "@text" holds a picture and no text (the text is ignored).
QString figure_body(const QStringList& lines) {
    // Unlike body_of, this adds no picture and no table by itself. A picture stands in a paragraph
    // of its own above the caption, and that paragraph appears as an empty string in the expected
    // texts.
    QString body;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('@')))
            body += QStringLiteral("<w:p><w:r><w:drawing/></w:r></w:p>");
        else
            body += line.startsWith(QLatin1Char('#')) ? para(line.mid(1), true) : para(line);
    }
    return body;
}

// Returns the paragraphs of the body and not those in table cells, so a "<tbl>" line has no
// counterpart in the expected lists.
QStringList texts_of(docx::Document& doc) {
    QStringList out;
    for (const docx::Paragraph& p : doc.paragraphs()) out << p.text();
    return out;
}

}  // namespace

// The numbers keep the form the document types (dot or dash); the references in the
// body and the English line under a caption follow, by one mapping applied once.
TEST(CaptionReferences, RenumberingKeepsTheFormAndRewritesTheReferences) {
    struct Case {
        const char* name;
        QStringList lines;
        QStringList expected;
    };
    // In the third case a new figure comes first, so 1.1 becomes 1.2 and 1.2 becomes 1.3.
    // Replacing one after the other would turn the reference 图1.1 into 1.2 and then into 1.3; each
    // reference is looked up once by its old number. The continued table in the last case takes
    // the new number of its table, 2.1, and doesn't count as a second one.
    const std::vector<Case> cases{
        {"dot form, references and English line",
         {"#1 绪论", "@", "图1.2 结构", "Fig.1.2 Structure", "@", "图1.3 流程", "如图1.2所示，见图 1.3。（图1.3）"},
         {"1 绪论", "", "图1.1 结构", "Fig.1.1 Structure", "", "图1.2 流程", "如图1.1所示，见图 1.2。（图1.2）"}},
        {"dash form",
         {"#1 绪论", "@", "图1-2 结构", "@", "图1-3 流程", "见图1-3和图1-2"},
         {"1 绪论", "", "图1-1 结构", "", "图1-2 流程", "见图1-2和图1-1"}},
        {"no chaining: 1.1→1.2 and 1.2→1.3",
         {"#1 绪论", "@", "图 新加的图", "@", "图1.1 结构", "@", "图1.2 流程", "图1.1和图1.2对比如下"},
         {"1 绪论", "", "图1.1  新加的图", "", "图1.2 结构", "", "图1.3 流程", "图1.2和图1.3对比如下"}},
        {"tables and a continued table",
         {"#2 方法", "表2.3 参数", "<tbl>", "续表2.3 参数", "<tbl>", "由表2.3可知"},
         {"2 方法", "表2.1 参数", "续表2.1 参数", "由表2.1可知"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString body;
        for (const QString& line : c.lines)
            body += line == QStringLiteral("<tbl>")
                        ? QStringLiteral("<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>"
                                         "<w:p/></w:tc></w:tr></w:tbl>")
                        : figure_body({line});
        auto doc = open_body(body);
        // The index is built from the finished document and before any change, because run()
        // relies on it to know where the captions are.
        const core::DocumentIndex index(*doc);
        const core::StepResult result = CaptionFormatter::run(*doc, index, CaptionConfig{}, true);
        EXPECT_EQ(texts_of(*doc), c.expected);
        // The phrase says that the old numbers were kept. None of these cases is ambiguous, so no
        // such notice may appear.
        EXPECT_TRUE(result.notices.filter(QStringLiteral("保持原编号")).isEmpty());
    }
}

TEST(CaptionReferences, AReferenceSplitAcrossRunsChangesOnlyItsDigits) {
    // The figure goes from 1.2 to 1.1. In the reference the 2 stands in a bold run of its own, so
    // the number can be found only in the joined text and has to be written back to the run it
    // came from.
    auto doc = open_body(figure_body({"#1 绪论", "@", "图1.2 结构"}) + QStringLiteral("<w:p>") + run("如图1.") +
                         run("2", "<w:rPr><w:b/></w:rPr>") + run("所示") + QStringLiteral("</w:p>"));
    const core::DocumentIndex index(*doc);
    CaptionFormatter::run(*doc, index, CaptionConfig{}, true);
    const docx::Paragraph reference = doc->paragraphs().back();
    EXPECT_EQ(reference.text(), QStringLiteral("如图1.1所示"));
    const auto runs = x::children(reference.element(), "r");
    // Three runs before and three after: the runs are neither joined nor split. The check also
    // guards the access to the second run.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(docx::Run(runs[1]).text(), QStringLiteral("1"));
    EXPECT_NE(x::child(x::child(runs[1], "rPr"), "b"), nullptr);  // the bold run stays bold
}

TEST(CaptionReferences, AmbiguousNumbersAreLeftWithANotice) {
    // Counting would make the second 图1.1 into 1.2, and then nobody could say which of the two the
    // sentence "见图1.1" means. The captions and references are therefore left as they are, and the
    // user gets a single notice.
    auto doc = open_body(figure_body({"#1 绪论", "@", "图1.1 甲", "@", "图1.1 乙", "@", "图1.3 丙", "见图1.1与图1.3"}));
    const QStringList before = texts_of(*doc);
    const core::DocumentIndex index(*doc);
    const core::StepResult result = CaptionFormatter::run(*doc, index, CaptionConfig{}, true);
    EXPECT_EQ(texts_of(*doc), before);
    ASSERT_EQ(result.notices.filter(QStringLiteral("保持原编号")).size(), 1);
}

TEST(CaptionReferences, CorrectNumbersChangeNothing) {
    // The body mixes things that a rewrite could disturb though the numbers are right: two spaces
    // after a number, a chapter with a dash after one with dots, and a reference split over two
    // runs. The comparison of the markup would show even joined runs.
    auto doc = open_body(figure_body({"#1 绪论", "@", "图1.1 结构", "@", "图 1.2  流程", "如图1.1、图1.2所示。", "#2 方法",
                                      "@", "图2-1 框架"}) +
                         QStringLiteral("<w:p>") + run("由图2-") + run("1可知") + QStringLiteral("</w:p>"));
    const QString before = x::serialize(doc->body());
    const core::DocumentIndex index(*doc);
    // Takes the captions from the index here, in place of a separate call of detect_captions.
    CaptionFormatter::renumber_captions(*doc, index.captions());
    EXPECT_EQ(x::serialize(doc->body()), before);
}

// A table without shading stays without: the header's shading is "无" unless chosen.
TEST(CaptionTables, NoShadingIsAddedUnlessChosen) {
    EXPECT_EQ(TableConfig{}.header_bg_color, QStringLiteral("无"));
    // The table has lines on all edges and no w:shd, so a shading found afterwards was added by
    // the formatting.
    const QString table = QStringLiteral(
        "<w:tbl><w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"single\" w:sz=\"4\"/>"
        "<w:bottom w:val=\"single\" w:sz=\"4\"/><w:right w:val=\"single\" w:sz=\"4\"/>"
        "<w:insideH w:val=\"single\" w:sz=\"4\"/><w:insideV w:val=\"single\" w:sz=\"4\"/></w:tblBorders></w:tblPr>"
        "<w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc><w:p/></w:tc></w:tr><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>");
    for (const QString& header : {QStringLiteral("无"), QStringLiteral("浅蓝")}) {
        SCOPED_TRACE(header.toStdString());
        auto doc = open_body(para("表1 参数") + table);
        CaptionConfig config;
        config.table.header_bg_color = header;
        const core::DocumentIndex index(*doc);
        CaptionFormatter::run(*doc, index, config, true);
        QStringList fills;
        // Collects the fill of the shading elements in the body, wherever they stand, so that
        // shading on a row or cell other than the first is found as well.
        x::walk(doc->body(), [&](xmlNode* e) {
            if (x::is(e, "shd")) fills << x::attr_or(e, "fill");
            return true;
        });
        // The pattern matches a fill that is not exactly FFFFFF. White shading on the content rows
        // is therefore accepted, and so is no shading at all, but no colour may appear.
        if (header == QStringLiteral("无"))
            EXPECT_TRUE(fills.filter(QRegularExpression("^(?!FFFFFF$)")).isEmpty()) << fills.join(',').toStdString();
        else
            EXPECT_TRUE(fills.contains(QStringLiteral("D9E2F3")));
    }
}
