/*
 * Holds the body-text feature's value lists and style-name tables, and checks its two records.
 * Each list is a function-local static, built on the first call and returned by reference, so
 * callers share one copy that lasts until the program ends. The validate() methods change nothing
 * and return messages for the user, an empty list meaning valid.
 */
#include "core/body_style_config.h"

namespace body_style {

const QStringList& ALIGNMENTS() {
    static const QStringList v{QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐"),
                               QStringLiteral("两端对齐")};
    return v;
}

const QStringList& RANGE_MODES() {
    static const QStringList v{RANGE_ALL, RANGE_SELECTED, RANGE_PAGES, RANGE_EXCLUDE};
    return v;
}

const QStringList& INDENT_MODES() {
    static const QStringList v{INDENT_NONE, INDENT_FIRST_LINE, INDENT_HANGING};
    return v;
}

const QStringList& INDENT_SCOPES() {
    static const QStringList v{SCOPE_FIRST, SCOPE_ALL};
    return v;
}

const QStringList& LIST_MODES() {
    static const QStringList v{LIST_KEEP, LIST_TO_BODY, LIST_TO_NUMBERED, LIST_TO_BULLETED};
    return v;
}

const QStringList& HEADING_STYLE_PREFIXES() {
    // These are matched against the start of a style name, so "标题" does not cover "一级标题"; the
    // numbered levels need entries of their own.
    static const QStringList v{QStringLiteral("Heading"),  QStringLiteral("标题"),     QStringLiteral("一级标题"),
                               QStringLiteral("二级标题"), QStringLiteral("三级标题"), QStringLiteral("四级标题"),
                               QStringLiteral("五级标题")};
    return v;
}

const QStringList& NON_BODY_STYLE_KEYWORDS() {
    // Matched anywhere in the name and in any letter case, so "Title" also takes in "Subtitle".
    static const QStringList v{QStringLiteral("Caption"),  QStringLiteral("题注"),    QStringLiteral("TOC"),
                               QStringLiteral("目录"),     QStringLiteral("Header"),  QStringLiteral("Footer"),
                               QStringLiteral("Footnote"), QStringLiteral("Endnote"), QStringLiteral("标签"),
                               QStringLiteral("图题"),     QStringLiteral("表题"),    QStringLiteral("标题"),
                               QStringLiteral("Heading"),  QStringLiteral("Title"),   QStringLiteral("页眉"),
                               QStringLiteral("页脚"),     QStringLiteral("脚注"),    QStringLiteral("尾注")};
    return v;
}

const QStringList& QUOTE_STYLE_KEYWORDS() {
    static const QStringList v{QStringLiteral("Quote"), QStringLiteral("引用"), QStringLiteral("注释"),
                               QStringLiteral("Comment")};
    return v;
}

// Collects a message for each failed check instead of stopping at the first. The ranges include
// both ends, and are written as !(low && high) so that a NaN, for which both comparisons are
// false, is reported too.
QStringList BodyStyleConfig::validate() const {
    QStringList messages;
    if (!(font_size_px >= 8 && font_size_px <= 24)) messages << QStringLiteral("字号必须在 8pt 到 24pt 之间");
    if (!(line_spacing >= 0.5 && line_spacing <= 3)) messages << QStringLiteral("行间距必须在 0.5 到 3 倍之间");
    if (!(space_before_mm >= 0 && space_before_mm <= 10)) messages << QStringLiteral("段前间距必须在 0 到 10mm 之间");
    if (!(space_after_mm >= 0 && space_after_mm <= 10)) messages << QStringLiteral("段后间距必须在 0 到 10mm 之间");
    if (!(indent_mm >= 0 && indent_mm <= 20)) messages << QStringLiteral("缩进距离必须在 0 到 20mm 之间");
    if (!color_hex.startsWith(QLatin1Char('#')) || color_hex.size() != 7)
        messages << QStringLiteral("正文颜色格式必须为 #RRGGBB");
    return messages;
}

// Looks only at the fields the current mode uses; leftover page numbers do not matter while
// paragraphs are selected by hand.
QStringList BodyRangeConfig::validate() const {
    QStringList messages;
    if (mode == RANGE_SELECTED && selected_paragraph_indices.isEmpty()) {
        messages << QStringLiteral("请至少选择一个正文段落");
    } else if (mode == RANGE_PAGES) {
        // An unset page must be caught first, because the next branch dereferences both. There, 3
        // to 3 is a valid single page, while 3 to 2 and 0 to 5 are refused.
        if (!page_start || !page_end) messages << QStringLiteral("请填写起始页码和结束页码");
        else if (*page_start <= 0 || *page_end < *page_start) messages << QStringLiteral("页码范围无效");
    }
    return messages;
}

}  // namespace body_style
