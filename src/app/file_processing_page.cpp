// The "文件处理" workspace of the main window: import, module switches, the six
// format tabs, output folder, status bar, and the batch run with its summary.
#include "app/main_window.h"

#include "app/kind_reader.h"
#include "app/worker.h"
#include "ui/body_style_editor.h"
#include "ui/caption_settings.h"
#include "ui/cover_settings.h"
#include "ui/file_area.h"
#include "ui/header_footer_settings.h"
#include "ui/heading_settings.h"
#include "ui/official_settings.h"
#include "ui/panel_layout.h"
#include "ui/styled_combo.h"
#include "ui/preview_dialog.h"
#include "ui/message_text.h"
#include "ui/toc_settings.h"

#include "core/document_kind.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QStackedWidget>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <type_traits>

namespace app {

namespace {

// The progress bar's share of one file: it moves with the steps of a long file.
constexpr int PROGRESS_PER_FILE = 100;

const QString STATUS_READY = QStringLiteral("就绪，请先导入 Word 文档开始处理。");
const QString OUTPUT_BESIDE_SOURCE = QStringLiteral("与源文件同目录");

// What the file list says about a file's kind: the kind it is (or was) formatted as,
// and in the tool tip whether that was recognised or chosen.
void show_kind(ui::FileArea* area, const QString& path, core::DocumentKind kind,
               std::optional<core::DocumentKind> forced, std::optional<core::DocumentKind> recognised) {
    QString detail;
    if (forced) {
        detail = QStringLiteral("按所选文档类型处理为") + core::kind_label(*forced);
        if (recognised && *recognised != *forced)
            detail += QStringLiteral("（自动识别为") + core::kind_label(*recognised) + QStringLiteral("）");
    } else {
        detail = QStringLiteral("自动识别为") + core::kind_label(kind);
    }
    area->set_kind(path, core::kind_label(forced ? *forced : kind), detail);
}

// The left column sits in a scroll area so that a short screen scrolls it instead of
// squeezing its cards over one another. Word-wrapped texts make a column layout treat
// each card's preferred height as its minimum; the scroll area is therefore told the
// true minimum (the import card's own minimum, the other cards' heights for the width),
// and the import card, which takes the spare height, is held in a box that hides its
// height-for-width from the column.
class LeftColumn : public QWidget {
public:
    int heightForWidth(int width) const override { return layout()->minimumHeightForWidth(width); }
};

class GrowingCardHolder : public QWidget {
public:
    bool hasHeightForWidth() const override { return false; }
};

QScrollArea* scrolled(QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    return area;
}

// The format tabs show their icons when the tabs fit with them; on a narrow window the
// icons go, then the tabs come closer, so that every tab stays in view, its text whole,
// without scroll arrows.
class TabIconFitter : public QObject {
public:
    explicit TabIconFitter(QTabWidget* tabs) : QObject(tabs), tabs_(tabs) {
        tabs->tabBar()->setUsesScrollButtons(false);
        tabs->tabBar()->setElideMode(Qt::ElideRight);
        tabs->installEventFilter(this);
    }
    void remember_icons() {
        icons_.clear();
        for (int i = 0; i < tabs_->count(); ++i) icons_ << tabs_->tabIcon(i);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) _fit();
        return false;
    }

private:
    void _set_icons(bool shown) {
        for (int i = 0; i < tabs_->count() && i < icons_.size(); ++i) tabs_->setTabIcon(i, shown ? icons_[i] : QIcon());
    }
    // Without icons the tabs may still be too wide for the card: then they come closer
    // together, their texts kept whole.
    void _set_compact(bool compact) {
        if (compact_ == compact) return;
        compact_ = compact;
        tabs_->tabBar()->setStyleSheet(compact ? QStringLiteral("QTabBar::tab { padding-left: 7px; padding-right: 7px;"
                                                                " margin-right: 2px; }")
                                               : QString());
    }
    void _fit() {
        _set_compact(false);
        _set_icons(true);
        if (tabs_->tabBar()->sizeHint().width() <= tabs_->width()) return;
        _set_icons(false);
        if (tabs_->tabBar()->sizeHint().width() > tabs_->width()) _set_compact(true);
    }

    QTabWidget* tabs_;
    QList<QIcon> icons_;
    bool compact_ = false;
};

// A label that shows a long path shortened in its middle, whole in its tool tip; the
// full text is kept in its property "fullText" and shortened again when the label's
// width changes.
void elide_middle(QLabel* label) {
    const QString text = label->property("fullText").toString();
    const int width = label->contentsRect().width() - 4;
    label->setText(width > 20 ? label->fontMetrics().elidedText(text, Qt::ElideMiddle, width) : text);
}

void show_elided(QLabel* label, const QString& text, bool is_path) {
    label->setProperty("fullText", text);
    label->setToolTip(is_path ? text : QString());
    elide_middle(label);
}

class MiddleElider : public QObject {
public:
    explicit MiddleElider(QLabel* label) : QObject(label) { label->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) elide_middle(static_cast<QLabel*>(watched));
        return false;
    }
};

QVBoxLayout* card_layout(QFrame* card, int spacing) {
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

QWidget* MainWindow::_create_file_processing_page() {
    auto* page = new QWidget(workspace_stack ? static_cast<QWidget*>(workspace_stack) : this);
    page->setObjectName(QStringLiteral("fileProcessingPage"));
    page->setAttribute(Qt::WA_StyledBackground, true);
    auto* page_layout = new QVBoxLayout(page);
    page_layout->setContentsMargins(0, 0, 0, 0);
    page_layout->setSpacing(0);

    auto* content = new QWidget(page);
    content->setObjectName(QStringLiteral("contentArea"));
    auto* content_layout = new QHBoxLayout(content);
    content_layout->setContentsMargins(10, 10, 10, 10);
    content_layout->setSpacing(10);

    // The left column scrolls on short screens instead of squeezing its cards.
    auto* left_scroll = new QScrollArea(content);
    left_scroll->setObjectName(QStringLiteral("leftColumnScroll"));
    left_scroll->setFrameShape(QFrame::NoFrame);
    left_scroll->setWidgetResizable(true);
    left_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    left_scroll->setMinimumWidth(292);
    left_scroll->setMaximumWidth(316);
    left_scroll->setStyleSheet(QStringLiteral(
        "QScrollArea#leftColumnScroll, QScrollArea#leftColumnScroll > QWidget > QWidget { background: transparent; }"));
    auto* left = new LeftColumn();
    left->setMinimumWidth(1);  // only the height scrolls: the width follows the column
    left_scroll->setWidget(left);
    auto* left_layout = new QVBoxLayout(left);
    left_layout->setContentsMargins(0, 0, 0, 0);
    left_layout->setSpacing(14);

    QFrame* import_card = _create_card();
    QVBoxLayout* import_layout = card_layout(import_card, 8);
    import_layout->addWidget(_create_section_header(QStringLiteral("file-import"), QStringLiteral("文件导入"),
                                                    QStringLiteral("支持单文件、多文件、整个文件夹与拖拽导入。")));
    file_area = new ui::FileArea(import_card);
    import_layout->addWidget(file_area, 1);
    import_card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    auto* import_holder = new GrowingCardHolder();
    import_holder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* holder_layout = new QVBoxLayout(import_holder);
    holder_layout->setContentsMargins(0, 0, 0, 0);
    holder_layout->addWidget(import_card);
    left_layout->addWidget(import_holder, 38);
    left_layout->addWidget(_create_options_card(), 39);
    left_layout->addWidget(_create_output_card(), 23);

    content_layout->addWidget(left_scroll, 30);
    content_layout->addWidget(_create_format_card(content), 70);

    page_layout->addWidget(content, 1);
    page_layout->addWidget(_create_status_bar());

    for (QPushButton* button : page->findChildren<QPushButton*>()) button->setCursor(Qt::PointingHandCursor);

    connect(file_area, &ui::FileArea::files_changed, this, &MainWindow::_on_files_changed);
    kind_reader = new KindReader(this);
    connect(kind_reader, &KindReader::kind_read, this, [this](const QString& path, const QString& key) {
        const std::optional<core::DocumentKind> kind = core::kind_from_key(key);
        if (kind && !kind_settled_.contains(path)) show_kind(file_area, path, *kind, std::nullopt, kind);
    });
    connect(btn_output_dir, &QPushButton::clicked, this, &MainWindow::_select_output_dir);
    connect(btn_preview, &QPushButton::clicked, this, &MainWindow::_on_preview);
    connect(btn_execute, &QPushButton::clicked, this, &MainWindow::_on_execute);
    connect(btn_cancel, &QPushButton::clicked, this, &MainWindow::_on_cancel);
    // The main actions from the keyboard, while the file-processing workspace is shown.
    const auto on_this_page = [this, page](auto action) {
        return [this, page, action] {
            if (workspace_stack && workspace_stack->currentWidget() != page) return;
            action();
        };
    };
    const auto shortcut = [this](const QKeySequence& keys, const std::function<void()>& action) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, action);
    };
    const auto click_if_enabled = [](QPushButton* button) {
        return [button] {
            if (button->isEnabled() && button->isVisible()) button->click();
        };
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_O), on_this_page([this] { file_area->choose_and_add_files(); }));
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), on_this_page([this] { file_area->choose_and_add_folder(); }));
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), on_this_page(click_if_enabled(btn_execute)));
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), on_this_page(click_if_enabled(btn_execute)));
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_P), on_this_page(click_if_enabled(btn_preview)));
    btn_execute->setToolTip(QStringLiteral("开始批量处理（Ctrl+Enter）"));
    btn_preview->setToolTip(QStringLiteral("预览识别结果（Ctrl+P）"));
    connect(body_style_editor, &body_style::BodyStyleBatchEditor::apply_requested, this,
            [this](const body_style::BodyRangeConfig& range, const body_style::BodyStyleConfig& style) {
                body_range_config = range;
                body_style_config = style;
                body_style_settings_applied = true;
                label_status->setText(QStringLiteral("正文样式设置已应用，点击“开始处理”后写入文档。"));
            });
    _connect_option_boxes();

    body_style_editor->set_has_files(false);
    body_style_editor->set_source_files({});
    return page;
}

QWidget* MainWindow::_create_options_card() {
    QFrame* card = _create_card();
    QVBoxLayout* layout = card_layout(card, 10);
    layout->addWidget(_create_section_header(QStringLiteral("process-options"), QStringLiteral("处理选项"),
                                             QStringLiteral("按需开启处理模块，默认优先安全和连续性。")));
    // The kind every file is formatted as, or each as it is recognised.
    auto* kind_row = new QHBoxLayout;
    kind_row->setSpacing(8);
    auto* kind_label = new QLabel(QStringLiteral("文档类型："), card);
    document_kind_combo = new ui::StyledComboBox(card);
    document_kind_combo->setObjectName(QStringLiteral("documentKindCombo"));
    ui::set_combo_width(document_kind_combo, 120);
    document_kind_combo->addItem(QStringLiteral("自动识别"), QString());
    for (const core::DocumentKind kind :
         {core::DocumentKind::THESIS, core::DocumentKind::REPORT, core::DocumentKind::OFFICIAL})
        document_kind_combo->addItem(core::kind_label(kind), core::kind_key(kind));
    document_kind_combo->setAccessibleName(QStringLiteral("文档类型"));
    document_kind_combo->setToolTip(QStringLiteral("自动识别：按文档内容判断每个文件是论文、报告还是公文"));
    kind_label->setBuddy(document_kind_combo);
    kind_row->addWidget(kind_label);
    kind_row->addWidget(document_kind_combo);
    kind_row->addStretch(1);
    layout->addLayout(kind_row);
    const auto add = [&](const QString& text) {
        auto* box = new QCheckBox(text, card);
        box->setChecked(true);
        layout->addWidget(box);
        return box;
    };
    chk_cover = add(QStringLiteral("批量格式化封面格式"));
    chk_heading = add(QStringLiteral("批量格式化标题格式"));
    chk_body_style = add(QStringLiteral("批量格式化正文格式"));
    chk_caption = add(QStringLiteral("批量格式化题注格式"));
    chk_renumber = add(QStringLiteral("重新编号题注（保证连续不重复）"));
    chk_preserve_page_breaks = add(QStringLiteral("保留章节分页符"));
    // The cleaner keeps every page break a document has, so this choice is made for the
    // user: the box shows it and cannot be cleared.
    chk_preserve_page_breaks->setEnabled(false);
    chk_preserve_page_breaks->setToolTip(QStringLiteral("分页符始终保留：清理空行时不会删除任何分页符或分节符。"));
    chk_toc = add(QStringLiteral("批量格式化目录格式"));
    chk_header_footer = add(QStringLiteral("批量格式化页眉页脚"));
    chk_official = add(QStringLiteral("批量格式化公文格式"));
    chk_official->setToolTip(QStringLiteral("识别为公文的文档按“公文格式”设置排版（GB/T 9704-2012），并报告不合规范之处。"));
    chk_save_new = add(QStringLiteral("另存为新文件（不覆盖原文件）"));
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return card;
}

QWidget* MainWindow::_create_output_card() {
    QFrame* card = _create_card();
    QVBoxLayout* layout = card_layout(card, 6);
    layout->addWidget(_create_section_header(QStringLiteral("output-settings"), QStringLiteral("输出设置"),
                                             QStringLiteral("可选择独立输出目录，也可以沿用原文件位置。")));
    label_output_dir = new QLabel(OUTPUT_BESIDE_SOURCE, card);
    label_output_dir->setObjectName(QStringLiteral("statusLabel"));
    label_output_dir->setProperty("muted", true);
    label_output_dir->setFixedHeight(42);
    // A long folder is shortened in the middle, so that its end (the folder's own
    // name) stays readable; the tool tip holds it whole.
    new MiddleElider(label_output_dir);
    show_elided(label_output_dir, OUTPUT_BESIDE_SOURCE, false);
    layout->addWidget(label_output_dir);
    btn_output_dir = new QPushButton(QStringLiteral("选择目录..."), card);
    btn_output_dir->setObjectName(QStringLiteral("btnOutputDir"));
    layout->addWidget(btn_output_dir, 0, Qt::AlignLeft);
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return card;
}

QWidget* MainWindow::_create_format_card(QWidget* parent) {
    QFrame* card = _create_card(parent);
    QVBoxLayout* layout = card_layout(card, 8);
    // The presets hold every setting of the workspace; their buttons sit at the head
    // of the settings, where there is room for them at any window size.
    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(10);
    head->addWidget(_create_section_header(QStringLiteral("format-settings"), QStringLiteral("格式设置"), {}), 1);
    head->addWidget(_create_preset_buttons(card), 0, Qt::AlignVCenter);
    layout->addLayout(head);

    format_tabs = new QTabWidget(card);
    format_tabs->setObjectName(QStringLiteral("formatTabs"));
    format_tabs->setIconSize(QSize(24, 24));
    layout->addWidget(format_tabs, 1);
    const auto add_tab = [&](QWidget* content, const char* icon_file, const QString& text) {
        const QString path = resource_dir + QLatin1Char('/') + QString::fromUtf8(icon_file);
        format_tabs->addTab(content, QFileInfo::exists(path) ? QIcon(path) : QIcon(), text);
    };
    // Each panel is built inside the scroll area of its tab, already in place: a panel
    // built apart and moved in would be styled again.
    const auto scrolled_tab = [&](const char* icon_file, const QString& text) {
        QScrollArea* area = scrolled(format_tabs);
        add_tab(area, icon_file, text);
        return area;
    };
    QScrollArea* area = scrolled_tab("cover-format.png", QStringLiteral("封面格式"));
    area->setWidget(cover_settings = new ui::CoverSettings(area->viewport()));
    area = scrolled_tab("format-heading.png", QStringLiteral("标题格式"));
    area->setWidget(heading_settings = new ui::HeadingSettings(area->viewport()));
    // On a narrow window the editor puts its preview below the form and scrolls.
    area = scrolled_tab("format-body.png", QStringLiteral("正文格式"));
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(body_style_editor = new body_style::BodyStyleBatchEditor(area->viewport()));
    area = scrolled_tab("format-caption.png", QStringLiteral("题注格式"));
    area->setWidget(caption_settings = new ui::CaptionSettings(area->viewport()));
    area = scrolled_tab("题目格式.png", QStringLiteral("目录格式"));
    area->setWidget(toc_settings = new ui::TocSettings(area->viewport()));
    area = scrolled_tab("页眉页脚.png", QStringLiteral("页眉页脚"));
    area->setWidget(header_footer_settings = new ui::HeaderFooterSettings(area->viewport()));
    // The official panel scrolls by itself; it is built in the tabs' page stack.
    auto* tab_pages = format_tabs->findChild<QStackedWidget*>(QStringLiteral("qt_tabwidget_stackedwidget"));
    official_settings = new ui::OfficialSettings(tab_pages ? static_cast<QWidget*>(tab_pages) : format_tabs);
    add_tab(official_settings, "official-format.svg", QStringLiteral("公文格式"));
    (new TabIconFitter(format_tabs))->remember_icons();

    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return card;
}

QWidget* MainWindow::_create_status_bar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("statusBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(18, 8, 18, 8);
    layout->setSpacing(10);

    label_status = new QLabel(STATUS_READY, bar);
    label_status->setObjectName(QStringLiteral("statusLabel"));
    label_status->setProperty("role", QStringLiteral("footer"));
    layout->addWidget(label_status, 1);

    progress_bar = new QProgressBar(bar);
    progress_bar->setMinimum(0);
    progress_bar->setFixedSize(200, 6);
    progress_bar->setTextVisible(false);
    progress_bar->hide();
    layout->addWidget(progress_bar);
    layout->addSpacing(12);

    btn_preview = new QPushButton(QStringLiteral("预览"), bar);
    btn_preview->setObjectName(QStringLiteral("btnPreview"));
    btn_preview->setEnabled(false);
    btn_execute = new QPushButton(QStringLiteral("开始处理"), bar);
    btn_execute->setObjectName(QStringLiteral("btnExecute"));
    btn_execute->setEnabled(false);
    btn_cancel = new QPushButton(QStringLiteral("取消"), bar);
    btn_cancel->setObjectName(QStringLiteral("btnCancel"));
    btn_cancel->hide();
    layout->addWidget(btn_preview);
    layout->addWidget(btn_execute);
    layout->addWidget(btn_cancel);
    return bar;
}

// ---- Check boxes and panels ------------------------------------------------------------

void MainWindow::_connect_option_boxes() {
    // Panels switched on and off as a whole follow their box, and a panel that switches
    // itself off sets its box back without running the box's handler.
    const auto couple = [this](QCheckBox* box, auto* panel) {
        connect(box, &QCheckBox::toggled, panel, [panel](bool checked) { panel->set_enabled(checked); });
        connect(panel, &std::remove_pointer_t<decltype(panel)>::enabled_changed, box, [box, panel] {
            const QSignalBlocker blocker(box);
            box->setChecked(panel->is_enabled());
        });
    };
    couple(chk_cover, cover_settings);
    couple(chk_toc, toc_settings);
    couple(chk_header_footer, header_footer_settings);
    couple(chk_official, official_settings);
    connect(official_settings, &ui::OfficialSettings::applied, this, [this] {
        label_status->setText(QStringLiteral("公文格式设置已应用，点击“开始处理”后用于识别为公文的文档。"));
    });

    connect(chk_body_style, &QCheckBox::toggled, body_style_editor, &QWidget::setEnabled);

    // The heading and caption boxes follow "any level/kind switched on" with their
    // signals active, so switching off the last one greys the whole panel.
    connect(chk_heading, &QCheckBox::toggled, this, &MainWindow::_on_heading_toggled);
    connect(heading_settings, &ui::HeadingSettings::enabled_changed, this,
            [this] { chk_heading->setChecked(heading_settings->is_any_enabled()); });
    connect(chk_caption, &QCheckBox::toggled, this, &MainWindow::_on_caption_toggled);
    connect(caption_settings, &ui::CaptionSettings::enabled_changed, this,
            [this] { chk_caption->setChecked(caption_settings->is_any_enabled()); });
}

void MainWindow::_on_heading_toggled(bool checked) {
    {
        const QSignalBlocker blocker(heading_settings);
        heading_settings->set_all_enabled(checked);
    }
    heading_settings->setEnabled(checked);
}

void MainWindow::_on_caption_toggled(bool checked) {
    chk_renumber->setEnabled(checked);
    {
        const QSignalBlocker blocker(caption_settings);
        caption_settings->set_all_enabled(checked);
    }
    caption_settings->setEnabled(checked);
}

void MainWindow::_sync_format_sections() {
    cover_settings->set_enabled(chk_cover->isChecked());
    toc_settings->set_enabled(chk_toc->isChecked());
    header_footer_settings->set_enabled(chk_header_footer->isChecked());
    official_settings->set_enabled(chk_official->isChecked());
    heading_settings->setEnabled(chk_heading->isChecked());
    caption_settings->setEnabled(chk_caption->isChecked());
    body_style_editor->setEnabled(chk_body_style->isChecked());
    chk_renumber->setEnabled(chk_caption->isChecked());
}

// ---- File list and output folder ---------------------------------------------------------

void MainWindow::_on_files_changed(const QStringList& files) {
    // While a run is going its buttons stay off: a second run must not start over it.
    const bool ready = !files.isEmpty() && !processing_;
    // The kinds of new files are read in the background; an emptied list forgets them.
    if (files.isEmpty()) {
        kind_reader->clear();
        kind_asked_.clear();
        kind_settled_.clear();
    } else {
        QStringList unread;
        for (const QString& path : files)
            if (!kind_asked_.contains(path) && !kind_settled_.contains(path)) unread << path;
        kind_asked_.unite(QSet<QString>(unread.begin(), unread.end()));
        if (!processing_) kind_reader->enqueue(unread);
    }
    btn_preview->setEnabled(ready);
    btn_execute->setEnabled(ready);
    body_style_editor->set_has_files(!files.isEmpty());
    body_style_editor->set_source_files(files);
    label_status->setText(files.isEmpty()
                              ? STATUS_READY
                              : QStringLiteral("已导入 %1 个文件，可以先预览后再开始处理。").arg(files.size()));
    heading_settings->setEnabled(chk_heading->isChecked());
    body_style_editor->setEnabled(chk_body_style->isChecked());
}

void MainWindow::open_paths(const QStringList& arguments) {
    QStringList paths;
    bool options_end = false;
    for (const QString& argument : arguments) {
        if (!options_end && argument == QStringLiteral("--")) {
            options_end = true;
            continue;
        }
        if (argument.isEmpty() || (!options_end && argument.startsWith(QLatin1Char('-')))) continue;
        // A file manager may hand over file:// addresses.
        const QUrl url(argument);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        paths << QFileInfo(path).absoluteFilePath();
    }
    if (!paths.isEmpty()) file_area->add_paths(paths);
}

void MainWindow::_select_output_dir() { _set_output_dir(choose_directory(QStringLiteral("选择输出目录"))); }

void MainWindow::_set_output_dir(const QString& folder) {
    output_dir = folder;
    file_area->set_output_dir(folder);
    show_elided(label_output_dir, folder.isEmpty() ? OUTPUT_BESIDE_SOURCE : QDir::toNativeSeparators(folder),
                !folder.isEmpty());
}

// ---- Preview and run ---------------------------------------------------------------------

void MainWindow::_on_preview() {
    const QStringList files = file_area->get_files();
    if (files.isEmpty()) {
        _message(QMessageBox::Warning, QStringLiteral("提示"), QStringLiteral("请先导入文档"), QMessageBox::Ok);
        return;
    }
    const bool apply_heading = chk_heading->isChecked();
    const bool apply_caption = chk_caption->isChecked();
    ui::PreviewDialog dialog(files.mid(0, ui::PreviewDialog::MAX_FILES),
                             apply_heading ? heading_settings->get_config() : core::HeadingConfig{},
                             apply_caption ? caption_settings->get_config() : core::CaptionConfig{},
                             apply_heading, apply_caption, chk_renumber->isChecked(), this);
    dialog.set_total_files(static_cast<int>(files.size()));
    const std::optional<core::DocumentKind> forced = forced_kind();
    dialog.set_forced_kind(forced);
    // The preview has read the documents: the list shows their kinds from now on.
    for (const ui::PreviewDialog::FileRecord& record : dialog.preview_data())
        if (record.kind) {
            show_kind(file_area, record.path, *record.kind, forced, record.kind);
            kind_settled_.insert(record.path);
        }
    // "确认应用" starts the run with the settings the preview showed.
    if (exec_dialog(dialog) == QDialog::Accepted) _on_execute();
}

std::optional<core::DocumentKind> MainWindow::forced_kind() const {
    return core::kind_from_key(document_kind_combo->currentData().toString());
}

void MainWindow::_on_execute() {
    const QStringList files = file_area->get_files();
    if (files.isEmpty()) {
        _message(QMessageBox::Warning, QStringLiteral("提示"), QStringLiteral("请先导入文档"), QMessageBox::Ok);
        return;
    }
    // The box says what will happen to the sources as the options stand now.
    const QString saving = chk_save_new->isChecked() ? QStringLiteral("默认另存为新文件。")
                                                     : QStringLiteral("处理结果将<b>覆盖原文件</b>。");
    const QString question =
        QStringLiteral("即将对 <b>%1</b> 个文档应用格式修改。<br><br>处理前会自动备份原文件，%2"
                       "<br><br>是否继续？")
            .arg(files.size())
            .arg(saving);
    const int answer = _message(QMessageBox::Question, QStringLiteral("确认执行"), question,
                                QMessageBox::Yes | QMessageBox::No, Qt::RichText);
    if (answer == QMessageBox::Yes) _start_processing(files);
}

void MainWindow::_start_processing(const QStringList& files) {
    if (processing_) return;
    const bool apply_body = chk_body_style->isChecked();
    if (apply_body) {
        body_range_config = body_style_editor->get_range_config();
        body_style_config = body_style_editor->get_style_config();
        body_style_settings_applied = true;
    } else {
        body_range_config.reset();
        body_style_config.reset();
        body_style_settings_applied = false;
    }
    if (apply_body && body_range_config->mode == body_style::RANGE_SELECTED) {
        if (body_range_config->selected_paragraph_indices.isEmpty()) {
            _message(QMessageBox::Warning, QStringLiteral("请选择段落"),
                     QStringLiteral("当前设置为“选中段落”，但还没有选中任何正文段落。请在右侧段落列表中点选需要修改的段落，"
                                    "或切换为“全文正文”。"),
                     QMessageBox::Ok);
            return;
        }
        if (files.size() > 1) {
            _message(QMessageBox::Warning, QStringLiteral("暂不支持"),
                     QStringLiteral("“选中段落”目前只建议用于单个文档，因为段落选择来自当前预览文档。"
                                    "请先只保留一个文档，或切换为“全文正文”。"),
                     QMessageBox::Ok);
            return;
        }
    }

    QString official_problem;
    if (chk_official->isChecked() && !official_settings->is_valid(&official_problem)) {
        _message(QMessageBox::Warning, QStringLiteral("公文格式设置有误"),
                 official_problem + QStringLiteral("。请在“公文格式”中修改后再开始处理。"), QMessageBox::Ok);
        return;
    }

    // The run reads every file anyway; the background waits until it is over.
    kind_reader->clear();
    results.clear();
    cancelled_ = false;
    run_files_ = files;
    done_count_ = 0;
    file_area->reset_statuses();
    btn_execute->setEnabled(false);
    btn_preview->setEnabled(false);
    btn_cancel->show();
    btn_cancel->setEnabled(true);
    progress_bar->setMaximum(static_cast<int>(files.size()) * PROGRESS_PER_FILE);
    progress_bar->setValue(0);
    progress_bar->show();
    label_status->setText(QStringLiteral("正在处理文档，请稍候。"));

    // The run takes the settings as they stand; they are also the ones the next start
    // shows.
    core::FormatJob job = settings_job();
    job.body_range_config = body_range_config;
    job.body_style_config = body_style_config;
    save_last_settings();

    _release_worker();
    worker = new FormatWorker(files, std::move(job), this);
    connect(worker, &FormatWorker::progress, this, &MainWindow::_on_progress);
    connect(worker, &FormatWorker::file_done, this, &MainWindow::_on_file_done);
    connect(worker, &FormatWorker::step_started, this, &MainWindow::_on_step_started);
    connect(worker, &FormatWorker::error_occurred, this, &MainWindow::_on_error);
    connect(worker, &FormatWorker::finished, this, &MainWindow::_on_finished);
    processing_ = true;
    worker->start();
}

void MainWindow::_release_worker() {
    if (!worker) return;
    worker->wait();
    // Reports of the old run still queued must not reach the new one.
    worker->disconnect(this);
    worker->deleteLater();
    worker = nullptr;
}

void MainWindow::_on_progress(int current, int total, const QString& file_name) {
    progress_bar->setValue((current - 1) * PROGRESS_PER_FILE);
    label_status->setText(QStringLiteral("处理中 %1/%2：%3").arg(current).arg(total).arg(file_name));
    if (current >= 1 && current <= run_files_.size()) file_area->set_status(run_files_[current - 1], QStringLiteral("处理中"));
    // A file that takes longer than a moment shows which step it is in.
    step_ = RunStep{current, total, file_name, 0, 0, {}};
    if (!step_timer_) {
        step_timer_ = new QTimer(this);
        step_timer_->setSingleShot(true);
        connect(step_timer_, &QTimer::timeout, this, [this] {
            step_.visible = true;
            _show_step();
        });
    }
    const int after = core::progress_after_ms();
    step_.visible = after == 0;
    if (after > 0) step_timer_->start(after);
}

void MainWindow::_on_step_started(int current, int step_index, int step_count, const QString&,
                                  const QString& step_label) {
    if (current != step_.file || !processing_) return;
    step_.index = step_index;
    step_.count = step_count;
    step_.label = step_label;
    _show_step();
}

void MainWindow::_show_step() {
    if (!step_.visible || step_.index < 1 || step_.count < 1 || !processing_) return;
    label_status->setText(QStringLiteral("处理中 %1/%2：%3（%4/%5：%6）")
                              .arg(step_.file)
                              .arg(step_.total)
                              .arg(step_.name)
                              .arg(step_.index)
                              .arg(step_.count)
                              .arg(step_.label));
    progress_bar->setValue((step_.file - 1) * PROGRESS_PER_FILE + (step_.index - 1) * PROGRESS_PER_FILE / step_.count);
}

void MainWindow::_on_file_done(const QVariantMap& info) {
    // The worker takes the files in order, so the n-th report is the n-th file.
    if (done_count_ >= run_files_.size()) return;
    const QString& path = run_files_[done_count_++];
    if (processing_) progress_bar->setValue(done_count_ * PROGRESS_PER_FILE);
    if (step_timer_) step_timer_->stop();
    step_.visible = false;
    if (info.value(QStringLiteral("cancelled")).toBool()) {
        file_area->set_status(path, QStringLiteral("已取消"), QStringLiteral("处理已取消，此文件未保存"));
    } else if (info.value(QStringLiteral("success")).toBool()) {
        file_area->set_status(path, QStringLiteral("成功"));
        if (const auto kind = core::kind_from_key(info.value(QStringLiteral("kind")).toString())) {
            show_kind(file_area, path, *kind, worker ? worker->job().kind : std::nullopt, std::nullopt);
            kind_settled_.insert(path);
        }
    } else {
        file_area->set_status(path, QStringLiteral("失败"), info.value(QStringLiteral("reason")).toString());
    }
}

void MainWindow::_on_error(const QString& text) {
    _message(QMessageBox::Critical, QStringLiteral("错误"), text, QMessageBox::Ok);
}

QString MainWindow::_findings_text(int finding_count) {
    return finding_count > 0 ? QStringLiteral("公文格式检查：%1 处不合规范").arg(finding_count)
                             : QStringLiteral("公文格式检查：未发现不合规范之处");
}

QString MainWindow::_build_summary() const {
    int success_count = 0;
    int cover_total = 0;
    int body_total = 0;
    int header_footer_total = 0;
    int toc_total = 0;
    int official_files = 0;
    int finding_total = 0;
    QStringList lines;
    for (const core::ProcessResult& result : results) {
        const QString source = QFileInfo(result.file_path).fileName().toHtmlEscaped();
        if (result.success) {
            ++success_count;
            cover_total += result.cover_count;
            body_total += result.body_count;
            header_footer_total += result.header_footer_count;
            toc_total += result.toc_count;
            QString line = QStringLiteral("✅ ") + source + QStringLiteral(" → ") +
                           QFileInfo(result.output_path).fileName().toHtmlEscaped();
            // An official document says how far it departed from the official layout;
            // what each departure was is among its notices.
            if (result.kind == core::DocumentKind::OFFICIAL && chk_official->isChecked()) {
                ++official_files;
                finding_total += result.finding_count;
                line += QStringLiteral("<br>📋 ") + _findings_text(result.finding_count);
            }
            for (const QString& notice : result.notices)
                line += QStringLiteral("<br>⚠️ ") + notice.toHtmlEscaped();
            lines << line;
        } else if (result.cancelled) {
            lines << QStringLiteral("⏹ ") + source + QStringLiteral("：已取消，未保存");
        } else {
            lines << QStringLiteral("❌ ") + source + QStringLiteral("：") + _failure_words(result).toHtmlEscaped();
        }
    }
    // A file stopped on request did not fail.
    const int fail_count = _finished_count() - success_count;

    QString summary = cancelled_ ? QStringLiteral("<b>批量处理已取消</b><br><br>已处理 %1 / %2 个文件，其余文件未处理。<br>")
                                       .arg(_finished_count())
                                       .arg(run_files_.size())
                                 : QStringLiteral("<b>处理完成！</b><br><br>");
    summary += QStringLiteral("✅ 成功：%1 个文件<br>").arg(success_count);
    if (fail_count > 0) summary += QStringLiteral("❌ 失败：%1 个文件<br>").arg(fail_count);
    if (chk_cover->isChecked()) summary += QStringLiteral("封面格式：%1 项<br>").arg(cover_total);
    if (body_style_settings_applied) summary += QStringLiteral("📝 修改正文：%1 段<br>").arg(body_total);
    if (chk_header_footer->isChecked())
        summary += QStringLiteral("页眉页脚：%1 个分节<br>").arg(header_footer_total);
    if (chk_toc->isChecked()) summary += QStringLiteral("目录格式：%1 项<br>").arg(toc_total);
    if (official_files > 0)
        summary += QStringLiteral("公文：%1 个文件，%2<br>").arg(official_files).arg(_findings_text(finding_total));
    const QStringList backups = _backup_folders();
    if (backups.size() == 1)
        summary += QStringLiteral("🗂 原文件已备份到：%1<br>").arg(QDir::toNativeSeparators(backups[0]).toHtmlEscaped());
    else if (backups.size() > 1)
        summary += QStringLiteral("🗂 原文件已备份到各自所在文件夹下的 %1 文件夹（共 %2 处）<br>")
                       .arg(QFileInfo(backups[0]).fileName().toHtmlEscaped())
                       .arg(backups.size());
    summary += QStringLiteral("<br>") + lines.join(QStringLiteral("<br>"));
    return summary;
}

void MainWindow::_on_finished(const QList<core::ProcessResult>& run_results) {
    processing_ = false;
    results = run_results;
    btn_cancel->hide();
    btn_execute->setEnabled(true);
    btn_preview->setEnabled(true);
    progress_bar->hide();

    // Every file of the run shows its outcome; those the run never reached say so.
    QSet<QString> reached;
    int success_count = 0;
    QString first_output;
    for (const core::ProcessResult& result : results) {
        reached.insert(result.file_path);
        if (result.cancelled) {
            file_area->set_status(result.file_path, QStringLiteral("已取消"), QStringLiteral("处理已取消，此文件未保存"));
            continue;
        }
        file_area->set_status(result.file_path, result.success ? QStringLiteral("成功") : QStringLiteral("失败"),
                              result.success ? QString() : _failure_words(result));
        if (!result.success) continue;
        show_kind(file_area, result.file_path, result.kind, worker ? worker->job().kind : std::nullopt, std::nullopt);
        kind_settled_.insert(result.file_path);
        ++success_count;
        if (first_output.isEmpty()) first_output = result.output_path;
    }
    for (const QString& path : run_files_)
        if (!reached.contains(path))
            file_area->set_status(path, QStringLiteral("已跳过"), QStringLiteral("处理已取消，此文件未处理"));
    // Files the run did not get to (or that failed, or were added meanwhile) are read
    // in the background again.
    QStringList unread;
    for (const QString& path : file_area->get_files())
        if (!kind_settled_.contains(path)) unread << path;
    kind_reader->enqueue(unread);

    if (step_timer_) step_timer_->stop();
    const QString summary = _build_summary();
    if (cancelled_) {
        label_status->setText(QStringLiteral("处理已取消：已处理 %1 / %2 个文件，成功 %3 个。")
                                  .arg(_finished_count())
                                  .arg(run_files_.size())
                                  .arg(success_count));
        _show_summary(QStringLiteral("已取消"), summary, first_output);
        return;
    }
    label_status->setText(
        QStringLiteral("处理完成，成功 %1 / %2 个文件。").arg(success_count).arg(results.size()));
    // A run with failures says so in its title and with the warning sign.
    const qsizetype fail_count = _finished_count() - success_count;
    _show_summary(fail_count > 0 ? QStringLiteral("处理完成，%1 个文件失败").arg(fail_count) : QStringLiteral("处理完成"),
                  summary, first_output, fail_count > 0 ? QMessageBox::Warning : QMessageBox::Information);
}

int MainWindow::_finished_count() const {
    int count = 0;
    for (const core::ProcessResult& result : results) count += result.cancelled ? 0 : 1;
    return count;
}

QStringList MainWindow::_backup_folders() const {
    QStringList folders;
    for (const core::ProcessResult& result : results) {
        if (result.backup_path.isEmpty()) continue;
        const QString folder = QFileInfo(result.backup_path).path();
        if (!folders.contains(folder)) folders << folder;
    }
    return folders;
}

QString MainWindow::_failure_words(const core::ProcessResult& result) {
    return result.reason.isEmpty() ? result.error : result.reason;
}

void MainWindow::_show_summary(const QString& title, const QString& summary, const QString& first_output,
                               int icon) {
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), title, summary, QMessageBox::NoButton, this);
    box.setTextFormat(Qt::RichText);
    QPushButton* location = nullptr;
    QPushButton* open = nullptr;
    QPushButton* backups = nullptr;
    QAbstractButton* close = nullptr;
    // The first copy of the run: opening its location shows the backup folder.
    QString first_backup;
    for (const core::ProcessResult& result : results)
        if (first_backup.isEmpty()) first_backup = result.backup_path;
    if (first_output.isEmpty()) {
        close = box.addButton(QMessageBox::Ok);
    } else {
        location = box.addButton(QStringLiteral("文件所在位置"), QMessageBox::ActionRole);
        open = box.addButton(QStringLiteral("打开文件"), QMessageBox::ActionRole);
        close = box.addButton(QStringLiteral("关闭"), QMessageBox::AcceptRole);
    }
    if (!first_backup.isEmpty()) backups = box.addButton(QStringLiteral("打开备份文件夹"), QMessageBox::ActionRole);
    // Esc and the window's close button close the box like "关闭".
    box.setEscapeButton(close);
    // A summary of many files scrolls inside a box that fits the screen.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int screen_height = screen ? screen->availableGeometry().height() : 768;
    ui::make_message_text_scroll(box, std::max(200, screen_height * 55 / 100));
    exec_dialog(box);
    if (location && box.clickedButton() == location)
        _open_file_location(first_output);
    else if (open && box.clickedButton() == open)
        _open_file(first_output);
    else if (backups && box.clickedButton() == backups)
        _open_file_location(first_backup);
}

void MainWindow::_on_cancel() {
    if (!worker || !worker->isRunning()) return;
    worker->request_stop();
    // Blocks only until the step in progress is done: the file in progress stops there
    // unsaved, and the files after it are left.
    worker->wait();
    if (step_timer_) step_timer_->stop();
    cancelled_ = true;
    progress_bar->hide();
    btn_cancel->hide();
    btn_execute->setEnabled(true);
    btn_preview->setEnabled(true);
    label_status->setText(QStringLiteral("处理已取消。"));
    // The worker's last reports (the file it finished, its end of run) are queued:
    // handle them now, so that one box says the run was cancelled and what was done.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (processing_) {
        // No end-of-run report arrived (cannot happen with a worker that ended).
        processing_ = false;
        _message(QMessageBox::Information, QStringLiteral("已取消"), QStringLiteral("批量处理已取消"), QMessageBox::Ok);
    }
}

// ---- Opening results ---------------------------------------------------------------------
// The path always travels as one argument, never through a shell.

void MainWindow::_open_file(const QString& path) {
    QString error;
    bool ok = false;
    // A result moved or deleted since is said at once, not left to the desktop.
    if (!QFileInfo::exists(path)) {
        _message(QMessageBox::Warning, QStringLiteral("打开失败"),
                 QStringLiteral("无法打开文件：文件已不存在\n") + QDir::toNativeSeparators(path), QMessageBox::Ok);
        return;
    }
#if defined(Q_OS_MACOS)
    ok = launch(QStringLiteral("open"), {path}, &error);
#elif defined(Q_OS_WIN)
    ok = QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!ok) error = QStringLiteral("没有可以打开此文件的程序");
#else
    ok = launch(QStringLiteral("xdg-open"), {path}, &error);
#endif
    if (!ok)
        _message(QMessageBox::Warning, QStringLiteral("打开失败"), QStringLiteral("无法打开文件：") + error,
                 QMessageBox::Ok);
}

void MainWindow::_open_file_location(const QString& path) {
    QString error;
    const QString folder = QFileInfo(path).path();
    if (!QFileInfo(folder).isDir()) {
        _message(QMessageBox::Warning, QStringLiteral("打开失败"),
                 QStringLiteral("无法打开文件所在位置：文件夹已不存在\n") + QDir::toNativeSeparators(folder),
                 QMessageBox::Ok);
        return;
    }
#if defined(Q_OS_MACOS)
    const bool ok = launch(QStringLiteral("open"), {QStringLiteral("-R"), path}, &error);
#elif defined(Q_OS_WIN)
    const bool ok = launch(QStringLiteral("explorer"), {QStringLiteral("/select,"), QDir::toNativeSeparators(path)}, &error);
#else
    const bool ok = launch(QStringLiteral("xdg-open"), {folder}, &error);
#endif
    if (!ok)
        _message(QMessageBox::Warning, QStringLiteral("打开失败"), QStringLiteral("无法打开文件所在位置：") + error,
                 QMessageBox::Ok);
}

}  // namespace app
