#include "cli/merge_command.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <atomic>
#include <functional>
#include <vector>

namespace cli {

namespace {

using core::merge::Length;
using core::merge::MergeOptions;

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

enum class Kind { Text, Flag, Number, Length };

struct Field {
    const char* key;
    Kind kind;
    void* (*member)(MergeOptions&);
    QStringList allowed = {};  // for texts with a fixed set of values
    int low = 0, high = 0;     // for numbers
};

#define MEMBER(name) [](MergeOptions& o) -> void* { return &o.name; }

const std::vector<Field>& fields() {
    static const std::vector<Field> v{
        {"merge_mode", Kind::Text, MEMBER(merge_mode), core::merge::MERGE_MODES()},
        {"page_break", Kind::Flag, MEMBER(page_break)},
        {"keep_format", Kind::Flag, MEMBER(keep_format)},
        {"header_footer_mode", Kind::Number, MEMBER(header_footer_mode), {}, 0, 3},
        {"first_page_different", Kind::Flag, MEMBER(first_page_different)},
        {"odd_even_different", Kind::Flag, MEMBER(odd_even_different)},
        {"header_text", Kind::Text, MEMBER(header_text)},
        {"header_first_text", Kind::Text, MEMBER(header_first_text)},
        {"header_even_text", Kind::Text, MEMBER(header_even_text)},
        {"footer_text", Kind::Text, MEMBER(footer_text)},
        {"footer_first_text", Kind::Text, MEMBER(footer_first_text)},
        {"footer_even_text", Kind::Text, MEMBER(footer_even_text)},
        {"header_font", Kind::Text, MEMBER(header_font)},
        {"header_size", Kind::Text, MEMBER(header_size)},
        {"header_alignment", Kind::Text, MEMBER(header_alignment)},
        {"header_distance", Kind::Length, MEMBER(header_distance)},
        {"footer_font", Kind::Text, MEMBER(footer_font)},
        {"footer_size", Kind::Text, MEMBER(footer_size)},
        {"footer_alignment", Kind::Text, MEMBER(footer_alignment)},
        {"footer_distance", Kind::Length, MEMBER(footer_distance)},
        {"page_number_mode", Kind::Number, MEMBER(page_number_mode), {}, 0, 3},
        {"toc_mode", Kind::Number, MEMBER(toc_mode), {}, 0, 3},
        {"toc_levels", Kind::Text, MEMBER(toc_levels), core::merge::MERGE_TOC_LEVELS()},
        {"page_number_format", Kind::Text, MEMBER(page_number_format), core::merge::MERGE_PAGE_NUM_FORMATS()},
        {"page_number_start", Kind::Number, MEMBER(page_number_start), {}, 1, 999},
        {"front_page_number_format", Kind::Text, MEMBER(front_page_number_format),
         core::merge::MERGE_PAGE_NUM_FORMATS()},
        {"front_page_number_start", Kind::Text, MEMBER(front_page_number_start)},
        {"body_page_number_format", Kind::Text, MEMBER(body_page_number_format), core::merge::MERGE_PAGE_NUM_FORMATS()},
        {"body_page_number_start", Kind::Text, MEMBER(body_page_number_start)},
        {"toc_title", Kind::Text, MEMBER(toc_title)},
        {"toc_page_break", Kind::Flag, MEMBER(toc_page_break)},
    };
    return v;
}

#undef MEMBER

}  // namespace

QJsonObject merge_options_to_json(const MergeOptions& options) {
    MergeOptions o = options;
    QJsonObject out;
    for (const Field& f : fields()) {
        void* m = f.member(o);
        switch (f.kind) {
        case Kind::Text: out.insert(QLatin1String(f.key), *static_cast<QString*>(m)); break;
        case Kind::Flag: out.insert(QLatin1String(f.key), *static_cast<bool*>(m)); break;
        case Kind::Number: out.insert(QLatin1String(f.key), *static_cast<int*>(m)); break;
        case Kind::Length: {
            const Length& l = *static_cast<Length*>(m);
            out.insert(QLatin1String(f.key), QJsonObject{{QStringLiteral("value"), l.value}, {QStringLiteral("unit"), l.unit}});
            break;
        }
        }
    }
    return out;
}

bool merge_options_from_json(const QJsonObject& json, MergeOptions& options, QString& error) {
    for (auto it = json.begin(); it != json.end(); ++it) {
        const Field* field = nullptr;
        for (const Field& f : fields())
            if (it.key() == QLatin1String(f.key)) field = &f;
        if (!field) {
            error = QStringLiteral("未知的配置项 \"%1\"").arg(it.key());
            return false;
        }
        const QJsonValue v = it.value();
        void* m = field->member(options);
        auto wrong = [&](const QString& what) {
            error = QStringLiteral("配置项 \"%1\" 应为%2").arg(it.key(), what);
            return false;
        };
        switch (field->kind) {
        case Kind::Text:
            if (!v.isString()) return wrong(QStringLiteral("文本"));
            if (!field->allowed.isEmpty() && !field->allowed.contains(v.toString()))
                return wrong(QStringLiteral("以下之一：%1").arg(field->allowed.join(QStringLiteral("、"))));
            *static_cast<QString*>(m) = v.toString();
            break;
        case Kind::Flag:
            if (!v.isBool()) return wrong(QStringLiteral(" true 或 false"));
            *static_cast<bool*>(m) = v.toBool();
            break;
        case Kind::Number: {
            const double d = v.toDouble();
            if (!v.isDouble() || d != static_cast<int>(d) || d < field->low || d > field->high)
                return wrong(QStringLiteral(" %1 到 %2 之间的整数").arg(field->low).arg(field->high));
            *static_cast<int*>(m) = static_cast<int>(d);
            break;
        }
        case Kind::Length: {
            const QJsonObject o = v.toObject();
            if (!v.isObject() || !o.value(QStringLiteral("value")).isString() ||
                !core::merge::MERGE_UNITS().contains(o.value(QStringLiteral("unit")).toString()) || o.size() != 2)
                return wrong(QStringLiteral("形如 {\"value\": \"1.27\", \"unit\": \"cm\"} 的长度（单位 cm、磅 或 mm）"));
            *static_cast<Length*>(m) = Length{o.value(QStringLiteral("value")).toString(), o.value(QStringLiteral("unit")).toString()};
            break;
        }
        }
    }
    return true;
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
    options.files = p.positionalArguments();
    if (options.files.size() < 2) {
        err << "fenmarq-batch merge: 请至少给出 2 个 Word 文档\n" << usage;
        return EXIT_USAGE;
    }
    const QString target = QFileInfo(p.value(output)).absoluteFilePath();
    for (const QString& file : std::as_const(options.files)) {
        if (QFileInfo(file).absoluteFilePath() == target) {
            err << "fenmarq-batch merge: 保存路径不能是要合并的文档之一：" << file << "\n";
            return EXIT_USAGE;
        }
    }
    const std::atomic_bool cancel{false};
    const core::merge::MergeResult r = core::merge::merge_documents(options, target, {}, cancel);
    if (p.isSet(json)) {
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
