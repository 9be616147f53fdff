// The paragraph look that several steps write the same way: alignment by its canonical
// name, spacing before and after, line spacing.
#pragma once

#include "docx/paragraph.h"

#include <QString>
#include <optional>

namespace core {

// Paragraph alignments of the canonical names "左对齐", "居中", "右对齐", "两端对齐".
enum class Alignment { LEFT, CENTER, RIGHT, JUSTIFY };

// The alignment of a canonical name; nullopt for any other text (whole-text match,
// no trimming, no case folding). Callers leave the paragraph's alignment as it is then.
std::optional<Alignment> _map_alignment(const QString& name);
// The w:jc value of an alignment: "left", "center", "right", "both".
QString jc_value(Alignment a);
// Writes what headings and captions set of a paragraph's look, finding its properties
// once: the alignment of a canonical name (any other name leaves it as it is), the
// spacing before and after in points, and the line spacing as a multiple.
void write_paragraph_look(docx::Paragraph paragraph, const QString& alignment, double space_before_pt,
                          double space_after_pt, double line_spacing);

}  // namespace core
