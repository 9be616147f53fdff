/*
 * Checks how paragraphs of a Word document are recognised as headings and how heading formatting
 * is written into them. The builders para, styled and looks assemble paragraph markup, open_body
 * turns it into a document, and a DocumentIndex over that document supplies roles, levels and
 * detected headings. The formatter is then driven at several depths: text predicates, _apply_style
 * on one paragraph, format_single with given indices, format_document without an index, and run
 * with an index built beforehand. Paragraph indices count body paragraphs from 0 in the order the
 * builders are concatenated, so inserting one shifts those after it.
 */
#include "core/document_index.h"
#include "core/heading_formatter.h"
#include "docx/document.h"
#include "docx/xml.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace core;
using HL = HeadingLevel;
namespace xml = docx::xml;

// A paragraph with one run; `ppr` and `rpr` are inner markup of w:pPr and w:rPr.
QString para(const QString& text, const QString& ppr = {}, const QString& rpr = {}) {
    // The text goes in unescaped, so a caller must not pass raw "<" or "&". Empty ppr or rpr
    // leaves the whole element out instead of writing an empty one; tests that expect rpr_if_any()
    // to be null for an untouched run depend on this. xml:space="preserve" keeps leading and
    // trailing blanks, which the trimming and blank paragraph cases need.
    QString p = QStringLiteral("<w:p>");
    if (!ppr.isEmpty()) p += QStringLiteral("<w:pPr>") + ppr + QStringLiteral("</w:pPr>");
    p += QStringLiteral("<w:r>");
    if (!rpr.isEmpty()) p += QStringLiteral("<w:rPr>") + rpr + QStringLiteral("</w:rPr>");
    return p + QStringLiteral("<w:t xml:space=\"preserve\">") + text + QStringLiteral("</w:t></w:r></w:p>");
}

// Gives the run no direct properties, so the style id is the one formatting hint that the
// paragraph carries.
QString styled(const QString& style_id, const QString& text) {
    return para(text, QStringLiteral("<w:pStyle w:val=\"%1\"/>").arg(style_id));
}

// Size in points and bold on/off as direct run properties.
QString looks(const QString& text, std::optional<double> pt, std::optional<bool> bold, const QString& ppr = {}) {
    // Both options have three states for a test: absent writes no element, while bold false writes
    // an explicit w:b with value 0, which is not the same as leaving bold unset.
    QString rpr;
    if (bold) rpr += *bold ? QStringLiteral("<w:b/>") : QStringLiteral("<w:b w:val=\"0\"/>");
    // w:sz counts half points, so 22 pt becomes 44 and 10.5 pt becomes 21.
    if (pt) rpr += QStringLiteral("<w:sz w:val=\"%1\"/>").arg(qRound(*pt * 2));
    return para(text, ppr, rpr);
}

std::unique_ptr<docx::Document> open_body(const QString& body) {
    return docx::Document::open_bytes(testsupport::make_docx(body), QStringLiteral("headings.docx"));
}

// Level → the indices detected at that level.
std::map<HL, std::vector<int>> indices_of(const HeadingDetection& d) {
    // A key is created in the result when its first index is pushed, so a level that was detected
    // with an empty list does not appear at all. Expected maps therefore list just the levels that
    // have headings.
    std::map<HL, std::vector<int>> out;
    for (const auto& [level, items] : d)
        for (const auto& item : items) out[level].push_back(item.first);
    return out;
}

// Several patterns can fit the start of one text, and the longest number has to win: "1.1.1 国内现状"
// also begins like "1.1" and "1." but must give H3. The rows also fix near misses: "（一）" is H2
// while "（1）" is nothing, "A." is H5 while "a." and "Ab." are nothing, and "1x2" shows that the
// dot must be a real dot. Digits from other scripts count as digits, and "1.5倍行距设置" shows that no
// space is needed after the number.
TEST(HeadingNumbering, DeeperPatternsWinAndMatchAtTheStartOnly) {
    const std::vector<std::pair<const char*, std::optional<HL>>> cases = {
        {"第一章 绪论", HL::H1},       {"1.1 研究背景", HL::H2},     {"1.1.1 国内现状", HL::H3},
        {"（一）概述", HL::H2},        {"(二)方法", HL::H2},         {"一、总则", HL::H1},
        {"① 数据", std::nullopt},      {"A. 附录", HL::H5},          {"B、附件", HL::H5},
        {"a. 说明", std::nullopt},     {"1.5倍行距设置", HL::H2},    {"2024年工作总结", std::nullopt},
        {"第12章 结论", HL::H1},       {"第3节 小结", HL::H2},       {"第十节 其他", HL::H2},
        {"1、引言", HL::H1},           {"2. 方法", HL::H1},          {"3）结果", std::nullopt},
        {"4) 讨论", std::nullopt},     {"1.2.3.4 深层", HL::H4},     {"1.2.3.4.5 更深", HL::H5},
        {"（1）方法", std::nullopt},   {"(2) 方法", std::nullopt},   {"⑳ 末项", std::nullopt},
        {"a) 说明", std::nullopt},     {"b．说明", std::nullopt},    {"w.show();", std::nullopt},
        {"１.２ 全角数字", HL::H2},     {"٣.٤ 其他数字", HL::H2},     {"1x2 不是编号", std::nullopt},
        {"见 1.1 节", std::nullopt},   {"⑤ 第五", std::nullopt},     {"Ab. 小写", std::nullopt},
        {"第１章 全角", HL::H1},
    };
    for (const auto& [text, level] : cases)
        EXPECT_EQ(HeadingFormatter::_match_numbered_level(QString::fromUtf8(text)), level) << text;
}

TEST(HeadingNumbering, BodyLikeTextIsLongOrEndsWithAFullStop) {
    const QString hundred = QString(100, QChar(0x4E2D));
    // 60 characters outside the basic plane: 120 UTF-16 units, still short.
    QString astral;
    for (int i = 0; i < 60; ++i) astral += QString::fromUcs4(U"\U00020000", 1);
    // The first two rows pin the length limit: 100 characters still pass as a heading, 101 do not.
    // Both the Chinese and the Latin full stop mark body text at the end, whereas the dot inside
    // "1.1 背景" does not.
    const std::vector<std::pair<QString, bool>> cases = {
        {hundred, false},
        {hundred + QStringLiteral("文"), true},
        {QStringLiteral("结论。"), true},
        {QStringLiteral("Conclusion."), true},
        {QStringLiteral("1.1 背景"), false},
        {astral, false},
    };
    for (const auto& [text, body] : cases) EXPECT_EQ(HeadingFormatter::_is_body_like_text(text), body) << text.size();
}

// Covers the order of the hints within one document. Paragraph 1 is styled Heading1 but numbered
// 1.1, and the number wins with H2. Paragraph 2 has no number, so its style gives H3. Paragraph 3
// has a heading style but ends in a full stop and is dropped. Paragraph 6 is large and bold, which
// does not count here because numbered headings exist.
TEST(HeadingDetection, NumberingOutranksStyleAndOutlineLevelsAndTablesAreNotCounted) {
    // The cell text "1.1 表内" would be H2 if it were read. Counting it would also move each later
    // paragraph up by one, so the expected 4 and 8 would fail as well.
    const QString table = QStringLiteral("<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>") +
                          para(QStringLiteral("1.1 表内")) + QStringLiteral("</w:tc></w:tr></w:tbl>");
    // The first text starts with an ideographic space and ends with a plain one. Its number must
    // still be found at the start, and the stored text must come back without either blank.
    auto doc = open_body(para(QStringLiteral("\u3000第一章 绪论 ")) +                  // 0
                         styled(QStringLiteral("Heading1"), QStringLiteral("1.1 样式一但编号二")) +  // 1
                         styled(QStringLiteral("Heading3"), QStringLiteral("方法")) +  // 2
                         styled(QStringLiteral("Heading1"), QStringLiteral("这是一个句子。")) +  // 3
                         table +
                         para(QStringLiteral("大纲级别"), QStringLiteral("<w:outlineLvl w:val=\"1\"/>")) +  // 4
                         para(QStringLiteral("大纲九级"), QStringLiteral("<w:outlineLvl w:val=\"8\"/>")) +  // 5
                         looks(QStringLiteral("粗体但有编号文档"), 22, true) +  // 6
                         para(QStringLiteral("   ")) +                          // 7
                         para(QStringLiteral("A. 附录")));                      // 8
    // w:outlineLvl counts from 0, so the value 1 on paragraph 4 means H2, and the value 8 on
    // paragraph 5 lies beyond the five heading levels and gives nothing.
    const HeadingDetection d = DocumentIndex(*doc).headings();
    // Detection returns an entry for each of the five levels even when one has no headings. The
    // at(HL::H4) call below relies on that, since at() throws on a missing key.
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(indices_of(d), (std::map<HL, std::vector<int>>{
                                 {HL::H1, {0}}, {HL::H2, {1, 4}}, {HL::H3, {2}}, {HL::H5, {8}}}));
    EXPECT_EQ(d.at(HL::H1).front().second, QStringLiteral("第一章 绪论"));
    EXPECT_TRUE(d.at(HL::H4).empty());
}

// Candidates are ranked by size, then bold, then indent, and the level follows from the rank and
// from how many candidates there are, not from the size itself. A lone 12 pt line becomes H1, two
// candidates give H1 and H3, three give H1, H1 and H4, and five give H1, H2, H3, H4 and H4.
TEST(HeadingDetection, WithoutNumberingCandidatesAreSpreadOverTheLevelsByTheirLooks) {
    struct Case {
        const char* what;
        QString body;
        std::map<HL, std::vector<int>> expected;
    };
    const std::vector<Case> cases = {
        {"three candidates",
         looks(QStringLiteral("甲"), 22, true) + looks(QStringLiteral("乙"), 16, true) +
             looks(QStringLiteral("丙"), 12, false),
         {{HL::H1, {0, 1}}, {HL::H4, {2}}}},
        {"one candidate", para(QStringLiteral("正文")) + looks(QStringLiteral("唯一"), 12, false), {{HL::H1, {1}}}},
        // Equal sizes: bold first, then the smaller indent; no size counts as 0.
        {"tie breaks",
         looks(QStringLiteral("甲"), 16, false) +
             looks(QStringLiteral("乙"), 16, false, QStringLiteral("<w:ind w:left=\"400\"/>")) +
             looks(QStringLiteral("丙"), 16, true) + looks(QStringLiteral("丁"), 12, false) +
             looks(QStringLiteral("戊"), std::nullopt, true),
         {{HL::H1, {2}}, {HL::H2, {0}}, {HL::H3, {1}}, {HL::H4, {3, 4}}}},
        // A hanging indent is negative and ranks before no indent.
        {"hanging indent",
         looks(QStringLiteral("甲"), 14, false) +
             looks(QStringLiteral("乙"), 14, false, QStringLiteral("<w:ind w:left=\"0\" w:hanging=\"200\"/>")),
         {{HL::H1, {1}}, {HL::H3, {0}}}},
        // Bold needs every run that sets it to set it on; long text is no candidate.
        {"mixed bold and long text",
         QStringLiteral("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>半</w:t></w:r><w:r><w:rPr><w:b w:val=\"0\"/>"
                        "</w:rPr><w:t>粗</w:t></w:r><w:r><w:t>体</w:t></w:r></w:p>") +
             looks(QString(60, QChar(0x957F)), 30, true) + para(QStringLiteral("无格式")),
         {}},
        {"bold set on one run only",
         QStringLiteral("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>粗</w:t></w:r><w:r><w:t>体</w:t></w:r></w:p>"),
         {{HL::H1, {0}}}},
    };
    for (const Case& c : cases) {
        auto doc = open_body(c.body);
        auto got = indices_of(DocumentIndex(*doc).headings());
        std::erase_if(got, [](const auto& kv) { return kv.second.empty(); });
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// The six bold 16 pt phrases would each qualify by their looks, as in the test above, but a single
// "1. 引言" is enough to rule that method out. Heading styles are a separate hint and keep working,
// so paragraph 1 is still H2.
TEST(HeadingDetection, OneNumberedHeadingSwitchesOffDetectionByLooks) {
    QString body = para(QStringLiteral("1. 引言")) + styled(QStringLiteral("Heading2"), QStringLiteral("样式标题"));
    for (int i = 0; i < 6; ++i) body += looks(QStringLiteral("粗体短句%1").arg(i), 16, true);
    auto doc = open_body(body);
    auto got = indices_of(DocumentIndex(*doc).headings());
    std::erase_if(got, [](const auto& kv) { return kv.second.empty(); });
    EXPECT_EQ(got, (std::map<HL, std::vector<int>>{{HL::H1, {0}}, {HL::H2, {1}}}));
}

// Local names of the element children, restricted to `names`, in document order.
std::vector<std::string> order_of(const xmlNode* parent, const std::set<std::string>& names) {
    // Filtering by name lets a test state the order of the children it cares about without listing
    // the rest. A missing child shortens the result and a duplicate lengthens it, so comparing
    // with the expected vector catches both. The order inside `names` has no effect because it is
    // a set.
    std::vector<std::string> out;
    for (xmlNode* c : xml::element_children(parent))
        if (names.count(std::string(xml::local_name(c)))) out.emplace_back(xml::local_name(c));
    return out;
}

// The children of w:pPr and w:rPr form a fixed sequence in the WordprocessingML schema, so new
// elements must be inserted between existing ones, not appended. The starting markup has w:ind and
// w:u in places where a plain append would end up on the wrong side of them.
TEST(HeadingFormatting, StyleIsWrittenAsDirectFormattingInSchemaOrder) {
    // Existing properties on both sides of the ones the engine writes.
    auto doc = open_body(
        QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:ind w:firstLine=\"0\"/>"
                       "<w:outlineLvl w:val=\"0\"/><w:rPr><w:u w:val=\"single\"/></w:rPr></w:pPr>"
                       "<w:r><w:rPr><w:rStyle w:val=\"X\"/><w:u w:val=\"single\"/></w:rPr><w:t>绪论</w:t></w:r>"
                       "<w:hyperlink r:id=\"rId9\"><w:r><w:t>链接</w:t></w:r></w:hyperlink></w:p>"));
    // Each value is chosen so that a skipped property shows up: the paragraph starts with no
    // spacing or alignment, and the run starts with no font, size, bold, italic or colour.
    HeadingStyle style;
    style.font_name = QStringLiteral("宋体");
    style.font_size = 15;
    style.bold = false;
    style.italic = true;
    style.color_name = QStringLiteral("深蓝");
    style.alignment = QStringLiteral("两端对齐");
    style.space_before = 7.5;
    style.space_after = 3;
    style.line_spacing = 1.25;
    docx::Paragraph p = doc->paragraphs().at(0);
    HeadingFormatter::_apply_style(p, style);

    EXPECT_EQ(p.alignment(), QStringLiteral("both"));
    EXPECT_EQ(p.space_before_pt(), 7.5);
    EXPECT_EQ(p.space_after_pt(), 3);
    EXPECT_EQ(p.line_spacing_multiple(), 1.25);
    EXPECT_EQ(p.style_id(), QStringLiteral("Heading1"));
    EXPECT_EQ(p.outline_level(), 0);
    // w:spacing has to land before the existing w:ind and w:jc after it, while w:outlineLvl and
    // the paragraph mark's w:rPr stay behind both.
    EXPECT_EQ(order_of(p.ppr_if_any(), {"pStyle", "spacing", "ind", "jc", "outlineLvl", "rPr"}),
              (std::vector<std::string>{"pStyle", "spacing", "ind", "jc", "outlineLvl", "rPr"}));

    docx::Run run = p.runs().at(0);
    EXPECT_FALSE(run.font_name());  // a Chinese font sets the East Asian font only
    EXPECT_EQ(run.east_asia_font(), QStringLiteral("宋体"));
    EXPECT_EQ(run.size_pt(), 15);
    EXPECT_EQ(run.bold(), false);
    EXPECT_EQ(run.italic(), true);
    EXPECT_EQ(run.color(), QStringLiteral("002080"));
    // "b" is expected although style.bold is false: switching bold off writes an element, which is
    // needed to override a bold heading style. The existing w:u must remain last, behind the newly
    // written w:color and w:sz.
    EXPECT_EQ(order_of(run.rpr_if_any(), {"rStyle", "rFonts", "b", "i", "color", "sz", "u"}),
              (std::vector<std::string>{"rStyle", "rFonts", "b", "i", "color", "sz", "u"}));

    // The run inside the hyperlink is not a direct run and stays untouched.
    const xmlNode* link_run = xml::descendants(xml::child(p.element(), "hyperlink"), "r").at(0);
    EXPECT_EQ(xml::child(link_run, "rPr"), nullptr);
}

// "自动" and "黑色" are defaults: they give uncoloured text its look ("自动" as w:val
// "auto", never 000000) but never overwrite a colour the author chose; a colour the
// user picked colours every run; a name outside the table leaves the colour alone.
TEST(HeadingFormatting, DefaultColoursKeepChosenColoursAndNamesOutsideTheTablesLeaveTheParagraphAlone) {
    struct Case {
        const char* colour;
        const char* alignment;
        const char* run_rpr;   // the run's colour before
        const char* expected;  // its w:color w:val afterwards, or null for none
        std::optional<QString> jc;
    };
    // The first three rows separate the cases for "自动": a chosen 123456 stays, no colour becomes
    // auto, and an explicit 000000 is treated like a default and also becomes auto. "居中对齐" is not
    // a known alignment name, unlike "居中", so that row keeps the right alignment it started with.
    // Empty names change neither property.
    const std::vector<Case> cases = {
        {"自动", "居中", "<w:color w:val=\"123456\"/>", "123456", QStringLiteral("center")},
        {"自动", "居中", "", "auto", QStringLiteral("center")},
        {"自动", "居中", "<w:color w:val=\"000000\"/>", "auto", QStringLiteral("center")},
        {"黑色", "居中", "<w:color w:val=\"FF0000\"/>", "FF0000", QStringLiteral("center")},
        {"黑色", "居中", "", "000000", QStringLiteral("center")},
        {"红色", "左对齐", "<w:color w:val=\"123456\"/>", "FF0000", QStringLiteral("left")},
        {"粉色", "居中对齐", "<w:color w:val=\"123456\"/>", "123456", QStringLiteral("right")},
        {"", "", "", nullptr, QStringLiteral("right")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.colour) + " on " + c.run_rpr);
        // The paragraph starts right aligned, a value that no row asks for, so "right" afterwards
        // proves that the alignment was left alone.
        auto doc = open_body(para(QStringLiteral("1. 引言"), QStringLiteral("<w:jc w:val=\"right\"/>"),
                                  QString::fromUtf8(c.run_rpr)));
        HeadingStyle style;
        style.color_name = QString::fromUtf8(c.colour);
        style.alignment = QString::fromUtf8(c.alignment);
        HeadingFormatter::_apply_style(doc->paragraphs().at(0), style);
        const auto written = xml::child_val(doc->paragraphs().at(0).runs().at(0).rpr_if_any(), "color");
        // A null `expected` must become nullopt. Passing it through fromUtf8 would give an empty
        // string instead, which would not match a missing w:color.
        EXPECT_EQ(written, c.expected ? std::optional(QString::fromUtf8(c.expected)) : std::nullopt);
        EXPECT_EQ(doc->paragraphs().at(0).alignment(), c.jc) << c.alignment;
    }
}

// The "西文字体" of a level: "保持原样" leaves Latin text in its font (Times New Roman
// stays beside the heading's 黑体); a name sets the Latin slots and drops theme fonts.
TEST(HeadingFormatting, LatinFontIsKeptUnlessTheLevelNamesOne) {
    struct Case {
        const char* latin;
        const char* run_fonts;
        const char* expected;
    };
    // An empty name behaves like "保持原样": the theme attribute survives and just the East Asian font
    // is added. Naming Arial must remove both theme attributes, because Word prefers a theme font
    // over w:ascii and w:hAnsi when both are present, and the new name would have no effect.
    const std::vector<Case> cases = {
        {"保持原样", "w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"",
         "<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:eastAsia=\"黑体\"/>"},
        {"", "w:asciiTheme=\"majorHAnsi\"", "<w:rFonts w:asciiTheme=\"majorHAnsi\" w:eastAsia=\"黑体\"/>"},
        {"Arial", "w:asciiTheme=\"majorHAnsi\" w:hAnsiTheme=\"majorHAnsi\" w:eastAsia=\"宋体\"",
         "<w:rFonts w:eastAsia=\"黑体\" w:ascii=\"Arial\" w:hAnsi=\"Arial\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latin);
        auto doc = open_body(para(QStringLiteral("1. Introduction 引言"), {},
                                  QStringLiteral("<w:rFonts %1/>").arg(QString::fromUtf8(c.run_fonts))));
        // font_name keeps its default, which is where the 黑体 in each expected string comes from.
        HeadingStyle style;
        style.latin_font_name = QString::fromUtf8(c.latin);
        HeadingFormatter::_apply_style(doc->paragraphs().at(0), style);
        // The comparison is on serialized text, so attribute order matters too. In the Arial row
        // w:eastAsia already existed and keeps its place, while w:ascii and w:hAnsi are new and
        // follow it.
        EXPECT_EQ(xml::serialize(xml::child(doc->paragraphs().at(0).runs().at(0).rpr_if_any(), "rFonts")).toStdString(),
                  c.expected);
    }
}

// Clearing a level's style skips that level but does not hide its headings from detection. The
// document has two chapters (0 and 5) and three sections (1, 3 and 6), so the count is 2 while H2
// has no style and 5 once it has one again.
TEST(HeadingFormatting, LevelsWithoutAStyleAreNeitherFormattedNorCounted) {
    auto doc = open_body(para(QStringLiteral("第一章 总论")) + para(QStringLiteral("1.1 甲")) +
                         para(QStringLiteral("正文。")) + para(QStringLiteral("1.2 乙")) +
                         para(QStringLiteral("正文。")) + para(QStringLiteral("第二章 分论")) +
                         para(QStringLiteral("2.1 丙")) + para(QStringLiteral("正文内容。")));
    HeadingConfig config;
    config.set_style(HL::H2, std::nullopt);
    EXPECT_EQ(HeadingFormatter::format_document(*doc, config), 2);
    // This list is fetched once and read again after the second format_document call. The new 16
    // pt size is visible through it, so these objects act as views of the document and not as
    // snapshots.
    const auto paragraphs = doc->paragraphs();
    EXPECT_EQ(paragraphs[0].runs()[0].size_pt(), 22);
    EXPECT_EQ(paragraphs[5].runs()[0].size_pt(), 22);
    // A null rPr is the strict check here: the run was not given even an empty property element.
    // The list holds the skipped sections as well as the body text.
    for (int i : {1, 2, 3, 4, 6, 7}) EXPECT_EQ(paragraphs[static_cast<size_t>(i)].runs()[0].rpr_if_any(), nullptr) << i;

    // Runs on the document already formatted above, so the 22 pt chapters must be recognised again
    // and counted a second time.
    config = HeadingConfig{};
    EXPECT_EQ(HeadingFormatter::format_document(*doc, config), 5);
    EXPECT_EQ(paragraphs[1].runs()[0].size_pt(), 16);
    EXPECT_EQ(paragraphs[1].line_spacing_multiple(), 1.5);
}

// format_single trusts the levels it is given: "甲" and "丙" carry no number or style and are still
// formatted. With three paragraphs, the index 3 is one past the end, and 3, -1 and 99 are passed
// over without being counted, which leaves 2. Paragraph 1 is in no list and stays bare.
TEST(HeadingFormatting, FormatSinglePassesOverIndicesThatDoNotExist) {
    auto doc = open_body(para(QStringLiteral("甲")) + para(QStringLiteral("乙")) + para(QStringLiteral("丙")));
    HeadingConfig config;
    const HeadingIndices indices = {{HL::H1, {0, 3, -1}}, {HL::H5, {2, 99}}};
    EXPECT_EQ(HeadingFormatter::format_single(*doc, config, indices), 2);
    const auto paragraphs = doc->paragraphs();
    EXPECT_EQ(paragraphs[0].runs()[0].size_pt(), 22);
    EXPECT_EQ(paragraphs[1].runs()[0].rpr_if_any(), nullptr);
    EXPECT_EQ(paragraphs[2].runs()[0].size_pt(), 10.5);
}

// A level outside the enum must not reach past the five stored styles. Both the getter and the
// setter fall back to h5: 9 reads the 10.5 pt of level five, and clearing 9 clears h5 but not h4.
TEST(HeadingConfigLevels, UnknownLevelsReadAndWriteTheFifth) {
    HeadingConfig config;
    const auto beyond = static_cast<HL>(9);
    EXPECT_EQ(config.get_style(beyond)->font_size, 10.5);
    config.set_style(beyond, std::nullopt);
    EXPECT_FALSE(config.h5.has_value());
    EXPECT_TRUE(config.h4.has_value());
}



// The body paragraphs the index reads as headings, with their levels: text → level.
std::map<QString, int> headings_of(const QString& body) {
    // The document is declared before the index and so is destroyed after it. The result is keyed
    // by text, so two headings with the same text would collapse into one entry with the later
    // level; bodies passed in need distinct heading texts.
    auto doc = open_body(body);
    const DocumentIndex index(*doc);
    std::map<QString, int> out;
    for (const IndexedParagraph& item : index.paragraphs())
        if (item.role == Role::HEADING) out[item.text] = item.level;
    return out;
}

QString paras(std::initializer_list<const char*> texts) {
    QString out;
    for (const char* t : texts) out += para(QString::fromUtf8(t));
    return out;
}


// The three predicates are independent, and one text can satisfy two of them: "w.show();" is code
// and also ends like a sentence. A bracketed number counts as a list marker at the start, not at
// the end, so "系统设计（二）" is free of all three. "e.g. 例子" begins with a letter and a dot but is no
// marker. A closing colon does not settle the matter: the five characters of "研究内容：" are no
// sentence, the 23 of the last row are.
TEST(HeadingRecognition, ListMarkersCodeAndSentencesAreNoHeadingNumbers) {
    struct Case {
        const char* text;
        bool list_marker;
        bool code;
        bool ends_sentence;
    };
    const std::vector<Case> cases = {
        {"1）语言", true, false, false},          {"1) 语言", true, false, false},
        {"①分点", true, false, false},           {"③ 第三点", true, false, false},
        {"（1）研究方法", true, false, false},    {"(12) 方法", true, false, false},
        {"a) 说明", true, false, false},          {"a．说明", true, false, false},
        {"a. 说明", true, false, false},          {"e.g. 例子", false, false, false},
        {"w.show();", false, true, true},        {"int main() {", false, true, false},
        {"}", false, true, false},               {"x = y + 1", false, true, false},
        {"p->next", false, true, false},         {"std::vector<int> v", false, true, false},
        {"#include <QtWidgets>", false, true, false}, {"app.exec()", false, true, false},
        {"1.1 研究背景", false, false, false},    {"Introduction", false, false, false},
        {"第一章 绪论（上）", false, false, false}, {"系统设计（二）", false, false, false},
        {"结论。", false, false, true},           {"为什么？", false, false, true},
        {"注意！", false, false, true},           {"如下；", false, false, true},
        {"研究内容：", false, false, false},
        {"本章介绍系统的总体设计与各模块的具体实现方式：", false, false, true},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(HeadingFormatter::_is_list_marker(text), c.list_marker) << c.text;
        EXPECT_EQ(HeadingFormatter::_reads_as_code(text), c.code) << c.text;
        EXPECT_EQ(HeadingFormatter::_ends_sentence(text), c.ends_sentence) << c.text;
        // The implication runs one way. Code and sentences must be body-like, but body-like text
        // need not be either, because length alone is enough.
        if (c.code || c.ends_sentence) {
            EXPECT_TRUE(HeadingFormatter::_is_body_like_text(text)) << c.text;
        }
    }
}

// A marker is split so that siblings can be compared: the pattern names the kind of number, the
// prefix is all but its last part, and the number is that last part. "3.1.4 细节" gives "1.1.1",
// "3.1." and 4. Half-width and full-width brackets share one pattern, while "2." and "2、" have
// different ones. The prefix keeps the characters as typed, so "１.２" gives "１." even though its
// pattern is "1.1".
TEST(HeadingRecognition, NumberedMarkersReadTheirPatternAndNumber) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* prefix;
        int number;
    };
    const std::vector<Case> cases = {
        {"第十二章 结论", "第X章", "", 12}, {"第3节 小结", "第X节", "", 3},   {"二十一、其他", "一、", "", 21},
        {"（三）目录", "（一）", "", 3},    {"(十)附则", "（一）", "", 10},   {"2. 方法", "1.", "", 2},
        {"2、方法", "1、", "", 2},          {"1.2 背景", "1.1", "1.", 2},     {"3.1.4 细节", "1.1.1", "3.1.", 4},
        {"１.２ 全角", "1.1", "１.", 2},    {"C. 附录", "A.", "", 3},
    };
    for (const Case& c : cases) {
        const auto m = HeadingFormatter::_numbered_marker(QString::fromUtf8(c.text));
        // The checks below dereference the marker, so a missing one has to end the test here.
        ASSERT_TRUE(m) << c.text;
        EXPECT_EQ(m->pattern, QString::fromUtf8(c.pattern)) << c.text;
        EXPECT_EQ(m->prefix, QString::fromUtf8(c.prefix)) << c.text;
        EXPECT_EQ(m->number, c.number) << c.text;
    }
    for (const char* none : {"1）语言", "①分点", "（1）方法", "a) 说明", "2024年", "见 1.1 节"})
        EXPECT_FALSE(HeadingFormatter::_numbered_marker(QString::fromUtf8(none))) << none;
}

TEST(HeadingRecognition, DocumentsReadAsTheirAuthorsMeantThem) {
    struct Case {
        const char* what;
        QString body;
        std::map<QString, int> expected;
        // How many paragraphs carry a heading number but were judged not to be headings. Texts
        // already ruled out as list markers, code or sentences are not included.
        int unsure;
    };
    // These cases need the surrounding paragraphs, not just the number. In "chapters around a
    // numbered list" the second "1." to "3." follow one another with no text between them and are
    // taken as a list, while the outer 1, 2, 3 continues around them; that gives three headings
    // and three unsure ones. "5.4" and "5.5" are refused after "1.1" and "1.2" because their group
    // does not start at one, yet "第三章" is accepted when it is the first of its kind. One sentence
    // among siblings disqualifies the whole group: "（一）" and "（三）" become unsure.
    const std::vector<Case> cases = {
        {"list markers under a chapter",
         paras({"一、总则", "正文。", "1）语言", "正文。", "①分点", "正文。", "③第三点", "正文。", "（1）小项", "正文。",
                "a) 小点", "正文。", "二、附则", "正文。"}),
         {{QStringLiteral("一、总则"), 1}, {QStringLiteral("二、附则"), 1}}, 0},
        {"a code line among headings",
         paras({"1. 引言", "正文。", "w.show();", "return a.exec();", "2. 实现", "正文。"}),
         {{QStringLiteral("1. 引言"), 1}, {QStringLiteral("2. 实现"), 1}}, 0},
        {"siblings with a front-matter word",
         paras({"一、论文结构", "论文由以下部分组成。", "（一）封面", "封面写题目。", "（二）摘要", "摘要写要点。",
                "（三）目录", "目录列章节。"}),
         {{QStringLiteral("一、论文结构"), 1}, {QStringLiteral("（一）封面"), 2}, {QStringLiteral("（二）摘要"), 2},
          {QStringLiteral("（三）目录"), 2}},
         0},
        {"one sibling ends a sentence: none of them",
         paras({"（一）背景", "正文。", "（二）本研究的意义在于此。", "正文。", "（三）方法", "正文。"}), {}, 2},
        {"an attachment list after a colon",
         paras({"一、通知事项", "请按时提交。", "附件：", "1.《学生信息登记表》", "2.《毕业论文登记表》", "二、其他", "正文。"}),
         {{QStringLiteral("一、通知事项"), 1}, {QStringLiteral("二、其他"), 1}}, 2},
        {"short items in a row",
         paras({"课程内容如下", "1. 概述", "2. 原理", "3. 应用", "以上为全部内容。"}), {}, 3},
        {"numbers that do not begin at one after others of their pattern",
         paras({"1.1 概述", "正文。", "1.2 原理", "正文。", "5.4 动力电池", "正文。", "5.5 总结", "正文。"}),
         {{QStringLiteral("1.1 概述"), 2}, {QStringLiteral("1.2 原理"), 2}}, 2},
        {"one chapter of a larger work", paras({"第三章 系统设计", "正文。", "3.1 总体结构", "正文。", "3.2 模块", "正文。"}),
         {{QStringLiteral("第三章 系统设计"), 1}, {QStringLiteral("3.1 总体结构"), 2}, {QStringLiteral("3.2 模块"), 2}}, 0},
        {"chapters around a numbered list",
         paras({"1. 引言", "正文。", "1. 采集", "2. 清洗", "3. 存储", "2. 方法", "正文。", "3. 结果", "正文。"}),
         {{QStringLiteral("1. 引言"), 1}, {QStringLiteral("2. 方法"), 1}, {QStringLiteral("3. 结果"), 1}}, 3},
        {"chapters, articles and items of regulations",
         paras({"第一章 总则", "第一条 为规范管理，制定本办法。", "第二条 本办法适用于全校。", "第二章 组织",
                "第三条 学校成立领导小组。", "（一）制定政策；", "（二）监督检查。"}),
         {{QStringLiteral("第一章 总则"), 1}, {QStringLiteral("第二章 组织"), 1}}, 0},
        {"a styled heading ending in a colon; a styled sentence",
         styled(QStringLiteral("Heading2"), QStringLiteral("研究内容：")) +
             styled(QStringLiteral("Heading2"), QStringLiteral("本节给出了系统的全部实现细节。")) +
             styled(QStringLiteral("Heading2"), QStringLiteral("w.show();")),
         {{QStringLiteral("研究内容："), 2}}, 0},
    };
    for (const Case& c : cases) {
        auto doc = open_body(c.body);
        // The index is kept in a variable here, instead of calling headings_of, because
        // unsure_headings() has to be read from the same index.
        const DocumentIndex index(*doc);
        std::map<QString, int> got;
        for (const IndexedParagraph& item : index.paragraphs())
            if (item.role == Role::HEADING) got[item.text] = item.level;
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_EQ(index.unsure_headings(), c.unsure) << c.what;
    }
}

// The misapplied Heading3 must neither move "1.2 意义" to level 3 nor pull its siblings there. This
// is the style and number conflict seen from within a group of siblings.
TEST(HeadingRecognition, SiblingsOfOnePatternShareTheirLevelWhateverTheirStyles) {
    // "1.1" styled Heading 3 by mistake goes with its siblings; the level comes from the number.
    const auto got = headings_of(para(QStringLiteral("1. 绪论")) + para(QStringLiteral("正文。")) +
                                 para(QStringLiteral("1.1 背景")) + para(QStringLiteral("正文。")) +
                                 styled(QStringLiteral("Heading3"), QStringLiteral("1.2 意义")) +
                                 para(QStringLiteral("正文。")) + para(QStringLiteral("1.3 方法")) +
                                 para(QStringLiteral("正文。")));
    EXPECT_EQ(got, (std::map<QString, int>{{QStringLiteral("1. 绪论"), 1},
                                           {QStringLiteral("1.1 背景"), 2},
                                           {QStringLiteral("1.2 意义"), 2},
                                           {QStringLiteral("1.3 方法"), 2}}));
}

TEST(HeadingRecognition, TheStepSaysHowManyLookingLikeHeadingsItLeftAlone) {
    auto doc = open_body(paras({"1. 引言", "正文。", "2. 方法", "正文。", "附件：", "1.《登记表》", "2.《申请表》"}));
    // run takes the index built beforehand, so what it formats and what it reports both follow
    // this one reading of the document. Here that is two headings and two list items after "附件：".
    const DocumentIndex index(*doc);
    const StepResult r = HeadingFormatter::run(*doc, index, HeadingConfig{});
    EXPECT_EQ(r.count, 2);
    // front() on an empty list is undefined, so the size has to be asserted before the text is
    // read. The leading 2 in the notice is the number of unsure paragraphs, which here happens to
    // equal the number of headings.
    ASSERT_EQ(r.notices.size(), 1);
    EXPECT_TRUE(r.notices.front().startsWith(QStringLiteral("2 个疑似标题的段落"))) << r.notices.front().toStdString();
    // The list items are as they were.
    EXPECT_EQ(doc->paragraphs().at(5).runs().at(0).size_pt(), std::nullopt);
}

// The default level 1 size is 22 pt, so a 26 pt title would visibly shrink if it were treated like
// an ordinary heading. The three blocks cover a title above numbered headings, a title where looks
// decide, and a title that a style makes a heading.
TEST(HeadingFormatting, ADocumentTitleIsNoHeadingAndIsNeverMadeSmaller) {
    const QString centred = QStringLiteral("<w:jc w:val=\"center\"/>");
    // A large centred title above numbered chapters: no heading, no body text, untouched.
    {
        auto doc = open_body(looks(QStringLiteral("关于举办培训班的通知"), 26, true, centred) +
                             para(QStringLiteral("一、时间")) + para(QStringLiteral("正文。")) +
                             para(QStringLiteral("二、地点")) + para(QStringLiteral("正文。")));
        const DocumentIndex index(*doc);
        EXPECT_TRUE(index[0].document_title);
        EXPECT_EQ(index[0].role, Role::OTHER);
        HeadingFormatter::run(*doc, index, HeadingConfig{});
        EXPECT_EQ(doc->paragraphs().at(0).runs().at(0).size_pt(), 26);
        EXPECT_EQ(doc->paragraphs().at(0).alignment(), QStringLiteral("center"));
        // Shows that run did format the document, so the unchanged title above is a real exemption
        // and not the result of a step that did nothing.
        EXPECT_EQ(doc->paragraphs().at(1).runs().at(0).size_pt(), 22);
    }
    // Without numbered headings the largest line would rank first: the title is left out.
    {
        auto doc = open_body(looks(QStringLiteral("年度总结"), 26, true, centred) + looks(QStringLiteral("工作回顾"), 16, true) +
                             para(QStringLiteral("正文。")));
        const DocumentIndex index(*doc);
        EXPECT_EQ(index[0].role, Role::OTHER);
        EXPECT_EQ(index[1].role, Role::HEADING);
    }
    // A title in a heading style is a heading, formatted without shrinking or moving it.
    {
        // The w:sz value 52 is 26 pt. This title does get the heading role through its style, so
        // the size and the centring have to be protected during formatting and not by leaving the
        // paragraph out.
        auto doc = open_body(QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:jc w:val=\"center\"/></w:pPr>"
                                            "<w:r><w:rPr><w:sz w:val=\"52\"/></w:rPr><w:t>管理办法</w:t></w:r></w:p>") +
                             para(QStringLiteral("第一章 总则")) + para(QStringLiteral("正文。")));
        const DocumentIndex index(*doc);
        ASSERT_EQ(index[0].role, Role::HEADING);
        HeadingFormatter::run(*doc, index, HeadingConfig{});
        EXPECT_EQ(doc->paragraphs().at(0).runs().at(0).size_pt(), 26);
        EXPECT_EQ(doc->paragraphs().at(0).alignment(), QStringLiteral("center"));
    }
}

TEST(HeadingFormatting, TheNumberDrawnByNumberingTakesTheHeadingsLook) {
    auto doc = open_body(
        QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/>"
                       "</w:numPr><w:rPr><w:sz w:val=\"21\"/></w:rPr></w:pPr><w:r><w:t>绪论</w:t></w:r></w:p>") +
        styled(QStringLiteral("Heading1"), QStringLiteral("结论")));
    const DocumentIndex index(*doc);
    ASSERT_TRUE(index[0].numbered);
    HeadingFormatter::run(*doc, index, HeadingConfig{});
    // The mark already had a w:sz, so the new size must replace 21 with 44, and w:rFonts and w:b
    // have to be placed in front of it to keep the schema order. The null check comes first
    // because the later lines read from this element.
    const xmlNode* mark = xml::child(doc->paragraphs().at(0).ppr_if_any(), "rPr");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(xml::attr(xml::child(mark, "sz"), "val"), QStringLiteral("44"));
    EXPECT_EQ(xml::attr(xml::child(mark, "rFonts"), "eastAsia"), QStringLiteral("黑体"));
    EXPECT_NE(xml::child(mark, "b"), nullptr);
    EXPECT_EQ(order_of(mark, {"rFonts", "b", "sz"}), (std::vector<std::string>{"rFonts", "b", "sz"}));
    // A paragraph without numbering gets no paragraph mark properties.
    EXPECT_EQ(xml::child(doc->paragraphs().at(1).ppr_if_any(), "rPr"), nullptr);
}

}  // namespace
