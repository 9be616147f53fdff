/*
 * Runs the page where a user picks a template and a Word document, shows the formats found in the
 * template and writes a formatted copy of the document. The load methods fill template_data, the
 * path fields and the file identities; the apply, preview and download actions check these through
 * _can_process and pass the work to _create_formatted_document, which formats on a thread and
 * reports through a callback on the page's thread. last_output_ carries the result of an apply or
 * export over to a later download, and loading another file drops it. The information card copies
 * template_data into labels when it is built, so a change of template means building it anew.
 */
#include "ui/template_apply.h"

#include "core/template/template_apply.h"
#include "ui/background.h"
#include "docx/document.h"
#include "docx/errors.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QSaveFile>
#include <QScrollArea>
#include <QStyle>
#include <QThread>
#include <QToolButton>
#include <QUrl>
#include <memory>

namespace ui {

namespace {

const QString INITIAL_NOTE = QStringLiteral("ⓘ  应用模板不会修改原始文件，将基于原文档生成新文件");
const QString REPEATED = QStringLiteral("文件已导入，无需重复选择");
// Shown as a warning, not an error: the template was read without a failure, but
// _has_effective_template_config found nothing in it to apply.
const QString UNUSABLE = QStringLiteral("当前模板未检测到可识别格式信息");
// One text for whatever stops the formatting; the worker thread keeps no reason, just a success
// flag.
const QString FAILED = QStringLiteral("文档排版失败，请检查目标文档是否可正常打开");
const QString LOADING = QStringLiteral("正在读取模板…");

}  // namespace

TemplateApplyPage::TemplateApplyPage(TocSettings* /*toc_settings*/, const QString& resources, QWidget* parent)
    : QWidget(parent), resource_dir(resources) {
    // The folder has to be settled before _setup_ui, because the cards load their icons from it
    // while they are being built.
    if (resource_dir.isEmpty()) resource_dir = QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("resources"));
    _setup_ui();
}

// ---- files ----------------------------------------------------------------------------

std::optional<TemplateApplyPage::FileIdentity> TemplateApplyPage::_file_identity(const QString& path) {
    // An identity is the resolved path together with the SHA-256 of the content, so a file edited
    // since it was loaded gets a different one although its path is the same. The whole file is
    // read for this. A file that cannot be opened or read has no identity, and the callers then
    // skip the test for a repeated choice.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) return std::nullopt;
    // The canonical path resolves links and relative parts, so two ways of naming one file agree.
    // It comes back empty when the path cannot be resolved, and the absolute path stands in.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return FileIdentity{canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical,
                        QString::fromLatin1(hash.result().toHex())};
}

// Gives the text for the status line after a successful load. From 1048576 bytes on the size is in
// MB, below that in KB, with one decimal: 1572864 bytes read as "1.5 MB", 1536 bytes as "1.5 KB",
// and 1048575 bytes still as "1024.0 KB".
QString TemplateApplyPage::_file_status(const QString& path) {
    const QFileInfo info(path);
    // With no file at the path there is no size to tell, so the text stops before it.
    if (!info.exists()) return QStringLiteral("读取完成");
    const qint64 bytes = info.size();
    if (bytes >= 1048576)
        return QStringLiteral("读取完成：文件大小 %1 MB").arg(QString::number(bytes / 1048576.0, 'f', 1));
    return QStringLiteral("读取完成：文件大小 %1 KB").arg(QString::number(bytes / 1024.0, 'f', 1));
}

// The stylesheet picks the label's colour by its "status" property. Qt does not re-evaluate such
// selectors when a dynamic property changes, so the label is unpolished and polished again;
// without that the text would change but keep the look of the earlier status.
void TemplateApplyPage::_set_status(QLabel* label, const QString& text, const QString& status) {
    label->setText(text);
    label->setProperty("status", status);
    label->style()->unpolish(label);
    label->style()->polish(label);
}

void TemplateApplyPage::load_template_file(const QString& path) {
    // The window goes on handling events while a template is read, so a second call can arrive
    // before the first has ended. It is dropped, not queued.
    if (loading_) return;
    // The file is hashed and read on a thread of its own (a large template takes a
    // noticeable time); the window paints meanwhile and the page takes no input.
    std::optional<FileIdentity> identity;
    // The work below fills these locals by reference and the code after it reads them, so it
    // depends on run_while_painting returning only when the work is over.
    bool repeated = false;
    core::tmpl::TemplateData loaded;
    std::exception_ptr error;
    // The worker compares against this copy and so does not touch the member from its own thread.
    const std::optional<FileIdentity> current = template_file_identity;
    // A template_loader set on the page replaces the core reader. Either one runs inside the
    // background work, so it must not touch widgets.
    const auto loader = template_loader ? template_loader : [](const QString& p) { return core::tmpl::load_template(p); };
    loading_ = true;
    _update_enabled();
    _set_status(template_status, LOADING, QStringLiteral("normal"));
    run_while_painting([&] {
        identity = _file_identity(path);
        // The same file with the same content is not parsed again. Without an identity the loader
        // is still called, so that its own error can say why the file cannot be read.
        if (identity && current && *identity == *current) {
            repeated = true;
            return;
        }
        try {
            loaded = loader(path);
        } catch (...) {
            // An exception cannot cross from one thread to another by itself. It is stored here
            // and thrown again below, where the widgets may be used.
            error = std::current_exception();
        }
    });
    // Input is given back before any message box opens, and on each path out of the load:
    // repeated, unusable, failed or loaded.
    loading_ = false;
    _update_enabled();
    if (repeated) {
        _show_box(false, QStringLiteral("提示"), REPEATED);
        _set_status(template_status, REPEATED, QStringLiteral("normal"));
        return;
    }
    // The earlier result was made with the previous template, so a download must not offer it any
    // longer. This comes after the check for a repeated choice, which leaves the result in place.
    last_output_.clear();
    try {
        if (error) std::rethrow_exception(error);
        core::tmpl::TemplateData data = std::move(loaded);
        // The path and the identity are stored before the content is judged. A template without
        // usable formats therefore stays named in its field, and choosing it again unchanged gives
        // the notice for a repeated file.
        template_path_field->setText(path);
        template_file_identity = identity;
        if (!core::tmpl::_has_effective_template_config(data)) {
            // With the data empty, _can_process refuses the actions until a usable template is
            // loaded.
            template_data.clear();
            _set_status(template_status, UNUSABLE, QStringLiteral("warning"));
        } else {
            template_data = std::move(data);
            _set_status(template_status, _file_status(path), QStringLiteral("normal"));
        }
    } catch (...) {
        // Why it failed is said, in the status line and in a box.
        QString why;
        // Throwing the current exception again lets its type choose the wording. std::bad_alloc
        // derives from std::exception, so its handler has to stand before the general one or it
        // would never be reached.
        try {
            throw;
        } catch (const core::tmpl::TemplateError& e) {
            why = QString::fromUtf8(e.what());
        } catch (const std::bad_alloc&) {
            why = QStringLiteral("内存不足");
        } catch (const std::exception& e) {
            why = QString::fromUtf8(e.what());
        } catch (...) {
            why = QStringLiteral("未知错误");
        }
        template_data.clear();
        // Without an identity the same file can be tried again at once, instead of being turned
        // away as already imported.
        template_file_identity.reset();
        _set_status(template_status, QStringLiteral("模板读取失败：") + why, QStringLiteral("error"));
        _show_box(true, QStringLiteral("模板读取失败"),
                  QStringLiteral("无法读取模板 %1：\n%2").arg(QFileInfo(path).fileName(), why));
    }
    // Reached after success, a warning and a failure alike, since all three change template_data.
    // The labels on the card hold copies of the values and would otherwise go on showing the
    // previous template.
    _refresh_information_card();
}

// Unlike a template, the document is hashed and opened directly in this call. It is opened only as
// a test: the result is thrown away, and the worker reads the file again by its path when
// formatting starts.
void TemplateApplyPage::load_document_file(const QString& path) {
    const auto identity = _file_identity(path);
    if (identity && document_file_identity && *identity == *document_file_identity) {
        _show_box(false, QStringLiteral("提示"), REPEATED);
        _set_status(document_status, REPEATED, QStringLiteral("normal"));
        return;
    }
    // Cleared before the test, so a document that fails to open also ends the offer of the earlier
    // result.
    last_output_.clear();
    bool opens = false;
    try {
        // A null result and a thrown std::exception both count as a document that does not open.
        opens = docx::Document::open(path) != nullptr;
    } catch (const std::exception&) {
        opens = false;
    }
    if (!opens) {
        const QString message = QStringLiteral("文档已损坏或格式不受支持");
        _show_box(true, QStringLiteral("提示"), message);
        _set_status(document_status, message, QStringLiteral("error"));
        // The previous document is given up too: with the field empty, _can_process asks for a
        // document, and with no identity the same file can be chosen again after it has been
        // repaired.
        document_path_field->clear();
        document_file_identity.reset();
        return;
    }
    document_path_field->setText(path);
    document_file_identity = identity;
    _set_status(document_status, _file_status(path), QStringLiteral("normal"));
}

void TemplateApplyPage::_choose_template() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("选择模板文档"), QString(),
                                                      QStringLiteral("模板文件 (*.docx *.txt);;Word 文档 (*.docx);;Text 文本 (*.txt)"));
    // Cancelling the dialog gives an empty path, which leaves the page as it was.
    if (!path.isEmpty()) load_template_file(path);
}

void TemplateApplyPage::_choose_document() {
    // The second filter lets the user pick a file of any type. The trial opening in
    // load_document_file and the extension test in _can_process deal with what does not fit.
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("选择目标文档"), QString(),
                                                      QStringLiteral("Word 文档 (*.docx);;所有文件 (*)"));
    if (!path.isEmpty()) load_document_file(path);
}

// ---- actions --------------------------------------------------------------------------

bool TemplateApplyPage::_can_process() {
    // The conditions are tested in the order in which the user meets them, and the first one that
    // fails supplies the message; an empty message means ready. The extension is compared without
    // regard to case, so "report.DOCX" passes. Whether a run is already going on is not asked here
    // but in _create_formatted_document.
    QString message;
    if (template_data.isEmpty()) message = QStringLiteral("请先选择并成功解析模板");
    else if (document_path_field->text().isEmpty()) message = QStringLiteral("请先选择需要排版的 Word 文档");
    else if (!document_path_field->text().endsWith(QStringLiteral(".docx"), Qt::CaseInsensitive))
        message = QStringLiteral("目标文档仅支持 .docx 格式");
    if (message.isEmpty()) return true;
    action_status->setText(message);
    return false;
}

// busy_ (a document is being formatted) and loading_ (a template is being read) are separate flags
// joined in _update_enabled. The file buttons stay usable during formatting, so both can be true
// at once; the end of one must not enable the actions while the other lasts.
void TemplateApplyPage::_set_busy(bool busy) {
    busy_ = busy;
    _update_enabled();
}

void TemplateApplyPage::_update_enabled() {
    // While a template loads nothing on the page can be used; while a document is
    // formatted, the actions wait for it.
    for (QPushButton* b : {apply_button, preview_button, export_button, restart_button}) b->setEnabled(!busy_ && !loading_);
    for (QPushButton* b : {template_button, document_button}) b->setEnabled(!loading_);
}

// Returns whether the work was started, not whether it succeeded: the outcome goes to `done` and
// then to formatting_finished. When a run is already going on it returns false and `done` is not
// called.
bool TemplateApplyPage::_create_formatted_document(const QString& output, std::function<void(bool)> done) {
    if (busy_) return false;
    const QString target = document_path_field->text();
    const core::tmpl::TemplateData data = template_data;
    // The flag and the notice are shared by the worker, which writes them, and the finished
    // handler, which reads them after the worker has ended, so they need no lock. Shared ownership
    // keeps them alive whichever of the two is destroyed last.
    auto ok = std::make_shared<bool>(false);
    auto notice = std::make_shared<QString>();
    _set_busy(true);
    action_status->setText(QStringLiteral("正在排版，请稍候…"));
    // The document is read, formatted and written on a thread of its own; it touches
    // only its own copies of the paths and the data.
    QThread* thread = QThread::create([target, output, data, ok, notice] {
        // Every exception is turned into a false flag, because one that left the thread's function
        // would end the program.
        try {
            *notice = core::tmpl::_left_alone_notice(core::tmpl::apply_template_file(target, output, data));
            *ok = true;
        } catch (...) {
            *ok = false;
        }
    });
    // With the page as context the handler runs on the page's thread, where widgets may be used,
    // and is dropped if the page is destroyed first. The order matters: the actions are enabled,
    // `done` writes its own status text, the notice is appended to that text, and the signal goes
    // out last, when the page shows the final state.
    connect(thread, &QThread::finished, this, [this, ok, notice, done = std::move(done)] {
        _set_busy(false);
        if (!*ok) action_status->setText(FAILED);
        if (done) done(*ok);
        // Paragraphs left as they were are said after what was done.
        if (*ok && !notice->isEmpty()) action_status->setText(action_status->text() + QStringLiteral("；") + *notice);
        emit formatting_finished(*ok);
    });
    // The thread object has no parent, so it is set to delete itself once it has finished.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return true;
}

// The result goes to a free path that _available_output_path derives from the document's path.
// last_output_ is set only when the run succeeds, so a download never proposes a file from a
// failed apply.
void TemplateApplyPage::_apply_template() {
    if (!_can_process()) return;
    const QString output = core::tmpl::_available_output_path(document_path_field->text());
    _create_formatted_document(output, [this, output](bool ok) {
        if (!ok) return;
        last_output_ = output;
        action_status->setText(QStringLiteral("已生成排版文档：") + QFileInfo(output).fileName());
    });
}

void TemplateApplyPage::_preview_document() {
    if (!_can_process()) return;
    // The preview goes to the temporary folder under a name made from the document's:
    // "thesis.v2.docx" becomes "thesis.v2_template_preview.docx", since completeBaseName cuts only
    // the last suffix. last_output_ is not set, so a later download does not take the preview for
    // the result.
    const QString output = QDir(QDir::tempPath())
                               .filePath(QFileInfo(document_path_field->text()).completeBaseName() +
                                         QStringLiteral("_template_preview.docx"));
    _create_formatted_document(output, [this, output](bool ok) {
        if (!ok) return;
        const QUrl url = QUrl::fromLocalFile(output);
        // An open_url set on the page replaces the desktop service. Either way a false return
        // means the document could not be shown, not that formatting failed.
        if (open_url ? open_url(url) : QDesktopServices::openUrl(url)) {
            action_status->setText(QStringLiteral("已打开排版预览文档"));
            return;
        }
        // The preview was made; only the desktop could not show it.
        action_status->setText(QStringLiteral("预览文档已生成，但系统无法打开它"));
        _show_box(true, QStringLiteral("打开失败"),
                  QStringLiteral("系统没有可以打开 Word 文档的程序，无法显示预览。预览文档已保存在：\n") +
                      QDir::toNativeSeparators(output));
    });
}

void TemplateApplyPage::_download_document() {
    if (!_can_process()) return;
    // After an apply the document it wrote is the result: the dialog proposes it, and
    // it is saved where the user chooses instead of being formatted a second time.
    const bool have_result = !last_output_.isEmpty() && QFileInfo::exists(last_output_);
    // If the earlier result has been deleted or moved since, have_result is false, and the
    // download formats the document again under a newly proposed name.
    const QString proposed = have_result ? last_output_ : core::tmpl::_available_output_path(document_path_field->text());
    QString output = choose_save_path ? choose_save_path(proposed)
                                      : QFileDialog::getSaveFileName(this, QStringLiteral("导出排版后文档"), proposed,
                                                                     QStringLiteral("Word 文档 (*.docx)"));
    if (output.isEmpty()) return;
    // A name typed without the extension gets it here, before the path is compared with the
    // source: "result" becomes "result.docx", and "result.DOCX" stays as it is.
    if (!output.endsWith(QStringLiteral(".docx"), Qt::CaseInsensitive)) output += QStringLiteral(".docx");
    // Never over the target itself: the source stays as it is.
    if (QFileInfo(output).absoluteFilePath() == QFileInfo(document_path_field->text()).absoluteFilePath()) {
        action_status->setText(QStringLiteral("导出文件不能覆盖原始文档，请换一个文件名"));
        return;
    }
    const QString exported = QStringLiteral("已导出排版文档：") + QFileInfo(output).fileName();
    if (have_result) {
        const QFileInfo from(last_output_), to(output);
        // Copying is skipped when the user accepts the proposed path, as the file is already
        // there. The canonical paths also catch a destination that is a link to the same file;
        // they are compared only if the destination exists, because a missing file has an empty
        // canonical path.
        if (from.absoluteFilePath() != to.absoluteFilePath() &&
            (to.canonicalFilePath().isEmpty() || from.canonicalFilePath() != to.canonicalFilePath())) {
            // Written whole beside the destination and then put in its place: a failed
            // save leaves a file already there as it was.
            QFile source(last_output_);
            QSaveFile target(output);
            // The steps stop at the first failure, so commit is reached only when the number of
            // bytes written equals the size of the source. Without the commit QSaveFile discards
            // what it wrote. last_output_ is kept, and the user can try another folder.
            const bool copied = source.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly) &&
                                target.write(source.readAll()) == source.size() && target.commit();
            if (!copied) {
                action_status->setText(QStringLiteral("导出失败：无法写入 %1，请检查文件夹是否可写").arg(to.fileName()));
                return;
            }
        }
        action_status->setText(exported);
        return;
    }
    _create_formatted_document(output, [this, output, exported](bool ok) {
        if (!ok) return;
        // The exported file now counts as the result, so another download copies it instead of
        // formatting again.
        last_output_ = output;
        action_status->setText(exported);
    });
}

// The identities go together with the paths, or choosing the same files again would be refused as
// repeated. The data is cleared before the card is refreshed, because the new labels read it while
// they are built. Files already written to disk are not touched.
void TemplateApplyPage::_restart() {
    last_output_.clear();
    template_data.clear();
    template_file_identity.reset();
    document_file_identity.reset();
    template_path_field->clear();
    document_path_field->clear();
    _set_status(template_status, QString(), QStringLiteral("normal"));
    _set_status(document_status, QString(), QStringLiteral("normal"));
    _refresh_information_card();
    action_status->setText(QStringLiteral("ⓘ  已清空已选文件与解析信息"));
}

void TemplateApplyPage::_show_help() {
    const QStringList lines = {
        QStringLiteral("【空白框架模板套用 - 使用帮助】"),
        QStringLiteral("1.  先点击「选择模板」导入Word空白框架模板（仅含标题/占位结构，无正文）"),
        QStringLiteral("2.  再点击「选择文档」导入需要排版的目标文档"),
        QStringLiteral("3.  软件会自动识别模板中的封面、目录、标题（1-5级）、正文、题注、页眉页脚格式"),
        QStringLiteral("4.  点击「应用模板到文档」，一键将模板样式套用到目标文档，不修改原文内容"),
        QStringLiteral("5.  可先点击「预览效果」查看排版结果，确认无误后再「下载排版后文档」"),
        QString(),
        QStringLiteral("⚠️ 注意："),
        QStringLiteral("- 为了识别更精准，建议你的文档尽量使用「1.1、1.1.1」这类编号作为标题"),
        QStringLiteral("- 图/表题注建议保留「图1-1、表1-1」字样，识别效果更好"),
        QStringLiteral("- 论文页码会自动按「封面/声明/摘要/目录用罗马数字、正文用阿拉伯数字」规则设置"),
    };
    QMessageBox box(QMessageBox::Information, QStringLiteral("空白框架模板套用 - 使用帮助"), lines.join(QLatin1Char('\n')),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("templateHelpBox"));
    box.setStyleSheet(QStringLiteral("QLabel { font-weight: 400; }"));
    box.setModal(true);
    // Wrapping is turned off and each label is kept at least as wide as its text asks for, so that
    // every line of the help stays on one row.
    for (QLabel* label : box.findChildren<QLabel*>()) {
        label->setWordWrap(false);
        label->setMinimumWidth(label->sizeHint().width());
    }
    box.setMinimumWidth(1120);
    // An exec_dialog set on the page receives the box in place of the blocking exec call;
    // _show_box works the same way.
    if (exec_dialog) exec_dialog(box);
    else box.exec();
}

void TemplateApplyPage::_show_box(bool warning, const QString& title, const QString& text) {
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, title, text, QMessageBox::Ok, this);
    if (exec_dialog) exec_dialog(box);
    else box.exec();
}

// ---- building -------------------------------------------------------------------------

QLabel* TemplateApplyPage::_label(const QString& text, const QString& name) {
    // Created without a parent: the layout that the label is added to hands it over to the widget
    // it belongs to. The same holds for the frames from _card.
    auto* label = new QLabel(text);
    if (!name.isEmpty()) label->setObjectName(name);
    return label;
}

QFrame* TemplateApplyPage::_card(const QString& name) {
    auto* frame = new QFrame();
    frame->setObjectName(name.isEmpty() ? QStringLiteral("templateDashboardCard") : name);
    return frame;
}

QWidget* TemplateApplyPage::_icon_title(const QString& title, const QString& icon) {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* image = new QLabel();
    // The size is fixed even if the icon cannot be loaded, so that the titles of the cards stay in
    // line.
    image->setFixedSize(22, 22);
    const QPixmap pixmap(QDir(resource_dir).filePath(icon));
    if (!pixmap.isNull()) image->setPixmap(pixmap.scaled(22, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    layout->addWidget(image);
    layout->addWidget(_label(title, QStringLiteral("templateBlockTitle")));
    layout->addStretch();
    return row;
}

void TemplateApplyPage::_setup_ui() {
    setObjectName(QStringLiteral("templateDashboardPage"));
    // A plain QWidget subclass does not paint a background from the stylesheet unless this
    // attribute is set.
    setAttribute(Qt::WA_StyledBackground, true);
    page_layout_ = new QVBoxLayout(this);
    page_layout_->setContentsMargins(14, 12, 14, 12);
    page_layout_->setSpacing(10);
    page_layout_->addWidget(_header());
    page_layout_->addWidget(_import_card());
    // The card has to be in its member and in the layout before set_information_folded runs at the
    // end, as that call sets its size policy and its stretch. It stands at index 2, after the
    // header and the import card, which is also the fallback position in
    // _refresh_information_card.
    information_card = _information_card();
    page_layout_->addWidget(information_card, 1);
    page_layout_->addWidget(_actions_card());
    set_information_folded(information_folded_);
}

QWidget* TemplateApplyPage::_header() {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* badge = _label(QStringLiteral("T"), QStringLiteral("templateDashboardBadge"));
    badge->setAlignment(Qt::AlignCenter);
    layout->addWidget(badge);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(_label(QStringLiteral("空白框架模板套用"), QStringLiteral("templateDashboardTitle")));
    titles->addWidget(_label(QStringLiteral("将框架模板的样式与结构应用到目标文档，快速统一排版格式"),
                             QStringLiteral("templateDashboardSubtitle")));
    layout->addLayout(titles);
    layout->addStretch();
    auto* help = new QPushButton(QStringLiteral("?  使用帮助"));
    help->setObjectName(QStringLiteral("templateHelpButton"));
    help->setCursor(Qt::PointingHandCursor);
    connect(help, &QPushButton::clicked, this, &TemplateApplyPage::_show_help);
    layout->addWidget(help);
    return row;
}

QFrame* TemplateApplyPage::_import_card() {
    QFrame* card = _card();
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 8, 12, 10);
    layout->setSpacing(8);
    layout->addWidget(_icon_title(QStringLiteral("核心操作"), QStringLiteral("core-operation.svg")));
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    row->addWidget(_file_picker(QStringLiteral("导入模板（必选）"), QStringLiteral("选择模板"), true));
    row->addWidget(_file_picker(QStringLiteral("导入文档（必选）"), QStringLiteral("选择文档"), false));
    layout->addLayout(row);
    return card;
}

// Builds either of the two pickers. `is_template` chooses the placeholder, the members that the
// load methods write to and the dialog that the button opens, so the two must differ in nothing
// else.
QFrame* TemplateApplyPage::_file_picker(const QString& title, const QString& action, bool is_template) {
    QFrame* panel = _card(QStringLiteral("templatePickerPanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    layout->addWidget(_label(QStringLiteral("▭  ") + title, QStringLiteral("templatePickerTitle")));
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    auto* field = new QLineEdit();
    field->setObjectName(QStringLiteral("templatePathField"));
    // The path can be changed only by the load methods and _restart, which keep it in step with
    // the status line.
    field->setReadOnly(true);
    field->setFixedHeight(40);
    field->setPlaceholderText(is_template ? QStringLiteral("请选择模板文件") : QStringLiteral("请选择目标文档"));
    auto* button = new QPushButton(action);
    button->setObjectName(QStringLiteral("templateSelectButton"));
    button->setFixedHeight(40);
    button->setCursor(Qt::PointingHandCursor);
    row->addWidget(field, 1);
    row->addWidget(button);
    layout->addLayout(row);
    QLabel* status = _label(QString(), QStringLiteral("templateValue"));
    // The property is set before the label is first shown, so no repolish is needed here as it is
    // in _set_status.
    status->setProperty("status", QStringLiteral("normal"));
    layout->addWidget(status);
    if (is_template) {
        template_button = button;
        template_path_field = field;
        template_status = status;
        connect(button, &QPushButton::clicked, this, &TemplateApplyPage::_choose_template);
    } else {
        document_button = button;
        document_path_field = field;
        document_status = status;
        connect(button, &QPushButton::clicked, this, &TemplateApplyPage::_choose_document);
    }
    return panel;
}

// Returns the framed box with its icon and title already in place, and hands back its layout
// through `content`, to which the caller adds the rows. The box owns that layout.
QFrame* TemplateApplyPage::_info_box(const QString& title, const QString& icon, QVBoxLayout** content) {
    QFrame* box = _card(QStringLiteral("templateInfoBox"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 9, 10, 9);
    layout->setSpacing(7);
    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    auto* image = new QLabel();
    image->setFixedSize(20, 20);
    const QPixmap pixmap(QDir(resource_dir).filePath(icon));
    if (!pixmap.isNull()) image->setPixmap(pixmap.scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    row->addWidget(image);
    row->addWidget(_label(title, QStringLiteral("templateInfoTitle")));
    row->addStretch();
    layout->addLayout(row);
    *content = layout;
    return box;
}

// Makes one row for each label and template key, in the order given. The values are read from
// template_data once, here, and are not followed afterwards; a key without a value leaves its text
// to whatever template_data.value returns for it.
QWidget* TemplateApplyPage::_pairs(const std::vector<std::pair<QString, QString>>& pairs) {
    auto* widget = new QWidget();
    auto* grid = new QGridLayout(widget);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(9);
    grid->setVerticalSpacing(5);
    grid->setAlignment(Qt::AlignTop);
    int row = 0;
    for (const auto& [label, key] : pairs) {
        grid->addWidget(_label(label, QStringLiteral("templateKey")), row, 0);
        QLabel* value = _label(template_data.value(key), QStringLiteral("templateValue"));
        value->setObjectName(QStringLiteral("templateValue"));
        // All value labels share one object name, so the key kept on each is what tells them
        // apart.
        value->setProperty("templateKey", key);
        value->setToolTip(template_data.value(key));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A label normally refuses to become narrower than its text. The small minimum lets a long
        // value be cut off instead of widening the box; the tooltip still carries the whole text.
        value->setMinimumWidth(10);
        grid->addWidget(value, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    return widget;
}

QFrame* TemplateApplyPage::_cover_box() {
    QVBoxLayout* content = nullptr;
    QFrame* box = _info_box(QStringLiteral("封面格式"), QStringLiteral("cover-format.png"), &content);
    auto* row = new QHBoxLayout();
    row->addWidget(_pairs({{QStringLiteral("版式："), QStringLiteral("cover.layout")},
                           {QStringLiteral("背景："), QStringLiteral("cover.background")},
                           {QStringLiteral("标题位置："), QStringLiteral("cover.title_position")},
                           {QStringLiteral("副标题位置："), QStringLiteral("cover.subtitle_position")},
                           {QStringLiteral("LOGO位置："), QStringLiteral("cover.logo_position")},
                           {QStringLiteral("日期位置："), QStringLiteral("cover.date_position")}}));
    row->addWidget(_pairs({{QStringLiteral("主标题字体："), QStringLiteral("cover.title_font")},
                           {QStringLiteral("副标题字体："), QStringLiteral("cover.subtitle_font")},
                           {QStringLiteral("主标题颜色："), QStringLiteral("cover.title_color")},
                           {QStringLiteral("副标题颜色："), QStringLiteral("cover.subtitle_color")},
                           {QStringLiteral("公司名称字体："), QStringLiteral("cover.company_font")},
                           {QStringLiteral("日期字体："), QStringLiteral("cover.date_font")}}));
    content->addLayout(row);
    // The boxes of one row are stretched to the same height. The spare room goes below the rows
    // here, as in the other boxes, instead of spreading them apart.
    content->addStretch();
    return box;
}

QFrame* TemplateApplyPage::_toc_box() {
    QVBoxLayout* content = nullptr;
    QFrame* box = _info_box(QStringLiteral("目录格式"), QStringLiteral("题目格式.png"), &content);
    content->addWidget(_pairs({{QStringLiteral("字体："), QStringLiteral("toc.font")},
                               {QStringLiteral("字号："), QStringLiteral("toc.size")},
                               {QStringLiteral("缩进："), QStringLiteral("toc.indent")},
                               {QStringLiteral("对齐方式："), QStringLiteral("toc.alignment")},
                               {QStringLiteral("行距："), QStringLiteral("toc.line_spacing")},
                               {QStringLiteral("页码样式："), QStringLiteral("toc.page_style")}}));
    content->addStretch();
    return box;
}

QFrame* TemplateApplyPage::_body_box() {
    QVBoxLayout* content = nullptr;
    QFrame* box = _info_box(QStringLiteral("正文格式"), QStringLiteral("format-body.png"), &content);
    content->addWidget(_pairs({{QStringLiteral("字体："), QStringLiteral("body.font")},
                               {QStringLiteral("字号："), QStringLiteral("body.size")},
                               {QStringLiteral("行距："), QStringLiteral("body.line_spacing")},
                               {QStringLiteral("首行缩进："), QStringLiteral("body.indent")},
                               {QStringLiteral("对齐方式："), QStringLiteral("body.alignment")},
                               {QStringLiteral("段前距："), QStringLiteral("body.before")},
                               {QStringLiteral("段后距："), QStringLiteral("body.after")}}));
    content->addStretch();
    return box;
}

QFrame* TemplateApplyPage::_caption_box() {
    QVBoxLayout* content = nullptr;
    QFrame* box = _info_box(QStringLiteral("题注格式"), QStringLiteral("format-caption.png"), &content);
    content->addWidget(_pairs({{QStringLiteral("图题注："), QStringLiteral("caption.figure")},
                               {QStringLiteral("表题注："), QStringLiteral("caption.table")},
                               {QStringLiteral("公式题注："), QStringLiteral("caption.formula")},
                               {QStringLiteral("编号格式："), QStringLiteral("caption.numbering")},
                               {QStringLiteral("对齐方式："), QStringLiteral("caption.alignment")},
                               {QStringLiteral("与正文间距："), QStringLiteral("caption.spacing")}}));
    content->addStretch();
    return box;
}

QFrame* TemplateApplyPage::_heading_box() {
    QVBoxLayout* content = nullptr;
    QFrame* box = _info_box(QStringLiteral("标题格式"), QStringLiteral("format-heading.png"), &content);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(5);
    const QStringList headers = {QStringLiteral("级别"), QStringLiteral("字体"), QStringLiteral("字号"),
                                 QStringLiteral("颜色"), QStringLiteral("段前距"), QStringLiteral("段后距")};
    for (int c = 0; c < headers.size(); ++c) grid->addWidget(_label(headers[c], QStringLiteral("templateTableHeader")), 0, c);
    const QStringList names = {QStringLiteral("一级标题"), QStringLiteral("二级标题"), QStringLiteral("三级标题"),
                               QStringLiteral("四级标题"), QStringLiteral("五级标题")};
    const QStringList suffixes = {QStringLiteral("font"), QStringLiteral("size"), QStringLiteral("color"),
                                  QStringLiteral("before"), QStringLiteral("after")};
    // Row 0 holds the headers and column 0 the names, so a level is also its row number and the
    // value columns are shifted by one. Level 2 with suffix 0 gives the key "heading.2.font",
    // shown in row 2, column 1.
    for (int level = 1; level <= 5; ++level) {
        grid->addWidget(_label(names[level - 1], QStringLiteral("templateValue")), level, 0);
        for (int c = 0; c < suffixes.size(); ++c) {
            const QString key = QStringLiteral("heading.%1.%2").arg(level).arg(suffixes[c]);
            QLabel* value = _label(template_data.value(key), QStringLiteral("templateValue"));
            value->setProperty("templateKey", key);
            value->setToolTip(template_data.value(key));
            value->setMinimumWidth(10);
            grid->addWidget(value, level, c + 1);
        }
    }
    // The font column takes two of the six shares of spare width and the other four value columns
    // one each; the level names keep the width they need.
    grid->setColumnStretch(1, 2);
    for (int c = 2; c <= 5; ++c) grid->setColumnStretch(c, 1);
    content->addLayout(grid);
    content->addStretch();
    return box;
}

QFrame* TemplateApplyPage::_header_footer_box() {
    QVBoxLayout* content = nullptr;
    QFrame* box = _info_box(QStringLiteral("页眉/页脚格式"), QStringLiteral("页眉页脚.png"), &content);
    auto* row = new QHBoxLayout();
    row->addWidget(_pairs({{QStringLiteral("页眉内容："), QStringLiteral("header.content")},
                           {QStringLiteral("页眉字体："), QStringLiteral("header.font")},
                           {QStringLiteral("页眉位置："), QStringLiteral("header.alignment")},
                           {QStringLiteral("页眉与正文距离："), QStringLiteral("header.distance")}}));
    row->addWidget(_pairs({{QStringLiteral("页脚内容："), QStringLiteral("footer.content")},
                           {QStringLiteral("页脚字体："), QStringLiteral("footer.font")},
                           {QStringLiteral("页脚位置："), QStringLiteral("footer.alignment")},
                           {QStringLiteral("页码样式："), QStringLiteral("footer.page_style")},
                           {QStringLiteral("页码格式："), QStringLiteral("footer.page_format")}}));
    content->addLayout(row);
    content->addWidget(_pairs({{QStringLiteral("封面："), QStringLiteral("footer.cover_page_rule")},
                               {QStringLiteral("声明："), QStringLiteral("footer.declaration_page_rule")},
                               {QStringLiteral("摘要："), QStringLiteral("footer.abstract_page_rule")},
                               {QStringLiteral("目录："), QStringLiteral("footer.toc_page_rule")},
                               {QStringLiteral("正文及以后："), QStringLiteral("footer.body_page_rule")}}));
    content->addStretch();
    return box;
}

// Builds a complete card from the current template_data. It points information_toggle and
// information_boxes_ at the new widgets, so from then on set_information_folded acts on the new
// card and no longer on one built before.
QFrame* TemplateApplyPage::_information_card() {
    QFrame* card = _card();
    auto* outer = new QVBoxLayout(card);
    outer->setContentsMargins(10, 8, 10, 10);
    outer->setSpacing(8);
    auto* header = new QHBoxLayout();
    header->addWidget(_icon_title(QStringLiteral("模板格式信息"), QStringLiteral("template-format-info.svg")));
    header->addStretch();
    information_toggle = new QToolButton(card);
    information_toggle->setObjectName(QStringLiteral("templateInfoToggle"));
    information_toggle->setAutoRaise(true);
    information_toggle->setCursor(Qt::PointingHandCursor);
    connect(information_toggle, &QToolButton::clicked, this, [this] { set_information_folded(!information_folded_); });
    header->addWidget(information_toggle);
    outer->addLayout(header);
    // The boxes scroll inside the card when the window is too short to show them whole.
    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("templateInfoScroll"));
    // The inner widget follows the width of the view, which the hidden horizontal bar relies on:
    // the boxes share the width there is, and only their height scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#templateInfoScroll, QScrollArea#templateInfoScroll > QWidget > QWidget { background: transparent; }"));
    auto* inner = new QWidget();
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* first = new QHBoxLayout();
    first->setSpacing(8);
    // The stretch factors of each row add up to 100 and so read as percentages: the cover box
    // takes 41 of the first row, the heading box 56 of the second.
    first->addWidget(_cover_box(), 41);
    first->addWidget(_toc_box(), 19);
    first->addWidget(_body_box(), 19);
    first->addWidget(_caption_box(), 21);
    auto* second = new QHBoxLayout();
    second->setSpacing(8);
    second->addWidget(_heading_box(), 56);
    second->addWidget(_header_footer_box(), 44);
    layout->addLayout(first, 1);
    layout->addLayout(second, 1);
    outer->addWidget(scroll, 1);
    scroll->setWidget(inner);
    information_boxes_ = scroll;
    return card;
}

// The choice is stored before anything else, so it is kept even if the card's widgets do not exist
// yet, and a rebuilt card can be given it again.
void TemplateApplyPage::set_information_folded(bool folded) {
    information_folded_ = folded;
    if (!information_toggle || !information_boxes_) return;
    information_boxes_->setVisible(!folded);
    information_toggle->setText(folded ? QStringLiteral("⌄") : QStringLiteral("⌃"));
    const QString action = folded ? QStringLiteral("展开模板格式信息") : QStringLiteral("收起模板格式信息");
    information_toggle->setToolTip(action);
    information_toggle->setAccessibleName(action);
    // Folded, the card takes only its header's height and the cards below move up.
    information_card->setSizePolicy(QSizePolicy::Preferred, folded ? QSizePolicy::Maximum : QSizePolicy::Preferred);
    // The stretch can be set only for a widget that is in the layout. Folded, it is 0, so the card
    // no longer claims the spare height of the page.
    if (page_layout_ && page_layout_->indexOf(information_card) >= 0)
        page_layout_->setStretchFactor(information_card, folded ? 0 : 1);
}

// The button's text is made of two labels laid out inside it, as a QPushButton cannot style two
// lines differently. It has no text of its own, hence the accessible name.
QPushButton* TemplateApplyPage::_action_button(const QString& title, const QString& note, bool primary) {
    auto* button = new QPushButton();
    button->setObjectName(primary ? QStringLiteral("templateApplyPrimary") : QStringLiteral("templateApplySecondary"));
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(title);
    // The two labels and the margins need 8 + 22 + 20 + 7 = 57 pixels, which leaves 9 for the
    // spacing between the labels.
    button->setMinimumHeight(66);
    auto* layout = new QVBoxLayout(button);
    layout->setContentsMargins(8, 8, 8, 7);
    layout->setAlignment(Qt::AlignCenter);
    QLabel* t = _label(title, primary ? QStringLiteral("templateActionTitlePrimary") : QStringLiteral("templateActionTitleSecondary"));
    QLabel* n = _label(note, primary ? QStringLiteral("templateActionNotePrimary") : QStringLiteral("templateActionNoteSecondary"));
    t->setFixedHeight(22);
    n->setFixedHeight(20);
    for (QLabel* l : {t, n}) {
        l->setAlignment(Qt::AlignCenter);
        // Without this the labels would receive the mouse events over the text instead of the
        // button beneath them.
        l->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        layout->addWidget(l);
    }
    return button;
}

QFrame* TemplateApplyPage::_actions_card() {
    QFrame* card = _card();
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(28, 9, 28, 8);
    layout->setSpacing(6);
    auto* row = new QHBoxLayout();
    row->setSpacing(18);
    apply_button = _action_button(QStringLiteral("✣  应用模板到文档"), QStringLiteral("将模板样式套用到文档"), true);
    preview_button = _action_button(QStringLiteral("◎  预览效果"), QStringLiteral("预览套用后的最终效果"), false);
    export_button = _action_button(QStringLiteral("⇩  下载排版后文档"), QStringLiteral("导出已套用格式的文档"), false);
    restart_button = _action_button(QStringLiteral("↻  重新开始"), QStringLiteral("清空已选文件与所有设置"), false);
    connect(apply_button, &QPushButton::clicked, this, &TemplateApplyPage::_apply_template);
    connect(preview_button, &QPushButton::clicked, this, &TemplateApplyPage::_preview_document);
    connect(export_button, &QPushButton::clicked, this, &TemplateApplyPage::_download_document);
    connect(restart_button, &QPushButton::clicked, this, &TemplateApplyPage::_restart);
    for (QPushButton* b : {apply_button, preview_button, export_button, restart_button}) {
        QFrame* panel = _card(QStringLiteral("templateActionPanel"));
        auto* l = new QVBoxLayout(panel);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(b);
        // Equal stretch gives the four buttons the same width, however long their titles are.
        row->addWidget(panel, 1);
    }
    layout->addLayout(row);
    action_status = _label(INITIAL_NOTE, QStringLiteral("templateFooterNote"));
    action_status->setAlignment(Qt::AlignCenter);
    layout->addWidget(action_status);
    return card;
}

void TemplateApplyPage::_refresh_information_card() {
    // The new card is built while the old one still holds its place, whose index must be read
    // before the old card is taken out of the layout.
    QFrame* fresh = _information_card();
    const int at = page_layout_->indexOf(information_card);
    page_layout_->removeWidget(information_card);
    // The old card is destroyed when control returns to the event loop, so events still under way
    // for its widgets do not meet deleted objects.
    information_card->deleteLater();
    information_card = fresh;
    page_layout_->insertWidget(at < 0 ? 2 : at, fresh, 1);
    // The new card comes unfolded and with stretch 1. This call gives it the user's last choice
    // and also writes the toggle's arrow and tooltip, which _information_card leaves empty.
    set_information_folded(information_folded_);
}

}  // namespace ui
