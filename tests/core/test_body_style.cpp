// Body recognition and body styling: the records' checks, which paragraphs count as
// body text, the range modes and page estimation, the look written onto paragraphs and
// runs, and real documents through the default records.
#include "docx/document.h"
#include "docx/xml.h"
#include "core/body_style_config.h"
#include "core/body_style_formatter.h"
#include "core/document_index.h"
#include "core/step.h"
#include "docx/numbering.h"
#include "support/corpus_check.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Records are built with designated initializers; the fields left out keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace body_style;
namespace xml = docx::xml;

// ---- fixtures --------------------------------------------------------------------

QByteArray style(const char* id, const char* name, bool is_default = false) {
    // The default mark decides which style a paragraph without w:pStyle gets. The type is fixed to
    // paragraph, so tests that need a character style, or a style with properties, write that
    // markup themselves.
    return QStringLiteral("<w:style w:type=\"paragraph\"%1 w:styleId=\"%2\"><w:name w:val=\"%3\"/></w:style>")
        .arg(is_default ? QStringLiteral(" w:default=\"1\"") : QString(), QString::fromUtf8(id), QString::fromUtf8(name))
        .toUtf8();
}

// The namespace declaration stands on the root alone; the fragments joined inside it rely on it
// for their w: prefix.
QByteArray styles_part(const QByteArray& styles) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" +
           styles + "</w:styles>";
}

// Styles the recogniser has to tell apart, by id.
QByteArray recognition_styles() {
    // Several ids differ clearly from their names, such as LevelOne for 一级标题 and FigNote for 图片题注.
    // A recogniser that went by ids would miss those, so the tables below can tell name matching
    // from id matching.
    return styles_part(style("Normal", "Normal", true) + style("Heading2", "heading 2") + style("LevelOne", "一级标题") +
                       style("Caption", "caption") + style("FigNote", "图片题注") + style("TOC1", "toc 1") +
                       style("TOCHeading", "TOC Heading") + style("Header", "header") + style("Footer", "footer") +
                       style("FootnoteText", "Footnote Text") + style("Quote", "Quote") +
                       style("IntenseQuote", "Intense Quote") + style("CiteZh", "引用正文") +
                       style("NoteZh", "注释") + style("CommentText", "Comment Text") + style("BodyText", "Body Text") +
                       style("ListNumber", "List Number") + style("ListBullet", "List Bullet"));
}

// A paragraph with one run; `ppr` and `rpr` are inner markup of w:pPr and w:rPr.
QString para(const QString& text, const QString& ppr = {}, const QString& rpr = {}) {
    // w:pPr has to come before the run and w:rPr before the text, as the schema orders them. Empty
    // arguments leave the element out altogether, and tests that expect a null ppr_if_any() or
    // rpr_if_any() depend on that. xml:space="preserve" keeps the blanks that the recognition
    // cases consist of.
    QString p = QStringLiteral("<w:p>");
    if (!ppr.isEmpty()) p += QStringLiteral("<w:pPr>") + ppr + QStringLiteral("</w:pPr>");
    p += QStringLiteral("<w:r>");
    if (!rpr.isEmpty()) p += QStringLiteral("<w:rPr>") + rpr + QStringLiteral("</w:rPr>");
    return p + QStringLiteral("<w:t xml:space=\"preserve\">") + text + QStringLiteral("</w:t></w:r></w:p>");
}

// Takes a style id, not a name. An id the style part lacks is allowed, and the recognition test
// uses one on purpose.
QString styled(const char* style_id, const QString& text) {
    return para(text, QStringLiteral("<w:pStyle w:val=\"%1\"/>").arg(QString::fromUtf8(style_id)));
}

// Builds the package in memory, with the given style part in place of whatever make_docx would
// supply. Tests pass their own styles when the outcome depends on which ones the document has.
std::unique_ptr<docx::Document> open_body(const QString& body, const QByteArray& styles = recognition_styles()) {
    return docx::Document::open_bytes(testsupport::make_docx(body, {{QStringLiteral("word/styles.xml"), styles}}),
                                      QStringLiteral("body.docx"));
}

// An entry pairs the paragraph's index in doc->paragraphs() with the paragraph itself; the tables
// compare the indexes.
std::vector<int> positions(const std::vector<BodyEntry>& entries) {
    std::vector<int> out;
    for (const BodyEntry& e : entries) out.push_back(e.first);
    return out;
}

// The message of the BodyStyleError that `f` throws ("" when it throws none).
template <typename F>
QString error_of(F&& f) {
    // Other exceptions pass through and fail the test. Since "" means that nothing was thrown, a
    // table can use an empty error text to say that the call must succeed.
    try {
        f();
    } catch (const BodyStyleError& e) {
        return e.message();
    }
    return {};
}

// Local names of the element children of `n`, in order.
QStringList child_names(const xmlNode* n) {
    // Elements that are missing, added or out of order all show up when this list is compared,
    // which a lookup of single children would not reveal.
    QStringList out;
    for (xmlNode* c : xml::element_children(n)) out << QString::fromUtf8(xml::local_name(c));
    return out;
}

// A sentence long enough and ending like body text, so the heading detector never
// takes it for a heading by its looks.
QString sentence(int i) { return QStringLiteral("这是第%1段正文，用于检验正文识别。").arg(i); }

// ---- records ---------------------------------------------------------------------

TEST(BodyStyleConfigValidate, BoundsAreInclusiveAndMessagesComeInOrder) {
    // A row names just the fields it changes, and `messages` holds every expected complaint in
    // order; an empty list means the record is valid.
    struct Case {
        const char* what;
        BodyStyleConfig config;
        QStringList messages;
    };
    const QString size = QStringLiteral("字号必须在 8pt 到 24pt 之间");
    const QString line = QStringLiteral("行间距必须在 0.5 到 3 倍之间");
    const QString before = QStringLiteral("段前间距必须在 0 到 10mm 之间");
    const QString after = QStringLiteral("段后间距必须在 0 到 10mm 之间");
    const QString indent = QStringLiteral("缩进距离必须在 0 到 20mm 之间");
    const QString color = QStringLiteral("正文颜色格式必须为 #RRGGBB");
    // Messages are expected in a fixed order: size, line spacing, space before, space after,
    // indent, colour. The NaN row matters because NaN is neither below nor above a bound, so a
    // check for "too small or too large" would let it through. For the colour, the hash and the
    // length of seven count here; #GGGGGG passes and is caught when the colour is read for
    // writing.
    const std::vector<Case> cases = {
        {"defaults", {}, {}},
        {"lower bounds",
         {.font_size_px = 8, .line_spacing = 0.5, .space_before_mm = 0, .space_after_mm = 0, .indent_mm = 0},
         {}},
        {"upper bounds",
         {.font_size_px = 24, .line_spacing = 3, .space_before_mm = 10, .space_after_mm = 10, .indent_mm = 20},
         {}},
        {"size and line spacing together", {.font_size_px = 7, .line_spacing = 3.5}, {size, line}},
        {"size above", {.font_size_px = 24.5}, {size}},
        {"line spacing below", {.line_spacing = 0.4}, {line}},
        {"negative spacing", {.space_before_mm = -0.1, .space_after_mm = -1}, {before, after}},
        {"spacing above", {.space_after_mm = 10.5}, {after}},
        {"indent above", {.indent_mm = 20.1}, {indent}},
        {"not a number", {.font_size_px = std::nan(""), .indent_mm = std::nan("")}, {size, indent}},
        {"colour without hash", {.color_hex = QStringLiteral("0000000")}, {color}},
        {"colour too short", {.color_hex = QStringLiteral("#000")}, {color}},
        {"colour digits are not checked", {.color_hex = QStringLiteral("#GGGGGG")}, {}},
        {"other colours are not checked",
         {.keyword_color_hex = QStringLiteral("red"), .quote_color_hex = QStringLiteral("")},
         {}},
        {"everything wrong",
         {.font_size_px = 30,
          .line_spacing = 0,
          .space_before_mm = 11,
          .space_after_mm = 11,
          .color_hex = QStringLiteral("black"),
          .indent_mm = -1},
         {size, line, before, after, indent, color}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.config.validate(), c.messages) << c.what;
}

// The same shape as the style table: a record and the messages it must give. The mode decides
// which of the other fields are looked at.
TEST(BodyRangeConfigValidate, EachModeChecksItsOwnFields) {
    struct Case {
        BodyRangeConfig config;
        QStringList messages;
    };
    const QString pick = QStringLiteral("请至少选择一个正文段落");
    const QString fill = QStringLiteral("请填写起始页码和结束页码");
    const QString invalid = QStringLiteral("页码范围无效");
    // The page fields have values by default, so a row that wants them empty has to set
    // std::nullopt. One missing end is enough for the "fill in" message, and that check comes
    // before the range check. A single page such as 2 to 2 is valid, while 0 and a start after the
    // end are not.
    const std::vector<Case> cases = {
        {{}, {}},
        {{.mode = RANGE_EXCLUDE}, {}},
        {{.mode = RANGE_SELECTED}, {pick}},
        {{.mode = RANGE_SELECTED, .selected_paragraph_indices = {0}}, {}},
        {{.mode = RANGE_ALL, .page_start = 5, .page_end = 1}, {}},  // pages only count in their mode
        {{.mode = RANGE_PAGES}, {}},  // the editor's first page to first page
        {{.mode = RANGE_PAGES, .page_start = std::nullopt, .page_end = std::nullopt}, {fill}},
        {{.mode = RANGE_PAGES, .page_start = 1, .page_end = std::nullopt}, {fill}},
        {{.mode = RANGE_PAGES, .page_start = std::nullopt, .page_end = 3}, {fill}},
        {{.mode = RANGE_PAGES, .page_start = 0, .page_end = 3}, {invalid}},
        {{.mode = RANGE_PAGES, .page_start = 3, .page_end = 2}, {invalid}},
        {{.mode = RANGE_PAGES, .page_start = 2, .page_end = 2}, {}},
    };
    // -1 stands for an empty page field in the failure text; it is no valid page, so the two
    // cannot be confused.
    for (const Case& c : cases)
        EXPECT_EQ(c.config.validate(), c.messages) << c.config.mode.toStdString() << " "
                                                   << c.config.page_start.value_or(-1) << "-"
                                                   << c.config.page_end.value_or(-1);
}

TEST(BodyStyleApply, InvalidRecordsFailWithAllMessagesAndChangeNothing) {
    // The paragraph is ordinary body text that could be formatted, so the failure comes from the
    // records alone.
    auto doc = open_body(para(sentence(1)));
    const QString before = xml::serialize(doc->body());
    const QString message = error_of([&] {
        apply_body_style(*doc, BodyRangeConfig{.mode = RANGE_SELECTED},
                         BodyStyleConfig{.font_size_px = 7, .line_spacing = 3.5});
    });
    // The range's message comes first, then the style's, joined with "；", so the user sees each
    // problem in one go.
    EXPECT_EQ(message, QStringLiteral("请至少选择一个正文段落；字号必须在 8pt 到 24pt 之间；行间距必须在 0.5 到 3 倍之间"));
    EXPECT_EQ(xml::serialize(doc->body()), before);
}

// ---- recognition -----------------------------------------------------------------

TEST(BodyRecognition, TextAndStyleNameDecide) {
    struct Case {
        const char* style_id;  // "" for no w:pStyle (the default style)
        QString text;
        bool body;
    };
    // The blank rows include the ideographic space U+3000 and the no-break space U+00A0, which
    // count as blank like a tab. The style rows show that ordinary text is refused for its style's
    // name: 研究背景 is no body text in "heading 2", while 正文 in "Body Text" is.
    const std::vector<Case> cases = {
        {"", QStringLiteral("普通正文"), true},
        {"", QString(), false},
        {"", QStringLiteral(" \t"), false},
        {"", QStringLiteral("\u3000\u00a0\u3000"), false},
        {"Heading2", QStringLiteral("研究背景"), false},
        {"LevelOne", QStringLiteral("绪论"), false},
        {"Caption", QStringLiteral("图1 系统结构"), false},
        {"FigNote", QStringLiteral("系统结构"), false},
        {"TOCHeading", QStringLiteral("目录"), false},
        {"TOC1", QStringLiteral("绪论\t1"), false},  // names are compared in any letter case
        {"Header", QStringLiteral("页眉"), false},
        {"Footer", QStringLiteral("页脚"), false},
        {"FootnoteText", QStringLiteral("脚注"), false},
        {"Quote", QStringLiteral("引文"), true},
        {"BodyText", QStringLiteral("正文"), true},
        {"NoSuchStyle", QStringLiteral("正文"), true},  // unknown id reads as the default style
    };
    // One paragraph is written per case, so paragraph i belongs to case i. The fatal size check
    // below protects that pairing before the loop indexes by it.
    QString body;
    for (const Case& c : cases)
        body += *c.style_id ? styled(c.style_id, c.text) : para(c.text);
    auto doc = open_body(body);
    const auto paragraphs = doc->paragraphs();
    ASSERT_EQ(paragraphs.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(is_body_paragraph(paragraphs[i]), cases[i].body) << cases[i].style_id << " " << i;
}

TEST(BodyRecognition, QuotationAndCommentStyles) {
    // This question is separate from being body text: Quote answers yes to both, as the table
    // above shows, so quotations are formatted but take their own colour. Notes and comments fall
    // in the same group, and a style such as Body Text does not.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"Quote", true},     {"IntenseQuote", true}, {"CiteZh", true}, {"NoteZh", true},
        {"CommentText", true}, {"BodyText", false},  {"Normal", false}, {"Heading2", false},
    };
    QString body;
    for (const auto& [id, quote] : cases) body += styled(id, QStringLiteral("文字"));
    auto doc = open_body(body);
    const auto paragraphs = doc->paragraphs();
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(is_quote_or_comment_paragraph(paragraphs[i]), cases[i].second) << cases[i].first;
}

// Positions: 0 heading by numbering, 1 body, 2 heading style, (table), 3 body,
// 4 and 5 contents lines in "toc 1", 6 caption, 7 body with "参考", 8 blank, 9 quote,
// 10 body.
QString mixed_body() {
    // The first paragraph has no heading style, so its text alone must mark it as a heading. The
    // table sits between positions 2 and 3 to show that its paragraph takes no index; counting it
    // would shift each position after it by one.
    return para(QStringLiteral("第一章 绪论")) + para(sentence(1)) + styled("Heading2", QStringLiteral("研究背景")) +
           QStringLiteral("<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>") +
           para(QStringLiteral("表格里的文字不算正文，也不占位置。")) + QStringLiteral("</w:tc></w:tr></w:tbl>") +
           para(sentence(3)) + styled("TOC1", QStringLiteral("1.1 研究背景\t3")) +
           styled("TOC1", QStringLiteral("致谢\t30")) + styled("Caption", QStringLiteral("图1 系统结构")) +
           para(QStringLiteral("参考文献的写法见附录。")) + para(QStringLiteral("  ")) +
           styled("Quote", QStringLiteral("引文一段，用于比较。")) + para(sentence(10));
}

TEST(BodyCollection, ModesAndExclusionsSelectTheExpectedPositions) {
    struct Case {
        const char* what;
        BodyRangeConfig range;
        std::vector<int> expected;
    };
    const std::vector<int> all = {1, 3, 7, 9, 10};
    // In the selection row, 0 is a heading, 6 a caption and 42 beyond the end, so 3 and 9 remain
    // and nothing fails. Every text contains the empty string, so empty keywords and empty style
    // names have to be passed over or they would exclude the whole document. "Quo" shows that
    // style names, too, are matched by a part of them.
    const std::vector<Case> cases = {
        {"whole text", {}, all},
        {"exclusion mode without keywords", {.mode = RANGE_EXCLUDE}, all},
        {"exclusion mode with keywords",
         {.mode = RANGE_EXCLUDE, .exclude_keywords = {QStringLiteral("参考")}},
         {1, 3, 9, 10}},
        {"keywords exclude in whole-text mode too",
         {.exclude_keywords = {QStringLiteral("参考"), QStringLiteral("致谢")}},
         {1, 3, 9, 10}},
        {"empty keywords exclude nothing", {.exclude_keywords = {QString()}}, all},
        {"keywords are substrings",
         {.exclude_keywords = {QStringLiteral("第10段"), QStringLiteral("X")}},
         {1, 3, 7, 9}},
        {"excluded styles", {.exclude_styles = {QStringLiteral("Quo"), QString()}}, {1, 3, 7, 10}},
        {"selection keeps only body positions",
         {.mode = RANGE_SELECTED, .selected_paragraph_indices = {0, 3, 6, 9, 42}},
         {3, 9}},
        {"selection and exclusion",
         {.mode = RANGE_SELECTED,
          .selected_paragraph_indices = {1, 7},
          .exclude_keywords = {QStringLiteral("参考")}},
         {1}},
        {"selected positions in another mode are ignored", {.selected_paragraph_indices = {1}}, all},
    };
    auto doc = open_body(mixed_body());
    for (const Case& c : cases) {
        // Both collectors run on the same range and must agree item by item. The index in each
        // entry must also lead back to the same paragraph through doc->paragraphs(), because
        // callers use it for that lookup.
        const auto entries = collect_body_paragraph_entries(*doc, c.range);
        EXPECT_EQ(positions(entries), c.expected) << c.what;
        const auto paragraphs = collect_body_paragraphs(*doc, c.range);
        ASSERT_EQ(paragraphs.size(), entries.size()) << c.what;
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(paragraphs[i], entries[i].second) << c.what;
            EXPECT_EQ(entries[i].second, doc->paragraphs()[static_cast<size_t>(entries[i].first)]) << c.what;
        }
    }
}

// ---- pages -----------------------------------------------------------------------

// Eight sentences; paragraph 5 holds a hard page break between two runs.
QString one_break_body() {
    // The break stands between two runs, so paragraph 5 begins on page 1 and ends on page 2. That
    // makes it the paragraph that belongs to both pages in the range test.
    QString body;
    for (int i = 0; i < 8; ++i) {
        if (i == 5)
            body += QStringLiteral("<w:p><w:r><w:t>分页之前的正文。</w:t></w:r><w:r><w:br w:type=\"page\"/></w:r>"
                                   "<w:r><w:t>分页之后的正文。</w:t></w:r></w:p>");
        else
            body += para(sentence(i));
    }
    return body;
}

TEST(BodyPages, MarkersMoveThePageWhereTheyStand) {
    // A span holds the first and the last page a paragraph touches; `pages` lists one span for
    // each paragraph of the body.
    struct Case {
        const char* what;
        QString body;
        std::vector<PageSpan> pages;
    };
    const QString rendered = QStringLiteral("<w:p><w:r><w:t>前</w:t></w:r><w:r><w:lastRenderedPageBreak/>"
                                            "<w:t>后</w:t></w:r></w:p>");
    const QString both = QStringLiteral("<w:p><w:r><w:lastRenderedPageBreak/><w:br w:type=\"page\"/>"
                                        "<w:t>两种标记都计数。</w:t></w:r></w:p>");
    // Third row: the first paragraph is {1, 1}. The rendered break moves the second from 1 to 2.
    // The third starts on 2 and holds two markers, a rendered and a hard break, each counted, so
    // it ends on 4. The last stays there. A pageBreakBefore counts ahead of its own paragraph,
    // which is why that one starts and ends on the new page.
    const std::vector<Case> cases = {
        {"one hard break inside paragraph 5",
         one_break_body(),
         {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 2}, {2, 2}, {2, 2}}},
        {"page break before, whatever its value",
         para(sentence(0)) + para(sentence(1), QStringLiteral("<w:pageBreakBefore/>")) +
             para(sentence(2), QStringLiteral("<w:pageBreakBefore w:val=\"0\"/>")),
         {{1, 1}, {2, 2}, {3, 3}}},
        {"rendered break, then both kinds in one run",
         para(sentence(0)) + rendered + both + para(sentence(3)),
         {{1, 1}, {1, 2}, {2, 4}, {4, 4}}},
        {"line and column breaks are not page breaks",
         QStringLiteral("<w:p><w:r><w:br/><w:br w:type=\"column\"/><w:t>字</w:t></w:r></w:p>") + rendered,
         {{1, 1}, {1, 2}}},
    };
    for (const Case& c : cases) {
        auto doc = open_body(c.body);
        EXPECT_EQ(_collect_paragraph_pages(*doc), c.pages) << c.what;
    }
}

TEST(BodyPages, PageRangeSelectsParagraphsTouchingThePages) {
    struct Case {
        int start;
        int end;
        std::vector<int> expected;  // empty with `error` set: the call fails
        QString error;
    };
    const QString beyond = QStringLiteral("页码范围超出文档页数或起止页错误");
    // Paragraph 5 is selected for page 1 and for page 2, since touching a page is enough. The
    // document has two pages, and a range that ends on page 3 is refused even when it starts on
    // page 2: the end is not cut back to the last page.
    const std::vector<Case> cases = {
        {1, 1, {0, 1, 2, 3, 4, 5}, {}},
        {2, 2, {5, 6, 7}, {}},
        {1, 2, {0, 1, 2, 3, 4, 5, 6, 7}, {}},
        {2, 3, {}, beyond},
        {3, 3, {}, beyond},
    };
    auto doc = open_body(one_break_body());
    for (const Case& c : cases) {
        const BodyRangeConfig range{.mode = RANGE_PAGES, .page_start = c.start, .page_end = c.end};
        // Declared outside the lambda so that it stays empty when the call throws, and the
        // position check below holds for the failing rows as well.
        std::vector<BodyEntry> entries;
        EXPECT_EQ(error_of([&] { entries = collect_body_paragraph_entries(*doc, range); }), c.error)
            << c.start << "-" << c.end;
        EXPECT_EQ(positions(entries), c.expected) << c.start << "-" << c.end;
    }
    // The range is checked against the last page before anything is changed.
    const QString before = xml::serialize(doc->body());
    EXPECT_EQ(error_of([&] {
                  apply_body_style(*doc, {.mode = RANGE_PAGES, .page_start = 2, .page_end = 3}, {});
              }),
              beyond);
    EXPECT_EQ(xml::serialize(doc->body()), before);
}

TEST(BodyPages, DocumentWithoutMarkersFailsOnlyInPageMode) {
    // Two plain sentences without any kind of break. Even a request for page 1 is refused, because
    // without a marker the text cannot be assigned to pages.
    auto doc = open_body(para(sentence(0)) + para(sentence(1)));
    const QString no_markers =
        QStringLiteral("当前文档未包含可识别的分页信息，请先用 Word 打开并保存后再按页码范围处理");
    EXPECT_EQ(error_of([&] {
                  collect_body_paragraph_entries(*doc, {.mode = RANGE_PAGES, .page_start = 1, .page_end = 1});
              }),
              no_markers);
    EXPECT_EQ(error_of([&] {
                  apply_body_style(*doc, {.mode = RANGE_PAGES, .page_start = 1, .page_end = 1}, {});
              }),
              no_markers);
    for (const QString& mode : {RANGE_ALL, RANGE_SELECTED, RANGE_EXCLUDE}) {
        // The selection is set for all three modes and covers both paragraphs, so each mode is
        // expected to give the same result; modes other than the selection ignore it.
        const BodyRangeConfig range{.mode = mode, .selected_paragraph_indices = {0, 1}};
        EXPECT_EQ(positions(collect_body_paragraph_entries(*doc, range)), (std::vector<int>{0, 1})) << mode.toStdString();
        // The same document is formatted three times in a row, which also shows that formatted
        // paragraphs are still recognised as body text.
        EXPECT_EQ(apply_body_style(*doc, range, {}), 2) << mode.toStdString();
    }
}

// ---- formatting ------------------------------------------------------------------

TEST(BodyStyleApply, WritesTheLookInSchemaOrderAndReturnsTheCount) {
    // Properties that stand around the written ones, so that each written element must
    // find its place between them.
    const QString ppr = QStringLiteral(
        "<w:pStyle w:val=\"BodyText\"/><w:keepNext/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>"
        "<w:snapToGrid w:val=\"0\"/><w:outlineLvl w:val=\"9\"/><w:rPr><w:b/></w:rPr>");
    // The theme attributes, b, kern, szCs and lang stand around the places where a font, colour
    // and size are added. They let the test see both the position of new elements and the survival
    // of old ones.
    const QString rpr = QStringLiteral(
        "<w:rStyle w:val=\"Strong\"/><w:rFonts w:asciiTheme=\"minorHAnsi\" w:eastAsiaTheme=\"minorEastAsia\"/>"
        "<w:b w:val=\"0\"/><w:kern w:val=\"2\"/><w:szCs w:val=\"30\"/><w:lang w:val=\"en-US\"/>");
    auto doc = open_body(para(QStringLiteral("第一章 绪论")) + para(sentence(1), ppr, rpr) +
                         QStringLiteral("<w:p><w:hyperlink w:anchor=\"end\"><w:r><w:t>链接里的文字</w:t></w:r>"
                                        "</w:hyperlink><w:r><w:t>不受影响。</w:t></w:r></w:p>"));
    // Line spacing counts in 240ths of a line, so 1.25 gives 300. The two distances are chosen so
    // that one is rounded down and one up, which tells rounding to the nearest twip from cutting
    // off. The mixed-case colour must come out in capitals.
    const BodyStyleConfig style{.font_name = QStringLiteral("楷体"),
                                .font_size_px = 10.5,
                                .line_spacing = 1.25,
                                .space_before_mm = 5,
                                .space_after_mm = 2.5,
                                .alignment = QStringLiteral("两端对齐"),
                                .color_hex = QStringLiteral("#1a2B3c"),
                                .list_mode = LIST_TO_BODY};
    // Three paragraphs, but the first is a chapter heading, so 2 are counted.
    ASSERT_EQ(apply_body_style(*doc, {}, style), 2);

    const auto paragraphs = doc->paragraphs();
    const docx::Paragraph p = paragraphs[1];
    // pStyle and numPr are gone because the list was turned into body text and Normal is the
    // default style. spacing, ind and jc must sit between snapToGrid and outlineLvl; Word may
    // refuse a file whose elements break the schema's order.
    EXPECT_EQ(child_names(p.ppr_if_any()),
              (QStringList{"keepNext", "snapToGrid", "spacing", "ind", "jc", "outlineLvl", "rPr"}));
    xmlNode* spacing = xml::child(p.ppr_if_any(), "spacing");
    EXPECT_EQ(xml::attr(spacing, "line"), QStringLiteral("300"));
    EXPECT_EQ(xml::attr(spacing, "lineRule"), QStringLiteral("auto"));
    EXPECT_EQ(xml::attr(spacing, "before"), QStringLiteral("283"));  // 5 mm = 283.46 twips
    EXPECT_EQ(xml::attr(spacing, "after"), QStringLiteral("142"));   // 2.5 mm = 141.73 twips
    EXPECT_EQ(p.alignment(), QStringLiteral("both"));
    // Without w:pStyle the paragraph resolves to the document's default style, so the name can be
    // read although no style element is left.
    EXPECT_EQ(p.style_name(), QStringLiteral("Normal"));
    EXPECT_FALSE(p.has_numbering());

    const docx::Run run = p.runs().front();
    // color goes between b and kern, and sz directly before szCs. The run's own properties stay in
    // place around them.
    EXPECT_EQ(child_names(run.rpr_if_any()),
              (QStringList{"rStyle", "rFonts", "b", "color", "kern", "sz", "szCs", "lang"}));
    // A Chinese font sets the East Asian font only; the Latin theme font stays.
    EXPECT_FALSE(run.font_name());
    EXPECT_EQ(run.east_asia_font(), QStringLiteral("楷体"));
    EXPECT_EQ(xml::attr(xml::child(run.rpr_if_any(), "rFonts"), "asciiTheme"), QStringLiteral("minorHAnsi"));
    // A theme font wins over a font name given beside it, so the East Asian theme attribute must
    // go or 楷体 would not show.
    EXPECT_FALSE(xml::attr(xml::child(run.rpr_if_any(), "rFonts"), "eastAsiaTheme"));
    EXPECT_EQ(run.size_half_points(), 21);
    EXPECT_EQ(run.color(), QStringLiteral("1A2B3C"));
    EXPECT_EQ(run.bold(), false);  // the run's own bold stays

    // Runs inside a hyperlink keep their look; the direct run gets it.
    const docx::Paragraph linked = paragraphs[2];
    // The run is the link's first child because the markup has no blanks between its tags.
    // Paragraph::runs() lists the paragraph's direct runs, so front() two lines below is the run
    // after the link.
    xmlNode* link_run = xml::descendants(linked.element(), "hyperlink").front()->children;
    EXPECT_FALSE(docx::Run(link_run).rpr_if_any());
    EXPECT_EQ(linked.runs().front().east_asia_font(), QStringLiteral("楷体"));

    // The heading is not body text and keeps its look.
    EXPECT_FALSE(paragraphs[0].ppr_if_any());
    EXPECT_FALSE(paragraphs[0].runs().front().rpr_if_any());
}

TEST(BodyStyleApply, SizeDropsFractionsOfAHalfPoint) {
    // The size is doubled and cut off, not rounded: 12.3 gives 24.6 and becomes 24, and 8.74 gives
    // 17.48 and becomes 17. Despite its name, font_size_px is counted in points, so 10.5 becomes
    // 21 half-points. The distances in the test above are rounded to the nearest twip instead.
    const std::vector<std::pair<double, int>> cases = {{12, 24}, {10.5, 21}, {12.3, 24}, {8.74, 17}, {24, 48}};
    for (const auto& [points, half_points] : cases) {
        auto doc = open_body(para(sentence(0)));
        apply_body_style(*doc, {}, {.font_size_px = points});
        EXPECT_EQ(doc->paragraphs()[0].runs()[0].size_half_points(), half_points) << points;
    }
}

TEST(BodyStyleApply, AlignmentNamesMapToJustification) {
    const std::vector<std::pair<QString, QString>> cases = {{QStringLiteral("左对齐"), QStringLiteral("left")},
                                                            {QStringLiteral("居中"), QStringLiteral("center")},
                                                            {QStringLiteral("右对齐"), QStringLiteral("right")},
                                                            {QStringLiteral("两端对齐"), QStringLiteral("both")}};
    for (const auto& [name, jc] : cases) {
        // Each paragraph starts with an alignment that none of the names stands for, so an
        // unwritten value would show.
        auto doc = open_body(para(sentence(0), QStringLiteral("<w:jc w:val=\"distribute\"/>")));
        apply_body_style(*doc, {}, {.alignment = name});
        EXPECT_EQ(doc->paragraphs()[0].alignment(), jc) << name.toStdString();
    }
}

TEST(BodyStyleApply, UnreadableAlignmentOrColourFailsBeforeAnyChange) {
    // These records pass validate(), which looks neither at alignment names nor at colour digits
    // nor at the quotation and keyword colours. The problem surfaces when the values are read for
    // writing, so all of them have to be read before the first paragraph changes. The quotation
    // colour is read even though no paragraph here is a quotation.
    const std::vector<std::pair<BodyStyleConfig, QString>> cases = {
        {{.alignment = QStringLiteral("分散对齐")}, QStringLiteral("对齐方式无效：分散对齐")},
        {{.color_hex = QStringLiteral("#12345G")}, QStringLiteral("颜色格式无效：#12345G（应为 #RRGGBB）")},
        {{.quote_color_hex = QStringLiteral("#abc")}, QStringLiteral("颜色格式无效：#abc（应为 #RRGGBB）")},
        {{.keywords = {QStringLiteral("正文")}, .keyword_color_hex = QStringLiteral("红色")},
         QStringLiteral("颜色格式无效：红色（应为 #RRGGBB）")},
    };
    for (const auto& [style, message] : cases) {
        auto doc = open_body(para(sentence(0)) + para(sentence(1)));
        const QString before = xml::serialize(doc->body());
        EXPECT_EQ(error_of([&] { apply_body_style(*doc, {}, style); }), message);
        EXPECT_EQ(xml::serialize(doc->body()), before) << message.toStdString();
    }
}

TEST(BodyStyleApply, ColourTextsAreReadAfterTheirHashes) {
    // Leading hashes are dropped, however many there are, and the first six digits are used:
    // #123456789 gives 123456. The texts go through the quotation and keyword fields because
    // validate() would refuse most of them as color_hex for their length or missing hash.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("#ff8000"), QStringLiteral("FF8000")},
        {QStringLiteral("##00ff00"), QStringLiteral("00FF00")},
        {QStringLiteral("0000ff"), QStringLiteral("0000FF")},
        {QStringLiteral("#123456789"), QStringLiteral("123456")},
    };
    for (const auto& [hex, rgb] : cases) {
        auto doc = open_body(para(sentence(0), {}, QStringLiteral("<w:color w:val=\"auto\" w:themeColor=\"text1\"/>")));
        // The first call checks that the text is accepted as a quotation colour, although the
        // paragraph is no quotation. The second call has a keyword that the sentence contains, and
        // its colour is the one read back.
        apply_body_style(*doc, {}, {.quote_color_hex = hex});
        apply_body_style(*doc, {}, {.keywords = {QStringLiteral("正文")}, .keyword_color_hex = hex});
        const docx::Run run = doc->paragraphs()[0].runs()[0];
        EXPECT_EQ(run.color(), rgb) << hex.toStdString();
        // A theme colour would take precedence over the written value, so it has to be removed
        // along with the old colour.
        EXPECT_FALSE(xml::attr(xml::child(run.rpr_if_any(), "color"), "themeColor"));
    }
}

TEST(BodyStyleApply, NothingToChangeIsAnError) {
    auto doc = open_body(para(QStringLiteral("第一章 绪论")) + para(QStringLiteral("   ")) +
                         styled("Caption", QStringLiteral("图1 结构")) + para(sentence(3)));
    // The last paragraph is the document's one piece of body text, and the keyword excludes it, so
    // nothing is left to format.
    EXPECT_EQ(error_of([&] {
                  apply_body_style(*doc, {.exclude_keywords = {QStringLiteral("正文")}}, {});
              }),
              QStringLiteral("当前范围未识别到可修改正文"));
    // Here the body text is available but not selected: position 0 is a heading and 2 a caption.
    // Both ways to an empty range give the same message.
    EXPECT_EQ(error_of([&] {
                  apply_body_style(*doc, {.mode = RANGE_SELECTED, .selected_paragraph_indices = {0, 2}}, {});
              }),
              QStringLiteral("当前范围未识别到可修改正文"));
}

TEST(BodyStyleApply, IndentModesAndScopes) {
    // Each paragraph starts with every kind of indent of its own.
    const QString ind = QStringLiteral(
        "<w:ind w:left=\"720\" w:right=\"360\" w:hanging=\"200\" w:firstLineChars=\"200\"/>");
    // An empty field means that the attribute must be absent, not that it is zero.
    struct Ind {
        std::optional<int> first_line, hanging, left;
    };
    struct Case {
        QString mode;
        QString scope;
        Ind first;   // on the first collected paragraph
        Ind second;  // on the next one
    };
    // 10 mm is 566.9 twips, rounded to 567. At 3.7 mm a character it would be 2.70 characters, so
    // it is written as a length; whole-character lengths take the other path, tested below.
    const int d = 567;  // 10 mm, a length that is no whole number of characters
    const Ind none{};
    // A hanging indent sets left and hanging to the same length, so the first line starts at the
    // margin and the following lines are moved in. With SCOPE_FIRST the second paragraph is still
    // cleared of its old indents: the scope limits where the new indent is written, not where the
    // old one is removed.
    const std::vector<Case> cases = {
        {INDENT_FIRST_LINE, SCOPE_ALL, {d, {}, {}}, {d, {}, {}}},
        {INDENT_FIRST_LINE, SCOPE_FIRST, {d, {}, {}}, none},
        {INDENT_HANGING, SCOPE_ALL, {{}, d, d}, {{}, d, d}},
        {INDENT_HANGING, SCOPE_FIRST, {{}, d, d}, none},
        {INDENT_NONE, SCOPE_ALL, none, none},
        {INDENT_NONE, SCOPE_FIRST, none, none},
    };
    for (const Case& c : cases) {
        // The heading in between does not make the second paragraph a "first" one.
        // (What stands before the first chapter is left alone: both stand after one.)
        auto doc = open_body(para(QStringLiteral("第一章 绪论")) + para(sentence(0), ind) +
                             para(QStringLiteral("第二章 方法")) + para(sentence(2), ind));
        apply_body_style(*doc, {}, {.indent_mode = c.mode, .indent_scope = c.scope, .indent_mm = 10});
        const auto paragraphs = doc->paragraphs();
        // Indexes 1 and 3 are the two body paragraphs; 0 and 2 are the chapter headings around
        // them.
        const std::pair<docx::Paragraph, Ind> checks[] = {{paragraphs[1], c.first}, {paragraphs[3], c.second}};
        for (const auto& [p, expected] : checks) {
            const std::string what = (c.mode + QLatin1Char('/') + c.scope).toStdString();
            EXPECT_EQ(p.ind_attr("firstLine"), expected.first_line) << what;
            EXPECT_EQ(p.ind_attr("hanging"), expected.hanging) << what;
            EXPECT_EQ(p.ind_attr("left"), expected.left) << what;
            EXPECT_EQ(p.ind_attr("right"), 360) << what;  // right indents are not touched
            // A length in twips drops the characters, which Word would show instead;
            // no indent drops them as well.
            EXPECT_FALSE(p.ind_attr("firstLineChars")) << what;
        }
    }
}

// A length that is a whole number of characters (the editor's "字符", 3.7 mm each) is
// written in characters with the matching twips at the body size, so LibreOffice shows
// it too: 2 字符 at 小四 is 480, at 五号 420, at 三号 640. The default record indents
// the first line by 2 characters.
TEST(BodyStyleApply, CharacterIndentsCarryTheirTwipsAtTheBodySize) {
    // The whole w:ind element is compared as text, so leftover attributes and the order of the
    // written ones are checked together.
    struct Case {
        const char* what;
        BodyStyleConfig style;
        const char* expected;  // the paragraph's w:ind afterwards
    };
    // The twips are characters × size in points × 20: 2 × 12 × 20 = 480 and 2 × 10.5 × 20 = 420.
    // The row with 5.55 mm is 5.55 / 3.7 = 1.5 characters, stored in hundredths as 150, with 1.5 ×
    // 12 × 20 = 360 twips. A hanging indent needs the pair twice, for left and for hanging.
    const std::vector<Case> cases = {
        {"default record: 2 characters at 小四", {},
         "<w:ind w:right=\"100\" w:firstLineChars=\"200\" w:firstLine=\"480\"/>"},
        {"2 characters at 五号", {.font_size_px = 10.5},
         "<w:ind w:right=\"100\" w:firstLineChars=\"200\" w:firstLine=\"420\"/>"},
        {"2 characters at 三号", {.font_size_px = 16},
         "<w:ind w:right=\"100\" w:firstLineChars=\"200\" w:firstLine=\"640\"/>"},
        {"1.5 characters", {.indent_mm = 5.55}, "<w:ind w:right=\"100\" w:firstLineChars=\"150\" w:firstLine=\"360\"/>"},
        {"hanging 2 characters", {.indent_mode = INDENT_HANGING},
         "<w:ind w:right=\"100\" w:leftChars=\"200\" w:left=\"480\" w:hangingChars=\"200\" w:hanging=\"480\"/>"},
        {"无 removes every first-line and left indent", {.indent_mode = INDENT_NONE}, "<w:ind w:right=\"100\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The paragraph starts with a first-line indent of 420 twips and a left indent. Both must
        // be replaced or removed, in characters and in twips, while the right indent stays.
        auto doc = open_body(para(sentence(0), QStringLiteral("<w:ind w:right=\"100\" w:firstLineChars=\"200\" "
                                                              "w:firstLine=\"420\" w:leftChars=\"100\" w:left=\"210\"/>")));
        apply_body_style(*doc, {}, c.style);
        EXPECT_EQ(xml::serialize(xml::child(doc->paragraphs()[0].ppr_if_any(), "ind")).toStdString(), c.expected);
    }
}

// The record's default colours (black for body text and keywords, #666666 for
// quotations) give uncoloured text the body look but never overwrite a colour the
// author chose on the run or in its character style (a red warning stays red); a
// colour the user picked colours every run.
TEST(BodyStyleApply, DefaultColoursKeepDeliberateColours) {
    // Warn is a character style that carries its own red, so a run can be coloured on purpose
    // without any w:color of its own.
    const QByteArray styles = styles_part(
        style("Normal", "Normal", true) + style("Quote", "Quote") +
        "<w:style w:type=\"character\" w:styleId=\"Warn\"><w:name w:val=\"警示\"/>"
        "<w:rPr><w:color w:val=\"C00000\"/></w:rPr></w:style>");
    struct Case {
        const char* what;
        const char* ppr;
        const char* rpr;
        BodyStyleConfig style;
        std::optional<QString> expected;  // Run::color afterwards
    };
    // Only a colour that differs from the record's default counts as picked by the user, so an
    // explicit #000000 acts like the default and keeps blue text blue. "auto" counts as uncoloured
    // and is overwritten. In the Warn row the expected value is empty because the run must not
    // receive a colour element, which would hide the style's red.
    const std::vector<Case> cases = {
        {"default black keeps red", "", "<w:color w:val=\"FF0000\"/>", {}, QStringLiteral("FF0000")},
        {"default black keeps a character style's red", "", "<w:rStyle w:val=\"Warn\"/>", {}, std::nullopt},
        {"default black on uncoloured text", "", "", {}, QStringLiteral("000000")},
        {"default black over auto", "", "<w:color w:val=\"auto\"/>", {}, QStringLiteral("000000")},
        {"black chosen explicitly is the default too", "", "<w:color w:val=\"0070C0\"/>",
         {.color_hex = QStringLiteral("#000000")}, QStringLiteral("0070C0")},
        {"a chosen colour overwrites", "", "<w:color w:val=\"FF0000\"/>", {.color_hex = QStringLiteral("#1F3864")},
         QStringLiteral("1F3864")},
        {"default quotation grey keeps red", "<w:pStyle w:val=\"Quote\"/>", "<w:color w:val=\"FF0000\"/>", {},
         QStringLiteral("FF0000")},
        {"default quotation grey on uncoloured text", "<w:pStyle w:val=\"Quote\"/>", "", {}, QStringLiteral("666666")},
        {"default keyword black keeps red", "", "<w:color w:val=\"FF0000\"/>", {.keywords = {QStringLiteral("正文")}},
         QStringLiteral("FF0000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = open_body(para(sentence(0), QString::fromUtf8(c.ppr), QString::fromUtf8(c.rpr)), styles);
        apply_body_style(*doc, {}, c.style);
        const docx::Run run = doc->paragraphs()[0].runs()[0];
        EXPECT_EQ(run.color(), c.expected);
        // The character style's red still shows.
        if (QByteArray(c.rpr).contains("Warn")) {
            // deliberate_color also looks at the character style, which Run::color does not; here
            // it must still find the style's red.
            EXPECT_EQ(run.deliberate_color(doc.get()), QStringLiteral("C00000"));
        }
    }
}

// Body text in a Chinese font keeps its Latin font (an English abstract in Times New
// Roman stays Times New Roman) unless "西文字体" names one.
TEST(BodyStyleApply, LatinFontIsKeptUnlessTheRecordNamesOne) {
    // The expected text is the complete w:rFonts element, so a theme attribute left behind would
    // be noticed.
    struct Case {
        const char* what;
        QString latin;
        const char* expected;  // the run's w:rFonts afterwards
    };
    // eastAsiaTheme goes in each row because the East Asian font is written each time. hAnsiTheme
    // stays when the Latin font is kept, and goes when one is named, since it would win over the
    // name. That is why the second row differs from the first although the font is the same.
    const std::vector<Case> cases = {
        {"保持原样", QStringLiteral("保持原样"),
         "<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:hAnsiTheme=\"minorHAnsi\" "
         "w:eastAsia=\"宋体\"/>"},
        {"Times New Roman named", QStringLiteral("Times New Roman"),
         "<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:eastAsia=\"宋体\"/>"},
        {"Arial named", QStringLiteral("Arial"),
         "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:eastAsia=\"宋体\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = open_body(para(QStringLiteral("This abstract is set in Times New Roman."), {},
                                  QStringLiteral("<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" "
                                                 "w:eastAsiaTheme=\"minorEastAsia\" w:hAnsiTheme=\"minorHAnsi\"/>")));
        apply_body_style(*doc, {}, {.latin_font_name = c.latin});
        EXPECT_EQ(xml::serialize(xml::child(doc->paragraphs()[0].runs()[0].rpr_if_any(), "rFonts")).toStdString(),
                  c.expected);
    }
}

TEST(BodyStyleApply, ListModesPickTheFirstStyleTheDocumentHas) {
    // `numbering` asks about w:numPr on the paragraph itself, apart from whatever its new style
    // might bring.
    struct Case {
        const char* what;
        QByteArray styles;
        QString mode;
        QString style_name;  // expected afterwards
        bool numbering;      // w:numPr still on the paragraph
    };
    // Each set lacks the styles of the others, so every row shows which candidate was found. Quote
    // is in all of them as the paragraph's starting style.
    const QByteArray base = style("Quote", "Quote");
    const QByteArray with_english = styles_part(style("Normal", "Normal", true) + base +
                                                style("ListNumber", "List Number") + style("ListBullet", "List Bullet"));
    const QByteArray with_chinese = styles_part(style("Body", "正文", true) + base + style("Numbered", "编号列表") +
                                                style("Bullets", "项目符号"));
    // 正文 is deliberately not the default style here. If it were, the result could not be told from
    // simply dropping the paragraph's style.
    const QByteArray chinese_not_default =
        styles_part(style("Default", "默认段落", true) + base + style("Body", "正文"));
    const QByteArray with_none = styles_part(style("Default", "默认段落", true) + base);
    // Without a suitable style the paragraph keeps Quote. Turning it into body text still removes
    // the numbering in that case, while the numbered and bulleted modes leave w:numPr where it is.
    const std::vector<Case> cases = {
        {"to body, Normal", with_english, LIST_TO_BODY, QStringLiteral("Normal"), false},
        {"to body, 正文", chinese_not_default, LIST_TO_BODY, QStringLiteral("正文"), false},
        {"to body, no such style", with_none, LIST_TO_BODY, QStringLiteral("Quote"), false},
        {"numbered", with_english, LIST_TO_NUMBERED, QStringLiteral("List Number"), true},
        {"numbered, 编号列表", with_chinese, LIST_TO_NUMBERED, QStringLiteral("编号列表"), true},
        {"numbered, no such style", with_none, LIST_TO_NUMBERED, QStringLiteral("Quote"), true},
        {"bulleted", with_english, LIST_TO_BULLETED, QStringLiteral("List Bullet"), true},
        {"bulleted, 项目符号", with_chinese, LIST_TO_BULLETED, QStringLiteral("项目符号"), true},
        {"kept", with_english, LIST_KEEP, QStringLiteral("Quote"), true},
        {"unknown mode keeps", with_english, QStringLiteral("其他"), QStringLiteral("Quote"), true},
    };
    for (const Case& c : cases) {
        auto doc = open_body(
            para(sentence(0), QStringLiteral("<w:pStyle w:val=\"Quote\"/><w:numPr><w:ilvl w:val=\"0\"/>"
                                             "<w:numId w:val=\"3\"/></w:numPr>")),
            c.styles);
        apply_body_style(*doc, {}, {.list_mode = c.mode});
        const docx::Paragraph p = doc->paragraphs()[0];
        EXPECT_EQ(p.style_name(), c.style_name) << c.what;
        EXPECT_EQ(p.has_numbering(), c.numbering) << c.what;
    }
}

// ---- list items keep the numbers the reader saw ------------------------------------

// A document with the numbering part `numbering` (children of w:numbering), the styles
// Normal and ListItem (numbered by list 2), and `body`.
std::unique_ptr<docx::Document> open_numbered(const QString& body, const QString& numbering,
                                              const QByteArray& extra_styles = {}) {
    // The numbering part is found through a relationship, so the document's relationship file has
    // to be supplied here. It takes the place of the usual one and must therefore list the styles
    // again, or the document would lose them.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const QByteArray w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    return docx::Document::open_bytes(
        testsupport::make_docx(
            body,
            {{QStringLiteral("word/styles.xml"),
              styles_part(style("Normal", "Normal", true) +
                          "<w:style w:type=\"paragraph\" w:styleId=\"ListItem\"><w:name w:val=\"List Paragraph\"/>"
                          "<w:pPr><w:numPr><w:numId w:val=\"2\"/></w:numPr></w:pPr></w:style>" +
                          extra_styles)},
             {QStringLiteral("word/numbering.xml"), head + "<w:numbering " + w + ">" + numbering.toUtf8() + "</w:numbering>"},
             {QStringLiteral("word/_rels/document.xml.rels"),
              head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" "
                     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                     "Target=\"styles.xml\"/><Relationship Id=\"rId2\" "
                     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" "
                     "Target=\"numbering.xml\"/></Relationships>"}}),
        QStringLiteral("numbered.docx"));
}

// List 1 (and 2, which continues it) of one level drawn as `text` in `format`, `extra`
// inside the level, and a second level "%1.%2".
QString one_list(const char* format, const QString& text, const QString& extra = {}) {
    // The three arguments go into one arg() call on purpose: it replaces all markers in a single
    // pass, so a "%1" inside `text` survives as the level's own placeholder. Chained calls would
    // fill it in. The second literal is joined on afterwards and never passes through arg(), which
    // keeps its "%1.%2". Lists 1 and 2 point at the same abstract list and so share one count.
    return QStringLiteral("<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
                          "<w:numFmt w:val=\"%1\"/>%3<w:lvlText w:val=\"%2\"/></w:lvl>")
               .arg(QString::fromLatin1(format), text, extra) +
           QStringLiteral("<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
                          "<w:lvlText w:val=\"%1.%2\"/></w:lvl></w:abstractNum>"
                          "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
                          "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"0\"/></w:num>");
}

QString item(const QString& text, int level = 0) {
    // Always an item of list 1. The bold run gives the tests a look that a typed number has to
    // copy.
    return para(text, QStringLiteral("<w:numPr><w:ilvl w:val=\"%1\"/><w:numId w:val=\"1\"/></w:numPr>").arg(level),
                QStringLiteral("<w:b/>"));
}

TEST(BodyStyleLists, TheDefaultKeepsListsAsTheyAre) {
    // Pinned here because the other list tests set the mode themselves and would not notice a
    // changed default.
    EXPECT_EQ(BodyStyleConfig{}.list_mode, LIST_KEEP);
    auto doc = open_numbered(item(QStringLiteral("第一项内容。")) + item(QStringLiteral("第二项内容。")),
                             one_list("decimal", QStringLiteral("（%1）")));
    // Both items are formatted as body text, so being a list item does not exclude a paragraph
    // from the step.
    EXPECT_EQ(apply_body_style(*doc, {}, {}), 2);
    for (const docx::Paragraph& p : doc->paragraphs()) {
        EXPECT_TRUE(p.has_numbering());
        EXPECT_FALSE(p.text().startsWith(QStringLiteral("（")));
    }
    // ListLabels works out what the numbering draws; two entries mean that both items still show a
    // number.
    EXPECT_EQ(docx::ListLabels(*doc).size(), 2u);
}

TEST(BodyStyleLists, ToBodyTextWritesTheNumberEachItemShowed) {
    struct Case {
        const char* what;
        QString numbering;
        QString body;
        QStringList texts;  // every paragraph's text afterwards
    };
    const QString a = QStringLiteral("第一项内容。");
    const QString b = QStringLiteral("第二项内容。");
    // The separator follows w:suff: a tab when it is absent, nothing or a space when it says so.
    // "%1.%2" on the second level gives 1.1, counting the parent item. The Symbol bullet is a
    // private-use character that other fonts do not have, so it becomes an ordinary •. The
    // ListItem paragraph shows 2) since list 2 continues list 1. Where the reader saw no label, as
    // for format "none" or the undefined list 7, nothing is typed.
    const std::vector<Case> cases = {
        {"parenthesised", one_list("decimal", QStringLiteral("（%1）")), item(a) + item(b),
         {QStringLiteral("（1）\t") + a, QStringLiteral("（2）\t") + b}},
        {"enclosed circle", one_list("decimalEnclosedCircle", QStringLiteral("%1")), item(a) + item(b),
         {QStringLiteral("①\t") + a, QStringLiteral("②\t") + b}},
        {"two levels", one_list("decimal", QStringLiteral("%1")), item(a) + item(b, 1),
         {QStringLiteral("1\t") + a, QStringLiteral("1.1\t") + b}},
        {"Chinese with no separator", one_list("chineseCounting", QStringLiteral("%1、"), QStringLiteral("<w:suff w:val=\"nothing\"/>")),
         item(a) + item(b), {QStringLiteral("一、") + a, QStringLiteral("二、") + b}},
        {"space separator", one_list("upperLetter", QStringLiteral("%1."), QStringLiteral("<w:suff w:val=\"space\"/>")),
         item(a) + item(b), {QStringLiteral("A. ") + a, QStringLiteral("B. ") + b}},
        {"bullet", one_list("bullet", QString(QChar(0xF0B7)), QStringLiteral("<w:rPr><w:rFonts w:ascii=\"Symbol\"/></w:rPr>")),
         item(a), {QStringLiteral("•\t") + a}},
        {"numbering from the style counts with the list it continues", one_list("decimal", QStringLiteral("%1)")),
         item(a) + styled("ListItem", b), {QStringLiteral("1)\t") + a, QStringLiteral("2)\t") + b}},
        {"a level that draws nothing gets no text", one_list("none", QStringLiteral("%1.")), item(a), {a}},
        {"a list the document does not define gets no text", one_list("decimal", QStringLiteral("%1.")),
         para(a, QStringLiteral("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"7\"/></w:numPr>")), {a}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = open_numbered(c.body, c.numbering);
        // The font differs from the default, so the loop below can see that the typed numbers were
        // formatted with the rest and not added in an unformatted run.
        apply_body_style(*doc, {}, {.font_name = QStringLiteral("仿宋"), .list_mode = LIST_TO_BODY});
        QStringList texts;
        for (const docx::Paragraph& p : doc->paragraphs()) {
            texts << p.text();
            // Effective numbering includes what a style brings. An item numbered by ListItem has
            // no w:numPr to delete, so it is free of its number only once it has moved to Normal.
            EXPECT_FALSE(p.has_effective_numbering());
            EXPECT_EQ(p.style_name(), QStringLiteral("Normal"));
            // The typed number looks like the text after it.
            for (const docx::Run& r : p.runs()) {
                // All runs are compared with the last one, which is original text, so a typed
                // number in a run of its own must have copied its bold.
                EXPECT_EQ(r.bold(), p.runs().back().bold());
                EXPECT_EQ(r.east_asia_font(), std::optional<QString>(QStringLiteral("仿宋")));
            }
        }
        EXPECT_EQ(texts, c.texts);
    }
}

TEST(BodyStyleLists, ANewListStyleWithoutTheOldListKeepsTheNumberAsText) {
    const QString numbering = one_list("decimal", QStringLiteral("%1)"));
    const QString a = QStringLiteral("第一项内容。");
    // "List Number" without numbering of its own: the item would lose its number.
    auto bare = open_numbered(styled("ListItem", a), numbering, style("ListNumber", "List Number"));
    apply_body_style(*bare, {}, {.list_mode = LIST_TO_NUMBERED});
    EXPECT_EQ(bare->paragraphs()[0].style_name(), QStringLiteral("List Number"));
    EXPECT_EQ(bare->paragraphs()[0].text(), QStringLiteral("1)\t") + a);
    // One with numbering draws a number itself: nothing is typed.
    auto numbered = open_numbered(
        styled("ListItem", a), numbering,
        "<w:style w:type=\"paragraph\" w:styleId=\"ListNumber\"><w:name w:val=\"List Number\"/>"
        "<w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>");
    // Here the new style is itself numbered. Typing 1) as well would show the number twice.
    apply_body_style(*numbered, {}, {.list_mode = LIST_TO_NUMBERED});
    EXPECT_EQ(numbered->paragraphs()[0].text(), a);
    EXPECT_TRUE(numbered->paragraphs()[0].has_effective_numbering());
}

TEST(BodyStyleLists, ItemsLeftNumberedThatCountDifferentlyAreNoticed) {
    auto doc = open_numbered(item(QStringLiteral("第一项内容。")) + item(QStringLiteral("第二项内容。")) +
                                 item(QStringLiteral("第三项内容。")),
                             one_list("decimal", QStringLiteral("%1.")));
    // Built while the document is still unchanged and handed to the step together with it.
    const core::DocumentIndex index(*doc);
    BodyStepConfig config;
    config.range.mode = RANGE_SELECTED;
    // Just the first of three items is converted. It keeps its 1. as text, but the remaining two,
    // shown as 2. and 3. before, become 1. and 2.
    config.range.selected_paragraph_indices = {0};
    config.style.list_mode = LIST_TO_BODY;
    const core::StepResult result = body_style::run(*doc, index, config);
    EXPECT_EQ(doc->paragraphs()[0].text(), QStringLiteral("1.\t第一项内容。"));
    // The two left in the list now count from 1.
    EXPECT_EQ(result.notices,
              QStringList{QStringLiteral("2 个未改动的编号段落因同一列表中的段落转换而显示了不同的编号")});

    auto whole = open_numbered(item(QStringLiteral("第一项内容。")) + item(QStringLiteral("第二项内容。")),
                               one_list("decimal", QStringLiteral("%1.")));
    const core::DocumentIndex whole_index(*whole);
    BodyStepConfig all;
    all.style.list_mode = LIST_TO_BODY;
    // With the whole list converted, no item is left to count differently, so there is nothing to
    // report.
    EXPECT_TRUE(body_style::run(*whole, whole_index, all).notices.isEmpty());
}

// Every number a reader saw before the step is still there afterwards: drawn by the
// numbering as before, or typed at the start of the paragraph.
void expect_numbers_kept(const QString& name, const QString& mode) {
    const QString path = testsupport::corpus_file(name);
    // The skip leaves this helper but not the test that called it; the caller's loop goes on with
    // its next document.
    if (path.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    auto doc = docx::Document::open(path);
    // The nodes serve as keys between the two readings, which works as long as the step edits
    // paragraphs in place and does not replace them. The label texts are copied, since the first
    // ListLabels is gone before the document changes.
    std::vector<std::pair<xmlNode*, QString>> shown;
    {
        const docx::ListLabels before(*doc);
        // All w:p elements below the body are taken, including those in tables, so that numbers
        // outside the formatted range are checked too.
        for (xmlNode* p : xml::descendants(doc->body(), "p"))
            if (const docx::ListLabel* l = before.find(p)) shown.emplace_back(p, l->text);
    }
    // Without a single label the loop below would have nothing to compare and would pass without
    // proving anything.
    ASSERT_FALSE(shown.empty());
    const core::DocumentIndex index(*doc);
    BodyStepConfig config;
    config.style.list_mode = mode;
    body_style::run(*doc, index, config);
    // Computed anew, because the first reading describes the document before the step.
    const docx::ListLabels after(*doc);
    int typed = 0;
    for (const auto& [p, label] : shown) {
        // A paragraph that still has a label must show the same one as before, so items left in a
        // list may not be recounted. One without a label must begin with the old label as text.
        const docx::ListLabel* now = after.find(p);
        const QString text = docx::Paragraph(p, doc.get()).text();
        if (now) {
            EXPECT_EQ(now->text, label) << text.toStdString();
        } else {
            EXPECT_TRUE(text.startsWith(label)) << label.toStdString() << " | " << text.toStdString();
            ++typed;
        }
    }
    // The mode that keeps lists must not type any number, so each label has to come from the
    // numbering again.
    if (mode == LIST_KEEP) {
        EXPECT_EQ(typed, 0);
    }
    QTemporaryDir dir;
    testsupport::save_and_validate(*doc, dir.filePath(name), path);
}

TEST(BodyStyleLists, RealDocumentsKeepEveryVisibleNumber) {
    for (const QString& mode : {LIST_KEEP, LIST_TO_BODY})
        for (const char* name : {"num-having-numbering-part.docx", "official-notice-2020.docx"}) {
            // The trace names mode and document, because the failures themselves are reported
            // inside the helper.
            SCOPED_TRACE(QString(mode + QLatin1Char(' ') + QLatin1String(name)).toStdString());
            expect_numbers_kept(QString::fromLatin1(name), mode);
        }
}

TEST(BodyStyleApply, QuotationsTakeTheirColourWhateverTheListMode) {
    auto doc = open_body(styled("Quote", QStringLiteral("引文一段。")) + styled("CommentText", QStringLiteral("批注一段。")) +
                         para(sentence(2)));
    // Two colours that differ from the defaults and from each other, so they are written whatever
    // the runs had, and each paragraph shows which of the two it was given.
    apply_body_style(*doc, {}, {.color_hex = QStringLiteral("#111111"), .quote_color_hex = QStringLiteral("#999999")});
    const auto paragraphs = doc->paragraphs();
    EXPECT_EQ(paragraphs[0].runs()[0].color(), QStringLiteral("999999"));
    EXPECT_EQ(paragraphs[1].runs()[0].color(), QStringLiteral("999999"));
    EXPECT_EQ(paragraphs[2].runs()[0].color(), QStringLiteral("111111"));
    // A quotation that is no list item keeps its style whatever the list mode; the size
    // for quotations travels with the record but is not applied.
    EXPECT_EQ(paragraphs[0].style_name(), QStringLiteral("Quote"));
    // 24 half-points are the 12 pt of the body text.
    EXPECT_EQ(paragraphs[0].runs()[0].size_half_points(), 24);
}

TEST(BodyStyleApply, KeywordsEmphasiseWholeRuns) {
    // b and i are optional because "not set on the run" differs from "switched off"; the run under
    // test has bold switched off explicitly.
    struct Case {
        const char* what;
        QStringList keywords;
        bool bold, italic, underline;
        // expected on the run "本研究的创新点在于方法" (its own bold is off, italic on)
        std::optional<bool> b;
        std::optional<bool> i;
        bool u;
        QString color;
    };
    // A switch that is off leaves the run's own setting alone: "colour only" keeps bold off and
    // italic on. The colour is applied on any match. An empty keyword is contained in every text
    // and must count as no match. "方法。另" begins at the end of the first run and continues in the
    // second, and since each run is searched by itself, neither is emphasised.
    const std::vector<Case> cases = {
        {"all emphasis", {QStringLiteral("创新点")}, true, true, true, true, true, true, QStringLiteral("FF0000")},
        {"colour only keeps the run's own looks", {QStringLiteral("创新点")}, false, false, false, false, true, false,
         QStringLiteral("FF0000")},
        {"underline only", {QStringLiteral("方法")}, false, false, true, false, true, true, QStringLiteral("FF0000")},
        {"no match", {QStringLiteral("结论")}, true, true, true, false, true, false, QStringLiteral("000000")},
        {"empty keyword", {QString()}, true, true, true, false, true, false, QStringLiteral("000000")},
        {"keyword across two runs is not found", {QStringLiteral("方法。另")}, true, false, false, false, true, false,
         QStringLiteral("000000")},
    };
    for (const Case& c : cases) {
        auto doc = open_body(QStringLiteral("<w:p><w:r><w:rPr><w:b w:val=\"0\"/><w:i/></w:rPr>"
                                            "<w:t>本研究的创新点在于方法</w:t></w:r>"
                                            "<w:r><w:t>。另一段文字</w:t></w:r></w:p>"));
        // The keyword red differs from the record's default, so it overwrites; runs without a
        // match get the default black.
        apply_body_style(*doc, {},
                         {.keywords = c.keywords,
                          .keyword_bold = c.bold,
                          .keyword_italic = c.italic,
                          .keyword_underline = c.underline,
                          .keyword_color_hex = QStringLiteral("#ff0000")});
        // Run 0 must still hold its whole text: a keyword emphasises the run it stands in and does
        // not cut it into pieces.
        const auto runs = doc->paragraphs()[0].runs();
        EXPECT_EQ(runs[0].text(), QStringLiteral("本研究的创新点在于方法")) << c.what;  // never split
        EXPECT_EQ(runs[0].bold(), c.b) << c.what;
        EXPECT_EQ(runs[0].italic(), c.i) << c.what;
        EXPECT_EQ(runs[0].underline(), c.u) << c.what;
        EXPECT_EQ(runs[0].color(), c.color) << c.what;
        // The other run holds no keyword of these cases and keeps the body look.
        EXPECT_EQ(runs[1].bold(), std::nullopt) << c.what;
        EXPECT_EQ(runs[1].color(), QStringLiteral("000000")) << c.what;
    }
}

// ---- real documents --------------------------------------------------------------

TEST(BodyStyleCorpus, DefaultRecordsLeaveValidDocumentsWithTheirTextAndMedia) {
    // Without the sample documents the test is skipped and does not pass silently.
    const QStringList files = testsupport::corpus_files();
    if (files.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    int styled_files = 0;
    testsupport::for_each_document(files, [&](const QString& in, const QString& out) {
        auto doc = docx::Document::open(in);
        // Texts, tables and media are recorded before formatting and compared with the saved
        // result, so any loss in styling or in saving shows up.
        const QStringList paragraphs = testsupport::paragraph_texts(*doc);
        const QStringList tables = testsupport::table_texts(*doc);
        const auto media = testsupport::media_parts(*doc);
        // As the batch does: style only when there is body text.
        const size_t body = collect_body_paragraphs(*doc, {}).size();
        if (body == 0) {
            // A document without body text must fail with the usual message. The return ends the
            // work on this document alone, and the others still run.
            EXPECT_EQ(error_of([&] { apply_body_style(*doc, {}, {}); }),
                      QStringLiteral("当前范围未识别到可修改正文"));
            return;
        }
        // The formatter's count has to equal what the collector found for the same default range,
        // which ties the two together on real documents.
        EXPECT_EQ(apply_body_style(*doc, {}, {}), static_cast<int>(body));
        ++styled_files;
        auto saved = testsupport::save_and_validate(*doc, out, in);
        // The comparison uses the document that comes back from saving, not the one in memory. No
        // number may be typed into a paragraph either, since the default record keeps lists.
        EXPECT_EQ(testsupport::paragraph_texts(*saved), paragraphs);
        EXPECT_EQ(testsupport::table_texts(*saved), tables);
        EXPECT_EQ(testsupport::media_parts(*saved), media);
    });
    // Documents without body text leave early, so a recogniser that found nothing anywhere would
    // pass each check above. Requiring more than half of the files to be styled rules that out.
    EXPECT_GT(styled_files, static_cast<int>(files.size()) / 2);
}

TEST(BodyStyleCorpus, RenderedPageBreaksOfAWordProcessorGiveThePages) {
    const QString path = testsupport::corpus_file(QStringLiteral("par-rendered-page-breaks.docx"));
    if (path.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    auto doc = docx::Document::open(path);
    // One rendered break in the second paragraph, two in each of the last two.
    EXPECT_EQ(_collect_paragraph_pages(*doc), (std::vector<PageSpan>{{1, 1}, {1, 2}, {2, 4}, {4, 6}}));
    // Page 2 is where the second paragraph ends and the third begins, so both are selected.
    EXPECT_EQ(positions(collect_body_paragraph_entries(*doc, {.mode = RANGE_PAGES, .page_start = 2, .page_end = 2})),
              (std::vector<int>{1, 2}));
    // The third paragraph ends on page 4, so the last one, which runs from 4 to 6, is alone in
    // touching pages 5 and 6.
    EXPECT_EQ(positions(collect_body_paragraph_entries(*doc, {.mode = RANGE_PAGES, .page_start = 5, .page_end = 6})),
              (std::vector<int>{3}));
}

}  // namespace
