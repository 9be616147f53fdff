// The document pipeline against its floor (unzip + parse + serialize + zip), on a
// generated thesis of 7,000 paragraphs and on one ten times larger:
//   BM_Floor     the floor;
//   BM_OpenSave  our library opening and saving the document, nothing changed;
//   BM_Pipeline  one file of a batch with every engine on as the settings panels
//                start (backup, open, every engine, save).
// Run: build with -DCMAKE_BUILD_TYPE=Release -DFENMARQ_BUILD_BENCH=ON, then
//   ./bench/bench_pipeline --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// and compare the medians of the three at each size (figures in bench/README.md).
#include "bench_support.h"

#include "cli/batch_command.h"
#include "core/memory.h"
#include "core/pipeline.h"
#include "docx/document.h"
#include "docx/package.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdint>
#include <map>

namespace {

// Generated inputs, one per size, written once into a temporary folder (the pipeline
// leaves its backups there too).
const QString& input_for(int paragraphs) {
    static QTemporaryDir dir;
    static std::map<int, QString> paths;
    auto it = paths.find(paragraphs);
    if (it != paths.end()) return it->second;
    const QString path = dir.filePath(QStringLiteral("thesis-%1.docx").arg(paragraphs));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bench::generate_thesis(paragraphs));
    f.close();
    return paths.emplace(paragraphs, path).first->second;
}

QString output_path() {
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("out.docx"));
}

const core::FormatJob& every_engine_on() {
    static const core::FormatJob job = cli::default_job();
    return job;
}

void BM_Floor(benchmark::State& state) {
    const QString in = input_for(static_cast<int>(state.range(0)));
    const QString out = output_path();
    for (auto _ : state) benchmark::DoNotOptimize(bench::floor_roundtrip(in, out));
    state.counters["bytes"] = static_cast<double>(QFile(in).size());
}

void BM_OpenSave(benchmark::State& state) {
    const QString in = input_for(static_cast<int>(state.range(0)));
    const QString out = output_path();
    for (auto _ : state) {
        auto doc = docx::Document::open(in);
        benchmark::DoNotOptimize(doc->paragraphs().size());
        doc->save(out);
    }
}

void BM_Pipeline(benchmark::State& state) {
    const QString in = input_for(static_cast<int>(state.range(0)));
    const QString out = output_path();
    const core::FormatJob& job = every_engine_on();
    for (auto _ : state) {
        const core::ProcessResult result = core::process_single(in, job, out);
        if (!result.success) state.SkipWithError(result.error.toStdString().c_str());
        benchmark::DoNotOptimize(result.heading_count);
    }
}

}  // namespace

BENCHMARK(BM_Floor)->Arg(7000)->Arg(70000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenSave)->Arg(7000)->Arg(70000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Pipeline)->Arg(7000)->Arg(70000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    // As the batch programs set it up; the floor runs under the same allocator.
    core::tune_memory_for_batches();
    QCoreApplication app(argc, argv);
    every_engine_on();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
