/*
 * Turns paths from the buttons, from drops and from callers into rows of a table. They all meet in
 * _add_paths, which scans them, leaves out repeats, extends the list, emits files_changed and then
 * words the hint. file_paths, listed_ and the table rows describe the same documents and must
 * change together, because set_status and set_kind use a path's index in file_paths as its row
 * number. Scans do not nest: paths that arrive during one wait in waiting_paths_ and are added
 * after it.
 */
#include "ui/file_area.h"

#include "core/file_handler.h"
#include "ui/background.h"
#include "ui/message_text.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace ui {

namespace {

const QString INITIAL_HINT = QStringLiteral("将 .docx 文件或文件夹拖到这里，也可以使用上方按钮导入");
// Bytes in one mebibyte (1024 × 1024). Being a double, it keeps the division in _format_mib from
// cutting off the fraction.
constexpr double MIB = 1048576.0;

// 0 when the file is gone or its size cannot be read.
qint64 _file_size(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

// Rounds to two decimals: 1572864 bytes give "1.50", while a small file of 2000 bytes gives
// "0.00".
QString _format_mib(qint64 bytes) { return QString::number(bytes / MIB, 'f', 2); }

// The local files and folders among the dragged URLs.
QStringList _local_paths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        // Web links and other remote URLs are passed over, so a drag can have URLs and still yield
        // an empty list.
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    return paths;
}

// Shows the busy cursor while a scan opens every document.
class BusyCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; the destructor
    // supplies it however the scope is left.
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and take away an override that belongs to
    // other code.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

QPushButton* _make_button(const QString& text, const char* object_name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(object_name));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

// Builds the area from top to bottom and leaves it in the state that _update_stats shows for an
// empty list: the first hint, the empty label visible and the statistics hidden.
FileArea::FileArea(QWidget* parent) : QWidget(parent) {
    setAcceptDrops(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    btn_add_files = _make_button(QStringLiteral("▧ 添加文件"), "btnAddFiles", this);
    btn_add_folder = _make_button(QStringLiteral("▣ 添加文件夹"), "btnAddFolder", this);
    btn_clear = _make_button(QStringLiteral("× 清空列表"), "btnClearFiles", this);
    // The glyphs are decoration: screen readers hear the plain names, and the tool tips
    // name the window's shortcuts.
    btn_add_files->setAccessibleName(QStringLiteral("添加文件"));
    btn_add_files->setToolTip(QStringLiteral("添加 Word 文档（Ctrl+O）"));
    btn_add_folder->setAccessibleName(QStringLiteral("添加文件夹"));
    btn_add_folder->setToolTip(QStringLiteral("添加文件夹中的全部 Word 文档（Ctrl+Shift+O）"));
    btn_clear->setAccessibleName(QStringLiteral("清空列表"));
    btn_clear->setToolTip(QStringLiteral("清空导入列表（文件本身不会被删除）"));
    buttons->addWidget(btn_add_files);
    buttons->addWidget(btn_add_folder);
    buttons->addWidget(btn_clear);
    buttons->addStretch();
    layout->addLayout(buttons);

    drop_hint = new QLabel(INITIAL_HINT, this);
    drop_hint->setObjectName(QStringLiteral("dropHint"));
    drop_hint->setAlignment(Qt::AlignCenter);
    drop_hint->setWordWrap(true);
    layout->addWidget(drop_hint);

    auto* wrapper = new QFrame(this);
    wrapper->setObjectName(QStringLiteral("fileListWrapper"));
    auto* stack = new QGridLayout(wrapper);
    stack->setContentsMargins(0, 0, 0, 0);  // the list's own edge shows its focus
    stack->setSpacing(0);

    file_list = new QTableWidget(0, 4, wrapper);
    file_list->setObjectName(QStringLiteral("fileList"));
    file_list->setHorizontalHeaderLabels(
        {QStringLiteral("文件名"), QStringLiteral("大小"), QStringLiteral("状态"), QStringLiteral("类型")});
    QHeaderView* header = file_list->horizontalHeader();
    header->setFixedHeight(28);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // This sets the mode of all columns at once, so it has to come before the call that makes
    // column 0 stretch, or it would undo it.
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Otherwise the last column would take spare width as well, which is meant for the name
    // column.
    header->setStretchLastSection(false);
    // The kind is known once a preview or a run has read the file.
    // The name takes the width the other columns leave, on one line, shortened in its
    // middle so that its end stays readable (the path is the tool tip).
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    file_list->setColumnWidth(1, 56);
    file_list->setColumnWidth(2, 50);
    file_list->setColumnWidth(3, 46);
    file_list->setWordWrap(false);
    file_list->setTextElideMode(Qt::ElideMiddle);
    file_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    file_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    file_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab and Shift+Tab move on to the next control instead of from cell to cell; the
    // arrow keys move between the rows.
    file_list->setTabKeyNavigation(false);
    file_list->setShowGrid(false);
    file_list->setFrameShape(QFrame::NoFrame);
    file_list->verticalHeader()->setVisible(false);
    // Five whole rows below the header, whatever the window's height: the left column
    // scrolls for the cards below instead.
    file_list->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT);
    file_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The header's fixed 28 plus 5 rows of 30 plus 2 makes 180 pixels.
    file_list->setMinimumHeight(header->minimumHeight() + VISIBLE_ROWS * ROW_HEIGHT + 2);
    file_list->setAlternatingRowColors(false);
    file_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Drops over the table go to the area.
    file_list->setAcceptDrops(false);
    file_list->viewport()->setAcceptDrops(false);
    file_list->setDragDropMode(QAbstractItemView::NoDragDrop);

    empty_label = new QLabel(QStringLiteral("当前还没有导入文件"), wrapper);
    empty_label->setObjectName(QStringLiteral("emptyFileLabel"));
    empty_label->setAlignment(Qt::AlignCenter);
    // The label lies over the table, so mouse events must pass through it to reach the table.
    empty_label->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Both widgets share one grid cell: the label is drawn over the empty table, and _update_stats
    // only switches its visibility.
    stack->addWidget(file_list, 0, 0);
    stack->addWidget(empty_label, 0, 0);
    layout->addWidget(wrapper, 1);

    stats_label = new QLabel(QStringLiteral("共 0 个文件，总大小 0.00MB"), this);
    stats_label->setObjectName(QStringLiteral("fileStatsLabel"));
    stats_label->setVisible(false);
    layout->addWidget(stats_label);

    connect(btn_add_files, &QPushButton::clicked, this, &FileArea::_add_files);
    connect(btn_add_folder, &QPushButton::clicked, this, &FileArea::_add_folder);
    connect(btn_clear, &QPushButton::clicked, this, &FileArea::_clear_files);
}

QStringList FileArea::get_files() const { return file_paths; }

void FileArea::choose_and_add_files() { _add_files(); }

void FileArea::choose_and_add_folder() { _add_folder(); }

QStringList FileArea::_choose_files() {
    // The second filter offers files of every type, so the choice may hold other files than .docx;
    // the scan in _add_paths sorts them out.
    return QFileDialog::getOpenFileNames(this, QStringLiteral("选择 Word 文档"), QString(),
                                         QStringLiteral("Word 文档 (*.docx);;所有文件 (*)"));
}

QString FileArea::_choose_folder() {
    return QFileDialog::getExistingDirectory(this, QStringLiteral("选择文件夹"));
}

bool FileArea::_confirm_clear(int count) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("确认清空"),
                    QStringLiteral("确定要清空列表中的 <b>%1</b> 个文件吗？<br><br>"
                                   "（文件本身不会被删除，仅移除导入列表）")
                        .arg(count),
                    QMessageBox::Yes | QMessageBox::No, this);
    // The text marks the count with tags, which need the rich text format.
    box.setTextFormat(Qt::RichText);
    // Enter pressed without thought then keeps the list.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void FileArea::_add_files() {
    const QStringList files = _choose_files();
    if (!files.isEmpty()) _add_paths(files);
}

void FileArea::_add_folder() {
    const QString folder = _choose_folder();
    if (!folder.isEmpty()) _add_paths({folder});
}

void FileArea::_clear_files() {
    if (file_paths.isEmpty()) return;
    if (!_confirm_clear(int(file_paths.size()))) return;
    // The path list, the duplicate set and the rows are emptied together before the signal, so a
    // listener that calls get_files already sees the empty list. A path left in listed_ would be
    // refused as a duplicate when added again.
    file_paths.clear();
    listed_.clear();
    file_list->setRowCount(0);
    emit files_changed({});
    _update_stats();
}

void FileArea::_add_paths(const QStringList& paths) {
    // The window still handles events while a scan runs, so this can be entered a second time. The
    // new paths are only stored; the running call picks them up at its end.
    if (scanning_) {
        waiting_paths_ << paths;
        return;
    }
    core::ScanResult scan;
    {
        // The inner scope limits the busy cursor to the scan, so it is gone before the report box
        // opens.
        scanning_ = true;
        BusyCursor busy;
        // A folder's documents are each opened to see that they are documents: the
        // window keeps painting meanwhile and says what it is doing.
        const QString hint = drop_hint->text();
        drop_hint->setText(QStringLiteral("正在读取导入的文档…"));
        // The lambda writes to scan and reads paths by reference, and the result is used right
        // below, so this call must not return before the scan is done.
        run_while_painting([&] { scan = core::FileHandler::scan_files(paths, 1, output_dir_); });
        drop_hint->setText(hint);
        scanning_ = false;
    }

    int new_count = 0;
    int duplicate_count = 0;
    QStringList not_added;  // each path left out, with its reason
    const auto line = [](const QString& path, const QString& reason) {
        return QDir::toNativeSeparators(path) + QStringLiteral("：") + reason;
    };
    for (const QString& path : scan.valid) {
        // Paths are compared as exact strings. Since each new path enters the set at once, a path
        // that occurs twice within one scan is also listed only once.
        if (listed_.contains(path)) {
            ++duplicate_count;
            not_added << line(path, QStringLiteral("已在列表中"));
            continue;
        }
        listed_.insert(path);
        // The path goes to the end of file_paths just as its row goes to the end of the table,
        // which keeps index and row number equal.
        file_paths << path;
        _append_row(path);
        ++new_count;
    }
    int no_permission_count = 0;
    for (const core::SkippedPath& skipped : scan.skipped_paths) {
        if (skipped.reason == core::SkipReason::NoPermission) ++no_permission_count;
        not_added << line(skipped.path, core::skip_reason_words(skipped.reason, skipped.detail));
    }
    // Skipped paths without a permission problem count as invalid: 5 skipped with 2 unreadable
    // leaves 3.
    const qsizetype invalid_count = scan.skipped.size() - no_permission_count;

    emit files_changed(file_paths);
    // This writes a general hint, so it must run before the summary below replaces it. When there
    // is nothing to sum up, the general hint stays.
    _update_stats();

    // Only counts above zero are named. One new and one repeated file in a list that now holds 4
    // give "成功添加 1 个文件、跳过 1 个重复文件 | 共 4 个文件".
    QStringList parts;
    if (new_count) parts << QStringLiteral("成功添加 %1 个文件").arg(new_count);
    if (duplicate_count) parts << QStringLiteral("跳过 %1 个重复文件").arg(duplicate_count);
    if (no_permission_count) parts << QStringLiteral("跳过 %1 个无权读取的文件").arg(no_permission_count);
    if (invalid_count > 0) parts << QStringLiteral("跳过 %1 个无效文件").arg(invalid_count);
    if (!parts.isEmpty()) {
        drop_hint->setText(parts.join(QStringLiteral("、")) +
                           QStringLiteral(" | 共 %1 个文件").arg(file_paths.size()));
    }
    // What was left out and why stays at hand under the hint, and is shown once.
    drop_hint->setToolTip(not_added.join(QLatin1Char('\n')));
    if (!not_added.isEmpty()) _report_not_added(not_added);
    // The exchange empties the member before the next call starts, so that call scans the waiting
    // paths once and can collect newly arriving ones afresh. All batches that waited are scanned
    // together.
    if (!waiting_paths_.isEmpty()) _add_paths(std::exchange(waiting_paths_, {}));
}

void FileArea::_report_not_added(const QStringList& lines) {
    // Lives on the heap because open() returns at once, when a local box would already be
    // destroyed; WA_DeleteOnClose frees it once the user closes it.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("部分文件未导入"),
                                QStringLiteral("以下 %1 个文件未导入：\n\n").arg(lines.size()) +
                                    lines.join(QLatin1Char('\n')),
                                QMessageBox::Ok, window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    make_message_text_scroll(*box, 360);
    // Not waited for: the list is already updated, the box only tells.
    box->open();
}

void FileArea::_append_row(const QString& path) {
    const int row = file_list->rowCount();
    file_list->insertRow(row);
    // The order is that of the columns: set_status later rewrites column 2 and set_kind column 3,
    // which starts empty. The size is read once here and is not refreshed afterwards.
    const QStringList cells{QFileInfo(path).fileName(), _format_mib(_file_size(path)) + QStringLiteral("MB"),
                            QStringLiteral("待处理"), QString()};
    for (int column = 0; column < cells.size(); ++column) {
        auto* item = new QTableWidgetItem(cells[column]);
        item->setToolTip(path);
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        // The table takes ownership of the item.
        file_list->setItem(row, column, item);
    }
}

void FileArea::set_status(const QString& path, const QString& status, const QString& detail) {
    // indexOf gives -1 for an unknown path. The upper bound covers the moment in _add_paths when a
    // path is in file_paths but its row is not yet inserted.
    const int row = static_cast<int>(file_paths.indexOf(path));
    if (row < 0 || row >= file_list->rowCount()) return;
    QTableWidgetItem* item = file_list->item(row, 2);
    if (!item) return;
    item->setText(status);
    // Falling back to the path also clears the error text of an earlier outcome.
    item->setToolTip(detail.isEmpty() ? path : detail);
}

void FileArea::set_kind(const QString& path, const QString& kind, const QString& detail) {
    // Finds the row as set_status does, by the path's place in file_paths.
    const int row = static_cast<int>(file_paths.indexOf(path));
    if (row < 0 || row >= file_list->rowCount()) return;
    QTableWidgetItem* item = file_list->item(row, 3);
    if (!item) return;
    item->setText(kind);
    item->setToolTip(detail.isEmpty() ? path : detail);
}

void FileArea::reset_statuses() {
    // No detail is passed, so the tool tips return to the path as well. The kind column is left as
    // it is.
    for (const QString& path : file_paths) set_status(path, QStringLiteral("待处理"));
}

void FileArea::_update_stats() {
    const qsizetype count = file_paths.size();
    empty_label->setVisible(count == 0);
    stats_label->setVisible(count != 0);
    if (count == 0) {
        drop_hint->setText(INITIAL_HINT);
        stats_label->setText(QStringLiteral("共 0 个文件，总大小 0.00MB"));
        return;
    }
    qint64 total = 0;
    // Sizes are read from disk anew each time, so a listed file that has since been deleted adds 0
    // to the total but still counts as a file.
    for (const QString& path : file_paths) total += _file_size(path);
    drop_hint->setText(QStringLiteral("已导入 %1 个文件，可继续添加或拖入更多文档").arg(count));
    stats_label->setText(QStringLiteral("共 %1 个文件，总大小 %2MB").arg(count).arg(_format_mib(total)));
}

void FileArea::dragEnterEvent(QDragEnterEvent* event) {
    // Any URL is accepted while dragging; whether it is a local path is checked in dropEvent.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void FileArea::dragMoveEvent(QDragMoveEvent* event) {
    // Uses the same test as dragEnterEvent, so the answer does not change while the pointer moves
    // over the area.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void FileArea::dropEvent(QDropEvent* event) {
    // The paths are copied out now because the event and its data do not outlive this handler,
    // while the queued call runs later.
    const QStringList paths = _local_paths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Scanning opens every document: let the drag source (the desktop's file manager)
    // finish its drop first instead of waiting for the scan.
    QMetaObject::invokeMethod(this, [this, paths] { _add_paths(paths); }, Qt::QueuedConnection);
}

}  // namespace ui
