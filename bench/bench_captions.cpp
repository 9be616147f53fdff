// The caption engine on generated theses of growing size: detection alone, and the
// whole run (renumbering, caption styles, table look). Time per paragraph should not
// grow with the document. Run: build with -DFENMARQ_BUILD_BENCH=ON, then
// ./build/bench/bench_captions
#include "bench_support.h"

#include "core/caption_formatter.h"
#include "docx/document.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <map>

namespace {

// Keeps one generated document per size, so the generator runs once for a size however often
// Google Benchmark calls the functions below. A std::map does not move its nodes, so the returned
// reference stays valid when another size is added.
const QByteArray& input_for(int paragraphs) {
    static std::map<int, QByteArray> inputs;
    auto it = inputs.find(paragraphs);
    if (it == inputs.end()) it = inputs.emplace(paragraphs, bench::generate_thesis(paragraphs)).first;
    return it->second;
}

void BM_DetectCaptions(benchmark::State& state) {
    auto doc = docx::Document::open_bytes(input_for(static_cast<int>(state.range(0))), QStringLiteral("bench"));
    for (auto _ : state) benchmark::DoNotOptimize(core::CaptionFormatter::detect_captions(*doc).total());
    // Counts the paragraphs the opened document reports, not the requested number, which the
    // generator can pass by one.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(doc->paragraphs().size()));
}

void BM_FormatCaptions(benchmark::State& state) {
    const QByteArray& bytes = input_for(static_cast<int>(state.range(0)));
    int64_t paragraphs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new copy for each iteration, because formatting renumbers and restyles the document it
        // is given and a second run would start from its own result.
        auto doc = docx::Document::open_bytes(bytes, QStringLiteral("bench"));
        paragraphs += static_cast<int64_t>(doc->paragraphs().size());
        state.ResumeTiming();
        benchmark::DoNotOptimize(core::CaptionFormatter::format_document(*doc, core::CaptionConfig{}, true));
        state.PauseTiming();
        // Destroys the document while the clock is stopped; left to the end of the scope, this
        // would run after ResumeTiming and be timed.
        doc.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(paragraphs);
}

}  // namespace

BENCHMARK(BM_DetectCaptions)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatCaptions)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
