#include "core/body_style_formatter.h"

#include "core/document_index.h"
#include "core/recognise/style_rules.h"
#include "core/step.h"
#include "core/vocabulary.h"
#include "docx/numbering.h"
#include "docx/units.h"
#include "docx/run_content.h"
#include "docx/xml.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace body_style {

namespace xml = docx::xml;

namespace {

// Empty entries never match.
bool contains_any(const QString& text, const QStringList& needles) {
    for (const QString& n : needles)
        if (!n.isEmpty() && text.contains(n)) return true;
    return false;
}

// Blank: nothing but white space (what trimming would leave empty).
bool is_blank(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

bool is_body(const QString& text, const QString& style_name) {
    if (is_blank(text)) return false;
    return !core::recognise::is_non_body_style(style_name);
}

// "#RRGGBB": leading '#' characters dropped, the next six characters read as three
// hexadecimal pairs; anything after them is ignored.
core::Rgb _rgb_from_hex(const QString& hex) {
    qsizetype start = 0;
    while (start < hex.size() && hex[start] == QLatin1Char('#')) ++start;
    const QString digits = hex.mid(start, 6);
    bool ok = digits.size() == 6;
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        ok = ok && ((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F'));
    }
    if (!ok) throw BodyStyleError(QStringLiteral("颜色格式无效：%1（应为 #RRGGBB）").arg(hex));
    return core::Rgb{digits.mid(0, 2).toInt(nullptr, 16), digits.mid(2, 2).toInt(nullptr, 16),
                     digits.mid(4, 2).toInt(nullptr, 16)};
}

// The style record resolved once, before any paragraph is touched.
struct Resolved {
    const BodyStyleConfig& style;
    QByteArray jc_utf8;
    std::string_view jc;
    core::ColorSetting color;
    core::ColorSetting quote_color;
    core::ColorSetting keyword_color;
    QStringList keywords;  // the non-empty ones
    QString list_style;    // the paragraph style the list mode gives; "" keeps the style
    QByteArray font_utf8;  // the font name as the runs get it
    std::string_view font;
    int size_half_points;
    int space_before_twips;
    int space_after_twips;
    int indent_twips;
    // The indent in hundredths of a character when the length is a whole number of
    // them (the editor's "字符"): written as characters with their twips at the body
    // size; nullopt: a length given otherwise, written in twips.
    std::optional<int> indent_chars;
};

// A colour of the record as it is written: at the field's default (or black) it keeps
// the colours the author chose (core::ColorSetting).
core::ColorSetting color_setting(const QString& hex, const QString& default_hex) {
    const core::Rgb rgb = _rgb_from_hex(hex);
    const bool is_default = rgb == core::Rgb{0, 0, 0} || hex.compare(default_hex, Qt::CaseInsensitive) == 0;
    return core::ColorSetting{rgb, is_default};
}

std::optional<int> indent_in_chars(double mm) {
    const double chars = mm / core::MM_PER_CHAR;
    const long hundredths = std::lround(chars * 100);
    if (std::abs(hundredths / 100.0 * core::MM_PER_CHAR - mm) > 1e-6) return std::nullopt;
    return static_cast<int>(hundredths);
}

// The first of `names` that the document defines as a paragraph style, or "".
QString first_style(const docx::Document& doc, std::initializer_list<const char*> names) {
    const docx::Styles styles = doc.styles();
    for (const char* name : names)
        if (const QString n = QString::fromUtf8(name); styles.has_paragraph_style(n)) return n;
    return {};
}

QString list_style_of(const docx::Document& doc, const QString& mode) {
    if (mode == LIST_TO_BODY) return first_style(doc, {"Normal", "正文"});
    if (mode == LIST_TO_NUMBERED) return first_style(doc, {"List Number", "编号列表"});
    if (mode == LIST_TO_BULLETED) return first_style(doc, {"List Bullet", "项目符号"});
    return {};
}

Resolved resolve(const docx::Document& doc, const BodyStyleConfig& style) {
    const auto jc = core::jc_for_alignment_name(style.alignment);
    if (!jc) throw BodyStyleError(QStringLiteral("对齐方式无效：%1").arg(style.alignment));
    QStringList keywords;
    for (const QString& k : style.keywords)
        if (!k.isEmpty()) keywords << k;
    Resolved r{
        .style = style,
        .jc_utf8 = jc->toUtf8(),
        .jc = {},
        .color = color_setting(style.color_hex, BodyStyleConfig{}.color_hex),
        .quote_color = color_setting(style.quote_color_hex, BodyStyleConfig{}.quote_color_hex),
        .keyword_color = keywords.isEmpty() ? core::ColorSetting{}
                                            : color_setting(style.keyword_color_hex, BodyStyleConfig{}.keyword_color_hex),
        .keywords = keywords,
        .list_style = list_style_of(doc, style.list_mode),
        .font_utf8 = style.font_name.toUtf8(),
        .font = {},
        // A fraction of a half-point is dropped.
        .size_half_points = docx::units::pt_to_half_points(style.font_size_px),
        .space_before_twips = docx::units::mm_to_twips(style.space_before_mm),
        .space_after_twips = docx::units::mm_to_twips(style.space_after_mm),
        .indent_twips = docx::units::mm_to_twips(style.indent_mm),
        .indent_chars = indent_in_chars(style.indent_mm),
    };
    r.jc = std::string_view(r.jc_utf8.constData(), static_cast<size_t>(r.jc_utf8.size()));
    r.font = std::string_view(r.font_utf8.constData(), static_cast<size_t>(r.font_utf8.size()));
    return r;
}

void _apply_indent(docx::ParagraphWriter& w, const Resolved& r, bool first) {
    const BodyStyleConfig& s = r.style;
    // The first line and the left edge are written or removed; right indents stay.
    if (s.indent_mode != INDENT_NONE && (s.indent_scope == SCOPE_ALL || first)) {
        if (s.indent_mode == INDENT_FIRST_LINE) {
            w.remove_ind_attrs({"left", "leftChars"});
            if (r.indent_chars) {
                w.set_first_line_chars(*r.indent_chars, s.font_size_px);
            } else {
                // Characters would win over the twips.
                w.remove_ind_attrs({"hanging", "hangingChars", "firstLineChars"});
                w.set_ind_attrs({{"firstLine", r.indent_twips}});
            }
        } else if (s.indent_mode == INDENT_HANGING) {
            if (r.indent_chars) {
                w.set_hanging_chars(*r.indent_chars, s.font_size_px);
                w.set_left_chars(*r.indent_chars, s.font_size_px);
            } else {
                w.remove_ind_attrs({"firstLine", "firstLineChars", "hangingChars", "leftChars"});
                w.set_ind_attrs({{"hanging", r.indent_twips}, {"left", r.indent_twips}});
            }
        }
        return;
    }
    // No indent, characters included: Word reads those before the twips.
    w.remove_ind_attrs({"firstLine", "firstLineChars", "hanging", "hangingChars", "left", "leftChars"});
}

// Only list items are touched; a missing style is not an error: the paragraph keeps
// its own. The number the reader saw stays: when the paragraph no longer shows a number
// of its own (its numbering removed, or a new style without the old style's list), the
// label it showed (`labels`, read before any change) is written at its start as typed
// text.
void _apply_list_mode(docx::Paragraph& p, const Resolved& r, bool list_item, const docx::ListLabels* labels) {
    if (!list_item) return;
    if (!r.list_style.isEmpty()) p.set_style(r.list_style);
    // Numbering that comes from the style is not touched.
    if (r.style.list_mode == LIST_TO_BODY) p.remove_numbering();
    if (!labels || p.has_effective_numbering()) return;
    if (const docx::ListLabel* shown = labels->find(p.element())) docx::type_list_label(p, *shown);
}

// Runs are never split: a run that holds a keyword is emphasised as a whole.
void _apply_keyword_style(docx::Run run, docx::RunWriter& w, const Resolved& r, const docx::Document* doc) {
    if (r.keywords.isEmpty() || !contains_any(run.text(), r.keywords)) return;
    if (r.style.keyword_bold) w.set_bold(true);
    if (r.style.keyword_italic) w.set_italic(true);
    if (r.style.keyword_underline) w.set_underline(true);
    core::apply_run_color(w, run, doc, r.keyword_color);
}

// `quote`: the paragraph's style marks a quotation or comment. Each paragraph's and
// run's properties are found once and written while they are at hand.
void _apply_paragraph_style(docx::Paragraph p, const Resolved& r, bool first, bool list_item, bool quote,
                            const docx::ListLabels* labels) {
    const BodyStyleConfig& s = r.style;
    {
        docx::ParagraphWriter w(p);
        w.set_line_spacing_multiple(s.line_spacing);
        w.set_space_before_twips(r.space_before_twips);
        w.set_space_after_twips(r.space_after_twips);
        w.set_alignment(r.jc);
        _apply_indent(w, r, first);
    }
    const core::ColorSetting& color = quote ? r.quote_color : r.color;
    _apply_list_mode(p, r, list_item, labels);
    for (xmlNode* c = p.element()->children; c; c = c->next) {
        if (!xml::is(c, "r")) continue;
        const docx::Run run(c);
        // What core::apply_run_font does, with the name converted once for the document.
        docx::RunWriter w(run);
        w.set_fonts(r.font);
        core::apply_run_latin_font(w, s.latin_font_name);
        w.set_size_half_points(r.size_half_points);
        core::apply_run_color(w, run, p.document(), color);
        _apply_keyword_style(run, w, r, p.document());
    }
}

}  // namespace

bool is_non_body_style(const QString& style_name) { return core::recognise::is_non_body_style(style_name); }

bool is_body_paragraph(const docx::Paragraph& paragraph) {
    return is_body(paragraph.text(), paragraph.style_name());
}

bool is_quote_or_comment_paragraph(const docx::Paragraph& paragraph) {
    return contains_any(paragraph.style_name(), QUOTE_STYLE_KEYWORDS());
}

std::vector<PageSpan> _collect_paragraph_pages(docx::Document& doc) {
    std::vector<PageSpan> pages;
    int page = 1;
    bool marker_seen = false;
    for (const docx::Paragraph& p : doc.paragraphs()) {
        // The presence of the element counts, whatever its value.
        if (xml::child(p.ppr_if_any(), "pageBreakBefore")) {
            ++page;
            marker_seen = true;
        }
        PageSpan span{page, page};
        xml::walk_content(p.element(), [&](xmlNode* e) {
            if (docx::is_page_break(e) || docx::classify(e) == docx::RunContent::RenderedPageBreak) {
                span.last = ++page;
                marker_seen = true;
            }
            return true;
        });
        pages.push_back(span);
    }
    if (!marker_seen)
        throw BodyStyleError(
            QStringLiteral("当前文档未包含可识别的分页信息，请先用 Word 打开并保存后再按页码范围处理"));
    return pages;
}

std::vector<BodyEntry> collect_body_paragraph_entries(docx::Document& doc, const core::DocumentIndex& index,
                                                      const BodyRangeConfig& range) {
    const bool by_pages = range.mode == RANGE_PAGES;
    std::vector<PageSpan> pages;
    if (by_pages) {
        pages = _collect_paragraph_pages(doc);
        const int last_page = pages.empty() ? 0 : pages.back().last;
        if (range.page_end && *range.page_end != 0 && *range.page_end > last_page)
            throw BodyStyleError(QStringLiteral("页码范围超出文档页数或起止页错误"));
    }
    const bool by_selection = range.mode == RANGE_SELECTED;
    const QSet<int> selected(range.selected_paragraph_indices.begin(), range.selected_paragraph_indices.end());

    // A document has a handful of styles: each is classified once.
    QHash<QString, bool> non_body_styles;
    std::vector<BodyEntry> entries;
    for (int pos = 0; pos < static_cast<int>(index.size()); ++pos) {
        const core::IndexedParagraph& item = index[static_cast<size_t>(pos)];
        // Body paragraphs, and list items that stand in a body style.
        if (item.role != core::Role::BODY && item.role != core::Role::LIST_ITEM) continue;
        if (by_selection && !selected.contains(pos)) continue;
        if (by_pages) {
            if (!range.page_start || !range.page_end || pos >= static_cast<int>(pages.size())) continue;
            const PageSpan& span = pages[static_cast<size_t>(pos)];
            if (span.last < *range.page_start || span.first > *range.page_end) continue;
        }
        if (is_blank(item.text)) continue;
        auto known = non_body_styles.constFind(item.style_name);
        if (known == non_body_styles.constEnd())
            known = non_body_styles.insert(item.style_name, core::recognise::is_non_body_style(item.style_name));
        if (*known) continue;
        if (contains_any(item.text, range.exclude_keywords) || contains_any(item.style_name, range.exclude_styles))
            continue;
        entries.emplace_back(pos, item.paragraph);
    }
    return entries;
}

std::vector<BodyEntry> collect_body_paragraph_entries(docx::Document& doc, const BodyRangeConfig& range) {
    const core::DocumentIndex index(doc);
    return collect_body_paragraph_entries(doc, index, range);
}

std::vector<docx::Paragraph> collect_body_paragraphs(docx::Document& doc, const BodyRangeConfig& range) {
    std::vector<docx::Paragraph> out;
    for (const BodyEntry& e : collect_body_paragraph_entries(doc, range)) out.push_back(e.second);
    return out;
}

namespace {

// Validates, collects and formats; the entries found, formatted or not. `renumbered`
// (when given) counts the numbered paragraphs left as they were whose number changed
// because items of their list before them stopped being counted.
std::vector<BodyEntry> format_body(docx::Document& doc, const core::DocumentIndex& index, const BodyRangeConfig& range,
                                   const BodyStyleConfig& style, int* renumbered = nullptr) {
    const QStringList messages = range.validate() + style.validate();
    if (!messages.isEmpty()) throw BodyStyleError(messages.join(QStringLiteral("；")));
    const std::vector<BodyEntry> entries = collect_body_paragraph_entries(doc, index, range);
    if (entries.empty()) return entries;
    const Resolved resolved = resolve(doc, style);
    // The labels are read once, before any paragraph loses its numbering.
    std::optional<docx::ListLabels> labels;
    if (!resolved.list_style.isEmpty() || style.list_mode == LIST_TO_BODY) labels.emplace(doc);
    for (size_t i = 0; i < entries.size(); ++i) {
        const bool list_item = index[static_cast<size_t>(entries[i].first)].role == core::Role::LIST_ITEM;
        const bool quote = contains_any(index[static_cast<size_t>(entries[i].first)].style_name, QUOTE_STYLE_KEYWORDS());
        _apply_paragraph_style(entries[i].second, resolved, i == 0, list_item, quote, labels ? &*labels : nullptr);
    }
    if (labels && renumbered) {
        const docx::ListLabels after(doc);
        for (const auto& [p, before] : labels->all())
            if (const docx::ListLabel* now = after.find(p); now && now->text != before.text) ++*renumbered;
    }
    return entries;
}

}  // namespace

int apply_body_style(docx::Document& doc, const core::DocumentIndex& index, const BodyRangeConfig& range,
                     const BodyStyleConfig& style) {
    const std::vector<BodyEntry> entries = format_body(doc, index, range, style);
    if (entries.empty()) throw BodyStyleError(QStringLiteral("当前范围未识别到可修改正文"));
    return static_cast<int>(entries.size());
}

int apply_body_style(docx::Document& doc, const BodyRangeConfig& range, const BodyStyleConfig& style) {
    const core::DocumentIndex index(doc);
    return apply_body_style(doc, index, range, style);
}

core::StepResult run(docx::Document& doc, const core::DocumentIndex& index, const BodyStepConfig& config) {
    core::StepResult result;
    int renumbered = 0;
    result.count = static_cast<int>(format_body(doc, index, config.range, config.style, &renumbered).size());
    if (result.count == 0) result.notices << core::NOTICE_NO_BODY;
    if (index.unsure_body() > 0)
        result.notices << QStringLiteral("%1 个段落字号明显大于正文，未确认为正文，已保持原样").arg(index.unsure_body());
    if (renumbered > 0)
        result.notices << QStringLiteral("%1 个未改动的编号段落因同一列表中的段落转换而显示了不同的编号").arg(renumbered);
    return result;
}

}  // namespace body_style
