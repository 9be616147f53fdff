// The cover step's configuration: what the cover settings panel shows when it opens,
// as a plain record. A line's size is its size label ("二号", "10.5"), spacing in
// points, margins in centimetres; colours are names ("黑色", "自动").
#pragma once

#include <QString>

namespace core {

struct CoverLineStyle {
    bool enabled = true;
    QString font_name = QStringLiteral("宋体");
    QString font_size = QStringLiteral("小四");
    bool bold = false;
    bool italic = false;
    QString color_name = QStringLiteral("自动");
    QString alignment = QStringLiteral("居中");
    double space_before = 0;
    double space_after = 0;

    bool operator==(const CoverLineStyle&) const = default;
};

struct CoverPageConfig {
    double top_margin_cm = 2.8;
    double bottom_margin_cm = 2.8;
    double left_margin_cm = 2.6;
    double right_margin_cm = 2.6;
    // "整体居中" centres the cover vertically; "整体置顶" keeps it at the top.
    QString vertical_mode = QStringLiteral("整体居中");

    bool operator==(const CoverPageConfig&) const = default;
};

struct CoverConfig {
    bool auto_detect_first_page = true;
    bool exclude_header_footer = true;
    bool exclude_toc = true;
    bool exclude_heading = true;
    bool exclude_body = true;
    CoverLineStyle title{.font_name = QStringLiteral("黑体"), .font_size = QStringLiteral("二号"), .bold = true,
                         .color_name = QStringLiteral("黑色"), .space_before = 96, .space_after = 18};
    CoverLineStyle subtitle{.font_size = QStringLiteral("四号"), .space_after = 72};
    CoverLineStyle unit{.space_before = 60, .space_after = 10};
    CoverLineStyle date;
    CoverPageConfig page;

    bool operator==(const CoverConfig&) const = default;
};

}  // namespace core
