#include "core/template/template_apply.h"

#include "core/document_index.h"
#include "core/vocabulary.h"
#include "core/file_handler.h"
#include "core/header_footer_formatter.h"
#include "core/step.h"
#include "docx/effective_style.h"
#include "docx/field.h"
#include "docx/units.h"
#include "docx/xml.h"

#include <QRegularExpression>
#include <cmath>

namespace core::tmpl {

namespace xml = docx::xml;

namespace {

QRegularExpression re(const QString& pattern) {
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

// How a paragraph takes its values: from "{prefix}.font" and "{prefix}.size" with
// alignment and spacing (plain), or from the value of the prefix itself (combined).
enum class Variant { PLAIN, COMBINED };

bool is_hex6(const QString& s) {
    static thread_local const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    return hex.match(s).hasMatch();
}

// Black, automatic or a near-black grey.
bool is_dark(const QString& hex6) {
    if (!is_hex6(hex6)) return true;
    const int r = hex6.mid(0, 2).toInt(nullptr, 16), g = hex6.mid(2, 2).toInt(nullptr, 16), b = hex6.mid(4, 2).toInt(nullptr, 16);
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    return hi < 0x40 || (hi < 0x80 && hi - lo < 0x10);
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
    }
    const QString font = _combined_font_name(font_value);
    const double size = _size_number(size_value, 0);
    const bool bold = font_value.contains(QStringLiteral("Bold"));
    QString color = color_value;
    while (color.startsWith(QLatin1Char('#'))) color.remove(0, 1);
    // A colour that is not six hexadecimal digits ("red", "#12345G") is skipped.
    const bool colored = is_hex6(color);
    const bool set_size = size > 0;
    // Black or automatic from the template is a default: it leaves text the author
    // coloured (a red warning, a blue note) as it is.
    const bool default_color = colored && is_dark(color);
    for (docx::Run run : p.runs()) {
        if (!font.isEmpty()) run.set_fonts(font);
        if (set_size) run.set_size_pt(size);
        if (bold) run.set_bold(true);
        if (colored && !(default_color && run.deliberate_color(p.document()))) run.set_color(color.toUpper());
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
    // The space after (the space between caption and text) and, when the rules give one,
    // the space before. "0.5行" is half a line of the caption's own size.
    const QString after = data.value(QStringLiteral("caption.spacing"));
    const QString before = data.value(QStringLiteral("caption.before"));
    if (after.isEmpty() && before.isEmpty()) return;
    double size = 0;
    for (const docx::Run& r : p.runs())
        if (const auto s = r.size_pt()) size = std::max(size, *s);
    if (size <= 0) size = 10.5;
    if (!after.isEmpty()) p.set_space_after_pt(_spacing_pt(after, size));
    if (!before.isEmpty()) p.set_space_before_pt(_spacing_pt(before, size));
}

}  // namespace

bool _has_style_values(const TemplateData& data, const QString& prefix) {
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        if (it.key().startsWith(prefix) && !it.value().isEmpty()) return true;
    return false;
}

double _size_number(const QString& text, double fallback) {
    // The size name that comes first in the text: "小四号" is 小四, not 四号.
    qsizetype first = -1;
    double named = 0;
    for (const SizeEntry& size : WORD_FONT_SIZES()) {
        const qsizetype at = text.indexOf(size.name);
        if (at >= 0 && (first < 0 || at < first)) {
            first = at;
            named = size.points;
        }
    }
    if (first >= 0) return named;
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

namespace {

// A page-number format that counts front matter: the Roman ones.
bool is_roman(const QString& format) { return format.startsWith(QStringLiteral("罗马数字")); }

// The front matter's format: a Roman one the template names (its page format, or its
// rule for the abstract and contents pages), else upper-case Roman numerals.
QString preface_format(const TemplateData& data) {
    const QString format = data.value(QStringLiteral("footer.page_format"));
    if (is_roman(format)) return format;
    for (const char* key : {"footer.abstract_page_rule", "footer.toc_page_rule"}) {
        const QString rule = data.value(QLatin1String(key));
        if (rule.contains(QStringLiteral("小写罗马"))) return QStringLiteral("罗马数字（小写）");
        if (rule.contains(QStringLiteral("罗马"))) return QStringLiteral("罗马数字（大写）");
    }
    return QStringLiteral("罗马数字（大写）");
}

// True when some header of the document shows text or a field.
bool headers_show_something(docx::Document& doc) {
    for (const docx::Section& section : doc.sections())
        for (docx::HeaderFooterKind kind :
             {docx::HeaderFooterKind::Default, docx::HeaderFooterKind::First, docx::HeaderFooterKind::Even}) {
            const xmlNode* root = section.header(kind).element_if_any();
            if (!root) continue;
            bool found = false;
            xml::walk_content(root, [&](xmlNode* e) {
                found = docx::field::is_structure(e) || (xml::is(e, "t") && !xml::text_content(e).trimmed().isEmpty());
                return !found;
            });
            if (found) return true;
        }
    return false;
}

// The text the document's footers show where they show no field ("内部资料"), when
// they all show the same; "" otherwise. The page number goes beside it, not in its place.
QString footer_text_without_fields(docx::Document& doc) {
    QString text;
    for (const docx::Section& section : doc.sections()) {
        const xmlNode* root = section.footer().element_if_any();
        if (!root) continue;
        bool field = false;
        QString shown;
        xml::walk_content(root, [&](xmlNode* e) {
            if (docx::field::is_structure(e)) field = true;
            else if (xml::is(e, "t")) shown += xml::text_content(e);
            return !field;
        });
        if (field) return {};
        shown = shown.trimmed();
        if (shown.isEmpty()) continue;
        if (!text.isEmpty() && text != shown) return {};
        text = shown;
    }
    return text;
}

// The document shows its own headers and footers on even pages.
bool has_even_and_odd_headers(docx::Document& doc) {
    const xmlNode* e = xml::child(doc.settings_if_any(), "evenAndOddHeaders");
    if (!e) return false;
    const QString v = xml::attr(e, "val").value_or(QStringLiteral("true"));
    return v != QStringLiteral("0") && v != QStringLiteral("false") && v != QStringLiteral("off");
}

// Where the pages the template may format begin: where the index says the front
// matter begins. -1 when nothing stands before it (the pages before the front matter are
// then the cover's at most).
int formatting_start(const DocumentIndex& index) { return index.front_start() > 0 ? index.front_start() : -1; }

}  // namespace

std::optional<HeaderFooterConfig> _header_footer_config(const TemplateData& data, int section_count,
                                                        int body_section, bool front_matter) {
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
    const bool chapters_in_first_section = body_section == 0 && !front_matter;
    // The body counts in the template's format unless that is a front-matter (Roman) one.
    QString body_format = or_default(QStringLiteral("footer.page_format"), QStringLiteral("阿拉伯数字"));
    if (is_roman(body_format)) body_format = QStringLiteral("阿拉伯数字");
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
    // Front matter and body are numbered apart where the document has front matter
    // before its first chapter, or sections to tell them by.
    config.section_page_rules.enabled = front_matter || (section_count > 1 && !chapters_in_first_section);
    config.section_page_rules.preface = rule(preface_format(data));
    config.section_page_rules.body = rule(body_format);
    return config;
}

ApplyCounts _apply_detected_styles(docx::Document& doc, const TemplateData& data) {
    ApplyCounts counts;
    const DocumentIndex index(doc);
    if (index.kind() == DocumentKind::OFFICIAL) {
        counts.official = true;
        return counts;
    }
    const auto& items = index.paragraphs();
    // The pages before the front matter (cover, title page, declarations, forms) are
    // left as they are, whether or not a cover was recognised there: no paragraph there
    // is restyled, and their sections keep their headers, footers and numbering.
    const int start = formatting_start(index);
    auto before_start = [&](const IndexedParagraph& item) {
        const int i = static_cast<int>(&item - items.data());
        return start >= 0 ? i < start : i < index.cover_end();
    };
    auto left_alone = [&](const IndexedParagraph& item) {
        if (!before_start(item)) return false;
        ++counts.left_alone;
        return true;
    };

    // A kind the template does not define keeps its look; the result names it once, in
    // the order of this list.
    static const QStringList KINDS = {
        QStringLiteral("一级标题"), QStringLiteral("二级标题"), QStringLiteral("三级标题"), QStringLiteral("四级标题"),
        QStringLiteral("五级标题"), QStringLiteral("图题注"),   QStringLiteral("表题注"),   QStringLiteral("公式题注"),
        QStringLiteral("目录"),     QStringLiteral("正文"),     QStringLiteral("页眉页脚")};
    QList<bool> undefined(KINDS.size(), false);
    auto not_defined = [&](const QString& kind) { undefined[KINDS.indexOf(kind)] = true; };

    // Headings of a level with values take them; the others keep their formatting.
    for (const IndexedParagraph& item : items) {
        if (item.role != Role::HEADING) continue;
        const int level = std::clamp(item.level, 1, 5);
        const QString prefix = QStringLiteral("heading.%1").arg(level);
        if (!_has_style_values(data, prefix)) {
            if (!before_start(item)) not_defined(KINDS[level - 1]);
            continue;
        }
        if (left_alone(item)) continue;
        apply_paragraph_values(item.paragraph, data, prefix, Variant::PLAIN);
        ++counts.headings;
    }

    // Captions of a kind the template defines: the font of their kind and the shared
    // alignment and spacing, which the template took from its captions. Only run
    // properties change, so numbering fields stay as they are, and no number is
    // changed, so the text's references to them stay right.
    for (const IndexedParagraph& item : items) {
        if (item.role != Role::CAPTION) continue;
        const bool figure = item.caption_kind == QStringLiteral("图"), table = item.caption_kind == QStringLiteral("表");
        const QString key = figure  ? QStringLiteral("caption.figure")
                            : table ? QStringLiteral("caption.table")
                                    : QStringLiteral("caption.formula");
        if (data.value(key).trimmed().isEmpty()) {
            if (!before_start(item))
                not_defined(figure ? QStringLiteral("图题注") : table ? QStringLiteral("表题注") : QStringLiteral("公式题注"));
            continue;
        }
        // A typed line that reads as a sentence is no caption in the index: it never gets here.
        if (left_alone(item)) continue;
        apply_paragraph_values(item.paragraph, data, key, Variant::COMBINED);
        apply_shared_caption_values(item.paragraph, data);
        ++counts.captions;
    }

    // Contents entries: the contents values; the first-line indent, which the template
    // takes from a first-level entry, only on first-level entries. The entries of a list
    // of figures or tables keep their alignment: the contents values describe chapters.
    if (_has_style_values(data, QStringLiteral("toc"))) {
        const bool second_level_indent = data.value(QStringLiteral("toc.indent")).startsWith(QStringLiteral("二级："));
        for (const IndexedParagraph& item : items) {
            if (item.role != Role::TOC_ENTRY) continue;
            if (left_alone(item)) continue;
            docx::Paragraph p = item.paragraph;
            const std::optional<QString> alignment = p.alignment();
            apply_paragraph_values(p, data, QStringLiteral("toc"), Variant::PLAIN, item.level <= 1 && !second_level_indent);
            if (DocumentIndex::caption_by_text(item.text, nullptr, nullptr, nullptr)) {
                p.set_alignment(alignment);
            }
            if (second_level_indent && item.level == 2) {
                p.set_left_indent_pt(_spacing_pt(data.value(QStringLiteral("toc.indent")).mid(3),
                                                 _size_number(data.value(QStringLiteral("toc.size")), 12)));
            }
            ++counts.toc;
        }
    } else {
        for (const IndexedParagraph& item : items)
            if (item.role == Role::TOC_ENTRY && !before_start(item)) not_defined(QStringLiteral("目录"));
    }

    // Body paragraphs.
    if (_has_style_values(data, QStringLiteral("body"))) {
        for (const IndexedParagraph& item : items) {
            if (item.role != Role::BODY) continue;
            if (left_alone(item)) continue;
            apply_paragraph_values(item.paragraph, data, QStringLiteral("body"), Variant::PLAIN);
            ++counts.body;
        }
    } else {
        for (const IndexedParagraph& item : items)
            if (item.role == Role::BODY && !before_start(item)) not_defined(QStringLiteral("正文"));
    }

    // The lines on the pages before the front matter that no role above reaches (the
    // cover's lines, declarations, forms) are left as they are too, and counted so.
    for (const IndexedParagraph& item : items)
        if ((item.role == Role::OTHER || item.role == Role::COVER_LINE) && !item.text.isEmpty() && before_start(item))
            ++counts.left_alone;

    // Header and footer. A header that shows text or a field already (a running chapter
    // title, the university's name) keeps it and takes only the template's look; the
    // template's header text goes into a document that has none. A footer's own text
    // stays, with the page number beside it.
    const int section_count = static_cast<int>(doc.sections().size());
    const int body_section = index.first_chapter() >= 0 ? items[static_cast<std::size_t>(index.first_chapter())].section : -1;
    const bool front_matter = index.has_front_matter() && index.first_chapter() > 0;
    std::optional<HeaderFooterConfig> config = _header_footer_config(data, section_count, body_section, front_matter);
    if (config) {
        if (config->header.enabled && headers_show_something(doc)) config->header.content.clear();
        if (config->footer.enabled && config->footer.note.isEmpty()) config->footer.note = footer_text_without_fields(doc);
        // Even-page and first-page headers and footers the document has stay in use.
        config->odd_even_different = has_even_and_odd_headers(doc);
        counts.header_footer_sections = HeaderFooterFormatter::run(doc, index, *config).count;
    } else {
        not_defined(QStringLiteral("页眉页脚"));
    }
    for (int i = 0; i < KINDS.size(); ++i)
        if (undefined[i]) counts.undefined << KINDS[i];
    return counts;
}

QString _left_alone_notice(const ApplyCounts& counts) {
    if (counts.official) return NOTICE_OFFICIAL_DOCUMENT;
    QStringList parts;
    if (counts.left_alone > 0)
        parts << QStringLiteral("%1 个段落位于封面、声明等前置页或类型不能确定，已保持原样").arg(counts.left_alone);
    for (const QString& kind : counts.undefined) parts << QStringLiteral("模板未定义%1，%1保持原样").arg(kind);
    return parts.join(QStringLiteral("；"));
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
