/*
 * Builds the page on which Word documents are listed, put in order and merged into one, and runs
 * that merge. The buttons and drops change `merge_files`, and each change redraws the table from
 * that list. Preview and start check the list, copy the settings out of the widgets into a
 * MergeOptions and hand the copy to a worker thread, whose progress and result come back as queued
 * calls on the interface thread. `running_` holds the list still during a run, and `cancel_` is
 * the flag shared with the worker. The content row and the mode tabs change between side by side
 * and stacked as their width allows.
 */
#include "app/merge_page.h"

#include "app/main_window.h"
#include "core/file_handler.h"
#include "core/memory.h"
#include "core/vocabulary.h"
#include "ui/background.h"
#include "ui/header_footer_settings.h"
#include "ui/merge_variable_input.h"
#include "ui/styled_combo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace app {

namespace {

using core::merge::MergeOptions;

// `parent` may be null, as it is where a field or section title is made before its panel is at
// hand; the layout that takes the label gives it a parent once that layout belongs to a widget.
QLabel* label(const QString& text, const char* object_name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(object_name));
    return l;
}

QPushButton* button(const QString& text, const char* object_name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(object_name));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A tab's content in a scroll area, so that nothing is cut off in a small window.
QWidget* scrolled(QWidget* content) {
    auto* area = new QScrollArea();
    area->setObjectName(QStringLiteral("mergeTabScroll"));
    area->setStyleSheet(QStringLiteral("QScrollArea#mergeTabScroll { background: transparent; border: none; }"));
    area->viewport()->setAutoFillBackground(false);
    // This replaces any object name the content had. The style rule below is tied to the name, so
    // that the transparent background stays with this widget and does not pass on to the controls
    // inside it.
    content->setObjectName(QStringLiteral("mergeTabContent"));
    content->setStyleSheet(QStringLiteral("QWidget#mergeTabContent { background: transparent; }"));
    // The scroll area owns the content from here on. With setWidgetResizable the content follows
    // the viewport's width, down to its own minimum size hint; that is how a FlowBox inside gets
    // to see a narrow width.
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return area;
}

// The row goes into `into` at once; the box is returned for callers that read its state later, and
// can be ignored by the others.
QCheckBox* indented_check(const QString& text, bool on, QVBoxLayout* into, QWidget* parent) {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(14, 0, 0, 0);
    auto* box = new QCheckBox(text, parent);
    box->setChecked(on);
    row->addWidget(box);
    row->addStretch();
    into->addLayout(row);
    return box;
}

// The choices of the three mode groups, in the order the tabs show them.
const QStringList& header_footer_modes() {
    // The position of an entry is its mode number: the id of its radio button, the index of its
    // page in the stack and the number stored in MergeOptions. Entry 1, the unified one, is tested
    // by number in _sync_merge_header_footer_controls and _applied_options_text, so a new order
    // here needs changes there.
    static const QStringList v{"保留所有文档原有页眉页脚", "统一设置为相同页眉页脚", "仅保留第一个文档的页眉页脚", "移除所有页眉页脚"};
    return v;
}
const QStringList& page_number_modes() {
    // Positions are mode numbers here too: merge_options reads the per-document fields for mode 2,
    // and _applied_options_text adds the start number for modes 1 and 2.
    static const QStringList v{"保留原有页码", "统一连续编号", "按文档独立编号", "自定义分段页码（论文模式）"};
    return v;
}
const QStringList& toc_modes() {
    // Mode 1 generates the table of contents; it is the one for which _applied_options_text adds
    // the chosen levels.
    static const QStringList v{"保留所有文档原有目录", "合并后自动生成统一目录", "移除所有目录", "仅保留第一个文档的目录"};
    return v;
}

}  // namespace

// A box that lays its parts side by side when it is at least as wide as they need
// together, and one above the other otherwise. Its least width is that of the widest
// part, so that a scroll area around it never scrolls sideways.
class MergePage::FlowBox : public QWidget {
public:
    // `side_by_side_width` gives the width the parts need side by side, margins included.
    FlowBox(std::function<int()> side_by_side_width, QWidget* parent = nullptr)
        : QWidget(parent), side_by_side_width_(std::move(side_by_side_width)) {
        box_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        // The least size is this box's own (minimumSizeHint), not the side-by-side sum.
        box_->setSizeConstraint(QLayout::SetNoConstraint);
    }
    // Lets a caller give the width function after the parts exist, as _mode_tab does. Until a
    // function is set the box stays side by side at every width.
    void set_side_by_side_width(std::function<int()> width) { side_by_side_width_ = std::move(width); }
    QBoxLayout* box() const { return box_; }
    // The layout's direction is itself the state, so there is no separate flag that could disagree
    // with what is on screen.
    bool stacked() const { return box_->direction() == QBoxLayout::TopToBottom; }
    // Called when the direction changes, before the parts are laid out again.
    std::function<void(bool stacked)> on_flow;

    // The width is that of the widest part in both directions, while the height is summed only
    // when stacked. Two parts of 500x300 and 400x200 with spacing 10 and no margins need 500x300
    // side by side and 500x510 stacked. Reporting the sum of the widths instead would keep the
    // surrounding scroll area from ever making the box narrow enough to stack.
    QSize minimumSizeHint() const override {
        const QMargins m = box_->contentsMargins();
        int width = 0;
        int height = 0;
        int parts = 0;
        for (int i = 0; i < box_->count(); ++i) {
            QLayoutItem* item = box_->itemAt(i);
            // Hidden parts take no room and are not counted as parts, so they add no spacing
            // either.
            if (item->isEmpty()) continue;
            const QSize least = item->minimumSize();
            width = std::max(width, least.width());
            height = stacked() ? height + least.height() : std::max(height, least.height());
            ++parts;
        }
        if (stacked() && parts > 1) height += box_->spacing() * (parts - 1);
        return {width + m.left() + m.right(), height + m.top() + m.bottom()};
    }
    // The layout's own hint can be smaller than the least size worked out above, so the larger of
    // the two is taken in each dimension.
    QSize sizeHint() const override { return minimumSizeHint().expandedTo(QWidget::sizeHint()); }

    // Decides again at the present width, for when the parts need more or less room without the
    // box itself being resized.
    void reflow() { _flow(width()); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        _flow(event->size().width());
        QWidget::resizeEvent(event);
    }

private:
    void _flow(int width) {
        // The limit itself still counts as wide enough: if the parts need 900, a width of 899
        // stacks them and 900 leaves them side by side. The width function is asked each time, so
        // it follows parts whose needs change.
        const bool stack = side_by_side_width_ && width < side_by_side_width_();
        // Nothing is done unless the direction changes. The geometry update below can lead to
        // another resize, and this test ends that round.
        if (stack == stacked()) return;
        box_->setDirection(stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        if (on_flow) on_flow(stack);
        // The least height differs between the two directions, so the scroll area around the box
        // has to ask for it again.
        updateGeometry();
    }

    std::function<int()> side_by_side_width_;
    QBoxLayout* box_ = nullptr;
};

// False also while the constructor has not yet made the content box.
bool MergePage::single_column() const { return content_box_ && content_box_->stacked(); }

int MergePage::_side_by_side_width() const {
    // The options card needs the widest of its tabs' least widths, with the tab's
    // scroll bar and the card's frame.
    int options = 0;
    // `tabs` is still null between the making of the content box and that of the tab widget; the
    // options part then counts as 0.
    for (int i = 0; tabs && i < tabs->count(); ++i) {
        auto* area = qobject_cast<QScrollArea*>(tabs->widget(i));
        if (!area || !area->widget()) continue;
        // A mode tab is a FlowBox, whose least width is that of its widest part. The outer row
        // therefore counts such a tab at its stacked width, and can stay side by side while the
        // mode panel inside the options card stands above its page.
        options = std::max(options, area->widget()->minimumSizeHint().width() +
                                        area->verticalScrollBar()->sizeHint().width() + OPTIONS_CARD_CHROME);
    }
    return FILE_CARD_MIN_WIDTH + content_box_->box()->spacing() + options;
}

const QStringList& MergePage::MERGE_PAGE_NUM_POSITIONS() {
    static const QStringList v{"底部居中", "底部左侧", "底部右侧", "顶部居中", "顶部左侧", "顶部右侧", "页面内侧", "页面外侧"};
    return v;
}
const QStringList& MergePage::MERGE_TOC_PAGE_STYLES() {
    static const QStringList v{"1, 2, 3, ...", "第 1 页", "- 1 -", "不显示页码"};
    return v;
}
const QStringList& MergePage::MERGE_TOC_INDENTS() {
    static const QStringList v{"无缩进", "首行缩进", "悬挂缩进", "按目录级别缩进"};
    return v;
}

MergePage::MergePage(MainWindow* window)
    // Built in the stack that shows it, so that its widgets are styled once.
    : QWidget(window->workspace_stack ? static_cast<QWidget*>(window->workspace_stack) : window), window_(window) {
    setObjectName(QStringLiteral("documentMergePage"));
    setAttribute(Qt::WA_StyledBackground, true);
    setAcceptDrops(false);
    // The handlers reach the file dialogs through these three callables, so another function can
    // answer in their place. An empty list or string means the choice was cancelled, and the
    // callers then do nothing.
    choose_files = [this] {
        return QFileDialog::getOpenFileNames(this, QStringLiteral("选择要合并的 Word 文档"), QString(),
                                             QStringLiteral("Word 文档 (*.docx);;所有文件 (*)"));
    };
    choose_folder = [this] {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("选择包含 Word 文档的文件夹"));
    };
    choose_save_path = [this](const QString& proposed) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("保存合并后的 Word 文档"), proposed,
                                            QStringLiteral("Word 文档 (*.docx)"));
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(10);

    // Header row; a short window leaves it out (the title bar names the workspace too).
    header_box_ = new QWidget(this);
    auto* header = new QHBoxLayout(header_box_);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(14);
    auto* icon = label(QStringLiteral("≡"), "mergeHeaderIcon", header_box_);
    icon->setAlignment(Qt::AlignCenter);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(label(QStringLiteral("文档合并"), "mergeTitle", header_box_));
    titles->addWidget(label(QStringLiteral("批量合并多个 Word 文档，可调整顺序、设置合并规则、预览效果"), "mergeSubtitle", header_box_));
    header->addWidget(icon);
    header->addLayout(titles);
    header->addStretch();
    layout->addWidget(header_box_);

    // Content row: the file list and the tabs, side by side when the window is wide
    // enough for both (the file card at least 500 px), else one above the other.
    auto* content_area = new QScrollArea(this);
    content_area->setObjectName(QStringLiteral("mergeContentScroll"));
    content_area->setFrameShape(QFrame::NoFrame);
    content_area->setWidgetResizable(true);
    // No sideways scrolling is needed, since the content stacks its cards before they would have
    // to be cut off.
    content_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_area->setStyleSheet(QStringLiteral(
        "QScrollArea#mergeContentScroll, QWidget#mergeContent { background: transparent; border: none; }"));
    content_area->viewport()->setAutoFillBackground(false);
    // The function runs when the box is resized and not here, which matters because it reads
    // `content_box_` and `tabs`, and neither is set at this point.
    content_box_ = new FlowBox([this] { return _side_by_side_width(); });
    content_box_->setObjectName(QStringLiteral("mergeContent"));
    content_box_->setAttribute(Qt::WA_StyledBackground, true);
    QBoxLayout* content = content_box_->box();
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(10);
    auto* left = new QFrame(content_box_);
    file_card = left;
    left->setObjectName(QStringLiteral("mergeCard"));
    left->setMinimumWidth(FILE_CARD_MIN_WIDTH);
    auto* left_layout = new QVBoxLayout(left);
    left_layout->setContentsMargins(12, 12, 12, 12);
    left_layout->setSpacing(10);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    btn_add_files = button(QStringLiteral("添加文件"), "mergeOutlineButton", left);
    btn_add_folder = button(QStringLiteral("添加文件夹"), "mergeOutlineButton", left);
    btn_clear = button(QStringLiteral("清空列表"), "mergeOutlineButton", left);
    buttons->addWidget(btn_add_files);
    buttons->addWidget(btn_add_folder);
    buttons->addWidget(btn_clear);
    buttons->addStretch();
    left_layout->addLayout(buttons);

    file_table = new QTableWidget(0, 5, left);
    file_table->setObjectName(QStringLiteral("mergeFileTable"));
    file_table->setHorizontalHeaderLabels({"序号", "文件名", "大小", "状态", "操作"});
    file_table->verticalHeader()->setVisible(false);
    file_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are neither selected nor focused: what can be done with a file is done by the buttons
    // in its own row.
    file_table->setSelectionMode(QAbstractItemView::NoSelection);
    file_table->setFocusPolicy(Qt::NoFocus);
    // 356 px high; in a small window it gives way rather than run under the drop area.
    file_table->setMinimumHeight(180);
    file_table->setMaximumHeight(356);
    file_table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    file_table->verticalHeader()->setDefaultSectionSize(52);
    auto* h = file_table->horizontalHeader();
    // The 0 stands for the file name column, which stretches over what the fixed columns leave;
    // the loop never applies it as a width.
    const int widths[] = {52, 0, 88, 96, 116};
    for (int c = 0; c < 5; ++c) {
        h->setSectionResizeMode(c, c == 1 ? QHeaderView::Stretch : QHeaderView::Fixed);
        if (c != 1) file_table->setColumnWidth(c, widths[c]);
    }
    // The table and the drop area share spare height 4 to 1, until the table reaches its maximum
    // height.
    left_layout->addWidget(file_table, 4);

    auto* drop = new QFrame(left);
    drop_area_ = drop;
    drop->setObjectName(QStringLiteral("mergeDropArea"));
    auto* drop_layout = new QVBoxLayout(drop);
    drop_layout->setContentsMargins(10, 0, 10, 0);
    auto* hint = label(QStringLiteral("支持 .docx 格式，可拖拽文件到此处导入"), "mergeDropHint", drop);
    hint->setAlignment(Qt::AlignCenter);
    drop_layout->addWidget(hint);
    left_layout->addWidget(drop, 1);
    // The page as a whole takes drops, through dragEnterEvent and dropEvent, so a file may be let
    // go anywhere on it; the framed area only shows the hint.
    setAcceptDrops(true);

    auto* right = new QFrame(content_box_);
    options_card = right;
    right->setObjectName(QStringLiteral("mergeCard"));
    auto* right_layout = new QVBoxLayout(right);
    right_layout->setContentsMargins(0, 0, 0, 0);
    tabs = new QTabWidget(right);
    tabs->setObjectName(QStringLiteral("mergeTabs"));
    tabs->setIconSize(QSize(24, 24));
    // Making the tabs also fills the member pointers to their controls. merge_options reads
    // controls from all four tabs without null checks, so each tab has to be built before a run
    // can start.
    tabs->addTab(scrolled(_create_merge_basic_tab()), QIcon(window_->_load_icon(QStringLiteral("merge-basic-settings.png"), 24)),
                 QStringLiteral("基础设置"));
    tabs->addTab(scrolled(_create_merge_header_footer_tab()), QIcon(window_->_load_icon(QStringLiteral("页眉页脚.png"), 24)),
                 QStringLiteral("页眉页脚设置"));
    tabs->addTab(scrolled(_create_merge_page_number_tab()),
                 QIcon(window_->_load_icon(QStringLiteral("merge-page-number-settings.png"), 24)), QStringLiteral("页码设置"));
    tabs->addTab(scrolled(_create_merge_toc_tab()), QIcon(window_->_load_icon(QStringLiteral("题目格式.png"), 24)),
                 QStringLiteral("目录设置"));
    right_layout->addWidget(tabs);
    content->addWidget(left, 5);
    content->addWidget(right, 6);
    content_box_->on_flow = [this](bool stacked) {
        // One above the other, the file card takes the whole width and the options
        // card keeps room for its tabs.
        file_card->setMinimumWidth(stacked ? 0 : FILE_CARD_MIN_WIDTH);
        options_card->setMinimumHeight(stacked ? STACKED_OPTIONS_MIN_HEIGHT : 0);
        // The drop area keeps one line's height so that the options come into view.
        drop_area_->setProperty("compact", stacked);
        // Style rules that depend on a property such as "compact" are not looked at again when the
        // property changes; taking the style off and putting it back applies them.
        drop_area_->style()->unpolish(drop_area_);
        drop_area_->style()->polish(drop_area_);
        // QWIDGETSIZE_MAX is Qt's value for no limit, so going back to side by side lifts the cap
        // set for the stacked form.
        drop_area_->setMaximumHeight(stacked ? STACKED_DROP_HEIGHT : QWIDGETSIZE_MAX);
    };
    content_area->setWidget(content_box_);
    layout->addWidget(content_area, 1);

    // Actions, below the tabs and the scrolling content: "预览效果" and "开始合并" are
    // in reach whichever tab is open and however small the window. The run's buttons
    // and the page's stand in two groups.
    auto* actions = new QHBoxLayout();
    actions->setContentsMargins(16, 6, 16, 4);
    actions->setSpacing(14);
    btn_preview = button(QStringLiteral("预览效果"), "mergePreviewButton", this);
    btn_start = button(QStringLiteral("开始合并"), "mergeStartButton", this);
    btn_cancel = button(QStringLiteral("取消合并"), "mergeCancelButton", this);
    btn_reset = button(QStringLiteral("重置设置"), "mergeResetButton", this);
    actions->addStretch();
    actions->addWidget(btn_preview);
    actions->addWidget(btn_start);
    actions->addSpacing(40);
    actions->addWidget(btn_cancel);
    actions->addWidget(btn_reset);
    actions->addStretch();
    layout->addLayout(actions);

    // Status bar.
    auto* status = new QFrame(this);
    status->setObjectName(QStringLiteral("mergeStatusBar"));
    auto* status_layout = new QHBoxLayout(status);
    status_layout->setContentsMargins(14, 8, 14, 8);
    status_layout->setSpacing(16);
    status_label = new QLabel(QStringLiteral("当前无合并任务"), status);
    progress_bar = new QProgressBar(status);
    progress_bar->setValue(0);
    progress_bar->setTextVisible(false);
    percent_label = new QLabel(QStringLiteral("0%"), status);
    count_label = new QLabel(QStringLiteral("— / —"), status);
    status_layout->addWidget(status_label);
    status_layout->addWidget(progress_bar, 1);
    status_layout->addWidget(percent_label);
    status_layout->addWidget(count_label);
    layout->addWidget(status);

    // Fields two per row share the row equally.
    for (QGridLayout* grid : findChildren<QGridLayout*>()) {
        // The grids are found by a recursive search below the page, so this must come after the
        // tabs were built and added. A grid made later would not get the equal columns.
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
    }
    connect(btn_add_files, &QPushButton::clicked, this, &MergePage::_merge_add_files);
    connect(btn_add_folder, &QPushButton::clicked, this, &MergePage::_merge_add_folder);
    connect(btn_clear, &QPushButton::clicked, this, &MergePage::_merge_clear_files);
    connect(btn_preview, &QPushButton::clicked, this, &MergePage::_merge_preview);
    connect(btn_start, &QPushButton::clicked, this, &MergePage::_merge_start);
    connect(btn_cancel, &QPushButton::clicked, this, &MergePage::_merge_cancel);
    connect(btn_reset, &QPushButton::clicked, this, &MergePage::_merge_reset);
    // Needed even with an empty list: it gives the progress bar and the count their idle look.
    _refresh_merge_table();
    // Comes last because it enables and disables buttons that must all exist by now; it leaves
    // "取消合并" disabled until a run starts.
    _set_running(false);
}

MergePage::~MergePage() {
    // The worker posts its calls to this page, so the page may not go before the worker has ended.
    // The flag is raised first so that the wait lasts only until the merge notices it, and the
    // thread is deleted after the wait because a QThread must not be destroyed while it runs.
    // Calls still queued for the page are dropped by Qt along with it.
    if (thread_) {
        if (cancel_) cancel_->store(true);
        thread_->wait();
        delete thread_;
    }
}

// ---- small widget makers ----------------------------------------------------------------

QFrame* MergePage::_merge_panel(const QString& title, QVBoxLayout** out) {
    // The frame has no parent yet; the layout or stack that takes it becomes responsible for it.
    // An empty title leaves the title label out, and `out` gives the caller the layout to add its
    // own rows to.
    auto* frame = new QFrame();
    frame->setObjectName(QStringLiteral("mergeInnerPanel"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(12);
    if (!title.isEmpty()) layout->addWidget(label(title, "mergePanelTitle", frame));
    if (out) *out = layout;
    return frame;
}

// Returns a bare layout, so the label and the widget get their parent when the caller adds it to a
// panel's layout.
QLayout* MergePage::_merge_field(const QString& text, QWidget* widget) {
    auto* layout = new QVBoxLayout();
    layout->setSpacing(5);
    layout->addWidget(label(text, "mergeFieldLabel", nullptr));
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(widget, 0, Qt::AlignLeft);
    // An empty alignment lets the widget fill the width of its cell, unless it has a fixed width
    // as the distance input has.
    layout->setAlignment(widget, Qt::Alignment());
    return layout;
}

// `current` should be one of `values`: a combo that cannot be edited ignores a text it does not
// hold and stays on the first entry. An empty `current` asks for the first entry on purpose.
QComboBox* MergePage::_merge_combo(const QStringList& values, const QString& current) {
    auto* combo = new ui::StyledComboBox();
    combo->setObjectName(QStringLiteral("mergeCombo"));
    combo->addItems(values);
    combo->setMaxVisibleItems(8);
    // Narrow enough that two fit side by side in the tabs of a small window.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(3);
    // Added after the widget's own sheet, since setting only this rule would throw away the
    // styling the combo came with.
    combo->setStyleSheet(combo->styleSheet() +
                         QStringLiteral("\nQComboBox#mergeCombo { min-width: 60px; max-width: 4000px; }"));
    if (!current.isEmpty()) combo->setCurrentText(current);
    return combo;
}

QLineEdit* MergePage::_merge_line(const QString& text) {
    auto* line = new QLineEdit(text);
    line->setObjectName(QStringLiteral("mergeLine"));
    return line;
}

// The parts are found again by object name: unit_value looks for "mergeLine", which _merge_line
// sets, and for "mergeCombo", set below. Renaming either one makes it return its fallback without
// any error.
QWidget* MergePage::_merge_unit_line(const QString& text, const QString& unit) {
    auto* box = new QWidget();
    box->setObjectName(QStringLiteral("mergeUnitInput"));
    box->setFixedWidth(260);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(_merge_line(text), 1);
    auto* combo = new QComboBox(box);
    combo->setObjectName(QStringLiteral("mergeCombo"));
    combo->addItems(core::merge::MERGE_UNITS());
    combo->setCurrentText(unit);
    ui::set_merge_combo_width(combo, 76);
    layout->addWidget(combo);
    return box;
}

QSpinBox* MergePage::_merge_spin(int value) {
    auto* spin = new QSpinBox();
    spin->setObjectName(QStringLiteral("mergeSpin"));
    // A value outside the range is moved to the nearest end, so a start of 0 would become 1.
    spin->setRange(1, 999);
    spin->setValue(value);
    spin->setStyleSheet(QStringLiteral("QSpinBox#mergeSpin { min-width: 60px; }"));
    return spin;
}

// Reads an input made by _merge_unit_line. The number stays the text as typed, with no check here;
// a missing line gives an empty text and a missing combo gives cm.
core::merge::Length MergePage::unit_value(QWidget* input) {
    auto* line = input->findChild<QLineEdit*>(QStringLiteral("mergeLine"));
    auto* combo = input->findChild<QComboBox*>(QStringLiteral("mergeCombo"));
    return {line ? line->text() : QString(), combo ? combo->currentText() : QStringLiteral("cm")};
}

// The page for a mode that has nothing to set: it fills the mode's place in the stack so that page
// indexes and mode numbers stay equal.
QWidget* MergePage::_note_config(const QString& title, const QString& text) {
    QVBoxLayout* layout = nullptr;
    QFrame* panel = _merge_panel(title, &layout);
    auto* note = label(text, "mergeNote", panel);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch();
    return panel;
}

// A tab with a mode panel (radio buttons) on the left and a stack on the right.
QWidget* MergePage::_mode_tab(const QString& panel_title, const QStringList& options, int chosen, QButtonGroup** group,
                              QStackedWidget** stack, const QList<QWidget*>& pages) {
    // The mode panel stands beside the chosen page, or above it when the tab is too
    // narrow for both.
    auto* tab = new FlowBox({});
    QBoxLayout* layout = tab->box();
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(18);
    QVBoxLayout* panel_layout = nullptr;
    QFrame* panel = _merge_panel(panel_title, &panel_layout);
    // Replaces the name _merge_panel gave the frame, so this panel is matched by its own style
    // rules and no longer by those of the inner panels.
    panel->setObjectName(QStringLiteral("mergePageModePanel"));
    panel->setFixedWidth(MODE_PANEL_WIDTH);
    *group = new QButtonGroup(tab);
    (*group)->setExclusive(true);
    // The index becomes both the checked state and the button's id. As the id later selects the
    // page, `pages` must be in the same order as `options` and have the same length.
    for (int i = 0; i < options.size(); ++i) {
        auto* radio = new QRadioButton(options[i], panel);
        radio->setObjectName(QStringLiteral("mergePageModeOption"));
        radio->setChecked(i == chosen);
        (*group)->addButton(radio, i);
        panel_layout->addWidget(radio);
    }
    panel_layout->addStretch();
    *stack = new QStackedWidget(tab);
    // Set only now because the stack did not exist when the box was made. With the margins of 18
    // on each side and the spacing of 18, a stack that needs 400 asks for 454 plus the mode
    // panel's width. The captured stack and layout belong to the tab, so they live as long as the
    // function does.
    tab->set_side_by_side_width([pages_stack = *stack, layout] {
        const QMargins m = layout->contentsMargins();
        return m.left() + MODE_PANEL_WIDTH + layout->spacing() + pages_stack->minimumSizeHint().width() + m.right();
    });
    // The pages go in before the chosen index is set, because an empty stack ignores an index.
    for (QWidget* page : pages) (*stack)->addWidget(page);
    (*stack)->setCurrentIndex(chosen);
    QStackedWidget* s = *stack;
    // idClicked comes from the user's clicks and not from setChecked. Code that checks a radio
    // button itself must therefore turn the stack as well.
    connect(*group, &QButtonGroup::idClicked, s, &QStackedWidget::setCurrentIndex);
    layout->addWidget(panel, 0, Qt::AlignTop);
    layout->addWidget(*stack, 1);
    return tab;
}

// ---- tabs ---------------------------------------------------------------------------

QWidget* MergePage::_create_merge_basic_tab() {
    auto* tab = new QWidget();
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(18, 22, 18, 18);
    layout->setSpacing(14);

    QVBoxLayout* mode_layout = nullptr;
    QFrame* mode_panel = _merge_panel(QStringLiteral("合并模式"), &mode_layout);
    auto* combo = new ui::StyledComboBox();
    combo->setObjectName(QStringLiteral("mergeModeCombo"));
    // The entries must stand in the order in which the configuration pages are added below,
    // because the combo's index is used directly as the page's index.
    combo->addItems(core::merge::MERGE_MODES());
    combo->set_popup_height(176);
    ui::set_merge_combo_width(combo, 420);
    combo->view()->setStyleSheet(QStringLiteral(
        "QListView { background: #fbfdff; } QListView::item { padding: 9px 12px; border-radius: 8px; }"
        "QListView::item:selected, QListView::item:hover { color: #1677ff; background: #eaf3ff; }"));
    combo->setMinimumWidth(0);
    merge_mode_combo = combo;
    mode_layout->addWidget(combo);
    layout->addWidget(mode_panel);

    merge_mode_stack = new QStackedWidget(tab);
    merge_mode_stack->setObjectName(QStringLiteral("mergeModeConfigPanel"));
    // Adds one page to the end of the stack and returns its layout. The order of the calls is thus
    // the order of the pages.
    auto add_page = [&](const QString& title) {
        QVBoxLayout* l = nullptr;
        QFrame* p = _merge_panel(title, &l);
        merge_mode_stack->addWidget(p);
        return l;
    };
    QVBoxLayout* direct = add_page(QStringLiteral("直接合并配置"));
    chk_keep_format = new QCheckBox(QStringLiteral("保留原文格式"));
    chk_keep_format->setChecked(true);
    direct->addWidget(chk_keep_format);
    direct->addStretch();

    QVBoxLayout* split = add_page(QStringLiteral("分页分隔配置"));
    chk_page_break = new QCheckBox(QStringLiteral("启用分页符分隔"));
    chk_page_break->setChecked(true);
    chk_blank_first_page = new QCheckBox(QStringLiteral("首页留白"));
    split->addWidget(chk_page_break);
    split->addWidget(chk_blank_first_page);
    split->addStretch();

    QVBoxLayout* unified = add_page(QStringLiteral("统一格式配置"));
    unified->addWidget(label(QStringLiteral("基准样式"), "mergeSectionTitle", nullptr));
    auto* base_row = new QHBoxLayout();
    auto* base_first = new QRadioButton(QStringLiteral("以第一个文档为基准"));
    // There is no button group here: radio buttons under the same parent exclude each other by
    // themselves.
    base_first->setChecked(true);
    base_row->addWidget(base_first);
    base_row->addWidget(new QRadioButton(QStringLiteral("以模板设置为基准")));
    base_row->addStretch();
    unified->addLayout(base_row);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(10);
    grid->addLayout(_merge_field(QStringLiteral("字体"), _merge_combo(ui::HeaderFooterSettings::FONT_FAMILIES(), QStringLiteral("宋体"))), 0, 0);
    grid->addLayout(_merge_field(QStringLiteral("字号"), _merge_combo(core::WORD_SIZE_NAMES(), QStringLiteral("小五"))), 0, 1);
    grid->addLayout(_merge_field(QStringLiteral("行距"), _merge_combo({"单倍行距", "1.5 倍行距", "2 倍行距"}, QStringLiteral("1.5 倍行距"))), 1, 0);
    unified->addLayout(grid);
    unified->addStretch();

    QVBoxLayout* compare = add_page(QStringLiteral("修订对比配置"));
    compare->addWidget(label(QStringLiteral("对比基准"), "mergeSectionTitle", nullptr));
    auto* cmp_row = new QHBoxLayout();
    auto* cmp_first = new QRadioButton(QStringLiteral("以第一个文档为基准"));
    cmp_first->setChecked(true);
    cmp_row->addWidget(cmp_first);
    cmp_row->addWidget(new QRadioButton(QStringLiteral("逐文档对比")));
    cmp_row->addStretch();
    compare->addLayout(cmp_row);
    compare->addWidget(label(QStringLiteral("修订痕迹"), "mergeSectionTitle", nullptr));
    auto* keep_marks = new QCheckBox(QStringLiteral("保留修订痕迹"));
    keep_marks->setChecked(true);
    compare->addWidget(keep_marks);
    compare->addWidget(new QCheckBox(QStringLiteral("标记修订来源")));
    compare->addStretch();
    // Connected after all pages are in. Until then combo and stack agree without it, both standing
    // at index 0.
    connect(merge_mode_combo, &QComboBox::currentIndexChanged, merge_mode_stack, &QStackedWidget::setCurrentIndex);
    layout->addWidget(merge_mode_stack);

    layout->addStretch();
    return tab;
}

QWidget* MergePage::_create_merge_header_footer_tab() {
    const QStringList& options = header_footer_modes();
    QList<QWidget*> pages{
        _note_config(options[0], QStringLiteral("合并时保留每个文档原有的页眉页脚设置，不额外修改页眉页脚内容。")),
        _create_merge_header_footer_unified_config(),
        _note_config(options[2], QStringLiteral("合并时使用第一个文档的页眉页脚，其余文档页眉页脚不参与统一配置。")),
        _note_config(options[3], QStringLiteral("合并时移除所有文档的页眉页脚，不显示任何页眉页脚配置项。"))};
    // Starts with mode 2, the first document's header and footer. This call also sets
    // `header_footer_group` and `header_footer_stack`, which the two lines after it rely on.
    QWidget* tab = _mode_tab(QStringLiteral("页眉页脚处理方式"), options, 2, &header_footer_group, &header_footer_stack, pages);
    connect(header_footer_group, &QButtonGroup::idClicked, this, [this] { _sync_merge_header_footer_controls(); });
    // Makes the first set of content lines, which the unified page was built without. It has to
    // follow _mode_tab, because the sync at its end returns at once while there is no group, and
    // the unified controls would then start enabled in a mode that does not use them.
    _rebuild_merge_header_footer_content_fields();
    return tab;
}

QWidget* MergePage::_create_merge_header_footer_unified_config() {
    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Called once for the header and once for the footer, so that both panels have the same
    // layout; the branch at its end stores the controls in the members of the right side.
    auto build = [&](bool header) {
        QVBoxLayout* l = nullptr;
        QFrame* panel = _merge_panel(header ? QStringLiteral("页眉设置") : QStringLiteral("页脚设置"), &l);
        auto* grid = new QGridLayout();
        grid->setHorizontalSpacing(18);
        grid->setVerticalSpacing(10);
        auto* content = new QWidget(panel);
        auto* box = new QVBoxLayout(content);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(8);
        grid->addLayout(_merge_field(header ? QStringLiteral("页眉内容") : QStringLiteral("页脚内容"), content), 0, 0, 1, 2);
        QComboBox* font = _merge_combo(ui::HeaderFooterSettings::FONT_FAMILIES(), QStringLiteral("宋体"));
        QComboBox* size = _merge_combo(core::WORD_SIZE_NAMES(), QStringLiteral("小五"));
        QComboBox* align = _merge_combo(ui::HeaderFooterSettings::ALIGNMENTS(), QStringLiteral("居中"));
        QWidget* distance = _merge_unit_line(QStringLiteral("1.27"), QStringLiteral("cm"));
        grid->addLayout(_merge_field(QStringLiteral("字体"), font), 1, 0);
        grid->addLayout(_merge_field(QStringLiteral("字号"), size), 1, 1);
        grid->addLayout(_merge_field(QStringLiteral("对齐方式"), align), 2, 0);
        // The distance input is 260 px wide: it takes a row of its own so that the
        // panel fits beside the mode panel in a small window.
        grid->addLayout(_merge_field(header ? QStringLiteral("距上边距") : QStringLiteral("距下边距"), distance), 3, 0, 1, 2);
        // The border exists for the header only and takes the cell beside the alignment, which
        // stays empty in the footer panel.
        if (header) {
            header_border = _merge_combo(ui::HeaderFooterSettings::HEADER_BORDER_STYLES(), QStringLiteral("无"));
            grid->addLayout(_merge_field(QStringLiteral("下边框样式"), header_border), 2, 1);
            header_panel = panel;
            header_content_box = box;
            header_font = font;
            header_size = size;
            header_alignment = align;
            header_distance = distance;
        } else {
            footer_panel = panel;
            footer_content_box = box;
            footer_font = font;
            footer_size = size;
            footer_alignment = align;
            footer_distance = distance;
        }
        l->addLayout(grid);
        layout->addWidget(panel);
    };
    build(true);
    build(false);
    chk_first_page_different = indented_check(QStringLiteral("首页不同（第一页不显示页眉页脚）"), false, layout, page);
    chk_odd_even_different = indented_check(QStringLiteral("奇偶页不同（支持设置奇偶页不同页眉页脚）"), false, layout, page);
    // Each of the two boxes changes which content lines exist, so a toggle rebuilds them instead
    // of just enabling them.
    connect(chk_first_page_different, &QCheckBox::toggled, this, [this] { _rebuild_merge_header_footer_content_fields(); });
    connect(chk_odd_even_different, &QCheckBox::toggled, this, [this] { _rebuild_merge_header_footer_content_fields(); });
    layout->addStretch();
    return page;
}

// Empties both content boxes and makes their lines anew for the present state of the two check
// boxes. There is one line per side when neither is on, two when one is on and three when both
// are. Header and footer always get the same fields in the same order.
void MergePage::_rebuild_merge_header_footer_content_fields() {
    if (!header_content_box || !footer_content_box) return;
    for (QVBoxLayout* box : {header_content_box, footer_content_box}) {
        while (QLayoutItem* item = box->takeAt(0)) {
            // Hidden at once: until it is deleted, a removed line would still be
            // drawn at its old place, over the new lines.
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            // takeAt hands the item over to the caller, and deleting the item does not delete the
            // widget it held; the two are released separately.
            delete item;
        }
    }
    const bool first = chk_first_page_different && chk_first_page_different->isChecked();
    const bool odd_even = chk_odd_even_different && chk_odd_even_different->isChecked();
    // Adds a header line and its footer counterpart. The "mergeField" property says which text a
    // line holds, and merge_options goes by it, so the tags "first", "even" and "default" must
    // match the tests there.
    auto add = [&](const QString& header, const QString& footer, const char* field) {
        QWidget* h = ui::make_merge_variable_input(header);
        QWidget* f = ui::make_merge_variable_input(footer);
        h->setProperty("mergeField", QLatin1String(field));
        f->setProperty("mergeField", QLatin1String(field));
        header_content_box->addWidget(h);
        footer_content_box->addWidget(f);
    };
    if (first) add(QStringLiteral("首页页眉内容"), QStringLiteral("首页页脚内容"), "first");
    // With the odd/even choice on, the odd-page line carries the tag "default": its text goes
    // where the general text goes otherwise, and only the even pages have a text of their own.
    if (odd_even) {
        add(QStringLiteral("奇数页页眉内容"), QStringLiteral("奇数页页脚内容"), "default");
        add(QStringLiteral("偶数页页眉内容"), QStringLiteral("偶数页页脚内容"), "even");
    } else {
        add(QStringLiteral("请输入页眉内容（支持变量：{页码}、{总页数}、{日期} 等）"),
            QStringLiteral("请输入页脚内容（支持变量：{页码}、{总页数}、{日期} 等）"), "default");
    }
    // New widgets start enabled; this brings the panels back in line with the chosen mode.
    _sync_merge_header_footer_controls();
}

void MergePage::_sync_merge_header_footer_controls() {
    // Without the group there is no mode to follow yet.
    if (!header_footer_group) return;
    const int mode = header_footer_group->checkedId();
    header_footer_stack->setCurrentIndex(mode);
    // Only mode 1 uses the panels and the two check boxes. Disabling a panel also disables the
    // content lines inside it.
    const bool unified = mode == 1;
    for (QWidget* w : std::initializer_list<QWidget*>{header_panel, footer_panel, chk_first_page_different, chk_odd_even_different})
        if (w) w->setEnabled(unified);
}

// Gives the texts of a content box from top to bottom. Items without a "mergeVariableLine" are
// left out, so an index into the result counts lines and not layout items.
QStringList MergePage::content_lines(QVBoxLayout* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        if (QWidget* w = box->itemAt(i)->widget())
            if (auto* line = w->findChild<QLineEdit*>(QStringLiteral("mergeVariableLine"))) out << line->text();
    return out;
}

QWidget* MergePage::_create_merge_page_number_tab() {
    const QStringList& options = page_number_modes();
    const QStringList& formats = core::merge::MERGE_PAGE_NUM_FORMATS();
    // Makes a titled panel with an empty grid and passes the grid back through `grid`, while the
    // panel itself is returned for the stack.
    auto grid_page = [&](const QString& title, QGridLayout** grid) {
        QVBoxLayout* l = nullptr;
        QFrame* panel = _merge_panel(title, &l);
        *grid = new QGridLayout();
        (*grid)->setHorizontalSpacing(18);
        (*grid)->setVerticalSpacing(10);
        l->addLayout(*grid);
        l->addStretch();
        return panel;
    };
    // Each grid_page call points `g` at a new grid, so the fields added after a call belong to the
    // page that call made. Moving a block of fields past the next call would put them on the wrong
    // page.
    QGridLayout* g = nullptr;
    QWidget* keep = _note_config(options[0], QStringLiteral("合并时保留各文档现有页码设置，不额外修改页码格式。"));
    QWidget* continuous = grid_page(options[1], &g);
    continuous_start = _merge_spin(1);
    // `formats` must not be empty, as its first entry is the preset here and on the two pages
    // below.
    continuous_format = _merge_combo(formats, formats[0]);
    g->addLayout(_merge_field(QStringLiteral("起始页码"), continuous_start), 0, 0);
    g->addLayout(_merge_field(QStringLiteral("页码格式"), continuous_format), 0, 1);
    g->addLayout(_merge_field(QStringLiteral("页码位置"), _merge_combo(MERGE_PAGE_NUM_POSITIONS(), QStringLiteral("底部居中"))), 1, 0);
    g->addLayout(_merge_field(QStringLiteral("字体"), _merge_combo(ui::HeaderFooterSettings::FONT_FAMILIES(), QStringLiteral("宋体"))), 1, 1);
    g->addLayout(_merge_field(QStringLiteral("字号"), _merge_combo(core::WORD_SIZE_NAMES(), QStringLiteral("小五"))), 2, 0);
    g->addLayout(_merge_field(QStringLiteral("对齐方式"), _merge_combo(ui::HeaderFooterSettings::ALIGNMENTS(), QStringLiteral("居中"))), 2, 1);
    QWidget* independent = grid_page(options[2], &g);
    independent_start = _merge_spin(1);
    independent_format = _merge_combo(formats, formats[0]);
    g->addLayout(_merge_field(QStringLiteral("每个文档起始页码"), independent_start), 0, 0);
    g->addLayout(_merge_field(QStringLiteral("页码格式"), independent_format), 0, 1);
    g->addLayout(_merge_field(QStringLiteral("页码位置"), _merge_combo(MERGE_PAGE_NUM_POSITIONS(), QStringLiteral("底部居中"))), 1, 0);
    g->addLayout(_merge_field(QStringLiteral("字体"), _merge_combo(ui::HeaderFooterSettings::FONT_FAMILIES(), QStringLiteral("宋体"))), 1, 1);
    g->addLayout(_merge_field(QStringLiteral("字号"), _merge_combo(core::WORD_SIZE_NAMES(), QStringLiteral("小五"))), 2, 0);
    QWidget* custom = grid_page(options[3], &g);
    g->addWidget(label(QStringLiteral("前置部分页码配置"), "mergeSectionTitle", nullptr), 0, 0, 1, 2);
    front_format = _merge_combo(formats, QStringLiteral("I, II, III, ..."));
    // The start is a text and not a spin box here, because it may be written as a numeral of the
    // chosen format, such as I. It goes into the options as typed.
    front_start = _merge_line(QStringLiteral("I"));
    g->addLayout(_merge_field(QStringLiteral("页码格式"), front_format), 1, 0);
    g->addLayout(_merge_field(QStringLiteral("起始页码"), front_start), 1, 1);
    g->addLayout(_merge_field(QStringLiteral("页码位置"), _merge_combo(MERGE_PAGE_NUM_POSITIONS(), QStringLiteral("底部居中"))), 2, 0);
    g->addWidget(label(QStringLiteral("正文部分页码配置"), "mergeSectionTitle", nullptr), 3, 0, 1, 2);
    body_format = _merge_combo(formats, formats[0]);
    body_start = _merge_line(QStringLiteral("1"));
    g->addLayout(_merge_field(QStringLiteral("页码格式"), body_format), 4, 0);
    g->addLayout(_merge_field(QStringLiteral("起始页码"), body_start), 4, 1);
    g->addLayout(_merge_field(QStringLiteral("页码位置"), _merge_combo(MERGE_PAGE_NUM_POSITIONS(), QStringLiteral("底部居中"))), 5, 0);
    // Starts with mode 1, continuous numbering. The pages are listed in the order of
    // page_number_modes.
    return _mode_tab(QStringLiteral("页码处理方式"), options, 1, &page_number_group, &page_number_stack,
                     {keep, continuous, independent, custom});
}

QWidget* MergePage::_create_merge_toc_tab() {
    const QStringList& options = toc_modes();
    QList<QWidget*> pages{_note_config(options[0], QStringLiteral("合并时保留各文档原有目录，不生成新的统一目录。")),
                          _create_merge_toc_auto_config(),
                          _note_config(options[2], QStringLiteral("合并时移除所有文档目录，不显示目录配置项。")),
                          _note_config(options[3], QStringLiteral("合并时仅保留第一个文档的目录，其余目录不参与统一配置。"))};
    // Starts with mode 1, the generated table of contents, whose page is the second in the list
    // above.
    return _mode_tab(QStringLiteral("目录处理方式"), options, 1, &toc_group, &toc_stack, pages);
}

QWidget* MergePage::_create_merge_toc_auto_config() {
    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* inner = new QFrame(page);
    inner->setObjectName(QStringLiteral("mergeInnerPanel"));
    auto* l = new QVBoxLayout(inner);
    l->setContentsMargins(14, 12, 14, 12);
    l->setSpacing(10);
    l->addWidget(label(QStringLiteral("合并后自动生成统一目录设置"), "mergeSectionTitle", inner));
    auto* row = new QHBoxLayout();
    row->setSpacing(18);
    toc_levels = _merge_combo(core::merge::MERGE_TOC_LEVELS(), QStringLiteral("1-3级"));
    toc_title = _merge_line(QStringLiteral("目录"));
    row->addLayout(_merge_field(QStringLiteral("目录级别"), toc_levels));
    row->addLayout(_merge_field(QStringLiteral("目录标题"), toc_title));
    l->addLayout(row);
    l->addWidget(label(QStringLiteral("目录格式设置"), "mergeSectionTitle", inner));
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(10);
    grid->addLayout(_merge_field(QStringLiteral("字体"), _merge_combo(ui::HeaderFooterSettings::FONT_FAMILIES(), QStringLiteral("宋体"))), 0, 0);
    grid->addLayout(_merge_field(QStringLiteral("字号"), _merge_combo(core::WORD_SIZE_NAMES(), QStringLiteral("小五"))), 0, 1);
    grid->addLayout(_merge_field(QStringLiteral("对齐方式"), _merge_combo(ui::HeaderFooterSettings::ALIGNMENTS(), QStringLiteral("居中"))), 1, 0);
    grid->addLayout(_merge_field(QStringLiteral("页码样式"), _merge_combo(MERGE_TOC_PAGE_STYLES(), QStringLiteral("1, 2, 3, ..."))), 1, 1);
    grid->addLayout(_merge_field(QStringLiteral("缩进设置"), _merge_combo(MERGE_TOC_INDENTS(), QStringLiteral("悬挂缩进"))), 2, 0);
    l->addLayout(grid);
    l->addWidget(label(QStringLiteral("目录位置"), "mergeSectionTitle", inner));
    auto* pos = new QHBoxLayout();
    auto* at_start = new QRadioButton(QStringLiteral("插入到文档开头"));
    at_start->setChecked(true);
    pos->addWidget(at_start);
    pos->addWidget(new QRadioButton(QStringLiteral("插入到第一个文档目录后")));
    pos->addStretch();
    l->addLayout(pos);
    layout->addWidget(inner);

    auto* aux = new QFrame(page);
    aux->setObjectName(QStringLiteral("mergeInnerPanel"));
    auto* al = new QVBoxLayout(aux);
    al->setContentsMargins(14, 10, 14, 10);
    al->setSpacing(8);
    al->addWidget(label(QStringLiteral("辅助选项（保留目录时适用）"), "mergeSectionTitle", aux));
    // One above the other: side by side they would not fit beside the mode panel.
    auto* aux_row = new QVBoxLayout();
    auto* update_numbers = new QCheckBox(QStringLiteral("自动更新目录页码（确保与合并后的文档一致）"));
    update_numbers->setChecked(true);
    aux_row->addWidget(update_numbers);
    aux_row->addWidget(new QCheckBox(QStringLiteral("同步目录格式为统一样式")));
    al->addLayout(aux_row);
    layout->addWidget(aux);
    // Kept in a member because merge_options reads it for `toc_page_break`.
    chk_toc_page_break = indented_check(QStringLiteral("目录与正文分页（目录结束后自动插入分页符）"), true, layout, page);
    indented_check(QStringLiteral("隐藏目录中的附件/附录章节"), false, layout, page);
    auto* note = label(QStringLiteral("自动生成目录将基于标题样式识别，建议文档标题使用统一格式，以保证目录准确性。"), "mergeNote", page);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch();
    return page;
}

// ---- the file list ------------------------------------------------------------------------

QString MergePage::_format_file_size(qint64 size) {
    // Limits belong to the larger unit: 1048576 gives "1.00 MB", 1536 gives "1.5 KB" and 1023
    // gives "1023 B". Rounding comes after the choice of unit, so 1048575 is shown as "1024.0 KB".
    if (size >= 1048576) return QString::number(static_cast<double>(size) / 1048576.0, 'f', 2) + QStringLiteral(" MB");
    if (size >= 1024) return QString::number(static_cast<double>(size) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(size) + QStringLiteral(" B");
}

void MergePage::_merge_add_files() {
    if (running_) return;
    _merge_add_paths(choose_files());
}

void MergePage::resizeEvent(QResizeEvent* event) {
    // Goes by the page's own height, which the header does not change. Hiding the header therefore
    // cannot make the page tall enough to show it again.
    header_box_->setVisible(height() >= SHORT_PAGE_HEIGHT);
    QWidget::resizeEvent(event);
}

void MergePage::_merge_add_folder() {
    if (running_) return;
    const QString folder = choose_folder();
    // The folder is passed on as a single path; finding the documents in it is left to scan_files,
    // as for a dropped folder.
    if (!folder.isEmpty()) _merge_add_paths({folder});
}

void MergePage::_merge_add_paths(const QStringList& paths) {
    // The one place that stops the buttons, the folder choice and drops alike from changing the
    // list during a run.
    if (paths.isEmpty() || running_) return;
    core::ScanResult scan;
    // `scan` is filled through a reference and read straight afterwards, so this relies on the
    // call coming back only when the scan has ended.
    ui::run_while_painting([&] { scan = core::FileHandler::scan_files(paths); });
    int added = 0;
    for (const QString& path : scan.valid) {
        // A path already listed is passed over, and counts neither as added nor as skipped. With 5
        // valid paths of which 2 are listed, and 1 skipped by the scan, the status reads "已添加 3
        // 个文档，跳过 1 个".
        if (merge_files.contains(path)) continue;
        merge_files << path;
        ++added;
    }
    _refresh_merge_table();
    QString status = QStringLiteral("已添加 %1 个文档").arg(added);
    if (!scan.skipped.isEmpty()) status += QStringLiteral("，跳过 %1 个").arg(scan.skipped.size());
    _set_merge_status(status);
    // Last, because the box blocks until it is closed; table and status already show the new list
    // behind it. At most ten entries are named so that the box stays small.
    if (!scan.skipped.isEmpty())
        _message(QMessageBox::Warning, QStringLiteral("部分文件未导入"), scan.skipped.mid(0, 10).join(QLatin1Char('\n')));
}

void MergePage::_merge_clear_files() {
    if (running_) return;
    merge_files.clear();
    _refresh_merge_table();
    _set_merge_status(QStringLiteral("已清空文档列表"));
}

// Draws the whole table anew from `merge_files`. Every change of the list must be followed by this
// call, because the buttons of a row remember its number and not its file.
void MergePage::_refresh_merge_table() {
    // Going through zero rows removes the old items and button widgets, so nothing of the previous
    // list is left in a row that is used again.
    file_table->setRowCount(0);
    const int n = static_cast<int>(merge_files.size());
    file_table->setRowCount(n);
    for (int r = 0; r < n; ++r) {
        const QFileInfo info(merge_files[r]);
        // Looked up at this moment only: a file removed later still shows as ready until the next
        // redraw, which is why _check_merge_ready looks again.
        const bool exists = info.exists();
        // The table owns the item; it is returned so that the caller can add a tooltip or a
        // colour.
        auto cell = [&](int column, const QString& text, Qt::Alignment align = Qt::AlignCenter) {
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment(align);
            file_table->setItem(r, column, item);
            return item;
        };
        cell(0, QString::number(r + 1));
        cell(1, info.fileName(), Qt::AlignLeft | Qt::AlignVCenter)->setToolTip(merge_files[r]);
        cell(2, _format_file_size(exists ? info.size() : 0));
        QTableWidgetItem* state = cell(3, exists ? QStringLiteral("●  就绪") : QStringLiteral("文件不存在"));
        state->setForeground(exists ? QColor(0x16, 0x7a, 0x3a) : QColor(0xdc, 0x26, 0x26));
        auto* ops = new QWidget(file_table);
        auto* ops_layout = new QHBoxLayout(ops);
        ops_layout->setContentsMargins(0, 0, 0, 0);
        ops_layout->setSpacing(0);
        const QString labels[] = {QStringLiteral("预览"), QStringLiteral("↑"), QStringLiteral("↓"), QStringLiteral("删")};
        for (int b = 0; b < 4; ++b) {
            QPushButton* btn = button(labels[b], "mergeTableButton", ops);
            // Four buttons share the 116 px column: the two-character one gets more room.
            btn->setFixedWidth(b == 0 ? 38 : 26);
            btn->setStyleSheet(QStringLiteral("QPushButton#mergeTableButton { padding: 2px 0px; min-width: 0px; }"));
            ops_layout->addWidget(btn);
            // The first row cannot go up and the last cannot go down: of three files, the first
            // has only "↓", the middle one both and the last only "↑". _set_running applies the
            // same conditions when a run starts or ends.
            if (b == 1) btn->setEnabled(r > 0 && !running_);
            if (b == 2) btn->setEnabled(r < n - 1 && !running_);
            if (b == 3) btn->setEnabled(!running_);
            // The row number is captured by value at the time of drawing. It stays right only
            // because a move or removal redraws the table.
            connect(btn, &QPushButton::clicked, this, [this, r, b] {
                if (b == 0) _merge_open_source(r);
                else if (b == 1) _merge_move_file(r, -1);
                else if (b == 2) _merge_move_file(r, 1);
                else _merge_remove_file(r);
            });
        }
        file_table->setCellWidget(r, 4, ops);
    }
    // A redraw also takes the progress back to none of `n`, so the result of an earlier run does
    // not stand beside a changed list.
    _update_merge_progress(0, n);
}

void MergePage::_merge_open_source(int row) {
    // Allowed during a run too, since it changes neither the list nor its order.
    if (row >= 0 && row < merge_files.size()) window_->_open_file(merge_files[row]);
}

// `offset` is -1 for up and 1 for down: row 2 with -1 swaps rows 2 and 1. Both positions are
// checked, so a move past either end does nothing.
void MergePage::_merge_move_file(int row, int offset) {
    const int other = row + offset;
    if (running_ || row < 0 || row >= merge_files.size() || other < 0 || other >= merge_files.size()) return;
    merge_files.swapItemsAt(row, other);
    _refresh_merge_table();
    _set_merge_status(QStringLiteral("已调整合并顺序"));
}

void MergePage::_merge_remove_file(int row) {
    if (running_ || row < 0 || row >= merge_files.size()) return;
    // takeAt removes the entry and returns its path in one step; the name is still needed for the
    // status line.
    const QString name = QFileInfo(merge_files.takeAt(row)).fileName();
    _refresh_merge_table();
    _set_merge_status(QStringLiteral("已移除：") + name);
}

void MergePage::dragEnterEvent(QDragEnterEvent* event) {
    // Refusing the drag here shows the user during a run that nothing can be dropped.
    if (event->mimeData()->hasUrls() && !running_) event->acceptProposedAction();
    else event->ignore();
}

void MergePage::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    _merge_add_paths(paths);
    event->acceptProposedAction();
}

// ---- status and progress ------------------------------------------------------------------

void MergePage::_set_merge_status(const QString& text) { status_label->setText(text); }

void MergePage::_update_merge_progress(int current, int total) {
    // The product is worked out in 64 bits so that a large count cannot overflow, and the division
    // cuts off: 2 of 3 gives 66. A total of 0 gives 0 percent and dashes in place of the counts.
    const int percent = total > 0 ? static_cast<int>(static_cast<qint64>(current) * 100 / total) : 0;
    progress_bar->setValue(percent);
    percent_label->setText(QString::number(percent) + QLatin1Char('%'));
    count_label->setText(total > 0 ? QStringLiteral("%1 / %2").arg(current).arg(total) : QStringLiteral("— / —"));
}

// Goes through the window's `exec_dialog` when one is set, so that a replacement there answers
// this page's boxes too.
int MergePage::_message(int icon, const QString& title, const QString& text) {
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), title, text, QMessageBox::Ok, this);
    // The text can hold file names and error messages; as plain text, characters such as "<" are
    // shown and not read as markup.
    box.setTextFormat(Qt::PlainText);
    return window_->exec_dialog ? window_->exec_dialog(box) : box.exec();
}

// ---- running a merge ----------------------------------------------------------------------

bool MergePage::_check_merge_ready() {
    // Both preview and start pass through here. _merge_start then takes the first file of the list
    // without a further check, relying on this test.
    if (merge_files.size() < 2) {
        _message(QMessageBox::Warning, QStringLiteral("提示"), QStringLiteral("请至少添加 2 个 Word 文档再合并"));
        return false;
    }
    QStringList missing;
    for (const QString& f : std::as_const(merge_files))
        if (!QFileInfo::exists(f)) missing << f;
    if (!missing.isEmpty()) {
        _message(QMessageBox::Warning, QStringLiteral("文件不存在"), missing.mid(0, 10).join(QLatin1Char('\n')));
        // Redrawn so that the files found missing are marked as such in the table as well.
        _refresh_merge_table();
        return false;
    }
    return true;
}

// Copies the settings out of the widgets on the interface thread. The worker gets only this copy,
// since widgets must not be touched from another thread. The values are taken whatever mode is
// chosen; the mode numbers beside them say which ones apply.
MergeOptions MergePage::merge_options() const {
    MergeOptions o;
    o.files = merge_files;
    o.merge_mode = merge_mode_combo->currentText();
    o.page_break = chk_page_break->isChecked();
    o.keep_format = chk_keep_format->isChecked();
    o.header_footer_mode = header_footer_group->checkedId();
    o.first_page_different = chk_first_page_different->isChecked();
    o.odd_even_different = chk_odd_even_different->isChecked();
    // Content lines, in their order: first page (when on), then the general or odd
    // line, then the even line (when on).
    auto assign = [&](QVBoxLayout* box, QString& general, QString& first, QString& even) {
        for (int i = 0; i < box->count(); ++i) {
            QWidget* w = box->itemAt(i)->widget();
            auto* line = w ? w->findChild<QLineEdit*>(QStringLiteral("mergeVariableLine")) : nullptr;
            if (!line) continue;
            // The tag decides where a text goes, not its position. A line that is not shown leaves
            // its field at the default of MergeOptions.
            const QString field = w->property("mergeField").toString();
            if (field == QLatin1String("first")) first = line->text();
            else if (field == QLatin1String("even")) even = line->text();
            else general = line->text();
        }
    };
    assign(header_content_box, o.header_text, o.header_first_text, o.header_even_text);
    assign(footer_content_box, o.footer_text, o.footer_first_text, o.footer_even_text);
    o.header_font = header_font->currentText();
    o.header_size = header_size->currentText();
    o.header_alignment = header_alignment->currentText();
    o.header_distance = unit_value(header_distance);
    o.footer_font = footer_font->currentText();
    o.footer_size = footer_size->currentText();
    o.footer_alignment = footer_alignment->currentText();
    o.footer_distance = unit_value(footer_distance);
    o.page_number_mode = page_number_group->checkedId();
    // Format and start share one pair of fields for two pages. Mode 2 fills them from the
    // per-document page and every other mode from the continuous one; the custom mode has its own
    // front and body fields below.
    if (o.page_number_mode == 2) {
        o.page_number_format = independent_format->currentText();
        o.page_number_start = independent_start->value();
    } else {
        o.page_number_format = continuous_format->currentText();
        o.page_number_start = continuous_start->value();
    }
    o.front_page_number_format = front_format->currentText();
    o.front_page_number_start = front_start->text();
    o.body_page_number_format = body_format->currentText();
    o.body_page_number_start = body_start->text();
    o.toc_mode = toc_group->checkedId();
    o.toc_levels = toc_levels->currentText();
    o.toc_title = toc_title->text();
    o.toc_page_break = chk_toc_page_break->isChecked();
    return o;
}

void MergePage::_merge_preview() {
    if (running_ || !_check_merge_ready()) return;
    // The name is fixed, so each preview is written to the same path in the temporary folder and
    // previews do not pile up.
    _run_merge(QDir(QDir::tempPath()).filePath(PREVIEW_NAME), true);
}

void MergePage::_merge_start() {
    if (running_ || !_check_merge_ready()) return;
    const QFileInfo first(merge_files.front());
    // completeBaseName drops only the last suffix: "报告.v2.docx" leads to "报告.v2_合并.docx", proposed
    // in the folder of the first document.
    const QString proposed = first.dir().filePath(first.completeBaseName() + QStringLiteral("_合并.docx"));
    QString path = choose_save_path(proposed);
    if (path.isEmpty()) return;
    // The suffix is added before the comparison below, so that the comparison sees the final name.
    // "out" becomes "out.docx", while "OUT.DOCX" stays as it is.
    if (!path.endsWith(QStringLiteral(".docx"), Qt::CaseInsensitive)) path += QStringLiteral(".docx");
    // The result never replaces one of the documents being merged.
    for (const QString& f : std::as_const(merge_files)) {
        // Both sides are made absolute, so a relative entry also matches: in the folder /docs,
        // "a.docx" equals "/docs/a.docx".
        if (QFileInfo(f).absoluteFilePath() == QFileInfo(path).absoluteFilePath()) {
            _message(QMessageBox::Warning, QStringLiteral("提示"), QStringLiteral("保存位置不能是要合并的文档之一，请换一个文件名"));
            return;
        }
    }
    _run_merge(path, false);
}

void MergePage::_run_merge(const QString& output, bool preview) {
    const MergeOptions options = merge_options();
    // Kept for the closing message. The tabs stay usable during a run, so the widgets may by then
    // show something other than what was merged.
    run_options_ = options;
    // Each run gets a flag of its own, so a request to stop an earlier run cannot stop this one.
    // Page and worker share its ownership.
    cancel_ = std::make_shared<std::atomic_bool>(false);
    // Set before the thread starts, so that no click can change the list or start a second run in
    // between.
    _set_running(true);
    _set_merge_status(core::merge::STATUS_RUNNING);
    _update_merge_progress(0, static_cast<int>(options.files.size()));
    // The thread of the last run is kept until the next one or until the page goes.
    // QThread::create leaves its deletion to the caller, and the wait makes sure it has ended
    // first.
    if (thread_) {
        thread_->wait();
        delete thread_;
    }
    QPointer<MergePage> self(this);
    // The worker holds the flag through this copy and does not read the member, which belongs to
    // the interface thread and is replaced by the next run.
    auto cancel = cancel_;
    // Everything is captured by value, so the worker depends on no local of this function, which
    // returns while the merge is still going on.
    thread_ = QThread::create([self, options, output, cancel, preview] {
        const core::merge::MergeResult r = core::merge::merge_documents(
            options, output,
            [self](int current, int total) {
                // The progress callback runs in the worker thread. The queued call moves the
                // update to the interface thread, where `self` is tested again at the time of
                // delivery.
                QMetaObject::invokeMethod(
                    self.data(), [self, current, total] { if (self) self->_update_merge_progress(current, total); },
                    Qt::QueuedConnection);
            },
            *cancel);
        // Posted after the progress calls to the same object, and Qt delivers those in order. No
        // late progress call can therefore overwrite what _on_merge_done shows.
        QMetaObject::invokeMethod(
            self.data(), [self, r, preview] { if (self) self->_on_merge_done(r, preview); }, Qt::QueuedConnection);
    });
    thread_->start();
}

void MergePage::_on_merge_done(const core::merge::MergeResult& r, bool preview) {
    // The result is posted from inside the thread's function, so the thread may still be
    // finishing. Waiting lets what it holds go before the memory is handed back below.
    if (thread_) thread_->wait();
    // The merged tree is gone; the window goes on running, so its memory goes back.
    core::release_unused_memory();
    // Before the boxes below, which block until they are closed, so that the page is already back
    // in its idle state behind them.
    _set_running(false);
    if (r.success) {
        // The list cannot have changed during the run, so its size is still the number of merged
        // files and the bar goes to 100 percent.
        _update_merge_progress(static_cast<int>(merge_files.size()), static_cast<int>(merge_files.size()));
        if (preview) {
            window_->_open_file(r.output_path);
            _set_merge_status(QStringLiteral("已生成预览文档"));
        } else {
            // The status is set before the box opens, because _show_merge_done returns only when
            // the user has closed it.
            _set_merge_status(QStringLiteral("合并完成"));
            _show_merge_done(r.output_path);
        }
    } else if (r.cancelled) {
        // A stop the user asked for gets a status line and no box; only a failure brings up the
        // error message.
        _set_merge_status(core::merge::STATUS_CANCELLED);
    } else {
        _set_merge_status(core::merge::STATUS_FAILED);
        _message(QMessageBox::Critical, QStringLiteral("合并失败"), QStringLiteral("文档合并失败：") + r.error);
    }
    // Sent after each outcome and once a closing box is gone. A cancelled run reports false just
    // like a failed one.
    emit merge_finished(r.success);
}

QString MergePage::_applied_options_text(const MergeOptions& o) {
    // A number outside the list falls back to the first name, so -1 from a group with nothing
    // checked still gives a readable line.
    auto name = [](const QStringList& names, int mode) { return names.value(mode, names.value(0)); };
    QString merge = o.merge_mode;
    // The remarks add up: this mode with page breaks off and the format kept reads
    // "分页分隔合并（不分页），保留原文格式".
    if (merge == QStringLiteral("分页分隔合并") && !o.page_break) merge += QStringLiteral("（不分页）");
    // The look of each document is kept in every mode but the one that unifies it.
    if (o.keep_format && o.merge_mode != QStringLiteral("统一格式合并")) merge += QStringLiteral("，保留原文格式");
    QString header_footer = name(header_footer_modes(), o.header_footer_mode);
    if (o.header_footer_mode == 1) {
        QStringList extra;
        if (o.first_page_different) extra << QStringLiteral("首页不同");
        if (o.odd_even_different) extra << QStringLiteral("奇偶页不同");
        if (!extra.isEmpty()) header_footer += QStringLiteral("（%1）").arg(extra.join(QStringLiteral("、")));
    }
    QString pages = name(page_number_modes(), o.page_number_mode);
    // Only the two modes with a numeric start name it: mode 1 with start 5 reads "统一连续编号，从 5 开始".
    if (o.page_number_mode == 1) pages += QStringLiteral("，从 %1 开始").arg(o.page_number_start);
    else if (o.page_number_mode == 2) pages += QStringLiteral("，每个文档从 %1 开始").arg(o.page_number_start);
    QString contents = name(toc_modes(), o.toc_mode);
    if (o.toc_mode == 1) contents += QStringLiteral("（%1）").arg(o.toc_levels);
    return QStringLiteral("合并模式：%1\n页眉页脚：%2\n页码：%3\n目录：%4").arg(merge, header_footer, pages, contents);
}

void MergePage::_show_merge_done(const QString& path) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("合并完成"),
                    QStringLiteral("已生成合并文档：\n") + QDir::toNativeSeparators(path) + QStringLiteral("\n\n") +
                        _applied_options_text(run_options_),
                    QMessageBox::NoButton, this);
    box.setTextFormat(Qt::PlainText);
    // The same two ways to the result as the file-processing summary offers.
    QPushButton* location = box.addButton(QStringLiteral("文件所在位置"), QMessageBox::ActionRole);
    location->setObjectName(QStringLiteral("mergeOpenLocationButton"));
    QPushButton* open = box.addButton(QStringLiteral("打开文件"), QMessageBox::ActionRole);
    open->setObjectName(QStringLiteral("mergeOpenFileButton"));
    QPushButton* close = box.addButton(QStringLiteral("关闭"), QMessageBox::AcceptRole);
    close->setObjectName(QStringLiteral("mergeCloseButton"));
    // Esc and the box's close button close it like "关闭".
    box.setEscapeButton(close);
    if (window_->exec_dialog) window_->exec_dialog(box);
    else box.exec();
    // The buttons belong to the box, which lives until the end of this function, so the comparison
    // is valid after exec has returned. Closing the box in any other way matches neither button
    // and opens nothing.
    if (box.clickedButton() == location) window_->_open_file_location(path);
    else if (box.clickedButton() == open) window_->_open_file(path);
}

void MergePage::_merge_cancel() {
    // Only raises the flag. The run goes on until merge_documents notices it, and `running_` stays
    // true until _on_merge_done has received the result.
    if (running_ && cancel_) cancel_->store(true);
    _set_merge_status(QStringLiteral("正在取消合并任务"));
}

// The one switch between idle and running. It must be called on both sides of a run, since it also
// decides whether "取消合并" can be pressed.
void MergePage::_set_running(bool running) {
    running_ = running;
    for (QWidget* w : std::initializer_list<QWidget*>{btn_add_files, btn_add_folder, btn_clear, btn_preview, btn_start, btn_reset})
        w->setEnabled(!running);
    btn_cancel->setEnabled(running);
    // The order and the list do not change while a run reads them.
    const int n = file_table->rowCount();
    for (int r = 0; r < n; ++r) {
        QWidget* ops = file_table->cellWidget(r, 4);
        if (!ops) continue;
        for (QPushButton* b : ops->findChildren<QPushButton*>()) {
            // The row buttons are told apart by their text, so these strings must equal the labels
            // in _refresh_merge_table. "预览" is matched by none of them and stays enabled.
            if (b->text() == QStringLiteral("↑")) b->setEnabled(!running && r > 0);
            else if (b->text() == QStringLiteral("↓")) b->setEnabled(!running && r < n - 1);
            else if (b->text() == QStringLiteral("删")) b->setEnabled(!running);
        }
    }
}

void MergePage::_merge_reset() {
    if (running_) return;
    merge_files.clear();
    // If another mode was chosen, the combo's signal also turns the configuration stack back to
    // its first page.
    merge_mode_combo->setCurrentIndex(0);
    chk_keep_format->setChecked(true);
    chk_page_break->setChecked(true);
    chk_blank_first_page->setChecked(false);
    _refresh_merge_table();
    _set_merge_status(QStringLiteral("已重置文档合并设置"));
}

}  // namespace app
