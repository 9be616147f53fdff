// One file through the whole formatting pipeline: backup, open, the engines in their
// fixed order, save. The batch worker of the window and the batch command both run
// every file through `process_single`, so there is one copy of the steps.
#pragma once

#include "core/caption_config.h"
#include "core/cover_config.h"
#include "core/document_kind.h"
#include "core/official_config.h"
#include "core/header_footer_config.h"
#include "core/heading_config.h"
#include "core/toc_config.h"
#include "core/step.h"
#include "core/body_style_config.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <exception>
#include <functional>
#include <optional>

namespace docx {
class Document;
}

namespace core {

// What one file came to.
struct ProcessResult {
    QString file_path;
    bool success = false;
    QString output_path;
    QString error;  // "TypeName: message"
    // The copy made of the source before anything else ("" when none was made).
    QString backup_path;
    // The same failure in the user's words, without the type name ("没有写入权限：D:\\论文").
    QString reason;
    int heading_count = 0;
    int body_count = 0;
    QMap<QString, int> caption_detail;  // "figures", "tables", "formulas", "total"
    int header_footer_count = 0;
    int toc_count = 0;
    int cover_count = 0;
    // The kind the file was formatted as (recognised, or forced by the run).
    DocumentKind kind = DocumentKind::OTHER;
    int official_count = 0;  // paragraphs the official-document step formatted
    // Where an official document departs from the official layout (each also a notice).
    int finding_count = 0;
    QStringList notices;
    // Stopped between two steps at the caller's request: nothing was saved.
    bool cancelled = false;
};

// A step of one document's run as it begins: its key ("open", "body_style", "heading",
// "caption", "header_footer", "clean", "toc", "fields", "cover", "official", "save"),
// the name the user knows it by ("题注格式"), its position from 1 and the number of
// steps the document goes through. Reading the document is step 1; until it is read its
// kind is not known, so an official document's later steps may give another count.
struct StepStart {
    QString key;
    QString label;
    int index = 0;
    int count = 0;
};

// What the caller of a run watches and asks: told of each step as it begins (never of
// anything smaller), and read before each step for a request to stop. Both may be
// left empty; a run without them does no extra work.
struct RunObserver {
    std::function<void(const StepStart&)> step_started;
    const std::atomic<bool>* stop = nullptr;
};

// The result's error and words for a document stopped between steps.
inline const QString CANCELLED_ERROR = QStringLiteral("Cancelled: 已取消");
inline const QString CANCELLED_REASON = QStringLiteral("已取消");

// How long a document runs before its steps are shown to the user: one second, or the
// milliseconds in the environment variable FENMARQ_PROGRESS_AFTER_MS.
int progress_after_ms();

// The configurations and switches of one batch run.
struct FormatJob {
    HeadingConfig heading_config;
    CaptionConfig caption_config;
    HeaderFooterConfig header_footer_config;
    TocConfig toc_config;
    CoverConfig cover_config;
    std::optional<body_style::BodyRangeConfig> body_range_config;
    std::optional<body_style::BodyStyleConfig> body_style_config;
    bool apply_heading = true;
    bool apply_body_style = false;
    bool apply_caption = true;
    bool apply_header_footer = false;
    bool apply_toc = false;
    bool apply_cover = false;
    // An official document gets the official layout instead of the thesis steps.
    bool apply_official = true;
    OfficialConfig official_config;
    // The kind every file is formatted as; empty: as each file is recognised.
    std::optional<DocumentKind> kind;
    // Report what the steps find and would change, and save nothing (no backup either).
    bool check_only = false;
    bool renumber_captions = true;
    bool save_as_new = true;
    QString output_dir;  // empty: beside the source
    // Back the source up before it is touched. Saving over the source always backs it
    // up, and a backup that cannot be made fails the file; saving as a new file goes
    // on without one, with a notice.
    bool backup = true;
    // When the run began: it names the run's backup folders, one per folder of sources
    // however long the run takes. Not valid: each backup is named by its own time.
    QDateTime backup_time;
    bool preserve_chapter_page_breaks = true;
};

// Said when a backup could not be made and the result is saved as a new file.
inline const QString NOTICE_NO_BACKUP = QStringLiteral("无法备份原文件；结果另存为新文件，原文件不改动");

// Backs the file up, opens it, runs the engines in their fixed order and saves it.
// Never throws: a failure is recorded in the result's `error` as "TypeName: message",
// with the counts at zero and the notices gathered so far; nothing is saved then.
// `output_path`, when given, is where a new file is saved (a name chosen ahead for
// runs that format several files at once); otherwise the name comes from
// FileHandler::save_as_new, or the source itself without `save_as_new`.
// `observer`, when given, hears of each step (reading and saving included) and may stop
// the document before its next step: the result is then `cancelled`, nothing is saved,
// the source is untouched and the backup already made stays.
ProcessResult process_single(const QString& path, const FormatJob& job, const QString& output_path = {},
                             const RunObserver* observer = nullptr);

// A failure as the user reads it: the library's own message (written in the user's
// language, "没有写入权限：…", "不是有效的 .docx 文件（…）") without the error type's
// name; a failure from elsewhere says that processing failed and why.
QString failure_in_words(std::exception_ptr failure);

// For tests: after the cleaner, compare the index kept across it with a new reading of
// the document and fail the file (std::logic_error) when they differ. Off by default.
void check_kept_index(bool on);

// The engines of `job` in their fixed order on an open document, counts and notices
// into `result`; throws on failure (process_single catches). With an observer, each
// step is reported as it begins and a stop request ends the run before the next step
// (it throws RunCancelled).
void run_steps(docx::Document& doc, const FormatJob& job, ProcessResult& result,
               const RunObserver* observer = nullptr);

// The steps a document of `kind` goes through under `job`, in their order: keys and
// labels as StepStart gives them, without reading and saving.
QList<StepStart> planned_steps(const FormatJob& job, DocumentKind kind);

// Thrown between steps when the observer asked to stop.
struct RunCancelled : std::exception {
    const char* what() const noexcept override { return "cancelled"; }
};

}  // namespace core
