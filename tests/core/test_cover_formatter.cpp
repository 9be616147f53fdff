/*
 * Checks how the cover engine finds the lines of a cover, styles them and sets up the page they
 * stand on. Most tests build a small document from WordprocessingML strings, run the engine with a
 * config made for the case, and read the result from the same document in memory. For recognition,
 * each kind of line gets a font name of its own, which is read back as one letter per paragraph.
 * Where nothing may change, the serialized XML is compared before and after. The corpus tests at
 * the end use real files and are skipped when there are none.
 */
#include "core/cover_formatter.h"
#include "core/header_footer_formatter.h"
#include "core/preset.h"
#include "docx/document.h"
#include "docx/errors.h"
#include "docx/field.h"
#include "docx/package.h"
#include "docx/xml.h"
#include "support/corpus_check.h"
#include "support/test_support.h"

#include <QJsonObject>
#include <gtest/gtest.h>
#include <limits>

namespace {

using core::CoverConfig;
using core::CoverFormatter;
namespace xml = docx::xml;

// The margins are in twentieths of a point: 1440 is one inch. They differ from the values the
// cover gets, so a section the engine touched can be told from one it left alone. The string
// serves both as the last section of a body and, inside a paragraph's properties, as a section
// break.
const QString SECT = QStringLiteral(
    "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
    "<w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\" w:header=\"720\" w:footer=\"720\" "
    "w:gutter=\"0\"/></w:sectPr>");
// This paragraph has no text, so it adds no letter to the result of roles().
const QString PAGE_BREAK = QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>");

// The text goes into the XML unescaped, so it must not contain markup characters such as & or <.
// The space attribute keeps blanks at the edges, which the cases with blank paragraphs rely on.
QString para(const QString& text) {
    return QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">%1</w:t></w:r></w:p>").arg(text);
}

std::unique_ptr<docx::Document> open_body(const QString& body) {
    return docx::Document::open_bytes(testsupport::make_docx(body), QStringLiteral("cover.docx"));
}

// An empty list gives an empty map, which stands for a case that changes no setting.
QVariantMap map(std::initializer_list<std::pair<const QString, QVariant>> items) { return QVariantMap(items); }

// The record with the settings of `changes`, read over `base` as a preset is read.
CoverConfig cover_config(const QVariantMap& changes, CoverConfig base = {}) {
    // `base` was taken by value, so the caller's record stays as it was.
    core::config_from_json(base, QJsonObject::fromVariantMap(changes), QStringLiteral("cover"));
    return base;
}

CoverConfig panel_defaults() { return CoverConfig{}; }

// Which cover line each top-level paragraph became, read from the font each line is
// given: "T" title, "S" subtitle, "U" unit, "D" date, "-" untouched.
QString roles(docx::Document& doc) {
    const QHash<QString, QString> by_font = {
        {"Font-T", "T"}, {"Font-S", "S"}, {"Font-U", "U"}, {"Font-D", "D"}};
    QString out;
    for (const docx::Paragraph& p : doc.paragraphs()) {
        const auto runs = p.runs();
        // Blank paragraphs get no letter, so the string lines up with the paragraphs that have
        // text, not with all of them.
        if (p.text().trimmed().isEmpty()) continue;
        // Only the first run is looked at. A paragraph without runs counts as one without a font.
        const auto font = runs.empty() ? std::nullopt : runs.front().font_name();
        // "-" means that no font was set, as in the paragraphs para() makes; "?" means a font
        // outside the four, which no case expects.
        out += font ? by_font.value(*font, "?") : QStringLiteral("-");
    }
    return out;
}

// The four font names are markers, one for each kind of line, so that roles() can tell them apart.
// The other settings stay at their defaults.
CoverConfig role_config() {
    CoverConfig config;
    config.title.font_name = QStringLiteral("Font-T");
    config.subtitle.font_name = QStringLiteral("Font-S");
    config.unit.font_name = QStringLiteral("Font-U");
    config.date.font_name = QStringLiteral("Font-D");
    return config;
}

QString serialized(docx::Document& doc) {
    QString all;
    // Relationship files and parts outside word/ are not included, so equal text alone does not
    // prove that no part was added. NothingChangesWithoutACoverOrWithoutDetection compares the
    // part names as well.
    for (const QString& name : doc.package().part_names())
        if (name.endsWith(QStringLiteral(".xml")) && name.startsWith(QStringLiteral("word/")))
            all += xml::serialize(xmlDocGetRootElement(doc.part_xml(name)));
    return all;
}

// ---- recognition -------------------------------------------------------------------

TEST(CoverRecognition, LinesAreFoundFromTheStartUpToTheFirstManualPageBreak) {
    struct Case {
        const char* what;
        QString body;
        QString roles;  // one letter per non-empty paragraph of the document
        int count;
    };
    // The paragraph after the break adds the final "-" of the expected strings: text behind the
    // page break must stay untouched.
    const QString after = PAGE_BREAK + para(QStringLiteral("第一章 绪论"));
    // A matching date line decides first: in "Date inside a word" the match in "Candidate" takes
    // the D and the last line stays plain. Without a match the number of lines decides. Three
    // lines give "TS-" and a count of 2, while four give "TSUD" and a count of 4, the last line
    // standing in for the date.
    const std::vector<Case> cases = {
        {"thesis cover",
         para("某某大学") + para("本科毕业论文") + para("题目：…") + para("学院：计算机学院") + para("2024年6月") + after,
         "TS--D-", 3},  // label：value lines keep their look
        {"three lines with a date", para("标题") + para("副标题") + para("2024年6月") + after, "TSD-", 3},
        {"three lines without a date", para("标题") + para("副标题") + para("某某学院") + after, "TS--", 2},
        {"four lines without a date", para("标题") + para("副标题") + para("姓名") + para("学院") + after, "TSUD-",
         4},
        {"Date inside a word", para("标题") + para("副标题") + para("单位") + para("Candidate: 张三") + para("附言") + after,
         "TSU-D-", 4},
        {"date line right after the subtitle has no unit",
         para("标题") + para("副标题") + para("2024-06-01") + para("签名") + after, "TSD--", 3},
        // One line alone on the first page is no sure cover (a title page, a note).
        {"one line", para("只有标题") + after, "--", 0},
        {"one line among blanks", para(" ") + para("First Page.") + para(" ") + after, "--", 0},
        // Empty paragraphs are not cover lines; the page-break paragraph counts when it has text.
        {"blanks and a break with text",
         para("标题") + para("  ") + para("副标题") + para("\u3000") +
             QStringLiteral("<w:p><w:r><w:t>2024.6.1</w:t><w:br w:type=\"page\"/></w:r></w:p>") + para("正文"),
         "TSD-", 3},
        // A section break ends the cover's page as a page break does.
        {"section break and page break before",
         para("标题") + QStringLiteral("<w:p><w:pPr>") + SECT +
             QStringLiteral("</w:pPr><w:r><w:t>副标题</w:t></w:r></w:p>") +
             QStringLiteral("<w:p><w:pPr><w:pageBreakBefore/></w:pPr><w:r><w:t>学院</w:t></w:r></w:p>") +
             para("2024 年 6 月") + after,
         "TS---", 2},
        // Without any page or section break there is no first page to call a cover.
        {"no page break", para("标题") + para("副标题") + para("甲") + para("2023年1月") + para("乙"), "-----", 0},
        {"no page break and no date", para("标题") + para("副标题") + para("甲") + para("乙") + para("丙"), "-----",
         0},
    };
    for (const Case& c : cases) {
        auto doc = open_body(c.body + SECT);
        // The count covers the styled lines only. It cannot tell which ones they were, so the
        // letters are compared as well.
        EXPECT_EQ(CoverFormatter::format_document(*doc, role_config()), c.count) << c.what;
        EXPECT_EQ(roles(*doc), c.roles) << c.what;
    }
}

TEST(CoverRecognition, DatePattern) {
    // A year needs 年 and a month with 月, or both a month and a day after separators: "2024-06-01"
    // matches, "2024-6" does not. Full-width digits count as digits, Chinese numerals do not. The
    // words 日期 and "date" are enough by themselves, in either case and even inside a longer word.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"2024年6月", true},     {"2024 年 6 月", true},     {"二〇二四年六月", false},
        {"２０２４年６月", true}, {"2024-06-01", true},       {"2024/6/1", true},
        {"2024.6.1", true},      {"2024-6", false},          {"日期：", true},
        {"DATE", true},          {"Candidate", true},        {"20246月", false},
        {"完成时间：2024年12月", true}, {"2024年", false},
    };
    for (const auto& [text, is_date] : cases)
        EXPECT_EQ(CoverFormatter::DATE_RE().match(QString::fromUtf8(text)).hasMatch(), is_date) << text;
}

TEST(CoverRecognition, NothingChangesWithoutACoverOrWithoutDetection) {
    CoverConfig no_detect;
    no_detect.auto_detect_first_page = false;
    // The first body would pass as a cover, so only the switch stops it. The second has detection
    // on but no text before the break.
    const std::vector<std::pair<QString, CoverConfig>> cases = {
        {para("标题") + para("副标题") + PAGE_BREAK, no_detect},
        {para(" ") + PAGE_BREAK + para("正文"), panel_defaults()},  // the first page is empty
    };
    for (const auto& [body, config] : cases) {
        auto doc = open_body(body + SECT);
        const QString before = serialized(*doc);
        const QStringList parts = doc->package().part_names();
        // run() is called here because its result carries the notices besides the count.
        const core::StepResult result = CoverFormatter::run(*doc, core::DocumentIndex(*doc), config);
        EXPECT_EQ(result.count, 0);
        EXPECT_EQ(result.notices, QStringList{core::NOTICE_NO_COVER});
        EXPECT_EQ(serialized(*doc), before);
        EXPECT_EQ(doc->package().part_names(), parts);
    }
}

// ---- lines -------------------------------------------------------------------------

TEST(CoverLines, StyleMapsResolveSizeColourAlignmentAndSpacing) {
    // `style` holds the settings as a preset writes them, while `jc` is the value expected in the
    // document.
    struct Case {
        QVariantMap style;
        std::optional<double> size_pt;
        std::optional<QString> rgb;  // nullopt: each run keeps its own colour
        QString jc;
        double before;
    };
    // A size may be a Chinese size name, trimmed first (" 小四 " gives 12), or points as text
    // ("10.5"). What is not recognised falls back: 特大 to 12 points, 居右 to centred, and 品红 to no
    // colour change at all. A space of -3 becomes 0.
    const std::vector<Case> cases = {
        {map({{"font_size", "二号"}, {"color_name", "自动"}}), 22, QStringLiteral("000000"), "center", 0},
        {map({{"font_size", " 小四 "}, {"color_name", "红色"}, {"alignment", "居中对齐"}}), 12,
         QStringLiteral("FF0000"), "center", 0},
        {map({{"font_size", "特大"}, {"color_name", "品红"}, {"alignment", "右对齐"}, {"space_before", 96}}), 12,
         std::nullopt, "right", 96},
        {map({{"font_size", "10.5"}, {"alignment", "两端对齐"}, {"space_before", 0}}), 10.5,
         QStringLiteral("000000"), "both", 0},
        {map({{"font_size", "15"}, {"alignment", "居右"}, {"space_before", 12}}), 15, QStringLiteral("000000"),
         "center", 12},
        {map({{"space_before", -3}}), 12, QStringLiteral("000000"), "center", 0},  // no negative spacing
    };
    for (const Case& c : cases) {
        // The first run brings its own bold, italic and colour and the second brings none, so the
        // checks cover both replacing a format and adding one. The left alignment must give way
        // too.
        auto doc = open_body(QStringLiteral("<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr>"
                                            "<w:r><w:rPr><w:b/><w:i/><w:color w:val=\"00FF00\"/></w:rPr><w:t>题</w:t></w:r>"
                                            "<w:r><w:t>目</w:t></w:r></w:p>") +
                             para("作者") + PAGE_BREAK + SECT);
        // Each case changes a plain line's style (宋体, 小四, not bold, 自动) for the title.
        CoverConfig plain;
        // The title's own defaults are larger, bold and spaced (see the corpus test at the end).
        // Starting from a bare line style makes a setting that the case leaves out show up as 12
        // points, not bold and no space.
        plain.title = core::CoverLineStyle{};
        // The line 作者 has to be there, since a single line is not taken for a cover. With the
        // subtitle switched off it is not styled, so the count is 1.
        plain.subtitle.enabled = false;
        ASSERT_EQ(CoverFormatter::format_document(*doc, cover_config({{"title", c.style}}, plain)), 1);
        const docx::Paragraph p = doc->paragraphs().front();
        EXPECT_EQ(p.alignment(), c.jc);
        // No case expects -1, so a missing value fails: even a spacing of 0 has to be written into
        // the paragraph.
        EXPECT_EQ(p.space_before_pt().value_or(-1), c.before);
        EXPECT_EQ(p.space_after_pt().value_or(-1), 0);
        const auto runs = p.runs();
        // Where the colour name is unknown, the first run keeps its green, and the next check
        // wants no colour on the second run, which had none.
        EXPECT_EQ(runs[0].color(), c.rgb ? c.rgb : QStringLiteral("00FF00"));
        EXPECT_EQ(runs[1].color(), c.rgb);
        for (const docx::Run& r : runs) {
            EXPECT_EQ(r.size_pt(), c.size_pt);
            EXPECT_EQ(r.east_asia_font(), QStringLiteral("宋体"));
            EXPECT_EQ(r.bold(), false);
            EXPECT_EQ(r.italic(), false);
        }
    }
}

TEST(CoverLines, SwitchedOffLinesAreLeftAloneButThePageIsStillSetUp) {
    auto doc = open_body(para("标题") + para("副标题") + para("学院") + para("2024年6月") + PAGE_BREAK + SECT);
    CoverConfig config = role_config();
    // The loop goes over pointers so that it changes the config itself and not copies of its
    // lines.
    for (core::CoverLineStyle* line : {&config.title, &config.subtitle, &config.unit, &config.date})
        line->enabled = false;
    // Zero here means that no line was styled, not that no cover was found: the page settings
    // below are still applied.
    EXPECT_EQ(CoverFormatter::format_document(*doc, config), 0);
    EXPECT_EQ(roles(*doc), QStringLiteral("----"));
    const docx::Section s = doc->sections().front();
    // In twentieths of a point, 1587 is about 2.8 cm and 1474 about 2.6 cm.
    EXPECT_EQ(s.margin("top"), 1587);
    EXPECT_EQ(s.margin("left"), 1474);
    EXPECT_EQ(s.vertical_alignment(), QStringLiteral("center"));
    // No page number shows on the cover: its header and footer are left as they are.
    EXPECT_FALSE(s.different_first_page());
}

// ---- page --------------------------------------------------------------------------

TEST(CoverPage, MarginsAndVerticalAlignmentOfTheFirstSection) {
    struct Case {
        QString sect;
        QVariantMap page;
        std::vector<int> margins;  // top, bottom, left, right
        QString valign;
    };
    // Centimetres become twentieths of a point by dividing by 2.54 and multiplying by 1440: 3 cm
    // gives 1700.8, rounded to 1701. A negative margin becomes 0. A mode that is not known gives
    // "top", although the default mode gives "center".
    const std::vector<Case> cases = {
        {SECT, map({}), {1587, 1587, 1474, 1474}, "center"},
        {SECT, map({{"top_margin_cm", 3}, {"left_margin_cm", 0}, {"vertical_mode", "整体置顶"}}),
         {1701, 1587, 0, 1474}, "top"},
        // An old alignment, even twice, is replaced; a section without margins gets all of them.
        {QStringLiteral("<w:sectPr><w:vAlign w:val=\"bottom\"/><w:vAlign w:val=\"both\"/></w:sectPr>"),
         map({{"vertical_mode", "其他"}}), {1587, 1587, 1474, 1474}, "top"},
        {QStringLiteral("<w:sectPr/>"), map({{"right_margin_cm", -1}}), {1587, 1587, 1474, 0}, "center"},
    };
    for (const Case& c : cases) {
        // The case's section ends in an empty paragraph behind the page break, so it is the first
        // section and holds the cover. SECT at the end belongs to the text after it and must come
        // through unchanged.
        auto doc = open_body(para("标题") + para("副标题") + PAGE_BREAK +
                             QStringLiteral("<w:p><w:pPr>%1</w:pPr></w:p>").arg(c.sect) + para("后一节") + SECT);
        CoverFormatter::format_document(*doc, cover_config({{"page", c.page}}));
        const auto sections = doc->sections();
        const docx::Section& s = sections.front();
        EXPECT_EQ((std::vector<int>{s.margin("top").value_or(-1), s.margin("bottom").value_or(-1),
                                    s.margin("left").value_or(-1), s.margin("right").value_or(-1)}),
                  c.margins);
        // The second of two old alignments would survive if the engine replaced only one, so the
        // elements are counted before the value is read.
        EXPECT_EQ(xml::children(s.element(), "vAlign").size(), 1u);
        EXPECT_EQ(s.vertical_alignment(), c.valign);
        // The schema requires these attributes on w:pgMar besides the four sides, so a section
        // that had no margins must get them too.
        for (const char* side : {"header", "footer", "gutter"}) EXPECT_TRUE(s.margin(side).has_value()) << side;
        // Later sections keep their page set-up.
        EXPECT_EQ(sections.back().margin("top"), 1440);
        EXPECT_EQ(sections.back().vertical_alignment(), std::nullopt);
    }
}

TEST(CoverPage, AMarginThatIsNotANumberEndsTheCallBeforeAnythingChanges) {
    auto doc = open_body(para("标题") + para("副标题") + PAGE_BREAK + SECT);
    const QString before = serialized(*doc);
    CoverConfig config;
    // NaN compares false with every number, so a test for negative values alone would not catch
    // it. The top margin is still good, so an engine that wrote the sides one after another would
    // leave a trace in the comparison below.
    config.page.bottom_margin_cm = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(CoverFormatter::format_document(*doc, config), docx::DocxError);
    EXPECT_EQ(serialized(*doc), before);
}

TEST(CoverPage, TheCoverLosesOnlyThePageNumberTheHeaderFooterEngineWrote) {
    auto doc = open_body(para("标题") + para("副标题") + PAGE_BREAK + para("正文") + SECT);
    // A first-page header of its own, which no page shows (no different first page).
    xmlNode* unused = doc->sections()[0].header(docx::HeaderFooterKind::First).create_own();
    for (xmlNode* n : xml::parse_fragment(unused, "<w:p><w:r><w:t>旧首页页眉</w:t></w:r></w:p>"))
        xml::append_node(unused, n);
    // The header-and-footer engine ran before with a different first page switched off:
    // every page, the cover's too, shows its header and a page number.
    core::HeaderFooterConfig hf;
    hf.first_page_different = false;
    hf.header.content = QStringLiteral("学位论文");
    hf.section_page_rules.enabled = false;
    core::HeaderFooterFormatter::format_document(*doc, hf);
    // This is the starting point the test needs: had the flag been set already, finding it set
    // after the cover step would prove nothing.
    ASSERT_FALSE(doc->sections()[0].different_first_page());

    CoverFormatter::format_document(*doc, panel_defaults());
    const docx::Section s = doc->sections().front();
    EXPECT_TRUE(s.different_first_page());
    // The cover's page shows the header it showed, and no number.
    EXPECT_EQ(xml::text_content(s.header(docx::HeaderFooterKind::First).element()), QStringLiteral("学位论文"));
    // The first-page footer must be a part of its own; the next check then finds no field in it.
    EXPECT_FALSE(s.footer(docx::HeaderFooterKind::First).is_linked_to_previous());
    EXPECT_TRUE(docx::field::fields(s.footer(docx::HeaderFooterKind::First).element()).empty());
    // The other pages keep the header and the number just written.
    EXPECT_EQ(xml::text_content(s.header().element()), QStringLiteral("学位论文"));
    EXPECT_FALSE(docx::field::fields(s.footer().element()).empty());
}

TEST(CoverPage, KeepingTheHeaderAndFooterLeavesTheFirstPageFlagAlone) {
    auto doc = open_body(para("标题") + para("副标题") + PAGE_BREAK + SECT);
    CoverConfig config;
    config.exclude_header_footer = false;
    const QStringList parts = doc->package().part_names();
    // The title and subtitle are still styled, because the switch concerns only the header and
    // footer.
    EXPECT_EQ(CoverFormatter::format_document(*doc, config), 2);
    EXPECT_FALSE(doc->sections()[0].different_first_page());
    // An unchanged list of parts shows that no header or footer was created for the cover.
    EXPECT_EQ(doc->package().part_names(), parts);
}

// ---- real documents ----------------------------------------------------------------

TEST(CoverCorpus, PanelDefaultsLeaveValidDocumentsWithTheirTextAndMedia) {
    const QStringList files = testsupport::corpus_files();
    if (files.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    testsupport::for_each_document(files, [](const QString& in, const QString& out) {
        auto doc = docx::Document::open(in);
        // Texts and media are recorded first because the engine edits this document in place. They
        // are compared with the document returned by saving.
        const QStringList texts = testsupport::block_texts(*doc);
        const auto media = testsupport::media_parts(*doc);
        CoverFormatter::format_document(*doc, panel_defaults());
        auto saved = testsupport::save_and_validate(*doc, out, in);
        EXPECT_EQ(testsupport::block_texts(*saved), texts);
        EXPECT_EQ(testsupport::media_parts(*saved), media);
    });
}

TEST(CoverCorpus, GeneratedThesisCoverHasItsFourLinesStyled) {
    const QString path = testsupport::corpus_file(QStringLiteral("thesis-zh-generated.docx"));
    if (path.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    auto doc = docx::Document::open(path);
    const auto all = doc->paragraphs();
    // These paragraphs are taken before formatting and read again after it, so the test relies on
    // the engine styling the existing paragraphs in place. The range also needs at least five
    // paragraphs in the file.
    const std::vector<docx::Paragraph> cover(all.begin(), all.begin() + 5);
    QStringList texts;
    for (const docx::Paragraph& p : cover) texts << p.text();
    EXPECT_EQ(texts, (QStringList{"某某大学", "本科毕业论文", "题目：基于深度学习的文档排版研究", "学院：计算机学院",
                                  "2024年6月"}));

    // The three are the title, the subtitle and the date, at indexes 0, 1 and 4 below. The two
    // label lines between them are not counted.
    ASSERT_EQ(CoverFormatter::format_document(*doc, panel_defaults()), 3);
    struct Expected {
        int index;
        QString font;
        double size;
        bool bold;
        double before;
    };
    for (const Expected& e : {Expected{0, "黑体", 22, true, 96}, Expected{1, "宋体", 14, false, 0},
                              Expected{4, "宋体", 12, false, 0}}) {
        const docx::Paragraph& p = cover[static_cast<size_t>(e.index)];
        EXPECT_EQ(p.alignment(), QStringLiteral("center")) << e.index;
        EXPECT_EQ(p.space_before_pt(), e.before) << e.index;
        for (const docx::Run& r : p.runs()) {
            EXPECT_EQ(r.east_asia_font(), e.font) << e.index;
            EXPECT_EQ(r.size_pt(), e.size) << e.index;
            EXPECT_EQ(r.bold(), e.bold) << e.index;
            EXPECT_EQ(r.color(), QStringLiteral("000000")) << e.index;
        }
    }
    // The label：value lines (题目：…, 学院：…) keep their look.
    EXPECT_EQ(cover[2].runs().front().rpr_if_any(), nullptr);
    // A null result means that the run has no properties element at all, so not even an empty one
    // may be added.
    EXPECT_EQ(cover[3].runs().front().rpr_if_any(), nullptr);
    // The cover's page settings are its own: the cover is a section of its own now.
    const auto sections = doc->sections();
    // This one is an ASSERT because the checks below index the second section.
    ASSERT_GE(sections.size(), 2u);
    EXPECT_EQ(sections[0].vertical_alignment(), QStringLiteral("center"));
    // The page settings must stay with the cover: the section after it may not become centred as
    // well.
    EXPECT_NE(sections[1].vertical_alignment(), QStringLiteral("center"));
}

}  // namespace
