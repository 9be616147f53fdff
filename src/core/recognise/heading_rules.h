// What makes a paragraph read as a heading: heading style names, the numbers headings
// begin with, list markers, code and sentences that are never headings, and the type
// size, boldness, indent and outline level a paragraph shows.
#pragma once

#include "core/recognise/roles.h"
#include "docx/paragraph.h"

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace core::recognise {

// Exact style names ("Heading 1", "heading 1", "标题 1", …) to levels.
const QHash<QString, HeadingLevel>& heading_style_map();
// (level, pattern), deepest level first; each anchored at the start of the text.
const std::vector<std::pair<HeadingLevel, QRegularExpression>>& numbered_patterns();

std::optional<HeadingLevel> match_numbered_level(const QString& text);
// The heading number at the start of `text`; nullopt when it begins with none.
// List markers (1） ① （1） (1) a) a．) are never heading numbers.
std::optional<NumberedMarker> numbered_marker(const QString& text);
// A list item's marker at the start: 1） 1) ①…⑳ （1） (1) a) a． a.
bool is_list_marker(const QString& text);
// A line of program code: it ends with ";", "{" or "}", holds "();", "->", "::",
// "#include", "==", or, without Chinese, an assignment, a call or mostly symbols.
bool reads_as_code(const QString& text);
// Ends a sentence: "。", "；", "！", "？" (or their ASCII forms), a full stop, a colon
// at the end of a long line.
bool ends_sentence(const QString& text);
// Body text, never a heading by its number or looks: long, ending a sentence, or code.
bool is_body_like_text(const QString& text);
std::optional<double> max_font_size(const docx::Paragraph& paragraph);
bool is_bold(const docx::Paragraph& paragraph);
std::optional<HeadingLevel> outline_heading_level(const docx::Paragraph& paragraph);
double indent_value(const docx::Paragraph& paragraph);

}  // namespace core::recognise
