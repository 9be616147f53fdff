// What makes a line read as a caption or as the start of a chapter: the caption
// pattern, chapter lines and level-1 heading numbers, and the chapter labels read from
// them (Chinese numerals as digits).
#pragma once

#include "docx/paragraph.h"

#include <QRegularExpression>
#include <QString>

namespace core::recognise {

// A numbered caption: label, number, description (line breaks included).
const QRegularExpression& caption_re();
// A chapter line ('第二章', '第 3 节', '4篇'); group 1 is the raw label.
const QRegularExpression& chapter_re();
// A number opening a level-1 heading ('3 方法', '3.1', '3、', '3').
const QRegularExpression& numbered_heading_re();
// A Chinese-numbered level-1 heading ('四、讨论').
const QRegularExpression& chinese_heading_re();

// The paragraph's style is "Heading 1" or "标题 1" (any letter case, any spaces).
bool is_heading_one(const docx::Paragraph& paragraph);
// The chapter label a paragraph opens ('第二章' → "2"; '3 方法' in a level-1 heading
// style → "3"); "" when it opens none.
QString chapter_label(const docx::Paragraph& paragraph, const QString& paragraph_text);
// The chapter of a caption number ("2-1", "2.1" → "2"); "" when it names none.
QString chapter_from_old_number(const QString& old_number);
// A chapter label as digits when it is a Chinese numeral ('十二' → "12"), else as given.
QString normalize_chapter_label(const QString& raw_label);
// 0 when the text is no Chinese numeral.
long long chinese_number_to_int(const QString& text);

}  // namespace core::recognise
