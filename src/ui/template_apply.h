// The "模板设置" workspace: pick a template (a Word document or a rules text) and a
// target document, see the formatting values the template gives, and write a formatted
// copy of the target beside it, as a preview or to a chosen path. The template engine
// does the work (core/template); formatting runs on a worker thread so that the window
// stays responsive on a long thesis.
#pragma once

#include "core/template/template_data.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

namespace ui {

class TocSettings;

class TemplateApplyPage : public QWidget {
    Q_OBJECT

public:
    // `toc_settings` is accepted for the main window's sake and not used.
    explicit TemplateApplyPage(TocSettings* toc_settings = nullptr, const QString& resource_dir = {}, QWidget* parent = nullptr);

    // (absolute path with links resolved, SHA-256 of the content in lower-case hex);
    // none when the file cannot be read.
    using FileIdentity = std::pair<QString, QString>;
    static std::optional<FileIdentity> _file_identity(const QString& path);
    // "读取完成：文件大小 2.0 KB" / "… 1.5 MB"; "读取完成" when the size is unknown.
    static QString _file_status(const QString& path);

    // The steps behind the buttons, callable with a path instead of a dialog. The
    // template is read on a thread of its own while the window paints; the page's
    // controls are disabled and its status says "正在读取模板…" meanwhile. Returns when
    // the template is read.
    void load_template_file(const QString& path);
    void load_document_file(const QString& path);
    // Applies the template to the chosen document and writes `output`; `done` runs on
    // the interface thread with the outcome. Returns false when not ready or busy.
    bool _create_formatted_document(const QString& output, std::function<void(bool)> done = {});
    bool _can_process();
    void _restart();
    bool is_busy() const { return busy_; }
    bool is_loading() const { return loading_; }

    // Every message box is run through `exec_dialog` (default: exec()) and the preview
    // is opened through `open_url` (default: the desktop's opener), so that tests can
    // answer and record them.
    std::function<int(QDialog&)> exec_dialog;
    std::function<bool(const QUrl&)> open_url;
    // The path the user chooses to export to, given the proposed one ("" cancels);
    // default: a save dialog.
    std::function<QString(const QString&)> choose_save_path;
    // Reads a template file (default: core::tmpl::load_template); runs on the loading thread.
    std::function<core::tmpl::TemplateData(const QString&)> template_loader;

    core::tmpl::TemplateData template_data;
    std::optional<FileIdentity> template_file_identity;
    std::optional<FileIdentity> document_file_identity;
    QString resource_dir;

    QLineEdit* template_path_field = nullptr;
    QLabel* template_status = nullptr;
    QLineEdit* document_path_field = nullptr;
    QLabel* document_status = nullptr;
    QFrame* information_card = nullptr;
    // "⌃" folds the card's boxes away, "⌄" shows them again; the choice holds when the
    // card is rebuilt for another template.
    QToolButton* information_toggle = nullptr;
    void set_information_folded(bool folded);
    bool information_folded() const { return information_folded_; }
    QLabel* action_status = nullptr;
    QPushButton* apply_button = nullptr;
    QPushButton* preview_button = nullptr;
    QPushButton* export_button = nullptr;
    QPushButton* restart_button = nullptr;
    QPushButton* template_button = nullptr;
    QPushButton* document_button = nullptr;

signals:
    // A formatting run ended (true: the output was written).
    void formatting_finished(bool ok);

private:
    bool information_folded_ = false;
    QWidget* information_boxes_ = nullptr;
    void _setup_ui();
    QWidget* _header();
    QFrame* _import_card();
    QFrame* _file_picker(const QString& title, const QString& action, bool is_template);
    QFrame* _information_card();
    QFrame* _info_box(const QString& title, const QString& icon, QVBoxLayout** content);
    QWidget* _pairs(const std::vector<std::pair<QString, QString>>& pairs);
    QFrame* _cover_box();
    QFrame* _toc_box();
    QFrame* _heading_box();
    QFrame* _body_box();
    QFrame* _caption_box();
    QFrame* _header_footer_box();
    QFrame* _actions_card();
    QWidget* _icon_title(const QString& title, const QString& icon);
    QLabel* _label(const QString& text, const QString& name = {});
    QFrame* _card(const QString& name = {});
    QPushButton* _action_button(const QString& title, const QString& note, bool primary);
    void _refresh_information_card();
    void _set_status(QLabel* label, const QString& text, const QString& status);
    void _set_busy(bool busy);
    void _update_enabled();
    void _show_box(bool warning, const QString& title, const QString& text);

    void _show_help();
    void _choose_template();
    void _choose_document();
    void _apply_template();
    void _preview_document();
    void _download_document();

    QVBoxLayout* page_layout_ = nullptr;
    bool busy_ = false;
    bool loading_ = false;
    // The document the last apply (or export) wrote from the current template and
    // target: "下载排版后文档" saves this one rather than formatting a second copy. Emptied
    // when another template or target is chosen and on restart.
    QString last_output_;
};

}  // namespace ui
