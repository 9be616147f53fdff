// Cover formatting: formats the cover page the document index recognises at the start
// of a document (a handful of short lines before the first page or section break): the
// main title, the subtitle, the issuing unit or signature line and the date line, the
// page margins and vertical alignment of the cover's own section, and no page number on
// the cover page (its header and footer text stays).
//
#pragma once

#include "core/cover_config.h"
#include "core/document_index.h"
#include "core/page_parts.h"
#include "core/recognise/cover_rules.h"
#include "core/step.h"
#include "core/vocabulary.h"
#include "docx/document.h"
#include "docx/paragraph.h"
#include "docx/section.h"

#include <QRegularExpression>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace core {

class CoverFormatter {
public:
    // The date-line pattern of the recognisers (core/recognise/cover_rules.h).
    static const QRegularExpression& DATE_RE() { return recognise::date_re(); }

    // Returns the number of cover lines styled (0 to 4). No cover found changes nothing.
    // Throws docx::DocxError when a page margin is not a finite number.
    static int format_document(docx::Document& doc, const CoverConfig& config);
    // The same over a document whose index the caller has read: the cover is what the
    // index calls one (a handful of short lines before the first page break); label：value
    // lines keep their layout, the four slots go to the remaining lines, and the page
    // settings apply to the cover's own section.
    static StepResult run(docx::Document& doc, const DocumentIndex& index, const CoverConfig& config);

    // Alignment, spacing and the look of every direct run, from a line's style.
    static void _apply_paragraph(docx::Paragraph& paragraph, const CoverLineStyle& style);
    // A size name or number in points; anything unreadable gives 12.
    static double _font_size(const QVariant& value);
    // "自动" gives black; other names the shared colour table; unknown names none.
    static std::optional<Rgb> _color(const QString& name);
    // A length in points; 0 for a missing, empty or unreadable value.
    static double _pt(const QVariant& value);
    // "整体居中" centres the page content vertically; anything else aligns it to the top.
    static void _set_vertical_alignment(docx::Section& section, const QString& mode);
    // Shrinks the spacing before and after that the settings gave the cover's lines
    // (0 … cover_end()-1 of `index`) as far as it must for the lines, at their sizes and
    // line spacing, to fit one page of `section` (its page size less its margins).
    static void _fit_on_one_page(const DocumentIndex& index, docx::Section& section, const CoverConfig& config);
    // Keeps the page number off the first page of a section (core/page_parts.h).
    static bool _keep_page_number_off_first_page(docx::Document& doc, int section_index) {
        return keep_page_number_off_first_page(doc, section_index);
    }
};

}  // namespace core
