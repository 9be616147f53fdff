// Table-of-contents formatting: gives the table of contents a document already holds
// (a title paragraph — "目录", "目 录", "Contents", "CONTENTS" — with entries in
// table-of-contents styles, or at least three hand-typed lines ending in a page number;
// the recogniser is in core/recognise, the document index calls it) the configured look: the title
// and each entry level get their style, and every page number moves to a right-aligned
// tab stop with the chosen leader. An entry without a page number gets none (a typed
// contents is re-laid, never completed with text it did not have). Entries of a generated table of
// contents keep their hyperlinks and fields: only their visible text is rewritten. The
// engine never creates a table of contents.
#pragma once

#include "core/fields.h"
#include "core/recognise/contents_rules.h"
#include "core/recognise/roles.h"
#include "core/step.h"
#include "core/toc_config.h"
#include "docx/document.h"
#include "docx/paragraph.h"
#include "docx/run.h"

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

namespace core {

class DocumentIndex;

// Normalised heading text → page number text, in the order keys were first inserted.
// A key, once present, is never overwritten.
class HeadingPageLookup {
public:
    HeadingPageLookup();
    ~HeadingPageLookup();
    HeadingPageLookup(HeadingPageLookup&&) noexcept;
    HeadingPageLookup& operator=(HeadingPageLookup&&) noexcept;

    void insert(const QString& key, const QString& page);
    // The page of `key`, or nullptr.
    const QString* find(const QString& key) const;
    // The page of the first key, in insertion order, that contains `key` or that `key`
    // contains; nullptr when none does or `key` is empty. Time linear in the length of
    // `key` (an index of the keys is built on the first call).
    const QString* find_overlapping(const QString& key) const;
    // (key, page) in insertion order.
    const std::vector<std::pair<QString, QString>>& items() const { return items_; }

private:
    struct SubstringIndex;
    QHash<QString, qsizetype> index_;
    std::vector<std::pair<QString, QString>> items_;
    mutable std::unique_ptr<SubstringIndex> substrings_;
};

class TocFormatter {
public:
    // Formats the contents the index recognises (its title and its entries within the
    // level limit) by `config`; the count is the number of paragraphs formatted, and a
    // document without contents is left unchanged with the notice that none was found.
    // Throws docx::DocxError when `show_levels` holds no digit or a length is not a
    // finite number.
    static StepResult run(docx::Document& doc, const DocumentIndex& index, const TocConfig& config);
    // The same over a freshly read index; returns the count.
    static int format_document(docx::Document& doc, const TocConfig& config);

    // Marks every field for update (core/fields.h).
    static void mark_fields_for_update(docx::Document& doc, const DocumentIndex* index = nullptr) {
        core::mark_fields_for_update(doc, index);
    }

    // What a run of the title or of an entry looks like.
    struct RunLook {
        QString font_name;
        QString font_size;
        bool bold = false;
        bool italic = false;
        QString color_name;
    };

    static void _apply_title(docx::Paragraph paragraph, const TocTitleStyle& title);
    // `show_page_num`: the contents-wide choice, which a level may override.
    static void _apply_entry(docx::Paragraph paragraph, const TocLevelStyle& style, bool show_page_num,
                             const HeadingPageLookup& lookup, const QString& fallback_page);
    static void _apply_page_number_layout(docx::Paragraph paragraph, const TocLevelStyle& style, bool show_page_num,
                                          const HeadingPageLookup& lookup, const QString& fallback_page);
    static void _apply_run_style(docx::Run run, const RunLook& look);
};

// ---- the page lookup ---------------------------------------------------------------
// (The contents recogniser is in core/recognise/contents_rules.h.)

// The numbering prefix that _title_key removes.
const QRegularExpression& TITLE_PREFIX_RE();

HeadingPageLookup _build_heading_page_lookup(docx::Document& doc);
QString _lookup_entry_page(const QString& entry_text, const HeadingPageLookup& lookup);
QString _normalize_lookup_text(const QString& text);
QString _title_key(const QString& text);

// ---- converters ----------------------------------------------------------------------

// Points: a number as is; a size name or decimal text; else 12.
double _font_size(const QVariant& value);
// The multiple of the first decimal number in the text; 1.5 when there is none.
double _line_spacing(const QVariant& value);
// Points: 厘米, 毫米, 磅, 字符 (12 pt each), 行 (12 pt each), any other unit as points.
// Zero is 0; a value that is not a finite number throws docx::DocxError.
double _length(double value, const QString& unit);
// The w:leader value: "none", "underscore", "hyphen" or "dot".
QString _tab_leader(const QString& name);
// The page-number tab stop in twentieths of a point: right_tab_cm, else page_tab_cm,
// else 15.8 cm.
int _content_right_edge(const TocLevelStyle& style);

}  // namespace core
