// Header and footer formatting: one header line and one page number for every section
// of a document. The header holds free text in which "{页码}", "{总页数}" and "{日期}"
// become Word fields; it replaces only a blank header or one plain running title. The
// footer shows the page number once: a footer that shows one keeps it and its look
// ("- 8 -", "第 8 页"), a footer with other content keeps that and gets the number in a
// paragraph of its own. Every numbered section gets its page numbering (format and
// start); even-page and first-page headers and footers of the document stay.
//
#pragma once

#include "core/document_index.h"
#include "core/header_footer_config.h"
#include "core/step.h"
#include "core/vocabulary.h"
#include "docx/document.h"
#include "docx/paragraph.h"
#include "docx/run.h"
#include "docx/section.h"

#include <QHash>
#include <QString>
#include <optional>

namespace core {

class HeaderFooterFormatter {
public:
    // This engine's colour names (no "自动": that name, like any unknown one, leaves
    // the run's colour as it is).
    static const QHash<QString, Rgb>& COLOR_MAP();
    // Alignment name → w:jc value; "内侧" and "外侧" are plain left and right.
    static const QHash<QString, QString>& ALIGN_MAP();
    // Page-number format name → switch of the footer's PAGE field ("Arabic", "ROMAN", …).
    static const QHash<QString, QString>& PAGE_FORMAT_SWITCH();
    // Page-number format name → w:fmt of the section's w:pgNumType ("decimal", …).
    static const QHash<QString, QString>& PAGE_NUM_TYPE_FORMAT();

    // Writes the header and footer of every section. Returns the number of sections
    // treated when the header or the footer is on, else 0.
    static int format_document(docx::Document& doc, const HeaderFooterConfig& config);
    // The same over a document whose index the caller has read. With the section page
    // rules on, a document with front matter has its front matter (from its first title
    // that begins a page: the preface rule, numbered from its start and on over its
    // sections) and its body (the body rule, from the first chapter on, numbered from
    // its start) in sections of their own; later sections of the body continue the
    // numbering unless the source restarted there. The pages before the front matter (a
    // cover, a form) keep the headers, footers and numbering they had.
    static StepResult run(docx::Document& doc, const DocumentIndex& index, const HeaderFooterConfig& config);

    // The rule for the section at `index` of `count`: none when the rules are off or the
    // document has a single section; the preface rule for the first, the body rule for
    // the others.
    static std::optional<SectionPageRule> _section_rule_for_index(int index, int count, const SectionPageRules& rules);
    // w:pgNumType with w:start and the w:fmt of the format name.
    static void _set_page_number_type(docx::Section& section, int start, const QString& format_name);
    // Removes the paragraph's direct runs and simple fields.
    static void _clear_paragraph(docx::Paragraph& paragraph);
    // Plain stretches become runs, each variable a complex field.
    static void _write_text_with_fields(docx::Paragraph& paragraph, const QString& text);
    // A complex field in five runs: begin, instruction, separate, shown text, end.
    static void _add_field(docx::Paragraph& paragraph, const QString& instruction, const QString& shown);
    // The footer's PAGE field with the format's switch ("- " and " -" around it for the
    // dashed format).
    static void _add_page_field(docx::Paragraph& paragraph, const QString& format_name);
    // Font (Latin and East Asian), size (0: none), colour by this engine's table, bold
    // and italic explicitly on or off.
    static void _set_run_style(docx::Run run, const QString& font_name, double size, const QString& color_name,
                               bool bold, bool italic);
    // Replaces the paragraph's borders with nothing ("无"), or a bottom rule ("双横线":
    // double, anything else single).
    static void _set_bottom_border(docx::Paragraph& paragraph, const QString& border_style);
};

}  // namespace core
