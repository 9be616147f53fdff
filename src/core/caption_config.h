// The caption step's settings: the look of figure, table and formula captions, and the
// look of tables.
#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace core {

// The paragraph and font style of one caption kind.
struct CaptionStyle {
    QString font_name = QStringLiteral("宋体");
    double font_size = 10;
    bool bold = false;
    bool italic = false;
    QString color_name = QStringLiteral("自动");
    QString alignment = QStringLiteral("居中");
    int space_before = 6;
    int space_after = 6;
    double line_spacing = 1.0;

    CaptionStyle copy() const { return *this; }
};

// The table-caption style and the look of tables.
struct TableConfig {
    QString font_name = QStringLiteral("宋体");  // carried for the panel; not applied
    double font_size = 10;                        // carried; not applied
    bool bold = false;                            // carried; not applied
    bool italic = false;
    QString color_name = QStringLiteral("自动");
    QString alignment = QStringLiteral("居中");
    int space_before = 6;
    int space_after = 6;
    double line_spacing = 1.0;
    QString table_align = QStringLiteral("居中");  // "居中", "左对齐", "右对齐"
    QString width_mode = QStringLiteral("自适应");  // "自适应" = automatic; anything else = full width
    bool repeat_header = true;
    double outer_border_width = 1.0;  // points
    double inner_border_width = 0.5;  // points
    QString header_bg_color = QStringLiteral("无");  // a shading only when chosen
    QString content_bg_color = QStringLiteral("白色");
    QString cell_h_align = QStringLiteral("居中");
    QString cell_v_align = QStringLiteral("居中");  // "居中", "顶端对齐", "底端对齐"
    int cell_padding = 2;                          // points; 0 leaves the cells' margins
    QString caption_font_name = QStringLiteral("宋体");
    double caption_font_size = 10;
    bool caption_bold = true;
    int caption_gap = 4;                            // carried; not applied
    QString number_format = QStringLiteral("表X-X");  // carried; not applied

    // The style of table captions: caption font, size and bold, the other six
    // paragraph and font fields as they stand.
    CaptionStyle to_caption_style() const;
};

// The style of formula captions.
struct FormulaConfig {
    QString font_name = QStringLiteral("Times New Roman");
    double font_size = 11;
    bool bold = false;
    bool italic = false;
    QString color_name = QStringLiteral("自动");
    QString alignment = QStringLiteral("居中");
    int space_before = 6;
    int space_after = 6;
    double line_spacing = 1.0;
    QString number_format = QStringLiteral("(1)");          // carried; not applied
    int number_gap = 12;                                    // carried; not applied
    int blank_lines = 1;                                    // carried; not applied
    QString formula_mode = QStringLiteral("独立公式");       // carried; not applied

    CaptionStyle to_caption_style() const;
};

struct CaptionConfig {
    CaptionStyle figure;
    TableConfig table;
    FormulaConfig formula;

    // "图" → figure, "表" → the table captions' style, anything else → formula.
    CaptionStyle get_style(const QString& kind) const;
    const TableConfig& get_table_config() const { return table; }
    const FormulaConfig& get_formula_config() const { return formula; }
};

// Table shading name → fill (six hex digits); "无" maps to no fill.
const QHash<QString, std::optional<QString>>& TABLE_BG_COLORS();
// Fills for shading names outside TABLE_BG_COLORS.
inline const QString HEADER_BG_DEFAULT = QStringLiteral("D9E2F3");
inline const QString CONTENT_BG_DEFAULT = QStringLiteral("FFFFFF");

}  // namespace core
