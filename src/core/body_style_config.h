// The two records of the body-text feature: which body paragraphs to change
// (BodyRangeConfig) and how they should look (BodyStyleConfig), each with validate(),
// plus the value sets their text fields take and the style-name tables that tell body
// text from headings, captions, tables of contents, headers, footers and notes.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace body_style {

// ---- value sets (texts compared exactly) -----------------------------------------

inline const QString RANGE_ALL = QStringLiteral("全文正文");
inline const QString RANGE_SELECTED = QStringLiteral("选中段落");
inline const QString RANGE_PAGES = QStringLiteral("指定页码范围");
inline const QString RANGE_EXCLUDE = QStringLiteral("排除指定内容");

inline const QString INDENT_NONE = QStringLiteral("无");
inline const QString INDENT_FIRST_LINE = QStringLiteral("首行缩进");
inline const QString INDENT_HANGING = QStringLiteral("悬挂缩进");

inline const QString SCOPE_FIRST = QStringLiteral("仅首段");
inline const QString SCOPE_ALL = QStringLiteral("所有段落");

inline const QString LIST_KEEP = QStringLiteral("保持原样");
inline const QString LIST_TO_BODY = QStringLiteral("转为正文");
inline const QString LIST_TO_NUMBERED = QStringLiteral("转为有序列表");
inline const QString LIST_TO_BULLETED = QStringLiteral("转为无序列表");

// The sets in the order the editor offers them.
const QStringList& ALIGNMENTS();    // "左对齐", "居中", "右对齐", "两端对齐"
const QStringList& RANGE_MODES();   // "全文正文", "选中段落", "指定页码范围", "排除指定内容"
const QStringList& INDENT_MODES();  // "无", "首行缩进", "悬挂缩进"
const QStringList& INDENT_SCOPES(); // "仅首段", "所有段落"
const QStringList& LIST_MODES();    // "保持原样", "转为正文", "转为有序列表", "转为无序列表"

// ---- style-name tables -----------------------------------------------------------

// A style name beginning with one of these marks a heading (any letter case).
const QStringList& HEADING_STYLE_PREFIXES();
// A style name containing one of these marks a paragraph that is not body text (any
// letter case: "toc 1" is a contents style): headings and untitled headings (无编号标题),
// captions and their labels (图片标签, 表格标签), contents, titles, headers, footers, notes.
const QStringList& NON_BODY_STYLE_KEYWORDS();
// A style name containing one of these marks a quotation or comment paragraph.
const QStringList& QUOTE_STYLE_KEYWORDS();

// ---- records ---------------------------------------------------------------------

// How body paragraphs look.
struct BodyStyleConfig {
    QString font_name = QStringLiteral("宋体");        // a Chinese font sets the East Asian font only
    QString latin_font_name = QStringLiteral("保持原样");  // "西文字体": a name sets the Latin font
    double font_size_px = 12;                         // points, despite the name
    double line_spacing = 1.5;                        // multiple of single spacing
    double space_before_mm = 0;
    double space_after_mm = 0;
    QString alignment = QStringLiteral("两端对齐");  // justified is the norm for Chinese body text
    QString color_hex = QStringLiteral("#000000");     // the default never overwrites a chosen colour
    QString indent_mode = QStringLiteral("首行缩进");
    QString indent_scope = QStringLiteral("所有段落");
    double indent_mm = 7.4;                           // 2 characters of 3.7 mm (MM_PER_CHAR)
    QStringList keywords;                             // emphasis keywords
    bool keyword_bold = false;
    bool keyword_italic = false;
    bool keyword_underline = false;
    QString keyword_color_hex = QStringLiteral("#000000");
    QString list_mode = QStringLiteral("保持原样");
    int quote_font_size_px = 11;                      // carried with the record, never applied
    QString quote_color_hex = QStringLiteral("#666666");

    // User-readable problems, empty when the record is valid.
    QStringList validate() const;
};

// Which body paragraphs are changed.
struct BodyRangeConfig {
    QString mode = QStringLiteral("全文正文");
    std::optional<int> page_start = 1;                // 1-based, mode "指定页码范围"
    std::optional<int> page_end = 1;                  // inclusive
    QList<int> selected_paragraph_indices;            // top-level positions, mode "选中段落"
    QStringList exclude_keywords;                     // skip paragraphs whose text holds one
    QStringList exclude_styles;                       // skip paragraphs whose style name holds one

    QStringList validate() const;
};

// The body step's configuration: which body paragraphs, and how they look.
struct BodyStepConfig {
    BodyRangeConfig range;
    BodyStyleConfig style;
};

}  // namespace body_style
