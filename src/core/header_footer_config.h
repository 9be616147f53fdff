// The header-and-footer step's configuration: what the header-and-footer settings
// panel shows when it opens, as a plain record. Sizes are in points, the header's
// distance from the page edge in millimetres.
#pragma once

#include <QString>

namespace core {

struct HeaderLineConfig {
    bool enabled = true;
    // Free text; "{页码}", "{总页数}" and "{日期}" become fields. Empty keeps what the
    // header shows already and changes only its look.
    QString content;
    QString font_name = QStringLiteral("宋体");
    double font_size = 10;
    QString color_name = QStringLiteral("自动");
    bool bold = false;
    bool italic = false;
    QString alignment = QStringLiteral("居中");
    QString border_style = QStringLiteral("无");
    double top_margin = 15;  // mm

    bool operator==(const HeaderLineConfig&) const = default;
};

struct FooterLineConfig {
    bool enabled = true;
    QString page_num_format = QStringLiteral("阿拉伯数字");
    int page_start = 1;
    QString page_position = QStringLiteral("居中");
    QString font_name = QStringLiteral("宋体");
    double font_size = 10;
    QString note;

    bool operator==(const FooterLineConfig&) const = default;
};

// The page numbering of the front matter or of the body.
struct SectionPageRule {
    QString page_num_format = QStringLiteral("阿拉伯数字");
    int page_start = 1;
    QString page_position = QStringLiteral("居中");
    QString font_name = QStringLiteral("宋体");
    double font_size = 10;
    QString apply_range;

    bool operator==(const SectionPageRule&) const = default;
};

struct SectionPageRules {
    bool enabled = true;
    SectionPageRule preface{.page_num_format = QStringLiteral("罗马数字（大写）"),
                            .apply_range = QStringLiteral("封面、目录、摘要等前置部分")};
    SectionPageRule body{.apply_range = QStringLiteral("正文及之后所有部分")};

    bool operator==(const SectionPageRules&) const = default;
};

struct HeaderFooterConfig {
    bool first_page_different = false;
    bool odd_even_different = false;
    QString apply_range = QStringLiteral("整篇文档");
    HeaderLineConfig header;
    FooterLineConfig footer;
    SectionPageRules section_page_rules;

    bool operator==(const HeaderFooterConfig&) const = default;
};

}  // namespace core
