#include "core/template/template_apply.h"

#include "core/document_index.h"
#include "core/vocabulary.h"
#include "core/file_handler.h"
#include "core/header_footer_formatter.h"
#include "docx/units.h"

#include <QRegularExpression>
#include <cmath>

namespace core::tmpl {

namespace {

QRegularExpression re(const QString& pattern) {
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

// How a paragraph takes its values: from "{prefix}.font" and "{prefix}.size" with
// alignment and spacing (plain), from the value of the prefix itself (combined), or
// from "{prefix}_font" (cover).
enum class Variant { PLAIN, COMBINED, COVER };

bool is_hex6(const QString& s) {
    static thread_local const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    return hex.match(s).hasMatch();
}

void apply_paragraph_values(docx::Paragraph p, const TemplateData& data, const QString& prefix, Variant variant,
                            bool with_indent = true) {
    QString font_value, size_value, color_value;
    switch (variant) {
    case Variant::PLAIN:
        font_value = data.value(prefix + QStringLiteral(".font"));
        size_value = data.value(prefix + QStringLiteral(".size"));
        color_value = data.value(prefix + QStringLiteral(".color"));
        break;
    case Variant::COMBINED:
        font_value = size_value = data.value(prefix);
        color_value = data.value(prefix + QStringLiteral(".color"));
        break;
    case Variant::COVER:
        font_value = size_value = data.value(prefix + QStringLiteral("_font"));
        color_value = data.value(prefix + QStringLiteral("_color"));
        break;
    }
    const QString font = _combined_font_name(font_value);
    const double size = _size_number(size_value, 0);
    const bool bold = font_value.contains(QStringLiteral("Bold"));
    QString color = color_value;
    while (color.startsWith(QLatin1Char('#'))) color.remove(0, 1);
    // A colour that is not six hexadecimal digits ("red", "#12345G") is skipped.
    const bool colored = is_hex6(color);
    for (docx::Run run : p.runs()) {
        if (!font.isEmpty()) run.set_fonts(font);
        if (size > 0) run.set_size_pt(size);
        if (bold) run.set_bold(true);
        // Black is the rules' way of saying "no colour": it never overwrites a colour
        // the author chose.
        if (colored && (color != QLatin1String("000000") || !run.deliberate_color(p.document())))
            run.set_color(color.toUpper());
    }
    if (variant != Variant::PLAIN) return;
    const QString alignment = data.value(prefix + QStringLiteral(".alignment"));
    if (!alignment.isEmpty()) _set_alignment(p, alignment);
    const double line_font = _size_number(data.value(prefix + QStringLiteral(".size")), 12);
    const QString before = data.value(prefix + QStringLiteral(".before"));
    const QString after = data.value(prefix + QStringLiteral(".after"));
    if (!before.isEmpty()) p.set_space_before_pt(_spacing_pt(before, line_font));
    if (!after.isEmpty()) p.set_space_after_pt(_spacing_pt(after, line_font));
    const QString line = data.value(prefix + QStringLiteral(".line_spacing"));
    if (!line.isEmpty()) _set_line_spacing(p, line);
    const QString indent = data.value(prefix + QStringLiteral(".indent"));
    if (with_indent && !indent.isEmpty()) _set_first_line_indent(p, indent, line_font);
}

void apply_shared_caption_values(docx::Paragraph p, const TemplateData& data) {
    const QString alignment = data.value(QStringLiteral("caption.alignment"));
    if (!alignment.isEmpty()) _set_alignment(p, alignment);
    const QString spacing = data.value(QStringLiteral("caption.spacing"));
    // "0.5行" is half a line of the caption's own size.
    if (!spacing.isEmpty()) {
        double size = 0;
        for (const docx::Run& r : p.runs())
            if (const auto s = r.size_pt()) size = std::max(size, *s);
        p.set_space_after_pt(_spacing_pt(spacing, size > 0 ? size : 10.5));
    }
}

}  // namespace

bool _has_style_values(const TemplateData& data, const QString& prefix) {
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        if (it.key().startsWith(prefix) && !it.value().isEmpty()) return true;
    return false;
}

double _size_number(const QString& text, double fallback) {
    static const std::vector<std::pair<QString, double>> names = {
        {QStringLiteral("小初"), 36}, {QStringLiteral("初号"), 42}, {QStringLiteral("小一"), 24}, {QStringLiteral("一号"), 26},
        {QStringLiteral("小二"), 18}, {QStringLiteral("二号"), 22}, {QStringLiteral("小三"), 15}, {QStringLiteral("三号"), 16},
        {QStringLiteral("小四"), 12}, {QStringLiteral("四号"), 14}, {QStringLiteral("小五"), 9},  {QStringLiteral("五号"), 10.5}};
    for (const auto& [name, pt] : names)
        if (text.contains(name)) return pt;
    static thread_local const QRegularExpression number = re(QStringLiteral("(\\d+(?:\\.\\d+)?)"));
    const auto m = number.match(text);
    if (!m.hasMatch()) return fallback;
    // Full-width digits are digits too.
    QString digits;
    for (QChar c : m.captured(1)) digits += c.isDigit() ? QChar(u'0' + c.digitValue()) : c;
    bool ok = false;
    const double v = digits.toDouble(&ok);
    return ok ? v : fallback;
}

double _spacing_pt(const QString& text, double font_size) {
    const double n = _size_number(text, 0);
    return text.contains(QStringLiteral("行")) ? n * font_size : n;
}

double _distance_mm(const QString& text, double fallback) {
    const double n = _size_number(text, fallback);
    return text.contains(QStringLiteral("cm"), Qt::CaseInsensitive) ? n * 10 : n;
}

QString _combined_font_name(const QString& text) {
    static thread_local const QRegularExpression strip = re(QStringLiteral(
        "\\s*(Bold|初号|小初|一号|小一|二号|小二|三号|小三|四号|小四|五号|小五|六号|小六|\\d+(?:\\.\\d+)?pt)\\b"));
    QString out = text;
    out.remove(strip);
    return out.trimmed();
}

void _set_alignment(docx::Paragraph& paragraph, const QString& text) {
    if (const auto jc = ALIGN_MAP().constFind(text); jc != ALIGN_MAP().constEnd()) paragraph.set_alignment(*jc);
}

bool _set_line_spacing(docx::Paragraph& paragraph, const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    const bool in_points = t.contains(QStringLiteral("pt"), Qt::CaseInsensitive) || t.contains(QStringLiteral("磅")) ||
                           t.contains(QStringLiteral("固定值")) || t.contains(QStringLiteral("最小值"));
    if (in_points) {
        const double pt = _size_number(t, 0);
        if (pt <= 0) return false;
        paragraph.set_line_spacing_pt(pt, t.contains(QStringLiteral("最小值")) || t.contains(QStringLiteral("至少")));
        return true;
    }
    double multiple = 0;
    if (t.contains(QStringLiteral("单倍"))) multiple = 1.0;
    else if (t.contains(QStringLiteral("双倍"))) multiple = 2.0;
    else multiple = _size_number(t, 0);
    if (multiple <= 0 || multiple > 10) return false;
    paragraph.set_line_spacing_multiple(multiple);
    return true;
}

void _set_first_line_indent(docx::Paragraph& paragraph, const QString& text, double font_size) {
    const bool negative = text.trimmed().startsWith(QLatin1Char('-'));
    if (text.contains(QStringLiteral("字符")) || (text.contains(QStringLiteral("字")) && !text.contains(QStringLiteral("字号")))) {
        const double chars = _size_number(text, 0);
        const int hundredths = static_cast<int>(std::lround(chars * 100));
        if (negative) docx::ParagraphWriter(paragraph).set_hanging_chars(hundredths, font_size);
        else paragraph.set_first_line_chars(hundredths, font_size);
        return;
    }
    const double pt = _spacing_pt(text, font_size);
    paragraph.set_first_line_indent_pt(negative ? -pt : pt);
}

std::optional<HeaderFooterConfig> _header_footer_config(const TemplateData& data, int section_count,
                                                        int body_section) {
    const bool header_on = _has_style_values(data, QStringLiteral("header"));
    const bool footer_on = _has_style_values(data, QStringLiteral("footer"));
    if (!header_on && !footer_on) return std::nullopt;
    auto font_name = [&](const QString& key) {
        const QString name = _combined_font_name(data.value(key));
        return name.isEmpty() ? QStringLiteral("宋体") : name;
    };
    auto or_default = [&](const QString& key, const QString& fallback) {
        const QString v = data.value(key);
        return v.isEmpty() ? fallback : v;
    };
    const QString footer_font = font_name(QStringLiteral("footer.font"));
    const double footer_size = _size_number(data.value(QStringLiteral("footer.font")), 10);
    const QString position = or_default(QStringLiteral("footer.alignment"), QStringLiteral("居中"));
    const bool chapters_in_first_section = body_section == 0;
    QString body_format = or_default(QStringLiteral("footer.page_format"), QStringLiteral("阿拉伯数字"));
    if (chapters_in_first_section && body_format.startsWith(QStringLiteral("罗马数字"))) body_format = QStringLiteral("阿拉伯数字");
    HeaderFooterConfig config;
    config.header.enabled = header_on;
    config.header.content = data.value(QStringLiteral("header.content"));
    config.header.font_name = font_name(QStringLiteral("header.font"));
    config.header.font_size = _size_number(data.value(QStringLiteral("header.font")), 10);
    config.header.alignment = or_default(QStringLiteral("header.alignment"), QStringLiteral("居中"));
    config.header.top_margin = _distance_mm(data.value(QStringLiteral("header.distance")), 15);
    config.footer.enabled = footer_on;
    config.footer.font_name = footer_font;
    config.footer.font_size = footer_size;
    config.footer.page_position = position;
    config.footer.page_num_format = body_format;
    config.footer.page_start = 1;
    auto rule = [&](const QString& format) {
        SectionPageRule r;
        r.page_num_format = format;
        r.page_start = 1;
        r.page_position = position;
        r.font_name = footer_font;
        r.font_size = footer_size;
        return r;
    };
    config.section_page_rules.enabled = section_count > 1 && !chapters_in_first_section;
    config.section_page_rules.preface =
        rule(or_default(QStringLiteral("footer.page_format"), QStringLiteral("罗马数字（大写）")));
    config.section_page_rules.body = rule(QStringLiteral("阿拉伯数字"));
    return config;
}

ApplyCounts _apply_detected_styles(docx::Document& doc, const TemplateData& data) {
    ApplyCounts counts;
    const DocumentIndex index(doc);
    const auto& items = index.paragraphs();

    // Headings of a level with values take them; the others keep their formatting.
    for (const IndexedParagraph& item : items) {
        if (item.role != Role::HEADING) continue;
        const QString prefix = QStringLiteral("heading.%1").arg(std::clamp(item.level, 1, 5));
        if (!_has_style_values(data, prefix)) continue;
        apply_paragraph_values(item.paragraph, data, prefix, Variant::PLAIN);
        ++counts.headings;
    }

    // Captions: the font of their kind and the shared alignment and spacing. Only run
    // properties change, so numbering fields stay as they are.
    for (const IndexedParagraph& item : items) {
        if (item.role != Role::CAPTION) continue;
        const QString key = item.caption_kind == QStringLiteral("图")   ? QStringLiteral("caption.figure")
                            : item.caption_kind == QStringLiteral("表") ? QStringLiteral("caption.table")
                                                                        : QStringLiteral("caption.formula");
        apply_paragraph_values(item.paragraph, data, key, Variant::COMBINED);
        apply_shared_caption_values(item.paragraph, data);
        ++counts.captions;
    }

    // Cover: the title and subtitle lines.
    for (const IndexedParagraph& item : items) {
        if (item.role != Role::COVER_LINE) continue;
        if (item.cover_slot == CoverSlot::TITLE) {
            apply_paragraph_values(item.paragraph, data, QStringLiteral("cover.title"), Variant::COVER);
            ++counts.cover;
        } else if (item.cover_slot == CoverSlot::SUBTITLE) {
            apply_paragraph_values(item.paragraph, data, QStringLiteral("cover.subtitle"), Variant::COVER);
            ++counts.cover;
        }
    }

    // Contents entries: the contents values; the first-line indent, which the template
    // takes from a first-level entry, only on first-level entries.
    if (_has_style_values(data, QStringLiteral("toc"))) {
        const bool second_level_indent = data.value(QStringLiteral("toc.indent")).startsWith(QStringLiteral("二级："));
        for (const IndexedParagraph& item : items) {
            if (item.role != Role::TOC_ENTRY) continue;
            apply_paragraph_values(item.paragraph, data, QStringLiteral("toc"), Variant::PLAIN,
                                   item.level <= 1 && !second_level_indent);
            if (second_level_indent && item.level == 2) {
                docx::Paragraph p = item.paragraph;
                p.set_left_indent_pt(_spacing_pt(data.value(QStringLiteral("toc.indent")).mid(3),
                                                 _size_number(data.value(QStringLiteral("toc.size")), 12)));
            }
            ++counts.toc;
        }
    }

    // Body paragraphs.
    if (_has_style_values(data, QStringLiteral("body"))) {
        for (const IndexedParagraph& item : items) {
            if (item.role != Role::BODY) continue;
            apply_paragraph_values(item.paragraph, data, QStringLiteral("body"), Variant::PLAIN);
            ++counts.body;
        }
    }

    // Header and footer.
    std::vector<docx::Section> sections = doc.sections();
    const int section_count = static_cast<int>(sections.size());
    const int body_section = index.first_chapter() >= 0 ? items[static_cast<std::size_t>(index.first_chapter())].section : -1;
    const std::optional<HeaderFooterConfig> config = _header_footer_config(data, section_count, body_section);
    if (config) {
        // Page numbers start again where the document starts them and where the first
        // chapter begins; a later section of the body goes on counting (a chapter in a
        // section of its own does not start again at 1).
        std::vector<bool> had_start;
        for (const docx::Section& s : sections) had_start.push_back(s.page_number_start().has_value());
        counts.header_footer_sections = HeaderFooterFormatter::format_document(doc, *config);
        sections = doc.sections();
        for (int i = std::max(1, body_section + 1); i < static_cast<int>(sections.size()) && i < section_count; ++i)
            if (!had_start[static_cast<std::size_t>(i)]) sections[static_cast<std::size_t>(i)].set_page_number_start(std::nullopt);
    }
    return counts;
}

ApplyCounts apply_template_file(const QString& target, const QString& output, const TemplateData& data) {
    std::unique_ptr<docx::Document> doc = docx::Document::open(target);
    const ApplyCounts counts = _apply_detected_styles(*doc, data);
    doc->save(output);
    return counts;
}

QString _available_output_path(const QString& target, const QString& output_dir) {
    return FileHandler::save_as_new(target, output_dir);
}

}  // namespace core::tmpl
