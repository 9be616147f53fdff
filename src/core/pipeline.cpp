#include "core/pipeline.h"

#include "core/backup.h"
#include "core/cover_formatter.h"
#include "core/document_cleaner.h"
#include "core/document_index.h"
#include "core/file_handler.h"
#include "core/header_footer_formatter.h"
#include "core/toc_formatter.h"
#include "docx/document.h"
#include "docx/errors.h"
#include "features/body_style_batch/service.h"

#include <exception>
#include <new>
#include <typeinfo>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#include <cstdlib>
#endif

namespace core {

namespace {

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

ProcessResult process_single(const QString& path, const FormatJob& job, const QString& output_path) {
    ProcessResult result;
    result.file_path = path;
    result.caption_detail = zero_caption_counts();
    try {
        // A backup that could not be made does not stop the file.
        BackupManager::create_backup(path);
        auto doc = docx::Document::open(path);

        if (job.apply_body_style && job.body_range_config && job.body_style_config) {
            try {
                result.body_count = body_style::apply_body_style(*doc, *job.body_range_config, *job.body_style_config);
            } catch (const body_style::BodyStyleError&) {
                // The step refuses a range without body text before changing anything.
                // Only then is the range read again: a range without body text is a
                // notice, any other refusal fails the file. So the body is collected
                // once when there is body text, which is nearly always.
                if (!body_style::collect_body_paragraphs(*doc, *job.body_range_config).empty()) throw;
                result.notices << NOTICE_NO_BODY;
            }
        }
        if (job.apply_heading) {
            result.heading_count = HeadingFormatter::format_document(*doc, job.heading_config);
            if (result.heading_count == 0) result.notices << NOTICE_NO_HEADING;
        }
        if (job.apply_caption) {
            result.caption_detail = CaptionFormatter::format_document(*doc, job.caption_config, job.renumber_captions);
            if (result.caption_detail.value(QStringLiteral("total"), 0) == 0) result.notices << NOTICE_NO_CAPTION;
        }
        // One reading of the document serves every step; it is read again only after a
        // step changed the body's structure.
        std::optional<DocumentIndex> index;
        auto current_index = [&]() -> const DocumentIndex& {
            if (!index || !index->is_current(*doc)) index.emplace(*doc);
            return *index;
        };
        if (job.apply_header_footer)
            result.header_footer_count =
                HeaderFooterFormatter::run(*doc, current_index(), job.header_footer_config).count;
        clean_document_spacing(*doc, job.preserve_chapter_page_breaks);
        if (job.apply_toc) {
            result.toc_count = TocFormatter::format_document(*doc, job.toc_config);
            if (result.toc_count == 0) result.notices << NOTICE_NO_TOC;
        }
        if (job.apply_toc || job.apply_body_style || job.apply_heading) TocFormatter::mark_fields_for_update(*doc);
        if (job.apply_cover) {
            result.cover_count = CoverFormatter::run(*doc, current_index(), job.cover_config).count;
            if (result.cover_count == 0) result.notices << NOTICE_NO_COVER;
        }

        result.output_path = !job.save_as_new          ? path
                             : !output_path.isEmpty() ? output_path
                                                      : FileHandler::save_as_new(path, job.output_dir);
        doc->save(result.output_path);
        result.success = true;
    } catch (...) {
        // Nothing was saved: only the notices gathered so far and the error remain.
        ProcessResult failed;
        failed.file_path = path;
        failed.caption_detail = zero_caption_counts();
        failed.notices = result.notices;
        failed.error = describe_current_exception();
        return failed;
    }
    return result;
}

}  // namespace core
