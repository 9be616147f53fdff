#include "cli/batch_command.h"

#include "cli/parallel.h"

#include "cli/merge_command.h"
#include "cli/template_command.h"
#include "core/file_handler.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace cli {

namespace {

QJsonObject result_to_json(const core::ProcessResult& r) {
    QJsonObject captions;
    for (auto it = r.caption_detail.begin(); it != r.caption_detail.end(); ++it) captions.insert(it.key(), it.value());
    return {{QStringLiteral("file_path"), r.file_path},
            {QStringLiteral("success"), r.success},
            {QStringLiteral("output_path"), r.output_path},
            {QStringLiteral("error"), r.error},
            {QStringLiteral("heading_count"), r.heading_count},
            {QStringLiteral("body_count"), r.body_count},
            {QStringLiteral("caption_detail"), captions},
            {QStringLiteral("header_footer_count"), r.header_footer_count},
            {QStringLiteral("toc_count"), r.toc_count},
            {QStringLiteral("cover_count"), r.cover_count},
            {QStringLiteral("kind"), core::kind_key(r.kind)},
            {QStringLiteral("official_count"), r.official_count},
            {QStringLiteral("finding_count"), r.finding_count},
            {QStringLiteral("notices"), QJsonArray::fromStringList(r.notices)}};
}

// A step of a long document, as a --json progress event.
QJsonObject progress_to_json(const QString& file, const core::StepStart& step) {
    return {{QStringLiteral("event"), QStringLiteral("progress")},
            {QStringLiteral("file"), file},
            {QStringLiteral("step"), step.key},
            {QStringLiteral("label"), step.label},
            {QStringLiteral("index"), step.index},
            {QStringLiteral("count"), step.count}};
}

// Ctrl+C during a run: the flag the steps read. A second Ctrl+C ends the process at once.
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the interrupt flag is set from a signal handler");

extern "C" void on_interrupt(int) {
    g_interrupted.store(true);
    std::signal(SIGINT, SIG_DFL);
}

// Catches Ctrl+C for the length of a run and puts the previous handler back after it.
class InterruptGuard {
public:
    InterruptGuard() {
        g_interrupted.store(false);
        previous_ = std::signal(SIGINT, on_interrupt);
    }
    ~InterruptGuard() {
        if (previous_ != SIG_ERR) std::signal(SIGINT, previous_);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    void (*previous_)(int) = SIG_ERR;
};

}  // namespace

QString printable(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029 ||
                             (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E ||
                             u == 0x200F || u == 0x061C;
        if (!control) out += c;
        else if (u < 0x100) out += QStringLiteral("\\x") + QString::asprintf("%02X", unsigned(u));
        else out += QStringLiteral("\\u") + QString::asprintf("%04X", unsigned(u));
    }
    return out;
}

QStringList scan_documents(const QStringList& paths, int jobs, const QString& output_dir, QTextStream& err,
                           int* skipped_count) {
    const core::ScanResult scan = core::FileHandler::scan_files(paths, jobs, output_dir);
    if (skipped_count) *skipped_count = static_cast<int>(scan.skipped.size());
    for (const QString& skipped : scan.skipped) err << "跳过：" << printable(skipped) << "\n";
    err.flush();
    QStringList files;
    QSet<QString> seen;
    for (const QString& path : scan.valid) {
        const QFileInfo info(path);
        if (seen.contains(info.canonicalFilePath())) continue;
        seen.insert(info.canonicalFilePath());
        files << info.absoluteFilePath();
    }
    return files;
}

namespace {

struct Options {
    QString config;
    QString output_dir;
    bool in_place = false;
    bool backup = false;
    int jobs = 1;
    bool json = false;
    bool quiet = false;
    bool print_default = false;
    bool help = false;
    bool check = false;
    std::optional<core::DocumentKind> kind;
    bool kind_given = false;
    QStringList paths;
};

// Reads the command line; on a usage error writes it to `err` and returns false.
bool parse(const QStringList& args, Options& o, QTextStream& out, QTextStream& err) {
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("批量排版 Word 文档（.docx）。另存到原文件旁时先备份原文件；用 --output-dir 另存时原文件不变，"
                       "不做备份（除非给出 --backup）；--in-place 总是先备份，无法备份则不覆盖。\n"
                       "扫描文件夹时跳过隐藏文件夹、备份文件夹、输出文件夹和原文件旁的排版结果。\n"
                       "--kind 指定文档类型（默认 auto：逐个识别为论文、报告或公文）；公文按公文格式排版，不经论文的各步骤。\n"
                       "--check 只检查：照常识别和排版，报告每个文件的情况与公文不合规范之处，不保存任何文件，也不备份。\n"
                       "--json 每处理完一个文件输出一行结果（JSON 对象）。一个文件处理超过一秒后，它此后每一步开始时另输出一行进度事件："
                       "{\"event\":\"progress\",\"file\":文件路径,\"step\":步骤键,\"label\":步骤名称,\"index\":第几步,"
                       "\"count\":共几步}；步骤键为 open、body_style、heading、caption、header_footer、clean、toc、fields、cover、"
                       "official、save，读取文档之后共几步可能改变（公文另有步骤）。结果行没有 event 键。"
                       "环境变量 FENMARQ_PROGRESS_AFTER_MS 可改变这一秒（毫秒，0 表示每个文件都输出）。\n"
                       "Ctrl+C：正在处理的文件在下一步之前停止，不保存（已做的备份保留；其结果行 success 为 false，error 为 "
                       "\"Cancelled: 已取消\"），其余文件不再处理；再按一次立即退出。\n"
                       "退出码：0 全部成功（检查发现的不合规范之处不算失败）；1 有文件处理失败或有路径被跳过；2 用法或预设文件有误；"
                       "130 被 Ctrl+C 中断。"));
    const QCommandLineOption config(QStringLiteral("config"), QStringLiteral("JSON 预设文件"), QStringLiteral("FILE"));
    const QCommandLineOption output(QStringLiteral("output-dir"), QStringLiteral("输出文件夹"), QStringLiteral("DIR"));
    const QCommandLineOption in_place(QStringLiteral("in-place"), QStringLiteral("覆盖原文件（先备份，无法备份则不覆盖）"));
    const QCommandLineOption backup(QStringLiteral("backup"), QStringLiteral("与 --output-dir 同用时也备份原文件"));
    const QCommandLineOption jobs(QStringLiteral("jobs"), QStringLiteral("同时处理的文件数"), QStringLiteral("N"),
                                  QStringLiteral("1"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("每个文件输出一行 JSON"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("不显示进度和汇总"));
    const QCommandLineOption kind(QStringLiteral("kind"),
                                  QStringLiteral("文档类型：auto（自动识别）、thesis（论文）、report（报告）、official（公文）"),
                                  QStringLiteral("KIND"));
    const QCommandLineOption check(QStringLiteral("check"), QStringLiteral("只检查并报告，不保存、不备份任何文件"));
    const QCommandLineOption print_default(QStringLiteral("print-default-config"),
                                           QStringLiteral("输出默认预设（可编辑后用于 --config）"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示本帮助"));
    p.addOptions({config, output, in_place, backup, jobs, json, quiet, kind, check, print_default, help});
    p.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("要处理的文件或文件夹"), QStringLiteral("PATH..."));
    if (!p.parse(QStringList{QStringLiteral("fenmarq-batch")} + args)) {
        err << "fenmarq-batch: " << p.errorText() << "\n";
        return false;
    }
    if (p.isSet(help)) {
        o.help = true;
        out << p.helpText();
        return true;
    }
    o.config = p.value(config);
    o.output_dir = p.value(output);
    o.in_place = p.isSet(in_place);
    o.backup = p.isSet(backup);
    o.json = p.isSet(json);
    o.quiet = p.isSet(quiet);
    o.print_default = p.isSet(print_default);
    o.paths = p.positionalArguments();
    o.check = p.isSet(check);
    o.kind_given = p.isSet(kind);
    if (o.kind_given) {
        const QString value = p.value(kind);
        bool known = false;
        o.kind = core::kind_from_choice(value, &known);
        if (!known) {
            err << "fenmarq-batch: --kind 的值“" << printable(value) << "”无效，应为 " << core::kind_choices() << "\n";
            return false;
        }
    }
    bool ok = false;
    o.jobs = p.value(jobs).toInt(&ok);
    if (!ok || o.jobs < 1 || o.jobs > 64) {
        err << "fenmarq-batch: --jobs 应为 1 到 64 之间的整数\n";
        return false;
    }
    if (o.in_place && p.isSet(output)) {
        err << "fenmarq-batch: --output-dir 与 --in-place 不能同时使用\n";
        return false;
    }
    if (o.check) {
        // A check saves nothing, so where results would go and backups have no meaning.
        for (const QCommandLineOption* saving : {&in_place, &output, &backup})
            if (p.isSet(*saving)) {
                err << "fenmarq-batch: --check 只检查、不保存任何文件，不能与 --" << saving->names().constFirst()
                    << " 同用\n";
                return false;
            }
    }
    if (o.print_default) {
        // Only a kind may come with it: it chooses which preset is printed.
        const bool other = !o.paths.isEmpty() || p.isSet(config) || p.isSet(output) || p.isSet(in_place) ||
                           p.isSet(backup) || p.isSet(jobs) || p.isSet(json) || p.isSet(quiet) || o.check;
        if (other) {
            err << "fenmarq-batch: --print-default-config 只可与 --kind 同用\n";
            return false;
        }
        return true;
    }
    if (o.paths.isEmpty()) {
        err << "fenmarq-batch: 请给出要处理的文件或文件夹\n"
            << "用法：fenmarq-batch [--config FILE] [--kind auto|thesis|report|official] "
               "[--output-dir DIR [--backup] | --in-place | --check] [--jobs N] [--json] [--quiet] PATH...\n";
        return false;
    }
    return true;
}


// The job of the run: the worker's defaults, then the preset, then the options. Without
// a preset file the run is exactly the preset that --print-default-config prints (for
// the kind given), so that the printed defaults are what a bare command does.
bool build_job(const Options& o, core::FormatJob& job, QTextStream& err) {
    job = core::FormatJob{};
    if (o.config.isEmpty()) job = core::preset_from_json(default_preset(o.kind), job);
    if (!o.config.isEmpty()) {
        QFile f(o.config);
        if (!f.open(QIODevice::ReadOnly)) {
            err << "fenmarq-batch: 无法读取预设文件 " << o.config << "：" << f.errorString() << "\n";
            return false;
        }
        QJsonParseError perr;
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &perr);
        if (perr.error != QJsonParseError::NoError || !doc.isObject()) {
            err << "fenmarq-batch: 预设文件 " << o.config << " 不是 JSON 对象"
                << (perr.error != QJsonParseError::NoError ? QStringLiteral("（%1，位置 %2）").arg(perr.errorString()).arg(perr.offset)
                                                           : QString())
                << "\n";
            return false;
        }
        try {
            job = core::preset_from_json(doc.object(), job);
        } catch (const core::PresetError& e) {
            err << "fenmarq-batch: 预设文件 " << o.config << "：" << e.message() << "\n";
            return false;
        }
    }
    if (o.kind_given) job.kind = o.kind;
    if (o.check) {
        // Nothing is written, so no folder is made: a preset's output folder only keeps
        // earlier results out of the scan.
        job.check_only = true;
        job.save_as_new = true;
        job.backup = false;
        if (!job.output_dir.isEmpty()) job.output_dir = QFileInfo(job.output_dir).absoluteFilePath();
        return true;
    }
    if (o.in_place) job.save_as_new = false;
    if (!o.output_dir.isEmpty()) {
        job.save_as_new = true;
        job.output_dir = o.output_dir;
    }
    // Results go to an output folder and the source stays as it is: no backup unless asked.
    if (job.save_as_new && !job.output_dir.isEmpty()) job.backup = o.backup;
    if (job.save_as_new && !job.output_dir.isEmpty()) {
        QFileInfo dir(job.output_dir);
        if (!dir.exists() && !QDir().mkpath(job.output_dir)) {
            err << "fenmarq-batch: 无法创建输出文件夹 " << job.output_dir << "\n";
            return false;
        }
        if (!QFileInfo(job.output_dir).isDir()) {
            err << "fenmarq-batch: 输出位置不是文件夹：" << job.output_dir << "\n";
            return false;
        }
        job.output_dir = QFileInfo(job.output_dir).absoluteFilePath();
    }
    return true;
}

}  // namespace

core::FormatJob default_job() {
    core::FormatJob job;
    job.body_range_config = body_style::BodyRangeConfig{};
    job.body_style_config = body_style::BodyStyleConfig{};
    job.apply_heading = job.apply_body_style = job.apply_caption = true;
    job.apply_header_footer = job.apply_toc = job.apply_cover = true;
    job.renumber_captions = job.preserve_chapter_page_breaks = job.save_as_new = true;
    return job;
}

QJsonObject default_preset(std::optional<core::DocumentKind> kind) {
    core::FormatJob job = default_job();
    job.kind = kind;
    if (kind != core::DocumentKind::OFFICIAL) return core::preset_to_json(job);
    // Every file an official document: the thesis steps never run, so their records
    // would only be noise.
    const QJsonObject full = core::preset_to_json(job);
    QJsonObject preset;
    for (const char* key : {"kind", "save_as_new", "output_dir", "official"})
        preset.insert(QLatin1String(key), full.value(QLatin1String(key)));
    preset.insert(QStringLiteral("apply"), QJsonObject{{QStringLiteral("official"), job.apply_official}});
    return preset;
}

QString describe_result(const core::ProcessResult& r) {
    if (!r.success) return {};
    QString line = core::kind_label(r.kind);
    if (r.finding_count > 0) line += QStringLiteral("，不合规范 %1 处").arg(r.finding_count);
    return line;
}

bool only_prints_default_config(const QStringList& args) {
    const QString print = QStringLiteral("--print-default-config");
    if (args.size() == 2 && args[0] == QLatin1String("merge") && args[1] == print) return true;
    // The print, and at most a kind ("--kind X" or "--kind=X"), in either order.
    QStringList rest = args;
    if (rest.removeAll(print) != 1) return false;
    if (rest.isEmpty()) return true;
    if (rest.size() == 1) return rest[0].startsWith(QLatin1String("--kind="));
    return rest.size() == 2 && rest[0] == QLatin1String("--kind");
}

int run_batch_command(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (!args.isEmpty() && args.first() == QStringLiteral("template")) return run_template_command(args.mid(1), out, err);
    if (!args.isEmpty() && args.front() == QLatin1String("merge")) return run_merge_command(args.mid(1), out, err);
    Options o;
    if (!parse(args, o, out, err)) return EXIT_USAGE;
    if (o.help) return EXIT_ALL_OK;
    if (o.print_default) {
        out << QJsonDocument(default_preset(o.kind)).toJson(QJsonDocument::Indented);
        return EXIT_ALL_OK;
    }
    core::FormatJob job;
    if (!build_job(o, job, err)) return EXIT_USAGE;
    // Every backup of the run goes into one folder beside each folder of sources, named
    // by the time the run began, however long it runs.
    job.backup_time = QDateTime::currentDateTime();

    // The files, scanned as the window's file list scans them, each once (a file named
    // twice, or reached through a link, is still one file).
    // Hidden folders, backups and the output folder are passed over, so running the
    // command on a folder again formats the same files.
    int skipped = 0;
    const QStringList files =
        scan_documents(o.paths, o.jobs, job.save_as_new ? job.output_dir : QString(), err, &skipped);
    if (files.isEmpty()) err << "fenmarq-batch: 没有可处理的 .docx 文件\n";

    // Output names are chosen up front in input order, as a one-at-a-time run would
    // choose them, so that files formatted at once never take the same name.
    const int total = static_cast<int>(files.size());
    QStringList outputs;
    if (job.save_as_new && !job.check_only) {
        QSet<QString> reserved;
        for (const QString& file : std::as_const(files)) {
            outputs << core::FileHandler::save_as_new(file, job.output_dir, reserved);
            reserved.insert(outputs.back());
        }
    }

    // Each thread takes the next file in input order and formats it on its own
    // document; results are reported in input order, each as soon as those before it
    // are in.
    std::mutex lock;
    const bool terminal = !o.json && !o.quiet;
    const auto report = [&](int, const core::ProcessResult& r) {
        const QString name = printable(QFileInfo(r.file_path).fileName());
        if (o.json) out << QJsonDocument(result_to_json(r)).toJson(QJsonDocument::Compact) << "\n";
        if (r.cancelled) err << name << "：已取消，未保存\n";
        else if (!r.success) err << name << "：" << printable(r.error) << "\n";
        if (terminal && r.success) out << name << "：" << describe_result(r) << "\n";
        if (terminal)
            for (const QString& notice : r.notices) out << name << "：⚠️ " << printable(notice) << "\n";
        out.flush();
        err.flush();
    };
    // Ctrl+C stops the file in progress before its next step and takes no new file.
    InterruptGuard interrupt;
    const int progress_after = core::progress_after_ms();
    const auto process = [&](int i) {
        if (terminal) {
            std::lock_guard<std::mutex> guard(lock);
            out << "[" << (i + 1) << "/" << total << "] " << printable(QFileInfo(files[i]).fileName()) << "\n";
            out.flush();
        }
        // A document that takes longer than a moment reports each step as it begins.
        QElapsedTimer clock;
        clock.start();
        core::RunObserver observer;
        observer.stop = &g_interrupted;
        if (o.json)
            observer.step_started = [&, i](const core::StepStart& step) {
                if (clock.elapsed() < progress_after) return;
                std::lock_guard<std::mutex> guard(lock);
                out << QJsonDocument(progress_to_json(files[i], step)).toJson(QJsonDocument::Compact) << "\n";
                out.flush();
            };
        return core::process_single(files[i], job, job.save_as_new && !job.check_only ? outputs[i] : QString(),
                                    &observer);
    };
    const std::vector<std::optional<core::ProcessResult>> results = run_parallel<core::ProcessResult>(
        total, o.jobs, lock, process, report, [] { return g_interrupted.load(); });

    // The summary the window shows at the end of a run. After Ctrl+C only the files
    // that were reached count; the file stopped between steps is neither saved nor failed.
    const bool interrupted = g_interrupted.load();
    int succeeded = 0, cover = 0, body = 0, header_footer = 0, toc = 0, official = 0, findings = 0;
    int reached = 0, cancelled = 0;
    for (const std::optional<core::ProcessResult>& reached_result : results) {
        if (!reached_result) continue;
        const core::ProcessResult& r = *reached_result;
        ++reached;
        if (r.cancelled) ++cancelled;
        if (!r.success) continue;
        ++succeeded;
        cover += r.cover_count;
        body += r.body_count;
        header_footer += r.header_footer_count;
        toc += r.toc_count;
        if (r.kind == core::DocumentKind::OFFICIAL) ++official;
        findings += r.finding_count;
    }
    const int failed = reached - succeeded - cancelled;
    if (terminal) {
        if (interrupted) out << "⏹ 已中断：" << cancelled << " 个文件处理到一半未保存，" << total - reached << " 个文件未处理\n";
        out << "✅ 成功：" << succeeded << " 个文件\n";
        if (failed > 0) out << "❌ 失败：" << failed << " 个文件\n";
        if (skipped > 0) out << "⚠️ 跳过：" << skipped << " 个路径\n";
        if (job.apply_cover) out << "封面格式：" << cover << " 项\n";
        if (job.apply_body_style && job.body_range_config && job.body_style_config)
            out << "📝 修改正文：" << body << " 段\n";
        if (job.apply_header_footer) out << "页眉页脚：" << header_footer << " 个分节\n";
        if (job.apply_toc) out << "目录格式：" << toc << " 项\n";
        if (official > 0) out << "公文：" << official << " 个文件\n";
        QStringList backup_folders;
        for (const std::optional<core::ProcessResult>& r : results) {
            const QString folder = !r || r->backup_path.isEmpty() ? QString() : QFileInfo(r->backup_path).path();
            if (!folder.isEmpty() && !backup_folders.contains(folder)) backup_folders << folder;
        }
        for (const QString& folder : std::as_const(backup_folders))
            out << "🗂 原文件备份：" << printable(QDir::toNativeSeparators(folder)) << "\n";
        out << (interrupted ? "已中断，成功 " : job.check_only ? "检查完成，成功 " : "处理完成，成功 ") << succeeded << " / " << total << " 个文件";
        if (official > 0 || findings > 0) out << "，不合规范 " << findings << " 处";
        out << (job.check_only ? "，未保存任何文件。\n" : "。\n");
    }
    out.flush();
    if (interrupted) return EXIT_INTERRUPTED;
    return failed == 0 && skipped == 0 ? EXIT_ALL_OK : EXIT_SOME_FAILED;
}

}  // namespace cli
