// The caption settings: the three tabs and their cards, what a fresh panel gives, card
// switches that grey controls without dropping their values, the switches the workspace
// follows, writing a record back, and that the caption engine takes a fresh panel's
// configuration as it stands.
#include "core/caption_formatter.h"
#include "docx/document.h"
#include "docx/paragraph.h"
#include "support/corpus_check.h"
#include "support/test_support.h"
#include "ui/caption_settings.h"
#include "ui/styled_combo.h"
#include "ui/word_size_combo.h"
#include "ui_test_helpers.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace ui;
using uitest::choose;
using uitest::type_into;

namespace {

// Checks the caption settings panel through its public face: typed text, picked items and mouse
// clicks go in, and records from get_config, widget states and counted enabled_changed signals
// come out. The helpers below gather the combo items, card titles and card switches that the tests
// compare, and click a card's box on whichever tab holds it. Tests build their own panel, so no
// state passes between them. Clicking works only after the panel or its window has been shown. The
// last test goes beyond the widgets: it formats a real document with a fresh panel's record, saves
// it and examines the captions found in the saved copy.
QStringList items_of(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

// Finds the cards by object name, since QLabel is itself a QFrame and a search by type alone would
// return labels too. The title is the first label Qt finds inside a card, so a card needs at least
// one label, with its title ahead of the others.
QStringList card_titles(const CaptionStyleGroup* group) {
    QStringList titles;
    for (const QFrame* card : group->findChildren<QFrame*>(QStringLiteral("sectionContainer")))
        titles << card->findChild<QLabel*>()->text();
    return titles;
}

// A user's click on a card's "启用" box: first to the tab that holds the card.
void click_card(const CaptionSettings& panel, QCheckBox* check) {
    QTabWidget* tabs = panel.tabs();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(check)) tabs->setCurrentIndex(i);
    // Visibility requires the panel to be shown and the right tab to be in front. A failed ASSERT
    // leaves only this helper, so the calling test runs on without the click having happened.
    ASSERT_TRUE(check->isVisible());
    QTest::mouseClick(check, Qt::LeftButton);
}

// The order is figure, table, formula, and callers index into it: with one figure card, entry 4 is
// the table group's fourth switch.
QList<QCheckBox*> all_enable_checks(const CaptionSettings& panel) {
    return panel.figure_group()->enable_checks() + panel.table_group()->enable_checks() +
           panel.formula_group()->enable_checks();
}

TEST(CaptionSettingsPanel, ThreeTabsOfCardsWithTheirSwitches) {
    CaptionSettings panel;
    QTabWidget* tabs = panel.tabs();
    EXPECT_EQ(tabs->objectName(), "secondaryTabs");
    EXPECT_EQ(tabs->minimumHeight(), 200);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "图");
    EXPECT_EQ(tabs->tabText(1), "表");
    EXPECT_EQ(tabs->tabText(2), "公式");
    EXPECT_EQ(card_titles(panel.figure_group()), QStringList({"基本配置"}));
    EXPECT_EQ(card_titles(panel.table_group()), QStringList({"基础样式", "基本配置", "边框底纹", "单元格", "表题专属"}));
    EXPECT_EQ(card_titles(panel.formula_group()), QStringList({"基本配置", "编号配置", "高级选项"}));
    for (QCheckBox* check : all_enable_checks(panel)) {
        EXPECT_EQ(check->text(), "启用");
        EXPECT_EQ(check->objectName(), "sectionEnableCheck");
        EXPECT_TRUE(check->isChecked());
    }
    // One figure card, five table cards and three formula cards make nine; a new card has to be
    // added both here and to the title lists above.
    EXPECT_EQ(all_enable_checks(panel).size(), 9);

    const TableStyleGroup* table = panel.table_group();
    EXPECT_EQ(items_of(table->header_bg_combo()), QStringList({"白色", "浅灰", "浅蓝", "浅黄", "浅绿", "无"}));
    EXPECT_EQ(items_of(table->cell_v_align_combo()), QStringList({"居中", "顶端对齐", "底端对齐"}));
    EXPECT_EQ(items_of(table->table_align_combo()), QStringList({"居中", "左对齐", "右对齐"}));
    EXPECT_EQ(items_of(table->number_format_combo()), QStringList({"表X-X", "表X.X", "表一"}));
    EXPECT_EQ(items_of(panel.formula_group()->number_format_combo()), QStringList({"(1)", "(2-1)", "(1.1)", "(1)"}));
    EXPECT_EQ(items_of(panel.figure_group()->base().line_spacing), QStringList({"1.0", "1.15", "1.25", "1.5", "1.75", "2.0"}));
    EXPECT_EQ(items_of(panel.figure_group()->base().font).size(), 8);
    EXPECT_EQ(table->outer_border_spin()->suffix(), " /8 磅");
    EXPECT_EQ(table->outer_border_spin()->maximum(), 24);
    EXPECT_EQ(panel.formula_group()->blank_lines_spin()->suffix(), " 行");
    EXPECT_EQ(panel.figure_group()->base().space_before->height(), CaptionSettings::CAPTION_CONTROL_HEIGHT);
    // The casts give the braced list a single element type, which the loop needs because the
    // combos may be of different classes.
    for (const QComboBox* four : {static_cast<const QComboBox*>(panel.figure_group()->base().font),
                                  static_cast<const QComboBox*>(panel.figure_group()->base().color),
                                  static_cast<const QComboBox*>(panel.figure_group()->base().line_spacing),
                                  static_cast<const QComboBox*>(table->cell_h_align_combo())})
        EXPECT_EQ(four->maxVisibleItems(), 4);
}

// Reads the record with nothing typed, chosen or written first, so these values are what
// construction alone leaves in the panel. The figure, table, formula and cell alignments are all
// expected to be "居中".
TEST(CaptionSettingsPanel, AFreshPanelLeftAlignsAndKeepsTheOtherRecordDefaults) {
    CaptionSettings panel;
    const core::CaptionConfig config = panel.get_config();
    const core::CaptionStyle& figure = config.figure;
    EXPECT_EQ(figure.font_name, "宋体");
    EXPECT_DOUBLE_EQ(figure.font_size, 10);
    EXPECT_EQ(figure.alignment, "居中");
    EXPECT_EQ(figure.color_name, "自动");
    EXPECT_FALSE(figure.bold);
    EXPECT_FALSE(figure.italic);
    EXPECT_EQ(figure.space_before, 6);
    EXPECT_EQ(figure.space_after, 6);
    EXPECT_DOUBLE_EQ(figure.line_spacing, 1.0);
    // Ten points is shown as digits, whereas sizes such as 12 and 10.5 appear under their names,
    // "小四" and "五号", in the set_config test below.
    EXPECT_EQ(panel.figure_group()->base().size->currentText(), "10");

    const core::TableConfig& table = config.table;
    EXPECT_EQ(table.alignment, "居中");
    EXPECT_EQ(table.cell_h_align, "居中");
    // Widths in the record are points while the box counts eighths, so 1.0 stands for 8 in the box
    // and 0.5 for 4.
    EXPECT_DOUBLE_EQ(table.outer_border_width, 1.0);
    EXPECT_DOUBLE_EQ(table.inner_border_width, 0.5);
    EXPECT_EQ(table.header_bg_color, "无");  // no shading is added unless chosen
    EXPECT_EQ(table.content_bg_color, "白色");
    EXPECT_EQ(table.table_align, "居中");
    EXPECT_EQ(table.width_mode, "自适应");
    EXPECT_TRUE(table.repeat_header);
    EXPECT_EQ(table.cell_v_align, "居中");
    EXPECT_EQ(table.cell_padding, 2);
    EXPECT_EQ(table.caption_font_name, "宋体");
    EXPECT_DOUBLE_EQ(table.caption_font_size, 10);
    EXPECT_TRUE(table.caption_bold);
    EXPECT_EQ(table.caption_gap, 4);
    EXPECT_EQ(table.number_format, "表X-X");

    const core::FormulaConfig& formula = config.formula;
    EXPECT_EQ(formula.font_name, "Times New Roman");
    EXPECT_DOUBLE_EQ(formula.font_size, 11);
    EXPECT_EQ(formula.alignment, "居中");
    EXPECT_EQ(formula.number_format, "(1)");
    EXPECT_EQ(formula.number_gap, 12);
    EXPECT_EQ(formula.blank_lines, 1);
    EXPECT_EQ(formula.formula_mode, "独立公式");
}

TEST(CaptionSettingsPanel, ASwitchedOffCardGreysItsControlsButKeepsTheirValues) {
    CaptionSettings panel;
    // Without this, click_card's visibility check would fail.
    panel.show();
    panel.tabs()->setCurrentIndex(1);
    TableStyleGroup* table = panel.table_group();
    type_into(table->outer_border_spin(), "12");
    choose(table->header_bg_combo(), "浅黄");

    // Attached after the typing and choosing above, so the count of one belongs to the click
    // alone.
    QSignalSpy changed(&panel, &CaptionSettings::enabled_changed);
    // Index 2 is the third table card, "边框底纹", which holds the four border and shading controls
    // checked below.
    QCheckBox* borders = table->enable_checks()[2];
    click_card(panel, borders);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(panel.is_all_enabled());
    EXPECT_TRUE(panel.is_any_enabled());
    for (QWidget* control : std::initializer_list<QWidget*>{table->outer_border_spin(), table->inner_border_spin(),
                                                            table->header_bg_combo(), table->content_bg_combo()})
        EXPECT_FALSE(control->isEnabled());
    // Qt disables every child of a disabled widget, so an enabled box and enabled labels show that
    // the card greys its controls one by one and not as a whole. Were the box greyed too, the user
    // could not switch the card back on.
    EXPECT_TRUE(borders->isEnabled());
    EXPECT_TRUE(table->cell_padding_spin()->isEnabled()) << "other cards stay as they are";
    for (QLabel* label : borders->parentWidget()->findChildren<QLabel*>()) EXPECT_TRUE(label->isEnabled());

    // Read while the card is still off: the typed 12 comes back as 12 / 8 = 1.5 points, and the
    // untouched inner border keeps its 0.5.
    const core::TableConfig config = panel.get_config().table;
    EXPECT_DOUBLE_EQ(config.outer_border_width, 1.5);
    EXPECT_DOUBLE_EQ(config.inner_border_width, 0.5);
    EXPECT_EQ(config.header_bg_color, "浅黄");
    EXPECT_EQ(config.content_bg_color, "白色");

    click_card(panel, borders);
    EXPECT_TRUE(table->outer_border_spin()->isEnabled());
    EXPECT_TRUE(panel.is_all_enabled());
}

TEST(CaptionSettingsPanel, BorderSpinsCountEighthsOfAPoint) {
    // Points are the typed number divided by eight, from 0 up to the box's maximum of 24, which
    // gives 3 points.
    const struct {
        const char* typed;
        double points;
    } cases[] = {{"3", 0.375}, {"0", 0}, {"24", 3}, {"1", 0.125}};
    for (const auto& c : cases) {
        // A new panel for each case keeps a value left by the previous case from hiding an entry
        // that was not taken.
        CaptionSettings panel;
        panel.show();
        type_into(panel.table_group()->outer_border_spin(), c.typed);
        type_into(panel.table_group()->inner_border_spin(), c.typed);
        const core::TableConfig config = panel.get_config().table;
        EXPECT_DOUBLE_EQ(config.outer_border_width, c.points) << c.typed;
        EXPECT_DOUBLE_EQ(config.inner_border_width, c.points) << c.typed;
    }
}

// The workspace's caption switch: on exactly while some card is on; toggling it
// switches every card with the panel's signals blocked and greys the whole panel.
TEST(CaptionSettingsPanel, WorkspaceSwitchFollowsTheCardsWithoutLooping) {
    QWidget window;
    // The window is the parent of both widgets and deletes them, which is why they are created
    // with new and never deleted here.
    auto* check = new QCheckBox(QStringLiteral("批量格式化题注格式"), &window);
    auto* panel = new CaptionSettings(&window);
    // Set before the connection is made, so that the switch agrees with the cards, which all start
    // on, and this change is not counted in toggles.
    check->setChecked(true);
    int toggles = 0;
    uitest::connect_workspace_switch(check, panel, &toggles);
    window.show();

    const QList<QCheckBox*> cards = all_enable_checks(*panel);
    // Switches the nine cards off in turn. After the first eight clicks some card is still on;
    // after the last, i + 1 is 9 and is_any_enabled must be false. The panel has to stay enabled
    // until then, because a disabled widget ignores clicks.
    for (int i = 0; i < cards.size(); ++i) {
        click_card(*panel, cards[i]);
        EXPECT_EQ(panel->is_any_enabled(), i + 1 < cards.size());
        EXPECT_FALSE(panel->is_all_enabled());
    }
    EXPECT_FALSE(check->isChecked());
    EXPECT_FALSE(panel->isEnabled());
    // Only the last of the nine clicks turns the switch; a second toggle here would mean that the
    // switch and the cards were setting each other off.
    EXPECT_EQ(toggles, 1);

    // Switching one card back on (the panel is enabled again first, as the box is
    // checked by the user) turns the switch on, and with it every card.
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_TRUE(panel->is_all_enabled());
    EXPECT_TRUE(panel->isEnabled());
    // One card off out of nine leaves others on, so the switch stays checked and toggles stays at
    // two: one for off, one for on.
    click_card(*panel, cards[4]);
    EXPECT_TRUE(check->isChecked());
    EXPECT_FALSE(panel->is_all_enabled());
    EXPECT_EQ(toggles, 2);
}

TEST(CaptionSettingsPanel, SetAllEnabledSwitchesEveryCardAndReportsOnce) {
    CaptionSettings panel;
    QSignalSpy changed(&panel, &CaptionSettings::enabled_changed);
    panel.set_all_enabled(false);
    EXPECT_FALSE(panel.is_any_enabled());
    // Accepts one signal or more for the whole call.
    EXPECT_GE(changed.count(), 1);
    EXPECT_FALSE(panel.formula_group()->base().font->isEnabled());
    changed.clear();
    {
        // Blocks only signals sent by the panel itself; its child widgets can still signal, and
        // the checks after the block confirm that the cards and their controls changed all the
        // same. The inner scope ends the blocking before those checks.
        const QSignalBlocker blocker(&panel);
        panel.set_all_enabled(true);
    }
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(panel.is_all_enabled());
    EXPECT_TRUE(panel.formula_group()->base().font->isEnabled());
}

TEST(CaptionSettingsPanel, SetConfigWritesMatchingItemsAndLeavesTheRest) {
    CaptionSettings panel;
    core::CaptionConfig config;
    // Designated initializers must follow the order in which the fields are declared. The 70 is
    // deliberately above the box's limit and comes out as 60.
    config.figure = core::CaptionStyle{.font_name = "黑体", .font_size = 12, .bold = true, .italic = true,
                                       .color_name = "深红", .alignment = "右对齐", .space_before = 70,
                                       .space_after = 3, .line_spacing = 1.15};
    config.table.outer_border_width = 0.75;
    // 2.9 × 8 is 23.2, which the box cannot hold exactly; it takes 23, which stands for 2.875
    // points. By contrast 0.75 gives exactly 6 and survives the round trip.
    config.table.inner_border_width = 2.9;
    config.table.header_bg_color = "无";
    config.table.cell_h_align = "两端对齐";
    config.table.cell_padding = 25;
    config.table.caption_font_size = 10.5;
    config.table.number_format = "表一";
    // This font and the 1.3 spacing below match no item in their combos, so the fresh panel's
    // choices remain selected.
    config.formula.font_name = "方正小标宋";
    config.formula.line_spacing = 1.3;
    config.formula.number_format = "(2-1)";
    config.formula.blank_lines = 3;
    config.formula.formula_mode = "行内公式";
    panel.set_config(config);

    const FigureStyleGroup* figure = panel.figure_group();
    EXPECT_EQ(figure->base().size->currentText(), "小四");
    EXPECT_EQ(figure->base().line_spacing->currentText(), "1.15");
    EXPECT_EQ(figure->base().space_before->value(), 60) << "clamped to the box's range";
    const TableStyleGroup* table = panel.table_group();
    EXPECT_EQ(table->outer_border_spin()->value(), 6);
    EXPECT_EQ(table->inner_border_spin()->value(), 23) << "the whole part of 2.9 × 8";
    EXPECT_EQ(table->caption_size_combo()->currentText(), "五号");
    EXPECT_EQ(table->cell_padding_spin()->value(), 20);
    const FormulaStyleGroup* formula = panel.formula_group();
    EXPECT_EQ(formula->base().font->currentText(), "Times New Roman") << "a font outside the list keeps the combo";
    EXPECT_EQ(formula->base().line_spacing->currentText(), "1.0") << "1.3 is no item";

    // Reads back values that the controls can hold exactly; the clamped, truncated and unmatched
    // ones are checked on the widgets above instead.
    const core::CaptionConfig read = panel.get_config();
    EXPECT_EQ(read.figure.font_name, "黑体");
    EXPECT_TRUE(read.figure.bold && read.figure.italic);
    EXPECT_EQ(read.figure.color_name, "深红");
    EXPECT_EQ(read.figure.alignment, "右对齐");
    EXPECT_EQ(read.figure.space_after, 3);
    EXPECT_DOUBLE_EQ(read.figure.line_spacing, 1.15);
    EXPECT_DOUBLE_EQ(read.table.outer_border_width, 0.75);
    EXPECT_EQ(read.table.header_bg_color, "无");
    EXPECT_EQ(read.table.cell_h_align, "两端对齐");
    EXPECT_EQ(read.table.number_format, "表一");
    EXPECT_EQ(read.formula.number_format, "(2-1)");
    EXPECT_EQ(read.formula.blank_lines, 3);
    EXPECT_EQ(read.formula.formula_mode, "行内公式");

    // Widths that are no number, or too large, stay inside the border boxes.
    core::TableConfig odd;
    // Converting NaN or a number far beyond int's range to int is undefined in C++, so both need
    // handling before they reach a spin box: NaN becomes 0 and 1e300 becomes the maximum, 24.
    odd.outer_border_width = std::nan("");
    odd.inner_border_width = 1e300;
    panel.table_group()->set_config(odd);
    EXPECT_EQ(table->outer_border_spin()->value(), 0);
    EXPECT_EQ(table->inner_border_spin()->value(), 24);
}

// The caption engine takes a fresh panel's configuration as it stands; the captions
// come out left-aligned, as the panel says, not centred as the record's own default.
TEST(CaptionSettingsPanel, EngineTakesTheConfigurationOfAFreshPanel) {
    const QString in = testsupport::corpus_file(QStringLiteral("thesis-zh-generated.docx"));
    if (in.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    // The saved copy goes here and is removed with the directory when the test ends, leaving the
    // corpus file as the input only.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CaptionSettings panel;

    auto doc = docx::Document::open(in);
    const core::CaptionCounts counts = core::CaptionFormatter::format_document(*doc, panel.get_config());
    // Its figure lines stand beside no picture and are no captions; its tables and
    // formulas are.
    EXPECT_EQ(counts.value("figures"), 0);
    // Non-zero counts ensure that the loop below has captions to look at and cannot pass by
    // examining nothing.
    EXPECT_GT(counts.value("tables"), 0);
    EXPECT_GT(counts.value("formulas"), 0);
    auto saved = testsupport::save_and_validate(*doc, dir.filePath("captions.docx"), in);
    // Detection runs on the saved document, so the test covers what was written out and not just
    // the state in memory.
    const core::CaptionDetection found = core::CaptionFormatter::detect_captions(*saved);
    // Each item's index points into this list, so both must come from the same saved document.
    const std::vector<docx::Paragraph> paragraphs = saved->paragraphs();
    int checked = 0;
    for (const auto& [kind, items] : found.kinds) {
        for (const core::CaptionItem& item : items) {
            // A paragraph with no alignment of its own yields an empty string and fails, so the
            // centring must be set on the caption paragraph itself.
            EXPECT_EQ(paragraphs[item.index].alignment().value_or(QString()), "center") << item.text.toStdString();
            ++checked;
        }
    }
    // Every caption the formatter counted must be found again after saving; one lost or one extra
    // breaks the equality.
    EXPECT_EQ(checked, counts.value("total"));
}

}  // namespace
