// Generated documents and the floor against which the pipeline is measured.
#pragma once

#include "docx/document.h"

#include <QByteArray>
#include <QString>
#include <benchmark/benchmark.h>

namespace bench {

// A thesis-like .docx with about `paragraphs` body paragraphs: chapters and
// sections with numbered headings, body text, figure and table captions, tables,
// blank paragraphs, page breaks, a picture part and a footer.
QByteArray generate_thesis(int paragraphs);

// The floor: inflate every ZIP entry, parse the main part with libxml2, serialize
// it, and write a new ZIP that copies every other entry without re-encoding it.
// Returns the size of the written package.
qint64 floor_roundtrip(const QString& in, const QString& out);

// Times `step(document)` on a fresh copy of the document in `bytes` each iteration;
// opening the copy is not timed. Counts `paragraphs` items per iteration.
template <typename Step>
void time_on_fresh_copies(benchmark::State& state, const QByteArray& bytes, int paragraphs, Step step) {
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = docx::Document::open_bytes(bytes, QStringLiteral("bench.docx"));
        state.ResumeTiming();
        benchmark::DoNotOptimize(step(*doc));
    }
    state.SetItemsProcessed(state.iterations() * paragraphs);
}

}  // namespace bench
