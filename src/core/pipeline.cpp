#include "core/pipeline.h"

#include "core/backup.h"
#include "core/caption_formatter.h"
#include "core/cover_formatter.h"
#include "core/document_cleaner.h"
#include "core/document_index.h"
#include "core/fields.h"
#include "core/file_handler.h"
#include "core/header_footer_formatter.h"
#include "core/heading_formatter.h"
#include "core/official_formatter.h"
#include "core/toc_formatter.h"
#include "docx/document.h"
#include "docx/errors.h"
#include "core/body_style_formatter.h"

#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#include <cstdlib>
#endif

namespace core {

namespace {

std::atomic<bool> g_check_kept_index{false};

// The readable name of an error type ("std::out_of_range").
QString type_name(const std::type_info& type) {
#if __has_include(<cxxabi.h>)
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (status == 0 && name) {
        const QString readable = QString::fromUtf8(name);
        std::free(name);
        return readable;
    }
#endif
    return QString::fromUtf8(type.name());
}

QMap<QString, int> zero_caption_counts() {
    return {{QStringLiteral("figures"), 0}, {QStringLiteral("tables"), 0}, {QStringLiteral("formulas"), 0},
            {QStringLiteral("total"), 0}};
}

// The text of the error in flight, as "TypeName: message" (call inside a catch block).
QString describe_current_exception() {
    try {
        throw;
    } catch (const docx::DocxError& e) {
        return e.display();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("MemoryError: 内存不足，无法处理该文件");
    } catch (const std::exception& e) {
        return type_name(typeid(e)) + QStringLiteral(": ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Error: 未知错误");
    }
}

}  // namespace

QString failure_in_words(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const docx::DocxError& e) {
        return e.message();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("内存不足，无法处理该文件");
    } catch (const std::exception& e) {
        return QStringLiteral("处理时出错：") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("处理时出现未知错误");
    }
}

void check_kept_index(bool on) { g_check_kept_index.store(on, std::memory_order_relaxed); }

namespace {

// The steps of a run, in their fixed order.
enum class StepId { OPEN, BODY_STYLE, HEADING, CAPTION, HEADER_FOOTER, CLEAN, TOC, FIELDS, COVER, OFFICIAL, SAVE };

struct StepName {
    StepId id;
    const char* key;
    const char* label;  // UTF-8
};

constexpr StepName STEP_NAMES[] = {
    {StepId::BODY_STYLE, "body_style", "正文格式"}, {StepId::HEADING, "heading", "标题格式"},
    {StepId::CAPTION, "caption", "题注格式"},       {StepId::HEADER_FOOTER, "header_footer", "页眉页脚"},
    {StepId::CLEAN, "clean", "清理空行"},           {StepId::TOC, "toc", "目录格式"},
    {StepId::FIELDS, "fields", "更新域"},           {StepId::COVER, "cover", "封面格式"},
    {StepId::OFFICIAL, "official", "公文格式"},
};
// Reading and saving, around the engines.
constexpr StepName OPEN_STEP{StepId::OPEN, "open", "读取文档"};
constexpr StepName SAVE_STEP{StepId::SAVE, "save", "保存文档"};

// Whether a step runs for a document of `kind`. An official document is laid out by
// rules of its own: no thesis step (cover, headings, body, captions, contents, header
// and footer) touches it, nor the cleaner, whose blank lines it would take for stray ones.
bool step_on(StepId id, const FormatJob& job, DocumentKind kind) {
    if (kind == DocumentKind::OFFICIAL) return id == StepId::OFFICIAL && job.apply_official;
    switch (id) {
    case StepId::BODY_STYLE: return job.apply_body_style && job.body_range_config && job.body_style_config;
    case StepId::HEADING: return job.apply_heading;
    case StepId::CAPTION: return job.apply_caption;
    case StepId::HEADER_FOOTER: return job.apply_header_footer;
    case StepId::CLEAN: return true;
    case StepId::TOC: return job.apply_toc;
    case StepId::FIELDS: return job.apply_toc || job.apply_body_style || job.apply_heading;
    case StepId::COVER: return job.apply_cover;
    case StepId::OPEN:
    case StepId::OFFICIAL:
    case StepId::SAVE: return false;
    }
    return false;
}

int step_count(const FormatJob& job, DocumentKind kind) {
    int count = 0;
    for (const StepName& step : STEP_NAMES) count += step_on(step.id, job, kind) ? 1 : 0;
    return count;
}

// Tells the observer of each step as it begins and stops the run when asked. Without an
// observer it does nothing.
class StepReporter {
public:
    // `after`: steps of the caller that follow the engines (saving).
    StepReporter(const RunObserver* observer, int after) : observer_(observer), after_(after) {}

    bool active() const { return observer_ != nullptr; }

    // The number of steps once the engines' share is known (`index` steps already begun).
    void plan(int engine_steps) { count_ = index_ + engine_steps + after_; }

    void begin(const StepName& step) {
        if (!observer_) return;
        if (observer_->stop && observer_->stop->load(std::memory_order_relaxed)) throw RunCancelled();
        ++index_;
        if (observer_->step_started)
            observer_->step_started(
                {QString::fromLatin1(step.key), QString::fromUtf8(step.label), index_, std::max(count_, index_)});
    }

private:
    const RunObserver* observer_;
    int after_;
    int index_ = 0;
    int count_ = 0;
};

void run_steps_reported(docx::Document& doc, const FormatJob& job, ProcessResult& result, StepReporter& steps) {
    // One reading of the document serves every step; it is read again only after a step
    // changed the body's structure (the cleaner, section breaks).
    std::optional<DocumentIndex> index;
    auto current_index = [&]() -> const DocumentIndex& {
        if (!index || !index->is_current(doc)) index.emplace(doc);
        return *index;
    };
    result.kind = job.kind.value_or(current_index().kind());
    if (steps.active()) steps.plan(step_count(job, result.kind));
    if (result.kind == DocumentKind::OFFICIAL && !job.apply_official) result.notices << NOTICE_OFFICIAL_DOCUMENT;
    // Each step says what it did and what it did not find.
    auto take = [&](const StepResult& r, int* count) {
        if (count) *count = r.count;
        result.notices << r.notices;
    };
    for (const StepName& step : STEP_NAMES) {
        if (!step_on(step.id, job, result.kind)) continue;
        steps.begin(step);
        switch (step.id) {
        case StepId::OFFICIAL: {
            const StepResult r = OfficialFormatter::run(doc, current_index(), job.official_config, job.check_only);
            result.official_count = r.count;
            result.finding_count = r.details.value(QStringLiteral("findings"));
            result.notices << r.notices;
            break;
        }
        case StepId::BODY_STYLE:
            take(body_style::run(doc, current_index(), {*job.body_range_config, *job.body_style_config}),
                 &result.body_count);
            break;
        case StepId::HEADING:
            take(HeadingFormatter::run(doc, current_index(), job.heading_config), &result.heading_count);
            break;
        case StepId::CAPTION: {
            StepResult r = CaptionFormatter::run(doc, current_index(), job.caption_config, job.renumber_captions);
            result.caption_detail = r.details;
            take(r, nullptr);
            break;
        }
        case StepId::HEADER_FOOTER:
            take(HeaderFooterFormatter::run(doc, current_index(), job.header_footer_config),
                 &result.header_footer_count);
            break;
        case StepId::CLEAN: {
            // The cover's blank lines space its page: the cleaner leaves them. The index
            // follows what the cleaner removed instead of reading the document again.
            std::optional<DocumentIndex> check;
            if (g_check_kept_index.load(std::memory_order_relaxed)) check.emplace(doc);  // the document as the cleaner finds it
            const CleanResult cleaned = clean_document_spacing(doc, current_index(), job.preserve_chapter_page_breaks);
            if (!index->follow_cleaning(doc, cleaned.removed, cleaned.trimmed)) index.reset();
            // A reading that followed the cleaner must be what a new reading gives. (The
            // kept index itself was read before the earlier steps changed styles and
            // sizes, which a new reading would see.)
            if (check && check->follow_cleaning(doc, cleaned.removed, cleaned.trimmed)) {
                const QStringList differences = check->differences(DocumentIndex(doc));
                if (!differences.isEmpty())
                    throw std::logic_error("an index that followed the cleaner differs from a new reading: " +
                                           differences.join(QStringLiteral("; ")).toStdString());
            }
            break;
        }
        case StepId::TOC:
            take(TocFormatter::run(doc, current_index(), job.toc_config), &result.toc_count);
            break;
        case StepId::FIELDS:
            mark_fields_for_update(doc, index ? &*index : nullptr);
            break;
        case StepId::COVER:
            take(CoverFormatter::run(doc, current_index(), job.cover_config), &result.cover_count);
            break;
        case StepId::OPEN:
        case StepId::SAVE: break;
        }
    }
}

// Whether a run ended because its caller asked it to stop.
bool stopped_on_request(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const RunCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

int progress_after_ms() {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("FENMARQ_PROGRESS_AFTER_MS", &ok);
    return ok && value >= 0 ? value : 1000;
}

QList<StepStart> planned_steps(const FormatJob& job, DocumentKind kind) {
    QList<StepStart> steps;
    for (const StepName& step : STEP_NAMES)
        if (step_on(step.id, job, kind))
            steps.append({QString::fromLatin1(step.key), QString::fromUtf8(step.label),
                          static_cast<int>(steps.size()) + 1, step_count(job, kind)});
    return steps;
}

void run_steps(docx::Document& doc, const FormatJob& job, ProcessResult& result, const RunObserver* observer) {
    StepReporter steps(observer, 0);
    run_steps_reported(doc, job, result, steps);
}

ProcessResult process_single(const QString& path, const FormatJob& job, const QString& output_path,
                             const RunObserver* observer) {
    ProcessResult result;
    // Reading and saving are steps of their own: on a large document they take longest.
    StepReporter steps(observer, job.check_only ? 0 : 1);
    result.file_path = path;
    result.caption_detail = zero_caption_counts();
    try {
        // Saving over the source, the backup is the only copy of the original: without
        // one the file is not saved. Saved as a new file, the source stays as it was,
        // so a backup that could not be made is a notice.
        if (!job.check_only && (!job.save_as_new || job.backup)) {
            if (const auto copy = BackupManager::create_backup(path, job.backup_time)) {
                result.backup_path = *copy;
            } else {
                if (!job.save_as_new)
                    throw docx::SaveError(BackupManager::no_backup_message(path));
                result.notices << NOTICE_NO_BACKUP;
            }
        }
        // Until the document is read its kind is a guess: the thesis steps.
        if (steps.active()) steps.plan(1 + step_count(job, job.kind.value_or(DocumentKind::THESIS)));
        steps.begin(OPEN_STEP);
        auto doc = docx::Document::open(path);

        run_steps_reported(*doc, job, result, steps);
        if (job.check_only) {
            // A check reports and leaves every file as it is.
            result.notices << doc->notices();
            result.success = true;
            return result;
        }

        steps.begin(SAVE_STEP);
        result.output_path = !job.save_as_new          ? path
                             : !output_path.isEmpty() ? output_path
                                                      : FileHandler::save_as_new(path, job.output_dir);
        doc->save(result.output_path);
        // What the document itself gave cause to note (references to the wrong part, …).
        result.notices << doc->notices();
        result.success = true;
    } catch (...) {
        // Nothing was saved: only the notices gathered so far and the error remain.
        ProcessResult failed;
        failed.file_path = path;
        failed.caption_detail = zero_caption_counts();
        failed.notices = result.notices;
        failed.backup_path = result.backup_path;
        failed.kind = job.kind.value_or(result.kind);
        if (stopped_on_request(std::current_exception())) {
            failed.cancelled = true;
            failed.error = CANCELLED_ERROR;
            failed.reason = CANCELLED_REASON;
            return failed;
        }
        failed.error = describe_current_exception();
        failed.reason = failure_in_words(std::current_exception());
        return failed;
    }
    return result;
}

}  // namespace core
