/*
 * Builds the main window's frame: a navigation rail on the left and, beside it, a title bar over a
 * stack of workspace pages. The stack's current index is the shared state of navigation: a rail
 * click changes the index, and the stack's change signal then updates the title and the checked
 * button. Theme changes from the menu or from the system are resolved to a light or dark theme,
 * which is applied to the application and shown on the theme button. Help text and failures of
 * external openers reach the user through one message box routine. The constructor needs its
 * order: theme and resource folder first, then widgets, then saved settings and style.
 */
#include "app/main_window.h"

#include "app/merge_page.h"
#include "app/kind_reader.h"
#include "app/worker.h"
#include "ui/body_style_editor.h"
#include "ui/accessibility.h"
#include "ui/style.h"
#include "ui/template_apply.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app {

namespace {

// These strings serve as the user's chosen mode, and the light and dark ones also name the
// resolved theme: theme_mode may be "system", while current_theme is compared with MODE_DARK to
// tell which look is in effect.
const QString MODE_SYSTEM = QStringLiteral("system");
const QString MODE_LIGHT = QStringLiteral("light");
const QString MODE_DARK = QStringLiteral("dark");

// Theme modes in menu order with their labels.
const QList<QPair<QString, QString>>& theme_mode_labels() {
    static const QList<QPair<QString, QString>> labels = {
        {MODE_SYSTEM, QStringLiteral("跟随系统")},
        {MODE_LIGHT, QStringLiteral("浅色模式")},
        {MODE_DARK, QStringLiteral("深色模式")},
    };
    return labels;
}

// The position in this list is the workspace's identity: it is the id of the rail button and the
// index of the page in workspace_stack. Reordering or adding a title needs the same change in the
// order of the addWidget calls in _setup_ui.
const QStringList& workspace_titles() {
    static const QStringList titles = {QStringLiteral("文件处理"), QStringLiteral("模板设置"),
                                       QStringLiteral("文档合并")};
    return titles;
}

}  // namespace

MainWindow::MainWindow(const QString& resource_folder, QWidget* parent) : QMainWindow(parent) {
    // Dialogs, the folder chooser and the opener are held as callables, so they can be swapped
    // without touching the code that uses them; _message, for one, shows its box through
    // exec_dialog.
    exec_dialog = [](QDialog& dialog) { return dialog.exec(); };
    choose_directory = [this](const QString& title) { return QFileDialog::getExistingDirectory(this, title); };
    launch = [this](const QString& program, const QStringList& arguments, QString* error) {
        return start_opener(program, arguments, error);
    };

    // Runs before _apply_style puts this window's theme on the application.
    ui::capture_system_palette(qApp);
    theme_mode = ui::get_saved_theme_mode();
    current_theme = ui::resolve_theme(theme_mode, qApp);
    // Must be set before _setup_ui, because _load_icon and the template page take their files from
    // this folder. An empty argument selects the default folder.
    resource_dir = resource_folder.isEmpty() ? ui::default_resource_dir() : resource_folder;

    _setup_ui();
    restore_last_settings();
    _apply_style();
    // Connected last, so the handler finds the widgets built and current_theme already resolved.
    connect(ui::color_scheme_watcher(qApp), &ui::ColorSchemeWatcher::color_scheme_changed, this,
            &MainWindow::_on_system_color_scheme_changed);
}

MainWindow::~MainWindow() {
    // The background reading stops after the file it is reading.
    delete kind_reader;
    kind_reader = nullptr;
    // A run still going when the window closes is stopped at the next step of its
    // current file, which is left unsaved; the thread must have ended before its object goes.
    if (worker) {
        // The request comes before the wait: wait() has no time limit here, so without the request
        // closing the window would block until the whole run was over.
        worker->request_stop();
        worker->wait();
    }
}

void MainWindow::_setup_ui() {
    setWindowTitle(APP_NAME + QStringLiteral(" v") + VERSION);
    // Fits a 1024×640 work area with the window's frame around it.
    setMinimumSize(1000, 600);

    // The frame is built from the window down: a widget that joins its final parent
    // before its children are styled is styled once, where one built apart and moved in
    // is styled again at every move (seconds, with the application style sheet).
    auto* root = new QWidget(this);
    root->setObjectName(QStringLiteral("appRoot"));
    root->setAttribute(Qt::WA_StyledBackground, true);
    setCentralWidget(root);
    auto* root_layout = new QHBoxLayout(root);
    root_layout->setContentsMargins(0, 0, 0, 0);
    root_layout->setSpacing(0);

    auto* shell = new QWidget(root);
    shell->setObjectName(QStringLiteral("appContentShell"));
    shell->setAttribute(Qt::WA_StyledBackground, true);
    auto* shell_layout = new QVBoxLayout(shell);
    shell_layout->setContentsMargins(0, 0, 0, 0);
    shell_layout->setSpacing(0);
    workspace_stack = new QStackedWidget(shell);
    workspace_stack->setObjectName(QStringLiteral("workspaceStack"));

    // The pages take indexes 0, 1 and 2 in the order they are added, which has to match
    // workspace_titles(). The first page becomes current at once, before the change signal is
    // connected below, so the builders of the rail and title bar set the state for index 0
    // themselves.
    workspace_stack->addWidget(_create_file_processing_page());
    QWidget* navigation = _create_navigation();
    template_apply_page = new ui::TemplateApplyPage(toc_settings, resource_dir, workspace_stack);
    workspace_stack->addWidget(template_apply_page);
    workspace_stack->addWidget(_create_document_merge_page());

    shell_layout->addWidget(_create_app_title_bar());
    // The stretch gives the stack all spare height; the title bar keeps its fixed one.
    shell_layout->addWidget(workspace_stack, 1);
    root_layout->addWidget(navigation);
    root_layout->addWidget(shell, 1);
    // The title and the rail follow the shown workspace, however it was chosen.
    connect(workspace_stack, &QStackedWidget::currentChanged, this, [this](int index) {
        // A stack without a current page reports -1, which has no title or button.
        if (index < 0 || index >= workspace_titles().size()) return;
        workspace_title_label->setText(workspace_titles()[index]);
        // Checking a button from code does not emit idClicked, so this does not loop back into
        // _switch_workspace.
        if (QAbstractButton* button = navigation_group->button(index)) button->setChecked(true);
    });

    _sync_format_sections();
    // Runs once the pages, rail and title bar are all under root, so that the pass covers them.
    ui::name_inputs_from_labels(root);

    // F1 shows what each workspace does and the keys, wherever the focus is.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, &MainWindow::show_help);
}

const QString MainWindow::HELP_TITLE = QStringLiteral("帮助");

void MainWindow::show_help() {
    const QString text = QStringLiteral(
        "<b>文件处理</b>：导入 Word 文档（.docx），勾选要排版的部分（封面、标题、正文、题注、目录、页眉页脚），"
        "点击“开始处理”批量排版。<br>"
        "<b>模板设置</b>：把框架模板的样式与结构套用到目标文档，统一排版格式。<br>"
        "<b>文档合并</b>：把多份文档按顺序合并成一份。<br><br>"
        "<b>快捷键</b><br>"
        "Ctrl+O：添加文件<br>"
        "Ctrl+Shift+O：添加文件夹<br>"
        "Ctrl+Enter：开始处理<br>"
        "Ctrl+P：预览识别结果<br>"
        "F1：显示本帮助<br>"
        "Tab / Shift+Tab：在控件之间移动<br><br>"
        "<b>备份与输出</b><br>"
        "处理前，原文件会备份到它所在文件夹下的 .backup_日期时间 文件夹中。<br>"
        "排版结果默认另存为原文件旁的“原文件名_formatted.docx”；选择了输出目录时保存到该目录；"
        "取消“另存为新文件（不覆盖原文件）”时覆盖原文件。");
    // The text carries markup for bold and line breaks; shown as plain text, the tags themselves
    // would appear.
    _message(QMessageBox::Information, HELP_TITLE, text, QMessageBox::Ok, Qt::RichText);
}

QWidget* MainWindow::_create_navigation() {
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("navigationPanel"));
    panel->setFixedWidth(NAVIGATION_WIDTH);
    // Kept for resizeEvent, which narrows the rail in a narrow window.
    navigation_panel = panel;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 16, 8, 12);
    layout->setSpacing(6);

    auto* brand = new QLabel(APP_NAME, panel);
    brand->setObjectName(QStringLiteral("navigationBrand"));
    layout->addWidget(brand);
    auto* subtitle = new QLabel(QStringLiteral("文档处理工具"), panel);
    subtitle->setObjectName(QStringLiteral("navigationSubtitle"));
    layout->addWidget(subtitle);
    layout->addSpacing(18);

    navigation_group = new QButtonGroup(this);
    navigation_group->setExclusive(true);
    for (int i = 0; i < workspace_titles().size(); ++i) {
        if (i > 0) layout->addSpacing(8);
        auto* button = new QPushButton(workspace_titles()[i], panel);
        button->setObjectName(QStringLiteral("navigationButton"));
        button->setCheckable(true);
        // One choice among the workspaces: announced as such (a checkable button on
        // its own reads as a check box), and the arrow keys move among them.
        button->setAutoExclusive(true);
        button->setAccessibleDescription(QStringLiteral("切换工作区"));
        // resizeEvent sets the width again by the same formula, rail width less the inset, so the
        // two must stay in step.
        button->setFixedSize(NAVIGATION_WIDTH - NAVIGATION_BUTTON_INSET, 48);
        button->setCursor(Qt::PointingHandCursor);
        button->setChecked(i == 0);
        // The id is the workspace index; idClicked hands it straight to _switch_workspace.
        navigation_group->addButton(button, i);
        layout->addWidget(button);
    }
    connect(navigation_group, &QButtonGroup::idClicked, this, &MainWindow::_switch_workspace);

    layout->addStretch();
    auto* version = new QLabel(QStringLiteral("v") + VERSION, panel);
    version->setObjectName(QStringLiteral("navigationVersion"));
    layout->addWidget(version);
    return panel;
}

QWidget* MainWindow::_create_app_title_bar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("appTitleBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setFixedHeight(50);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 7, 14, 7);
    layout->setSpacing(10);

    workspace_title_label = new QLabel(workspace_titles()[0], bar);
    workspace_title_label->setObjectName(QStringLiteral("workspaceTitle"));
    layout->addWidget(workspace_title_label);
    layout->addStretch();

    theme_toggle_button = new QPushButton(bar);
    theme_toggle_button->setObjectName(QStringLiteral("themeToggleButton"));
    theme_toggle_button->setFixedHeight(34);
    theme_toggle_button->setIconSize(QSize(17, 17));
    theme_toggle_button->setCursor(Qt::PointingHandCursor);

    theme_menu = new QMenu(theme_toggle_button);
    theme_menu->setObjectName(QStringLiteral("themeMenu"));
    auto* group = new QActionGroup(theme_menu);
    group->setExclusive(true);
    for (const auto& [mode, label] : theme_mode_labels()) {
        QAction* action = theme_menu->addAction(label);
        action->setCheckable(true);
        group->addAction(action);
        theme_actions.insert(mode, action);
        // The lambda outlives the loop, so it holds its own copy of the mode; the renamed capture
        // also avoids capturing a structured binding directly.
        connect(action, &QAction::triggered, this, [this, mode = mode] { _set_theme_mode(mode); });
    }
    theme_toggle_button->setMenu(theme_menu);
    layout->addWidget(theme_toggle_button);

    // Needs the button and the filled theme_actions, hence its place at the end.
    _update_theme_button();
    return bar;
}

QWidget* MainWindow::_create_document_merge_page() { return new MergePage(this); }

// Changes just the stack; title and rail follow through its currentChanged signal. Choosing the
// page already shown emits nothing.
void MainWindow::_switch_workspace(int index) { workspace_stack->setCurrentIndex(index); }

QFrame* MainWindow::_create_card(QWidget* parent) {
    auto* card = new QFrame(parent ? parent : this);
    card->setObjectName(QStringLiteral("card"));
    return card;
}

QWidget* MainWindow::_create_section_header(const QString& icon_name, const QString& title,
                                            const QString& description) {
    auto* header = new QWidget(this);
    // The Maximum policy keeps the header at its natural height when the layout around it has room
    // to spare.
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* icon = new QLabel(header);
    icon->setObjectName(QStringLiteral("sectionIcon"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(_load_icon(icon_name, 24));
    auto* title_label = new QLabel(title, header);
    title_label->setObjectName(QStringLiteral("sectionTitle"));
    row->addWidget(icon);
    row->addWidget(title_label);
    row->addStretch();
    layout->addLayout(row);

    if (!description.isEmpty()) {
        auto* description_label = new QLabel(description, header);
        description_label->setObjectName(QStringLiteral("sectionDescription"));
        description_label->setWordWrap(true);
        layout->addWidget(description_label);
    }
    return header;
}

// Tries the SVG first, then the PNG, and also moves on when a file exists but cannot be decoded.
// The result fits a square of the given size with its proportions kept: a 48×24 image asked for at
// 24 becomes 24×12. A null pixmap means neither file could be used.
QPixmap MainWindow::_load_icon(const QString& name, int size) const {
    for (const char* extension : {".svg", ".png"}) {
        const QString path = resource_dir + QLatin1Char('/') + name + QLatin1String(extension);
        if (!QFileInfo::exists(path)) continue;
        QPixmap pixmap(path);
        if (!pixmap.isNull()) return pixmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return {};
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    const int rail = width() < NARROW_WINDOW_WIDTH ? NARROW_NAVIGATION_WIDTH : NAVIGATION_WIDTH;
    // The rail is touched just when the width crosses the threshold, not at every step of a
    // resize.
    if (navigation_panel && navigation_panel->width() != rail) {
        navigation_panel->setFixedWidth(rail);
        // The brand keeps its whole name in the narrow rail.
        const int side = rail == NAVIGATION_WIDTH ? 8 : 2;
        // Top and bottom margins stay as built; the sides go from 8 to 2, which gives the content
        // 12 pixels back in the narrow rail.
        if (QLayout* layout = navigation_panel->layout()) {
            const QMargins margins = layout->contentsMargins();
            layout->setContentsMargins(side, margins.top(), side, margins.bottom());
        }
        if (navigation_group)
            for (QAbstractButton* button : navigation_group->buttons()) button->setFixedWidth(rail - NAVIGATION_BUTTON_INSET);
    }
    QMainWindow::resizeEvent(event);
}

void MainWindow::_apply_style() {
    // The last argument is false when called from the constructor, as the window is not shown yet.
    ui::apply_runtime_theme(qApp, centralWidget(), current_theme, isVisible());
}

void MainWindow::_set_theme_mode(const QString& mode) {
    theme_mode = ui::normalize_theme_mode(mode);
    ui::save_theme_mode(theme_mode);
    const QString theme = ui::resolve_theme(theme_mode, qApp);
    // The mode is saved even when the look stays the same. Going from "system" on a dark desktop
    // to "dark" resolves to dark both times, so the restyling is skipped and the button alone is
    // updated.
    if (theme != current_theme) {
        current_theme = theme;
        _apply_style();
        if (body_style_editor) body_style_editor->_refresh_preview();
    }
    _update_theme_button();
}

void MainWindow::_on_system_color_scheme_changed(ui::ColorScheme scheme) {
    // A fixed light or dark choice overrides the desktop.
    if (theme_mode != MODE_SYSTEM) return;
    // Resolves with the scheme the signal delivered.
    const QString theme = ui::resolve_theme(theme_mode, qApp, scheme);
    if (theme == current_theme) {
        _update_theme_button();
        return;
    }
    current_theme = theme;
    _apply_style();
    _update_theme_button();
    if (body_style_editor) body_style_editor->_refresh_preview();
}

void MainWindow::_update_theme_button() {
    if (!theme_toggle_button) return;
    const bool dark = current_theme == MODE_DARK;
    for (const auto& [mode, label] : theme_mode_labels()) {
        if (mode == theme_mode) theme_toggle_button->setText(label);
        // setChecked does not emit triggered, so marking the current mode does not call
        // _set_theme_mode again.
        if (QAction* action = theme_actions.value(mode)) action->setChecked(mode == theme_mode);
    }
    // The icon shows the theme in effect, while the text shows the chosen mode: under "system" on
    // a dark desktop, a moon stands beside 跟随系统.
    theme_toggle_button->setIcon(_theme_icon(current_theme, dark ? QStringLiteral("#9CCBFF") : QStringLiteral("#FFFFFF")));
    const QString theme_label = dark ? QStringLiteral("深色模式") : QStringLiteral("浅色模式");
    const QString lead = theme_mode == MODE_SYSTEM ? QStringLiteral("当前跟随系统：") : QStringLiteral("当前使用");
    theme_toggle_button->setToolTip(lead + theme_label + QStringLiteral("，点击选择主题"));
}

// Despite its name, action is a theme: MODE_DARK draws a moon, anything else a sun.
QIcon MainWindow::_theme_icon(const QString& action, const QString& color) {
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(color);
    painter.setPen(QPen(ink, 1.8));
    painter.setBrush(ink);
    if (action == MODE_DARK) {
        QPainterPath moon;
        moon.addEllipse(QRectF(4, 3, 14, 14));
        QPainterPath bite;
        bite.addEllipse(QRectF(9, 1, 13, 13));
        // Cutting the second circle, which lies up and to the right, out of the first leaves a
        // crescent thickest at the lower left.
        painter.drawPath(moon.subtracted(bite));
    } else {
        // The disc spans 7 to 15 both ways, so its centre is (11, 11), the point the eight rays
        // are arranged around.
        painter.drawEllipse(QRectF(7, 7, 8, 8));
        static const QLine RAYS[] = {{11, 2, 11, 5},  {11, 17, 11, 20}, {2, 11, 5, 11},  {17, 11, 20, 11},
                                     {4, 4, 6, 6},    {15, 15, 17, 17}, {17, 4, 15, 6},  {6, 15, 4, 17}};
        for (const QLine& ray : RAYS) painter.drawLine(ray);
    }
    // Painting has to end before the icon takes a copy of the pixmap.
    painter.end();
    return QIcon(pixmap);
}

// True means the program started, not that it opened the target; a later failure is reported by a
// message box when the process ends. False means no start was confirmed, with the reason in error
// if the caller passed one.
bool MainWindow::start_opener(const QString& program, const QStringList& arguments, QString* error) {
    // Not a child of the window: closing the window must not end the opener (nor, where
    // the opener waits for it, the program it started).
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    // What the opener (or a program it waits for) prints is not kept.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // The process has no parent, so it must delete itself. One that never started emits no
    // finished signal, which is why the error handler below covers FailedToStart.
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) process->deleteLater();
    });
    // The last argument is taken to be the path being opened. The handler below has the window as
    // its context, so it is dropped when the window goes, while the process lives on.
    const QString target = arguments.isEmpty() ? QString() : arguments.last();
    // The desktop's opener says by its exit status that it found nothing to open the
    // path with; the user hears of it instead of nothing happening.
    connect(process, &QProcess::finished, this, [this, target](int code, QProcess::ExitStatus status) {
        if (status == QProcess::NormalExit && code == 0) return;
        // Checked when the opener ends, so a path that has vanished by then is worded as a file.
        const bool folder = QFileInfo(target).isDir();
        QString why;
        // A crash is tested first, since the exit code means nothing then. Codes other than 2 and
        // 3 share the last wording: exit 4 on a folder says that no program can show the folder.
        if (status != QProcess::NormalExit) why = QStringLiteral("打开程序意外退出");
        else if (code == 2) why = QStringLiteral("文件不存在");
        else if (code == 3) why = QStringLiteral("系统缺少打开文件所需的程序");
        else why = folder ? QStringLiteral("系统没有可以显示此文件夹的程序")
                          : QStringLiteral("系统没有可以打开此类文件的程序");
        _message(QMessageBox::Warning, QStringLiteral("打开失败"),
                 (folder ? QStringLiteral("无法打开文件所在位置：") : QStringLiteral("无法打开文件：")) + why +
                     QStringLiteral("\n") + QDir::toNativeSeparators(target),
                 QMessageBox::Ok);
    });
    // Started after all the connections are made, so that an early failure is not missed.
    process->start();
    // Blocks the calling thread for up to five seconds.
    if (process->waitForStarted(5000)) return true;
    // The process can still be read after a failed start, because deleteLater takes effect only
    // once control is back in the event loop.
    if (error) *error = process->error() == QProcess::FailedToStart
                            ? QStringLiteral("找不到程序 %1").arg(program)
                            : process->errorString();
    return false;
}

int MainWindow::_message(int icon, const QString& title, const QString& text, int buttons,
                         Qt::TextFormat format) {
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), title, text,
                    static_cast<QMessageBox::StandardButtons>(buttons), this);
    box.setTextFormat(format);
    exec_dialog(box);
    // The answer comes from the button clicked, not from what exec_dialog returns. If no button
    // was clicked, the result is NoButton.
    return box.standardButton(box.clickedButton());
}

}  // namespace app
