#include "core/heading_formatter.h"

#include "core/document_index.h"
#include "core/step.h"
#include "core/vocabulary.h"
#include "docx/units.h"
#include "docx/xml.h"

#include <algorithm>

namespace core {

namespace {

constexpr int BODY_LIKE_MIN_LENGTH = 100;  // longer than this is body text

// Length in characters (code points), not UTF-16 units.
int char_count(const QString& text) {
    int n = 0;
    for (QChar c : text)
        if (!c.isLowSurrogate()) ++n;
    return n;
}

QRegularExpression unicode_re(const QString& pattern) {
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

const std::vector<HeadingLevel>& all_levels() {
    static const std::vector<HeadingLevel> levels = {HeadingLevel::H1, HeadingLevel::H2, HeadingLevel::H3,
                                                     HeadingLevel::H4, HeadingLevel::H5};
    return levels;
}

HeadingLevel level_from_number(int n) { return static_cast<HeadingLevel>(std::clamp(n, 1, 5)); }

}  // namespace

std::optional<Alignment> _map_alignment(const QString& name) {
    static const std::vector<Alignment> values = {Alignment::LEFT, Alignment::CENTER, Alignment::RIGHT,
                                                  Alignment::JUSTIFY};
    const qsizetype i = ALIGNMENT_NAMES().indexOf(name);
    if (i < 0) return std::nullopt;
    return values[static_cast<size_t>(i)];
}

QString jc_value(Alignment a) {
    // One table: the jc values of the canonical names, in enumeration order.
    return *jc_for_alignment_name(ALIGNMENT_NAMES()[static_cast<int>(a)]);
}

void write_paragraph_look(docx::Paragraph paragraph, const QString& alignment, double space_before_pt,
                          double space_after_pt, double line_spacing) {
    docx::ParagraphWriter w(paragraph);
    if (const auto a = _map_alignment(alignment)) {
        const QByteArray jc = jc_value(*a).toUtf8();
        w.set_alignment(std::string_view(jc.constData(), static_cast<std::size_t>(jc.size())));
    }
    w.set_space_before_twips(docx::units::pt_to_twips(space_before_pt));
    w.set_space_after_twips(docx::units::pt_to_twips(space_after_pt));
    w.set_line_spacing_multiple(line_spacing);
}

const std::optional<HeadingStyle>& HeadingConfig::get_style(HeadingLevel level) const {
    switch (level) {
    case HeadingLevel::H1: return h1;
    case HeadingLevel::H2: return h2;
    case HeadingLevel::H3: return h3;
    case HeadingLevel::H4: return h4;
    default: return h5;
    }
}

void HeadingConfig::set_style(HeadingLevel level, std::optional<HeadingStyle> style) {
    switch (level) {
    case HeadingLevel::H1: h1 = std::move(style); break;
    case HeadingLevel::H2: h2 = std::move(style); break;
    case HeadingLevel::H3: h3 = std::move(style); break;
    case HeadingLevel::H4: h4 = std::move(style); break;
    default: h5 = std::move(style); break;
    }
}

const QHash<QString, HeadingLevel>& HeadingFormatter::STYLE_MAP() {
    static const QHash<QString, HeadingLevel> map = [] {
        QHash<QString, HeadingLevel> m;
        for (int n = 1; n <= 5; ++n) {
            const QString num = QString::number(n);
            m.insert(QStringLiteral("Heading ") + num, level_from_number(n));
            m.insert(QStringLiteral("heading ") + num, level_from_number(n));
            m.insert(QStringLiteral("标题 ") + num, level_from_number(n));
        }
        return m;
    }();
    return map;
}

const std::vector<std::pair<HeadingLevel, QRegularExpression>>& HeadingFormatter::NUMBERED_PATTERNS() {
    static const std::vector<std::pair<HeadingLevel, QRegularExpression>> patterns = {
        {HeadingLevel::H5, unicode_re(QStringLiteral(R"(^(?:\d+\.\d+\.\d+\.\d+\.\d+|[A-Z][.、]))"))},
        {HeadingLevel::H4, unicode_re(QStringLiteral(R"(^(?:\d+\.\d+\.\d+\.\d+|[a-z][.、]))"))},
        {HeadingLevel::H3, unicode_re(QStringLiteral(R"(^(?:\d+\.\d+\.\d+|[①②③④]|\d+[)）]))"))},
        {HeadingLevel::H2,
         unicode_re(QStringLiteral(R"(^(?:[（(][一二三四五六七八九十]+[）)]|\d+\.\d+|第[一二三四五六七八九十]+节|第\d+节))"))},
        {HeadingLevel::H1,
         unicode_re(QStringLiteral(R"(^(?:第[一二三四五六七八九十]+章|第\d+章|[一二三四五六七八九十]+、|\d+[.、]))"))},
    };
    return patterns;
}

const QHash<QString, std::optional<Rgb>>& HeadingFormatter::COLOR_MAP() { return core::COLOR_MAP(); }

std::optional<HeadingLevel> HeadingFormatter::_match_numbered_level(const QString& text) {
    for (const auto& [level, re] : NUMBERED_PATTERNS())
        if (re.match(text).hasMatch()) return level;
    return std::nullopt;
}

bool HeadingFormatter::_is_body_like_text(const QString& text) {
    return char_count(text) > BODY_LIKE_MIN_LENGTH || text.endsWith(QStringLiteral("。")) ||
           text.endsWith(QLatin1Char('.'));
}

std::optional<double> HeadingFormatter::_max_font_size(const docx::Paragraph& paragraph) {
    std::optional<double> largest;
    for (const docx::Run& run : paragraph.runs())
        if (const auto pt = run.size_pt(); pt && (!largest || *pt > *largest)) largest = pt;
    return largest;
}

bool HeadingFormatter::_is_bold(const docx::Paragraph& paragraph) {
    bool any_set = false;
    for (const docx::Run& run : paragraph.runs()) {
        const std::optional<bool> bold = run.bold();
        if (!bold) continue;
        if (!*bold) return false;
        any_set = true;
    }
    return any_set;
}

std::optional<HeadingLevel> HeadingFormatter::_outline_heading_level(const docx::Paragraph& paragraph) {
    const std::optional<int> level = paragraph.outline_level();
    if (!level || *level < 0 || *level > 4) return std::nullopt;
    return level_from_number(*level + 1);
}

double HeadingFormatter::_indent_value(const docx::Paragraph& paragraph) {
    return paragraph.left_indent_pt().value_or(0) + paragraph.first_line_indent_pt().value_or(0);
}

void HeadingFormatter::_apply_style(docx::Paragraph paragraph, const HeadingStyle& style) {
    write_paragraph_look(paragraph, style.alignment, style.space_before, style.space_after, style.line_spacing);

    const std::optional<ColorSetting> color = color_setting_for_name(style.color_name);
    // What apply_run_font and apply_run_size write, converted once for the paragraph.
    const QByteArray font = style.font_name.toUtf8();
    const std::string_view font_view(font.constData(), static_cast<std::size_t>(font.size()));
    const int size = std::max(docx::units::pt_to_half_points(style.font_size), 1);
    for (xmlNode* c = paragraph.element()->children; c; c = c->next) {
        if (!docx::xml::is(c, "r")) continue;
        const docx::Run r(c);
        docx::RunWriter run{r};
        run.set_fonts(font_view);
        apply_run_latin_font(run, style.latin_font_name);
        run.set_size_half_points(size);
        run.set_bold(style.bold);
        run.set_italic(style.italic);
        if (color) apply_run_color(run, r, paragraph.document(), *color);
    }
}

int HeadingFormatter::format_single(docx::Document& doc, const HeadingConfig& config,
                                    const HeadingIndices& indices) {
    return format_in(doc.paragraphs(), config, indices);
}

int HeadingFormatter::format_in(const std::vector<docx::Paragraph>& paragraphs, const HeadingConfig& config,
                                const HeadingIndices& indices) {
    int formatted = 0;
    for (HeadingLevel level : all_levels()) {
        const std::optional<HeadingStyle>& style = config.get_style(level);
        const auto it = indices.find(level);
        if (!style || it == indices.end()) continue;
        for (int index : it->second) {
            if (index < 0 || index >= static_cast<int>(paragraphs.size())) continue;
            _apply_style(paragraphs[static_cast<size_t>(index)], *style);
            ++formatted;
        }
    }
    return formatted;
}

StepResult HeadingFormatter::run(docx::Document& doc, const DocumentIndex& index, const HeadingConfig& config) {
    (void)doc;  // the index holds the document's paragraphs
    StepResult result;
    for (const IndexedParagraph& item : index.paragraphs()) {
        if (item.role != Role::HEADING) continue;
        const HeadingLevel level = level_from_number(item.level);
        const std::optional<HeadingStyle>& style = config.get_style(level);
        if (!style) continue;
        docx::Paragraph paragraph = item.paragraph;
        if (!paragraph.effective_outline_level()) paragraph.set_outline_level(static_cast<int>(level) - 1);
        _apply_style(paragraph, *style);
        ++result.count;
    }
    if (result.count == 0) result.notices << NOTICE_NO_HEADING;
    return result;
}

int HeadingFormatter::format_document(docx::Document& doc, const HeadingConfig& config) {
    const DocumentIndex index(doc);
    return run(doc, index, config).count;
}

}  // namespace core
