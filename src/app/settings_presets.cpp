// The file-processing workspace's settings as a preset: the last-used settings kept
// across restarts, presets saved and loaded as files (the JSON that fenmarq-batch
// --config reads), and "恢复默认".
#include "app/main_window.h"

#include "core/document_kind.h"
#include "core/preset.h"
#include "ui/body_style_editor.h"
#include "ui/caption_settings.h"
#include "ui/cover_settings.h"
#include "ui/header_footer_settings.h"
#include "ui/heading_settings.h"
#include "ui/official_settings.h"
#include "ui/styled_combo.h"
#include "ui/theme.h"
#include "ui/toc_settings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalBlocker>

namespace app {

namespace {

// The settings store's key of the last-used settings (a preset's JSON text).
const QString LAST_SETTINGS_KEY = QStringLiteral("fileProcessing/lastSettings");
const QString PRESET_FILTER = QStringLiteral("预设文件 (*.json)");

// Reads a preset's text over the defaults a preset without a key means to the batch
// command too; throws core::PresetError with the reason in the user's words.
core::FormatJob read_preset_text(const QByteArray& text) {
    // Parsing passes two gates: a syntax error is reported with its offset, and only then is the
    // document's shape tested. A text such as [1] is valid JSON, so it passes the first gate and
    // is turned away at the second as not being an object.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        throw core::PresetError(
            QStringLiteral("不是有效的 JSON（%1，位置 %2）").arg(error.errorString()).arg(error.offset));
    if (!doc.isObject()) throw core::PresetError(QStringLiteral("内容应为一个 JSON 对象"));
    // The base here is a plain FormatJob{}, whereas _on_reset_defaults shows core::default_job();
    // a changed default has to be considered in both places.
    return core::preset_from_json(doc.object(), core::FormatJob{});
}

// Why a file cannot be written or read, in the user's words where the reason is known.
QString write_problem(const QString& path, const QString& error) {
    // The folder is tested for existence first because isWritable() is also false for a missing
    // folder, which would then be reported as a lack of permission.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir()) return QStringLiteral("文件夹不存在");
    // The file's own permission counts only when it exists: for a new preset isWritable() on the
    // path is false although the folder accepts it.
    if (!folder.isWritable() || (QFileInfo::exists(path) && !QFileInfo(path).isWritable()))
        return QStringLiteral("没有写入权限");
    return error;
}

// The order of the tests matters: a missing file is not readable either, and a folder may well be
// readable, so both are ruled out before permissions are blamed. What remains is told in the
// device's own error text.
QString read_problem(const QString& path, const QString& error) {
    const QFileInfo info(path);
    if (!info.exists()) return QStringLiteral("文件不存在");
    if (info.isDir()) return QStringLiteral("这是一个文件夹");
    if (!info.isReadable()) return QStringLiteral("没有读取权限");
    return error;
}

}  // namespace

// Collects the state of the controls into one record, the counterpart of show_settings. Both the
// preset file and the last-used settings are made from it, so a new setting must be read here and
// shown there, or it is lost on the way.
core::FormatJob MainWindow::settings_job() {
    core::FormatJob job;
    job.heading_config = heading_settings->config();
    job.caption_config = caption_settings->config();
    job.header_footer_config = header_footer_settings->config();
    job.toc_config = toc_settings->config();
    job.cover_config = cover_settings->config();
    job.official_config = official_settings->config();
    job.body_range_config = body_style_editor->get_range_config();
    job.body_style_config = body_style_editor->get_style_config();
    // The switches are recorded apart from the configurations above, which are read whether or not
    // their part is on. A part switched off therefore keeps its details in a saved preset.
    job.apply_heading = chk_heading->isChecked();
    job.apply_body_style = chk_body_style->isChecked();
    job.apply_caption = chk_caption->isChecked();
    job.apply_header_footer = chk_header_footer->isChecked();
    job.apply_toc = chk_toc->isChecked();
    job.apply_cover = chk_cover->isChecked();
    job.apply_official = chk_official->isChecked();
    job.kind = forced_kind();
    job.renumber_captions = chk_renumber->isChecked();
    job.preserve_chapter_page_breaks = chk_preserve_page_breaks->isChecked();
    job.save_as_new = chk_save_new->isChecked();
    job.output_dir = output_dir;
    return job;
}

// Puts a whole record into the controls, for a loaded preset, the restored settings and the reset
// alike. Where signals are blocked, the slots that normally keep a box and its panel in step do
// not run, so that work is done here by hand.
void MainWindow::show_settings(const core::FormatJob& job) {
    const int kind_row = document_kind_combo->findData(job.kind ? core::kind_key(*job.kind) : QString());
    // findData gives -1 for a key the combo does not hold; the first row is taken then, since
    // index -1 would leave the combo without a selection.
    document_kind_combo->setCurrentIndex(kind_row < 0 ? 0 : kind_row);

    // Headings: a level the record leaves out is switched off. The box follows the
    // record's switch without switching every level on or off.
    {
        const QSignalBlocker blocker(heading_settings);
        // With a record that holds styles for levels 1 and 2 only, groups 1 and 2 are switched on
        // and 3 to 5 off. Going through all five clears what the previous settings left on.
        for (int level = 1; level <= 5; ++level)
            heading_settings->group(static_cast<core::HeadingLevel>(level))
                ->set_enabled(job.heading_config.get_style(static_cast<core::HeadingLevel>(level)).has_value());
        heading_settings->set_config(job.heading_config);
    }
    {
        const QSignalBlocker blocker(chk_heading);
        // Read after the levels are set, because the box needs both the record's switch and at
        // least one enabled level: apply_heading with no level at all leaves it unchecked.
        chk_heading->setChecked(job.apply_heading && heading_settings->is_any_enabled());
    }
    // The box's signal was blocked, so the panel is enabled or greyed out explicitly.
    heading_settings->setEnabled(chk_heading->isChecked());

    // Captions: the record has no switch per card, so the box switches them all.
    caption_settings->set_config(job.caption_config);
    {
        const QSignalBlocker blocker(chk_caption);
        chk_caption->setChecked(job.apply_caption);
    }
    // Called directly instead of through the box, so it runs exactly once, even when the box
    // already had this value and would have emitted no toggled signal.
    _on_caption_toggled(job.apply_caption);
    chk_renumber->setChecked(job.renumber_captions);

    // Panels switched as a whole: their box follows their own switch.
    const auto switched = [](QCheckBox* box, auto* panel, bool on) {
        // The panel is a generic parameter because the cover, contents, header and official panels
        // are different types that share only set_enabled by name.
        panel->set_enabled(on);
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    };
    // For each of these panels the configuration goes in first and the switch second, so the
    // record's apply flag has the last word on whether the panel is on.
    cover_settings->set_config(job.cover_config);
    switched(chk_cover, cover_settings, job.apply_cover);
    toc_settings->set_config(job.toc_config);
    switched(chk_toc, toc_settings, job.apply_toc);
    header_footer_settings->set_config(job.header_footer_config);
    switched(chk_header_footer, header_footer_settings, job.apply_header_footer);
    {
        // Shown and applied at once, without the "已应用" status of a user's 应用.
        const QSignalBlocker blocker(official_settings);
        official_settings->set_config(job.official_config);
        official_settings->apply();
    }
    switched(chk_official, official_settings, job.apply_official);

    // A record without a body range or style shows default-constructed ones, so nothing of the
    // previous settings stays in the editor.
    body_style_editor->set_applied_config({job.body_range_config.value_or(body_style::BodyRangeConfig{}),
                                           job.body_style_config.value_or(body_style::BodyStyleConfig{})});
    // This box is not blocked, but toggled is emitted only on a change; the editor is therefore
    // enabled or disabled explicitly as well.
    chk_body_style->setChecked(job.apply_body_style);
    body_style_editor->setEnabled(job.apply_body_style);

    // The cleaner keeps every page break, whatever a preset says: the box stays checked.
    chk_save_new->setChecked(job.save_as_new);
    _set_output_dir(job.output_dir);
}

// Writes through QSaveFile, which fills a temporary file and replaces the target only in commit().
// If any step fails, a preset already at that path stays as it was. The reason is set only on
// failure, and why may be null.
bool MainWindow::save_preset(const QString& path, QString* why) {
    QSaveFile file(path);
    const QByteArray text = QJsonDocument(core::preset_to_json(settings_job())).toJson(QJsonDocument::Indented);
    // A short write counts as a failure too; returning before commit() discards the temporary
    // file.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        if (why) *why = write_problem(path, file.errorString());
        return false;
    }
    return true;
}

// The controls are touched only after the file has been read and parsed in full. The failure
// message in _on_load_preset, which says that the current settings are unchanged, depends on this
// order.
bool MainWindow::load_preset(const QString& path, QString* why) {
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        if (why) *why = read_problem(path, file.errorString());
        return false;
    }
    core::FormatJob job;
    try {
        job = read_preset_text(file.readAll());
    } catch (const core::PresetError& e) {
        if (why) *why = e.message();
        return false;
    }
    // A relative output folder is taken from the preset's own folder.
    if (!job.output_dir.isEmpty())
        job.output_dir = QDir::cleanPath(QFileInfo(path).absoluteDir().absoluteFilePath(job.output_dir));
    // By now an output folder "../out" in a preset at /a/b/p.json has become /a/out. An absolute
    // folder keeps its place, and an empty one stays empty instead of turning into the preset's
    // own folder.
    show_settings(job);
    return true;
}

void MainWindow::save_last_settings() {
    ui::save_setting(LAST_SETTINGS_KEY,
                     QString::fromUtf8(QJsonDocument(core::preset_to_json(settings_job())).toJson(QJsonDocument::Compact)));
}

void MainWindow::restore_last_settings() {
    const QVariant stored = ui::saved_setting(LAST_SETTINGS_KEY);
    // Nothing has been stored yet, as on a first start: the controls keep their initial values.
    if (!stored.isValid()) return;
    core::FormatJob job;
    try {
        job = read_preset_text(stored.toString().toUtf8());
    } catch (const core::PresetError& e) {
        // Left by another version, or damaged: the window starts with its defaults.
        qWarning("Fenmarq: the last settings cannot be read (%s); the defaults are used.", qUtf8Printable(e.message()));
        return;
    }
    // A folder that has gone since: results go beside their sources again.
    if (!job.output_dir.isEmpty() && !QFileInfo(job.output_dir).isDir()) job.output_dir.clear();
    show_settings(job);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing the window is the only point in this code where the last settings are stored, so a
    // process that ends without a close event keeps the older ones.
    save_last_settings();
    QMainWindow::closeEvent(event);
}

void MainWindow::_on_save_preset() {
    QString path = choose_preset_to_save();
    if (path.isEmpty()) return;
    // A name typed as "thesis" becomes "thesis.json"; one that already has a suffix, such as
    // "thesis.txt", is kept.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".json");
    QString why;
    if (save_preset(path, &why)) {
        label_status->setText(QStringLiteral("预设已保存：%1").arg(QDir::toNativeSeparators(path)));
        return;
    }
    _message(QMessageBox::Warning, QStringLiteral("保存预设失败"),
             QStringLiteral("无法保存预设文件“%1”：%2").arg(QDir::toNativeSeparators(path), why), QMessageBox::Ok);
}

void MainWindow::_on_load_preset() {
    const QString path = choose_preset_to_load();
    if (path.isEmpty()) return;
    QString why;
    if (load_preset(path, &why)) {
        label_status->setText(QStringLiteral("已载入预设：%1").arg(QFileInfo(path).fileName()));
        return;
    }
    _message(QMessageBox::Warning, QStringLiteral("载入预设失败"),
             QStringLiteral("无法载入预设文件“%1”：%2\n当前设置没有改变。").arg(QDir::toNativeSeparators(path), why),
             QMessageBox::Ok);
}

void MainWindow::_on_reset_defaults() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("恢复默认"),
                    QStringLiteral("将“文件处理”的全部设置（各格式选项卡、处理选项和输出目录）恢复为默认值。\n"
                                   "当前设置不会保留，是否继续？"),
                    QMessageBox::NoButton, this);
    QPushButton* reset = box.addButton(QStringLiteral("恢复默认"), QMessageBox::AcceptRole);
    QPushButton* keep = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    // Enter and Esc both land on the cancel button, so the settings are discarded only by a
    // deliberate click.
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    exec_dialog(box);
    if (box.clickedButton() != reset) return;
    // The reset takes the same way as a loaded preset and so covers the output folder too. The
    // stored last settings change only when the window closes.
    show_settings(core::default_job());
    label_status->setText(QStringLiteral("已恢复默认设置。"));
}

// Builds the row of buttons and returns it for the caller to place. The buttons are children of
// the row, and the row of the given parent, so Qt deletes them together.
QWidget* MainWindow::_create_preset_buttons(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const auto add = [&](const QString& text, const char* name, const QString& tip) {
        auto* button = new QPushButton(text, row);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(tip);
        layout->addWidget(button);
        return button;
    };
    btn_save_preset = add(QStringLiteral("保存预设…"), "btn_save_preset",
                          QStringLiteral("把当前全部设置保存为预设文件（JSON，也可用于 fenmarq-batch --config）。"));
    btn_load_preset = add(QStringLiteral("载入预设…"), "btn_load_preset",
                          QStringLiteral("从预设文件载入全部设置（也可载入 fenmarq-batch --print-default-config 的输出）。"));
    btn_reset_defaults = add(QStringLiteral("恢复默认"), "btn_reset_defaults",
                             QStringLiteral("把全部设置恢复为默认值（先询问）。"));
    // The file dialogs sit behind assignable members that the two handlers call, an empty path
    // meaning cancelled. A replacement has to be assigned after this method has run, since it
    // would be overwritten here.
    choose_preset_to_save = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("保存预设"), QString(), PRESET_FILTER);
    };
    choose_preset_to_load = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("载入预设"), QString(), PRESET_FILTER);
    };
    connect(btn_save_preset, &QPushButton::clicked, this, &MainWindow::_on_save_preset);
    connect(btn_load_preset, &QPushButton::clicked, this, &MainWindow::_on_load_preset);
    connect(btn_reset_defaults, &QPushButton::clicked, this, &MainWindow::_on_reset_defaults);
    return row;
}

}  // namespace app
