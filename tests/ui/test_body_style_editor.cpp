// The body-style editor as a user drives it: the records its controls give, the checks
// on "应用", "取消" back to what was last applied, the range controls per mode, the preview document
// (choice, recognised paragraphs, picking them, unreadable files) and the rules of the
// rendered preview (pixel size, first-line indent, colours, cards).
#include "ui/body_style_editor.h"

#include "core/vocabulary.h"
#include "docx/document.h"
#include "core/body_style_formatter.h"
#include "support/test_support.h"
#include "ui_test_helpers.h"
#include "ui/font_combo.h"
#include "ui/styled_combo.h"
#include "ui/theme.h"
#include "ui/unit_value_input.h"
#include "ui/word_size_combo.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTabWidget>
#include <QTextTable>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using body_style::BodyRangeConfig;
using body_style::BodyStyleBatchEditor;
using body_style::BodyStyleConfig;

// ---- acting as a user ------------------------------------------------------------

// Brings the form tab that holds `widget` to the front, as a user would before using it.
void reveal(QWidget* widget) {
    // The search starts at the widget itself and stops at the nearest tab widget above it, so with
    // nested tabs only the innermost one is switched. A widget outside any tab is left alone.
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            // isAncestorOf is false for the page itself, so this finds the page only for a widget
            // placed somewhere inside it. An unmatched widget leaves the current tab as it was.
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(widget)) tabs->setCurrentIndex(i);
            return;
        }
}

// Changes a combo box through the shared helper, but brings its tab forward first: a control on a
// page behind the front one is not visible and could not be used by hand.
void choose(QComboBox* box, const QString& text) {
    reveal(box);
    uitest::choose(box, text);
}

// Selects the box's text, types `text` and presses Enter.
void enter_number(QAbstractSpinBox* box, const QString& text) {
    reveal(box);
    uitest::type_into(box, text);
}

// Replaces the field's content. Selecting everything first matters when a test fills the same
// field twice, as the keyword field is after an apply: otherwise the new words would join the old
// ones.
void type_text(QLineEdit* edit, const QString& text) {
    reveal(edit);
    edit->selectAll();
    uitest::type_text(edit, text);
}

// The unit goes in before the number so that the number is entered under the unit it is meant for.
// The number is written in the spin box's own locale with two decimals: 0.5 is typed as 0.50, and
// anything finer than hundredths would be rounded.
void enter_length(ui::UnitValueInput* input, const QString& unit, double number) {
    choose(input->unit_combo(), unit);
    enter_number(input->value_spin(), input->value_spin()->locale().toString(number, 'f', 2));
}

// The button must really be on screen once its tab is in front. A failed ASSERT leaves only this
// helper, not the calling test, so the test goes on without the click having happened.
void click(QAbstractButton* button) {
    reveal(button);
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
}

// Replaces the font picker's text by typing (the list narrows as the user types).
void type_font(ui::SearchableFontComboBox* box, const QString& name) {
    // Same order as for a plain field: tab to the front, old name selected, new name typed over
    // it. The name stays as typed, whether or not the list has it.
    reveal(box);
    box->lineEdit()->selectAll();
    uitest::type_text(box->lineEdit(), name);
    // Typing can leave the narrowed list open over the form, where it would catch the next click.
    box->hidePopup();
}

// Clicks the middle of a row as a user would, so the list's own selection rules apply. Clicks on
// two different rows leave both selected, which the tests for several picked paragraphs rely on.
void click_item(QListWidget* list, int row) {
    QListWidgetItem* item = list->item(row);
    ASSERT_NE(item, nullptr);
    // visualItemRect is measured in the viewport, so a row scrolled out of sight would put the
    // click outside the visible area.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// Runs `action`, which may open a modal dialog of type D; `handle` is called with the
// dialog while it is open and must close it. Returns whether a dialog was seen.
template <typename D>
bool with_modal(const std::function<void()>& action, const std::function<void(D*)>& handle) {
    // A modal dialog runs its own event loop inside `action`, so code after the action cannot
    // reach it. The timer keeps firing in that inner loop, finds the dialog and hands it over. If
    // `handle` left the dialog open, `action` would not return.
    bool seen = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Until a dialog is up the cast gives null and the next tick tries again. A modal window
        // of another type is passed over too, so D has to match the dialog that is expected.
        if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
            // Stopped before the handler runs, because a handler that spins the event loop would
            // otherwise be entered again for the same dialog.
            timer.stop();
            seen = true;
            handle(dialog);
        }
    });
    // Started before the action, since the action blocks for as long as the dialog is open.
    timer.start();
    action();
    // When no dialog opens, the action simply returns, the flag is still false and the timer ends
    // with this scope.
    return seen;
}

// Holds copies of the two strings, because the message box is closed before the test looks at
// them.
struct Warning {
    QString title;
    QString text;
};

// The message box that clicking "应用" shows, if any.
std::optional<Warning> warning_on_apply(BodyStyleBatchEditor& editor) {
    // Stays empty when no box appears, so the optional itself answers whether the click was
    // accepted and the result of with_modal is not needed.
    std::optional<Warning> warning;
    with_modal<QMessageBox>([&] { click(editor.apply_btn); },
                            [&](QMessageBox* box) {
                                // Read out before the close that ends the box and lets the click
                                // return.
                                warning = Warning{box->windowTitle(), box->text()};
                                box->close();
                            });
    return warning;
}

// Clicks a colour button; in the dialog that opens, checks its title and either picks
// `colour` or cancels.
void pick_colour(QPushButton* button, const QString& expected_title, std::optional<QColor> colour) {
    // An empty `colour` means cancel. The title tells the three colour buttons apart, so a button
    // wired to the wrong dialog fails here.
    const bool seen = with_modal<QColorDialog>([&] { click(button); },
                                               [&](QColorDialog* dialog) {
                                                   EXPECT_EQ(dialog->windowTitle(), expected_title);
                                                   if (colour) {
                                                       // The colour is set on the dialog and then accepted,
                                                       // so the editor receives it by the same way as a
                                                       // colour picked by hand.
                                                       dialog->setCurrentColor(*colour);
                                                       dialog->accept();
                                                   } else {
                                                       dialog->reject();
                                                   }
                                               });
    // The checks in the handler run only if a dialog came up, so its absence has to be a failure
    // of its own.
    EXPECT_TRUE(seen);
}

// ---- reading the preview ---------------------------------------------------------

const QString SAMPLE = QStringLiteral("这是正文预览文字");
// Shown in the preview while there are no document paragraphs to show; tests look for its presence
// as well as its absence.
const QString NO_DOCUMENT = QStringLiteral("尚未加载文档预览。导入 Word 文档后，可在这里查看正文并选择段落。");

// Finds the first place where the text stands within one block. The cursor comes back with the
// match selected and its position at the end of it, so its character format is that of the last
// matched character. It is null when nothing matches.
QTextCursor find_in_preview(BodyStyleBatchEditor& editor, const QString& text) {
    return editor.preview->document()->find(text);
}

int sample_pixel_size(BodyStyleBatchEditor& editor) {
    const QTextCursor at = find_in_preview(editor, SAMPLE);
    // EXPECT rather than ASSERT, since a fatal check cannot be used in a function that returns a
    // value. The same holds for the other readers below.
    EXPECT_FALSE(at.isNull());
    // A font whose size was set in points reports -1 here, so the check also requires the preview
    // to set its size in pixels.
    return at.charFormat().font().pixelSize();
}

// Non-breaking spaces that open the sample paragraph.
int sample_indent(BodyStyleBatchEditor& editor) {
    const QTextCursor at = find_in_preview(editor, SAMPLE);
    EXPECT_FALSE(at.isNull());
    // Taken from the block and not from toPlainText, which turns non-breaking spaces into ordinary
    // ones and would make the count 0.
    const QString text = at.block().text();
    int count = 0;
    while (count < text.size() && text[count] == QChar(0x00A0)) ++count;
    // Makes sure the counted spaces stand directly before the sample, with nothing else between
    // them, so the count really is its indent.
    EXPECT_TRUE(text.mid(count).startsWith(SAMPLE)) << text.toStdString();
    return count;
}

// Gives the colour as lower-case "#rrggbb", the way QColor::name writes it; expected theme values
// are therefore lowered before comparing.
QString text_colour_of(BodyStyleBatchEditor& editor, const QString& text) {
    const QTextCursor at = find_in_preview(editor, text);
    EXPECT_FALSE(at.isNull()) << text.toStdString();
    return at.charFormat().foreground().color().name();
}

// "background border" colours of the card that holds `text`.
std::string card_colours(BodyStyleBatchEditor& editor, const QString& text) {
    const QTextCursor at = find_in_preview(editor, text);
    // Each card is a table in the preview, and currentTable gives the innermost one around the
    // cursor. Text that was found outside a table gives null as well.
    QTextTable* table = at.isNull() ? nullptr : at.currentTable();
    EXPECT_NE(table, nullptr) << text.toStdString();
    // The EXPECT above does not stop the function. The empty string returned here cannot equal an
    // expected pair, so the caller's comparison fails too instead of a null table being used.
    if (!table) return {};
    // The two colours live in different formats: the background belongs to the cell that holds the
    // text, the border to the table as a whole.
    return (table->cellAt(at).format().background().color().name() + QLatin1Char(' ') +
            table->format().borderBrush().color().name())
        .toStdString();
}

// Builds the expected value in the same layout as card_colours, background first, so one
// comparison covers both colours.
std::string colours(const QString& background, const QString& border) {
    return (background + QLatin1Char(' ') + border).toLower().toStdString();
}

// ---- documents ---------------------------------------------------------------------

QString para(const QString& text, const QString& style_id = {}) {
    // Without a style id no paragraph properties are written, so the paragraph has the document's
    // default style.
    QString p = QStringLiteral("<w:p>");
    if (!style_id.isEmpty()) p += QStringLiteral("<w:pPr><w:pStyle w:val=\"%1\"/></w:pPr>").arg(style_id);
    // The text goes into the XML as it is, so a caller has to write < and & as entities.
    // xml:space="preserve" keeps leading and repeated spaces, which the tests on folded white
    // space depend on.
    return p + QStringLiteral("<w:r><w:t xml:space=\"preserve\">%1</w:t></w:r></w:p>").arg(text);
}

// Heading at 0, body at 1 and 2 (the second with a tab and runs of spaces), a caption
// at 3, an empty paragraph at 4, body at 5.
QString small_thesis_body() {
    // Positions count every paragraph, picker rows only the body text: rows 0, 1 and 2 stand for
    // positions 1, 2 and 5. Adding or moving a paragraph here shifts the numbers that many tests
    // expect.
    return para(QStringLiteral("第1章 绪论"), QStringLiteral("Heading1")) +
           para(QStringLiteral("研究背景与意义。")) +
           QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">  国内外  研究</w:t></w:r><w:r><w:tab/>"
                          "<w:t>现状&lt;综述&gt;</w:t></w:r></w:p>") +
           para(QStringLiteral("图1-1 系统结构"), QStringLiteral("Caption")) + QStringLiteral("<w:p/>") +
           para(QStringLiteral("本文的主要工作。"));
}

// GoogleTest builds a new fixture for each test, so every test starts with an unused editor and an
// empty folder, and nothing applied or selected in one test reaches the next.
class BodyStyleEditorTest : public ::testing::Test {
protected:
    // The editor has to be shown, because isVisible is false for each child of a hidden window,
    // and both click() and the tests on range controls ask for it.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        editor_.resize(1280, 820);
        editor_.show();
    }

    QString write_doc(const QString& name, const QString& body) {
        return testsupport::write_docx(dir_, name, body);
    }
    // Imports the files as the workspace does when its file list changes.
    void import(const QStringList& paths) {
        // The flag is derived from the same list that is set next, so the two cannot disagree: an
        // empty list gives false, which the test without files uses.
        editor_.set_has_files(!paths.isEmpty());
        editor_.set_source_files(paths);
    }
    QString hint() const { return editor_.preview_hint->text(); }

    // Declared before the editor and so destroyed after it: the files still exist for as long as
    // the editor does.
    QTemporaryDir dir_;
    BodyStyleBatchEditor editor_;
};

// ---- records -----------------------------------------------------------------------

TEST_F(BodyStyleEditorTest, FreshEditorGivesTheDefaultRecordsAndShowsTheSampleWithoutADocument) {
    // Without files there is nothing to apply to, so both buttons start disabled; importing a
    // document enables them.
    EXPECT_FALSE(editor_.apply_btn->isEnabled());
    EXPECT_FALSE(editor_.reset_btn->isEnabled());
    EXPECT_EQ(hint(), QStringLiteral("导入文档后，这里会显示正文预览和段落选择器。"));
    const QString shown = editor_.preview->toPlainText();
    EXPECT_TRUE(shown.contains(SAMPLE));
    EXPECT_TRUE(shown.contains(QStringLiteral("第二段正文用于确认所有正文段落都会应用相同样式。")));
    EXPECT_TRUE(shown.contains(QStringLiteral("引用/注释预览：与正文颜色区分。")));
    EXPECT_TRUE(shown.contains(NO_DOCUMENT));

    // The page fields start at 1 to 1, already a valid range, so switching to page mode without
    // typing does not by itself give a wrong order.
    const BodyRangeConfig range = editor_.get_range_config();
    EXPECT_EQ(range.mode, QStringLiteral("全文正文"));
    EXPECT_EQ(range.page_start, 1);
    EXPECT_EQ(range.page_end, 1);
    EXPECT_TRUE(range.selected_paragraph_indices.isEmpty());
    EXPECT_TRUE(range.exclude_keywords.isEmpty());
    EXPECT_TRUE(range.exclude_styles.isEmpty());

    const BodyStyleConfig style = editor_.get_style_config();
    // A default-constructed record is the yardstick here, so the controls must start at the values
    // the formatter's own record starts with.
    const BodyStyleConfig defaults;
    EXPECT_EQ(style.font_name, defaults.font_name);
    EXPECT_DOUBLE_EQ(style.font_size_px, defaults.font_size_px);
    EXPECT_DOUBLE_EQ(style.line_spacing, defaults.line_spacing);
    EXPECT_DOUBLE_EQ(style.space_before_mm, 0);
    EXPECT_DOUBLE_EQ(style.space_after_mm, 0);
    EXPECT_EQ(style.alignment, defaults.alignment);
    EXPECT_EQ(style.color_hex, defaults.color_hex);
    EXPECT_EQ(style.indent_mode, defaults.indent_mode);
    EXPECT_EQ(style.indent_scope, defaults.indent_scope);
    // The control shows 2 字符, as checked further down, while the record holds millimetres: 3.7 mm
    // for each character at the default settings.
    EXPECT_NEAR(style.indent_mm, 7.4, 1e-9);
    EXPECT_TRUE(style.keywords.isEmpty());
    // Joined with ||, so one flag that is set is enough to fail.
    EXPECT_FALSE(style.keyword_bold || style.keyword_italic || style.keyword_underline);
    EXPECT_EQ(style.keyword_color_hex, defaults.keyword_color_hex);
    EXPECT_EQ(style.list_mode, defaults.list_mode);
    EXPECT_EQ(style.quote_font_size_px, defaults.quote_font_size_px);
    EXPECT_EQ(style.quote_color_hex, defaults.quote_color_hex);
    // validate returns the messages for a bad record, so an empty list means that the defaults
    // could be applied as they are.
    EXPECT_TRUE(style.validate().isEmpty());

    // What the user sees in the controls.
    EXPECT_EQ(editor_.font_combo->currentText(), QStringLiteral("宋体"));
    EXPECT_EQ(editor_.font_size->currentText(), QStringLiteral("小四"));
    EXPECT_EQ(editor_.line_spacing->currentText(), QStringLiteral("1.5"));
    EXPECT_EQ(editor_.space_before->unit_combo()->currentText(), QStringLiteral("磅"));
    EXPECT_EQ(editor_.indent_mm->unit_combo()->currentText(), QStringLiteral("字符"));
    EXPECT_EQ(editor_.indent_mm->value_spin()->text(), QStringLiteral("2"));
    EXPECT_EQ(editor_.zoom_spin->text(), QStringLiteral("100%"));
}

TEST_F(BodyStyleEditorTest, ApplyEmitsTheRecordsTheUserEntered) {
    import({write_doc(QStringLiteral("a.docx"), small_thesis_body())});
    // The spy supplies the number of emissions, the lambda below the typed records. The records
    // arrive by reference and are copied, since they are read only after the click is over.
    QSignalSpy spy(&editor_, &BodyStyleBatchEditor::apply_requested);
    std::optional<std::pair<BodyRangeConfig, BodyStyleConfig>> emitted;
    QObject::connect(&editor_, &BodyStyleBatchEditor::apply_requested,
                     [&](const BodyRangeConfig& r, const BodyStyleConfig& s) { emitted.emplace(r, s); });

    choose(editor_.range_combo, QStringLiteral("选中段落"));
    // Fatal, because the clicks below need the third row to exist.
    ASSERT_EQ(editor_.paragraph_selector->count(), 3);
    // Picked last to first on purpose: the record must list positions in document order, {1, 5},
    // not in the order of the clicks.
    click_item(editor_.paragraph_selector, 2);  // position 5
    click_item(editor_.paragraph_selector, 0);  // position 1
    // Splitting at the commas gives two words with stray blanks, an empty piece and a piece of one
    // blank. Only the two words may remain, trimmed.
    type_text(editor_.exclude_edit, QStringLiteral(" 附录 ,致谢,, "));

    choose(editor_.font_size, QStringLiteral("五号"));
    choose(editor_.line_spacing, QStringLiteral("2.0"));
    choose(editor_.alignment, QStringLiteral("两端对齐"));
    // 行 depends on the size and line spacing chosen above: half a line at 10.5 pt and spacing 2.0
    // is 0.5 × 10.5 × 2.0 = 10.5 pt, which the record holds in millimetres.
    enter_length(editor_.space_before, QStringLiteral("行"), 0.5);
    enter_length(editor_.space_after, QStringLiteral("毫米"), 3);
    choose(editor_.indent_combo, QStringLiteral("悬挂缩进"));
    choose(editor_.indent_scope, QStringLiteral("仅首段"));
    // 1.2 cm has to come out as 12 mm, since the record keeps lengths in millimetres whatever unit
    // was chosen.
    enter_length(editor_.indent_mm, QStringLiteral("厘米"), 1.2);
    // A full-width comma does not separate keywords.
    type_text(editor_.keyword_edit, QStringLiteral("重点，关键, 创新"));
    click(editor_.keyword_italic);
    choose(editor_.list_mode, QStringLiteral("转为正文"));
    type_font(editor_.font_combo, QStringLiteral("方正小标宋"));  // a name outside the list

    EXPECT_FALSE(warning_on_apply(editor_).has_value());
    // Exactly one emission, and fatal, because the records are taken apart next; a second one
    // would have overwritten the first in `emitted`.
    ASSERT_EQ(spy.count(), 1);
    ASSERT_TRUE(emitted.has_value());
    const auto& [range, style] = *emitted;
    EXPECT_EQ(range.mode, QStringLiteral("选中段落"));
    EXPECT_EQ(range.selected_paragraph_indices, (QList<int>{1, 5}));
    EXPECT_EQ(range.exclude_keywords, (QStringList{QStringLiteral("附录"), QStringLiteral("致谢")}));
    EXPECT_EQ(style.font_name, QStringLiteral("方正小标宋"));
    EXPECT_DOUBLE_EQ(style.font_size_px, 10.5);
    EXPECT_DOUBLE_EQ(style.line_spacing, 2.0);
    EXPECT_EQ(style.alignment, QStringLiteral("两端对齐"));
    // One "行" is the chosen size at the chosen line spacing.
    EXPECT_NEAR(style.space_before_mm, 0.5 * 10.5 * core::MM_PER_PT * 2.0, 1e-9);
    EXPECT_NEAR(style.space_after_mm, 3.0, 1e-9);
    EXPECT_EQ(style.indent_mode, QStringLiteral("悬挂缩进"));
    EXPECT_EQ(style.indent_scope, QStringLiteral("仅首段"));
    EXPECT_NEAR(style.indent_mm, 12.0, 1e-9);
    // The text was "重点，关键, 创新". Only the ASCII comma splits it, so the first keyword keeps its
    // full-width comma, and the blank before the second is trimmed.
    EXPECT_EQ(style.keywords, (QStringList{QStringLiteral("重点，关键"), QStringLiteral("创新")}));
    EXPECT_TRUE(style.keyword_italic);
    EXPECT_FALSE(style.keyword_bold);
    EXPECT_EQ(style.list_mode, QStringLiteral("转为正文"));
}

// ---- checks on "应用" --------------------------------------------------------------

TEST_F(BodyStyleEditorTest, InvalidRecordsAreReportedOneMessagePerLineAndNothingIsEmitted) {
    import({write_doc(QStringLiteral("a.docx"), small_thesis_body())});
    // `act` brings the editor from its defaults into the bad state; `message` is the whole text of
    // the box, so an extra or missing line fails too.
    struct Case {
        const char* name;
        std::function<void(BodyStyleBatchEditor&)> act;
        QString message;
    };
    const std::vector<Case> cases = {
        {"selected mode without a selection",
         [](BodyStyleBatchEditor& e) { choose(e.range_combo, QStringLiteral("选中段落")); },
         QStringLiteral("请至少选择一个正文段落")},
        {"pages 5 to 3",
         [](BodyStyleBatchEditor& e) {
             // Each page number is fine by itself; only the order, 5 before 3, makes the range
             // invalid.
             choose(e.range_combo, QStringLiteral("指定页码范围"));
             enter_number(e.page_start, QStringLiteral("5"));
             enter_number(e.page_end, QStringLiteral("3"));
         },
         QStringLiteral("页码范围无效")},
        {"size below 8 pt and space after over 10 mm",
         [](BodyStyleBatchEditor& e) {
             // 六号 is 7.5 pt, just under the limit of 8, and 1.5 cm is 15 mm against a limit of 10.
             // Both faults must be reported at once, not just the first.
             choose(e.font_size, QStringLiteral("六号"));
             enter_length(e.space_after, QStringLiteral("厘米"), 1.5);
         },
         QStringLiteral("字号必须在 8pt 到 24pt 之间\n段后间距必须在 0 到 10mm 之间")},
        {"range and style messages together, range first",
         [](BodyStyleBatchEditor& e) {
             choose(e.range_combo, QStringLiteral("指定页码范围"));
             enter_number(e.page_start, QStringLiteral("4"));
             enter_number(e.page_end, QStringLiteral("2"));
             // 25 mm is over the 20 mm limit, so one style fault joins the page fault and shows
             // which of the two is listed first.
             enter_length(e.indent_mm, QStringLiteral("毫米"), 25);
         },
         QStringLiteral("页码范围无效\n缩进距离必须在 0 到 20mm 之间")},
    };
    // One spy for all cases: its count has to stay at 0 through the whole loop and reaches 1 only
    // after the correction at the end.
    QSignalSpy spy(&editor_, &BodyStyleBatchEditor::apply_requested);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing has been applied yet, so 取消 goes back to the defaults and no case inherits the
        // bad values of the one before it.
        click(editor_.reset_btn);
        c.act(editor_);
        const std::optional<Warning> warning = warning_on_apply(editor_);
        // Fatal, because the title and text are read from it next.
        ASSERT_TRUE(warning.has_value());
        EXPECT_EQ(warning->title, QStringLiteral("参数错误"));
        EXPECT_EQ(warning->text, c.message);
        EXPECT_EQ(spy.count(), 0);
    }
    // Once corrected, the same click goes through.
    enter_length(editor_.indent_mm, QStringLiteral("毫米"), 20);
    // The last case left pages 4 to 2 and an indent of 25 mm. An end page equal to the start is a
    // valid range of one page, and 20 mm is exactly on the limit, so the boundary values
    // themselves are accepted.
    enter_number(editor_.page_end, QStringLiteral("4"));
    EXPECT_FALSE(warning_on_apply(editor_).has_value());
    EXPECT_EQ(spy.count(), 1);
}

// ---- "取消" -------------------------------------------------------------------------

TEST_F(BodyStyleEditorTest, CancelBeforeAnyApplyPutsEveryControlAndColourBackToItsDefault) {
    import({write_doc(QStringLiteral("a.docx"), small_thesis_body())});
    // A paragraph is picked before the mode changes again, so that 取消 has a selection to clear
    // even though the picker is no longer in use.
    choose(editor_.range_combo, QStringLiteral("选中段落"));
    click_item(editor_.paragraph_selector, 1);
    choose(editor_.range_combo, QStringLiteral("指定页码范围"));
    enter_number(editor_.page_start, QStringLiteral("3"));
    enter_number(editor_.page_end, QStringLiteral("7"));
    type_text(editor_.exclude_edit, QStringLiteral("附录"));
    type_font(editor_.font_combo, QStringLiteral("Arial"));
    choose(editor_.latin_font_combo, QStringLiteral("Times New Roman"));
    choose(editor_.font_size, QStringLiteral("三号"));
    choose(editor_.line_spacing, QStringLiteral("3.0"));
    // Only the unit is changed, with no number after it. The check after 取消 that the number field
    // is enabled belongs to this step.
    choose(editor_.space_before->unit_combo(), QStringLiteral("自动"));
    enter_length(editor_.space_after, QStringLiteral("英寸"), 0.2);
    choose(editor_.alignment, QStringLiteral("居中"));
    choose(editor_.indent_combo, QStringLiteral("首行缩进"));
    choose(editor_.indent_scope, QStringLiteral("仅首段"));
    enter_length(editor_.indent_mm, QStringLiteral("磅"), 30);
    type_text(editor_.keyword_edit, QStringLiteral("创新"));
    click(editor_.keyword_bold);
    click(editor_.keyword_underline);
    choose(editor_.list_mode, QStringLiteral("转为无序列表"));
    pick_colour(editor_.color_btn, QStringLiteral("选择正文颜色"), QColor(0xAB, 0xCD, 0xEF));
    pick_colour(editor_.keyword_color_btn, QStringLiteral("选择重点内容颜色"), QColor(0xFF, 0x00, 0x00));
    pick_colour(editor_.quote_color_btn, QStringLiteral("选择引用/注释颜色"), QColor(0x12, 0x34, 0x56));
    // Proves that a change arrived before 取消 is clicked; otherwise the later checks could pass
    // because nothing had been altered.
    ASSERT_EQ(editor_.color_hex(), QStringLiteral("#abcdef"));

    click(editor_.reset_btn);

    const BodyRangeConfig range = editor_.get_range_config();
    EXPECT_EQ(range.mode, QStringLiteral("全文正文"));
    EXPECT_EQ(range.page_start, 1);
    EXPECT_EQ(range.page_end, 1);
    EXPECT_TRUE(range.selected_paragraph_indices.isEmpty());
    EXPECT_TRUE(range.exclude_keywords.isEmpty());
    // The field is checked as well as the record, because a field with nothing but commas and
    // blanks would also give an empty keyword list.
    EXPECT_TRUE(editor_.exclude_edit->text().isEmpty());

    const BodyStyleConfig style = editor_.get_style_config();
    EXPECT_EQ(style.font_name, QStringLiteral("宋体"));
    EXPECT_EQ(style.latin_font_name, QStringLiteral("保持原样"));
    EXPECT_EQ(editor_.font_size->currentText(), QStringLiteral("小四"));
    EXPECT_DOUBLE_EQ(style.line_spacing, 1.5);
    // One length was set to 自动 and the other to a number in inches; both must return to the same
    // state: 磅, a usable number field and 0.
    for (ui::UnitValueInput* input : {editor_.space_before, editor_.space_after}) {
        EXPECT_EQ(input->unit_combo()->currentText(), QStringLiteral("磅"));
        EXPECT_TRUE(input->value_spin()->isEnabled());
        EXPECT_DOUBLE_EQ(input->mm_value(), 0);
    }
    EXPECT_EQ(style.alignment, QStringLiteral("两端对齐"));
    EXPECT_EQ(style.color_hex, QStringLiteral("#000000"));
    EXPECT_EQ(style.indent_mode, QStringLiteral("首行缩进"));
    EXPECT_EQ(style.indent_scope, QStringLiteral("所有段落"));
    // Unit and number are checked besides the millimetres, since 7.4 mm could be right in the
    // record while the control shows it in another unit.
    EXPECT_EQ(editor_.indent_mm->unit_combo()->currentText(), QStringLiteral("字符"));
    EXPECT_EQ(editor_.indent_mm->value_spin()->text(), QStringLiteral("2"));
    EXPECT_NEAR(style.indent_mm, 7.4, 1e-9);
    EXPECT_TRUE(style.keywords.isEmpty());
    EXPECT_FALSE(style.keyword_bold || style.keyword_italic || style.keyword_underline);
    EXPECT_EQ(style.keyword_color_hex, QStringLiteral("#000000"));
    EXPECT_EQ(style.list_mode, QStringLiteral("保持原样"));
    EXPECT_EQ(style.quote_color_hex, QStringLiteral("#666666"));

    // The preview follows: default size, the default 2-character first-line indent
    // (7.4 mm × 1.25 spaces), black text, hint of the default mode.
    EXPECT_EQ(sample_pixel_size(editor_), 16);
    // 7.4 × 1.25 = 9.25, rounded to 9 whole spaces. The size above is 12 pt / 0.75 = 16 px.
    EXPECT_EQ(sample_indent(editor_), 9);
    EXPECT_EQ(text_colour_of(editor_, SAMPLE), QStringLiteral("#000000"));
    EXPECT_EQ(editor_.range_hint->text(), QStringLiteral("“全文正文”会自动排除标题、表格、题注等非正文内容。"));
}

TEST_F(BodyStyleEditorTest, CancelUndoesOnlyTheChangesSinceTheLastApply) {
    import({write_doc(QStringLiteral("a.docx"), small_thesis_body())});
    // These values are all different from the defaults, so going back to the defaults and going
    // back to the last apply cannot be mistaken for each other.
    choose(editor_.font_size, QStringLiteral("三号"));
    choose(editor_.alignment, QStringLiteral("居中"));
    enter_length(editor_.space_after, QStringLiteral("毫米"), 3);
    enter_length(editor_.indent_mm, QStringLiteral("厘米"), 1);
    type_text(editor_.keyword_edit, QStringLiteral("创新"));
    pick_colour(editor_.color_btn, QStringLiteral("选择正文颜色"), QColor(0x11, 0x22, 0x33));
    QSignalSpy spy(&editor_, &BodyStyleBatchEditor::apply_requested);
    // This successful apply sets the state that 取消 has to return to. It is fatal because the rest
    // of the test would be about the defaults without it.
    ASSERT_FALSE(warning_on_apply(editor_).has_value());
    ASSERT_EQ(spy.count(), 1);

    // Tried out after 应用, then taken back.
    choose(editor_.font_size, QStringLiteral("小五"));
    choose(editor_.alignment, QStringLiteral("右对齐"));
    enter_length(editor_.space_after, QStringLiteral("磅"), 20);
    // Changes the unit alone, so the unit has to be remembered along with the length for the check
    // on 厘米 below to hold.
    choose(editor_.indent_mm->unit_combo(), QStringLiteral("毫米"));
    choose(editor_.range_combo, QStringLiteral("指定页码范围"));
    type_text(editor_.keyword_edit, QStringLiteral("别的"));
    pick_colour(editor_.color_btn, QStringLiteral("选择正文颜色"), QColor(0xFF, 0x00, 0x00));
    click(editor_.reset_btn);

    // config() gives range and style as one record, so both halves are compared from the same
    // reading.
    const body_style::BodyStepConfig back = editor_.config();
    // 三号 is 16 pt; the tried-out 小五 would give 9 and the default 12.
    EXPECT_EQ(back.style.font_size_px, 16);
    EXPECT_EQ(back.style.alignment, QStringLiteral("居中"));
    EXPECT_NEAR(back.style.space_after_mm, 3, 1e-6);
    EXPECT_NEAR(back.style.indent_mm, 10, 1e-6);
    EXPECT_EQ(back.style.keywords, QStringList{QStringLiteral("创新")});
    EXPECT_EQ(back.style.color_hex, QStringLiteral("#112233"));
    EXPECT_EQ(back.range.mode, QStringLiteral("全文正文"));
    // The lengths read in the units they were applied in.
    EXPECT_EQ(editor_.space_after->unit_combo()->currentText(), QStringLiteral("毫米"));
    EXPECT_EQ(editor_.indent_mm->unit_combo()->currentText(), QStringLiteral("厘米"));
    // The field must read 1 under 厘米, not 10: the applied length is 10 mm, shown again in the unit
    // it was entered in.
    EXPECT_EQ(editor_.indent_mm->value_spin()->text(), QStringLiteral("1"));
    // 取消 hands nothing on: the workspace keeps what 应用 gave it.
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(BodyStyleEditorTest, ColourDialogStoresLowerCaseHexAndCancellingChangesNothing) {
    pick_colour(editor_.color_btn, QStringLiteral("选择正文颜色"), QColor(0xAB, 0xCD, 0xEF));
    EXPECT_EQ(editor_.get_style_config().color_hex, QStringLiteral("#abcdef"));
    EXPECT_EQ(text_colour_of(editor_, SAMPLE), QStringLiteral("#abcdef"));

    // Cancels the dialog. The colour picked before has to stay, and neither the default black nor
    // an empty value may replace it.
    pick_colour(editor_.color_btn, QStringLiteral("选择正文颜色"), std::nullopt);
    EXPECT_EQ(editor_.get_style_config().color_hex, QStringLiteral("#abcdef"));

    // Every component is below 0x10, so this also checks that leading zeros are kept: #0a0b0c,
    // always two digits for each component.
    pick_colour(editor_.quote_color_btn, QStringLiteral("选择引用/注释颜色"), QColor(0x0A, 0x0B, 0x0C));
    EXPECT_EQ(editor_.get_style_config().quote_color_hex, QStringLiteral("#0a0b0c"));
    EXPECT_EQ(text_colour_of(editor_, QStringLiteral("引用/注释预览")), QStringLiteral("#0a0b0c"));
}

// ---- range controls ------------------------------------------------------------------

TEST_F(BodyStyleEditorTest, EachRangeModeShowsItsControlsAndHint) {
    // `pages` covers both page fields, and `preview` covers the rendered preview together with its
    // zoom field, which appear and disappear as one.
    struct Case {
        QString mode;
        bool pages, list, preview;
        QString hint;
    };
    // The mode an editor starts in stands last, so each step is a real change of mode; placed
    // first, it would be chosen while already current.
    const std::vector<Case> cases = {
        {QStringLiteral("选中段落"), false, true, false, QStringLiteral("从右侧预览文档中勾选需要修改的正文段落。")},
        {QStringLiteral("指定页码范围"), true, false, true, QStringLiteral("填写需要处理的起始页和结束页。")},
        {QStringLiteral("排除指定内容"), false, false, true,
         QStringLiteral("保留排除内容输入框，你可以继续按关键词排除不想修改的正文。")},
        {QStringLiteral("全文正文"), false, false, true,
         QStringLiteral("“全文正文”会自动排除标题、表格、题注等非正文内容。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        choose(editor_.range_combo, c.mode);
        EXPECT_EQ(editor_.page_start->isVisible(), c.pages);
        EXPECT_EQ(editor_.page_end->isVisible(), c.pages);
        // Picker and preview take turns: only 选中段落 shows the list, and it then stands in place of
        // the rendered preview.
        EXPECT_EQ(editor_.paragraph_selector->isVisible(), c.list);
        EXPECT_EQ(editor_.preview->isVisible(), c.preview);
        EXPECT_EQ(editor_.zoom_spin->isVisible(), c.preview);
        // The field for excluded words is there in all four modes, not just in the one named after
        // excluding.
        EXPECT_TRUE(editor_.exclude_edit->isVisible());
        EXPECT_EQ(editor_.range_hint->text(), c.hint);
    }
}

// ---- the preview document -------------------------------------------------------------

TEST_F(BodyStyleEditorTest, ListsTheRecognisedBodyParagraphsOfTheChosenDocument) {
    // A "%2" in the file name is shown as it stands.
    const QString path = write_doc(QStringLiteral("论文%2.docx"), small_thesis_body());
    import({path});
    EXPECT_TRUE(editor_.apply_btn->isEnabled());
    EXPECT_TRUE(editor_.reset_btn->isEnabled());
    EXPECT_EQ(editor_.preview_source_combo->currentText(), QStringLiteral("论文%2.docx"));
    // The label shows only the file name; the full path needed to open the document travels in the
    // item's data.
    EXPECT_EQ(editor_.preview_source_combo->currentData().toString(), path);
    // With chained calls of QString::arg, the %2 from the file name would be taken for the place
    // of the count, and the name would lose it.
    EXPECT_EQ(hint(), QStringLiteral("当前预览：论文%2.docx。共识别到 3 段正文，可直接挑选。"));

    // Heading, caption and empty paragraph left out; white space folded for the list.
    QListWidget* list = editor_.paragraph_selector;
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("1. 研究背景与意义。"));
    // The source has two leading spaces, a double space and a tab. Each run becomes one space and
    // the leading one is trimmed away; &lt; and &gt; from the XML read as plain brackets.
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("2. 国内外 研究 现状<综述>"));
    // The tooltip keeps the double space and the tab inside the text; only the blanks at its start
    // are gone.
    EXPECT_EQ(list->item(1)->toolTip(), QStringLiteral("国内外  研究\t现状<综述>"));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("3. 本文的主要工作。"));
    // The label says 3 but the stored position is 5, and the position is what the range record
    // passes on. Mixing up the two would format the wrong paragraph.
    EXPECT_EQ(list->item(2)->data(Qt::UserRole).toInt(), 5);

    // One card per entry, numbered, the text shown as text (not as markup).
    const QString shown = editor_.preview->toPlainText();
    EXPECT_FALSE(shown.contains(NO_DOCUMENT));
    EXPECT_TRUE(shown.contains(QStringLiteral("正文段落 1")));
    EXPECT_TRUE(shown.contains(QStringLiteral("正文段落 3")));
    // Three entries, so there must be no fourth card: the caption and the empty paragraph get none
    // either.
    EXPECT_FALSE(shown.contains(QStringLiteral("正文段落 4")));
    EXPECT_TRUE(shown.contains(QStringLiteral("现状<综述>")));
    EXPECT_FALSE(shown.contains(QStringLiteral("第1章 绪论")));
}

// The picker offers what the body step formats: a hand-typed contents line and a
// caption typed in the body style read as body text by their style alone, but they are
// a contents entry and a caption, and are not offered.
TEST_F(BodyStyleEditorTest, OffersOnlyWhatTheBodyStepReadsAsBodyText) {
    import({write_doc(QStringLiteral("a.docx"),
                      para(QStringLiteral("目录")) + para(QStringLiteral("第1章 绪论......1")) +
                          para(QStringLiteral("1.1 背景......1")) + para(QStringLiteral("1.2 目标......2")) +
                          para(QStringLiteral("第1章 绪论")) + para(QStringLiteral("研究背景与意义。")) +
                          para(QStringLiteral("图1-1 系统结构")) + para(QStringLiteral("本文的主要工作。")))});
    QListWidget* list = editor_.paragraph_selector;
    // None of the eight paragraphs names a style, so they differ only in wording and place.
    // Positions 0 to 3 are the contents, 4 is a heading and 6 a caption, which leaves 5 and 7.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("1. 研究背景与意义。"));
    EXPECT_EQ(list->item(0)->data(Qt::UserRole).toInt(), 5);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("2. 本文的主要工作。"));
    EXPECT_EQ(list->item(1)->data(Qt::UserRole).toInt(), 7);
    EXPECT_EQ(hint(), QStringLiteral("当前预览：a.docx。共识别到 2 段正文，可直接挑选。"));
}

TEST_F(BodyStyleEditorTest, AddingAFileKeepsTheChosenPreviewDocumentAndEveryLoadDropsTheSelection) {
    const QString a = write_doc(QStringLiteral("a.docx"), para(QStringLiteral("甲的正文。")));
    const QString b = write_doc(QStringLiteral("b.docx"),
                                para(QStringLiteral("乙的正文一。")) + para(QStringLiteral("乙的正文二。")));
    const QString c = write_doc(QStringLiteral("c.docx"), para(QStringLiteral("丙的正文。")));
    import({a, b});
    // With nothing chosen before, the first file of the list is the one previewed.
    EXPECT_EQ(editor_.preview_source_combo->currentText(), QStringLiteral("a.docx"));
    choose(editor_.preview_source_combo, QStringLiteral("b.docx"));
    EXPECT_EQ(hint(), QStringLiteral("当前预览：b.docx。共识别到 2 段正文，可直接挑选。"));
    choose(editor_.range_combo, QStringLiteral("选中段落"));
    click_item(editor_.paragraph_selector, 1);
    // Makes sure there is a selection to lose; without it the empty list expected after the next
    // import would prove nothing.
    ASSERT_EQ(editor_.get_range_config().selected_paragraph_indices, QList<int>{1});

    import({a, b, c});
    EXPECT_EQ(editor_.preview_source_combo->count(), 3);
    EXPECT_EQ(editor_.preview_source_combo->currentText(), QStringLiteral("b.docx"));
    EXPECT_EQ(hint(), QStringLiteral("当前预览：b.docx。共识别到 2 段正文，可直接挑选。"));
    // The same document is on show again, yet its selection is gone: every load builds the list
    // anew, and old positions are not carried over.
    EXPECT_TRUE(editor_.get_range_config().selected_paragraph_indices.isEmpty());

    // The chosen document left the list: the first one takes its place.
    import({c, a});
    // The order of the new list decides, so c comes up although a was there earlier.
    EXPECT_EQ(editor_.preview_source_combo->currentText(), QStringLiteral("c.docx"));
    EXPECT_EQ(editor_.paragraph_selector->item(0)->text(), QStringLiteral("1. 丙的正文。"));

    // No files: the list empties, the buttons are off, the preview says so.
    import({});
    EXPECT_EQ(editor_.preview_source_combo->count(), 0);
    EXPECT_EQ(editor_.paragraph_selector->count(), 0);
    EXPECT_FALSE(editor_.apply_btn->isEnabled());
    EXPECT_EQ(hint(), QStringLiteral("导入文档后，这里会显示正文预览和段落选择器。"));
    // The last document's cards have to go as well; leaving them would show text from a file that
    // is no longer in the list.
    EXPECT_TRUE(editor_.preview->toPlainText().contains(NO_DOCUMENT));
}

TEST_F(BodyStyleEditorTest, AnUnreadableDocumentOnlyChangesTheHint) {
    // The name ends in .docx but the content is plain text, so the file is found and the failure
    // comes from reading it.
    const QString broken = dir_.filePath(QStringLiteral("坏文件.docx"));
    testsupport::write_file(broken, "this is not a zip archive");
    const QString good = write_doc(QStringLiteral("good.docx"), para(QStringLiteral("正文。")));
    import({broken, good});

    // Only the fixed opening is compared, because the reason after it comes from the reading code;
    // the next check just requires that some reason follows.
    EXPECT_TRUE(hint().startsWith(QStringLiteral("无法读取预览文档：")));
    EXPECT_GT(hint().size(), QStringLiteral("无法读取预览文档：").size());
    EXPECT_EQ(editor_.paragraph_selector->count(), 0);
    EXPECT_TRUE(editor_.preview->toPlainText().contains(NO_DOCUMENT));

    // Still usable: another document previews, and the records still apply.
    choose(editor_.preview_source_combo, QStringLiteral("good.docx"));
    // The failure must not stick: choosing a readable file replaces the error hint and fills the
    // picker.
    EXPECT_EQ(hint(), QStringLiteral("当前预览：good.docx。共识别到 1 段正文，可直接挑选。"));
    QSignalSpy spy(&editor_, &BodyStyleBatchEditor::apply_requested);
    EXPECT_FALSE(warning_on_apply(editor_).has_value());
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(BodyStyleEditorTest, PickingAParagraphInAnotherModeSwitchesToTheSelectedMode) {
    import({write_doc(QStringLiteral("a.docx"), small_thesis_body())});
    ASSERT_EQ(editor_.range_combo->currentText(), QStringLiteral("全文正文"));
    // Selected through the item and not by a click, because the list is hidden in this mode. The
    // selection still changes, and the editor has to react to that.
    editor_.paragraph_selector->item(1)->setSelected(true);
    EXPECT_EQ(editor_.range_combo->currentText(), QStringLiteral("选中段落"));
    EXPECT_TRUE(editor_.paragraph_selector->isVisible());
    // The pick that caused the switch must survive it: row 1 is position 2 in the document.
    EXPECT_EQ(editor_.get_range_config().selected_paragraph_indices, QList<int>{2});
}

// ---- preview rules -------------------------------------------------------------------

TEST_F(BodyStyleEditorTest, PreviewPixelSizeIsPointsOverThreeQuartersTimesZoomFloorEight) {
    // The expected value is points / 0.75 × zoom / 100, cut to a whole number and never below 8.
    // For 小四 at 200 % that is 12 / 0.75 = 16, times 2 = 32.
    struct Case {
        QString size;
        int zoom;
        int pixels;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("小五"), 100, 12},  // 9 pt
        {QStringLiteral("小五"), 50, 8},    // 6 px raised to 8
        {QStringLiteral("五号"), 110, 15},  // 14 px × 1.1 = 15.4, fraction dropped
        {QStringLiteral("小四"), 200, 32},
        {QStringLiteral("八号"), 100, 8},   // 5 pt = 6.67 px raised to 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.size + QStringLiteral(" at %1%").arg(c.zoom)).toStdString());
        choose(editor_.font_size, c.size);
        // The editor is the same for all cases, so the zoom of the previous one is still set and
        // has to be typed each time.
        enter_number(editor_.zoom_spin, QString::number(c.zoom));
        // Confirms that the field took the number, so a wrong pixel size points at the calculation
        // and not at the input.
        EXPECT_EQ(editor_.zoom_spin->value(), c.zoom);
        EXPECT_EQ(sample_pixel_size(editor_), c.pixels);
    }
}

// "西文字体": "保持原样" first (the default), then Times New Roman, Arial and the
// system's fonts; picked, typed, shown.
TEST_F(BodyStyleEditorTest, LatinFontIsPickedTypedAndReset) {
    QComboBox* latin = editor_.latin_font_combo;
    // At least three, since the entries after the fixed ones depend on the fonts installed on the
    // machine.
    ASSERT_GE(latin->count(), 3);
    EXPECT_EQ(latin->itemText(0), QStringLiteral("保持原样"));
    EXPECT_EQ(latin->itemText(1), QStringLiteral("Times New Roman"));
    EXPECT_EQ(latin->itemText(2), QStringLiteral("Arial"));
    EXPECT_EQ(editor_.get_style_config().latin_font_name, QStringLiteral("保持原样"));

    choose(latin, QStringLiteral("Arial"));
    EXPECT_EQ(editor_.get_style_config().latin_font_name, QStringLiteral("Arial"));
    // The tab is already in front because of the choice just made. No Enter follows the typing, so
    // the record has to take the field's text as it stands.
    latin->lineEdit()->selectAll();
    QTest::keyClicks(latin->lineEdit(), QStringLiteral("Georgia"));
    EXPECT_EQ(editor_.get_style_config().latin_font_name, QStringLiteral("Georgia"));

    // set_config takes a whole configuration, so the current one is read and a single field
    // changed, which leaves the other settings as they were.
    body_style::BodyStepConfig config = editor_.config();
    config.style.latin_font_name = QStringLiteral("Times New Roman");
    editor_.set_config(config);
    EXPECT_EQ(latin->currentText(), QStringLiteral("Times New Roman"));
}

// The spaces are millimetres × 1.25, and a tie goes to the even neighbour. An indent shows in the
// sample only for 首行缩进.
TEST_F(BodyStyleEditorTest, FirstLineIndentIsMillimetresTimesOneAndAQuarterRoundedHalfToEven) {
    struct Case {
        QString mode;
        QString unit;
        double number;
        int spaces;
    };
    // The two ties work as a pair: 12.5 → 12 rules out rounding halves up, which gives 13, and
    // 17.5 → 18 rules out cutting the fraction, which gives 17.
    const std::vector<Case> cases = {
        {QStringLiteral("首行缩进"), QStringLiteral("字符"), 2, 9},     // 7.4 mm → 9.25
        {QStringLiteral("首行缩进"), QStringLiteral("毫米"), 10, 12},   // 12.5 → 12
        {QStringLiteral("首行缩进"), QStringLiteral("毫米"), 14, 18},   // 17.5 → 18
        {QStringLiteral("首行缩进"), QStringLiteral("毫米"), 0, 0},
        {QStringLiteral("悬挂缩进"), QStringLiteral("字符"), 2, 0},
        {QStringLiteral("无"), QStringLiteral("字符"), 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.mode + QStringLiteral(" %1 ").arg(c.number) + c.unit).toStdString());
        choose(editor_.indent_combo, c.mode);
        // Entered for every mode, so in the last two cases the length is still 2 字符 and the
        // expected 0 comes from the mode alone.
        enter_length(editor_.indent_mm, c.unit, c.number);
        EXPECT_EQ(sample_indent(editor_), c.spaces);
    }
}

TEST_F(BodyStyleEditorTest, SampleShowsTheLookAndTheFirstKeyword) {
    choose(editor_.line_spacing, QStringLiteral("2.0"));
    choose(editor_.alignment, QStringLiteral("居中"));
    type_text(editor_.keyword_edit, QStringLiteral("创新点, 方法"));
    // Looked up after the last change, so the cursor refers to the preview as it was rendered with
    // all three settings.
    const QTextCursor at = find_in_preview(editor_, SAMPLE);
    ASSERT_FALSE(at.isNull());
    // Masked to the horizontal part, because the value may carry vertical flags too.
    EXPECT_EQ(at.block().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(at.block().blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
    // A proportional line height is a percentage, so a spacing of 2.0 has to arrive as 200.
    EXPECT_DOUBLE_EQ(at.block().blockFormat().lineHeight(), 200);
    // Two keywords were typed, but the sample has to end with the first one, without the comma or
    // the second.
    EXPECT_TRUE(at.block().text().endsWith(QStringLiteral(" 重点内容：创新点")));
}

TEST_F(BodyStyleEditorTest, DarkThemePreviewsBlackAndGreyInTheThemeColoursButKeepsTheRecord) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // The theme is a property of the application, shared by all tests in this process, so the old
    // value is kept and put back at the end. Use EXPECT and not ASSERT in between: leaving early
    // would keep the dark theme for the tests that follow.
    const QVariant saved = app->property(ui::THEME_PROPERTY);
    app->setProperty(ui::THEME_PROPERTY, QStringLiteral("dark"));
    // Only the property was changed, so the preview is redrawn by a direct call.
    editor_._refresh_preview();
    const ui::ThemeTable dark = ui::theme_values(QStringLiteral("dark"));
    // The text colour is the default black here and the quote colour the default #666666, which
    // would be hard to read on a dark background; the preview shows theme colours in their place.
    EXPECT_EQ(text_colour_of(editor_, SAMPLE), dark.value(QStringLiteral("text_primary")).toLower());
    EXPECT_EQ(text_colour_of(editor_, QStringLiteral("引用/注释预览")),
              dark.value(QStringLiteral("text_secondary")).toLower());
    // The swap is for display only. If it reached the record, the theme's light text colour would
    // be written into the user's document.
    EXPECT_EQ(editor_.get_style_config().color_hex, QStringLiteral("#000000"));

    // Any other colour shows as chosen.
    pick_colour(editor_.color_btn, QStringLiteral("选择正文颜色"), QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(text_colour_of(editor_, SAMPLE), QStringLiteral("#336699"));
    // Put back before the last refresh, so that this redraw already uses the former theme.
    app->setProperty(ui::THEME_PROPERTY, saved);
    editor_._refresh_preview();
}

TEST_F(BodyStyleEditorTest, SelectedCardsAreHighlightedAndTheOthersMutedWhilePicking) {
    import({write_doc(QStringLiteral("a.docx"), small_thesis_body())});
    // The expected colours come from the light table, so this test needs the application to be in
    // the light theme when it runs.
    const ui::ThemeTable light = ui::theme_values(QStringLiteral("light"));
    const QString card = light.value(QStringLiteral("card_background")).toLower();
    const QString selected = light.value(QStringLiteral("selected_background")).toLower();
    const QString input = light.value(QStringLiteral("input_background")).toLower();
    const QString border = light.value(QStringLiteral("border")).toLower();
    const QString primary = light.value(QStringLiteral("primary")).toLower();

    // Before any pick every card has the plain look: card background with the normal border.
    EXPECT_EQ(card_colours(editor_, QStringLiteral("研究背景与意义")), colours(card, border));
    choose(editor_.range_combo, QStringLiteral("选中段落"));
    click_item(editor_.paragraph_selector, 0);
    EXPECT_EQ(card_colours(editor_, QStringLiteral("研究背景与意义")), colours(selected, primary));
    // Muted means the input background; the border stays the normal one, so only a picked card
    // gets the primary colour.
    EXPECT_EQ(card_colours(editor_, QStringLiteral("本文的主要工作")), colours(input, border));
    // Back in another mode the pick stays visible; the others look like plain cards.
    choose(editor_.range_combo, QStringLiteral("全文正文"));
    EXPECT_EQ(card_colours(editor_, QStringLiteral("研究背景与意义")), colours(selected, primary));
    EXPECT_EQ(card_colours(editor_, QStringLiteral("本文的主要工作")), colours(card, border));
}

// ---- a real document -----------------------------------------------------------------

TEST_F(BodyStyleEditorTest, ThesisCorpusDocumentPreviewsReadOnlyAndItsRecordsFormatIt) {
    const QString path = testsupport::corpus_file(QStringLiteral("thesis-zh-generated.docx"));
    // GTEST_SKIP returns from the function it stands in, so it has to be in the test body and not
    // in a helper.
    if (path.isEmpty()) GTEST_SKIP() << "corpus not available";
    // Hashes the file's bytes anew on each call, so comparing two calls shows whether anything on
    // disk changed between them.
    const auto digest = [&] {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    };
    const QByteArray before = digest();

    import({path});
    auto reference = docx::Document::open(path);
    // The formatter's own collector, run on a separately opened copy, gives the expected entries,
    // so the picker is held to exactly what the formatting step would touch.
    const auto entries = body_style::collect_body_paragraph_entries(*reference, BodyRangeConfig{});
    // Rows 0 and 2 are used further down, so a document with too few body paragraphs stops the
    // test here.
    ASSERT_GT(entries.size(), 3u);
    const int count = static_cast<int>(entries.size());
    EXPECT_EQ(hint(), QStringLiteral("当前预览：thesis-zh-generated.docx。共识别到 %1 段正文，可直接挑选。").arg(count));
    QListWidget* list = editor_.paragraph_selector;
    ASSERT_EQ(list->count(), count);
    // With Unicode properties \s also matches the full-width space and the non-breaking space,
    // which are common in Chinese text and are folded by the picker too.
    static const QRegularExpression white(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(list->item(i)->data(Qt::UserRole).toInt(), entries[i].first);
        const QString folded = entries[i].second.text().replace(white, QStringLiteral(" ")).trimmed();
        // The number is filled in first and the paragraph text second, so a % sequence in the text
        // cannot be taken for a placeholder.
        EXPECT_EQ(list->item(i)->text(), QStringLiteral("%1. %2").arg(i + 1).arg(folded));
    }
    // The last card has to be there, so the preview shows the whole document and does not stop
    // after some number of paragraphs.
    EXPECT_TRUE(editor_.preview->toPlainText().contains(QStringLiteral("正文段落 %1").arg(count)));

    // Pick the third and the first paragraph and apply; the batch step accepts the records.
    choose(editor_.range_combo, QStringLiteral("选中段落"));
    click_item(list, 2);
    click_item(list, 0);
    std::optional<std::pair<BodyRangeConfig, BodyStyleConfig>> emitted;
    QObject::connect(&editor_, &BodyStyleBatchEditor::apply_requested,
                     [&](const BodyRangeConfig& r, const BodyStyleConfig& s) { emitted.emplace(r, s); });
    EXPECT_FALSE(warning_on_apply(editor_).has_value());
    ASSERT_TRUE(emitted.has_value());
    // Clicked third before first, yet listed in document order, and as positions in the document,
    // not as row numbers.
    EXPECT_EQ(emitted->first.selected_paragraph_indices, (QList<int>{entries[0].first, entries[2].first}));
    auto target = docx::Document::open(path);
    // The return value counts the formatted paragraphs: two were picked, so exactly two may
    // change.
    EXPECT_EQ(body_style::apply_body_style(*target, emitted->first, emitted->second), 2);

    // A fresh editor's records format every body paragraph.
    BodyStyleBatchEditor fresh;
    // Opened again, because the document above already carries changes from the first run.
    auto whole = docx::Document::open(path);
    // The second editor never saw a file. Its default mode covers the whole body text, so the
    // count must equal the number of entries the picker listed.
    EXPECT_EQ(body_style::apply_body_style(*whole, fresh.get_range_config(), fresh.get_style_config()), count);

    // Both formatting runs worked on opened documents that are not saved here, so the hash must
    // match after them as well.
    EXPECT_EQ(digest(), before);  // previewing never writes the document
}

}  // namespace
