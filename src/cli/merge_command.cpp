/*
 * Merges several Word documents into one from the command line. The arguments are parsed, an
 * optional JSON configuration is laid over the default MergeOptions, the file list is added, and
 * the result goes to the merge engine. Each usage check returns before the engine is called, so a
 * usage error leaves the output path untouched. The default configuration is printed and a
 * configuration file is read through the two JSON helpers, which rest on the core preset
 * functions.
 */
#include "cli/merge_command.h"

#include "core/preset.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <atomic>

namespace cli {

namespace {

using core::merge::MergeOptions;

// cli/batch_command.h declares its own cli::EXIT_USAGE; including that header here would make the
// unqualified name ambiguous.
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

}  // namespace

QJsonObject merge_options_to_json(const MergeOptions& options) { return core::config_to_json(options); }

// Turns the PresetError thrown by the core reader into a return value and a reason. On false the
// caller should drop `options`, as run_merge_command does by returning at once.
bool merge_options_from_json(const QJsonObject& json, MergeOptions& options, QString& error) {
    try {
        core::config_from_json(options, json, {});
        return true;
    } catch (const core::PresetError& e) {
        error = e.message();
        return false;
    }
}

int run_merge_command(const QStringList& args, QTextStream& out, QTextStream& err) {
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("按顺序合并多个 Word 文档（.docx）。\n退出码：0 成功；1 合并失败（不写出文件）；2 用法或配置有误。"));
    const QCommandLineOption config(QStringLiteral("config"), QStringLiteral("JSON 合并配置"), QStringLiteral("FILE"));
    const QCommandLineOption output(QStringLiteral("o"), QStringLiteral("合并结果的保存路径"), QStringLiteral("OUT.docx"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("以一个 JSON 对象报告结果"));
    const QCommandLineOption print_default(QStringLiteral("print-default-config"), QStringLiteral("输出默认配置"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示本帮助"));
    p.addOptions({config, output, json, print_default, help});
    p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("要合并的文档，按合并顺序"), QStringLiteral("FILE FILE..."));
    const QString usage = QStringLiteral("用法：fenmarq-batch merge [--config FILE] [--json] -o OUT.docx FILE FILE...\n");
    // parse() takes the first element for the program name and skips it, so one is put in front;
    // without it the first real argument would be lost.
    if (!p.parse(QStringList{QStringLiteral("fenmarq-batch merge")} + args)) {
        err << "fenmarq-batch merge: " << p.errorText() << "\n" << usage;
        return EXIT_USAGE;
    }
    if (p.isSet(help)) {
        out << p.helpText();
        return EXIT_OK;
    }
    if (p.isSet(print_default)) {
        if (!p.positionalArguments().isEmpty() || p.isSet(config) || p.isSet(output)) {
            err << "fenmarq-batch merge: --print-default-config 不与其他参数同用\n";
            return EXIT_USAGE;
        }
        out << QJsonDocument(merge_options_to_json(MergeOptions{})).toJson(QJsonDocument::Indented);
        return EXIT_OK;
    }
    MergeOptions options;
    if (p.isSet(config)) {
        QFile f(p.value(config));
        if (!f.open(QIODevice::ReadOnly)) {
            err << "fenmarq-batch merge: 无法读取配置文件 " << p.value(config) << "：" << f.errorString() << "\n";
            return EXIT_USAGE;
        }
        QJsonParseError perr;
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &perr);
        // Well-formed JSON is not enough: `[1]` parses without error but is an array, so it is
        // refused here too.
        if (perr.error != QJsonParseError::NoError || !doc.isObject()) {
            err << "fenmarq-batch merge: 配置文件 " << p.value(config) << " 不是 JSON 对象\n";
            return EXIT_USAGE;
        }
        QString why;
        if (!merge_options_from_json(doc.object(), options, why)) {
            err << "fenmarq-batch merge: 配置文件 " << p.value(config) << "：" << why << "\n";
            return EXIT_USAGE;
        }
    }
    if (!p.isSet(output) || p.value(output).trimmed().isEmpty()) {
        err << "fenmarq-batch merge: 请用 -o 给出保存路径\n" << usage;
        return EXIT_USAGE;
    }
    // Set after the configuration is read, so the files merged are those on the command line, in
    // their order. Repeats are kept: naming one document twice satisfies the minimum of two.
    options.files = p.positionalArguments();
    if (options.files.size() < 2) {
        err << "fenmarq-batch merge: 请至少给出 2 个 Word 文档\n" << usage;
        return EXIT_USAGE;
    }
    const QString target = QFileInfo(p.value(output)).absoluteFilePath();
    for (const QString& file : std::as_const(options.files)) {
        // Both sides are made absolute first, so in /w the input a.docx matches -o /w/a.docx and
        // the merge cannot overwrite its own source.
        if (QFileInfo(file).absoluteFilePath() == target) {
            err << "fenmarq-batch merge: 保存路径不能是要合并的文档之一：" << file << "\n";
            return EXIT_USAGE;
        }
    }
    // The engine needs a cancel flag; this one is const and stays false for the whole merge.
    const std::atomic_bool cancel{false};
    const core::merge::MergeResult r = core::merge::merge_documents(options, target, {}, cancel);
    if (p.isSet(json)) {
        // A failed merge still prints its object, with an empty output_path so that a script does
        // not pick up a file that was not produced.
        out << QJsonDocument(QJsonObject{{QStringLiteral("success"), r.success},
                                         {QStringLiteral("output_path"), r.success ? r.output_path : QString()},
                                         {QStringLiteral("error"), r.error},
                                         {QStringLiteral("documents"), r.documents},
                                         {QStringLiteral("sections"), r.sections}})
                   .toJson(QJsonDocument::Compact)
            << "\n";
    } else if (r.success) {
        out << "已生成合并文档：" << r.output_path << "\n";
    }
    if (!r.success) err << "文档合并失败：" << r.error << "\n";
    out.flush();
    err.flush();
    return r.success ? EXIT_OK : EXIT_FAILED;
}

}  // namespace cli
