// The main window: a navigation rail on the left, a title bar with the workspace title
// and the theme button, and a stack with the three workspaces ("文件处理", "模板设置",
// "文档合并"). The file-processing workspace, its handlers and the bookkeeping of a
// batch run are members of this class too (built in file_processing_page.cpp).
//
// Interface thread only; the batch itself runs in a FormatWorker thread.
#pragma once

#include "core/caption_config.h"
#include "core/heading_config.h"
#include "core/pipeline.h"
#include "core/body_style_config.h"
#include "ui/theme.h"

#include <QList>
#include <QMainWindow>
#include <QMessageBox>
#include <QMap>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QAction;
class QButtonGroup;
class QCheckBox;
class QDialog;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTimer;

namespace body_style {
class BodyStyleBatchEditor;
}
namespace ui {
class CaptionSettings;
class CoverSettings;
class FileArea;
class HeaderFooterSettings;
class HeadingSettings;
class OfficialSettings;
class StyledComboBox;
class TocSettings;
}  // namespace ui

namespace app {

class FormatWorker;
class KindReader;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString APP_NAME = QStringLiteral("Fenmarq");
    static inline const QString VERSION = QStringLiteral("2.1.0");

    // Icons and images are loaded from `resource_dir` (the "resources" folder beside the
    // program when empty).
    explicit MainWindow(const QString& resource_dir = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // ---- State -------------------------------------------------------------------
    QString theme_mode;     // "system", "light" or "dark": the user's choice
    QString current_theme;  // the choice resolved to "light" or "dark"
    FormatWorker* worker = nullptr;  // the worker of the current (or last) run
    // Reads the kind of each imported file in the background for the file list.
    KindReader* kind_reader = nullptr;
    std::optional<body_style::BodyRangeConfig> body_range_config;
    std::optional<body_style::BodyStyleConfig> body_style_config;
    bool body_style_settings_applied = false;
    QList<core::ProcessResult> results;  // of the last run
    QString output_dir;                  // empty: beside each source file
    QString resource_dir;

    // ---- Frame -------------------------------------------------------------------
    QStackedWidget* workspace_stack = nullptr;
    QLabel* workspace_title_label = nullptr;
    QPushButton* theme_toggle_button = nullptr;
    QMenu* theme_menu = nullptr;
    QMap<QString, QAction*> theme_actions;  // mode → its menu action
    QButtonGroup* navigation_group = nullptr;
    QWidget* navigation_panel = nullptr;
    static constexpr int NAVIGATION_WIDTH = 180;
    static constexpr int NARROW_NAVIGATION_WIDTH = 132;
    static constexpr int NAVIGATION_BUTTON_INSET = 32;  // the rail's margins and the buttons' own
    // Below this window width the rail takes its narrow width.
    static constexpr int NARROW_WINDOW_WIDTH = 1100;
    QWidget* template_apply_page = nullptr;

    // ---- File-processing workspace -------------------------------------------------
    ui::FileArea* file_area = nullptr;
    QTabWidget* format_tabs = nullptr;
    ui::CoverSettings* cover_settings = nullptr;
    ui::HeadingSettings* heading_settings = nullptr;
    body_style::BodyStyleBatchEditor* body_style_editor = nullptr;
    ui::CaptionSettings* caption_settings = nullptr;
    ui::TocSettings* toc_settings = nullptr;
    ui::HeaderFooterSettings* header_footer_settings = nullptr;
    ui::OfficialSettings* official_settings = nullptr;
    // "文档类型": 自动识别 (each file as it is recognised) or the kind every file is
    // formatted as; the item's data is the kind's key, empty for 自动识别.
    ui::StyledComboBox* document_kind_combo = nullptr;
    QCheckBox* chk_cover = nullptr;
    QCheckBox* chk_heading = nullptr;
    QCheckBox* chk_body_style = nullptr;
    QCheckBox* chk_caption = nullptr;
    QCheckBox* chk_renumber = nullptr;
    QCheckBox* chk_preserve_page_breaks = nullptr;
    QCheckBox* chk_toc = nullptr;
    QCheckBox* chk_header_footer = nullptr;
    QCheckBox* chk_official = nullptr;
    QCheckBox* chk_save_new = nullptr;
    QLabel* label_output_dir = nullptr;
    QPushButton* btn_output_dir = nullptr;
    QLabel* label_status = nullptr;
    QProgressBar* progress_bar = nullptr;
    QPushButton* btn_preview = nullptr;
    QPushButton* btn_execute = nullptr;
    QPushButton* btn_cancel = nullptr;
    QPushButton* btn_save_preset = nullptr;     // "保存预设…"
    QPushButton* btn_load_preset = nullptr;     // "载入预设…"
    QPushButton* btn_reset_defaults = nullptr;  // "恢复默认"

    // ---- Modal steps ---------------------------------------------------------------
    // Every message box and dialog is run through `exec_dialog` (default: exec()), the
    // output-folder choice through `choose_directory` (default: the folder dialog;
    // empty when cancelled) and every program start through `launch` (default: a
    // detached QProcess with an argument list; false with the reason in `error`).
    // Tests replace them to answer without an event loop.
    std::function<int(QDialog&)> exec_dialog;
    std::function<QString(const QString& title)> choose_directory;
    std::function<bool(const QString& program, const QStringList& arguments, QString* error)> launch;
    // The preset file chosen to save to or to load (default: the file dialogs for
    // "*.json"; empty when cancelled).
    std::function<QString()> choose_preset_to_save;
    std::function<QString()> choose_preset_to_load;

    // ---- Frame operations ----------------------------------------------------------
    void _switch_workspace(int index);
    QFrame* _create_card(QWidget* parent = nullptr);
    QWidget* _create_section_header(const QString& icon_name, const QString& title,
                                    const QString& description);
    QPixmap _load_icon(const QString& name, int size = 20) const;
    void _apply_style();
    void _set_theme_mode(const QString& mode);
    void _on_system_color_scheme_changed(ui::ColorScheme scheme);
    void _update_theme_button();
    static QIcon _theme_icon(const QString& action, const QString& color = QStringLiteral("#FFFFFF"));

    // ---- File-processing operations -----------------------------------------------
    void _on_files_changed(const QStringList& files);
    // The kind chosen in "文档类型"; empty for 自动识别.
    std::optional<core::DocumentKind> forced_kind() const;
    void _select_output_dir();
    void _on_preview();
    void _on_execute();
    void _start_processing(const QStringList& files);
    void _on_cancel();
    void _open_file(const QString& path);
    void _open_file_location(const QString& path);
    // The default `launch`: starts `program` with `arguments` and returns at once (false
    // with the reason when it cannot start). When the program later ends with a failure
    // status, as the desktop's opener does when nothing can open the path (its last
    // argument), a warning box "打开失败" says so.
    bool start_opener(const QString& program, const QStringList& arguments, QString* error);
    // Lists the documents and folders named on the command line (or dropped on the
    // desktop entry): `arguments` without the program name. Options (starting with "-")
    // are left out until a "--"; relative paths are taken from the current folder.
    void open_paths(const QStringList& arguments);
    // ---- Settings that stay, and presets ------------------------------------------
    // The workspace's settings as a preset holds them (the JSON of fenmarq-batch
    // --config): every panel's record, the module switches, the option boxes, the kind
    // and the output folder. The body records are those the editor shows.
    core::FormatJob settings_job();
    // Shows a preset's settings in every panel and box (the body records become the
    // ones its "取消" returns to).
    void show_settings(const core::FormatJob& job);
    // Writes settings_job() as a preset file; false with the reason in `why`.
    bool save_preset(const QString& path, QString* why);
    // Reads a preset file and shows it; a file that cannot be read changes nothing and
    // gives the reason in `why`.
    bool load_preset(const QString& path, QString* why);
    // The last-used settings, kept in the settings store as a preset: written when the
    // window closes and when a run starts, shown again by the next window. A stored
    // value that cannot be read leaves the defaults.
    void save_last_settings();
    void restore_last_settings();
    void _on_save_preset();
    void _on_load_preset();
    // Asks first; then every panel shows the default preset.
    void _on_reset_defaults();

    // True from the start of a run until its end-of-run report was handled.
    bool is_processing() const { return processing_; }
    // The help box of F1: the workspaces, the keyboard shortcuts, where backups and
    // outputs go.
    static const QString HELP_TITLE;
    void show_help();

protected:
    void closeEvent(QCloseEvent* event) override;
    // A narrow window narrows the navigation rail, leaving the room to the workspace.
    void resizeEvent(QResizeEvent* event) override;

private:
    void _setup_ui();
    // The output folder (empty: beside each source) in the state, the file list and
    // the label.
    void _set_output_dir(const QString& folder);
    QWidget* _create_preset_buttons(QWidget* parent);
    QWidget* _create_navigation();
    QWidget* _create_app_title_bar();
    QWidget* _create_document_merge_page();

    QWidget* _create_file_processing_page();
    QWidget* _create_options_card();
    QWidget* _create_output_card();
    QWidget* _create_format_card(QWidget* parent = nullptr);
    QWidget* _create_status_bar();
    void _connect_option_boxes();
    void _sync_format_sections();
    void _on_heading_toggled(bool checked);
    void _on_caption_toggled(bool checked);
    void _on_progress(int current, int total, const QString& file_name);
    void _on_file_done(const QVariantMap& info);
    void _on_step_started(int current, int step_index, int step_count, const QString& step_key,
                          const QString& step_label);
    // The step of the file in progress in the status line and the progress bar.
    void _show_step();
    void _on_error(const QString& text);
    void _on_finished(const QList<core::ProcessResult>& run_results);
    void _release_worker();
    QString _build_summary() const;
    // "公文格式检查：3 处不合规范", or that nothing departed from the official layout.
    static QString _findings_text(int finding_count);

    // Shows a message box through exec_dialog; returns the standard button clicked
    // (QMessageBox::NoButton when none was).
    int _message(int icon, const QString& title, const QString& text, int buttons,
                 Qt::TextFormat format = Qt::PlainText);

    // Shows the end-of-run summary: a box that fits the screen (a long summary
    // scrolls inside it) and closes with Esc.
    // `icon` is a QMessageBox::Icon: the warning sign when files failed.
    void _show_summary(const QString& title, const QString& summary, const QString& first_output,
                       int icon = QMessageBox::Information);
    // The results of the last run that ran to their end (saved or failed), not those
    // stopped on request.
    int _finished_count() const;
    // The backup folders of the last run, in the order of their first file.
    QStringList _backup_folders() const;
    // A failed file's reason as the user reads it.
    static QString _failure_words(const core::ProcessResult& result);

    bool processing_ = false;
    bool cancelled_ = false;   // the current run was stopped by the user
    QStringList run_files_;    // the files of the current run, in order
    int done_count_ = 0;       // files of the current run reported done
    // The file in progress and the step it is in; the step is shown once the file has
    // taken longer than a moment (`step_timer_`), so quick files do not flicker.
    struct RunStep {
        int file = 0;  // position from 1
        int total = 0;
        QString name;
        int index = 0;  // 0: no step reported yet
        int count = 0;
        QString label;
        bool visible = false;
    };
    RunStep step_;
    QTimer* step_timer_ = nullptr;
    // Files whose kind a preview or a run has given: a background reading comes later
    // and says less (it knows nothing of a chosen kind), so it does not replace it.
    QSet<QString> kind_settled_;
    QSet<QString> kind_asked_;  // files handed to the background reader
};

}  // namespace app
