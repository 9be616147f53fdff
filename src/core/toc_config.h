// The contents step's configuration: what the contents settings panel shows when it
// opens, as a plain record. Sizes are size names ("小四") or decimal texts; lengths are
// numbers in their own unit ("行", "字符", "磅", "厘米", "毫米").
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace core {

// The contents title paragraph.
struct TocTitleStyle {
    QString font_name = QStringLiteral("黑体");
    QString font_size = QStringLiteral("小二");
    bool bold = true;
    bool italic = false;
    QString alignment = QStringLiteral("居中对齐");
    // No colour set by the panel means "自动" (explicit black).
    std::optional<QString> color_name;

    bool operator==(const TocTitleStyle&) const = default;
};

// The entries of one contents level.
struct TocLevelStyle {
    QString font_name = QStringLiteral("宋体");
    QString font_size = QStringLiteral("小四");
    QString color_name = QStringLiteral("自动");
    bool bold = true;
    bool italic = false;
    QString alignment = QStringLiteral("两端对齐");
    double indent = 0;
    QString indent_unit = QStringLiteral("字符");
    double space_before = 0.5;
    QString space_before_unit = QStringLiteral("行");
    double space_after = 0.5;
    QString space_after_unit = QStringLiteral("行");
    QString line_spacing = QStringLiteral("1.5倍行距");
    QString leader_style = QStringLiteral("点线(......)");
    // Shown and stored by the panel; formatting does not use them.
    QString number_style = QStringLiteral("1.");
    double number_spacing = 1;
    QString number_spacing_unit = QStringLiteral("字符");
    // Not set by the panel: the page-number tab stop in centimetres from the left
    // margin (right_tab_cm, else page_tab_cm, else 15.8 cm), and a level's own choice
    // of showing page numbers over the contents-wide one.
    std::optional<double> right_tab_cm;
    std::optional<double> page_tab_cm;
    std::optional<bool> show_page_num;
    std::optional<QString> page_num_align;

    bool operator==(const TocLevelStyle&) const = default;
};

struct TocConfig {
    // The deepest level formatted: the first number in the text ("3级").
    QString show_levels = QStringLiteral("3级");
    bool show_page_num = true;
    // "左对齐", "居中对齐" or "右对齐"; page numbers always stand at a right tab stop.
    QString page_num_align = QStringLiteral("右对齐");
    TocTitleStyle title;
    std::array<TocLevelStyle, 5> levels{};

    // Level 1 … 5; any other level reads as the nearest of them.
    const TocLevelStyle& level(int n) const { return levels[static_cast<std::size_t>(n < 1 ? 0 : n > 5 ? 4 : n - 1)]; }
    TocLevelStyle& level(int n) { return levels[static_cast<std::size_t>(n < 1 ? 0 : n > 5 ? 4 : n - 1)]; }

    bool operator==(const TocConfig&) const = default;
};

}  // namespace core
