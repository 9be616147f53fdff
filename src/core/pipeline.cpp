#include "core/pipeline.h"

#include "core/backup.h"
#include "core/cover_formatter.h"
#include "core/document_cleaner.h"
#include "core/file_handler.h"
#include "core/header_footer_formatter.h"
#include "core/toc_formatter.h"
#include "docx/document.h"
#include "docx/errors.h"
#include "features/body_style_batch/service.h"

#include <QFileInfo>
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

void run_steps(docx::Document& doc, const FormatJob& job, ProcessResult& result) {
    if (job.apply_body_style && job.body_range_config && job.body_style_config) {
        try {
            result.body_count = body_style::apply_body_style(doc, *job.body_range_config, *job.body_style_config);
        } catch (const body_style::BodyStyleError&) {
            // The step refuses a range without body text before changing anything.
            // Only then is the range read again: a range without body text is a
            // notice, any other refusal fails the file. So the body is collected
            // once when there is body text, which is nearly always.
            if (!body_style::collect_body_paragraphs(doc, *job.body_range_config).empty()) throw;
            result.notices << NOTICE_NO_BODY;
        }
    }
    if (job.apply_heading) {
        result.heading_count = HeadingFormatter::format_document(doc, job.heading_config);
        if (result.heading_count == 0) result.notices << NOTICE_NO_HEADING;
    }
    if (job.apply_caption) {
        result.caption_detail = CaptionFormatter::format_document(doc, job.caption_config, job.renumber_captions);
        if (result.caption_detail.value(QStringLiteral("total"), 0) == 0) result.notices << NOTICE_NO_CAPTION;
    }
    if (job.apply_header_footer)
        result.header_footer_count = HeaderFooterFormatter::format_document(doc, job.header_footer_config);
    clean_document_spacing(doc, job.preserve_chapter_page_breaks);
    if (job.apply_toc) {
        result.toc_count = TocFormatter::format_document(doc, job.toc_config);
        if (result.toc_count == 0) result.notices << NOTICE_NO_TOC;
    }
    if (job.apply_toc || job.apply_body_style || job.apply_heading) TocFormatter::mark_fields_for_update(doc);
    if (job.apply_cover) {
        result.cover_count = CoverFormatter::format_document(doc, job.cover_config);
        if (result.cover_count == 0) result.notices << NOTICE_NO_COVER;
    }
}

ProcessResult process_single(const QString& path, const FormatJob& job, const QString& output_path) {
    ProcessResult result;
    result.file_path = path;
    result.caption_detail = zero_caption_counts();
    try {
        // Saving over the source, the backup is the only copy of the original: without
        // one the file is not saved. Saved as a new file, the source stays as it was,
        // so a backup that could not be made is a notice.
        if (!job.save_as_new || job.backup) {
            if (!BackupManager::create_backup(path)) {
                if (!job.save_as_new)
                    throw docx::SaveError(QStringLiteral("无法在 %1 中备份原文件，为免丢失原稿，未覆盖保存")
                                              .arg(QFileInfo(path).absolutePath()));
                result.notices << NOTICE_NO_BACKUP;
            }
        }
        auto doc = docx::Document::open(path);

        run_steps(*doc, job, result);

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
        failed.error = describe_current_exception();
        return failed;
    }
    return result;
}

}  // namespace core
