// Inputs and single runs for the whole-process measurements of bench/batch_throughput.sh:
//   bench_generate docs DIR COUNT PARAGRAPHS   writes COUNT generated theses into DIR
//   bench_generate floor IN OUT                one floor round trip (unzip, parse,
//                                              serialize, zip) of IN into OUT
//   bench_generate pipeline PRESET IN OUT      one file of a batch (backup, open, the
//                                              engines of the preset, save) into OUT
// The last two are run under /usr/bin/time -v to compare their peak memory.
#include "bench_support.h"

#include "core/memory.h"
#include "core/pipeline.h"
#include "core/preset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <cstdio>

namespace {

int usage() {
    std::fputs("usage: bench_generate docs DIR COUNT PARAGRAPHS\n"
               "       bench_generate floor IN OUT\n"
               "       bench_generate pipeline PRESET IN OUT\n",
               stderr);
    return 2;
}

int write_docs(const QString& dir, int count, int paragraphs) {
    if (count < 1 || paragraphs < 1 || !QDir().mkpath(dir)) return usage();
    const QByteArray bytes = bench::generate_thesis(paragraphs);
    for (int i = 1; i <= count; ++i) {
        QFile f(QDir(dir).filePath(QStringLiteral("thesis-%1.docx").arg(i, 3, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return 1;
    }
    return 0;
}

int run_pipeline(const QString& preset, const QString& in, const QString& out) {
    QFile f(preset);
    if (!f.open(QIODevice::ReadOnly)) return usage();
    const core::FormatJob job = core::preset_from_json(QJsonDocument::fromJson(f.readAll()).object(), core::FormatJob{});
    const core::ProcessResult result = core::process_single(in, job, out);
    if (!result.success) std::fprintf(stderr, "%s\n", qPrintable(result.error));
    return result.success ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // As the batch programs set it up, for the floor too: peaks are compared alike.
    core::tune_memory_for_batches();
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString command = args.value(0);
    if (command == QLatin1String("docs") && args.size() == 4)
        return write_docs(args[1], args[2].toInt(), args[3].toInt());
    if (command == QLatin1String("floor") && args.size() == 3) return bench::floor_roundtrip(args[1], args[2]) > 0 ? 0 : 1;
    if (command == QLatin1String("pipeline") && args.size() == 4) return run_pipeline(args[1], args[2], args[3]);
    return usage();
}
