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

#include <exception>
#include <new>

namespace core {

QString describe_current_exception() {
    try {
        throw;
    } catch (const docx::DocxError& e) {
        return e.display();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("MemoryError: 内存不足，无法处理该文件");
    } catch (const std::exception& e) {
        return QStringLiteral("Error: ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Error: 未知错误");
    }
}

namespace {

QMap<QString, int> zero_caption_counts() {
    return {{QStringLiteral("figures"), 0}, {QStringLiteral("tables"), 0}, {QStringLiteral("formulas"), 0},
            {QStringLiteral("total"), 0}};
}

}  // namespace

ProcessResult process_single(const QString& path, const FormatJob& job, const QString& output_path) {
    ProcessResult result;
    result.file_path = path;
    result.caption_detail = zero_caption_counts();
    // Counts are kept aside and stored only when the file was saved.
    ProcessResult counts = result;
    try {
        // A backup that could not be made does not stop the file.
        BackupManager::create_backup(path);
        auto doc = docx::Document::open(path);

        if (job.apply_body_style && job.body_range_config && job.body_style_config) {
            if (body_style::collect_body_paragraphs(*doc, *job.body_range_config).empty())
                result.notices << NOTICE_NO_BODY;
            else
                counts.body_count = body_style::apply_body_style(*doc, *job.body_range_config, *job.body_style_config);
        }
        if (job.apply_heading) {
            counts.heading_count = HeadingFormatter::format_document(*doc, job.heading_config);
            if (counts.heading_count == 0) result.notices << NOTICE_NO_HEADING;
        }
        if (job.apply_caption) {
            counts.caption_detail = CaptionFormatter::format_document(*doc, job.caption_config, job.renumber_captions);
            if (counts.caption_detail.value(QStringLiteral("total"), 0) == 0) result.notices << NOTICE_NO_CAPTION;
        }
        if (job.apply_header_footer)
            counts.header_footer_count = HeaderFooterFormatter::format_document(*doc, job.header_footer_config);
        clean_document_spacing(*doc, job.preserve_chapter_page_breaks);
        if (job.apply_toc) {
            counts.toc_count = TocFormatter::format_document(*doc, job.toc_config);
            if (counts.toc_count == 0) result.notices << NOTICE_NO_TOC;
        }
        if (job.apply_toc || job.apply_body_style || job.apply_heading) TocFormatter::mark_fields_for_update(*doc);
        if (job.apply_cover) {
            counts.cover_count = CoverFormatter::format_document(*doc, job.cover_config);
            if (counts.cover_count == 0) result.notices << NOTICE_NO_COVER;
        }

        const QString output = !job.save_as_new          ? path
                               : !output_path.isEmpty() ? output_path
                                                        : FileHandler::save_as_new(path, job.output_dir);
        doc->save(output);

        result.success = true;
        result.output_path = output;
        result.heading_count = counts.heading_count;
        result.body_count = counts.body_count;
        result.caption_detail = counts.caption_detail;
        result.header_footer_count = counts.header_footer_count;
        result.toc_count = counts.toc_count;
        result.cover_count = counts.cover_count;
    } catch (...) {
        result.error = describe_current_exception();
    }
    return result;
}

}  // namespace core
