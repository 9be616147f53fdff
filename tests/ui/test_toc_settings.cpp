// The table-of-contents settings panel: what a fresh panel gives, the level tabs, unit
// switching, loading maps, the main switch, the rules dialog, and that the engine takes
// a fresh panel's map as it stands.
#include "core/toc_formatter.h"
#include "docx/document.h"
#include "panel_switch_helpers.h"
#include "support/test_support.h"
#include "ui/styled_combo.h"
#include "ui/toc_settings.h"
#include "ui/unit_value_input.h"
#include "ui_test_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ui;
using uitest::choose;

namespace {

// Checks the contents settings panel from both ends: what its controls show, and the
// core::TocConfig that config() builds from them and set_config() loads into them. Tests change a
// control and read the record, or load a record and read the controls, and one hands a fresh
// panel's record to the formatter and inspects the resulting document. The level pages outlive
// their tabs, so a level without a tab still takes part in the record. The main switch stays
// outside the record. This helper reads the titles of the tabs now present, in order.
QStringList tab_titles(const TocSettings& panel) {
    QStringList titles;
    for (int i = 0; i < panel.level_tabs->count(); ++i) titles << panel.level_tabs->tabText(i);
    return titles;
}

TEST(TocSettingsPanel, FreshPanelShowsAndGivesTheRecordsDefaults) {
    TocSettings panel;
    // Equality with a default record is checked first and the controls afterwards, because a panel
    // could return the right record while showing something else.
    EXPECT_EQ(panel.config(), core::TocConfig{});
    EXPECT_TRUE(panel.is_enabled());
    // What the user sees is that record.
    EXPECT_EQ(panel.level_combo->currentText(), "3级");
    EXPECT_EQ(panel.page_num_combo->currentText(), "显示");
    EXPECT_EQ(panel.title_font_combo->currentText(), "黑体");
    EXPECT_EQ(panel.title_size_combo->currentText(), "小二");
    EXPECT_TRUE(panel.title_bold_check->isChecked());
    for (TocLevelSettings* page : panel.level_pages) {
        EXPECT_EQ(page->font_combo->currentText(), "宋体");
        EXPECT_EQ(page->size_combo->currentText(), "小四");
        EXPECT_EQ(page->before_input->unit_combo()->currentText(), "行");
        EXPECT_DOUBLE_EQ(page->before_input->value_spin()->value(), 0.5);
        EXPECT_EQ(page->leader_combo->currentText(), "点线(......)");
    }
}

TEST(TocSettingsPanel, ListsAndLooksAreThoseOfThePanel) {
    TocSettings panel;
    QStringList sizes;
    // This list runs from the smallest size to the largest and has names only, unlike the shared
    // size box, which starts at "初号" and adds numbers.
    for (int i = 0; i < panel.title_size_combo->count(); ++i) sizes << panel.title_size_combo->itemText(i);
    EXPECT_EQ(sizes, QStringList({"八号", "七号", "小六", "六号", "小五", "五号", "小四", "四号", "小三", "三号",
                                  "小二", "二号", "小一", "一号", "小初", "初号"}));
    EXPECT_EQ(panel.level_tabs->objectName(), "secondaryTabs");
    EXPECT_EQ(panel.level_combo->maxVisibleItems(), 4);
    EXPECT_EQ(panel.level_pages[0]->leader_combo->maxVisibleItems(), 4);
    ASSERT_NE(panel.findChild<QWidget*>("tocGlobalFrame"), nullptr);
    ASSERT_NE(panel.findChild<QWidget*>("tocLevelFrame"), nullptr);

    // Each unit input is reshaped: its own names, 16 px between number and unit.
    panel.resize(1300, 800);
    panel.show();
    UnitValueInput* input = panel.level_pages[0]->before_input;
    EXPECT_EQ(input->value_spin()->objectName(), "tocUnitValueSpin");
    EXPECT_EQ(input->unit_combo()->objectName(), "tocUnitValueCombo");
    const QRect spin = input->value_spin()->geometry();
    // QRect::right() is the last column inside the rectangle, hence the extra 1. A number box 100
    // px wide at x = 0 has right() 99; with the unit box at 116 the gap is 116 - 99 - 1 = 16.
    EXPECT_EQ(input->unit_combo()->geometry().left() - spin.right() - 1, 16);
}

// The level count adds and removes tabs but never resets a page. Level 3 gets "楷体", loses its tab
// at "1级", still reports that font in the record, and shows it again at "5级".
TEST(TocSettingsPanel, LevelCountDecidesTheTabsAndHiddenLevelsKeepTheirSettings) {
    TocSettings panel;
    panel.show();
    EXPECT_EQ(tab_titles(panel), QStringList({"目录1级", "目录2级", "目录3级"}));

    // The third level gets another font, then "1级" leaves one tab.
    panel.level_tabs->setCurrentIndex(2);
    choose(panel.level_pages[2]->font_combo, "楷体");
    choose(panel.level_combo, "1级");
    EXPECT_EQ(tab_titles(panel), QStringList({"目录1级"}));
    EXPECT_EQ(panel.level_tabs->currentIndex(), 0);
    EXPECT_EQ(panel.config().levels[2].font_name, "楷体");
    EXPECT_EQ(panel.config().show_levels, "1级");

    choose(panel.level_combo, "5级");
    EXPECT_EQ(tab_titles(panel), QStringList({"目录1级", "目录2级", "目录3级", "目录4级", "目录5级"}));
    // Compares the page itself, not just its title: the tab must hold the same widget as before,
    // since a newly built page would have lost the user's settings.
    EXPECT_EQ(panel.level_tabs->widget(2), panel.level_pages[2]);
    EXPECT_EQ(panel.level_pages[2]->font_combo->currentText(), "楷体");
}

TEST(TocSettingsPanel, FewerLevelsKeepTheCurrentTabWithinTheNewCount) {
    TocSettings panel;
    panel.show();
    // A fresh panel has three tabs, so five levels are needed before a fourth tab exists to be
    // clicked.
    choose(panel.level_combo, "5级");
    QTabBar* bar = panel.level_tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
    ASSERT_EQ(panel.level_tabs->currentIndex(), 3);

    choose(panel.level_combo, "2级");
    // The current index is held to the last remaining tab: index 3 with two levels becomes 1. It
    // does not jump back to the first tab.
    EXPECT_EQ(panel.level_tabs->currentIndex(), 1);
    EXPECT_EQ(panel.level_tabs->tabText(1), "目录2级");

    // A tab that still exists stays current.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    choose(panel.level_combo, "4级");
    EXPECT_EQ(panel.level_tabs->currentIndex(), 0);
}

TEST(TocSettingsPanel, SwitchingAUnitKeepsTheLengthAndTheMapCarriesTheShownNumber) {
    TocSettings panel;
    panel.show();
    TocLevelSettings* page = panel.level_pages[0];
    choose(page->before_input->unit_combo(), "磅");
    EXPECT_EQ(page->before_input->value_spin()->text(), "6");
    // The input keeps two decimals, so 1.234 becomes 1.23, and the record must carry that shown
    // number together with its unit, not a length in millimetres.
    uitest::type_into(page->indent_input->value_spin(), "1.234");

    const core::TocLevelStyle level = panel.config().levels[0];
    EXPECT_DOUBLE_EQ(level.space_before, 6.0);
    EXPECT_EQ(level.space_before_unit, "磅");
    EXPECT_DOUBLE_EQ(level.indent, 1.23);
    EXPECT_EQ(level.indent_unit, "字符");
    // The other levels are their own.
    EXPECT_EQ(panel.config().levels[1].space_before_unit, "行");
}

TEST(TocSettingsPanel, LoadingARecordSelectsKnownTextsAndKeepsTheRest) {
    TocSettings panel;
    // These three choices differ from a fresh panel's, so the checks after loading can tell a
    // value that was kept from one that was overwritten or reset to its default.
    choose(panel.level_combo, "2级");
    panel.level_pages[1]->font_combo->setCurrentText("黑体");
    panel.title_font_combo->setCurrentText("宋体");

    core::TocConfig loaded;
    loaded.show_levels = "7级";  // not offered: the shown count stays
    loaded.show_page_num = false;
    loaded.page_num_align = "居中对齐";
    loaded.title.font_size = "三号";
    loaded.title.bold = false;
    loaded.title.alignment = "靠左";  // not offered
    // Levels count from zero in the record, so levels[1] is the tab "目录2级".
    core::TocLevelStyle& level2 = loaded.levels[1];
    level2.font_name = "方正小标宋";  // not offered: the shown font stays
    level2.space_after = 12;
    level2.space_after_unit = "磅";  // the number is shown in that unit, not converted
    level2.indent = 2;
    level2.indent_unit = "英寸";  // not offered: the unit stays "字符"
    // Each field is loaded by itself. One that is not offered leaves its own control alone and
    // does not stop the others from loading.
    panel.set_config(loaded);

    const core::TocConfig config = panel.config();
    EXPECT_EQ(config.show_levels, "2级");
    EXPECT_EQ(tab_titles(panel), QStringList({"目录1级", "目录2级"}));
    EXPECT_FALSE(config.show_page_num);
    EXPECT_EQ(panel.page_num_combo->currentText(), "不显示");
    EXPECT_EQ(config.page_num_align, "居中对齐");
    // The title font was "宋体" on the panel. The loaded record carries its default "黑体", which is
    // offered, so it replaces the panel's choice.
    EXPECT_EQ(config.title.font_name, "黑体");  // the record's
    EXPECT_EQ(config.title.font_size, "三号");
    EXPECT_FALSE(config.title.bold);
    EXPECT_EQ(config.title.alignment, "居中对齐");
    EXPECT_EQ(config.levels[1].font_name, "黑体");
    EXPECT_DOUBLE_EQ(config.levels[1].space_after, 12.0);
    EXPECT_EQ(config.levels[1].space_after_unit, "磅");
    // Number and unit are taken separately: the 2 is accepted although its unit is not, so the
    // record reads 2 "字符".
    EXPECT_DOUBLE_EQ(config.levels[1].indent, 2.0);
    EXPECT_EQ(config.levels[1].indent_unit, "字符");

    // What the panel gives, it loads back unchanged.
    TocSettings other;
    // A record given by a panel holds only offered values, so a second panel accepts each of them
    // and nothing falls back to what it showed before.
    other.set_config(config);
    EXPECT_EQ(other.config(), config);
}

// Values without a control, such as the title's colour or a level's right tab, have to be
// remembered by the panel from set_config() and put back by config(). A panel that built its
// record from the controls alone would lose them.
TEST(TocSettingsPanel, ARecordOfOfferedValuesComesBackWholeWithWhatThePanelDoesNotShow) {
    core::TocConfig record;
    record.show_levels = "4级";
    record.show_page_num = false;
    record.page_num_align = "左对齐";
    record.title = {"宋体", "三号", false, true, "左对齐", "红色"};  // the title's colour is not shown
    for (std::size_t i = 0; i < record.levels.size(); ++i) {
        core::TocLevelStyle& l = record.levels[i];
        l.font_name = "楷体";
        // Sizes alternate and the indent equals the index, so neighbouring levels differ and a
        // panel that mixed up its pages would fail the comparison. The fifth level is compared
        // too, although "4级" gives it no tab.
        l.font_size = i % 2 ? "五号" : "小三";
        l.color_name = "蓝色";
        l.bold = false;
        l.italic = true;
        l.alignment = "居中对齐";
        l.indent = static_cast<double>(i);
        l.space_before = 3;
        l.space_before_unit = "磅";
        l.line_spacing = "2.0倍行距";
        l.leader_style = "实线(------)";
    }
    record.levels[0].right_tab_cm = 14;  // not shown either
    record.levels[3].show_page_num = true;
    // With a record equal to the default one, the round trip would pass even if set_config() did
    // nothing.
    ASSERT_NE(record, core::TocConfig{});
    TocSettings panel;
    panel.set_config(record);
    EXPECT_EQ(panel.config(), record);
    EXPECT_EQ(panel.level_pages[2]->font_combo->currentText(), "楷体");
    EXPECT_EQ(panel.title_italic_check->isChecked(), true);
}

TEST(TocSettingsPanel, SwitchingOffGreysEverythingButTheEnableRow) {
    TocSettings panel;
    panel.show();
    QSignalSpy changes(&panel, &TocSettings::enabled_changed);
    uitest::click_check(panel.enable_switch);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(panel.is_enabled());
    EXPECT_TRUE(panel.enable_switch->isEnabled());
    // The input inside a level page is listed as well: Qt disables children along with their
    // parent, so it shows that greying the tab widget reaches the controls within.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             panel.level_combo, panel.page_num_combo, panel.page_align_combo, panel.title_font_combo,
             panel.title_size_combo, panel.title_align_combo, panel.title_bold_check, panel.title_italic_check,
             panel.rule_button, panel.level_tabs, panel.level_pages[0]->before_input})
        EXPECT_FALSE(widget->isEnabled()) << widget->metaObject()->className();

    // The switch is the run's switch for the step, not part of the record: loading a
    // record leaves it as it is, and the record is the same on or off.
    EXPECT_EQ(panel.config(), core::TocConfig{});
    panel.set_config(core::TocConfig{});
    EXPECT_FALSE(panel.is_enabled());
    EXPECT_FALSE(panel.level_tabs->isEnabled());
    panel.set_enabled(true);
    // One signal came from the click and one from set_enabled(true). The set_config() call in
    // between must not add another, as it leaves the switch alone.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_TRUE(panel.level_tabs->isEnabled());
}

TEST(TocSettingsPanel, MainSwitchStaysInStepWithTheWorkspaceBox) {
    TocSettings panel;
    panel.show();
    uitest::expect_switch_in_step_with_workspace_box(panel, panel.enable_switch);
}

TEST(TocSettingsPanel, RulesDialogExplainsRecognitionAndCloses) {
    TocSettings panel;
    panel.show();
    QString title;
    QStringList texts;
    int width = 0;
    bool closed_by_button = false;
    // Queued before the click, because a modal dialog runs its own event loop and the click
    // returns only once the dialog has closed. The timer fires inside that loop, and the locals it
    // captures by reference are still alive then.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        title = dialog->windowTitle();
        width = dialog->minimumWidth();
        for (QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == "知道了") {
                QTest::mouseClick(button, Qt::LeftButton);
                closed_by_button = true;
            }
        // Without the expected button the dialog is closed here, so the test fails on its checks
        // instead of waiting forever in the modal loop.
        if (!closed_by_button) dialog->reject();
    });
    QTest::mouseClick(panel.rule_button, Qt::LeftButton);
    EXPECT_TRUE(closed_by_button);
    EXPECT_EQ(title, "目录自动识别规则");
    EXPECT_GE(width, 520);
    EXPECT_TRUE(texts.contains("目录自动识别规则"));
    EXPECT_TRUE(texts.contains(
        "根据标题级别自动生成目录，支持多级目录识别。目录项根据文档中的标题样式自动提取，可设置显示级别和格式。"));
    EXPECT_TRUE(texts.contains("识别规则：\n1. 根据标题样式自动识别目录项\n2. 支持最多5级目录显示\n"
                               "3. 页码自动关联对应标题位置\n4. 可自定义前导符样式和编码格式"));
}

TEST(TocSettingsPanel, EngineFormatsAThesisWithAFreshPanelsMap) {
    const QString in = testsupport::corpus_file("thesis-zh-generated.docx");
    if (in.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    TocSettings panel;
    auto doc = docx::Document::open(in);
    // The title and the eighteen hand-typed entries: six chapters of two sections each.
    EXPECT_EQ(core::TocFormatter::format_document(*doc, panel.config()), 19);

    const std::vector<docx::Paragraph> paragraphs = doc->paragraphs();
    const auto title = std::find_if(paragraphs.begin(), paragraphs.end(),
                                    [](const docx::Paragraph& p) { return p.text().trimmed() == "目录"; });
    ASSERT_NE(title, paragraphs.end());
    for (const docx::Run& run : title->runs()) {
        EXPECT_EQ(run.size_pt(), 18.0);  // "小二"
        EXPECT_EQ(run.bold(), true);
        EXPECT_EQ(run.east_asia_font(), "黑体");
    }
    // The first entry is found by its place, directly after the title, and the text check that
    // follows confirms it is the expected one.
    const docx::Paragraph entry = *(title + 1);
    EXPECT_TRUE(entry.text().startsWith("第1章 研究内容1"));
    // At the entry's size of 12 points, half a line is 0.5 × 12 = 6 points.
    EXPECT_EQ(entry.space_before_pt(), 6.0);  // 0.5 "行"
    EXPECT_EQ(entry.space_after_pt(), 6.0);
    EXPECT_EQ(entry.line_spacing_multiple(), 1.5);
    EXPECT_EQ(entry.alignment(), "both");
    for (const docx::Run& run : entry.runs()) EXPECT_EQ(run.size_pt(), 12.0);  // "小四"

    QTemporaryDir dir;
    const QString out = dir.filePath("toc.docx");
    doc->save(out);
    bool ok = false;
    // The saved file is judged against the input document, and the report is printed on failure to
    // show what the validator objected to.
    const QString report = testsupport::validate_against(out, in, &ok);
    EXPECT_TRUE(ok) << report.toStdString();
}

}  // namespace

// Every unit of the level inputs reads whole in its box ("字符" was cut to "字").
TEST(TocSettingsPanel, EveryUnitReadsWholeInItsBox) {
    TocSettings panel;
    panel.show();
    QCoreApplication::processEvents();
    int looked_at = 0;
    for (UnitValueInput* input : panel.findChildren<UnitValueInput*>()) {
        QComboBox* combo = input->unit_combo();
        // Applies the style sheet now, so that the font and paddings measured below are the ones
        // used for painting.
        combo->ensurePolished();
        QStyleOptionComboBox option;
        option.initFrom(combo);
        // The edit field is the part of the box left for text after the frame and the arrow.
        // Comparing against the full width of the box would miss a text that runs under the arrow.
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        for (int i = 0; i < combo->count(); ++i) {
            SCOPED_TRACE(combo->itemText(i).toStdString());
            EXPECT_GE(field.width(), combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
            ++looked_at;
        }
    }
    // Without this, a panel in which no unit input was found would pass with nothing measured.
    EXPECT_GT(looked_at, 0);
}
