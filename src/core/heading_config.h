// The heading step's settings: one look per heading level.
#pragma once

#include "core/recognise/roles.h"

#include <QString>
#include <optional>

namespace core {

struct HeadingStyle {
    QString font_name = QStringLiteral("黑体");  // a Chinese font sets the East Asian font only
    double font_size = 16;
    bool bold = true;
    bool italic = false;
    QString color_name = QStringLiteral("自动");  // "自动" and "黑色" keep colours the author chose
    QString alignment = QStringLiteral("左对齐");
    double space_before = 12;
    double space_after = 6;
    double line_spacing = 1.5;
    QString latin_font_name = QStringLiteral("保持原样");  // "西文字体": a name sets the Latin font
};

// One style per level; an absent style means headings of that level are left alone.
struct HeadingConfig {
    std::optional<HeadingStyle> h1 = HeadingStyle{.font_size = 22, .space_before = 24, .space_after = 12};
    std::optional<HeadingStyle> h2 = HeadingStyle{.font_size = 16, .space_before = 18, .space_after = 6};
    std::optional<HeadingStyle> h3 =
        HeadingStyle{.font_size = 14, .space_before = 12, .space_after = 6, .line_spacing = 1.25};
    std::optional<HeadingStyle> h4 =
        HeadingStyle{.font_size = 12, .space_before = 12, .space_after = 6, .line_spacing = 1.25};
    std::optional<HeadingStyle> h5 =
        HeadingStyle{.font_size = 10.5, .space_before = 6, .space_after = 3, .line_spacing = 1.0};

    // Any level other than H1..H4 counts as H5.
    const std::optional<HeadingStyle>& get_style(HeadingLevel level) const;
    void set_style(HeadingLevel level, std::optional<HeadingStyle> style);
};

}  // namespace core
