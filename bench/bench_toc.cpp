// The table-of-contents engine on long documents: the time per entry must not grow with
// the number of entries, also when no entry carries a page number and none names its
// heading exactly (each then searches the headings for an overlapping text).
// Run: build with -DFENMARQ_BUILD_BENCH=ON, then ./build/bench/bench_toc and compare
// items_per_second between the sizes.
#include "bench_support.h"

#include "core/toc_formatter.h"
#include "docx/document.h"
#include "docx/xml.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <map>

namespace {

// "目录" and `entries` entries, a page break, then one heading and one body paragraph
// per entry. Typed entries end in "......page"; styled ones (toc 1) carry no page number
// and add a word that their heading lacks.
const QByteArray& document_bytes(int entries, bool typed) {
    static std::map<std::pair<int, bool>, QByteArray> cache;
    const auto key = std::make_pair(entries, typed);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto doc = docx::Document::open_bytes(bench::generate_thesis(3), QStringLiteral("bench.docx"));
    xmlNode* styles = doc->styles_element();
    docx::xml::append_node(styles, docx::xml::parse_element(styles, "<w:style w:type=\"paragraph\" "
                                                                    "w:styleId=\"TOC1\"><w:name w:val=\"toc 1\"/>"
                                                                    "</w:style>"));
    doc->invalidate_styles();
    doc->add_paragraph(QStringLiteral("目录"));
    for (int i = 1; i <= entries; ++i) {
        if (typed) doc->add_paragraph(QStringLiteral("第%1章 研究内容%1......%2").arg(i).arg(i + 1));
        else doc->add_paragraph(QStringLiteral("第%1章 研究内容%1（续）").arg(i), QStringLiteral("toc 1"));
    }
    doc->add_page_break();
    for (int i = 1; i <= entries; ++i) {
        doc->add_paragraph(QStringLiteral("第%1章 研究内容%1").arg(i));
        doc->add_paragraph(QStringLiteral("正文内容，用于测量目录格式化的速度。"));
    }
    return cache.emplace(key, doc->package().save_bytes()).first->second;
}

void BM_Toc(benchmark::State& state, bool typed) {
    const int entries = static_cast<int>(state.range(0));
    const QByteArray& bytes = document_bytes(entries, typed);
    const core::TocConfig config;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = docx::Document::open_bytes(bytes, QStringLiteral("bench.docx"));
        state.ResumeTiming();
        benchmark::DoNotOptimize(core::TocFormatter::format_document(*doc, config));
    }
    state.SetItemsProcessed(state.iterations() * entries);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Toc, typed, true)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Toc, styled_without_pages, false)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
