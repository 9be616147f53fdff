// Body recognition and body styling on long documents: the time per paragraph must not
// grow with the length of the document (the heading detector runs once per collection,
// the page map is built in one walk).
// Run: build with -DFENMARQ_BUILD_BENCH=ON, then ./build/bench/bench_body_style
// and compare items_per_second between the sizes.
#include "bench_support.h"

#include "docx/document.h"
#include "docx/package.h"
#include "docx/xml.h"
#include "core/body_style_formatter.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <map>

namespace {

// A generated thesis of about `paragraphs` paragraphs with a saved page marker every
// thirty paragraphs, so that the page-range mode has pages to read.
const QByteArray& document_bytes(int paragraphs) {
    static std::map<int, QByteArray> cache;
    auto it = cache.find(paragraphs);
    if (it != cache.end()) return it->second;
    auto doc = docx::Document::open_bytes(bench::generate_thesis(paragraphs), QStringLiteral("bench.docx"));
    int i = 0;
    for (docx::Paragraph& p : doc->paragraphs())
        if (++i % 30 == 0) docx::xml::append(p.add_run().element(), "lastRenderedPageBreak");
    return cache.emplace(paragraphs, doc->package().save_bytes()).first->second;
}

// The same thesis with every third paragraph an item of a two-level list ("（1）",
// "1.1"), for the list mode that types the numbers.
const QByteArray& numbered_bytes(int paragraphs) {
    static std::map<int, QByteArray> cache;
    auto it = cache.find(paragraphs);
    if (it != cache.end()) return it->second;
    auto doc = docx::Document::open_bytes(document_bytes(paragraphs), QStringLiteral("bench.docx"));
    const QString part = QStringLiteral("word/numbering.xml");
    doc->package().add_xml_part(
        part,
        docx::new_part("numbering",
                       "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
                       "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"（%1）\"/></w:lvl><w:lvl w:ilvl=\"1\">"
                       "<w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.%2\"/></w:lvl>"
                       "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>",
                       part),
        QString::fromLatin1(docx::ctype::NUMBERING));
    doc->package().add_relationship(doc->main_part(), QString::fromLatin1(docx::reltype::NUMBERING),
                                    docx::Package::relative_target(doc->main_part(), part));
    int i = 0;
    for (docx::Paragraph& p : doc->paragraphs()) {
        if (++i % 3 != 0) continue;
        xmlNode* num = docx::xml::get_or_insert(p.ppr(), "numPr");
        docx::xml::set_child_val(num, "ilvl", QString::number(i % 2));
        docx::xml::set_child_val(num, "numId", QStringLiteral("1"));
    }
    return cache.emplace(paragraphs, doc->package().save_bytes()).first->second;
}

template <typename Step>
void run(benchmark::State& state, Step step) {
    const int paragraphs = static_cast<int>(state.range(0));
    bench::time_on_fresh_copies(state, document_bytes(paragraphs), paragraphs, step);
}

void BM_CollectPages(benchmark::State& state) {
    run(state, [](docx::Document& doc) {
        body_style::BodyRangeConfig range;
        range.mode = body_style::RANGE_PAGES;
        range.page_start = 2;
        range.page_end = 3;
        return body_style::collect_body_paragraph_entries(doc, range).size();
    });
}

void BM_ApplyBodyStyle(benchmark::State& state) {
    run(state, [](docx::Document& doc) {
        body_style::BodyStyleConfig style;
        style.indent_mode = body_style::INDENT_FIRST_LINE;
        style.keywords = {QStringLiteral("研究")};
        style.keyword_bold = true;
        return body_style::apply_body_style(doc, {}, style);
    });
}

// Reading the numbering and typing every list item's number: linear in the document.
void BM_TypeListNumbers(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    bench::time_on_fresh_copies(state, numbered_bytes(paragraphs), paragraphs, [](docx::Document& doc) {
        body_style::BodyStyleConfig style;
        style.list_mode = body_style::LIST_TO_BODY;
        return body_style::apply_body_style(doc, {}, style);
    });
}

}  // namespace

BENCHMARK(BM_TypeListNumbers)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectPages)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyBodyStyle)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
