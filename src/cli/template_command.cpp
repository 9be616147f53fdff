/*
 * Formats a batch of Word documents after one template. Arguments are checked first, then the
 * template is loaded once, the paths are scanned into a file list, and an output path is fixed for
 * each file before work starts. run_parallel then calls `process` on its threads and `report`
 * under the shared lock, and the exit status is worked out from the successes and the skipped
 * paths. The template, file list and output list are shared by the threads, so they must not
 * change once the parallel run begins.
 */
#include "cli/template_command.h"

#include "cli/parallel.h"

#include "cli/batch_command.h"
#include "core/backup.h"
#include "core/file_handler.h"
#include "core/template/template_apply.h"
#include "core/template/template_data.h"
#include "docx/errors.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace cli {

namespace {

// One file's outcome: filled by `process` on a worker thread, then read by `report` and by the
// final count.
struct Result {
    QString path;
    QString output_path;
    bool success = false;
    QString error;
    QString notice;  // paragraphs left as they were
};

const char USAGE[] =
    "用法：fenmarq-batch template --template T.docx|T.txt [--output-dir DIR | --in-place] [--jobs N] [--json] PATH...\n"
    "      fenmarq-batch template --template T.docx|T.txt --print-template-data\n";

}  // namespace

int run_template_command(const QStringList& args, QTextStream& out, QTextStream& err) {
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("按模板（Word 文档或规则文本）批量排版 Word 文档（.docx）。\n"
                                               "退出码：0 全部成功；1 有文件处理失败或有路径被跳过；2 用法或模板有误。"));
    const QCommandLineOption tmpl(QStringLiteral("template"), QStringLiteral("模板文件（.docx 或 .txt）"), QStringLiteral("T"));
    const QCommandLineOption output(QStringLiteral("output-dir"), QStringLiteral("输出文件夹"), QStringLiteral("DIR"));
    const QCommandLineOption in_place(QStringLiteral("in-place"), QStringLiteral("覆盖原文件（仍会先备份）"));
    const QCommandLineOption jobs(QStringLiteral("jobs"), QStringLiteral("同时处理的文件数"), QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("每个文件输出一行 JSON"));
    const QCommandLineOption print(QStringLiteral("print-template-data"), QStringLiteral("输出模板格式信息（JSON）"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示本帮助"));
    p.addOptions({tmpl, output, in_place, jobs, json, print, help});
    p.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("要排版的文件或文件夹"), QStringLiteral("PATH..."));
    if (!p.parse(QStringList{QStringLiteral("fenmarq-batch template")} + args)) {
        err << "fenmarq-batch template: " << p.errorText() << "\n" << USAGE;
        return EXIT_USAGE;
    }
    if (p.isSet(help)) {
        out << p.helpText();
        return EXIT_ALL_OK;
    }
    if (!p.isSet(tmpl)) {
        err << "fenmarq-batch template: 请用 --template 给出模板文件\n" << USAGE;
        return EXIT_USAGE;
    }
    bool ok = false;
    // The option's default of "1" goes through the same test as a typed value; "abc" clears `ok`,
    // while 0 and 65 fall outside the range.
    const int job_count = p.value(jobs).toInt(&ok);
    if (!ok || job_count < 1 || job_count > 64) {
        err << "fenmarq-batch template: --jobs 应为 1 到 64 之间的整数\n";
        return EXIT_USAGE;
    }
    if (p.isSet(in_place) && p.isSet(output)) {
        err << "fenmarq-batch template: --output-dir 与 --in-place 不能同时使用\n";
        return EXIT_USAGE;
    }
    const QStringList paths = p.positionalArguments();
    if (p.isSet(print) && (!paths.isEmpty() || p.isSet(output) || p.isSet(in_place))) {
        err << "fenmarq-batch template: --print-template-data 只与 --template 同用\n";
        return EXIT_USAGE;
    }
    if (!p.isSet(print) && paths.isEmpty()) {
        err << "fenmarq-batch template: 请给出要排版的文件或文件夹\n" << USAGE;
        return EXIT_USAGE;
    }

    // The template, read once for every file.
    core::tmpl::TemplateData data;
    try {
        // Loaded before the output folder is made and the paths are scanned, so an unusable
        // template ends the run with nothing created.
        data = core::tmpl::load_template(p.value(tmpl));
    } catch (const core::tmpl::TemplateError& e) {
        err << "fenmarq-batch template: 模板读取失败：" << e.message() << "\n";
        // When printing the template is the whole task, an unreadable one is a failed run (1);
        // when formatting, it counts as a wrong argument (2). The next check follows the same
        // rule.
        return p.isSet(print) ? EXIT_SOME_FAILED : EXIT_USAGE;
    }
    if (!core::tmpl::_has_effective_template_config(data)) {
        err << "当前模板未检测到可识别格式信息\n";
        return p.isSet(print) ? EXIT_SOME_FAILED : EXIT_USAGE;
    }
    if (p.isSet(print)) {
        QJsonObject object;  // QJsonObject keeps its keys sorted
        for (auto it = data.cbegin(); it != data.cend(); ++it) object.insert(it.key(), it.value());
        out << QJsonDocument(object).toJson(QJsonDocument::Indented);
        return EXIT_ALL_OK;
    }

    QString output_dir;
    if (p.isSet(output)) {
        output_dir = p.value(output);
        if (!QFileInfo(output_dir).exists() && !QDir().mkpath(output_dir)) {
            err << "fenmarq-batch template: 无法创建输出文件夹 " << output_dir << "\n";
            return EXIT_USAGE;
        }
        // A path naming an existing ordinary file passes the test above, since it exists and
        // mkpath is not tried, and is caught here.
        if (!QFileInfo(output_dir).isDir()) {
            err << "fenmarq-batch template: 输出位置不是文件夹：" << output_dir << "\n";
            return EXIT_USAGE;
        }
        output_dir = QFileInfo(output_dir).absoluteFilePath();
    }

    // The files, scanned as the batch command scans them, each once.
    int skipped = 0;
    const QStringList files =
        scan_documents(paths, job_count, p.isSet(in_place) ? QString() : output_dir, err, &skipped);
    // There is no return here: an empty list runs through to the summary as 0 / 0, and the exit
    // status then depends on `skipped` alone.
    if (files.isEmpty()) err << "fenmarq-batch template: 没有可处理的 .docx 文件\n";
    err.flush();

    // Output names chosen up front, in input order, so that files formatted at once never
    // take the same name.
    const bool replace = p.isSet(in_place);
    QStringList outputs;
    QSet<QString> reserved;
    for (const QString& file : std::as_const(files)) {
        // For example, a/x.docx and b/x.docx sent to one output folder want the same name;
        // `reserved` carries the first choice to the second call, when neither file has been
        // written yet.
        outputs << (replace ? file : core::FileHandler::save_as_new(file, output_dir, reserved));
        reserved.insert(outputs.back());
    }

    const int total = static_cast<int>(files.size());
    // One backup folder for the run, named by its start.
    const QDateTime run_started = QDateTime::currentDateTime();
    std::mutex lock;
    const bool as_json = p.isSet(json);
    // run_parallel calls this with `lock` already held and in input order, so it must not take
    // `lock` itself: a std::mutex locked twice by one thread can deadlock. Flushing after each
    // file shows progress during a long run and keeps the two streams roughly in step.
    const auto report = [&](int, const Result& r) {
        const QString name = QFileInfo(r.path).fileName();
        if (as_json) {
            const QJsonObject o{{QStringLiteral("path"), r.path},
                                {QStringLiteral("output_path"), r.output_path},
                                {QStringLiteral("success"), r.success},
                                {QStringLiteral("error"), r.error},
                                {QStringLiteral("notice"), r.notice}};
            out << QJsonDocument(o).toJson(QJsonDocument::Compact) << "\n";
        } else if (r.success) {
            out << name << " → " << r.output_path << "\n";
            if (!r.notice.isEmpty()) out << "  " << r.notice << "\n";
        }
        if (!r.success) err << name << "：" << r.error << "\n";
        out.flush();
        err.flush();
    };
    // Runs without the lock, several calls at once when --jobs is above 1, so it writes only to
    // its own `r`. Failures must end up in `r.error`: an exception escaping a pool thread would
    // terminate the whole program instead of failing one file.
    const auto process = [&](int i) {
        Result r;
        r.path = files[i];
        r.output_path = outputs[i];
        try {
            // Saving over the file, its backup is the only copy of the original.
            if (replace && !core::BackupManager::create_backup(files[i], run_started))
                throw docx::SaveError(core::BackupManager::no_backup_message(files[i]));
            r.notice = core::tmpl::_left_alone_notice(core::tmpl::apply_template_file(files[i], outputs[i], data));
            r.success = true;
        } catch (const docx::DocxError& e) {
            r.error = e.display();
        } catch (const std::exception& e) {
            r.error = QStringLiteral("Error: ") + QString::fromUtf8(e.what());
        }
        // The path was filled in before the attempt; clearing it keeps a failed file's JSON line
        // from naming an output.
        if (!r.success) r.output_path.clear();
        return r;
    };
    // No `stop` is passed, so each index is processed and reported, and each entry in the list
    // holds a value.
    const std::vector<std::optional<Result>> results = run_parallel<Result>(total, job_count, lock, process, report);

    int succeeded = 0;
    for (const std::optional<Result>& r : results) succeeded += r && r->success ? 1 : 0;
    // Left out with --json, so that standard output holds nothing but one object per line.
    if (!as_json) out << "处理完成，成功 " << succeeded << " / " << total << " 个文件。\n";
    out.flush();
    // A skipped path counts against the run even if each scanned file succeeded: 3 of 3 with one
    // path skipped still returns EXIT_SOME_FAILED.
    return succeeded == total && skipped == 0 ? EXIT_ALL_OK : EXIT_SOME_FAILED;
}

}  // namespace cli
