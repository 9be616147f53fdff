// The heading settings tab: its initial styles, the per-level switches and what they
// tell the workspace, reading and writing styles, and that the heading engine takes
// what a fresh tab gives as it stands.
#include "core/document_index.h"
#include "core/heading_formatter.h"
#include "docx/document.h"
#include "docx/package.h"
#include "support/test_support.h"
#include "ui/font_combo.h"
#include "ui/heading_settings.h"
#include "ui/styled_combo.h"
#include "ui/unit_value_input.h"
#include "ui/word_size_combo.h"
#include "ui_test_helpers.h"

#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ui;
using core::HeadingConfig;
using core::HeadingLevel;
using core::HeadingStyle;
using uitest::choose;
using uitest::type_into;

namespace {

// Listed in ascending order, so tests that walk this array go through the tabs from left to right
// and leave no level out.
constexpr HeadingLevel LEVELS[] = {HeadingLevel::H1, HeadingLevel::H2, HeadingLevel::H3, HeadingLevel::H4,
                                   HeadingLevel::H5};

// Uses non-fatal checks, so one run reports each field that differs rather than stopping at the
// first; `where` is appended to tell the calls apart.
void expect_same_style(const HeadingStyle& a, const HeadingStyle& b, const char* where) {
    EXPECT_EQ(a.font_name, b.font_name) << where;
    EXPECT_DOUBLE_EQ(a.font_size, b.font_size) << where;
    EXPECT_EQ(a.bold, b.bold) << where;
    EXPECT_EQ(a.italic, b.italic) << where;
    EXPECT_EQ(a.color_name, b.color_name) << where;
    EXPECT_EQ(a.alignment, b.alignment) << where;
    // The two spacings go through an input that converts between units, so they get an absolute
    // tolerance; size and line spacing must agree to within a few units in the last place.
    EXPECT_NEAR(a.space_before, b.space_before, 1e-9) << where;
    EXPECT_NEAR(a.space_after, b.space_after, 1e-9) << where;
    EXPECT_DOUBLE_EQ(a.line_spacing, b.line_spacing) << where;
    EXPECT_EQ(a.latin_font_name, b.latin_font_name) << where;
}

// A user's click on a level's "启用" box.
void click_enable(HeadingSettings& panel, HeadingLevel level) {
    // Tab indexes start at 0 and levels at 1, so H2 goes to tab 1. The page has to be current
    // first, because a widget on a hidden tab page is not visible and the check below would fail.
    panel.tabs()->setCurrentIndex(static_cast<int>(level) - 1);
    QCheckBox* check = panel.group(level)->enable_check();
    // Visibility also needs the panel itself to be on screen, so a caller must show it first. A
    // failed ASSERT returns from this helper only; the calling test goes on and its own checks
    // then report the missing change.
    ASSERT_TRUE(check->isVisible());
    QTest::mouseClick(check, Qt::LeftButton);
}

TEST(HeadingSettingsPanel, StartsWithTheEngineStylesUnderTheLevelTabs) {
    HeadingSettings panel;
    QTabWidget* tabs = panel.tabs();
    EXPECT_EQ(tabs->objectName(), "secondaryTabs");
    EXPECT_EQ(tabs->minimumHeight(), 200);
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
    EXPECT_EQ(titles, QStringList({"一级标题", "二级标题", "三级标题", "四级标题", "五级标题"}));
    // The rules button sits in the corner of the tab bar and not on a page, so it can be reached
    // whichever level is current.
    EXPECT_EQ(tabs->cornerWidget(Qt::TopRightCorner), panel.rules_button());
    EXPECT_EQ(panel.rules_button()->text(), "规则");

    // A default-constructed configuration holds the engine's own styles, so comparing with it ties
    // the panel to the engine without repeating the numbers here.
    const HeadingConfig engine;
    const HeadingConfig shown = panel.get_config();
    for (HeadingLevel level : LEVELS) {
        // Stops the test before the next line dereferences an empty optional.
        ASSERT_TRUE(shown.get_style(level).has_value());
        expect_same_style(*shown.get_style(level), *engine.get_style(level), "level");
    }
    // The comparison above covers only the values the panel returns. These texts cover what the
    // user reads: H1's size of 22 points, for instance, must appear under its Word name 二号, and
    // its spacing as a bare "24" with the unit in the box beside it.
    const struct {
        HeadingLevel level;
        const char* size;
        const char* line_spacing;
        const char* before;
    } shown_texts[] = {{HeadingLevel::H1, "二号", "1.5", "24"}, {HeadingLevel::H2, "三号", "1.5", "18"},
                       {HeadingLevel::H3, "四号", "1.25", "12"}, {HeadingLevel::H4, "小四", "1.25", "12"},
                       {HeadingLevel::H5, "五号", "1.0", "6"}};
    for (const auto& t : shown_texts) {
        HeadingStyleGroup* g = panel.group(t.level);
        EXPECT_EQ(g->size_combo()->currentText(), t.size);
        EXPECT_EQ(g->line_spacing_combo()->currentText(), t.line_spacing);
        EXPECT_EQ(g->space_before_input()->value_spin()->text(), t.before);
        EXPECT_EQ(g->space_before_input()->unit_combo()->currentText(), "磅");
        EXPECT_EQ(g->font_combo()->currentText(), "黑体");
        EXPECT_EQ(g->color_combo()->currentText(), "自动");
        EXPECT_EQ(g->align_combo()->currentText(), "左对齐");
        EXPECT_TRUE(g->bold_check()->isChecked());
        EXPECT_FALSE(g->italic_check()->isChecked());
        EXPECT_TRUE(g->enable_check()->isChecked());
        EXPECT_EQ(g->enable_check()->text(), "启用");
    }
    // The list lengths and the fixed sizes are checked on one group only; the loop above has
    // already looked at the shown values of each level.
    const HeadingStyleGroup* g = panel.group(HeadingLevel::H1);
    EXPECT_EQ(g->font_combo()->count(), 9);
    EXPECT_EQ(g->font_combo()->itemText(2), "等线");
    EXPECT_EQ(g->font_combo()->maxVisibleItems(), 4);
    EXPECT_EQ(g->line_spacing_combo()->count(), 8);
    EXPECT_EQ(g->space_before_input()->unit_combo()->count(), 6);
    EXPECT_EQ(g->space_before_input()->width(), HeadingSettings::RIGHT_VISUAL_CONTROL_WIDTH);
    EXPECT_EQ(g->space_before_input()->height(), 39);
}

TEST(HeadingSettingsPanel, ASwitchedOffLevelIsAbsentAndGreyedOut) {
    HeadingSettings panel;
    // The switch is operated with real mouse clicks, and click_enable insists on a visible box, so
    // the panel must be shown before the first click.
    panel.show();
    QSignalSpy changed(&panel, &HeadingSettings::enabled_changed);
    panel.tabs()->setCurrentIndex(1);
    HeadingStyleGroup* h2 = panel.group(HeadingLevel::H2);
    // Sets a size other than the 三号 that H2 starts with. Without this the check at the end could
    // not tell a kept value from one reset to the default.
    h2->size_combo()->set_value(18);
    click_enable(panel, HeadingLevel::H2);

    // One click must give exactly one report, not one from the box and another from the group.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(h2->is_enabled());
    // A switched-off level is expressed by an empty optional, not by a style with a flag, so
    // whoever reads the configuration has to test each level before using it.
    const HeadingConfig config = panel.get_config();
    EXPECT_FALSE(config.h2.has_value());
    // The other four levels must be untouched; being an ASSERT, it also guards the dereference of
    // h1 below.
    ASSERT_TRUE(config.h1 && config.h3 && config.h4 && config.h5);
    EXPECT_DOUBLE_EQ(config.h1->font_size, 22);

    // Controls and their labels grey out; the title and the switch stay usable.
    for (QWidget* control : std::initializer_list<QWidget*>{h2->font_combo(), h2->size_combo(), h2->bold_check(),
                                                            h2->space_before_input(), h2->line_spacing_combo()})
        EXPECT_FALSE(control->isEnabled());
    // Counts the labels that were recognised. Without it the loop would pass silently if a caption
    // changed and neither branch was ever taken.
    int labels_seen = 0;
    for (QLabel* label : h2->findChildren<QLabel*>()) {
        if (label->text() == "二级标题") {
            EXPECT_TRUE(label->isEnabled());
            ++labels_seen;
        } else if (label->text() == "字号:") {
            EXPECT_FALSE(label->isEnabled());
            ++labels_seen;
        }
    }
    // One title and one size caption: a different total means that a label is missing or appears
    // twice.
    EXPECT_EQ(labels_seen, 2);
    EXPECT_TRUE(h2->enable_check()->isEnabled());

    // Switched on again, the level comes back with the values it kept.
    click_enable(panel, HeadingLevel::H2);
    // The configuration is read afresh for each check, since the one taken while the level was off
    // is a separate object that still lacks H2.
    ASSERT_TRUE(panel.get_config().h2.has_value());
    EXPECT_DOUBLE_EQ(panel.get_config().h2->font_size, 18);
    EXPECT_TRUE(h2->size_combo()->isEnabled());
}

TEST(HeadingSettingsPanel, AnyAndAllFollowTheSwitchesAndEveryChangeIsReported) {
    HeadingSettings panel;
    panel.show();
    QSignalSpy changed(&panel, &HeadingSettings::enabled_changed);
    EXPECT_TRUE(panel.is_all_enabled());
    // Tracks the expected number of reports, so that each single click is seen to add exactly one
    // and not just the total at the end.
    int clicks = 0;
    for (HeadingLevel level : LEVELS) {
        // Checked before the click, so the last pass covers the case of a single level still on:
        // after four clicks only H5 remains and the answer must still be true.
        EXPECT_TRUE(panel.is_any_enabled());
        click_enable(panel, level);
        ++clicks;
        EXPECT_FALSE(panel.is_all_enabled());
        EXPECT_EQ(changed.count(), clicks);
    }
    EXPECT_FALSE(panel.is_any_enabled());
    // With each level off the configuration is still returned, only with no style in it.
    const HeadingConfig none = panel.get_config();
    for (HeadingLevel level : LEVELS) EXPECT_FALSE(none.get_style(level).has_value());

    // Drops the five reports from the clicks; otherwise the count check below would hold even if
    // set_all_enabled reported nothing.
    changed.clear();
    panel.set_all_enabled(true);
    EXPECT_TRUE(panel.is_all_enabled());
    // Only a lower bound, so both one report for the whole call and one per level are acceptable.
    // Code listening to this signal must not count on a single report.
    EXPECT_GE(changed.count(), 1);
    EXPECT_TRUE(panel.group(HeadingLevel::H4)->enable_check()->isChecked());

    // With the panel's signals blocked (as the workspace does) nothing is reported.
    changed.clear();
    {
        // Silences only signals sent by the panel object itself. The check boxes inside still emit
        // theirs, so the levels really switch, as the checks after the block show. Blocked signals
        // are dropped, not queued, so nothing arrives when the scope ends.
        const QSignalBlocker blocker(&panel);
        panel.set_all_enabled(false);
    }
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(panel.is_any_enabled());
}

// The workspace keeps its check box in step with the panel: toggling the box switches
// every level (panel signals blocked); the panel's report sets the box with its own
// signals active. The two must settle without looping.
TEST(HeadingSettingsPanel, WorkspaceCheckBoxFollowsWithoutLooping) {
    // The window is the parent of both widgets and deletes them when it leaves scope, which is why
    // they are created with plain `new`.
    QWidget window;
    auto* check = new QCheckBox(QStringLiteral("批量格式化标题格式"), &window);
    auto* panel = new HeadingSettings(&window);
    // Set before the connection is made, so this change is not counted and the counter starts from
    // a settled state with box and levels all on.
    check->setChecked(true);
    int toggles = 0;
    // The counter is the evidence against a loop: an echo between box and panel would push it past
    // the one toggle expected for each of the two rounds below.
    uitest::connect_workspace_switch(check, panel, &toggles);
    window.show();

    // The first four clicks leave at least one level on and must not touch the box. The fifth
    // switches off the last level, which clears the box and disables the whole panel, so the total
    // is one toggle and not five.
    for (HeadingLevel level : LEVELS) click_enable(*panel, level);
    EXPECT_FALSE(check->isChecked());
    EXPECT_FALSE(panel->isEnabled());
    EXPECT_EQ(toggles, 1);

    // The way back goes through the box, since the disabled panel no longer takes clicks. One
    // click must bring back the panel and all five levels.
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_TRUE(panel->is_all_enabled());
    EXPECT_EQ(toggles, 2);
}

TEST(HeadingSettingsPanel, LineSpacingShowsTheNearestOffered) {
    // 1.3 is 0.05 from 1.25 and 0.2 from 1.5, so it shows 1.25; 1.4 is 0.15 from 1.25 and 0.1 from
    // 1.5, so it shows 1.5. Positive values beyond the ends go to the end entries. Zero and
    // negative values are a separate case: they give 1.5, although 1.0 would be nearer.
    const struct {
        double value;
        const char* shown;
    } cases[] = {{1.3, "1.25"}, {1.4, "1.5"}, {0, "1.5"}, {1.15, "1.15"}, {2.25, "2.0"},
                 {5, "3.0"},    {0.2, "1.0"}, {-1, "1.5"}};
    HeadingSettings panel;
    HeadingStyleGroup* g = panel.group(HeadingLevel::H5);
    for (const auto& c : cases) {
        // Moves the list off the previous result. The rows 1.4 and 0 both expect 1.5, so without
        // this the second would pass even if set_style ignored it.
        g->line_spacing_combo()->setCurrentIndex(0);
        g->set_style(HeadingStyle{.line_spacing = c.value});
        EXPECT_EQ(g->line_spacing_combo()->currentText(), c.shown) << c.value;
    }
}

TEST(HeadingSettingsPanel, SpacingIsReadInPointsWhateverTheUnit) {
    // The expected values are worked out by way of millimetres: 1 cm is 10 mm, and one 行 counts as
    // a fixed 4.23 mm whatever the font size. Half an inch is 36 points at 72 to the inch, and 磅
    // is taken over unchanged.
    const struct {
        const char* unit;
        const char* typed;
        double points;
    } cases[] = {{"厘米", "1", 10 / core::MM_PER_PT},
                 {"行", "1", 4.23 / core::MM_PER_PT},
                 {"毫米", "3.53", 3.53 / core::MM_PER_PT},
                 {"英寸", "0.5", 36},
                 {"磅", "7.5", 7.5}};
    for (const auto& c : cases) {
        // A new panel for each row, so that no unit or number from the row before takes part in
        // the conversion.
        HeadingSettings panel;
        panel.show();
        UnitValueInput* before = panel.group(HeadingLevel::H1)->space_before_input();
        // The unit is chosen before the number is typed, so the typed figure is the one read in
        // that unit and no conversion of an earlier value is involved.
        choose(before->unit_combo(), QString::fromUtf8(c.unit));
        type_into(before->value_spin(), c.typed);
        EXPECT_NEAR(panel.get_config().h1->space_before, c.points, 1e-9) << c.unit;
    }
    // The table above divides by the same constant the test is about, so it could agree with a
    // wrong one. These two lines pin the constant itself to about 0.3528 mm per point.
    EXPECT_NEAR(10 / core::MM_PER_PT, 28.35, 0.005);
    EXPECT_NEAR(4.23 / core::MM_PER_PT, 11.99, 0.005);

    HeadingSettings panel;
    panel.show();
    UnitValueInput* after = panel.group(HeadingLevel::H3)->space_after_input();
    // 自动 is a unit that takes no number: its field is disabled and the record gets 0.
    choose(after->unit_combo(), "自动");
    EXPECT_FALSE(after->value_spin()->isEnabled());
    EXPECT_EQ(panel.get_config().h3->space_after, 0);
}

TEST(HeadingSettingsPanel, SetConfigWritesEveryLevelAndResetsTheUnit) {
    HeadingSettings panel;
    panel.show();
    // Moves the unit away from 磅 first; otherwise the unit check further down would pass with a
    // set_config that never touches it.
    choose(panel.group(HeadingLevel::H2)->space_before_input()->unit_combo(), "厘米");

    // H3 to H5 keep the default styles, so the round trip covers ordinary levels next to the two
    // changed ones.
    HeadingConfig config;
    config.h1 = HeadingStyle{.font_name = "楷体", .font_size = 26, .bold = false, .italic = true,
                             .color_name = "深蓝", .alignment = "居中", .space_before = 30,
                             .space_after = 0, .line_spacing = 2.0, .latin_font_name = "Times New Roman"};
    // The Latin font is free text and may name a font that is not installed. The main font has to
    // be an entry of its list, because other names are not taken over.
    config.h2 = HeadingStyle{.font_name = "Calibri", .font_size = 15, .color_name = "红色",
                             .alignment = "两端对齐", .space_before = 10.5, .line_spacing = 1.75,
                             .latin_font_name = "Some Latin Font Not Installed"};
    panel.set_config(config);

    const HeadingConfig read = panel.get_config();
    for (HeadingLevel level : LEVELS) expect_same_style(*read.get_style(level), *config.get_style(level), "round trip");
    UnitValueInput* before = panel.group(HeadingLevel::H2)->space_before_input();
    EXPECT_EQ(before->unit_combo()->currentText(), "磅");
    // 10.5 checks that the fraction is neither rounded away nor padded with zeros.
    EXPECT_EQ(before->value_spin()->text(), "10.5");
    EXPECT_EQ(panel.group(HeadingLevel::H2)->size_combo()->currentText(), "小三");
}

// "西文字体" of each level: "保持原样" first, then Times New Roman and Arial and the
// system's fonts; what the user picks or types is what the level's style carries.
TEST(HeadingSettingsPanel, LatinFontIsPickedOrTypedPerLevel) {
    HeadingSettings panel;
    panel.show();
    HeadingStyleGroup* g = panel.group(HeadingLevel::H1);
    QComboBox* latin = g->latin_font_combo();
    // The number of system fonts depends on the machine, so only the three fixed entries are
    // required; the ASSERT keeps the lookups below in range.
    ASSERT_GE(latin->count(), 3);
    EXPECT_EQ(latin->itemText(0), "保持原样");
    EXPECT_EQ(latin->itemText(1), "Times New Roman");
    EXPECT_EQ(latin->itemText(2), "Arial");
    for (HeadingLevel level : LEVELS)
        EXPECT_EQ(panel.config().get_style(level)->latin_font_name, "保持原样");

    choose(latin, "Times New Roman");
    EXPECT_EQ(panel.config().h1->latin_font_name, "Times New Roman");
    EXPECT_EQ(panel.config().h2->latin_font_name, "保持原样");  // each level has its own

    // A name typed into the field, as a user would.
    QComboBox* h2 = panel.group(HeadingLevel::H2)->latin_font_combo();
    panel.tabs()->setCurrentIndex(1);
    // Selecting everything makes the typed name replace 保持原样 instead of being inserted into it.
    h2->lineEdit()->selectAll();
    QTest::keyClicks(h2->lineEdit(), "Cambria");
    EXPECT_EQ(panel.config().h2->latin_font_name, "Cambria");
    // An emptied field keeps the Latin font.
    h2->lineEdit()->clear();
    // An empty field is read as the keep-as-is entry, so an empty font name never gets from here
    // into the style.
    EXPECT_EQ(panel.config().h2->latin_font_name, "保持原样");
}

TEST(HeadingSettingsPanel, NamesOutsideTheListsKeepTheCurrentItems) {
    HeadingSettings panel;
    HeadingStyleGroup* g = panel.group(HeadingLevel::H1);
    // These three lists are closed: an unknown name is neither selected nor added, which the
    // unchanged count of nine below confirms for the fonts.
    g->set_style(HeadingStyle{.font_name = "方正小标宋", .color_name = "金色", .alignment = "分散对齐"});
    EXPECT_EQ(g->font_combo()->currentText(), "黑体");
    EXPECT_EQ(g->color_combo()->currentText(), "自动");
    EXPECT_EQ(g->align_combo()->currentText(), "左对齐");
    EXPECT_EQ(g->font_combo()->count(), 9);

    // A configuration without a level's style leaves that level's group as it is.
    HeadingConfig partial;
    // An absent style means "off" in what the panel gives, but set_config does not read it that
    // way: the level keeps both its values and its switch.
    partial.h3.reset();
    panel.set_config(partial);
    EXPECT_EQ(panel.group(HeadingLevel::H3)->size_combo()->currentText(), "四号");
    EXPECT_TRUE(panel.group(HeadingLevel::H3)->is_enabled());
}

TEST(HeadingSettingsPanel, RulesLinkOpensTheRecognitionRules) {
    HeadingSettings panel;
    panel.show();
    QString title;
    QStringList texts;
    bool closed_by_button = false;
    // The dialog is modal, so the click below does not return until it closes. The handler is
    // therefore queued beforehand and runs inside the dialog's own event loop; the locals it
    // captures by reference are still alive then.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        EXPECT_GE(dialog->minimumWidth(), 520);
        // The texts are copied out while the dialog is open, because the comparisons run only
        // after it has closed.
        for (QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == "知道了") {
                QTest::mouseClick(button, Qt::LeftButton);
                closed_by_button = true;
            }
        }
        // Closes the dialog by another way when the button was not found, so the test fails on the
        // flag below instead of hanging in the modal loop.
        if (!closed_by_button) dialog->reject();
    });
    QTest::mouseClick(panel.rules_button(), Qt::LeftButton);
    EXPECT_TRUE(closed_by_button);
    EXPECT_EQ(title, "自动识别规则");
    EXPECT_TRUE(texts.contains("自动识别规则"));
    EXPECT_TRUE(texts.contains("优先级：正则编号匹配 > 字号大小排序 > 加粗 > 缩进。支持一级到五级标题；"
                               "无编号时按字号从大到小均分 5 层，加粗提升一级；长段落或以句号结尾的段落按正文处理。"));
    EXPECT_TRUE(texts.contains("一级：第一章 / 第1章 / 一、 / 1. / 1、\n"
                               "二级：（一） / 1.1 / 第一节 / 第1节\n"
                               "三级：1.1.1 / ① / 1）\n"
                               "四级：1.1.1.1 / a.\n"
                               "五级：1.1.1.1.1 / A.\n"
                               "无编号：按字号从大到小均分 5 层；同字号时优先看加粗，再看缩进。"));
}

// The engine takes a fresh panel's configuration as it stands: it formats exactly as
// with its own defaults, and a switched-off level is left alone.
TEST(HeadingSettingsPanel, EngineTakesTheConfigurationOfAFreshPanel) {
    const QString in = testsupport::corpus_file(QStringLiteral("thesis-zh-generated.docx"));
    // The corpus is optional: without it the test is reported as skipped, not as failed.
    if (in.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    HeadingSettings panel;

    // Opens the input anew on each call, so one run's formatting cannot reach the next. The result
    // is read back from the saved file, so the comparison covers what was really written.
    const auto run = [&](const HeadingConfig& config, const QString& name, int* count) {
        auto doc = docx::Document::open(in);
        *count = core::HeadingFormatter::format_document(*doc, config);
        const QString out = dir.filePath(name);
        doc->save(out);
        return docx::Document::open(out)->package().part_data(QStringLiteral("word/document.xml"));
    };
    int from_panel = 0, from_engine = 0, without_h2 = 0;
    const QByteArray panel_xml = run(panel.get_config(), "panel.docx", &from_panel);
    const QByteArray engine_xml = run(HeadingConfig{}, "engine.docx", &from_engine);
    // Two runs that format nothing would also give equal output; this rules that out.
    EXPECT_GT(from_panel, 0);
    EXPECT_EQ(from_panel, from_engine);
    // Byte equality is stricter than equal counts: both runs must have written the same properties
    // with the same values.
    EXPECT_EQ(panel_xml, engine_xml);
    bool ok = false;
    const QString report = testsupport::validate_against(dir.filePath("panel.docx"), in, &ok);
    EXPECT_TRUE(ok) << report.toStdString();

    panel.group(HeadingLevel::H2)->set_enabled(false);
    // Only the count is of interest here, so the returned XML is dropped.
    run(panel.get_config(), "no-h2.docx", &without_h2);
    const auto doc = docx::Document::open(in);
    // H2 headings are counted in the unformatted input with the index, independently of the
    // formatter. If, say, 10 headings were formatted and 4 of them are H2, the run without H2 must
    // report 6.
    const int h2_count =
        static_cast<int>(core::DocumentIndex(*doc).headings().at(HeadingLevel::H2).size());
    EXPECT_GT(h2_count, 0);
    EXPECT_EQ(without_h2, from_panel - h2_count);
}

}  // namespace
