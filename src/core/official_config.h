// The official-document step's configuration (公文格式): what its settings panel shows
// when it opens, as a plain record. The defaults are the national layout for official
// documents of party and government organs: an A4 page with a 156 × 225 mm text block
// 37 mm from the top and 28 mm from the binding edge, 22 lines of 28 characters, the
// title in 二号小标宋, the text in 三号仿宋, levels 一、 in 黑体 and （一） in 楷体,
// the page number "— 1 —" in 四号宋体 outside on odd and even pages.
//
// Sizes are size labels ("三号", "16"); lengths in millimetres; indents in characters
// of the text's own size. A font comes with a fallback that the document names for a
// machine without the first one.
#pragma once

#include <QString>

namespace core {

struct OfficialFont {
    QString font_name;
    QString fallback;  // empty: none
    QString font_size = QStringLiteral("三号");
    bool bold = false;

    bool operator==(const OfficialFont&) const = default;
};

struct OfficialPageConfig {
    bool enabled = true;              // set paper, margins and the line grid
    double top_margin_mm = 37;        // 天头
    double left_margin_mm = 28;       // 订口
    double text_width_mm = 156;       // 版心 width
    double text_height_mm = 225;      // 版心 height
    int lines_per_page = 22;
    int chars_per_line = 28;

    bool operator==(const OfficialPageConfig&) const = default;
};

struct OfficialPageNumberConfig {
    bool enabled = true;
    OfficialFont font{.font_name = QStringLiteral("宋体"), .fallback = {}, .font_size = QStringLiteral("四号")};
    double gap_mm = 7;               // from the text block's lower edge to the number
    bool outside = true;             // odd pages right, even pages left, one character in

    bool operator==(const OfficialPageNumberConfig&) const = default;
};

struct OfficialConfig {
    OfficialPageConfig page;
    // 发文字号: centred; a year in [] or （） is written in 〔〕 when `bracket_years`.
    OfficialFont issue_number{.font_name = QStringLiteral("仿宋_GB2312"), .fallback = QStringLiteral("仿宋")};
    bool bracket_years = true;
    // The red line under the letterhead, added when a letterhead has none.
    bool add_separator_line = true;
    OfficialFont title{.font_name = QStringLiteral("方正小标宋简体"), .fallback = QStringLiteral("华文中宋"),
                       .font_size = QStringLiteral("二号")};
    OfficialFont addressee{.font_name = QStringLiteral("仿宋_GB2312"), .fallback = QStringLiteral("仿宋")};
    OfficialFont body{.font_name = QStringLiteral("仿宋_GB2312"), .fallback = QStringLiteral("仿宋")};
    double first_line_indent_chars = 2;
    OfficialFont level1{.font_name = QStringLiteral("黑体"), .fallback = {}};
    OfficialFont level2{.font_name = QStringLiteral("楷体_GB2312"), .fallback = QStringLiteral("楷体")};
    OfficialFont level3{.font_name = QStringLiteral("仿宋_GB2312"), .fallback = QStringLiteral("仿宋")};
    OfficialFont level4{.font_name = QStringLiteral("仿宋_GB2312"), .fallback = QStringLiteral("仿宋")};
    double attachment_indent_chars = 2;   // 附件说明
    double date_right_indent_chars = 4;   // 成文日期: 右空四字
    OfficialFont imprint{.font_name = QStringLiteral("仿宋_GB2312"), .fallback = QStringLiteral("仿宋"),
                         .font_size = QStringLiteral("四号")};
    OfficialPageNumberConfig page_number;

    bool operator==(const OfficialConfig&) const = default;
};

}  // namespace core
