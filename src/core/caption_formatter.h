// Caption numbering and table formatting: the figure ("图"), table ("表") and formula
// ("公式") captions that the document index recognises are renumbered chapter by
// chapter ('图2-1', '表3-2', '图A-1' in appendix A) where their number is typed as text,
// and take their kind's paragraph and font style; the tables beside a table caption
// take one uniform look.
#pragma once

#include "core/caption_config.h"
#include "core/recognise/caption_rules.h"
#include "core/recognise/roles.h"
#include "core/step.h"
#include "docx/document.h"
#include "docx/paragraph.h"
#include "docx/table.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace core {

class DocumentIndex;

// "figures", "tables", "formulas" and "total".
using CaptionCounts = QMap<QString, int>;

class CaptionFormatter {
public:
    // The caption and chapter patterns (core/recognise/caption_rules.h).
    static const QRegularExpression& CAPTION_RE() { return recognise::caption_re(); }
    static const QRegularExpression& CHAPTER_RE() { return recognise::chapter_re(); }
    static const QRegularExpression& NUMBERED_HEADING_RE() { return recognise::numbered_heading_re(); }
    static const QRegularExpression& CHINESE_HEADING_RE() { return recognise::chinese_heading_re(); }

    // The caption step: styles the index's captions and, with `renumber`, gives the
    // numbers typed as plain text their place in the chapter's count ("图2-3"; "图A-1" in
    // an appendix). A number shown by a field (SEQ, STYLEREF) or by automatic numbering
    // keeps its field or numbering and still takes its place in the count; the
    // document's fields are then marked for update. Tables take the table look only
    // when a table caption stands directly before or after them. `details` holds
    // "figures", "tables", "formulas" and "total"; no caption is a notice.
    static StepResult run(docx::Document& doc, const DocumentIndex& index, const CaptionConfig& config,
                          bool renumber = true);

    // The index's captions; reads the document and changes nothing.
    static CaptionDetection detect_captions(docx::Document& doc);
    // Renumbers per chapter and rewrites the captions' numbers; returns items of
    // (index, new text, new number, description).
    static CaptionDetection renumber_captions(docx::Document& doc, const CaptionDetection& detected);
    // Reads the document into an index and runs the caption step over it.
    static CaptionCounts format_document(docx::Document& doc, const CaptionConfig& config,
                                         bool renumber = true);

    // Paragraph index → chapter label ("" before the first chapter), as the index reads it.
    static std::vector<QString> _build_chapter_index(docx::Document& doc);
    static QString _extract_chapter_label(const docx::Paragraph& paragraph) {
        return recognise::chapter_label(paragraph, paragraph.text());
    }
    static bool _is_heading_one(const docx::Paragraph& paragraph) { return recognise::is_heading_one(paragraph); }
    static QString _chapter_from_old_number(const QString& old_number) {
        return recognise::chapter_from_old_number(old_number);
    }
    static QString _normalize_chapter_label(const QString& raw_label) {
        return recognise::normalize_chapter_label(raw_label);
    }
    // 0 when the text is no Chinese numeral.
    static long long _chinese_number_to_int(const QString& text) { return recognise::chinese_number_to_int(text); }
    static void _apply_style(docx::Paragraph paragraph, const CaptionStyle& style);
    // Formats every top-level table when `table_items` is not empty (the table look on
    // its own, without regard to captions or to how a table is drawn).
    static void _format_tables(docx::Document& doc, const std::vector<CaptionItem>& table_items,
                               const TableConfig& config);
    // The top-level tables that are data tables: a table caption stands directly before
    // or after them (blank paragraphs between are passed over), outside the cover.
    static std::vector<docx::Table> _captioned_tables(docx::Document& doc, const DocumentIndex& index);
    // A table drawn with rules across it and none down it: top and bottom rules, no
    // vertical rules (its own, its style's or its cells'), as a three-line table is.
    static bool _is_three_line_table(const docx::Table& table);
    // A table whose borders are all switched off (its own, its style's and its
    // cells'): a layout table.
    static bool _is_borderless_table(const docx::Table& table);
    // The table look; `keep_borders` leaves the borders and the cells' shading as drawn.
    static void _apply_table_style(docx::Table table, const TableConfig& config, bool keep_borders);
    static void _apply_table_style(docx::Table table, const TableConfig& config);
    static void _set_table_borders(docx::Table table, const TableConfig& config);
};

}  // namespace core
