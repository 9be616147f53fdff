/*
 * Checks that formatting presets survive the trip between typed configuration records and JSON,
 * and that malformed presets are refused with the path of the offending key. Helper functions
 * build records with non-default values, and read_back writes one out and reads it into a fresh
 * default, so whatever gets lost shows up as a difference. Further tests pin the key names and
 * defaults that stored presets depend on. The reading tests feed hand-written JSON to
 * config_from_json or preset_from_json on top of chosen starting values, because keys that are
 * absent keep what was there. Failures are expected as PresetError, whose message must quote the
 * dotted path.
 */
#include "core/preset.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace core;

// Malformed text gives a null document and so an empty object, with no error. A typo in a literal
// therefore reads as a preset that names nothing: a test expecting a refusal then fails, but one
// expecting defaults could still pass.
QJsonObject parse(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// A record of every kind with each field changed from its default, so that a field the
// table forgets, or writes under one name and reads under another, shows.
TocConfig changed_toc() {
    TocConfig c;
    c.show_levels = QStringLiteral("5级");
    c.show_page_num = false;
    c.page_num_align = QStringLiteral("居中对齐");
    // Positional initialisation: the values follow the order in which the members are declared.
    // Swapping two members of the same type would still compile and quietly put these values in
    // the wrong fields.
    c.title = {QStringLiteral("宋体"), QStringLiteral("三号"), false, true, QStringLiteral("居中"), QStringLiteral("红色")};
    for (int i = 0; i < 5; ++i) {
        TocLevelStyle& l = c.levels[static_cast<std::size_t>(i)];
        l.font_name = QStringLiteral("楷体");
        // Sizes run from "10" to "14" and the indents below from 0 to 8, so a level read back
        // under another level's key compares unequal.
        l.font_size = QString::number(10 + i);
        l.color_name = QStringLiteral("蓝色");
        l.bold = false;
        l.italic = true;
        l.alignment = QStringLiteral("左对齐");
        l.indent = 2.0 * i;
        l.indent_unit = QStringLiteral("厘米");
        l.space_before = 3;
        l.space_before_unit = QStringLiteral("磅");
        l.space_after = 1.25;
        l.space_after_unit = QStringLiteral("毫米");
        l.line_spacing = QStringLiteral("2倍行距");
        l.leader_style = QStringLiteral("无");
        l.number_style = QStringLiteral("1.1");
        l.number_spacing = 0.5;
        l.number_spacing_unit = QStringLiteral("磅");
    }
    // These four fields are left out of the JSON while unset. Each is set on a different level, so
    // the round trip covers both a written value and an absent one for each of them.
    c.levels[1].right_tab_cm = 14.5;
    c.levels[2].page_tab_cm = 12;
    c.levels[3].show_page_num = true;
    c.levels[4].page_num_align = QStringLiteral("左对齐");
    return c;
}

// The header, the footer and the two section rules get different values, for instance page starts
// of 3, 2 and 7, so that records crossed between keys do not compare equal.
HeaderFooterConfig changed_header_footer() {
    HeaderFooterConfig c;
    c.first_page_different = true;
    c.odd_even_different = true;
    c.apply_range = QStringLiteral("本节");
    c.header = {false, QStringLiteral("第{页码}页"), QStringLiteral("黑体"), 9, QStringLiteral("红色"), true, true,
                QStringLiteral("左对齐"), QStringLiteral("双横线"), 20};
    c.footer = {false, QStringLiteral("罗马数字"), 3, QStringLiteral("右对齐"), QStringLiteral("楷体"), 10.5,
                QStringLiteral("内部资料")};
    c.section_page_rules.enabled = false;
    c.section_page_rules.preface = {QStringLiteral("小写字母"), 2, QStringLiteral("左对齐"), QStringLiteral("黑体"), 12,
                                    QStringLiteral("前置")};
    c.section_page_rules.body = {QStringLiteral("中文数字"), 7, QStringLiteral("右对齐"), QStringLiteral("仿宋"), 9,
                                 QStringLiteral("正文")};
    return c;
}

CoverConfig changed_cover() {
    CoverConfig c;
    c.auto_detect_first_page = false;
    c.exclude_header_footer = false;
    c.exclude_toc = false;
    c.exclude_heading = false;
    c.exclude_body = false;
    int n = 0;
    // Each line style is overwritten through its pointer, but the right-hand side is built first,
    // so !l->bold still reads the default. Braced values are evaluated left to right, so the ++n
    // in the size is done before the spacings use n: the title gets "小1", 1.5 and 2.5, the date
    // "小4", 6 and 10.
    for (CoverLineStyle* l : {&c.title, &c.subtitle, &c.unit, &c.date}) {
        *l = {false, QStringLiteral("楷体"), QStringLiteral("小%1").arg(++n), !l->bold, true, QStringLiteral("蓝色"),
              QStringLiteral("右对齐"), 1.5 * n, 2.5 * n};
    }
    c.page = {3.1, 3.2, 2.1, 2.2, QStringLiteral("整体置顶")};
    return c;
}

OfficialConfig changed_official() {
    OfficialConfig c;
    // This record is read back through config_from_json, which refuses a page that does not fit on
    // A4, so the values must stay plausible. Margins of 30 and 25 mm with a 160 by 230 mm block
    // fit within 210 by 297 mm.
    c.page = {false, 30, 25, 160, 230, 20, 30};
    int n = 0;
    // Ten fonts, including the one nested in the page number, are numbered 1 to 10 and get sizes
    // "11" to "20". The distinct names and sizes reveal a font stored under another's key. The
    // sizes are strings because the reader refuses a JSON number here.
    for (OfficialFont* f : {&c.issue_number, &c.title, &c.addressee, &c.body, &c.level1, &c.level2, &c.level3, &c.level4,
                            &c.imprint, &c.page_number.font}) {
        ++n;
        *f = {QStringLiteral("字体%1").arg(n), QStringLiteral("备用%1").arg(n), QString::number(10 + n), !f->bold};
    }
    c.bracket_years = false;
    c.add_separator_line = false;
    c.first_line_indent_chars = 1.5;
    c.attachment_indent_chars = 3;
    c.date_right_indent_chars = 5;
    c.page_number.enabled = false;
    c.page_number.gap_mm = 5.5;
    c.page_number.outside = false;
    return c;
}

// The result starts as a default record, not a copy of the input, so a field lost in writing or in
// reading keeps its default and fails the comparison. The "x" is only the path prefix for error
// messages.
template <typename Record>
Record read_back(const Record& record) {
    Record out;
    config_from_json(out, config_to_json(record), QStringLiteral("x"));
    return out;
}

// ---- records through JSON -----------------------------------------------------------------

TEST(PresetRecords, EveryRecordComesBackFromItsJsonDefaultOrChanged) {
    // The default half alone would pass even if nothing were read, since the target already holds
    // the defaults; what it adds is that the reader accepts the JSON written for them. Lost fields
    // are caught by the changed half.
    EXPECT_EQ(read_back(TocConfig{}), TocConfig{});
    EXPECT_EQ(read_back(changed_toc()), changed_toc());
    EXPECT_EQ(read_back(HeaderFooterConfig{}), HeaderFooterConfig{});
    EXPECT_EQ(read_back(changed_header_footer()), changed_header_footer());
    EXPECT_EQ(read_back(CoverConfig{}), CoverConfig{});
    EXPECT_EQ(read_back(changed_cover()), changed_cover());
    EXPECT_EQ(read_back(OfficialConfig{}), OfficialConfig{});
    EXPECT_EQ(read_back(changed_official()), changed_official());
    // The changed records really differ from the defaults in what they write.
    EXPECT_NE(config_to_json(changed_toc()), config_to_json(TocConfig{}));
    // One differing value is enough to satisfy these inequalities, so they do not prove that each
    // field was changed. A field added to a record needs its own non-default value in the helper
    // above.
    EXPECT_NE(config_to_json(changed_header_footer()), config_to_json(HeaderFooterConfig{}));
    EXPECT_NE(config_to_json(changed_cover()), config_to_json(CoverConfig{}));
    EXPECT_NE(config_to_json(changed_official()), config_to_json(OfficialConfig{}));
}

TEST(PresetRecords, AWholeJobComesBackFromItsJson) {
    FormatJob job;
    job.toc_config = changed_toc();
    job.header_footer_config = changed_header_footer();
    job.cover_config = changed_cover();
    // An emptied heading level has to survive too. Reading starts from a FormatJob that has its
    // own h2, so the JSON must carry the absence for the final comparison to hold.
    job.heading_config.h2.reset();
    job.heading_config.h1->font_name = QStringLiteral("宋体");
    job.caption_config.table.cell_h_align = QStringLiteral("左对齐");
    // The optional must hold a record before the next line writes through it; the same goes for
    // the body range below.
    job.body_style_config = body_style::BodyStyleConfig{};
    job.body_style_config->line_spacing = 2;
    job.body_range_config = body_style::BodyRangeConfig{};
    job.body_range_config->exclude_keywords = {QStringLiteral("注")};
    job.apply_toc = job.apply_cover = true;
    job.apply_caption = false;
    job.official_config = changed_official();
    // A default job has this switch on, so finding it off after reading shows that the value came
    // from the JSON.
    job.apply_official = false;
    job.kind = DocumentKind::REPORT;
    const QJsonObject json = preset_to_json(job);
    EXPECT_EQ(json.value(QStringLiteral("kind")), QJsonValue(QStringLiteral("report")));
    const FormatJob read = preset_from_json(json, FormatJob{});
    EXPECT_EQ(read.kind, DocumentKind::REPORT);
    EXPECT_FALSE(read.apply_official);
    EXPECT_EQ(read.official_config, job.official_config);
    EXPECT_EQ(read.toc_config, job.toc_config);
    EXPECT_EQ(read.header_footer_config, job.header_footer_config);
    EXPECT_EQ(read.cover_config, job.cover_config);
    // Writing the job again and comparing the JSON covers the parts not compared directly above,
    // such as the headings, the caption, the body style and its range.
    EXPECT_EQ(preset_to_json(read), json);
}

// "西文字体" of the body and of each heading level travels with the preset under
// "latin_font_name"; a preset written before the setting existed reads "保持原样".
TEST(PresetRecords, LatinFontNameComesBackAndOlderPresetsReadTheDefault) {
    FormatJob job;
    job.heading_config.h1->latin_font_name = QStringLiteral("Times New Roman");
    job.heading_config.h3->latin_font_name = QStringLiteral("Arial");
    job.body_style_config = body_style::BodyStyleConfig{};
    job.body_style_config->latin_font_name = QStringLiteral("Times New Roman");
    const QJsonObject json = preset_to_json(job);
    // The stored key is looked up by name because a round trip would also succeed if writer and
    // reader shared a wrong one.
    EXPECT_EQ(json.value(QStringLiteral("body_style")).toObject().value(QStringLiteral("latin_font_name")),
              QJsonValue(QStringLiteral("Times New Roman")));
    const FormatJob read = preset_from_json(json, FormatJob{});
    EXPECT_EQ(read.heading_config.h1->latin_font_name, QStringLiteral("Times New Roman"));
    EXPECT_EQ(read.heading_config.h2->latin_font_name, QStringLiteral("保持原样"));
    EXPECT_EQ(read.heading_config.h3->latin_font_name, QStringLiteral("Arial"));
    // An assertion rather than an expectation, because the next line dereferences the optional and
    // must not run when it is empty.
    ASSERT_TRUE(read.body_style_config);
    EXPECT_EQ(read.body_style_config->latin_font_name, QStringLiteral("Times New Roman"));

    // Written before "西文字体": no key anywhere.
    const FormatJob old = preset_from_json(
        parse(R"({"heading": {"h1": {"font_name": "黑体", "font_size": 22}},
                  "body_style": {"font_name": "宋体", "font_size_px": 12}})"),
        FormatJob{});
    // The h1 object is present but lacks the key, so the default has to be filled in field by
    // field, not only when the whole record is missing.
    EXPECT_EQ(old.heading_config.h1->latin_font_name, QStringLiteral("保持原样"));
    ASSERT_TRUE(old.body_style_config);
    EXPECT_EQ(old.body_style_config->latin_font_name, QStringLiteral("保持原样"));
}

// Renaming a key in both directions would pass the round-trip tests yet make presets already saved
// unreadable, so the names and some default values are fixed here.
TEST(PresetRecords, KeysOfTheDefaultRecordsAreThoseStoredPresetsUse) {
    // What the panel never sets is not written; what it always set still is.
    const QJsonObject toc = config_to_json(TocConfig{});
    EXPECT_FALSE(toc.value(QStringLiteral("title")).toObject().contains(QStringLiteral("color_name")));
    const QJsonObject level = toc.value(QStringLiteral("level1")).toObject();
    for (const char* unset : {"right_tab_cm", "page_tab_cm", "show_page_num", "page_num_align"})
        EXPECT_FALSE(level.contains(QLatin1String(unset))) << unset;
    // Seventeen matches the fields that the loop in changed_toc sets on each level; the four
    // optional ones checked above are not among them. A new field that is written by default
    // changes this number.
    EXPECT_EQ(level.size(), 17);
    for (const char* key : {"level1", "level2", "level3", "level4", "level5", "title", "show_levels"})
        EXPECT_TRUE(toc.contains(QLatin1String(key))) << key;
    const QJsonObject hf = config_to_json(HeaderFooterConfig{});
    EXPECT_EQ(hf.value(QStringLiteral("header")).toObject().value(QStringLiteral("top_margin")), QJsonValue(15));
    EXPECT_EQ(hf.value(QStringLiteral("section_page_rules")).toObject().value(QStringLiteral("enabled")), QJsonValue(true));
    const QJsonObject cover = config_to_json(CoverConfig{});
    EXPECT_EQ(cover.value(QStringLiteral("title")).toObject().value(QStringLiteral("font_size")),
              QJsonValue(QStringLiteral("二号")));
}

// ---- reading ------------------------------------------------------------------------------

TEST(PresetReading, AnObjectChangesOnlyTheFieldsItNames) {
    TocConfig toc;
    config_from_json(toc, parse(R"({"level2": {"indent": 4}, "title": {"bold": false}})"), QStringLiteral("toc"));
    TocConfig expected;
    // JSON keys count levels from 1 and the array from 0, so "level2" is levels[1]. Comparing
    // whole records also catches a change to a field the JSON did not name.
    expected.levels[1].indent = 4;
    expected.title.bold = false;
    EXPECT_EQ(toc, expected);
}

TEST(PresetReading, WrongKeysAndTypesNameTheirPath) {
    struct Case {
        // The read is wrapped in a function so that it runs, and throws, inside the try block of
        // the loop instead of while the table is being built. The lambdas capture the three
        // records by reference, so those must be declared before the table and outlive it.
        std::function<void()> read;
        const char* path;
    };
    TocConfig toc;
    HeaderFooterConfig hf;
    CoverConfig cover;
    // The cases cover an unknown key ("leader" for "leader_style"), text where an object or a
    // number belongs, a fraction for a whole number, and a number or null for a boolean. In a
    // header, "first_page_different" is tolerated as an old switch, but still only as a boolean.
    const std::vector<Case> cases = {
        {[&] { config_from_json(toc, parse(R"({"level3": {"leader": "无"}})"), "toc"); }, "toc.level3.leader"},
        {[&] { config_from_json(toc, parse(R"({"title": "黑体"})"), "toc"); }, "toc.title"},
        {[&] { config_from_json(toc, parse(R"({"level1": {"right_tab_cm": "15"}})"), "toc"); }, "toc.level1.right_tab_cm"},
        {[&] { config_from_json(hf, parse(R"({"header": {"top_margin": 12.5}})"), "hf"); }, "hf.header.top_margin"},
        {[&] { config_from_json(hf, parse(R"({"header": {"first_page_different": 1}})"), "hf"); },
         "hf.header.first_page_different"},
        {[&] { config_from_json(hf, parse(R"({"section_page_rules": {"body": {"page_start": "1"}}})"), "hf"); },
         "hf.section_page_rules.body.page_start"},
        {[&] { config_from_json(cover, parse(R"({"page": {"top_margin_cm": "3"}})"), "cover"); }, "cover.page.top_margin_cm"},
        {[&] { config_from_json(cover, parse(R"({"date": {"enabled": null}})"), "cover"); }, "cover.date.enabled"},
    };
    for (const Case& c : cases) {
        try {
            c.read();
            ADD_FAILURE() << "read without error: " << c.path;
        } catch (const PresetError& e) {
            // The quotation marks are part of the match, so the path must be complete: a message
            // about “toc.title.bold” would not satisfy a case expecting “toc.title”.
            EXPECT_TRUE(e.message().contains(QStringLiteral("“%1”").arg(QLatin1String(c.path)))) << e.message().toStdString();
        }
    }
}

// The kind a run takes every file for: "auto" (or no key, as in presets written before
// there were kinds) leaves it to each file.
TEST(PresetReading, KindIsReadByNameAndAutoOrNoKeyLeavesItToEachFile) {
    struct Case {
        const char* json;
        std::optional<DocumentKind> kind;
    };
    const Case cases[] = {{R"({"kind": "auto"})", std::nullopt},
                          {R"({"kind": "thesis"})", DocumentKind::THESIS},
                          {R"({"kind": "report"})", DocumentKind::REPORT},
                          {R"({"kind": "official"})", DocumentKind::OFFICIAL},
                          {R"({})", DocumentKind::THESIS}};  // keeps what the defaults say
    FormatJob defaults;
    // A default that is set tells the two situations apart: "auto" clears it to no kind, while a
    // missing key keeps THESIS. With an empty default both would read the same.
    defaults.kind = DocumentKind::THESIS;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(preset_from_json(parse(c.json), defaults).kind, c.kind);
    }
    // Writing mirrors this: a job without a kind stores "auto" rather than leaving the key out.
    EXPECT_EQ(preset_to_json(FormatJob{}).value(QStringLiteral("kind")), QJsonValue(QStringLiteral("auto")));
}

// A preset written before official documents had a layout of their own: no kind, no
// switch, no record. It loads, and the official step keeps its defaults.
TEST(PresetReading, PresetWithoutKindOrOfficialRecordLoadsWithTheirDefaults) {
    const FormatJob job = preset_from_json(
        parse(R"({"apply": {"heading": true, "toc": true, "cover": false}, "save_as_new": true,
                  "output_dir": null, "heading": {"h1": {"font_size": 18}}, "cover": {"enabled": false}})"),
        FormatJob{});
    EXPECT_FALSE(job.kind.has_value());
    // The "apply" object is there but does not mention "official", so a missing switch falls back
    // on its own and not only when the whole object is absent.
    EXPECT_TRUE(job.apply_official);
    EXPECT_EQ(job.official_config, OfficialConfig{});
    EXPECT_TRUE(job.apply_toc);
    EXPECT_EQ(job.heading_config.h1->font_size, 18);
}

// An official record changes only what it names; the page still has to fit on A4 with
// the values it keeps.
TEST(PresetReading, OfficialRecordChangesOnlyWhatItNamesAndTakesSizeNamesOrPoints) {
    OfficialConfig c;
    config_from_json(c,
                     parse(R"({"body": {"font_size": "小四"}, "title": {"font_size": "22"},
                               "level1": {"font_size": "10.5", "bold": true}, "page": {"lines_per_page": 20}})"),
                     QStringLiteral("official"));
    OfficialConfig expected;
    expected.body.font_size = QStringLiteral("小四");
    // The size stays the text that was given; it is checked but not converted to a number of
    // points.
    expected.title.font_size = QStringLiteral("22");
    expected.level1.font_size = QStringLiteral("10.5");
    expected.level1.bold = true;
    expected.page.lines_per_page = 20;
    EXPECT_EQ(c, expected);
}

// Values no page can take are refused with the key that holds them, and the record
// being read stays as it was.
TEST(PresetReading, OfficialValuesThatCannotBeNameTheirKey) {
    struct Case {
        const char* json;
        QStringList keys;  // each named in the message
    };
    // When two values only fail together, both keys are expected in the message, even if the JSON
    // names just one: a left margin of 60 mm clashes with the text width already in the record.
    // Indents are measured against the characters per line. With 4 per line, an attachment indent
    // of 2 leaves room, but a date indent of 4 would use up the line and is refused.
    const Case cases[] = {
        {R"({"page": {"lines_per_page": 0}})", {"official.page.lines_per_page"}},
        {R"({"page": {"lines_per_page": 101}})", {"official.page.lines_per_page"}},
        {R"({"page": {"chars_per_line": -3}})", {"official.page.chars_per_line"}},
        {R"({"page": {"chars_per_line": 28.5}})", {"official.page.chars_per_line"}},
        {R"({"page": {"lines_per_page": "22"}})", {"official.page.lines_per_page"}},
        {R"({"body": {"font_size": "大号"}})", {"official.body.font_size"}},
        {R"({"title": {"font_size": "0"}})", {"official.title.font_size"}},
        {R"({"title": {"font_size": "5000"}})", {"official.title.font_size"}},
        {R"({"imprint": {"font_size": 14}})", {"official.imprint.font_size"}},
        {R"({"page_number": {"font": {"font_size": ""}}})", {"official.page_number.font.font_size"}},
        {R"({"page": {"top_margin_mm": -1}})", {"official.page.top_margin_mm"}},
        {R"({"page": {"text_width_mm": 0}})", {"official.page.text_width_mm"}},
        // 28 + 190 mm is wider than the 210 mm sheet; 37 + 270 mm taller than its 297 mm.
        {R"({"page": {"text_width_mm": 190}})", {"official.page.left_margin_mm", "official.page.text_width_mm"}},
        {R"({"page": {"left_margin_mm": 60}})", {"official.page.left_margin_mm", "official.page.text_width_mm"}},
        {R"({"page": {"text_height_mm": 270}})", {"official.page.top_margin_mm", "official.page.text_height_mm"}},
        // The number 7 mm under the block: with the block 35 mm above the sheet's foot it fits,
        // 40 mm under it does not.
        {R"({"page_number": {"gap_mm": 40}})", {"official.page_number.gap_mm"}},
        {R"({"page_number": {"gap_mm": -2}})", {"official.page_number.gap_mm"}},
        {R"({"first_line_indent_chars": 28})", {"official.first_line_indent_chars"}},
        {R"({"date_right_indent_chars": -4})", {"official.date_right_indent_chars"}},
        {R"({"page": {"chars_per_line": 4}, "attachment_indent_chars": 2, "date_right_indent_chars": 4})",
         {"official.date_right_indent_chars"}},
        {R"({"page": {"margin": 3}})", {"official.page.margin"}},
        {R"({"seal": true})", {"official.seal"}},
        {R"({"body": "仿宋"})", {"official.body"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        OfficialConfig config;
        // A non-default value makes the later comparison meaningful: a reader that reset the
        // record before failing would lose it.
        config.body.font_name = QStringLiteral("楷体");  // what was there before
        const OfficialConfig before = config;
        try {
            config_from_json(config, parse(c.json), QStringLiteral("official"));
            ADD_FAILURE() << "read without error";
        } catch (const PresetError& e) {
            for (const QString& key : c.keys)
                EXPECT_TRUE(e.message().contains(QStringLiteral("“%1”").arg(key))) << e.message().toStdString();
        }
        // Reading is all or nothing. In the case with 4 characters per line, for example, the
        // refused date indent must also keep the new line length out of the record.
        EXPECT_EQ(config, before);
    }
    // The same through a whole preset, and the kind and the switch beside it.
    const std::pair<const char*, const char*> in_preset[] = {
        {R"({"official": {"page": {"lines_per_page": 0}}})", "official.page.lines_per_page"},
        {R"({"kind": "memo"})", "kind"},
        {R"({"kind": "other"})", "kind"},
        {R"({"kind": "Official"})", "kind"},
        {R"({"kind": 3})", "kind"},
        {R"({"apply": {"official": "yes"}})", "apply.official"},
    };
    for (const auto& [json, key] : in_preset) {
        SCOPED_TRACE(json);
        try {
            // The returned job is of no interest; only the exception counts. An exception of
            // another type is not caught here and fails the test.
            preset_from_json(parse(json), FormatJob{});
            ADD_FAILURE() << "read without error";
        } catch (const PresetError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("“%1”").arg(QLatin1String(key)))) << e.message().toStdString();
        }
    }
}

TEST(PresetReading, OldSwitchesInsideAConfigurationAreAcceptedAndOffTurnsTheStepOff) {
    FormatJob on;
    // The three steps start switched on and this job serves as the defaults, so any that end up
    // off were turned off by the JSON.
    on.apply_toc = on.apply_cover = on.apply_header_footer = true;
    const FormatJob off = preset_from_json(
        parse(R"({"toc": {"enabled": false}, "cover": {"enabled": false}, "header_footer": {"enabled": false,
                  "header": {"first_page_different": true, "odd_even_different": true}}})"),
        on);
    EXPECT_FALSE(off.apply_toc);
    EXPECT_FALSE(off.apply_cover);
    EXPECT_FALSE(off.apply_header_footer);
    // The header's copies of the document-wide switches mean nothing.
    EXPECT_EQ(off.header_footer_config, HeaderFooterConfig{});

    // "enabled": true does not switch on a step the preset switches off.
    const FormatJob kept = preset_from_json(parse(R"({"apply": {"toc": false}, "toc": {"enabled": true}})"), on);
    // The old switch and the one under "apply" combine like a logical and: off in either place
    // leaves the step off, and "enabled": true merely keeps what "apply" or the defaults say.
    EXPECT_FALSE(kept.apply_toc);
    const FormatJob still_on = preset_from_json(parse(R"({"toc": {"enabled": true}})"), on);
    EXPECT_TRUE(still_on.apply_toc);
    // Nothing writes the old switch again.
    EXPECT_FALSE(preset_to_json(off).value(QStringLiteral("toc")).toObject().contains(QStringLiteral("enabled")));
}

}  // namespace
