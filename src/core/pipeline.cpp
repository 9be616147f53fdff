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

void run_steps(docx::Document& doc, const FormatJob& job, ProcessResult& result) {
    // One reading of the document serves every step; it is read again only after a step
    // changed the body's structure (the cleaner, section breaks).
    std::optional<DocumentIndex> index;
    auto current_index = [&]() -> const DocumentIndex& {
        if (!index || !index->is_current(doc)) index.emplace(doc);
        return *index;
    };
    // The steps in their fixed order; each says what it did and what it did not find.
    struct Step {
        bool on;
        std::function<StepResult(const DocumentIndex&)> run;
        int* count;
    };
    auto run_all = [&](const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            if (!step.on) continue;
            const StepResult r = step.run(current_index());
            if (step.count) *step.count = r.count;
            result.notices << r.notices;
        }
    };
    // An official document is laid out by rules of its own: no thesis step (cover,
    // headings, body, captions, contents, header and footer) touches it, nor the cleaner,
    // whose blank lines it would take for stray ones.
    result.kind = job.kind.value_or(current_index().kind());
    if (result.kind == DocumentKind::OFFICIAL) {
        if (!job.apply_official) {
            result.notices << NOTICE_OFFICIAL_DOCUMENT;
            return;
        }
        const StepResult r = OfficialFormatter::run(doc, current_index(), job.official_config, job.check_only);
        result.official_count = r.count;
        result.finding_count = r.details.value(QStringLiteral("findings"));
        result.notices << r.notices;
        return;
    }
    const bool body_on = job.apply_body_style && job.body_range_config && job.body_style_config;
    run_all({
        {body_on,
         [&](const DocumentIndex& i) { return body_style::run(doc, i, {*job.body_range_config, *job.body_style_config}); },
         &result.body_count},
        {job.apply_heading, [&](const DocumentIndex& i) { return HeadingFormatter::run(doc, i, job.heading_config); },
         &result.heading_count},
        {job.apply_caption,
         [&](const DocumentIndex& i) {
             StepResult r = CaptionFormatter::run(doc, i, job.caption_config, job.renumber_captions);
             result.caption_detail = r.details;
             return r;
         },
         nullptr},
        {job.apply_header_footer,
         [&](const DocumentIndex& i) { return HeaderFooterFormatter::run(doc, i, job.header_footer_config); },
         &result.header_footer_count},
    });
    // The cover's blank lines space its page: the cleaner leaves them. The index follows
    // what the cleaner removed instead of reading the document again.
    std::optional<DocumentIndex> check;
    if (g_check_kept_index.load(std::memory_order_relaxed)) check.emplace(doc);  // the document as the cleaner finds it
    const CleanResult cleaned = clean_document_spacing(doc, current_index(), job.preserve_chapter_page_breaks);
    if (!index->follow_cleaning(doc, cleaned.removed, cleaned.trimmed)) index.reset();
    // A reading that followed the cleaner must be what a new reading gives. (The kept
    // index itself was read before the earlier steps changed styles and sizes, which a
    // new reading would see.)
    if (check && check->follow_cleaning(doc, cleaned.removed, cleaned.trimmed)) {
        const QStringList differences = check->differences(DocumentIndex(doc));
        if (!differences.isEmpty())
            throw std::logic_error("an index that followed the cleaner differs from a new reading: " +
                                   differences.join(QStringLiteral("; ")).toStdString());
    }
    run_all({{job.apply_toc, [&](const DocumentIndex& i) { return TocFormatter::run(doc, i, job.toc_config); },
              &result.toc_count}});
    if (job.apply_toc || job.apply_body_style || job.apply_heading)
        mark_fields_for_update(doc, index ? &*index : nullptr);
    run_all({{job.apply_cover, [&](const DocumentIndex& i) { return CoverFormatter::run(doc, i, job.cover_config); },
              &result.cover_count}});
}

ProcessResult process_single(const QString& path, const FormatJob& job, const QString& output_path) {
    ProcessResult result;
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
        auto doc = docx::Document::open(path);

        run_steps(*doc, job, result);
        if (job.check_only) {
            // A check reports and leaves every file as it is.
            result.notices << doc->notices();
            result.success = true;
            return result;
        }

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
        failed.error = describe_current_exception();
        failed.reason = failure_in_words(std::current_exception());
        return failed;
    }
    return result;
}

}  // namespace core
