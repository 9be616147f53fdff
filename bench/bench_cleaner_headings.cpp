// The cleaner and the heading engine on long documents: the time per paragraph must
// not grow with the length of the document or the number of page breaks.
// Run: build with -DFENMARQ_BUILD_BENCH=ON, then ./build/bench/bench_cleaner_headings
// and compare items_per_second between the sizes.
#include "bench_support.h"

#include "core/document_cleaner.h"
#include "core/heading_formatter.h"
#include "docx/document.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <map>

namespace {

// A document of `paragraphs` body paragraphs, one in ten a page break (runs of two
// breaks in a row, so that the backward look has work to do), with chapter and
// section headings, blank paragraphs and text with blanks at its edges.
const QByteArray& document_bytes(int paragraphs) {
    static std::map<int, QByteArray> cache;
    auto it = cache.find(paragraphs);
    if (it != cache.end()) return it->second;
    auto doc = docx::Document::open_bytes(bench::generate_thesis(3), QStringLiteral("bench.docx"));
    for (int i = 0, chapter = 0; i < paragraphs; ++i) {
        switch (i % 20) {
        case 0:
        case 1: doc->add_page_break(); break;
        case 2: doc->add_paragraph(QStringLiteral("第%1章 研究内容").arg(++chapter)); break;
        case 3: doc->add_paragraph(QStringLiteral("%1.1 小节标题").arg(chapter)); break;
        case 5:
        case 15: doc->add_paragraph(); break;
        default: doc->add_paragraph(QStringLiteral("\u3000\u3000正文内容，用于测量清理与标题识别的速度。  "));
        }
    }
    return cache.emplace(paragraphs, doc->package().save_bytes()).first->second;
}

template <typename Engine>
void run(benchmark::State& state, Engine engine) {
    const int paragraphs = static_cast<int>(state.range(0));
    bench::time_on_fresh_copies(state, document_bytes(paragraphs), paragraphs, engine);
}

void BM_Cleaner(benchmark::State& state) {
    run(state, [](docx::Document& doc) { return core::clean_document_spacing(doc, false); });
}

void BM_Headings(benchmark::State& state) {
    run(state, [](docx::Document& doc) {
        return core::HeadingFormatter::format_document(doc, core::HeadingConfig{});
    });
}

}  // namespace

BENCHMARK(BM_Cleaner)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Headings)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
