// libFuzzer target: bytes opened as a document, every formatting step run with the
// default preset (the configuration records' defaults), the result saved to memory. A refusal with a clear error
// is a fine outcome; a crash, a sanitizer report, a hang or a blown memory budget is not.
#include "cli/batch_command.h"
#include "core/pipeline.h"
#include "docx/document.h"
#include "docx/errors.h"

#include <QCoreApplication>
#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <new>

namespace {

const core::FormatJob* g_job = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    static const core::FormatJob job = cli::default_job();
    g_job = &job;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray saved;
    try {
        auto doc = docx::Document::open_bytes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
                                              QStringLiteral("fuzz.docx"));
        core::ProcessResult result;
        core::run_steps(*doc, *g_job, result);
        saved = doc->package().save_bytes();
    } catch (const docx::DocxError&) {
        // Refused with a message (the body step's refusals included): the expected
        // end of damaged input.
        return 0;
    }
    // What was saved as a success opens again.
    try {
        docx::Document::open_bytes(saved, QStringLiteral("saved.docx"))->paragraphs();
    } catch (const docx::DocxError& e) {
        std::fprintf(stderr, "saved output does not open again: %s\n", e.what());
        std::abort();
    }
    return 0;
}
