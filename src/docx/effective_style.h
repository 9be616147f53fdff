// Effective formatting: a paragraph's or run's property as a word processor shows it,
// after its own properties, its character style, its paragraph style with the styles
// that style is based on, and the document defaults. Each property is looked up on its
// own: a run that sets only the size still shows its style's font.
#pragma once

#include "docx/paragraph.h"
#include "docx/run.h"

#include <QString>
#include <optional>

namespace docx {

class Document;

// Run properties after inheritance. Theme fonts (w:asciiTheme, w:eastAsiaTheme) are
// resolved through the document's theme part; a colour "auto" reads as none.
struct EffectiveRun {
    std::optional<QString> ascii;      // Latin font name
    std::optional<QString> east_asia;  // East Asian font name
    std::optional<double> size_pt;
    std::optional<bool> bold;
    std::optional<QString> color;  // six upper-case hex digits
};

// Paragraph properties after inheritance. Each attribute of w:spacing and w:ind is
// inherited on its own, as a word processor does.
struct EffectiveParagraph {
    std::optional<QString> jc;
    std::optional<int> before_twips, after_twips;
    std::optional<int> before_lines, after_lines;  // hundredths of a line (w:beforeLines)
    std::optional<int> line;                       // w:line
    std::optional<QString> line_rule;              // "auto", "exact", "atLeast"
    std::optional<int> first_line_twips, hanging_twips;
    std::optional<int> first_line_chars, hanging_chars;  // hundredths of a character
    // True when some w:tab in effect has a dotted leader.
    bool dotted_tab_leader = false;
};

// The run `run` of paragraph `p` (run may be invalid: the paragraph's style alone).
EffectiveRun effective_run(const Paragraph& p, const Run& run = Run());
// The run properties of a paragraph style element and the styles it is based on, then
// the document defaults (`style` may be null: the defaults alone).
EffectiveRun effective_style_run(const Document& doc, const xmlNode* style);
EffectiveParagraph effective_paragraph(const Paragraph& p);

// The font a theme font attribute value names ("majorEastAsia", "minorHAnsi", …) in
// the document's theme; "" when the theme or the name is missing.
QString theme_font(const Document& doc, const QString& theme_value);

}  // namespace docx
