// Body recognition and body styling. Body text is what the document index calls body
// (and its list items): every top-level paragraph that has text and is neither a
// heading, caption, contents line, front- or back-matter title, reference entry or
// cover line, nor in a style whose name marks a heading, caption, contents line,
// title, header, footer or note (names compared in any letter case). A range record picks among those
// paragraphs (all, chosen positions, estimated pages, minus excluded keywords and
// styles); a style record gives them fonts, size, colour, spacing, alignment, indent,
// list handling and keyword emphasis. Stateless; every call reads the document afresh.
#pragma once

#include "core/step.h"
#include "docx/document.h"
#include "docx/errors.h"
#include "docx/paragraph.h"
#include "core/body_style_config.h"

#include <utility>
#include <vector>

namespace core {
class DocumentIndex;
}

namespace body_style {

// A body-style request that cannot be carried out: invalid records, nothing to change,
// a page range the document cannot answer, a colour or alignment outside its form.
class BodyStyleError : public docx::DocxError {
public:
    using DocxError::DocxError;
    QString type_name() const override { return QStringLiteral("BodyStyleError"); }
};

// (0-based position among the document's top-level paragraphs, the paragraph)
using BodyEntry = std::pair<int, docx::Paragraph>;

// The first and last page (1-based, inclusive) a paragraph touches.
struct PageSpan {
    int first = 1;
    int last = 1;
    bool operator==(const PageSpan&) const = default;
};

// Whether the paragraph is body text by its text and style name alone (the document
// index is not consulted here).
bool is_body_paragraph(const docx::Paragraph& paragraph);
// Whether a style name marks a paragraph that is not body text (a heading, caption,
// contents, title, header, footer or note style), in any letter case.
bool is_non_body_style(const QString& style_name);
// Whether the paragraph's style name marks a quotation or comment.
bool is_quote_or_comment_paragraph(const docx::Paragraph& paragraph);

// The body paragraphs that `range` selects, in document order, with their positions:
// the index's body paragraphs and list items in a body style. In page-range mode
// throws BodyStyleError when the document has no saved page markers or `page_end` lies
// past its last page.
std::vector<BodyEntry> collect_body_paragraph_entries(docx::Document& doc, const core::DocumentIndex& index,
                                                      const BodyRangeConfig& range);
// The same over an index read from `doc` now.
std::vector<BodyEntry> collect_body_paragraph_entries(docx::Document& doc, const BodyRangeConfig& range);
// The same paragraphs without their positions.
std::vector<docx::Paragraph> collect_body_paragraphs(docx::Document& doc, const BodyRangeConfig& range);

// Validates both records, formats the selected body paragraphs and returns how many.
// Throws BodyStyleError with the validation messages joined by "；", with
// "当前范围未识别到可修改正文" when nothing is selected, or when a colour or the
// alignment cannot be read (checked before any paragraph is changed).
//
// The list mode acts on list items only (paragraphs numbered automatically): "转为正文"
// gives them the body style and takes their numbering away, the list styles give them
// "List Number" or "List Bullet"; an item that no longer draws a number afterwards gets
// the number it showed as typed text in its place. A body paragraph that is no list
// item keeps its style. The default, "保持原样", changes no list.
int apply_body_style(docx::Document& doc, const core::DocumentIndex& index, const BodyRangeConfig& range,
                     const BodyStyleConfig& style);
int apply_body_style(docx::Document& doc, const BodyRangeConfig& range, const BodyStyleConfig& style);

// The body step: as apply_body_style, except that a range without body text is a
// notice ("未识别到正文，正文格式已跳过"), not an error. Invalid records and page ranges
// the document cannot answer still throw BodyStyleError, before anything changes.
// Numbered paragraphs left as they were that show another number afterwards (items of
// their list before them were made body text) are counted in a notice.
core::StepResult run(docx::Document& doc, const core::DocumentIndex& index, const BodyStepConfig& config);

// The pages of every top-level paragraph (indexed by position), estimated from the page
// markers a word processor saved: w:pageBreakBefore on the paragraph, and every
// w:lastRenderedPageBreak and page-type w:br inside it. Throws BodyStyleError when the
// document holds no such marker.
std::vector<PageSpan> _collect_paragraph_pages(docx::Document& doc);

}  // namespace body_style
