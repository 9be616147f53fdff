// The "文档合并" workspace: the list of documents to merge, in order, the merge options
// on four tabs, preview and start. The merge itself runs on a worker thread, so the
// window stays responsive; while it runs, a second run and changes of the list are
// blocked (their actions are disabled) and "取消合并" stops it at the next document.
#pragma once

#include "core/merge/merge_engine.h"

#include <QStringList>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QThread;
class QVBoxLayout;

namespace app {

class MainWindow;

class MergePage : public QWidget {
    Q_OBJECT
public:
    explicit MergePage(MainWindow* window);
    ~MergePage() override;

    static const QStringList& MERGE_PAGE_NUM_POSITIONS();
    static const QStringList& MERGE_TOC_PAGE_STYLES();
    static const QStringList& MERGE_TOC_INDENTS();
    static inline const QString PREVIEW_NAME = QStringLiteral("Fenmarq_文档合并预览.docx");

    // ---- State -----------------------------------------------------------------------
    QStringList merge_files;
    bool is_running() const { return running_; }

    // ---- Modal steps (tests replace them) ------------------------------------------------
    std::function<QStringList()> choose_files;
    std::function<QString()> choose_folder;
    std::function<QString(const QString& proposed)> choose_save_path;  // "" when cancelled

    // ---- Controls --------------------------------------------------------------------
    QTableWidget* file_table = nullptr;
    QLabel* status_label = nullptr;
    QProgressBar* progress_bar = nullptr;
    QLabel* percent_label = nullptr;
    QLabel* count_label = nullptr;
    QPushButton* btn_add_files = nullptr;
    QPushButton* btn_add_folder = nullptr;
    QPushButton* btn_clear = nullptr;
    QPushButton* btn_preview = nullptr;
    QPushButton* btn_start = nullptr;
    QPushButton* btn_cancel = nullptr;
    QPushButton* btn_reset = nullptr;
    QTabWidget* tabs = nullptr;
    // The file card and the option card: side by side in a wide window, one above the
    // other (scrolling up and down together) when the two would not fit.
    QFrame* file_card = nullptr;
    QFrame* options_card = nullptr;
    bool single_column() const;
    QComboBox* merge_mode_combo = nullptr;
    QStackedWidget* merge_mode_stack = nullptr;
    QCheckBox* chk_keep_format = nullptr;
    QCheckBox* chk_page_break = nullptr;
    QCheckBox* chk_blank_first_page = nullptr;
    QButtonGroup* header_footer_group = nullptr;
    QStackedWidget* header_footer_stack = nullptr;
    QFrame* header_panel = nullptr;
    QFrame* footer_panel = nullptr;
    QVBoxLayout* header_content_box = nullptr;
    QVBoxLayout* footer_content_box = nullptr;
    QComboBox* header_font = nullptr;
    QComboBox* header_size = nullptr;
    QComboBox* header_alignment = nullptr;
    QWidget* header_distance = nullptr;
    QComboBox* header_border = nullptr;
    QComboBox* footer_font = nullptr;
    QComboBox* footer_size = nullptr;
    QComboBox* footer_alignment = nullptr;
    QWidget* footer_distance = nullptr;
    QCheckBox* chk_first_page_different = nullptr;
    QCheckBox* chk_odd_even_different = nullptr;
    QButtonGroup* page_number_group = nullptr;
    QStackedWidget* page_number_stack = nullptr;
    QSpinBox* continuous_start = nullptr;
    QComboBox* continuous_format = nullptr;
    QSpinBox* independent_start = nullptr;
    QComboBox* independent_format = nullptr;
    QComboBox* front_format = nullptr;
    QLineEdit* front_start = nullptr;
    QComboBox* body_format = nullptr;
    QLineEdit* body_start = nullptr;
    QButtonGroup* toc_group = nullptr;
    QStackedWidget* toc_stack = nullptr;
    QComboBox* toc_levels = nullptr;
    QLineEdit* toc_title = nullptr;
    QCheckBox* chk_toc_page_break = nullptr;

    // ---- Operations ------------------------------------------------------------------
    void _merge_add_files();
    void _merge_add_folder();
    void _merge_add_paths(const QStringList& paths);
    void _merge_clear_files();
    void _refresh_merge_table();
    void _merge_open_source(int row);
    void _merge_move_file(int row, int offset);
    void _merge_remove_file(int row);
    void _merge_preview();
    void _merge_start();
    void _merge_cancel();
    void _merge_reset();
    bool _check_merge_ready();
    void _rebuild_merge_header_footer_content_fields();
    void _sync_merge_header_footer_controls();
    static QString _format_file_size(qint64 size);
    void _set_merge_status(const QString& text);
    void _update_merge_progress(int current, int total);
    // The options of a run, read from the controls.
    core::merge::MergeOptions merge_options() const;
    // What a run applied, one line each for the merge mode, headers and footers, page
    // numbers and contents, as the result box tells it.
    static QString _applied_options_text(const core::merge::MergeOptions& options);
    // The texts of the variable lines of a content box, in order.
    static QStringList content_lines(QVBoxLayout* box);

signals:
    // A run ended (succeeded, cancelled or failed).
    void merge_finished(bool success);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class FlowBox;
    FlowBox* content_box_ = nullptr;
    QWidget* header_box_ = nullptr;
    QFrame* drop_area_ = nullptr;
    static constexpr int FILE_CARD_MIN_WIDTH = 500;
    static constexpr int MODE_PANEL_WIDTH = 230;
    // Height the options card keeps when it stands below the file card.
    static constexpr int STACKED_OPTIONS_MIN_HEIGHT = 440;
    static constexpr int STACKED_DROP_HEIGHT = 56;
    // A page shorter than this leaves out its header.
    static constexpr int SHORT_PAGE_HEIGHT = 700;
    // The options card's frame and the tab pane's borders around a tab's scroll area.
    static constexpr int OPTIONS_CARD_CHROME = 8;
    int _side_by_side_width() const;
    QWidget* _create_merge_basic_tab();
    QWidget* _create_merge_header_footer_tab();
    QWidget* _create_merge_header_footer_unified_config();
    QWidget* _create_merge_page_number_tab();
    QWidget* _create_merge_toc_tab();
    QWidget* _create_merge_toc_auto_config();
    QWidget* _note_config(const QString& title, const QString& text);
    QFrame* _merge_panel(const QString& title, QVBoxLayout** layout = nullptr);
    QLayout* _merge_field(const QString& label, QWidget* widget);
    QComboBox* _merge_combo(const QStringList& values, const QString& current = {});
    QLineEdit* _merge_line(const QString& text);
    QWidget* _merge_unit_line(const QString& text, const QString& unit);
    QSpinBox* _merge_spin(int value);
    QWidget* _mode_tab(const QString& panel_title, const QStringList& options, int chosen, QButtonGroup** group,
                       QStackedWidget** stack, const QList<QWidget*>& pages);
    static core::merge::Length unit_value(QWidget* input);
    void _run_merge(const QString& output, bool preview);
    void _on_merge_done(const core::merge::MergeResult& result, bool preview);
    // The box that ends a run: where the result is, what was applied, and buttons that
    // open the result or its folder.
    void _show_merge_done(const QString& path);
    void _set_running(bool running);
    int _message(int icon, const QString& title, const QString& text);

    MainWindow* window_;
    bool running_ = false;
    std::shared_ptr<std::atomic_bool> cancel_;
    core::merge::MergeOptions run_options_;  // the options of the current or last run
    QThread* thread_ = nullptr;
};

}  // namespace app
