// The drop-downs and inputs that every settings panel shares: the size list and its
// nearest-size rule, the pop-up's place and size, unit switching that keeps the length,
// and the font picker's filtering.
#include "ui/font_combo.h"
#include "ui/styled_combo.h"
#include "ui/unit_value_input.h"
#include "ui/word_size_combo.h"
#include "ui_test_helpers.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QImage>
#include <QListView>
#include <QAbstractItemView>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

using namespace ui;
using uitest::choose;
using uitest::type_into;

namespace {

// Drives the shared inputs mostly as a user would and reads the outcome back from the live
// widgets. The choose and type_into helpers and the QTest events stand in for mouse and keyboard,
// so the checks follow an edit through the widget's own handling to its value, text and signals.
// Each test builds its own widgets; only the unit list and the font list are shared. Tests that
// measure a pop-up or rely on keyboard focus first wait until the window is exposed, since
// geometry and focus are not settled before that.
const QStringList SPACING_UNITS = {"磅", "英寸", "厘米", "毫米", "行", "自动"};

// ---- WordSizeComboBox --------------------------------------------------------------

TEST(WordSizeCombo, ListsNamesThenNumbersWithPointsAsData) {
    // The 38 items are 16 named sizes at indexes 0 to 15 and 22 numeric ones from index 16 on. A
    // size may appear in both parts: "五号" and "10.5" both mean 10.5 points.
    WordSizeComboBox box;
    ASSERT_EQ(box.count(), 38);
    EXPECT_EQ(box.itemText(0), "初号");
    EXPECT_EQ(box.itemText(15), "八号");
    EXPECT_DOUBLE_EQ(box.itemData(15).toDouble(), 5);
    QStringList numbers;
    for (int i = 16; i < box.count(); ++i) numbers << box.itemText(i);
    EXPECT_EQ(numbers, QStringList({"5", "5.5", "6.5", "7.5", "8", "9", "10", "10.5", "11", "12", "13",
                                    "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"}));
    EXPECT_DOUBLE_EQ(box.itemData(box.findText("10.5")).toDouble(), 10.5);
    EXPECT_EQ(box.currentText(), "初号");
    EXPECT_DOUBLE_EQ(box.value(), 42.0);
}

// The smallest distance wins, and on equal distance the item nearer the top of the list. 10.25 is
// 0.25 away from both 10 and 10.5; the named "五号" (10.5) stands before the numeric "10", so it is
// chosen. For the same reason 12 shows "小四" and not "12".
TEST(WordSizeCombo, SetValueSelectsTheNearestSizeNamedFirstEarlierOnTies) {
    const struct {
        double points;
        const char* shown;
        double value;
    } cases[] = {
        {12, "小四", 12},    {16, "三号", 16},  {10, "10", 10},   {10.5, "五号", 10.5},
        {11, "11", 11},      {11.2, "11", 11},  {100, "72", 72},  {0, "八号", 5},
        {10.25, "五号", 10.5}, {-3, "八号", 5}, {42, "初号", 42}, {13.9, "四号", 14},
    };
    WordSizeComboBox box;
    for (const auto& c : cases) {
        // One box runs through all the cases, so a result may depend only on the points passed in,
        // not on the item selected before. Input outside the list ends at its edges: -3 gives 5
        // and 100 gives 72.
        box.set_value(c.points);
        EXPECT_EQ(box.currentText(), QString::fromUtf8(c.shown)) << c.points;
        EXPECT_DOUBLE_EQ(box.value(), c.value) << c.points;
        EXPECT_EQ(box.count(), 38) << "set_value must never add an item";
    }
}

TEST(WordSizeCombo, ValueFollowsTheUsersChoiceAndIsTwelveWithoutAnItem) {
    WordSizeComboBox box;
    box.show();
    choose(&box, "10.5");
    EXPECT_DOUBLE_EQ(box.value(), 10.5);
    choose(&box, "小初");
    EXPECT_DOUBLE_EQ(box.value(), 36);
    // Index -1 leaves no current item and so no point size to read; value() then falls back to 12
    // instead of keeping the 36 chosen just before.
    box.setCurrentIndex(-1);
    EXPECT_DOUBLE_EQ(box.value(), 12.0);
}

// ---- StyledComboBox ---------------------------------------------------------------

TEST(StyledCombo, PopupIsQtDrawnAsWideAsTheBoxAndFourPixelsBelowIt) {
    QWidget window;
    window.resize(800, 600);
    auto* narrow = new StyledComboBox(&window);
    auto* wide = new StyledComboBox(&window);
    wide->move(0, 200);
    // A panel that needs another width appends its own to the box's style.
    wide->setStyleSheet(wide->styleSheet() + "QComboBox { min-width: 300px; max-width: 300px; }");
    for (StyledComboBox* box : {narrow, wide}) box->addItems({"左对齐", "居中", "右对齐", "两端对齐"});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Proves that the appended style took effect. With two boxes of equal width, the loop below
    // could not tell a pop-up that follows its box from one of fixed width.
    EXPECT_GT(wide->width(), narrow->width());

    for (StyledComboBox* box : {narrow, wide}) {
        ASSERT_NE(qobject_cast<QListView*>(box->view()), nullptr);
        EXPECT_EQ(box->maxVisibleItems(), 8);
        box->showPopup();
        // The view's window() is the top-level widget that holds the list. While the list is open
        // that is the pop-up's container, so its size and position are those the user sees.
        QWidget* popup = box->view()->window();
        ASSERT_TRUE(popup->isVisible());
        ASSERT_NE(popup, &window) << "the list must open in its own pop-up window";
        EXPECT_EQ(popup->width(), box->width());
        EXPECT_EQ(popup->height(), StyledComboBox::POPUP_HEIGHT);
        EXPECT_EQ(popup->pos(), box->mapToGlobal(QPoint(0, box->height() + 4)));
        box->hidePopup();
    }
}

// The height set for a box is a lower bound, not a fixed size. Three rows fit into 300 px, so that
// height is used as it is, while 126 px gives way to the rows.
TEST(StyledCombo, PopupTakesTheHeightSetForTheBoxAndNeverCutsRowsOff) {
    QWidget window;
    window.resize(400, 400);
    auto* box = new StyledComboBox(&window);
    box->addItems({"一", "二", "三"});
    box->set_popup_height(300);
    auto* compact = new StyledComboBox(&window);
    compact->move(0, 60);
    compact->addItems({"一", "二", "三"});
    compact->set_popup_height(126);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    box->showPopup();
    EXPECT_EQ(box->view()->window()->height(), 300);
    EXPECT_EQ(box->popup_height(), 300);
    box->hidePopup();

    // 126 px cannot hold three padded rows: the pop-up grows to show all three.
    compact->showPopup();
    QAbstractItemView* view = compact->view();
    const int row = view->visualRect(view->model()->index(0, 0)).height();
    ASSERT_GT(row, 0);
    EXPECT_GE(view->window()->height(), 126);
    // Integer division counts whole rows only, so a last row that is partly cut off does not
    // count. With rows of 40 px, a viewport of 119 px would give 2 and fail.
    EXPECT_GE(view->viewport()->height() / row, 3);
    EXPECT_FALSE(view->verticalScrollBar()->isVisible());
    compact->hidePopup();
}

// The 38 font sizes: the list shows the eight rows its box allows and a scroll bar for
// the rest, inside the pop-up.
TEST(StyledCombo, ALongListShowsItsRowsAndAScrollBar) {
    QWidget window;
    window.resize(400, 300);
    auto* box = new WordSizeComboBox(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    box->showPopup();
    QAbstractItemView* view = box->view();
    QWidget* popup = view->window();
    const int row = view->visualRect(view->model()->index(0, 0)).height();
    ASSERT_GT(row, 0);
    EXPECT_GE(view->viewport()->height() / row, box->maxVisibleItems());
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // The bar's rectangle is translated into the pop-up's coordinates first; compared in its own
    // parent's coordinates, a bar pushed past the pop-up's edge could go unnoticed.
    EXPECT_TRUE(popup->rect().contains(QRect(bar->mapTo(popup, QPoint(0, 0)), bar->size())));
    EXPECT_EQ(popup->width(), box->width());
    box->hidePopup();
}

// A box near the bottom of the screen opens its list above itself, on the screen.
TEST(StyledCombo, NearTheBottomOfTheScreenTheListOpensAbove) {
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    auto* box = new WordSizeComboBox(&window);
    window.resize(300, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect screen = box->screen()->availableGeometry();
    // The window is 60 px high and starts 80 px above the screen's last line, which leaves about
    // 20 px under it. Eight rows cannot fit there, so the list has to go up.
    window.move(screen.left() + 10, screen.bottom() - 80);
    // Lets the move take effect before the pop-up works out its place from the box's position on
    // the screen.
    QCoreApplication::processEvents();
    box->showPopup();
    QWidget* popup = box->view()->window();
    ASSERT_TRUE(popup->isVisible());
    const QRect shown = popup->frameGeometry();
    EXPECT_LE(shown.bottom(), screen.bottom()) << "the list runs off the screen";
    EXPECT_GE(shown.top(), screen.top());
    // Both sides are global coordinates: the list's last line may come no lower than the top edge
    // of the box.
    EXPECT_LE(shown.bottom(), box->mapToGlobal(QPoint(0, 0)).y()) << "the list covers its box";
    box->hidePopup();
}

TEST(StyledCombo, ADisabledBoxLooksGreyedOut) {
    StyledComboBox box;
    box.addItem("宋体");
    box.show();
    // Renders the box and samples one pixel near its left edge at half height, so the check sees
    // the colour really painted, style sheet included, and not a palette entry.
    const auto background = [&box] {
        const QImage image = box.grab().toImage();
        return image.pixelColor(6, image.height() / 2).name();
    };
    EXPECT_EQ(background(), "#fbfdff");
    box.setEnabled(false);
    EXPECT_EQ(background(), "#f3f4f6");
}

// ---- UnitValueInput ---------------------------------------------------------------

TEST(UnitValueInput, BuildsToItsSizeWithNamedParts) {
    UnitValueInput input(SPACING_UNITS, "磅");
    EXPECT_EQ(input.width(), CONTROL_WIDTH);
    EXPECT_EQ(input.height(), BODY_STYLE_CONTROL_HEIGHT);
    EXPECT_EQ(input.value_spin()->objectName(), "unitValueSpin");
    EXPECT_EQ(input.unit_combo()->objectName(), "unitValueCombo");
    EXPECT_EQ(input.value_spin()->minimum(), 0);
    EXPECT_EQ(input.value_spin()->maximum(), 999);
    EXPECT_EQ(input.value_spin()->decimals(), 2);
    EXPECT_DOUBLE_EQ(input.value_spin()->singleStep(), 0.1);
    EXPECT_EQ(input.unit_combo()->currentText(), "磅");

    // The default length is shown in the default unit.
    UnitValueInput lines({"磅", "行"}, "行", 2.115);
    // The third argument is a length in millimetres, not a number in the default unit. One "行" is
    // about 4.23 mm by default, so 2.115 mm shows as 0.5.
    EXPECT_EQ(lines.value_spin()->text(), "0.5");
}

TEST(UnitValueInput, SwitchingTheUnitKeepsTheLength) {
    // The length passes through millimetres and is shown with at most two decimals. 2 "字符" at 3.7
    // mm each are 7.4 mm; 0.5 "行" is about 2.115 mm, which is 6 points after rounding.
    const struct {
        const char* typed;
        const char* from;
        const char* to;
        const char* shown;
    } cases[] = {
        {"0.5", "行", "磅", "6"},  {"1", "厘米", "毫米", "10"}, {"1", "英寸", "磅", "72"},
        {"2", "字符", "毫米", "7.4"}, {"72", "磅", "英寸", "1"},   {"10", "毫米", "厘米", "1"},
    };
    for (const auto& c : cases) {
        UnitValueInput input({"磅", "英寸", "厘米", "毫米", "字符", "行"}, QString::fromUtf8(c.from));
        input.show();
        type_into(input.value_spin(), c.typed);
        // The spy starts after the typing, so it counts only what the change of unit reports. That
        // change also rewrites the number, which must not add a second signal.
        QSignalSpy changed(&input, &UnitValueInput::value_changed);
        choose(input.unit_combo(), QString::fromUtf8(c.to));
        EXPECT_EQ(input.value_spin()->text(), c.shown) << c.typed << c.from << " → " << c.to;
        EXPECT_EQ(changed.count(), 1) << "one change of unit reports once";
    }
}

TEST(UnitValueInput, AutomaticDisablesTheNumberAndShowsZero) {
    UnitValueInput input(SPACING_UNITS, "磅", 0, true);
    input.show();
    type_into(input.value_spin(), "12");
    EXPECT_NEAR(input.mm_value(), 12 * MM_PER_PT, 1e-9);
    choose(input.unit_combo(), "自动");
    EXPECT_FALSE(input.value_spin()->isEnabled());
    EXPECT_EQ(input.value_spin()->value(), 0);
    EXPECT_EQ(input.mm_value(), 0);
    choose(input.unit_combo(), "毫米");
    EXPECT_TRUE(input.value_spin()->isEnabled());
    // Leaving "自动" enables the number again but does not bring back the 12 points typed earlier:
    // the length was set to 0 on the way in, and 0 is what gets converted.
    EXPECT_EQ(input.value_spin()->value(), 0);
}

TEST(UnitValueInput, MillimetresInAndOut) {
    UnitValueInput input({"毫米", "字符"}, "字符");
    input.set_mm_value(7.4);
    EXPECT_EQ(input.value_spin()->text(), "2");
    EXPECT_DOUBLE_EQ(input.mm_value(), 7.4);

    // A unit the table does not know counts as millimetres.
    UnitValueInput odd({"点"}, "点", 5);
    EXPECT_DOUBLE_EQ(odd.value_spin()->value(), 5);
    EXPECT_DOUBLE_EQ(odd.mm_value(), 5);
}

TEST(UnitValueInput, SetUnitChangesOnlyToAnOfferedOtherUnit) {
    UnitValueInput input({"磅", "毫米", "行"}, "磅", 10 * MM_PER_PT);
    QSignalSpy changed(&input, &UnitValueInput::value_changed);
    // "英寸" is not in this input's list and "磅" is already current. Both calls must leave number
    // and unit alone and stay silent, so callers may pass a unit without checking it first.
    input.set_unit("英寸");
    input.set_unit("磅");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(input.unit_combo()->currentText(), "磅");
    EXPECT_EQ(input.value_spin()->text(), "10");
    input.set_unit("毫米");
    EXPECT_EQ(changed.count(), 1);
    // 10 points are about 3.528 mm, shown with two decimals as 3.53.
    EXPECT_EQ(input.value_spin()->text(), "3.53");
}

TEST(UnitValueInput, LineHeightIsAtLeastAHundredthOfAMillimetre) {
    UnitValueInput input({"毫米", "行"}, "行");
    // The line height divides a length whenever it is shown in "行", so zero is raised to 0.01 mm.
    // 1 mm then reads as 1 / 0.01 = 100 lines.
    input.set_line_height_mm(0);
    EXPECT_DOUBLE_EQ(input.line_height_mm(), 0.01);
    input.set_mm_value(1);
    EXPECT_EQ(input.value_spin()->text(), "100");
    // A new line height leaves the shown number alone and changes the length behind it: 100 lines
    // of 5 mm are 500 mm.
    input.set_line_height_mm(5);
    EXPECT_DOUBLE_EQ(input.mm_value(), 500);
}

TEST(UnitValueInput, TypingReportsAChange) {
    UnitValueInput input(SPACING_UNITS, "磅");
    input.show();
    QSignalSpy changed(&input, &UnitValueInput::value_changed);
    type_into(input.value_spin(), "3");
    EXPECT_GE(changed.count(), 1);
    EXPECT_DOUBLE_EQ(input.value_spin()->value(), 3);
}

// ---- SearchableFontComboBox --------------------------------------------------------

const QStringList FONTS = {"宋体", "SimSun", "Songti SC", "黑体", "STSong", "Arial", "华文宋体"};

// Matching ignores case and looks anywhere in the name, so "song" finds "STSong" as well as
// "Songti SC" but not "SimSun". The matches keep the order of the full list.
TEST(FontPicker, TypingNarrowsTheListAndClearingRestoresIt) {
    SearchableFontComboBox box(FONTS);
    box.show();
    // Listening starts before the field is cleared, so neither the clearing nor the rebuilding of
    // the items at each key may reach listeners as a choice of font.
    QSignalSpy index_changes(&box, &QComboBox::currentIndexChanged);
    box.lineEdit()->clear();
    QTest::keyClicks(box.lineEdit(), "song");
    QStringList shown;
    for (int i = 0; i < box.count(); ++i) shown << box.itemText(i);
    EXPECT_EQ(shown, QStringList({"Songti SC", "STSong"}));
    EXPECT_EQ(box.currentText(), "song");
    EXPECT_TRUE(box.view()->isVisible());
    EXPECT_EQ(index_changes.count(), 0) << "filtering never reports a change of the item";

    box.lineEdit()->selectAll();
    QTest::keyClick(box.lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(box.count(), FONTS.size());
    EXPECT_EQ(box.currentText(), "");
    box.hidePopup();
}

// Typing opens the list, and the list then takes the keyboard. Keys sent to whichever widget has
// the focus must still end up in the edit field, Backspace included, or the user could type only
// one letter.
TEST(FontPicker, TypingGoesOnWhileTheListIsOpenAndEnterPicksAFont) {
    SearchableFontComboBox box(FONTS);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.lineEdit()->setFocus();
    box.lineEdit()->clear();
    QTest::keyClick(box.lineEdit(), 's');
    ASSERT_TRUE(box.view()->isVisible());
    // The open list now receives the keyboard, as on a desktop.
    for (char key : {'o', 'n', 'g'}) QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_EQ(box.currentText(), "song");
    EXPECT_EQ(box.count(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    EXPECT_EQ(box.currentText(), "son");

    // "son" still leaves the same two fonts. Which of them Down reaches depends on the row that
    // was current, so the check accepts either.
    QTest::keyClick(box.view(), Qt::Key_Down);
    QTest::keyClick(box.view(), Qt::Key_Return);
    EXPECT_FALSE(box.view()->isVisible());
    EXPECT_TRUE(QStringList({"Songti SC", "STSong"}).contains(box.currentText())) << box.currentText().toStdString();
}

TEST(FontPicker, ChineseKeywordAndSurroundingSpaces) {
    SearchableFontComboBox box(FONTS);
    box.show();
    box.lineEdit()->clear();
    // The keyword is trimmed for matching only. Writing the trimmed text back would swallow a
    // space typed in the middle of a name such as "Songti SC".
    uitest::type_text(box.lineEdit(), " 宋体 ");
    QStringList shown;
    for (int i = 0; i < box.count(); ++i) shown << box.itemText(i);
    EXPECT_EQ(shown, QStringList({"宋体", "华文宋体"}));
    EXPECT_EQ(box.currentText(), " 宋体 ") << "the edit field keeps exactly what was typed";
    box.hidePopup();
}

TEST(FontPicker, TheArrowOpensTheFullListKeepingTheText) {
    SearchableFontComboBox box(FONTS);
    box.show();
    box.lineEdit()->clear();
    QTest::keyClicks(box.lineEdit(), "arial");
    ASSERT_EQ(box.count(), 1);
    // Typing has already opened the filtered list. It is closed first so that showPopup() runs as
    // a fresh opening, which drops the filter but not the text.
    box.hidePopup();
    box.showPopup();  // what a click on the arrow does
    EXPECT_EQ(box.count(), FONTS.size());
    EXPECT_EQ(box.currentText(), "arial");
    box.hidePopup();
}

TEST(FontPicker, ANameOutsideTheListIsKeptAsTyped) {
    SearchableFontComboBox box(FONTS);
    box.show();
    box.lineEdit()->clear();
    uitest::type_text(box.lineEdit(), "方正小标宋");
    box.hidePopup();
    // No font matches, so there is no item to select, yet currentText() still returns the typed
    // name. Code that reads the font must go by the text, not by the index.
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.currentText(), "方正小标宋");
}

}  // namespace
