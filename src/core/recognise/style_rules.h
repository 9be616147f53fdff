// What a paragraph's style name says of its role: a caption style, or a style that
// never holds body text.
#pragma once

#include <QRegularExpression>
#include <QString>

namespace core::recognise {

// A caption style ("Caption", "题注", "图片标签", "表格标签", …), in any letter case.
bool is_caption_style(const QString& style_name);
// Whether a style name marks a paragraph that is not body text (a heading, caption,
// contents, title, header, footer or note style), in any letter case.
bool is_non_body_style(const QString& style_name);
// Level of a heading style name, 0 for none: "Heading 2", "heading 2", "标题 2", "标题2", "二级标题".
int heading_style_level(const QString& style_name);

}  // namespace core::recognise
