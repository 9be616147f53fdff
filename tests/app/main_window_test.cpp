// The window frame: title, navigation rail, workspace stack, icons, and the theme button
// with its menu, driven through the menu and the desktop's colour-scheme notification.
#include "window_test_helpers.h"

#include "support/widget_support.h"

#include <QAccessible>
#include <QAction>
#include <QButtonGroup>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QSvgRenderer>

using apptest::WindowFixture;

class MainWindowStyled : public testsupport::ThemedTest {};

namespace {

QColor pixel(const QIcon& icon, int x, int y) {
    return icon.pixmap(22, 22).toImage().pixelColor(x, y);
}

}  // namespace

TEST(MainWindowFrame, TitleRailAndVersion) {
    WindowFixture f;
    EXPECT_EQ(f.window->windowTitle(), QStringLiteral("Fenmarq v2.1.0"));
    EXPECT_EQ(f.child<QLabel>(QStringLiteral("navigationBrand"))->text(), QStringLiteral("Fenmarq"));
    EXPECT_EQ(f.child<QLabel>(QStringLiteral("navigationSubtitle"))->text(), QStringLiteral("文档处理工具"));
    EXPECT_EQ(f.child<QLabel>(QStringLiteral("navigationVersion"))->text(), QStringLiteral("v2.1.0"));
    // The smallest window fits a 1024×640 work area with a title bar above it.
    EXPECT_LE(f.window->minimumWidth(), 1024);
    EXPECT_LE(f.window->minimumHeight(), 640 - 32);

    QStringList rail;
    for (QAbstractButton* button : f.window->navigation_group->buttons()) rail << button->text();
    EXPECT_EQ(rail, (QStringList{QStringLiteral("文件处理"), QStringLiteral("模板设置"), QStringLiteral("文档合并")}));
    EXPECT_TRUE(f.window->navigation_group->button(0)->isChecked());
}

TEST(MainWindowFrame, NavigationSwitchesWorkspaceAndTitle) {
    WindowFixture f;
    f.window->show();
    QStackedWidget* stack = f.child<QStackedWidget>(QStringLiteral("workspaceStack"));
    ASSERT_EQ(stack->count(), 3);
    EXPECT_EQ(stack->widget(0)->objectName(), QStringLiteral("fileProcessingPage"));
    EXPECT_EQ(f.window->workspace_title_label->text(), QStringLiteral("文件处理"));

    const struct {
        int id;
        QString title;
    } cases[] = {{1, QStringLiteral("模板设置")}, {2, QStringLiteral("文档合并")}, {0, QStringLiteral("文件处理")}};
    for (const auto& c : cases) {
        QTest::mouseClick(f.window->navigation_group->button(c.id), Qt::LeftButton);
        EXPECT_EQ(stack->currentIndex(), c.id);
        EXPECT_EQ(f.window->workspace_title_label->text(), c.title);
        EXPECT_TRUE(f.window->navigation_group->button(c.id)->isChecked());
    }

    // Both other workspaces are real pages now: no placeholder is left.
    EXPECT_EQ(stack->widget(1)->objectName(), QStringLiteral("templateDashboardPage"));
    EXPECT_EQ(stack->widget(2)->objectName(), QStringLiteral("documentMergePage"));
    EXPECT_EQ(f.window->findChild<QLabel*>(QStringLiteral("placeholderTitle")), nullptr);

    // Switched from code, the title and the rail follow just the same.
    const std::function<void(int)> ways[] = {
        [&](int id) { f.window->_switch_workspace(id); },
        [&](int id) { stack->setCurrentWidget(stack->widget(id)); },
    };
    for (const auto& switch_to : ways)
        for (const auto& c : cases) {
            switch_to(c.id);
            EXPECT_EQ(stack->currentIndex(), c.id);
            EXPECT_EQ(f.window->workspace_title_label->text(), c.title);
            EXPECT_EQ(f.window->navigation_group->checkedId(), c.id);
        }

    // An index outside the three workspaces leaves the title and the rail alone.
    f.window->_switch_workspace(1);
    f.window->_switch_workspace(7);
    EXPECT_EQ(f.window->workspace_title_label->text(), QStringLiteral("模板设置"));
    EXPECT_EQ(f.window->navigation_group->checkedId(), 1);
}

TEST(MainWindowFrame, IconsLoadSvgFirstThenPngAndMissingIsEmpty) {
    QTemporaryDir resources;
    // A wide PNG and a square SVG under one name: the SVG wins.
    QImage wide(40, 20, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(resources.filePath(QStringLiteral("both.png"))));
    ASSERT_TRUE(wide.save(resources.filePath(QStringLiteral("png-only.png"))));
    const QByteArray square_svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10'/></svg>";
    testsupport::write_file(resources.filePath(QStringLiteral("both.svg")), square_svg);
    // An SVG that cannot be read falls back to the PNG of the same name.
    testsupport::write_file(resources.filePath(QStringLiteral("broken.svg")), "not an image");
    ASSERT_TRUE(wide.save(resources.filePath(QStringLiteral("broken.png"))));

    WindowFixture f(resources.path());
    const struct {
        QString name;
        int size;
        QSize expected;
    } cases[] = {
        {QStringLiteral("both"), 24, QSize(24, 24)},
        {QStringLiteral("png-only"), 20, QSize(20, 10)},
        {QStringLiteral("broken"), 30, QSize(30, 15)},
        {QStringLiteral("missing"), 24, QSize(0, 0)},
    };
    for (const auto& c : cases) {
        const QPixmap pixmap = f.window->_load_icon(c.name, c.size);
        EXPECT_EQ(pixmap.size(), c.expected) << c.name.toStdString();
    }
    EXPECT_TRUE(f.window->_load_icon(QStringLiteral("missing")).isNull());
    // A folder without any of the window's images still builds the whole window.
    EXPECT_TRUE(f.window->format_tabs->tabIcon(0).isNull());
}

TEST(MainWindowTheme, FirstStartFollowsTheLightDesktop) {
    WindowFixture f;
    EXPECT_EQ(f.window->theme_mode, QStringLiteral("system"));
    EXPECT_EQ(f.window->current_theme, QStringLiteral("light"));
    QPushButton* button = f.window->theme_toggle_button;
    EXPECT_EQ(button->objectName(), QStringLiteral("themeToggleButton"));
    EXPECT_EQ(button->text(), QStringLiteral("跟随系统"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("当前跟随系统：浅色模式，点击选择主题"));
    ASSERT_EQ(button->menu(), f.window->theme_menu);
    QStringList labels;
    for (QAction* action : f.window->theme_menu->actions()) labels << action->text();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("跟随系统"), QStringLiteral("浅色模式"), QStringLiteral("深色模式")}));
    EXPECT_TRUE(f.window->theme_actions.value(QStringLiteral("system"))->isChecked());
}

TEST(MainWindowTheme, ChoosingAModeSavesItAndUpdatesTheButton) {
    WindowFixture f;
    f.window->show();
    f.window->theme_actions.value(QStringLiteral("dark"))->trigger();
    EXPECT_EQ(ui::get_saved_theme_mode(), QStringLiteral("dark"));
    EXPECT_EQ(f.window->current_theme, QStringLiteral("dark"));
    EXPECT_EQ(qApp->property(ui::THEME_PROPERTY).toString(), QStringLiteral("dark"));
    EXPECT_EQ(f.window->theme_toggle_button->text(), QStringLiteral("深色模式"));
    EXPECT_EQ(f.window->theme_toggle_button->toolTip(), QStringLiteral("当前使用深色模式，点击选择主题"));
    EXPECT_TRUE(f.window->theme_actions.value(QStringLiteral("dark"))->isChecked());
    EXPECT_FALSE(f.window->theme_actions.value(QStringLiteral("system"))->isChecked());

    // With "light" chosen, the desktop turning dark changes nothing.
    f.window->theme_actions.value(QStringLiteral("light"))->trigger();
    EXPECT_EQ(f.window->current_theme, QStringLiteral("light"));
    emit ui::color_scheme_watcher(qApp)->color_scheme_changed(ui::ColorScheme::Dark);
    EXPECT_EQ(f.window->current_theme, QStringLiteral("light"));
    EXPECT_EQ(f.window->theme_toggle_button->text(), QStringLiteral("浅色模式"));
    EXPECT_EQ(f.window->theme_toggle_button->toolTip(), QStringLiteral("当前使用浅色模式，点击选择主题"));

    // An unknown mode reads as "system".
    f.window->_set_theme_mode(QStringLiteral("Sepia"));
    EXPECT_EQ(f.window->theme_mode, QStringLiteral("system"));
    EXPECT_EQ(ui::get_saved_theme_mode(), QStringLiteral("system"));
}

TEST(MainWindowTheme, SystemModeFollowsTheDesktopScheme) {
    WindowFixture f;
    f.window->show();
    emit ui::color_scheme_watcher(qApp)->color_scheme_changed(ui::ColorScheme::Dark);
    EXPECT_EQ(f.window->current_theme, QStringLiteral("dark"));
    EXPECT_EQ(qApp->property(ui::THEME_PROPERTY).toString(), QStringLiteral("dark"));
    EXPECT_EQ(f.window->theme_toggle_button->text(), QStringLiteral("跟随系统"));
    EXPECT_EQ(f.window->theme_toggle_button->toolTip(), QStringLiteral("当前跟随系统：深色模式，点击选择主题"));

    // Choosing "深色模式" while the desktop is dark keeps the theme and saves the mode.
    f.window->theme_actions.value(QStringLiteral("dark"))->trigger();
    EXPECT_EQ(ui::get_saved_theme_mode(), QStringLiteral("dark"));
    EXPECT_EQ(f.window->current_theme, QStringLiteral("dark"));
    EXPECT_EQ(f.window->theme_toggle_button->toolTip(), QStringLiteral("当前使用深色模式，点击选择主题"));

    f.window->_set_theme_mode(QStringLiteral("system"));
    emit ui::color_scheme_watcher(qApp)->color_scheme_changed(ui::ColorScheme::Light);
    EXPECT_EQ(f.window->current_theme, QStringLiteral("light"));
    EXPECT_EQ(qApp->property(ui::THEME_PROPERTY).toString(), QStringLiteral("light"));
}

TEST(MainWindowTheme, ButtonIconIsASunOrAMoonInTheThemeColour) {
    const QIcon sun = app::MainWindow::_theme_icon(QStringLiteral("light"));
    EXPECT_EQ(pixel(sun, 11, 11), QColor(Qt::white));  // the disc
    EXPECT_GT(pixel(sun, 11, 3).alpha(), 200);            // the upper ray
    EXPECT_EQ(pixel(sun, 2, 20).alpha(), 0);              // between rays

    const QIcon moon = app::MainWindow::_theme_icon(QStringLiteral("dark"), QStringLiteral("#9CCBFF"));
    EXPECT_EQ(pixel(moon, 6, 10), QColor(QStringLiteral("#9CCBFF")));  // the crescent
    EXPECT_EQ(pixel(moon, 15, 7).alpha(), 0);                           // the bite

    WindowFixture f;
    f.window->_set_theme_mode(QStringLiteral("dark"));
    EXPECT_EQ(pixel(f.window->theme_toggle_button->icon(), 6, 10), QColor(QStringLiteral("#9CCBFF")));
    f.window->_set_theme_mode(QStringLiteral("light"));
    EXPECT_EQ(pixel(f.window->theme_toggle_button->icon(), 11, 11), QColor(Qt::white));
}

// Starting the window and going through every workspace in both themes asks Qt for no
// size it cannot give: a style sheet's "no limit" width plus padding and border used
// to overflow Qt's largest widget size, with a warning for every such field.
namespace {
QStringList g_size_warnings;
void record_size_warning(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (message.contains(QLatin1String("setMaximumSize")) || message.contains(QLatin1String("setMinimumSize")))
        g_size_warnings << message;
}
}  // namespace

TEST_F(MainWindowStyled, StartingAndVisitingEveryWorkspaceAsksForNoImpossibleSize) {
    g_size_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(record_size_warning);
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        WindowFixture f;
        f.window->_set_theme_mode(theme);
        f.window->resize(1366, 768);
        f.window->show();
        for (int page = 0; page < 3; ++page) {
            f.window->navigation_group->button(page)->click();
            testsupport::settle();
        }
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_size_warnings.isEmpty()) << g_size_warnings.size() << " warnings, the first: "
                                           << g_size_warnings.value(0).toStdString();
}

// ---- keyboard -------------------------------------------------------------------------------

namespace {

QWidget* first_focusable(QWidget* window) {
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) return w;
    return nullptr;
}

// Presses Tab (or Shift+Tab) until `target` has the focus; the number of presses, or -1.
int tabs_to(QWidget* window, QWidget* target, bool backwards = false, int limit = 400) {
    for (int i = 1; i <= limit; ++i) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : window, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        if (QApplication::focusWidget() == target) return i;
    }
    return -1;
}

}  // namespace

// "开始处理" is reached from the start of the window by Tab alone, through a file list
// with rows in it (Tab used to move from cell to cell there and never leave).
TEST(MainWindowKeyboard, StartProcessingIsReachedByTabFromTheStartOfTheWindow) {
    QTemporaryDir dir;
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.resize(1366, 768);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QStringList files;
    for (const char* name : {"a.docx", "b.docx", "c.docx"})
        files << testsupport::write_docx(dir, QString::fromUtf8(name), apptest::para(QStringLiteral("正文")));
    f.drop_files(files);
    ASSERT_TRUE(w.btn_execute->isEnabled());

    auto* list = w.file_area->findChild<QWidget*>(QStringLiteral("fileList"));
    ASSERT_NE(list, nullptr);
    QWidget* start = first_focusable(&w);
    ASSERT_NE(start, nullptr);
    start->setFocus(Qt::TabFocusReason);
    EXPECT_GT(tabs_to(&w, list), 0) << "the file list is on the way";
    EXPECT_GT(tabs_to(&w, w.btn_execute), 0) << "Tab leaves the file list and reaches 开始处理";
    list->setFocus(Qt::TabFocusReason);
    EXPECT_GT(tabs_to(&w, w.btn_output_dir, true), 0) << "Shift+Tab leaves the file list too";
}

// The main actions have shortcuts, named in their tool tips; they act only on the
// file-processing workspace.
TEST(MainWindowKeyboard, MainActionsHaveShortcuts) {
    QTemporaryDir dir;
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    f.drop_files({testsupport::write_docx(dir, QStringLiteral("a.docx"), apptest::para(QStringLiteral("正文")))});
    f.answer = [](QMessageBox&) -> QAbstractButton* { return nullptr; };  // "确认执行" answered No

    f.boxes.clear();
    QTest::keyClick(&w, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.boxes[0].title, QStringLiteral("确认执行"));
    f.boxes.clear();
    QTest::keyClick(&w, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(f.boxes.size(), 1u) << "the keypad's Enter too";

    int previews = 0;
    f.on_dialog = [&](QDialog&) { ++previews; };
    QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(previews, 1);

    for (QPushButton* button : {w.btn_execute, w.btn_preview})
        EXPECT_TRUE(button->toolTip().contains(QStringLiteral("Ctrl+"))) << button->text().toStdString();
    auto* add_files = w.file_area->findChild<QPushButton*>(QStringLiteral("btnAddFiles"));
    auto* add_folder = w.file_area->findChild<QPushButton*>(QStringLiteral("btnAddFolder"));
    ASSERT_TRUE(add_files && add_folder);
    EXPECT_TRUE(add_files->toolTip().contains(QStringLiteral("Ctrl+O")));
    EXPECT_TRUE(add_folder->toolTip().contains(QStringLiteral("Ctrl+Shift+O")));
    EXPECT_EQ(add_files->accessibleName(), QStringLiteral("添加文件"));
    EXPECT_EQ(add_folder->accessibleName(), QStringLiteral("添加文件夹"));

    // On another workspace the file-processing shortcuts do nothing.
    w.navigation_group->button(2)->click();
    f.boxes.clear();
    previews = 0;
    QTest::keyClick(&w, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(f.boxes.empty());
    EXPECT_EQ(previews, 0);
}

// The workspace buttons of the rail are announced as one choice in a group, not as
// check boxes, and the arrow keys move from one to the next.
TEST(MainWindowKeyboard, TheRailsButtonsAreOneChoiceInAGroup) {
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (QAbstractButton* button : w.navigation_group->buttons()) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::RadioButton) << button->text().toStdString();
        EXPECT_EQ(accessible->text(QAccessible::Name), button->text());
    }
    QAbstractButton* first = w.navigation_group->button(0);
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), w.navigation_group->button(1));
}

// F1 opens the help box from anywhere in the window, on every workspace: what each
// workspace does, every shortcut, where backups and outputs go.
TEST(MainWindowKeyboard, F1ShowsTheHelpOnEveryWorkspace) {
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    f.answer = [](QMessageBox& box) -> QAbstractButton* { return box.button(QMessageBox::Ok); };
    for (int page = 0; page < 3; ++page) {
        w.navigation_group->button(page)->click();
        w.navigation_group->button(page)->setFocus(Qt::TabFocusReason);
        f.boxes.clear();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_F1);
        ASSERT_EQ(f.boxes.size(), 1u) << "page " << page;
        const apptest::ShownBox& box = f.boxes[0];
        EXPECT_EQ(box.title, app::MainWindow::HELP_TITLE);
        EXPECT_EQ(box.icon, QMessageBox::Information);
        EXPECT_EQ(box.buttons.size(), 1);
        for (const char* words : {"文件处理", "模板设置", "文档合并", "Ctrl+O", "Ctrl+Shift+O", "Ctrl+Enter",
                                  "Ctrl+P", "F1", ".backup_", "_formatted.docx", "输出目录"})
            EXPECT_TRUE(box.text.contains(QString::fromUtf8(words))) << words;
    }
}
