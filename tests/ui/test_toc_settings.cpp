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
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ui;
using uitest::choose;

namespace {

QStringList tab_titles(const TocSettings& panel) {
    QStringList titles;
    for (int i = 0; i < panel.level_tabs->count(); ++i) titles << panel.level_tabs->tabText(i);
    return titles;
}

const QVariantMap DEFAULT_LEVEL{
    {"font_name", "宋体"},
    {"font_size", "小四"},
    {"color_name", "自动"},
    {"bold", true},
    {"italic", false},
    {"alignment", "两端对齐"},
    {"indent", 0.0},
    {"indent_unit", "字符"},
    {"space_before", 0.5},
    {"space_before_unit", "行"},
    {"space_after", 0.5},
    {"space_after_unit", "行"},
    {"line_spacing", "1.5倍行距"},
    {"leader_style", "点线(......)"},
    {"number_style", "1."},
    {"number_spacing", 1.0},
    {"number_spacing_unit", "字符"},
};

TEST(TocSettingsPanel, FreshPanelGivesThePanelDefaults) {
    TocSettings panel;
    const QVariantMap config = panel.get_config();
    EXPECT_EQ(config.value("enabled"), QVariant(true));
    EXPECT_EQ(config.value("show_levels"), QVariant("3级"));
    EXPECT_EQ(config.value("show_page_num"), QVariant(true));
    EXPECT_EQ(config.value("page_num_align"), QVariant("右对齐"));
    EXPECT_EQ(config.value("title").toMap(), (QVariantMap{{"font_name", "黑体"},
                                                          {"font_size", "小二"},
                                                          {"bold", true},
                                                          {"italic", false},
                                                          {"alignment", "居中对齐"}}));
    for (int level = 1; level <= 5; ++level) {
        const QVariantMap map = config.value(QStringLiteral("level%1").arg(level)).toMap();
        EXPECT_EQ(map.keys(), DEFAULT_LEVEL.keys()) << level;
        for (auto it = DEFAULT_LEVEL.cbegin(); it != DEFAULT_LEVEL.cend(); ++it) {
            if (it.value().typeId() == QMetaType::Double)
                EXPECT_DOUBLE_EQ(map.value(it.key()).toDouble(), it.value().toDouble()) << it.key().toStdString();
            else
                EXPECT_EQ(map.value(it.key()), it.value()) << level << " " << it.key().toStdString();
        }
    }
    EXPECT_EQ(config.size(), 10);
}

TEST(TocSettingsPanel, ListsAndLooksAreThoseOfThePanel) {
    TocSettings panel;
    QStringList sizes;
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
    EXPECT_EQ(input->unit_combo()->geometry().left() - spin.right() - 1, 16);
}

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
    EXPECT_EQ(panel.get_config().value("level3").toMap().value("font_name"), QVariant("楷体"));
    EXPECT_EQ(panel.get_config().value("show_levels"), QVariant("1级"));

    choose(panel.level_combo, "5级");
    EXPECT_EQ(tab_titles(panel), QStringList({"目录1级", "目录2级", "目录3级", "目录4级", "目录5级"}));
    EXPECT_EQ(panel.level_tabs->widget(2), panel.level_pages[2]);
    EXPECT_EQ(panel.level_pages[2]->font_combo->currentText(), "楷体");
}

TEST(TocSettingsPanel, FewerLevelsKeepTheCurrentTabWithinTheNewCount) {
    TocSettings panel;
    panel.show();
    choose(panel.level_combo, "5级");
    QTabBar* bar = panel.level_tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
    ASSERT_EQ(panel.level_tabs->currentIndex(), 3);

    choose(panel.level_combo, "2级");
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
    EXPECT_EQ(page->before_input->value_spin()->text(), "6.00");
    uitest::type_into(page->indent_input->value_spin(), "1.234");

    const QVariantMap level = panel.get_config().value("level1").toMap();
    EXPECT_DOUBLE_EQ(level.value("space_before").toDouble(), 6.0);
    EXPECT_EQ(level.value("space_before_unit"), QVariant("磅"));
    EXPECT_DOUBLE_EQ(level.value("indent").toDouble(), 1.23);
    EXPECT_EQ(level.value("indent_unit"), QVariant("字符"));
    // The other levels are their own.
    EXPECT_EQ(panel.get_config().value("level2").toMap().value("space_before_unit"), QVariant("行"));
}

TEST(TocSettingsPanel, LoadingAMapSelectsKnownTextsAndKeepsTheRest) {
    TocSettings panel;
    choose(panel.level_combo, "2级");
    panel.level_pages[1]->font_combo->setCurrentText("黑体");

    QVariantMap level2 = DEFAULT_LEVEL;
    level2.insert("font_name", "方正小标宋");  // not offered: the shown font stays
    level2.insert("space_after", 12);
    level2.insert("space_after_unit", "磅");  // the number is shown in that unit, not converted
    level2.insert("indent", 2);
    level2.insert("indent_unit", "英寸");  // not offered: the unit stays "字符"
    panel.set_config({{"show_levels", "7级"},
                      {"show_page_num", false},
                      {"page_num_align", "居中对齐"},
                      {"title", QVariantMap{{"font_size", "三号"}, {"bold", false}, {"alignment", "靠左"}}},
                      {"level2", level2}});

    const QVariantMap config = panel.get_config();
    EXPECT_EQ(config.value("show_levels"), QVariant("2级"));
    EXPECT_EQ(tab_titles(panel), QStringList({"目录1级", "目录2级"}));
    EXPECT_EQ(config.value("show_page_num"), QVariant(false));
    EXPECT_EQ(panel.page_num_combo->currentText(), "不显示");
    EXPECT_EQ(config.value("page_num_align"), QVariant("居中对齐"));
    const QVariantMap title = config.value("title").toMap();
    EXPECT_EQ(title.value("font_name"), QVariant("黑体"));  // missing: the default
    EXPECT_EQ(title.value("font_size"), QVariant("三号"));
    EXPECT_EQ(title.value("bold"), QVariant(false));
    EXPECT_EQ(title.value("alignment"), QVariant("居中对齐"));
    const QVariantMap loaded = config.value("level2").toMap();
    EXPECT_EQ(loaded.value("font_name"), QVariant("黑体"));
    EXPECT_DOUBLE_EQ(loaded.value("space_after").toDouble(), 12.0);
    EXPECT_EQ(loaded.value("space_after_unit"), QVariant("磅"));
    EXPECT_DOUBLE_EQ(loaded.value("indent").toDouble(), 2.0);
    EXPECT_EQ(loaded.value("indent_unit"), QVariant("字符"));

    // What the panel gives, it loads back unchanged.
    TocSettings other;
    other.set_config(config);
    EXPECT_EQ(other.get_config(), config);
}

TEST(TocSettingsPanel, SwitchingOffGreysEverythingButTheEnableRow) {
    TocSettings panel;
    panel.show();
    QSignalSpy changes(&panel, &TocSettings::enabled_changed);
    uitest::click_check(panel.enable_switch);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(panel.is_enabled());
    EXPECT_TRUE(panel.enable_switch->isEnabled());
    for (QWidget* widget : std::initializer_list<QWidget*>{
             panel.level_combo, panel.page_num_combo, panel.page_align_combo, panel.title_font_combo,
             panel.title_size_combo, panel.title_align_combo, panel.title_bold_check, panel.title_italic_check,
             panel.rule_button, panel.level_tabs, panel.level_pages[0]->before_input})
        EXPECT_FALSE(widget->isEnabled()) << widget->metaObject()->className();

    const QVariantMap config = panel.get_config();
    EXPECT_EQ(config.value("enabled"), QVariant(false));
    EXPECT_EQ(config.size(), 10);
    EXPECT_EQ(config.value("level5").toMap().size(), 17);

    // Loading a map that switches it on goes through the same path.
    panel.set_config({{"enabled", true}});
    EXPECT_TRUE(panel.is_enabled());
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
    EXPECT_EQ(core::TocFormatter::format_document(*doc, panel.get_config()), 19);

    const std::vector<docx::Paragraph> paragraphs = doc->paragraphs();
    const auto title = std::find_if(paragraphs.begin(), paragraphs.end(),
                                    [](const docx::Paragraph& p) { return p.text().trimmed() == "目录"; });
    ASSERT_NE(title, paragraphs.end());
    for (const docx::Run& run : title->runs()) {
        EXPECT_EQ(run.size_pt(), 18.0);  // "小二"
        EXPECT_EQ(run.bold(), true);
        EXPECT_EQ(run.east_asia_font(), "黑体");
    }
    const docx::Paragraph entry = *(title + 1);
    EXPECT_TRUE(entry.text().startsWith("第1章 研究内容1"));
    EXPECT_EQ(entry.space_before_pt(), 6.0);  // 0.5 "行"
    EXPECT_EQ(entry.space_after_pt(), 6.0);
    EXPECT_EQ(entry.line_spacing_multiple(), 1.5);
    EXPECT_EQ(entry.alignment(), "both");
    for (const docx::Run& run : entry.runs()) EXPECT_EQ(run.size_pt(), 12.0);  // "小四"

    QTemporaryDir dir;
    const QString out = dir.filePath("toc.docx");
    doc->save(out);
    bool ok = false;
    const QString report = testsupport::validate_against(out, in, &ok);
    EXPECT_TRUE(ok) << report.toStdString();
}

}  // namespace
