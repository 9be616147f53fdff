// Merging generated theses against the floor of the job (opening and saving each input
// once), and the memory of a merge against that of holding its result.
//
//   bench_merge                              Google Benchmark: BM_OpenSaveEach, BM_Merge
//   bench_merge --write DIR N PARAGRAPHS     writes N generated theses into DIR
//   bench_merge --merge OUT FILE...          one merge (defaults); prints peak memory
//   bench_merge --hold FILE                  opens FILE and holds it; prints peak memory
#include "bench_support.h"
#include "core/memory.h"
#include "core/merge/merge_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

constexpr int DOCUMENTS = 20;
constexpr int PARAGRAPHS = 3000;

long peak_kib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

struct Inputs {
    QTemporaryDir dir;
    QStringList files;
    Inputs() {
        const QByteArray bytes = bench::generate_thesis(PARAGRAPHS);
        for (int i = 0; i < DOCUMENTS; ++i) {
            const QString path = dir.filePath(QStringLiteral("thesis%1.docx").arg(i));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            files << path;
        }
    }
};

Inputs& inputs() {
    static Inputs in;
    return in;
}

void BM_OpenSaveEach(benchmark::State& state) {
    const QString out = inputs().dir.filePath(QStringLiteral("copy.docx"));
    for (auto _ : state)
        for (const QString& f : inputs().files) {
            auto doc = docx::Document::open(f);
            doc->xml();  // the main part is parsed on open
            doc->save(out);
        }
}

void BM_Merge(benchmark::State& state) {
    core::merge::MergeOptions o;
    o.files = inputs().files;
    const QString out = inputs().dir.filePath(QStringLiteral("merged.docx"));
    const std::atomic_bool cancel{false};
    for (auto _ : state) {
        const auto r = core::merge::merge_documents(o, out, {}, cancel);
        if (!r.success) state.SkipWithError(r.error.toStdString().c_str());
    }
}

BENCHMARK(BM_OpenSaveEach)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    core::tune_memory_for_batches();
    QCoreApplication app(argc, argv);
    if (argc >= 5 && std::strcmp(argv[1], "--write") == 0) {
        const QByteArray bytes = bench::generate_thesis(std::atoi(argv[4]));
        QDir().mkpath(QString::fromLocal8Bit(argv[2]));
        for (int i = 0; i < std::atoi(argv[3]); ++i) {
            QFile f(QDir(QString::fromLocal8Bit(argv[2])).filePath(QStringLiteral("thesis%1.docx").arg(i, 2, 10, QLatin1Char('0'))));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
        }
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "--merge") == 0) {
        core::merge::MergeOptions o;
        for (int i = 3; i < argc; ++i) o.files << QString::fromLocal8Bit(argv[i]);
        const std::atomic_bool cancel{false};
        const auto r = core::merge::merge_documents(o, QString::fromLocal8Bit(argv[2]), {}, cancel);
        std::printf("merge %s, peak %ld KiB\n", r.success ? "ok" : qPrintable(r.error), peak_kib());
        return r.success ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--hold") == 0) {
        auto doc = docx::Document::open(QString::fromLocal8Bit(argv[2]));
        std::printf("held %zu paragraphs, peak %ld KiB\n", doc->paragraphs().size(), peak_kib());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
