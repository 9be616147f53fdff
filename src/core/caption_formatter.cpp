#include "core/caption_formatter.h"

#include "core/heading_formatter.h"
#include "core/vocabulary.h"
#include "docx/errors.h"
#include "docx/run.h"
#include "docx/xml.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <stdexcept>
#include <utility>

namespace core {

namespace x = docx::xml;

const QStringList& CAPTION_PREFIXES() {
    static const QStringList prefixes{QStringLiteral("图"), QStringLiteral("表"), QStringLiteral("公式")};
    return prefixes;
}

CaptionStyle TableConfig::to_caption_style() const {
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

CaptionDetection::CaptionDetection() {
    for (const QString& kind : CAPTION_PREFIXES()) kinds.emplace_back(kind, std::vector<CaptionItem>{});
}

const std::vector<CaptionItem>& CaptionDetection::at(const QString& kind) const {
    for (const auto& [label, items] : kinds)
        if (label == kind) return items;
    throw std::out_of_range("unknown caption kind: " + kind.toStdString());
}

std::vector<CaptionItem>& CaptionDetection::at(const QString& kind) {
    return const_cast<std::vector<CaptionItem>&>(std::as_const(*this).at(kind));
}

int CaptionDetection::total() const {
    int n = 0;
    for (const auto& entry : kinds) n += static_cast<int>(entry.second.size());
    return n;
}

// ---- patterns ---------------------------------------------------------------------
// Each thread keeps its own compiled copy: the batch worker and the interface thread
// may match at the same time.

namespace {

QRegularExpression unicode_re(const char* pattern, QRegularExpression::PatternOptions extra = {}) {
    QRegularExpression re(QString::fromUtf8(pattern), QRegularExpression::UseUnicodePropertiesOption | extra);
    re.optimize();
    return re;
}

}  // namespace

const QRegularExpression& CaptionFormatter::CAPTION_RE() {
    // The description runs to the end of the text, line breaks included.
    static thread_local const QRegularExpression re = unicode_re(
        R"(^([图表]|公式)\s*(\d+(?:[-\.]\d+)*)\s*(.*))", QRegularExpression::DotMatchesEverythingOption);
    return re;
}

const QRegularExpression& CaptionFormatter::CHAPTER_RE() {
    static thread_local const QRegularExpression re =
        unicode_re(R"(^第?\s*([一二三四五六七八九十百千万零〇两\d]+)\s*[章节篇])");
    return re;
}

const QRegularExpression& CaptionFormatter::NUMBERED_HEADING_RE() {
    static thread_local const QRegularExpression re = unicode_re(R"(^(\d+)(?:[\.、\s]|$))");
    return re;
}

const QRegularExpression& CaptionFormatter::CHINESE_HEADING_RE() {
    static thread_local const QRegularExpression re = unicode_re(R"(^([一二三四五六七八九十]+)、)");
    return re;
}

// ---- rewriting part of a paragraph's text -------------------------------------------

namespace {

// One character or string of the paragraph's text and the element that holds it.
// `node` is a text element of a direct run (w:t, w:tab, w:br, w:cr, w:noBreakHyphen),
// or null for text that stands outside the direct runs (hyperlinks, insertions,
// simple fields, content controls), which the engine does not edit.
struct TextPiece {
    xmlNode* node = nullptr;
    qsizetype start = 0;
    QString text;
    qsizetype end() const { return start + text.size(); }
};

// A complex field of the direct runs: its field characters and instructions, and the
// text offsets at which it begins and ends. A field begun in an earlier paragraph
// begins "before" the text; one that does not end here ends "after" it.
struct FieldSpan {
    std::vector<xmlNode*> nodes;
    qsizetype begin = 0;
    qsizetype end = std::numeric_limits<qsizetype>::max();
};

struct TextMap {
    std::vector<TextPiece> pieces;
    std::vector<FieldSpan> fields;
};

// Text of content outside the direct runs, read as the paragraph text reads it.
QString container_text(const xmlNode* n) {
    QString s;
    for (xmlNode* c : x::element_children(n)) {
        if (x::is(c, "r"))
            s += docx::Run(c).text();
        else if (!x::is(c, "del") && !x::is(c, "moveFrom") && !x::is(c, "pPr") && !x::is(c, "rPr"))
            s += container_text(c);
    }
    return s;
}

// Maps the paragraph's text onto its elements. Returns nullopt when the map does not
// reproduce the text the document library reads, so that nothing is edited on a guess.
std::optional<TextMap> map_text(const docx::Paragraph& paragraph) {
    TextMap map;
    qsizetype offset = 0;
    int depth = 0;
    auto add = [&](xmlNode* node, const QString& text) {
        if (text.isEmpty()) return;
        map.pieces.push_back({node, offset, text});
        offset += text.size();
    };
    for (xmlNode* child : x::element_children(paragraph.element())) {
        if (!x::is(child, "r")) {
            add(nullptr, container_text(child));
            continue;
        }
        const qsizetype run_start = offset;
        for (xmlNode* c : x::element_children(child)) {
            if (x::is(c, "t")) {
                add(c, x::text_content(c));
            } else if (x::is(c, "tab")) {
                add(c, QStringLiteral("\t"));
            } else if (x::is(c, "br")) {
                const auto type = x::attr(c, "type");
                if (!type || *type == QStringLiteral("textWrapping")) add(c, QStringLiteral("\n"));
            } else if (x::is(c, "cr")) {
                add(c, QStringLiteral("\n"));
            } else if (x::is(c, "noBreakHyphen")) {
                add(c, QStringLiteral("-"));
            } else if (x::is(c, "fldChar")) {
                const QString type = x::attr_or(c, "fldCharType");
                if (type == QStringLiteral("begin")) {
                    if (depth++ == 0) map.fields.push_back({{}, offset});
                } else if (depth == 0) {
                    // The field began in an earlier paragraph.
                    map.fields.push_back({{}, -1});
                    if (type != QStringLiteral("end")) depth = 1;
                }
                map.fields.back().nodes.push_back(c);
                if (type == QStringLiteral("end") && --depth <= 0) {
                    depth = 0;
                    map.fields.back().end = offset;
                }
            } else if ((x::is(c, "instrText") || x::is(c, "delInstrText")) && depth > 0) {
                map.fields.back().nodes.push_back(c);
            }
        }
        QString run_text;
        for (auto it = map.pieces.rbegin(); it != map.pieces.rend() && it->start >= run_start; ++it)
            run_text.prepend(it->text);
        if (run_text != docx::Run(child).text()) return std::nullopt;
    }
    QString whole;
    for (const TextPiece& piece : map.pieces) whole += piece.text;
    if (whole != paragraph.text()) return std::nullopt;
    return map;
}

// Puts `text` in place of the text element `node` (nothing when empty), written the
// way the document library writes run text.
void replace_text_element(xmlNode* node, const QString& text) {
    if (!text.isEmpty()) {
        docx::Run scratch(x::create(node, "r"));
        scratch.set_text(text);
        for (xmlNode* c : x::element_children(scratch.element())) {
            if (!x::is(c, "rPr")) x::insert_before(node, x::deep_copy(c, node->doc));
        }
        x::remove(scratch.element());
    }
    x::remove(node);
}

// Replaces the characters [from, to) of the paragraph's text with `replacement`,
// keeping every other character, element and run property where it is. A complex field
// whose shown result lies wholly in the range gives way to the replacement. Returns
// false, changing nothing, when a character of the range stands outside the direct
// runs or a field straddles the range.
bool replace_text_range(const docx::Paragraph& paragraph, qsizetype from, qsizetype to,
                        const QString& replacement) {
    const auto map = map_text(paragraph);
    if (!map || from >= to) return false;

    std::vector<const TextPiece*> hit;
    for (const TextPiece& piece : map->pieces) {
        if (piece.end() <= from || piece.start >= to) continue;
        const bool partial = piece.start < from || piece.end() > to;
        if (!piece.node || (partial && !x::is(piece.node, "t"))) return false;
        hit.push_back(&piece);
    }
    if (hit.empty() || hit.front()->start > from) return false;

    std::vector<const FieldSpan*> gone;
    for (const FieldSpan& field : map->fields) {
        if (field.begin == field.end || field.end <= from || field.begin >= to) continue;
        if (field.begin < from || field.end > to) return false;
        gone.push_back(&field);
    }

    const TextPiece& first = *hit.front();
    QString first_text = first.text.left(from - first.start) + replacement;
    if (first.end() > to) first_text += first.text.mid(to - first.start);
    for (std::size_t i = 1; i < hit.size(); ++i) {
        const TextPiece& piece = *hit[i];
        replace_text_element(piece.node, piece.end() > to ? piece.text.mid(to - piece.start) : QString());
    }
    replace_text_element(first.node, first_text);
    for (const FieldSpan* field : gone)
        for (xmlNode* n : field->nodes) x::remove(n);
    return true;
}

qsizetype leading_space(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    return i;
}

// Gives one caption its new number. The part of the text before the description (label,
// old number, the white space between) becomes the label and the new number; the
// description stays where it stands. A caption found by its label alone gains the number
// only when it plainly is one, the label followed by white space or a colon ('图 系统结构',
// '图：系统结构'); a word that merely begins with the label ('表明…', '图书馆') and a bare
// label (a heading '公式') keep their text.
CaptionItem rewrite_caption(const std::vector<docx::Paragraph>& paragraphs, const QString& kind,
                            const CaptionItem& item, const QString& number) {
    CaptionItem kept{item.index, item.text, number, item.description};
    if (item.index < 0 || item.index >= static_cast<int>(paragraphs.size())) return kept;
    const docx::Paragraph& paragraph = paragraphs[item.index];
    const QString full = paragraph.text();
    const QString text = full.trimmed();
    kept.text = text;
    if (text != item.text || !text.startsWith(kind)) return kept;

    QString description;
    qsizetype prefix_length = 0;
    if (!item.number.isEmpty()) {
        const auto m = CaptionFormatter::CAPTION_RE().match(text);
        if (!m.hasMatch()) return kept;
        prefix_length = m.capturedStart(3);
        description = m.captured(3);
    } else {
        const QString rest = text.mid(kind.size());
        const bool plain_caption = !rest.isEmpty() && (rest.at(0).isSpace() || rest.at(0) == QLatin1Char(':') ||
                                                       rest.at(0) == QChar(0xFF1A));
        if (!plain_caption) return kept;
        description = rest.trimmed();
        prefix_length = text.size() - description.size();
    }

    const QString prefix = kind + number + (description.isEmpty() ? QString() : QStringLiteral("  "));
    const qsizetype lead = leading_space(full);
    if (!replace_text_range(paragraph, lead, lead + prefix_length, prefix)) return kept;
    return CaptionItem{item.index, prefix + description, number, description};
}

std::optional<QString> fill_for(const QString& name, const QString& fallback) {
    const auto& colors = TABLE_BG_COLORS();
    const auto it = colors.constFind(name);
    return it == colors.constEnd() ? std::optional<QString>(fallback) : *it;
}

}  // namespace

// ---- detection --------------------------------------------------------------------

namespace {

CaptionDetection detect_in(const std::vector<QString>& texts) {
    CaptionDetection result;
    for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
        const QString text = texts[static_cast<size_t>(i)].trimmed();
        if (text.isEmpty()) continue;
        const auto m = CaptionFormatter::CAPTION_RE().match(text);
        if (m.hasMatch()) {
            result.at(m.captured(1)).push_back({i, text, m.captured(2), m.captured(3).trimmed()});
            continue;
        }
        for (const QString& kind : CAPTION_PREFIXES()) {
            if (text.startsWith(kind)) {
                result.at(kind).push_back({i, text, {}, {}});
                break;
            }
        }
    }
    return result;
}

// "Heading 1" or "标题 1" in any letter case and with any spaces, read without
// building a new string for every paragraph.
bool is_heading_one_name(const QString& name) {
    auto equals = [&](std::u16string_view target) {
        size_t at = 0;
        for (QChar c : name) {
            if (c == QLatin1Char(' ')) continue;
            char16_t u = c.unicode();
            if (u >= u'A' && u <= u'Z') u = static_cast<char16_t>(u - u'A' + u'a');
            if (at == target.size() || u != target[at]) return false;
            ++at;
        }
        return at == target.size();
    };
    return equals(u"heading1") || equals(u"标题1");
}

bool is_heading_one(const docx::Paragraph& paragraph) {
    try {
        return is_heading_one_name(paragraph.style_name());
    } catch (const docx::DocxError&) {
        return false;
    }
}

QString chapter_label(const docx::Paragraph& paragraph, const QString& paragraph_text) {
    const QString text = paragraph_text.trimmed();
    if (text.isEmpty()) return {};
    if (const auto m = CaptionFormatter::CHAPTER_RE().match(text); m.hasMatch())
        return CaptionFormatter::_normalize_chapter_label(m.captured(1));
    if (!is_heading_one(paragraph)) return {};
    for (const QRegularExpression* re :
         {&CaptionFormatter::NUMBERED_HEADING_RE(), &CaptionFormatter::CHINESE_HEADING_RE()}) {
        if (const auto m = re->match(text); m.hasMatch()) return CaptionFormatter::_normalize_chapter_label(m.captured(1));
    }
    return {};
}

std::vector<QString> chapter_index(const std::vector<docx::Paragraph>& paragraphs, const std::vector<QString>& texts) {
    std::vector<QString> index;
    index.reserve(paragraphs.size());
    QString current;
    int unlabelled_headings = 0;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        const QString label = chapter_label(paragraphs[i], texts[i]);
        if (!label.isEmpty())
            current = label;
        else if (is_heading_one(paragraphs[i]))
            current = QString::number(++unlabelled_headings);
        index.push_back(current);
    }
    return index;
}

CaptionDetection renumber_in(const std::vector<docx::Paragraph>& paragraphs, const std::vector<QString>& texts,
                             const CaptionDetection& detected) {
    const std::vector<QString> chapters = chapter_index(paragraphs, texts);
    CaptionDetection result;
    for (const auto& [kind, items] : detected.kinds) {
        std::vector<CaptionItem>& out = result.at(kind);
        QHash<QString, int> per_chapter;
        int without_chapter = 0;
        for (const CaptionItem& item : items) {
            QString chapter;
            if (item.index >= 0 && item.index < static_cast<int>(chapters.size())) chapter = chapters[item.index];
            if (chapter.isEmpty()) chapter = CaptionFormatter::_chapter_from_old_number(item.number);
            const int n = chapter.isEmpty() ? ++without_chapter : ++per_chapter[chapter];
            const QString number =
                chapter.isEmpty() ? QString::number(n) : chapter + QLatin1Char('-') + QString::number(n);
            out.push_back(rewrite_caption(paragraphs, kind, item, number));
        }
    }
    return result;
}

}  // namespace

CaptionDetection CaptionFormatter::detect_captions(docx::Document& doc) {
    return detect_in(docx::texts_of(doc.paragraphs()));
}

// ---- chapters ---------------------------------------------------------------------

bool CaptionFormatter::_is_heading_one(const docx::Paragraph& paragraph) { return is_heading_one(paragraph); }

long long CaptionFormatter::_chinese_number_to_int(const QString& text) {
    static const QHash<QChar, int> digits{
        {QChar(u'零'), 0}, {QChar(u'〇'), 0}, {QChar(u'一'), 1}, {QChar(u'二'), 2},
        {QChar(u'两'), 2}, {QChar(u'三'), 3}, {QChar(u'四'), 4}, {QChar(u'五'), 5},
        {QChar(u'六'), 6}, {QChar(u'七'), 7}, {QChar(u'八'), 8}, {QChar(u'九'), 9},
    };
    static const QHash<QChar, int> units{{QChar(u'十'), 10}, {QChar(u'百'), 100}, {QChar(u'千'), 1000}};
    long long total = 0;
    long long section = 0;
    long long digit = 0;
    for (const QChar c : text) {
        if (const auto d = digits.constFind(c); d != digits.constEnd()) {
            digit = *d;
        } else if (c == QChar(u'万')) {
            total += (section + digit) * 10000;
            section = 0;
            digit = 0;
        } else if (const auto u = units.constFind(c); u != units.constEnd()) {
            section += (digit == 0 ? 1 : digit) * *u;
            digit = 0;
        } else {
            return 0;
        }
    }
    return total + section + digit;
}

QString CaptionFormatter::_normalize_chapter_label(const QString& raw_label) {
    const QString label = raw_label.trimmed();
    const bool all_digits =
        !label.isEmpty() && std::all_of(label.begin(), label.end(), [](QChar c) { return c.isDigit(); });
    if (all_digits) return label;
    const long long value = _chinese_number_to_int(label);
    return value != 0 ? QString::number(value) : label;
}

QString CaptionFormatter::_extract_chapter_label(const docx::Paragraph& paragraph) {
    return chapter_label(paragraph, paragraph.text());
}

std::vector<QString> CaptionFormatter::_build_chapter_index(docx::Document& doc) {
    const auto paragraphs = doc.paragraphs();
    return chapter_index(paragraphs, docx::texts_of(paragraphs));
}

QString CaptionFormatter::_chapter_from_old_number(const QString& old_number) {
    QString unified = old_number;
    unified.replace(QLatin1Char('.'), QLatin1Char('-'));
    const QStringList parts = unified.split(QLatin1Char('-'));
    if (parts.size() < 2 || parts.front().isEmpty()) return {};
    const QString& first = parts.front();
    return std::all_of(first.begin(), first.end(), [](QChar c) { return c.isDigit(); }) ? first : QString();
}

// ---- renumbering ------------------------------------------------------------------

CaptionDetection CaptionFormatter::renumber_captions(docx::Document& doc, const CaptionDetection& detected) {
    const auto paragraphs = doc.paragraphs();
    return renumber_in(paragraphs, docx::texts_of(paragraphs), detected);
}

// ---- styling ----------------------------------------------------------------------

void CaptionFormatter::_apply_style(docx::Paragraph paragraph, const CaptionStyle& style) {
    if (const auto alignment = _map_alignment(style.alignment)) paragraph.set_alignment(jc_value(*alignment));
    paragraph.set_space_before_pt(style.space_before);
    paragraph.set_space_after_pt(style.space_after);
    paragraph.set_line_spacing_multiple(style.line_spacing);

    const auto& colors = COLOR_MAP();
    const auto color = colors.constFind(style.color_name);
    for (docx::Run run : paragraph.runs()) {
        apply_run_font(run, style.font_name);
        apply_run_size(run, style.font_size);
        run.set_bold(style.bold);
        run.set_italic(style.italic);
        if (color != colors.constEnd() && color->has_value()) apply_run_color(run, **color);
    }
}

CaptionCounts CaptionFormatter::format_document(docx::Document& doc, const CaptionConfig& config, bool renumber) {
    // Detection and renumbering read the same texts; renumbering changes only the
    // captions' own text, so the paragraph list stays valid for the styling after it.
    const auto paragraphs = doc.paragraphs();
    const std::vector<QString> texts = docx::texts_of(paragraphs);
    CaptionDetection detected = detect_in(texts);
    if (renumber) detected = renumber_in(paragraphs, texts, detected);

    for (const auto& [kind, items] : detected.kinds) {
        const CaptionStyle style = config.get_style(kind);
        for (const CaptionItem& item : items) {
            if (item.index >= 0 && item.index < static_cast<int>(paragraphs.size()))
                _apply_style(paragraphs[item.index], style);
        }
    }
    const auto& table_items = detected.at(QStringLiteral("表"));
    _format_tables(doc, table_items, config.get_table_config());

    const int figures = static_cast<int>(detected.at(QStringLiteral("图")).size());
    const int tables = static_cast<int>(table_items.size());
    const int formulas = static_cast<int>(detected.at(QStringLiteral("公式")).size());
    return CaptionCounts{{QStringLiteral("figures"), figures},
                         {QStringLiteral("tables"), tables},
                         {QStringLiteral("formulas"), formulas},
                         {QStringLiteral("total"), figures + tables + formulas}};
}

// ---- tables -----------------------------------------------------------------------

void CaptionFormatter::_format_tables(docx::Document& doc, const std::vector<CaptionItem>& table_items,
                                      const TableConfig& config) {
    if (table_items.empty()) return;
    for (const docx::Table& table : doc.tables()) _apply_table_style(table, config);
}

void CaptionFormatter::_apply_table_style(docx::Table table, const TableConfig& config) {
    static const QHash<QString, QString> table_jc{
        {QStringLiteral("居中"), QStringLiteral("center")},
        {QStringLiteral("左对齐"), QStringLiteral("left")},
        {QStringLiteral("右对齐"), QStringLiteral("right")},
    };
    if (const auto jc = table_jc.constFind(config.table_align); jc != table_jc.constEnd())
        table.set_alignment(*jc);

    xmlNode* width = x::replace_child(table.tblpr(), "tblW");
    const bool automatic = config.width_mode == QStringLiteral("自适应");
    x::set_attr(width, "w", automatic ? QStringLiteral("0") : QStringLiteral("5000"));
    x::set_attr(width, "type", automatic ? QStringLiteral("auto") : QStringLiteral("pct"));

    const auto rows = table.rows();
    if (config.repeat_header && !rows.empty()) {
        docx::Row header = rows.front();
        x::set_attr(x::replace_child(header.trpr(), "tblHeader"), "val", QStringLiteral("true"));
    }

    _set_table_borders(table, config);

    const auto header_fill = fill_for(config.header_bg_color, HEADER_BG_DEFAULT);
    const auto content_fill = fill_for(config.content_bg_color, CONTENT_BG_DEFAULT);
    const auto cell_alignment = _map_alignment(config.cell_h_align);
    const QString v_align = config.cell_v_align == QStringLiteral("顶端对齐")   ? QStringLiteral("top")
                            : config.cell_v_align == QStringLiteral("底端对齐") ? QStringLiteral("bottom")
                                                                                : QStringLiteral("center");
    const QString margin = QString::number(config.cell_padding * 20);

    // A cell spanning several grid columns, or merged down from an earlier row, is
    // formatted once, as a cell of the row where it begins.
    QSet<const xmlNode*> done;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto& fill = (r == 0 && config.repeat_header) ? header_fill : content_fill;
        for (docx::Cell cell : rows[r].cells()) {
            if (done.contains(cell.element())) continue;
            done.insert(cell.element());
            xmlNode* tcpr = cell.tcpr();
            if (fill) {
                xmlNode* shd = x::replace_child(tcpr, "shd");
                x::set_attr(shd, "val", QStringLiteral("clear"));
                x::set_attr(shd, "color", QStringLiteral("auto"));
                x::set_attr(shd, "fill", *fill);
            }
            if (config.cell_padding != 0) {
                xmlNode* mar = x::replace_child(tcpr, "tcMar");
                for (const char* side : {"top", "left", "bottom", "right"}) {
                    xmlNode* edge = x::get_or_insert(mar, side);
                    x::set_attr(edge, "w", margin);
                    x::set_attr(edge, "type", QStringLiteral("dxa"));
                }
            }
            if (cell_alignment) {
                for (docx::Paragraph paragraph : cell.paragraphs()) paragraph.set_alignment(jc_value(*cell_alignment));
            }
            x::set_attr(x::replace_child(tcpr, "vAlign"), "val", v_align);
        }
    }
}

void CaptionFormatter::_set_table_borders(docx::Table table, const TableConfig& config) {
    // Eighths of a point; a border width below zero is written as no width.
    auto eighths = [](double points) {
        return QString::number(std::max(0LL, static_cast<long long>(std::trunc(points * 8))));
    };
    const QString outer = eighths(config.outer_border_width);
    const QString inner = eighths(config.inner_border_width);
    xmlNode* borders = x::replace_child(table.tblpr(), "tblBorders");
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        xmlNode* edge = x::get_or_insert(borders, side);
        const bool inside = side[0] == 'i';
        x::set_attr(edge, "val", QStringLiteral("single"));
        x::set_attr(edge, "sz", inside ? inner : outer);
        x::set_attr(edge, "space", QStringLiteral("0"));
        x::set_attr(edge, "color", QStringLiteral("000000"));
    }
}

}  // namespace core
