// The header-and-footer settings panel: the header field that admits only known
// variables, the variable menu and its status line, the main and card switches,
// reading and loading maps, and that the engine takes what the panel gives.
#include "core/header_footer_formatter.h"
#include "docx/document.h"
#include "docx/section.h"
#include "docx/xml.h"
#include "panel_switch_helpers.h"
#include "support/test_support.h"
#include "ui/header_footer_settings.h"
#include "ui/styled_combo.h"
#include "ui/word_size_combo.h"
#include "ui_test_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ui;
using uitest::choose;
using uitest::type_text;

namespace {

// Types a mixed text the way it reaches the field: ASCII as key presses, anything else
// through the input method.
void type(QLineEdit* edit, const QString& text) {
    // Collects consecutive ASCII characters so that they go out in one call. "ab某c" is sent as
    // "ab" by keys, "某" through the input method, then "c" by keys.
    QString ascii;
    const auto flush = [&] {
        if (!ascii.isEmpty()) QTest::keyClicks(edit, ascii);
        ascii.clear();
    };
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            ascii += c;
        } else {
            // The pending keys must go out before this character, or the text would reach the
            // field in the wrong order. Characters are sent one UTF-16 unit at a time, so test
            // texts should stay within the basic plane.
            flush();
            type_text(edit, QString(c));
        }
    }
    // Sends what is left after the last non-ASCII character. Without it the closing brace of
    // "{页码}" would never be typed.
    flush();
}

// Chooses an entry of the variable menu as a user would; the menu then shows
// "插入变量" again, so the choice is not checked here.
void choose_action(QComboBox* menu, const QString& text) {
    const int index = menu->findText(text);
    // A failed ASSERT leaves just this helper, not the calling test, and it needs a function that
    // returns void.
    ASSERT_GE(index, 0) << text.toStdString();
    menu->showPopup();
    QAbstractItemView* view = menu->view();
    ASSERT_TRUE(view->isVisible());
    // The entry is made current in the popup's view and then confirmed with Return, so the choice
    // goes through the combo box's own handling and not through a setter.
    view->setCurrentIndex(view->model()->index(index, menu->modelColumn(), view->rootIndex()));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_FALSE(view->isVisible());
}

bool item_enabled(QComboBox* combo, const QString& text) {
    // Whether a single entry is enabled is kept in the item model, not in the combo box. The text
    // must be an existing entry: findText() gives -1 otherwise, and there is no item to ask.
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    return model->item(combo->findText(text))->isEnabled();
}

// The panel is shown on construction because status_shown() relies on isVisible(), which stays
// false for a label inside a window that is not on screen.
struct Panel {
    Panel() {
        panel.resize(1100, 1200);
        panel.show();
    }
    HeaderFooterSettings panel;
    HeaderVariableLineEdit* edit() { return panel.header_edit; }
    QString status() const { return panel.header_status_label->text(); }
    bool status_shown() const { return panel.header_status_label->isVisible(); }
};

TEST(HeaderVariableField, UnknownTokensVanishWhenTheirBraceCloses) {
    const struct {
        const char* typed;
        const char* before_closing;  // the text just before the closing brace
        const char* result;
    } cases[] = {
        {"{abc}", "{abc", ""},
        {"{}", "{", ""},
        {"{ 页码 }", "{ 页码 ", ""},
        {"{日期}", "{日期", "{日期}"},
        {"{页码}", "{页码", "{页码}"},
        {"{总页数}", "{总页数", "{总页数}"},
        {"某某{x}大学", "某某{x", "某某大学"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Panel p;
        const QString typed = QString::fromUtf8(c.typed);
        // Each text is typed in two parts, split at its first closing brace. Up to there the field
        // must leave even an unknown token alone, since it could still become a known one; the
        // check comes with the brace. Each case therefore needs a closing brace.
        const qsizetype closing = typed.indexOf(u'}');
        type(p.edit(), typed.left(closing));
        EXPECT_EQ(p.edit()->text(), QString::fromUtf8(c.before_closing));
        // The rest includes whatever follows the brace: for "某某{x}大学" it is "}大学", so the last two
        // characters are typed into the already cleaned text and must land at its end.
        type(p.edit(), typed.mid(closing));
        EXPECT_EQ(p.edit()->text(), QString::fromUtf8(c.result));
    }
}

TEST(HeaderVariableField, CursorIsKeptWithinTheCleanedText) {
    Panel p;
    // The cursor stands at 7 when the brace closes, but just two characters remain, so it is
    // pulled back to 2. Typing "c" next shows that the position is usable.
    type(p.edit(), "ab{xyz}");
    EXPECT_EQ(p.edit()->text(), "ab");
    EXPECT_EQ(p.edit()->cursorPosition(), 2);
    type(p.edit(), "c");
    EXPECT_EQ(p.edit()->text(), "abc");

    // Inside the text the cursor keeps its position.
    p.edit()->setText("abcdefgh");
    p.edit()->setCursorPosition(1);
    // Typing two characters at position 1 moves the cursor to 3. Removing them leaves that number
    // as it is, because 3 still lies within the eight characters, so the cursor ends up after
    // "abc" and not back after "a".
    type(p.edit(), "{}");
    EXPECT_EQ(p.edit()->text(), "abcdefgh");
    EXPECT_EQ(p.edit()->cursorPosition(), 3);
}

TEST(HeaderVariableField, InsertingBuildsTheStandardFragments) {
    // The page number and the page count come wrapped in their fixed words and are joined by " /
    // ", with the page number first even when the count was there before. Other text stays in
    // front, followed by a space. A variable already present, even without its wrapping, or an
    // unknown one changes nothing and returns false.
    const struct {
        const char* text;
        const char* variable;
        bool changed;
        const char* result;
    } cases[] = {
        {"某某大学", "{页码}", true, "某某大学 第{页码}页"},
        {"某某大学 第{页码}页", "{总页数}", true, "某某大学 第{页码}页 / 共{总页数}页"},
        {"", "{总页数}", true, "共{总页数}页"},
        {"", "{页码}", true, "第{页码}页"},
        {"共{总页数}页", "{页码}", true, "第{页码}页 / 共{总页数}页"},
        {"{日期} 某某", "{页码}", true, "{日期} 某某 第{页码}页"},
        {"某某 {页码}", "{页码}", false, "某某 {页码}"},
        {"某某", "{abc}", false, "某某"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        HeaderVariableLineEdit edit;
        edit.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(edit.insert_variable(QString::fromUtf8(c.variable)), c.changed);
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.result));
        // The cursor is checked just for the cases that changed the text; there it must stand
        // behind the last character.
        if (c.changed) {
            EXPECT_EQ(edit.cursorPosition(), edit.text().size());
        }
    }
}

TEST(HeaderVariableField, DateGoesWhereTheCursorIsAndReplacesASelection) {
    HeaderVariableLineEdit edit;
    edit.setText("某某大学");
    // setText() leaves the cursor at the end, so it is moved to the middle to tell insertion at
    // the cursor from appending.
    edit.setCursorPosition(2);
    EXPECT_TRUE(edit.insert_variable("{日期}"));
    EXPECT_EQ(edit.text(), "某某{日期}大学");
    // The field already holds a date, so a second one is refused. The setText() that follows
    // removes it and makes the next insertion possible.
    EXPECT_FALSE(edit.insert_variable("{日期}"));

    edit.setText("某某大学");
    // Selects the last two characters, "大学", which the inserted date then replaces.
    edit.setSelection(2, 2);
    EXPECT_TRUE(edit.insert_variable("{日期}"));
    EXPECT_EQ(edit.text(), "某某{日期}");
}

TEST(HeaderVariableMenu, ChoosingVariablesBuildsTheHeaderLine) {
    Panel p;
    QComboBox* menu = p.panel.header_variable_combo;
    EXPECT_EQ(menu->objectName(), "headerVariableCombo");
    type(p.edit(), "某某大学");

    choose_action(menu, "{页码}");
    EXPECT_EQ(p.edit()->text(), "某某大学 第{页码}页");
    // The entries act as commands, so the box returns to its prompt and does not keep showing the
    // chosen variable.
    EXPECT_EQ(menu->currentText(), "插入变量");
    // An entry is disabled as soon as its variable stands in the field, which keeps the menu from
    // offering a duplicate.
    EXPECT_FALSE(item_enabled(menu, "{页码}"));
    EXPECT_TRUE(item_enabled(menu, "{总页数}"));
    // Success is recorded but not shown.
    EXPECT_EQ(p.status(), "变量已插入");
    EXPECT_FALSE(p.status_shown());
    EXPECT_EQ(p.edit()->property("status"), QVariant("success"));

    choose_action(menu, "{总页数}");
    EXPECT_EQ(p.edit()->text(), "某某大学 第{页码}页 / 共{总页数}页");
    EXPECT_FALSE(item_enabled(menu, "{总页数}"));

    // Deleting the text by hand makes the variables available again.
    p.edit()->selectAll();
    // This edit bypasses the menu, so the entries can become available again only if their state
    // follows the text of the field.
    QTest::keyClick(p.edit(), Qt::Key_Delete);
    EXPECT_TRUE(item_enabled(menu, "{页码}"));
    EXPECT_TRUE(item_enabled(menu, "{总页数}"));

    // Without a page number in the field the count stands alone, with no " / " before it.
    choose_action(menu, "{总页数}");
    EXPECT_EQ(p.edit()->text(), "共{总页数}页");
}

TEST(HeaderVariableMenu, SelectAllAndClearReportWhenThereIsNothingToDo) {
    // "全选" sets the page number and the page count and drops a date: "{日期} 某某" becomes "某某 第{页码}页
    // / 共{总页数}页". "清除" empties the field. When the text is already as wanted, the action leaves it
    // and warns.
    const struct {
        const char* text;
        const char* item;
        const char* result;
        const char* warning;  // "" when the action changed the text
    } cases[] = {
        {"第{页码}页 / 共{总页数}页", "全选", "第{页码}页 / 共{总页数}页", "所有变量已添加"},
        {"{日期} 某某", "全选", "某某 第{页码}页 / 共{总页数}页", ""},
        // The fragment inserted before goes whole: no stray "第页" is left.
        {"某某大学 第{页码}页", "全选", "某某大学 第{页码}页 / 共{总页数}页", ""},
        {"", "全选", "第{页码}页 / 共{总页数}页", ""},
        {"", "清除", "", "当前没有内容可清除"},
        {"某某大学 第{页码}页", "清除", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.item);
        // A new panel for each case, so that a warning left by one case cannot be mistaken for the
        // result of the next.
        Panel p;
        p.edit()->setText(QString::fromUtf8(c.text));
        choose_action(p.panel.header_variable_combo, QString::fromUtf8(c.item));
        EXPECT_EQ(p.edit()->text(), QString::fromUtf8(c.result));
        EXPECT_EQ(p.panel.header_variable_combo->currentText(), "插入变量");
        const QString warning = QString::fromUtf8(c.warning);
        // A successful action leaves the status text empty here, whereas choosing a single
        // variable records a success message.
        EXPECT_EQ(p.status(), warning);
        EXPECT_EQ(p.status_shown(), !warning.isEmpty());
        if (!warning.isEmpty()) {
            EXPECT_EQ(p.panel.header_status_label->property("status"), QVariant("warning"));
            EXPECT_EQ(p.edit()->property("status"), QVariant("warning"));
        }
        // The entry has to match the text after both actions: disabled once "全选" has put the page
        // number in, enabled again once "清除" has removed it.
        const bool has_page = p.edit()->text().contains("{页码}");
        EXPECT_EQ(item_enabled(p.panel.header_variable_combo, "{页码}"), !has_page);
    }
}

TEST(HeaderVariableMenu, DuplicateVariableIsRefusedWithAWarning) {
    Panel p;
    p.edit()->setText("第{页码}页");
    // Passing false keeps the message box away. A modal box would hold up the test until something
    // closed it.
    EXPECT_FALSE(p.panel.insert_header_variable("{页码}", false));
    EXPECT_EQ(p.status(), "该变量已存在，不能重复插入");
    EXPECT_TRUE(p.status_shown());
    EXPECT_EQ(p.edit()->text(), "第{页码}页");
    // An empty name is refused as well, and returns false like a duplicate.
    EXPECT_FALSE(p.panel.insert_header_variable("", false));

    // With show_warning a message box says it too.
    QString title, text;
    // The timer is set before the call because the call does not return while the box is open. It
    // fires inside the box's own event loop, notes the texts and accepts the box, which lets the
    // call below go on.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            box->accept();
        }
    });
    EXPECT_FALSE(p.panel.insert_header_variable("{页码}"));
    EXPECT_EQ(title, "提示");
    EXPECT_EQ(text, "该变量已存在，不能重复插入");

    // A later success hides the warning again.
    EXPECT_TRUE(p.panel.insert_header_variable("{日期}", false));
    EXPECT_FALSE(p.status_shown());
}

TEST(HeaderFooterSettingsPanel, FreshPanelGivesTheInitialValues) {
    HeaderFooterSettings panel;
    EXPECT_EQ(panel.config(), core::HeaderFooterConfig{});
    // What the user sees is that record.
    EXPECT_TRUE(panel.header_enable_check->isChecked());
    EXPECT_TRUE(panel.rules_enable_check->isChecked());
    EXPECT_EQ(panel.header_margin_spin->value(), 15);
    EXPECT_EQ(panel.footer_format_combo->currentText(), "阿拉伯数字");
    EXPECT_EQ(panel.preface_rule.format_combo->currentText(), "罗马数字（大写）");
    EXPECT_EQ(panel.body_rule.format_combo->currentText(), "阿拉伯数字");
    EXPECT_EQ(panel.preface_rule.range_combo->currentText(), "封面、目录、摘要等前置部分");
    // The header size is a number in the record but appears as a label, so the default is compared
    // as the text "10".
    EXPECT_EQ(panel.header_size_combo->currentText(), "10");
    EXPECT_EQ(panel.header_margin_spin->suffix(), " 毫米");
    EXPECT_EQ(panel.preface_rule.font_combo->popup_height(), 126);
    EXPECT_EQ(panel.body_rule.range_combo->popup_height(), 126);
    EXPECT_EQ(panel.objectName(), "headerFooterSettings");
}

TEST(HeaderFooterSettingsPanel, UserEditsReachTheMap) {
    Panel p;
    HeaderFooterSettings& panel = p.panel;
    uitest::click_check(panel.first_page_check);
    choose(panel.header_border_combo, "双横线");
    choose(panel.header_size_combo, "小五");
    uitest::type_into(panel.header_margin_spin, "20");
    choose(panel.footer_format_combo, "罗马数字（小写）");
    uitest::type_into(panel.body_rule.start_spin, "3");
    panel.footer_note_edit->setFocus();
    QTest::keyClicks(panel.footer_note_edit, "line one");
    // Return starts a new line in the note box, and the record joins the lines with a newline
    // character.
    QTest::keyClick(panel.footer_note_edit, Qt::Key_Return);
    QTest::keyClicks(panel.footer_note_edit, "line two");

    const core::HeaderFooterConfig config = panel.config();
    EXPECT_TRUE(config.first_page_different);
    EXPECT_EQ(config.header.border_style, "双横线");
    // Unlike the cover record, which keeps the size label, this one keeps points: "小五" becomes 9.
    EXPECT_DOUBLE_EQ(config.header.font_size, 9.0);
    // The margin is in millimetres both in the box and in the record, so 20 passes through without
    // a conversion.
    EXPECT_DOUBLE_EQ(config.header.top_margin, 20);
    EXPECT_EQ(config.footer.page_num_format, "罗马数字（小写）");
    EXPECT_EQ(config.footer.note, "line one\nline two");
    EXPECT_EQ(config.section_page_rules.body.page_start, 3);
}

TEST(HeaderFooterSettingsPanel, LoadingARecordTakesKnownValuesNearestSizesAndClampedNumbers) {
    HeaderFooterSettings panel;
    // Moves the font away from its initial value first. If "楷体" is still there after loading a
    // font that is not offered, the load has kept the shown font and not fallen back to a default.
    panel.header_font_combo->setCurrentText("楷体");
    core::HeaderFooterConfig loaded;
    loaded.odd_even_different = true;
    loaded.apply_range = "仅正文";
    loaded.header.content = "某某大学 第{页码}页";
    loaded.header.font_name = "方正小标宋";
    // Numbers the panel cannot show are adapted: a size of 11.2 goes to the nearest entry, 11; a
    // margin of 500 is cut to 100; and a start page of 0 is raised to 1.
    loaded.header.font_size = 11.2;
    loaded.header.top_margin = 500;
    loaded.header.enabled = false;
    loaded.footer.page_start = 0;
    loaded.footer.note = "a\nb";
    loaded.footer.page_position = "外侧";
    loaded.section_page_rules.enabled = false;
    loaded.section_page_rules.preface.font_size = 12;
    panel.set_config(loaded);

    const core::HeaderFooterConfig config = panel.config();
    EXPECT_TRUE(config.odd_even_different);
    EXPECT_EQ(config.apply_range, "仅正文");
    EXPECT_FALSE(config.header.enabled);
    EXPECT_EQ(config.header.content, "某某大学 第{页码}页");
    EXPECT_EQ(config.header.font_name, "楷体");  // not offered: stays
    EXPECT_DOUBLE_EQ(config.header.font_size, 11.0);
    EXPECT_DOUBLE_EQ(config.header.top_margin, 100);
    EXPECT_FALSE(panel.header_edit->isEnabled());
    EXPECT_EQ(config.footer.page_start, 1);
    EXPECT_EQ(config.footer.note, "a\nb");
    EXPECT_EQ(config.footer.page_position, "外侧");
    EXPECT_FALSE(config.section_page_rules.enabled);
    EXPECT_EQ(panel.preface_rule.size_combo->currentText(), "小四");
    // The loaded record left this field at its default, so it must be unchanged beside the size
    // that was loaded into the same rule.
    EXPECT_EQ(config.section_page_rules.preface.page_num_format, "罗马数字（大写）");
    EXPECT_FALSE(panel.preface_rule.format_combo->isEnabled());

    // The first load has already adapted the values, so passing them through a second panel must
    // give the same record.
    HeaderFooterSettings other;
    other.set_config(config);
    EXPECT_EQ(other.config(), config);
}

TEST(HeaderFooterSettingsPanel, ARecordOfOfferedValuesComesBackWhole) {
    core::HeaderFooterConfig record;
    record.first_page_different = true;
    record.odd_even_different = true;
    // Filled by position, so the values must follow the member order of the record. Fonts, sizes
    // and styles have to be ones the panel offers, or the load would adapt them and the comparison
    // would fail.
    record.header = {true, "第{页码}页", "黑体", 9, "红色", true, true, "左对齐", "双横线", 20};
    record.footer = {false, "罗马数字（小写）", 3, "右对齐", "楷体", 12, "内部资料"};
    record.section_page_rules.enabled = false;
    record.section_page_rules.preface.page_num_format = "小写字母";
    record.section_page_rules.preface.page_start = 2;
    record.section_page_rules.body.font_name = "黑体";
    record.section_page_rules.body.font_size = 9;
    // Makes sure the record differs from the defaults; otherwise a set_config() that did nothing
    // would pass.
    ASSERT_NE(record, core::HeaderFooterConfig{});
    HeaderFooterSettings panel;
    panel.set_config(record);
    EXPECT_EQ(panel.config(), record);
    EXPECT_EQ(panel.header_edit->text(), "第{页码}页");
    // The footer is loaded switched off: its controls are grey, yet the note and the other footer
    // values were still part of the record that came back.
    EXPECT_FALSE(panel.footer_note_edit->isEnabled());
}

TEST(HeaderFooterSettingsPanel, MainSwitchGreysTheCardsAndKeepsEachCardsOwnSwitch) {
    Panel p;
    HeaderFooterSettings& panel = p.panel;
    // One card is switched off beforehand, so that the two cards differ when the main switch goes
    // off and on again.
    uitest::click_check(panel.footer_enable_check);
    EXPECT_FALSE(panel.footer_note_edit->isEnabled());
    EXPECT_TRUE(panel.header_edit->isEnabled());

    // Connected after the footer click, so the count covers just the click on the main switch.
    QSignalSpy changes(&panel, &HeaderFooterSettings::enabled_changed);
    uitest::click_check(panel.enable_check);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(panel.is_enabled());
    EXPECT_TRUE(panel.enable_check->isEnabled());
    for (QWidget* widget : std::initializer_list<QWidget*>{
             panel.first_page_check, panel.odd_even_check, panel.apply_range_combo, panel.header_edit,
             panel.header_variable_combo, panel.header_enable_check, panel.footer_format_combo,
             panel.rules_enable_check, panel.body_rule.size_combo})
        EXPECT_FALSE(widget->isEnabled()) << widget->metaObject()->className();
    // The main switch is the run's switch for the step, not part of the record.
    const core::HeaderFooterConfig config = panel.config();
    // The card switches are read by whether they are ticked, not by whether they are greyed. The
    // header therefore still counts as on while the main switch is off.
    EXPECT_TRUE(config.header.enabled);
    EXPECT_FALSE(config.footer.enabled);

    uitest::click_check(panel.enable_check);
    EXPECT_TRUE(panel.header_edit->isEnabled());
    EXPECT_TRUE(panel.footer_enable_check->isEnabled());
    // Switching the main switch back on must not revive the footer's controls, because its own
    // switch is still off.
    EXPECT_FALSE(panel.footer_note_edit->isEnabled());
    EXPECT_FALSE(panel.footer_font_combo->isEnabled());
    EXPECT_TRUE(panel.preface_rule.font_combo->isEnabled());
}

TEST(HeaderFooterSettingsPanel, MainSwitchStaysInStepWithTheWorkspaceBox) {
    Panel p;
    uitest::expect_switch_in_step_with_workspace_box(p.panel, p.panel.enable_check);
}

TEST(HeaderFooterSettingsPanel, EngineWritesTheHeaderAndFooterThePanelDescribes) {
    const QString in = testsupport::corpus_file("thesis-zh-generated.docx");
    if (in.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    Panel p;
    // Typing and then choosing from the menu leaves "某某大学 第{页码}页" in the field, the same route a
    // user would take.
    type(p.edit(), "某某大学");
    choose_action(p.panel.header_variable_combo, "{页码}");

    auto doc = docx::Document::open(in);
    // Every section, also those that page numbering adds (cover, front matter, body).
    const int treated = core::HeaderFooterFormatter::format_document(*doc, p.panel.config());
    // The sections are counted after formatting, because the formatter may have added some. The
    // cast avoids comparing a signed with an unsigned number.
    EXPECT_EQ(treated, static_cast<int>(doc->sections().size()));

    // The cover keeps its page as it was; the body's header reads what the panel says.
    docx::HeaderFooter header = doc->sections().back().header();
    ASSERT_NE(header.element_if_any(), nullptr);
    const QString header_text = docx::xml::text_content(header.element_if_any());
    // Compared just up to "第", since the page number after it is a field in the document and not
    // the variable's text.
    EXPECT_TRUE(header_text.contains("某某大学 第")) << header_text.toStdString();
    QStringList instructions;
    // Gathers the instruction texts of all fields in the header and trims them, as field codes
    // usually carry spaces around the name. PAGE among them shows that the variable became a live
    // field.
    for (xmlNode* instr : docx::xml::descendants(header.element_if_any(), "instrText"))
        instructions << docx::xml::text_content(instr).trimmed();
    EXPECT_TRUE(instructions.contains("PAGE")) << instructions.join(" | ").toStdString();
    // The rules are on: the cover and the contents are sections of their own, the
    // contents counts in upper-case Roman numerals and the body in Arabic from 1.
    const auto sections = doc->sections();
    // Must stop the test when there are fewer than three sections, because the lines below index
    // the second and third directly.
    ASSERT_GE(sections.size(), 3u);
    EXPECT_EQ(sections[1].page_number_format(), "upperRoman");
    EXPECT_EQ(sections[2].page_number_format(), "decimal");
    EXPECT_EQ(sections[2].page_number_start(), 1);

    QTemporaryDir dir;
    const QString out = dir.filePath("hf.docx");
    doc->save(out);
    // Starts as false so that success has to be reported. The saved file is checked against the
    // input document, and the report is printed if the check fails.
    bool ok = false;
    const QString report = testsupport::validate_against(out, in, &ok);
    EXPECT_TRUE(ok) << report.toStdString();
}

}  // namespace
