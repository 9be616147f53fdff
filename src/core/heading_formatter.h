// Heading detection and formatting: finds the headings of levels 1 to 5 in a body
// (by numbering, style name, outline level, or — in documents without any numbered
// heading — by explicit font size and boldness); the heading step gives the headings
// the document index recognises their level's direct formatting and, where they show
// none, their outline level.
#pragma once

#include "core/heading_config.h"
#include "core/paragraph_look.h"
#include "core/recognise/heading_rules.h"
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
    // The recognisers' style map and numbered patterns (core/recognise/heading_rules.h).
    static const QHash<QString, HeadingLevel>& STYLE_MAP() { return recognise::heading_style_map(); }
    static const std::vector<std::pair<HeadingLevel, QRegularExpression>>& NUMBERED_PATTERNS() {
        return recognise::numbered_patterns();
    }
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

    // The heading recognisers, under their former names (core/recognise/heading_rules.h).
    static std::optional<HeadingLevel> _match_numbered_level(const QString& text) {
        return recognise::match_numbered_level(text);
    }
    static std::optional<NumberedMarker> _numbered_marker(const QString& text) { return recognise::numbered_marker(text); }
    static bool _is_list_marker(const QString& text) { return recognise::is_list_marker(text); }
    static bool _reads_as_code(const QString& text) { return recognise::reads_as_code(text); }
    static bool _ends_sentence(const QString& text) { return recognise::ends_sentence(text); }
    static bool _is_body_like_text(const QString& text) { return recognise::is_body_like_text(text); }
    static std::optional<double> _max_font_size(const docx::Paragraph& paragraph) {
        return recognise::max_font_size(paragraph);
    }
    static bool _is_bold(const docx::Paragraph& paragraph) { return recognise::is_bold(paragraph); }
    static std::optional<HeadingLevel> _outline_heading_level(const docx::Paragraph& paragraph) {
        return recognise::outline_heading_level(paragraph);
    }
    static double _indent_value(const docx::Paragraph& paragraph) { return recognise::indent_value(paragraph); }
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
