// Benchmarks of the document pipeline against its floor (unzip + parse + serialize
// + zip). Run: build with -DFENMARQ_BUILD_BENCH=ON, then ./build/bench/bench_pipeline
#include "bench_support.h"

#include "docx/document.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

namespace {

// Generated inputs, one per size, written once into a temporary folder.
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

}  // namespace

BENCHMARK(BM_Floor)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenSave)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

namespace {
void BM_OpenSaveBytes(benchmark::State& state) {
    const QString in = input_for(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto doc = docx::Document::open(in);
        benchmark::DoNotOptimize(doc->package().save_bytes().size());
    }
}
void BM_OpenOnly(benchmark::State& state) {
    const QString in = input_for(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto doc = docx::Document::open(in);
        benchmark::DoNotOptimize(doc->paragraphs().size());
    }
}
}
BENCHMARK(BM_OpenSaveBytes)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenOnly)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
