// Heading detection and formatting: finds the headings of levels 1 to 5 in a body
// (by numbering, style name, outline level, or — in documents without any numbered
// heading — by explicit font size and boldness); the heading step gives the headings
// the document index recognises their level's direct formatting and, where they show
// none, their outline level.
#pragma once

#include "core/heading_config.h"
#include "core/paragraph_look.h"
#include "core/recognise/roles.h"
#include "core/step.h"
#include "core/vocabulary.h"
#include "docx/document.h"
#include "docx/paragraph.h"

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace core {

class DocumentIndex;

// Level → paragraph indices, for format_single.
using HeadingIndices = std::map<HeadingLevel, std::vector<int>>;

class HeadingFormatter {
public:
    // Exact style names ("Heading 1", "heading 1", "标题 1", …) to levels.
    static const QHash<QString, HeadingLevel>& STYLE_MAP();
    // (level, pattern), deepest level first; each anchored at the start of the text.
    static const std::vector<std::pair<HeadingLevel, QRegularExpression>>& NUMBERED_PATTERNS();
    // Colour name → RGB ("自动" → no colour); the vocabulary's table.
    static const QHash<QString, std::optional<Rgb>>& COLOR_MAP();

    // The heading step: gives the index's headings their level's look. A heading
    // that shows no outline level (its own or its style's) gets the one of its level
    // (level 1 → 0), so that navigation panes and contents fields list it; its style,
    // numbering and fields stay. Headings of a level without a style are left as they
    // are. No heading is a notice.
    static StepResult run(docx::Document& doc, const DocumentIndex& index, const HeadingConfig& config);
    // Reads the document into an index and runs the heading step; returns the number
    // of paragraphs formatted.
    static int format_document(docx::Document& doc, const HeadingConfig& config);
    // Formats the given paragraphs per level; indices past the end are passed over.
    static int format_single(docx::Document& doc, const HeadingConfig& config,
                             const HeadingIndices& indices);

    static std::optional<HeadingLevel> _match_numbered_level(const QString& text);
    // The heading number at the start of `text`; nullopt when it begins with none.
    // List markers (1） ① （1） (1) a) a．) are never heading numbers.
    static std::optional<NumberedMarker> _numbered_marker(const QString& text);
    // A list item's marker at the start: 1） 1) ①…⑳ （1） (1) a) a． a.
    static bool _is_list_marker(const QString& text);
    // A line of program code: it ends with ";", "{" or "}", holds "();", "->", "::",
    // "#include", "==", or, without Chinese, an assignment, a call or mostly symbols.
    static bool _reads_as_code(const QString& text);
    // Ends a sentence: "。", "；", "！", "？" (or their ASCII forms), a full stop, a colon
    // at the end of a long line.
    static bool _ends_sentence(const QString& text);
    // Body text, never a heading by its number or looks: long, ending a sentence, or code.
    static bool _is_body_like_text(const QString& text);
    static std::optional<double> _max_font_size(const docx::Paragraph& paragraph);
    static bool _is_bold(const docx::Paragraph& paragraph);
    static std::optional<HeadingLevel> _outline_heading_level(const docx::Paragraph& paragraph);
    static double _indent_value(const docx::Paragraph& paragraph);
    static void _apply_style(docx::Paragraph paragraph, const HeadingStyle& style);
    // The same for a heading of the index: a paragraph numbered automatically gets the
    // font, size and boldness in its paragraph mark too, which the drawn number takes;
    // a document title keeps its alignment and is never made smaller than it is.
    static void _apply_style(docx::Paragraph paragraph, const HeadingStyle& style, bool numbered, bool document_title);
    static std::optional<Alignment> _map_alignment(const QString& name) { return core::_map_alignment(name); }

private:
    static int format_in(const std::vector<docx::Paragraph>& paragraphs, const HeadingConfig& config,
                         const HeadingIndices& indices);
};

}  // namespace core
