/*
 * Classifies a paragraph by its style name alone. is_non_body_style joins the heading prefixes,
 * the keywords and the caption pattern, while heading_style_level reads a number out of names that
 * match in full.
 */
#include "core/recognise/style_rules.h"

#include "core/body_style_config.h"
#include "core/vocabulary.h"

namespace core::recognise {

namespace {

using body_style::HEADING_STYLE_PREFIXES;
using body_style::NON_BODY_STYLE_KEYWORDS;

bool starts_with_any(const QString& text, const QStringList& prefixes, Qt::CaseSensitivity cs = Qt::CaseSensitive) {
    for (const QString& p : prefixes)
        if (text.startsWith(p, cs)) return true;
    return false;
}

bool contains_any_case(const QString& text, const QStringList& needles) {
    // An empty keyword would be found in every name, so it is passed over.
    for (const QString& n : needles)
        if (!n.isEmpty() && text.contains(n, Qt::CaseInsensitive)) return true;
    return false;
}

}  // namespace

bool is_caption_style(const QString& style_name) {
    static thread_local const QRegularExpression re = unicode_re(
        R"((caption|题注|图片标签|表格标签|图标签|表标签|图题|表题|公式标签))", QRegularExpression::CaseInsensitiveOption);
    return re.match(style_name).hasMatch();
}

bool is_non_body_style(const QString& style_name) {
    return starts_with_any(style_name, HEADING_STYLE_PREFIXES(), Qt::CaseInsensitive) ||
           contains_any_case(style_name, NON_BODY_STYLE_KEYWORDS()) || is_caption_style(style_name);
}

int heading_style_level(const QString& name) {
    // The anchors demand the whole name, so "Heading 10" gives 0. Levels 6 to 9 are returned as
    // they are.
    static thread_local const QRegularExpression re =
        unicode_re(R"(^(?:heading\s*([1-9])|标题\s*([1-9])|([一二三四五])级标题)$)", QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(name.trimmed());
    if (!m.hasMatch()) return 0;
    if (!m.captured(1).isEmpty()) return m.captured(1).toInt();
    if (!m.captured(2).isEmpty()) return m.captured(2).toInt();
    // The index is one less than the level: 二 stands at 1, so "二级标题" gives 2.
    return QStringLiteral("一二三四五").indexOf(m.captured(3)) + 1;
}


}  // namespace core::recognise
