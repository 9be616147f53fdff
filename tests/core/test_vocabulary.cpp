/*
 * Checks the lookup tables for font sizes, colours and alignment names against literal expected
 * values, then checks the functions that read them. Most tests walk a table of cases and compare
 * each row with the matching lookup, so a changed entry, order or fallback shows up as a failing
 * row. Further checks compare the formatters' tables with the shared ones, by address for colours
 * and by content for alignments. The last test builds a small document in memory, writes run
 * properties to it and inspects the resulting XML. The tests share no mutable fixture and can run
 * in any order.
 */
#include "core/heading_formatter.h"
#include "core/vocabulary.h"
#include "core/header_footer_formatter.h"
#include "docx/document.h"
#include "docx/xml.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace core;
namespace xml = docx::xml;

// Returns local names without the namespace prefix, in document order, so a caller can compare the
// sequence directly.
std::vector<std::string> child_names(const xmlNode* parent) {
    std::vector<std::string> names;
    for (xmlNode* c : xml::element_children(parent)) names.emplace_back(xml::local_name(c));
    return names;
}

TEST(VocabularySizes, NamedSizesInComboOrder) {
    const std::vector<std::pair<const char*, double>> expected = {
        {"初号", 42}, {"小初", 36}, {"一号", 26}, {"小一", 24}, {"二号", 22}, {"小二", 18},
        {"三号", 16}, {"小三", 15}, {"四号", 14}, {"小四", 12}, {"五号", 10.5}, {"小五", 9},
        {"六号", 7.5}, {"小六", 6.5}, {"七号", 5.5}, {"八号", 5}};
    // Fatal on purpose: the loop indexes the table by the expected list's positions, so a shorter
    // table must stop the test here.
    ASSERT_EQ(WORD_FONT_SIZES().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const QString name = QString::fromUtf8(expected[i].first);
        EXPECT_EQ(WORD_FONT_SIZES()[i].name, name);
        // Exact comparison of doubles works because each size is a whole or half number, which
        // binary floating point holds exactly.
        EXPECT_EQ(WORD_FONT_SIZES()[i].points, expected[i].second);
        EXPECT_EQ(WORD_SIZE_NAMES()[static_cast<qsizetype>(i)], name);
        EXPECT_EQ(WORD_SIZE_MAP().value(name), expected[i].second);
    }
    // The loop proves that the 16 names are present; the count proves that the map holds nothing
    // else.
    EXPECT_EQ(WORD_SIZE_MAP().size(), 16);
}

TEST(VocabularySizes, CombinedListPutsNamedEntriesFirst) {
    const auto& all = ALL_WORD_FONT_SIZES();
    // 16 named entries plus 22 numeric ones make 38. The named ones take indexes 0 to 15 and the
    // numeric ones 16 to 37.
    ASSERT_EQ(all.size(), 38u);
    EXPECT_EQ(all[15].name, QStringLiteral("八号"));
    EXPECT_EQ(all[16].name, QStringLiteral("5"));
    EXPECT_EQ(all[37].name, QStringLiteral("72"));
    const QStringList numeric_labels = [&] {
        QStringList l;
        for (size_t i = 16; i < all.size(); ++i) l << all[i].name;
        return l;
    }();
    EXPECT_EQ(numeric_labels, QStringList({"5", "5.5", "6.5", "7.5", "8", "9", "10", "10.5", "11", "12", "13",
                                           "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"}));
    // Ties each numeric label to its own point value, so the text and the number cannot drift
    // apart.
    for (size_t i = 16; i < all.size(); ++i) EXPECT_EQ(all[i].name, numeric_size_label(all[i].points));
}

TEST(VocabularySizes, NearestEntryPrefersTheFirstOfEquals) {
    // 12 matches both 小四 and the numeric "12", and the named entry wins because it comes first. 11
    // has no named entry, so the numeric one is found. 40 lies 4 from 36 and 2 from 42, giving 初号.
    // Values outside the range go to the nearest end: 100 to "72", and 0 and -3 to 八号, which
    // precedes the numeric "5".
    const std::vector<std::pair<double, const char*>> cases = {
        {12, "小四"}, {11, "11"},  {100, "72"}, {0, "八号"},  {15, "小三"}, {10.5, "五号"},
        {8, "8"},     {-3, "八号"}, {42, "初号"}, {36, "小初"}, {40, "初号"}, {47, "48"},
    };
    for (const auto& [points, label] : cases)
        EXPECT_EQ(ALL_WORD_FONT_SIZES()[static_cast<size_t>(nearest_size_index(points))].name,
                  QString::fromUtf8(label))
            << points;
}

TEST(VocabularySizes, SizeFromNameReadsNamesNumbersAndFallsBackTo12) {
    // Surrounding whitespace is ignored, including the ideographic space U+3000 and the no-break
    // space U+00A0. The 初号 row shows this best, since its 42 differs from the fallback, while 小四
    // equals 12 anyway. "inf" and NaN must also fall back, although both can pass as
    // floating-point values.
    const std::vector<std::pair<QVariant, double>> cases = {
        {QVariant(QStringLiteral("小四")), 12},
        {QVariant(QStringLiteral("  小四 ")), 12},
        {QVariant(QStringLiteral("\u3000初号\u00a0")), 42},
        {QVariant(QStringLiteral("10.5")), 10.5},
        {QVariant(QStringLiteral(" 22 ")), 22},
        {QVariant(QStringLiteral("大号")), 12},
        {QVariant(QStringLiteral("")), 12},
        {QVariant(QStringLiteral("inf")), 12},
        {QVariant(14), 14},
        {QVariant(10.5), 10.5},
        {QVariant(std::numeric_limits<double>::quiet_NaN()), 12},
        {QVariant(), 12},
    };
    for (const auto& [value, points] : cases) EXPECT_EQ(size_from_name(value), points) << value.toString().toStdString();
}

TEST(VocabularyColours, TableAndPanelListAgree) {
    EXPECT_EQ(COLOR_MAP().size(), 10);
    EXPECT_EQ(COLORS(), QStringList({"自动", "黑色", "红色", "蓝色", "深蓝", "绿色", "橙色", "紫色", "灰色", "深红"}));
    // With ten entries in the map and ten distinct names in the list, finding each name shows that
    // both hold the same set.
    for (const QString& name : COLORS()) EXPECT_TRUE(COLOR_MAP().contains(name)) << name.toStdString();
    EXPECT_EQ(COLOR_MAP().value(QStringLiteral("深蓝")), (Rgb{0, 32, 128}));
    EXPECT_EQ(COLOR_MAP().value(QStringLiteral("橙色")), (Rgb{255, 140, 0}));
    EXPECT_EQ(COLOR_MAP().value(QStringLiteral("深红")), (Rgb{139, 0, 0}));
    // 自动 is a key with an empty value, meaning no fixed colour. A missing key would also read as
    // empty here, so the contains() check above is what tells the two apart.
    EXPECT_FALSE(COLOR_MAP().value(QStringLiteral("自动")).has_value());
    EXPECT_FALSE(COLOR_MAP().contains(QStringLiteral("粉色")));
    // The heading engine hands out the same table, not a copy.
    EXPECT_EQ(&HeadingFormatter::COLOR_MAP(), &COLOR_MAP());
}

TEST(VocabularyColours, HeaderAndFooterKeepTheirOwnColoursUnderTheSameNames) {
    // Same names as the panels' list (less "自动"), different values: the two tables are
    // distinct on purpose, and each engine hands out its table, not a copy.
    const auto& hf = HEADER_FOOTER_COLOR_MAP();
    EXPECT_EQ(&HeaderFooterFormatter::COLOR_MAP(), &hf);
    QStringList names = COLORS();
    // Changes the local copy of the list, not the shared one.
    names.removeOne(QStringLiteral("自动"));
    for (const QString& name : names) EXPECT_TRUE(hf.contains(name)) << name.toStdString();
    EXPECT_FALSE(hf.contains(QStringLiteral("自动")));
    EXPECT_EQ(hf.value(QStringLiteral("红色")), (Rgb{220, 38, 38}));
    EXPECT_EQ(COLOR_MAP().value(QStringLiteral("红色")), (Rgb{255, 0, 0}));
    EXPECT_EQ(hf.value(QStringLiteral("黑色")), (Rgb{0, 0, 0}));
}

TEST(VocabularyAlignment, OnlyTheFourCanonicalNamesMatchAsWholeText) {
    // A null jc marks a name that must not match; such rows also carry an empty alignment.
    struct Case {
        const char* name;
        std::optional<Alignment> alignment;
        const char* jc;
    };
    // Matching does no trimming, unlike the size lookup: " 居中" with its leading space is rejected,
    // as are the longer 居中对齐 and the English word.
    const std::vector<Case> cases = {
        {"左对齐", Alignment::LEFT, "left"},       {"居中", Alignment::CENTER, "center"},
        {"右对齐", Alignment::RIGHT, "right"},     {"两端对齐", Alignment::JUSTIFY, "both"},
        {"居中对齐", std::nullopt, nullptr},       {" 居中", std::nullopt, nullptr},
        {"", std::nullopt, nullptr},               {"center", std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(_map_alignment(name), c.alignment) << c.name;
        EXPECT_EQ(HeadingFormatter::_map_alignment(name), c.alignment) << c.name;
        // Also guards the dereference of c.alignment below, which is empty in the rows without a
        // jc.
        if (c.jc) {
            EXPECT_EQ(jc_for_alignment_name(name), QString::fromLatin1(c.jc)) << c.name;
            EXPECT_EQ(jc_value(*c.alignment), QString::fromLatin1(c.jc)) << c.name;
        } else {
            EXPECT_FALSE(jc_for_alignment_name(name).has_value()) << c.name;
        }
    }
}

TEST(VocabularyAlignment, EveryEngineReadsItsNamesFromTheOneTable) {
    // Each engine's names give the table's w:jc value; names it does not list are absent.
    const struct {
        const char* engine;
        const QHash<QString, QString>& map;
        QStringList absent;
    } engines[] = {
        {"cover, contents, template", ALIGN_MAP(), {"居右", "内侧", "外侧"}},
        {"header and footer", HeaderFooterFormatter::ALIGN_MAP(), {"两端对齐", "居中对齐"}},
    };
    for (const auto& e : engines) {
        SCOPED_TRACE(e.engine);
        // Walks the whole table, so a name added there must appear in both engines' maps or be
        // listed as absent for the engine that lacks it.
        for (const AlignmentName& a : ALIGNMENT_TABLE) {
            const QString name = QString::fromUtf8(a.name);
            if (e.absent.contains(name)) EXPECT_FALSE(e.map.contains(name)) << a.name;
            else EXPECT_EQ(e.map.value(name), QString::fromLatin1(a.jc)) << a.name;
        }
    }
    // The loop compares the map with the table, so it would not notice both changing together;
    // these literals pin the two results.
    EXPECT_EQ(HeaderFooterFormatter::ALIGN_MAP().value(QStringLiteral("内侧")), QStringLiteral("left"));
    EXPECT_EQ(HeaderFooterFormatter::ALIGN_MAP().value(QStringLiteral("外侧")), QStringLiteral("right"));

    // Reading a document's w:jc back to a name.
    const std::vector<std::pair<const char*, const char*>> back = {
        {"left", "左对齐"}, {"start", "左对齐"}, {"center", "居中"}, {"right", "右对齐"},
        {"end", "右对齐"},  {"both", "两端对齐"}, {"distribute", ""}, {"", ""},
    };
    // Several values share a name, such as "left" and "start", so a round trip need not restore
    // the original value. Unlisted and empty values give an empty name.
    for (const auto& [jc, name] : back) EXPECT_EQ(alignment_name_for_jc(QString::fromLatin1(jc)), QString::fromUtf8(name)) << jc;
}

TEST(VocabularyRunWriting, FontColourAndSizeGoToTheirSchemaPlaces) {
    // A run that already carries later properties: new ones must go before them.
    auto doc = docx::Document::open_bytes(
        testsupport::make_docx(QStringLiteral("<w:p><w:r><w:rPr><w:u w:val=\"single\"/><w:vertAlign "
                                              "w:val=\"superscript\"/></w:rPr><w:t>文字</w:t></w:r></w:p>")),
        QStringLiteral("run.docx"));
    docx::Run run = doc->paragraphs().at(0).runs().at(0);
    // The calls run in the reverse of the expected element order, so the final order cannot come
    // from simple appending.
    apply_run_size(run, 10.5);
    apply_run_color(run, Rgb{0, 32, 128});
    apply_run_font(run, QStringLiteral("黑体"));

    const xmlNode* rfonts = xml::child(run.rpr_if_any(), "rFonts");
    ASSERT_NE(rfonts, nullptr);
    // A Chinese font sets the East Asian font only; Latin text keeps its font.
    EXPECT_FALSE(xml::attr(rfonts, "ascii"));
    EXPECT_FALSE(xml::attr(rfonts, "hAnsi"));
    EXPECT_EQ(xml::attr(rfonts, "eastAsia"), QStringLiteral("黑体"));
    // Each channel becomes two hex digits: 0, 32, 128 gives 00, 20, 80.
    EXPECT_EQ(xml::child_val(run.rpr_if_any(), "color"), QStringLiteral("002080"));
    // w:sz counts half-points, so 10.5 points is written as 21.
    EXPECT_EQ(xml::child_val(run.rpr_if_any(), "sz"), QStringLiteral("21"));

    std::vector<std::string> order;
    // Keeps just the five elements under test, so other properties in the run do not affect the
    // order check.
    for (const std::string& name : child_names(run.rpr_if_any()))
        if (name == "rFonts" || name == "color" || name == "sz" || name == "u" || name == "vertAlign")
            order.push_back(name);
    EXPECT_EQ(order, (std::vector<std::string>{"rFonts", "color", "sz", "u", "vertAlign"}));
}

}  // namespace
