// The file-import area of the file-processing workspace: three buttons (add files,
// add a folder, clear), a hint line that reports what the last addition did, a table
// of the imported documents (name, size, status, kind once known) and a statistics line. Files and
// folders can also be dragged onto it from the desktop.
//
// Every addition goes through FileHandler::scan_files, so only documents that open
// are listed; each path is listed once, in the order of its first addition. The list
// grows by additions and empties only through "清空列表" after a confirmation.
#pragma once

#include <QSet>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

namespace ui {

class FileArea : public QWidget {
    Q_OBJECT
public:
    explicit FileArea(QWidget* parent = nullptr);

    // A copy of the listed document paths, in order.
    QStringList get_files() const;
    // "添加文件" and "添加文件夹" as if their buttons were pressed (the window's shortcuts).
    void choose_and_add_files();
    void choose_and_add_folder();
    // Adds files and folders as a drop would (paths given on the command line).
    void add_paths(const QStringList& paths) { _add_paths(paths); }
    // Shows a file's outcome in its "状态" cell ("待处理", "处理中", "成功", "失败",
    // "已跳过"); `detail` becomes the cell's tool tip (the error of a failed file),
    // the path when empty. Unknown paths are ignored.
    void set_status(const QString& path, const QString& status, const QString& detail = {});
    // Shows a file's document kind in its "类型" cell ("论文", "公文", …) with `detail`
    // (how the kind was decided) as the cell's tool tip. Unknown paths are ignored.
    void set_kind(const QString& path, const QString& kind, const QString& detail = {});
    // Every listed file back to "待处理".
    void reset_statuses();
    // The folder results are saved in ("" beside the sources): folder scans pass over it.
    void set_output_dir(const QString& folder) { output_dir_ = folder; }

signals:
    // The whole list after every addition attempt (even when nothing was added), and
    // an empty list after clearing.
    void files_changed(const QStringList& files);

protected:
    // The dialogs, overridable so that the area can be driven without a real dialog.
    // The files chosen in "选择 Word 文档" (empty when cancelled).
    virtual QStringList _choose_files();
    // The folder chosen in "选择文件夹" (empty when cancelled).
    virtual QString _choose_folder();
    // Asks "确认清空" for `count` files; true only for Yes.
    virtual bool _confirm_clear(int count);
    // Tells which paths of an addition were not listed, one "path：reason" line each
    // (already listed, not a .docx, encrypted, damaged, no permission to read, …), in a
    // box that does not hold up the window.
    virtual void _report_not_added(const QStringList& lines);

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void _add_files();
    void _add_folder();
    void _clear_files();
    // Scans `paths`, appends the new valid documents, tells the owner and reports
    // what was added and skipped in the hint line.
    void _add_paths(const QStringList& paths);
    void _append_row(const QString& path);
    // Empty label, statistics line and hint line from the current list.
    void _update_stats();

    static constexpr int ROW_HEIGHT = 30;
    static constexpr int VISIBLE_ROWS = 5;

    QStringList file_paths;
    QSet<QString> listed_;  // the same paths, for the duplicate check
    QString output_dir_;
    // While a scan runs, paths that arrive (a queued drop) wait here for the next one.
    bool scanning_ = false;
    QStringList waiting_paths_;

    QPushButton* btn_add_files = nullptr;
    QPushButton* btn_add_folder = nullptr;
    QPushButton* btn_clear = nullptr;
    QLabel* drop_hint = nullptr;
    QTableWidget* file_list = nullptr;
    QLabel* empty_label = nullptr;
    QLabel* stats_label = nullptr;
};

}  // namespace ui
