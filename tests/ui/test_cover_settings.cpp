// The cover settings panel: what a fresh panel gives, the hidden italic and colour
// controls, the number boxes, the main and line switches, restoring the defaults,
// loading maps, and that the cover engine takes a fresh panel's map as it stands.
#include "core/cover_formatter.h"
#include "docx/document.h"
#include "docx/section.h"
#include "panel_switch_helpers.h"
#include "support/test_support.h"
#include "ui/cover_settings.h"
#include "ui/styled_combo.h"
#include "ui/word_size_combo.h"
#include "ui_test_helpers.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

using namespace ui;
using uitest::choose;

namespace {

// Fills the record by position: enabled on, italic off and centred are fixed here, the rest comes
// from the caller. The values must stay in the member order of CoverLineStyle, since two
// neighbouring values of the same type could be swapped without a compile error.
core::CoverLineStyle line(const char* font, const char* size, bool bold, const char* color, double before,
                         double after) {
    return {true, font, size, bold, false, color, "居中", before, after};
}

// The cover as a fresh panel shows it, written out.
core::CoverConfig fresh() {
    // Starts from the record's own defaults and then overwrites them with literals, so a default
    // that changes in the record no longer matches and the first test fails.
    core::CoverConfig c;
    c.auto_detect_first_page = c.exclude_header_footer = c.exclude_toc = c.exclude_heading = c.exclude_body = true;
    c.title = line("黑体", "二号", true, "黑色", 96, 18);
    c.subtitle = line("宋体", "四号", false, "自动", 0, 72);
    c.unit = line("宋体", "小四", false, "自动", 60, 10);
    c.date = line("宋体", "小四", false, "自动", 0, 0);
    // The record holds margins in centimetres while the panel shows millimetres, so 2.8 here
    // appears as 28 in the box.
    c.page = {2.8, 2.8, 2.6, 2.6, "整体居中"};
    return c;
}
// The shared reference for the whole file. It is const, so a test that needs a variation copies it
// and changes the copy.
const core::CoverConfig FRESH = fresh();

// Holds a panel that is on screen, for the tests that click, focus or type. Tests that just load
// or read a record can use a bare CoverSettings.
struct Shown {
    Shown() {
        panel.resize(1000, 1500);
        panel.show();
    }
    CoverSettings panel;
};

TEST(CoverSettingsPanel, FreshPanelGivesTheRecordsDefaults) {
    CoverSettings panel;
    // The two comparisons catch different slips: this one fails when the panel and the record
    // drift apart, the next also fails when both change together.
    EXPECT_EQ(panel.config(), core::CoverConfig{});
    EXPECT_EQ(panel.config(), FRESH);
    EXPECT_EQ(panel.title_section->size_combo->currentText(), "二号");
    EXPECT_EQ(panel.title_section->color_combo->currentText(), "黑色");
    // Only the main title shows its italic and colour controls.
    EXPECT_FALSE(panel.title_section->italic_check->isHidden());
    // The panel is never shown here, so isVisible() would be false for every child. isHidden()
    // tells whether the control itself was hidden.
    EXPECT_FALSE(panel.title_section->color_combo->isHidden());
    for (TextStyleSection* section : {panel.subtitle_section, panel.unit_section, panel.date_section}) {
        EXPECT_TRUE(section->italic_check->isHidden());
        EXPECT_TRUE(section->color_combo->isHidden());
    }
}

TEST(CoverSettingsPanel, HiddenControlsNeverReachTheMap) {
    Shown s;
    // A user cannot reach these controls, so their state is set directly. config() must still
    // report no italic and the automatic colour for the three lines.
    for (TextStyleSection* section : {s.panel.subtitle_section, s.panel.unit_section, s.panel.date_section}) {
        section->italic_check->setChecked(true);
        section->color_combo->setCurrentText("红色");
    }
    // The counterpart: the same two settings on the main title, where the controls are shown, have
    // to come through.
    s.panel.title_section->italic_check->setChecked(true);
    choose(s.panel.title_section->color_combo, "深红");

    const core::CoverConfig config = s.panel.config();
    for (const core::CoverLineStyle* line : {&config.subtitle, &config.unit, &config.date}) {
        EXPECT_FALSE(line->italic);
        EXPECT_EQ(line->color_name, "自动");
    }
    EXPECT_TRUE(config.title.italic);
    EXPECT_EQ(config.title.color_name, "深红");
}

TEST(CoverSettingsPanel, NumberBoxesKeepTheirRangesAndSteps) {
    Shown s;
    QDoubleSpinBox* margin = s.panel.top_margin_spin;
    EXPECT_EQ(margin->objectName(), "coverValueSpin");
    // Shown in millimetres like every length of the window; the record keeps centimetres.
    EXPECT_EQ(margin->decimals(), 1);
    EXPECT_EQ(margin->suffix(), " 毫米");
    // One decimal is allowed but a trailing zero is dropped, so 2.8 cm reads 28 and not 28.0.
    EXPECT_EQ(margin->text(), "28 毫米");
    margin->setFocus();
    // One key press moves the box by its single step: 28 becomes 29 mm, which the record gives as
    // 2.9 cm.
    QTest::keyClick(margin, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(margin->value(), 29);
    EXPECT_DOUBLE_EQ(s.panel.config().page.top_margin_cm, 2.9);
    // The second decimal is rounded away on entry: 31.44 becomes 31.4 mm, and the record gets 3.14
    // cm rather than 3.144.
    uitest::type_into(margin, "31.44");
    EXPECT_DOUBLE_EQ(margin->value(), 31.4);
    EXPECT_DOUBLE_EQ(s.panel.config().page.top_margin_cm, 3.14);
    // A value above the range is clamped, not refused: 120 ends at the upper limit of 80 mm. The
    // spacing box below does the same, with 500 ending at 120.
    margin->setValue(120);
    EXPECT_DOUBLE_EQ(margin->value(), 80.0);

    QDoubleSpinBox* after = s.panel.title_section->after_spin;
    EXPECT_EQ(after->suffix(), " 磅");
    EXPECT_EQ(after->text(), "18 磅");  // not "18.0 pt"
    after->setFocus();
    QTest::keyClick(after, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(after->value(), 19.0);
    after->setValue(500);
    EXPECT_DOUBLE_EQ(after->value(), 120.0);
}

TEST(CoverSettingsPanel, SizeIsReadAsTheShownLabel) {
    Shown s;
    // Reading hands back the label as text, so "10.5" is not turned into a named size. Loading
    // differs: there a "10.5" is matched to an entry and comes back as "五号".
    choose(s.panel.subtitle_section->size_combo, "10.5");
    EXPECT_EQ(s.panel.config().subtitle.font_size, "10.5");
    choose(s.panel.subtitle_section->size_combo, "小初");
    EXPECT_EQ(s.panel.config().subtitle.font_size, "小初");
}

TEST(CoverSettingsPanel, MainSwitchGreysEverythingButItself) {
    Shown s;
    // The spy has to be connected before the click, or the one expected signal would be missed.
    QSignalSpy changes(&s.panel, &CoverSettings::enabled_changed);
    uitest::click_check(s.panel.enable_check);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(s.panel.is_enabled());
    EXPECT_TRUE(s.panel.enable_check->isEnabled());
    // The list type is spelled out because the pointers have different classes and could not be
    // deduced as one type. isEnabled() also reports false when a parent is disabled.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             s.panel.auto_detect_check, s.panel.exclude_body_check, s.panel.title_section->font_combo,
             s.panel.date_section->enable_check, s.panel.left_margin_spin, s.panel.layout_combo,
             s.panel.reset_button})
        EXPECT_FALSE(widget->isEnabled()) << widget->metaObject()->className();
    // The main switch is the run's switch for the step, not part of the record.
    EXPECT_EQ(s.panel.config(), FRESH);
}

TEST(CoverSettingsPanel, LineSwitchGreysItsControlsHiddenOnesIncluded) {
    Shown s;
    TextStyleSection* date = s.panel.date_section;
    uitest::click_check(date->enable_check);
    // Being hidden does not affect isEnabled(), so the italic and colour controls of this line can
    // be checked like the visible ones.
    for (QWidget* widget : std::initializer_list<QWidget*>{date->font_combo, date->size_combo, date->bold_check,
                                                           date->italic_check, date->color_combo,
                                                           date->align_combo, date->before_spin, date->after_spin})
        EXPECT_FALSE(widget->isEnabled()) << widget->metaObject()->className();
    EXPECT_FALSE(s.panel.config().date.enabled);

    // Off and on again with the main switch: the line stays off.
    uitest::click_check(s.panel.enable_check);
    // After the second click the line's own switch can be used again, but its controls must stay
    // grey. Simply enabling everything when the main switch comes on would break this.
    uitest::click_check(s.panel.enable_check);
    EXPECT_TRUE(date->enable_check->isEnabled());
    EXPECT_FALSE(date->font_combo->isEnabled());
}

TEST(CoverSettingsPanel, RestoringDefaultsResetsLinesAndPageButNotTheGlobalSwitches) {
    Shown s;
    // The edits up to the layout choice must be undone by the reset. The two global switches
    // clicked after them must survive it.
    uitest::click_check(s.panel.date_section->enable_check);
    choose(s.panel.title_section->font_combo, "楷体");
    choose(s.panel.title_section->size_combo, "小一");
    uitest::click_check(s.panel.title_section->bold_check);
    uitest::type_into(s.panel.unit_section->before_spin, "7");
    uitest::type_into(s.panel.right_margin_spin, "1.5");
    choose(s.panel.layout_combo, "整体置顶");
    uitest::click_check(s.panel.exclude_toc_check);
    uitest::click_check(s.panel.auto_detect_check);
    // Guards the test: had the edits not reached the panel, the comparison after the reset would
    // prove nothing about the lines.
    ASSERT_NE(s.panel.config().title, FRESH.title);

    QTest::mouseClick(s.panel.reset_button, Qt::LeftButton);
    core::CoverConfig expected = FRESH;
    expected.exclude_toc = false;
    expected.auto_detect_first_page = false;
    EXPECT_EQ(s.panel.config(), expected);
    // The date line was switched off above, so this shows that its controls follow the restored
    // switch and not just the record.
    EXPECT_TRUE(s.panel.date_section->font_combo->isEnabled());
}

TEST(CoverSettingsPanel, LoadingARecordShowsItWithTheNearestSizes) {
    Shown s;
    core::CoverConfig loaded = FRESH;
    loaded.exclude_body = false;
    loaded.title.font_size = "小初";
    loaded.title.font_name = "方正小标宋";  // not offered: the shown font stays
    loaded.title.enabled = false;
    loaded.date.font_size = "16";      // points: the nearest size
    loaded.date.space_before = 24.24;  // one decimal shown
    loaded.unit.font_size = "10.5";
    loaded.page.vertical_mode = "整体置顶";
    loaded.page.left_margin_cm = 3;
    s.panel.set_config(loaded);

    const core::CoverConfig config = s.panel.config();
    EXPECT_FALSE(config.exclude_body);
    EXPECT_TRUE(config.exclude_toc);
    EXPECT_EQ(config.title.font_size, "小初");
    EXPECT_EQ(config.title.font_name, "黑体");
    EXPECT_FALSE(config.title.enabled);
    EXPECT_FALSE(s.panel.title_section->size_combo->isEnabled());
    EXPECT_EQ(config.date.font_size, "三号");
    EXPECT_DOUBLE_EQ(config.date.space_before, 24.2);
    // Comparing the whole line shows that loading changed the size and nothing else: 10.5 points
    // is "五号".
    core::CoverLineStyle unit = FRESH.unit;
    unit.font_size = "五号";
    EXPECT_EQ(config.unit, unit);
    EXPECT_EQ(config.subtitle, FRESH.subtitle);
    EXPECT_EQ(config.page.vertical_mode, "整体置顶");
    EXPECT_DOUBLE_EQ(config.page.left_margin_cm, 3.0);
    EXPECT_DOUBLE_EQ(config.page.top_margin_cm, 2.8);

    // What a panel gives consists of values it can show, so the rounding and matching done on the
    // first load must not change anything on a second one.
    CoverSettings other;
    other.set_config(config);
    EXPECT_EQ(other.config(), config);
}

TEST(CoverSettingsPanel, ARecordOfOfferedValuesComesBackWhole) {
    // Every value here must be one the panel can hold. That is why the title alone has italic and
    // a colour of its own: the other lines would give back no italic and "自动".
    core::CoverConfig record;
    record.auto_detect_first_page = false;
    record.exclude_header_footer = false;
    record.exclude_heading = false;
    record.title = {false, "楷体", "小一", false, true, "深红", "左对齐", 12, 6};
    record.subtitle = {true, "黑体", "三号", true, false, "自动", "右对齐", 3, 4};
    record.unit = {true, "仿宋", "五号", true, false, "自动", "左对齐", 0, 8};
    record.date.enabled = false;
    record.page = {3.1, 2.5, 3, 1.8, "整体置顶"};
    ASSERT_NE(record, core::CoverConfig{});
    CoverSettings panel;
    panel.set_config(record);
    EXPECT_EQ(panel.config(), record);
}

TEST(CoverSettingsPanel, MainSwitchStaysInStepWithTheWorkspaceBox) {
    Shown s;
    uitest::expect_switch_in_step_with_workspace_box(s.panel, s.panel.enable_check);
}

TEST(CoverSettingsPanel, EngineFormatsAThesisCoverWithAFreshPanelsMap) {
    const QString in = testsupport::corpus_file("thesis-zh-generated.docx");
    if (in.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    CoverSettings panel;
    auto doc = docx::Document::open(in);
    // Title, subtitle and date: the label：value lines (题目：…, 学院：…) keep their look.
    EXPECT_EQ(core::CoverFormatter::format_document(*doc, panel.config()), 3);

    // Fetched after formatting, so the checks below read the paragraphs as the engine left them.
    const std::vector<docx::Paragraph> paragraphs = doc->paragraphs();
    const docx::Paragraph title = paragraphs.front();
    EXPECT_EQ(title.text().trimmed(), "某某大学");
    EXPECT_EQ(title.space_before_pt(), 96.0);
    EXPECT_EQ(title.space_after_pt(), 18.0);
    for (const docx::Run& run : title.runs()) {
        EXPECT_EQ(run.size_pt(), 22.0);  // "二号"
        EXPECT_EQ(run.bold(), true);
        EXPECT_EQ(run.east_asia_font(), "黑体");
        EXPECT_EQ(run.color(), "000000");
    }
    const auto date = std::find_if(paragraphs.begin(), paragraphs.end(),
                                   [](const docx::Paragraph& p) { return p.text().trimmed() == "2024年6月"; });
    // Stops the test before the iterator is dereferenced if the date line is not found.
    ASSERT_NE(date, paragraphs.end());
    for (const docx::Run& run : date->runs()) EXPECT_EQ(run.size_pt(), 12.0);  // "小四"
    // 2.8 cm in twips.
    const std::optional<int> top = doc->sections().front().margin("top");
    ASSERT_TRUE(top.has_value());
    // 2.8 / 2.54 * 1440 is about 1587.4, so a difference of one twip leaves room for rounding
    // either way.
    EXPECT_LE(std::abs(*top - 1587), 1);

    QTemporaryDir dir;
    const QString out = dir.filePath("cover.docx");
    doc->save(out);
    // Starts as false so that a validation that never reports success counts as a failure. The
    // temporary directory must outlive this call, since it deletes the saved file when it goes out
    // of scope.
    bool ok = false;
    const QString report = testsupport::validate_against(out, in, &ok);
    EXPECT_TRUE(ok) << report.toStdString();
}

}  // namespace
