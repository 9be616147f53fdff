/*
 * Reduces the settings of each caption kind to the one CaptionStyle that CaptionFormatter::run
 * applies, and holds the shading names that fill_for looks up for table cells.
 */
#include "core/caption_config.h"

namespace core {

CaptionStyle TableConfig::to_caption_style() const {
    // Values are matched by position, so they must follow CaptionStyle's field order: swapping
    // neighbours of one type, such as space_before and space_after, would still compile.
    return CaptionStyle{caption_font_name, caption_font_size, caption_bold, italic, color_name,
                        alignment, space_before, space_after, line_spacing};
}

CaptionStyle FormulaConfig::to_caption_style() const {
    return CaptionStyle{font_name, font_size, bold, italic, color_name,
                        alignment, space_before, space_after, line_spacing};
}

CaptionStyle CaptionConfig::get_style(const QString& kind) const {
    if (kind == QStringLiteral("图")) return figure;
    if (kind == QStringLiteral("表")) return table.to_caption_style();
    return formula.to_caption_style();
}

const QHash<QString, std::optional<QString>>& TABLE_BG_COLORS() {
    // "无" is found and yields nullopt, so no shading is written, while a name missing here makes
    // fill_for return its fallback colour.
    static const QHash<QString, std::optional<QString>> colors{
        {QStringLiteral("白色"), QStringLiteral("FFFFFF")},
        {QStringLiteral("浅灰"), QStringLiteral("F2F2F2")},
        {QStringLiteral("浅蓝"), QStringLiteral("D9E2F3")},
        {QStringLiteral("浅黄"), QStringLiteral("FFF2CC")},
        {QStringLiteral("浅绿"), QStringLiteral("D9EAD3")},
        {QStringLiteral("无"), std::nullopt},
    };
    return colors;
}

}  // namespace core
