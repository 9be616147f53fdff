#include "core/official_formatter.h"

#include "core/document_index.h"
#include "core/recognise/heading_rules.h"
#include "core/vocabulary.h"
#include "docx/document.h"
#include "docx/effective_style.h"
#include "docx/field.h"
#include "docx/fonts.h"
#include "docx/paragraph.h"
#include "docx/run.h"
#include "docx/section.h"
#include "docx/units.h"
#include "docx/xml.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>

namespace core {

namespace xml = docx::xml;

namespace {

constexpr double A4_WIDTH_MM = 210;
constexpr double A4_HEIGHT_MM = 297;
constexpr int A4_WIDTH_TWIPS = 11906;
constexpr int A4_HEIGHT_TWIPS = 16838;
constexpr double EMU_PER_MM = 36000;
// A paragraph this long is text, not a level's title line ("一、总体要求").
constexpr int LEVEL_LINE_MAX_LENGTH = 40;

// What the step found and did, in the words the user reads: "正文字号为小四，已改为三号",
// or, when only checking, "正文字号为小四，应为三号".
class Findings {
public:
    explicit Findings(bool check_only) : check_only_(check_only) {}
    // `what` was `found`; it is (or would be) `wanted`.
    void departs(const QString& what, const QString& found, const QString& wanted) {
        add(QStringLiteral("%1为%2，%3%4").arg(what, found, check_only_ ? QStringLiteral("应为") : QStringLiteral("已改为"),
                                                wanted));
    }
    // Something the document lacks that the step does not add.
    void missing(const QString& what) { add(QStringLiteral("缺少") + what); }
    // A departure the step leaves as it is.
    void left(const QString& text) { add(text); }
    void add(const QString& text) {
        if (!list_.contains(text)) list_ << text;
    }
    const QStringList& list() const { return list_; }
    bool check_only() const { return check_only_; }

private:
    bool check_only_;
    QStringList list_;
};

// Replaces the text of a w:t element (no entity is read in `text`).
void set_text(xmlNode* t, const QString& text) {
    xmlNodeSetContent(t, nullptr);
    const QByteArray utf8 = text.toUtf8();
    xmlNodeAddContentLen(t, reinterpret_cast<const xmlChar*>(utf8.constData()), static_cast<int>(utf8.size()));
    if (text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' ')))
        xmlNodeSetSpacePreserve(t, 1);
}

// Whether an element of that local name (any namespace) stands anywhere below `root`.
bool has_local(const xmlNode* root, std::string_view local) {
    for (const xmlNode* c = root->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (xml::local_name(c) == local || has_local(c, local)) return true;
    }
    return false;
}

double points_of(const QString& size_label) { return size_from_name(size_label); }

// "三号" for 16 pt, "19.5 磅" for a size without a name.
QString size_label(double points) {
    for (const SizeEntry& e : WORD_FONT_SIZES())
        if (std::abs(e.points - points) < 0.01) return e.name;
    return numeric_size_label(points) + QStringLiteral(" 磅");
}

QString mm_text(double mm) { return QString::number(std::round(mm * 10) / 10); }

// Every run of a paragraph that shows its text: its own runs and those inside links,
// tracked insertions, content controls and simple fields (not those in text boxes).
void collect_runs(xmlNode* parent, std::vector<docx::Run>& out) {
    for (xmlNode* c = parent->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (xml::is(c, "r")) out.emplace_back(c);
        else if (xml::is(c, "hyperlink") || xml::is(c, "ins") || xml::is(c, "smartTag") || xml::is(c, "sdt") ||
                 xml::is(c, "sdtContent") || xml::is(c, "fldSimple") || xml::is(c, "customXml"))
            collect_runs(c, out);
    }
}

std::vector<docx::Run> text_runs(const docx::Paragraph& p) {
    std::vector<docx::Run> out;
    collect_runs(p.element(), out);
    return out;
}

// The look of a paragraph's text: its first run with words speaks for it.
struct TextLook {
    QString font;
    double size = 0;
};
TextLook look_of(const docx::Paragraph& p) {
    for (const docx::Run& run : text_runs(p)) {
        if (run.text().trimmed().isEmpty()) continue;
        const docx::EffectiveRun e = docx::effective_run(p, run);
        return {e.east_asia.value_or(e.ascii.value_or(QString())), e.size_pt.value_or(0)};
    }
    return {};
}

// The paragraph is laid out in a way the step keeps: a picture, an object or an
// equation would be cut by an exact line height.
bool keeps_its_lines(const IndexedParagraph& item) {
    const xmlNode* p = item.paragraph.element();
    return item.picture || item.paragraph.has_drawing() || has_local(p, "object") || has_local(p, "pict") ||
           has_local(p, "oMath");
}

// Gives the runs (and the paragraph mark, which the number of automatic numbering takes
// its look from) the font and size; the bold of `font` when `bold` is asked for. Text at
// the text's size gets the character spacing that puts its number of characters on a
// line (`spacing` twentieths of a point); any other size its natural spacing. Returns
// whether the runs had a character spacing of their own.
bool style_runs(const docx::Paragraph& p, const OfficialFont& font, bool set_bold, std::optional<int> spacing) {
    const int half_points = docx::units::pt_to_half_points(points_of(font.font_size));
    const QByteArray name = font.font_name.toUtf8();
    bool had_spacing = false;
    auto write = [&](docx::RunWriter& w, bool text) {
        if (!name.isEmpty()) w.set_fonts(std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
        w.set_size_half_points(half_points);
        if (set_bold) w.set_bold(font.bold);
        xmlNode* own = xml::child(w.rpr(), "spacing");
        if (text && own && xml::attr_or(own, "val").toInt() != spacing.value_or(0)) had_spacing = true;
        if (spacing) xml::set_attr(own ? own : xml::get_or_insert(w.rpr(), "spacing"), "val", QString::number(*spacing));
        else if (own) xml::remove(own);
    };
    for (const docx::Run& run : text_runs(p)) {
        docx::RunWriter w(run);
        write(w, !run.text().trimmed().isEmpty());
    }
    docx::RunWriter mark = docx::RunWriter::paragraph_mark(docx::ParagraphWriter(p).ppr());
    write(mark, false);
    return had_spacing;
}

// Exact line height of the page's line pitch (the section's grid), no space before or after.
void set_grid_lines(docx::Paragraph p, int pitch_twips) {
    {
        docx::ParagraphWriter w(p);
        w.set_space_before_twips(0);
        w.set_space_after_twips(0);
        // Every page holds its full number of lines: no line moves on to keep a paragraph's
        // first or last line company.
        xml::set_attr(xml::get_or_insert(w.ppr(), "widowControl"), "val", QStringLiteral("0"));
    }
    p.set_line_spacing_pt(pitch_twips / 20.0);
}

void clear_indents(docx::ParagraphWriter& w) {
    w.remove_ind_attrs({"left", "leftChars", "start", "startChars", "right", "rightChars", "end", "endChars", "firstLine",
                        "firstLineChars", "hanging", "hangingChars"});
}

// Width of a text in characters of its size: a Latin letter, digit or space is half one.
double width_in_chars(const QString& text) {
    double w = 0;
    for (const QChar c : text) w += c.unicode() < 0x2E80 ? 0.5 : 1.0;
    return w;
}

// Level of a line of the text by its marker: "一、" 1, "（一）" 2, "1." or "1、" 3, "（1）" 4; 0 for none.
int level_of(const QString& text) {
    static const QRegularExpression re = unicode_re(
        QStringLiteral(R"(^(?:([一二三四五六七八九十]{1,3})、|([（(][一二三四五六七八九十]{1,3}[）)])|(\d{1,2}[.．、](?!\d))|([（(]\d{1,2}[）)])))"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return 0;
    for (int k = 1; k <= 4; ++k)
        if (m.capturedLength(k) > 0) return k;
    return 0;
}

// A level's line that is a title of its own ("一、工作目标", "（二）主要任务。"), not a
// paragraph of text that begins with a marker.
bool is_level_title(const QString& text) {
    if (width_in_chars(text) > LEVEL_LINE_MAX_LENGTH) return false;
    const QString inner = text.chopped(text.endsWith(QChar(u'。')) ? 1 : 0);
    return !inner.contains(QChar(u'。')) && !inner.contains(QChar(u'；'));
}

// A regulation's chapter or section title on a line of its own: "第一章 总则", "第二节 选题".
bool is_part_title(const QString& text) {
    static const QRegularExpression re = unicode_re(QStringLiteral(R"(^第[一二三四五六七八九十百零〇\d]{1,4}[章节编])"));
    return re.match(text).hasMatch() && is_level_title(text);
}

// Where a paragraph's characters stand in its w:t elements.
struct TextPosition {
    xmlNode* text = nullptr;  // the w:t element
    int offset = 0;           // UTF-16 unit within it
};

// The issue number's year in [] or （） written in 〔〕. Returns the brackets found ("[]"),
// or "" when there was nothing to rewrite.
QString rewrite_year_brackets(const docx::Paragraph& p, bool apply) {
    static const QRegularExpression re = unicode_re(QStringLiteral(R"(([\[［（(【])((?:19|20)\d{2})([\]］）)】]))"));
    QString text;
    std::vector<TextPosition> at;
    for (const docx::Run& run : text_runs(p)) {
        for (xmlNode* c = run.element()->children; c; c = c->next) {
            if (!xml::is(c, "t")) continue;
            const QString s = xml::text_content(c);
            for (int k = 0; k < s.size(); ++k) at.push_back({c, k});
            text += s;
        }
    }
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return {};
    const QString found = m.captured(1) + m.captured(3);
    if (!apply) return found;
    auto put = [&](qsizetype index, QChar c) {
        const TextPosition pos = at[static_cast<std::size_t>(index)];
        QString s = xml::text_content(pos.text);
        s[pos.offset] = c;
        set_text(pos.text, s);
    };
    put(m.capturedStart(1), QChar(u'〔'));
    put(m.capturedStart(3), QChar(u'〕'));
    return found;
}

// A line drawn under the letterhead: a horizontal line shape or a paragraph border.
bool has_separator(const IndexedParagraph& item) {
    const docx::Paragraph& p = item.paragraph;
    if (xmlNode* ppr = p.ppr_if_any())
        if (xmlNode* bdr = xml::child(ppr, "pBdr"))
            if (xml::child(bdr, "bottom") || xml::child(bdr, "top")) return true;
    return has_local(p.element(), "line") || has_local(p.element(), "wsp") || has_local(p.element(), "pict");
}

// Narrows a horizontal line shape (a letterhead's separator) that is wider than the text
// block to its width (only finds it without `apply`). Returns whether one was wider.
bool fit_lines_to_width(xmlNode* node, long long width_emu, bool apply) {
    bool narrowed = false;
    for (xmlNode* c = node->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (xml::local_name(c) == "anchor" || xml::local_name(c) == "inline") {
            xmlNode* extent = nullptr;
            for (xmlNode* k = c->children; k; k = k->next)
                if (k->type == XML_ELEMENT_NODE && xml::local_name(k) == "extent") extent = k;
            const QString cx = extent ? xml::attr_ns(extent, nullptr, "cx").value_or(QString()) : QString();
            const QString cy = extent ? xml::attr_ns(extent, nullptr, "cy").value_or(QString()) : QString();
            if (extent && cy == QStringLiteral("0") && cx.toLongLong() > width_emu) {
                narrowed = true;
                if (!apply) continue;
                xml::set_attr_ns(extent, nullptr, "cx", QString::number(width_emu));
                // The shape's own extent inside (a:ext) follows.
                std::vector<xmlNode*> stack{c};
                while (!stack.empty()) {
                    xmlNode* n = stack.back();
                    stack.pop_back();
                    for (xmlNode* k = n->children; k; k = k->next) {
                        if (k->type != XML_ELEMENT_NODE) continue;
                        if (xml::local_name(k) == "ext" && xml::attr_ns(k, nullptr, "cy").value_or(QString()) == QStringLiteral("0"))
                            xml::set_attr_ns(k, nullptr, "cx", QString::number(width_emu));
                        stack.push_back(k);
                    }
                }
            }
            continue;
        }
        if (fit_lines_to_width(c, width_emu, apply)) narrowed = true;
    }
    return narrowed;
}

// Text of a header or footer root, and whether it holds a picture or an object.
bool shows_only_page_number(xmlNode* root) {
    if (!root) return true;
    QString text;
    bool page_field = false;
    std::vector<xmlNode*> stack{root};
    while (!stack.empty()) {
        xmlNode* n = stack.back();
        stack.pop_back();
        for (xmlNode* c = n->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            if (xml::is(c, "drawing") || xml::is(c, "pict") || xml::is(c, "object") || xml::is(c, "tbl")) return false;
            if (xml::is(c, "t")) text += xml::text_content(c);
            if (xml::is(c, "instrText") && xml::text_content(c).trimmed().startsWith(QStringLiteral("PAGE"), Qt::CaseInsensitive))
                page_field = true;
            if (xml::is(c, "fldSimple") && xml::attr_or(c, "instr").trimmed().startsWith(QStringLiteral("PAGE"), Qt::CaseInsensitive))
                page_field = true;
            stack.push_back(c);
        }
    }
    static const QRegularExpression number_only = unicode_re(QStringLiteral(R"(^[\s\d\-—–－·/第页共]*$)"));
    return number_only.match(text).hasMatch() && (page_field || text.trimmed().isEmpty());
}

void write_page_number(xmlNode* root, docx::HeaderFooter& hf, const OfficialPageNumberConfig& config, bool odd) {
    for (xmlNode* c = root->children; c;) {
        xmlNode* next = c->next;
        if (c->type == XML_ELEMENT_NODE && (xml::is(c, "p") || xml::is(c, "sdt"))) xml::remove(c);
        c = next;
    }
    docx::Paragraph p = hf.add_paragraph();
    p.add_run(QStringLiteral("— "));
    docx::field::add_field(p, QStringLiteral("PAGE"), QStringLiteral("1"));
    p.add_run(QStringLiteral(" —"));
    const double pt = points_of(config.font.font_size);
    const QByteArray name = config.font.font_name.toUtf8();
    const std::string_view view(name.constData(), static_cast<std::size_t>(name.size()));
    for (const docx::Run& run : p.runs()) {
        docx::RunWriter w(run);
        // Arabic numerals in the same face: the Latin slots take the font too.
        w.set_east_asian_font(view);
        w.set_latin_font(view);
        w.set_size_half_points(docx::units::pt_to_half_points(pt));
    }
    docx::ParagraphWriter w(p);
    if (config.outside) {
        w.set_alignment(odd ? "right" : "left");
        if (odd) w.set_ind_attrs({{"right", docx::units::pt_to_twips(pt)}, {"rightChars", 100}});
        else w.set_ind_attrs({{"left", docx::units::pt_to_twips(pt)}, {"leftChars", 100}});
    } else {
        w.set_alignment("center");
    }
}

// Even pages show the header the odd pages show: the section's reference to its header
// is given for even pages too (one part, two references), unless it has one for them.
void share_header_with_even_pages(docx::Section& section) {
    xmlNode* odd = nullptr;
    for (xmlNode* ref : xml::children(section.element(), "headerReference")) {
        const QString type = xml::attr_or(ref, "type", QStringLiteral("default"));
        if (type == QStringLiteral("even")) return;
        if (type == QStringLiteral("default")) odd = ref;
    }
    if (!odd) return;
    xmlNode* even = xmlCopyNode(odd, 1);
    xml::set_attr(even, "type", QStringLiteral("even"));
    xml::insert_after(odd, even);
}

// ---- the step ------------------------------------------------------------------------

class Layout {
public:
    Layout(docx::Document& doc, const DocumentIndex& index, const OfficialConfig& config, Findings& findings)
        : doc_(doc), index_(index), config_(config), layout_(index.official()), findings_(findings),
          apply_(!findings.check_only()) {
        const double height_twips = config.page.text_height_mm / docx::units::MM_PER_INCH * 1440;
        pitch_ = std::max(1, static_cast<int>(std::floor(height_twips / std::max(1, config.page.lines_per_page))));
    }

    int run() {
        page();
        head();
        title();
        addressee();
        text();
        attachment_note();
        signature_and_date();
        imprint();
        page_numbers();
        // A machine without a face the layout names shows its fallback.
        if (apply_ && formatted_ > 0)
            for (const OfficialFont* f : {&config_.issue_number, &config_.title, &config_.addressee, &config_.body,
                                          &config_.level1, &config_.level2, &config_.level3, &config_.level4,
                                          &config_.imprint, &config_.page_number.font})
                docx::name_font_alternative(doc_, f->font_name, f->fallback);
        return formatted_;
    }

private:
    const IndexedParagraph& item(int i) const { return index_[static_cast<std::size_t>(i)]; }
    int count() const { return static_cast<int>(index_.size()); }

    // One departure per element: the most frequent font and size that differ.
    void compare(const QString& what, const std::vector<int>& lines, const OfficialFont& font) {
        std::map<QString, int> fonts, sizes;
        const double wanted = points_of(font.font_size);
        for (const int i : lines) {
            const TextLook look = look_of(item(i).paragraph);
            if (!look.font.isEmpty() && look.font != font.font_name && look.font != font.fallback) ++fonts[look.font];
            if (look.size > 0 && std::abs(look.size - wanted) > 0.01) ++sizes[size_label(look.size)];
        }
        auto most = [](const std::map<QString, int>& m) {
            return std::max_element(m.begin(), m.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        };
        if (!fonts.empty()) findings_.departs(what + QStringLiteral("字体"), most(fonts), font.font_name);
        if (!sizes.empty()) findings_.departs(what + QStringLiteral("字号"), most(sizes), font.font_size);
    }

    // The most frequent line spacing of the text that is not the page's line pitch.
    void compare_line_spacing(const std::vector<int>& lines) {
        std::map<QString, int> found;
        for (const int i : lines) {
            const docx::EffectiveParagraph e = docx::effective_paragraph(item(i).paragraph);
            const QString rule = e.line_rule.value_or(QStringLiteral("auto"));
            const int line = e.line.value_or(240);
            if (rule == QStringLiteral("exact") && std::abs(line - pitch_) <= 1) continue;
            const QString text = rule == QStringLiteral("exact")     ? QStringLiteral("固定值 %1 磅").arg(line / 20.0)
                                 : rule == QStringLiteral("atLeast") ? QStringLiteral("最小值 %1 磅").arg(line / 20.0)
                                 : line == 240                       ? QStringLiteral("单倍行距")
                                                                     : QStringLiteral("%1 倍行距").arg(line / 240.0);
            ++found[text];
        }
        if (found.empty()) return;
        const auto most = std::max_element(found.begin(), found.end(), [](auto& a, auto& b) { return a.second < b.second; });
        findings_.departs(QStringLiteral("正文行距"), most->first,
                          QStringLiteral("固定值 %1 磅（每页 %2 行）").arg(pitch_ / 20.0).arg(config_.page.lines_per_page));
    }

    void format(int i, const OfficialFont& font, bool set_bold) {
        if (!apply_) return;
        const docx::Paragraph& p = item(i).paragraph;
        if (style_runs(p, font, set_bold, spacing_for(font))) spacing_removed_ = true;
        if (!keeps_its_lines(item(i))) set_grid_lines(p, pitch_);
        ++formatted_;
    }

    // The character spacing (twentieths of a point) that sets a line of the text block
    // with its number of characters, for text of the body's size; none for other sizes.
    std::optional<int> spacing_for(const OfficialFont& font) const {
        const double pt = points_of(font.font_size);
        if (!config_.page.enabled || std::abs(pt - points_of(config_.body.font_size)) > 0.01) return std::nullopt;
        const double pitch = config_.page.text_width_mm / docx::units::MM_PER_INCH * 72 /
                             std::max(1, config_.page.chars_per_line);
        return static_cast<int>(std::floor((pitch - pt) * 20));
    }

    void page() {
        if (!config_.page.enabled) return;
        const OfficialPageConfig& c = config_.page;
        const double bottom = A4_HEIGHT_MM - c.top_margin_mm - c.text_height_mm;
        const double right = A4_WIDTH_MM - c.left_margin_mm - c.text_width_mm;
        if (bottom < 0 || right < 0) {
            findings_.left(QStringLiteral("页面设置超出 A4 纸张，未调整页面"));
            return;
        }
        if (!apply_ && !doc_.final_sectpr()) {
            // Reading the sections would write the page set-up the document leaves unsaid.
            findings_.left(QStringLiteral("文档未写明页面设置，应为 A4 纸、公文版心"));
            return;
        }
        const int top_t = docx::units::mm_to_twips(c.top_margin_mm), left_t = docx::units::mm_to_twips(c.left_margin_mm);
        const int bottom_t = docx::units::mm_to_twips(bottom), right_t = docx::units::mm_to_twips(right);
        bool margins_differ = false, paper_differs = false, grid_differs = false;
        QString found_margins;
        for (docx::Section& section : doc_.sections()) {
            xmlNode* s = section.element();
            xmlNode* size = xml::child(s, "pgSz");
            const bool landscape = size && xml::attr_or(size, "orient") == QStringLiteral("landscape");
            if (landscape) {
                findings_.left(QStringLiteral("横向页面的节保持原样"));
                continue;
            }
            const int w = section.page_width().value_or(A4_WIDTH_TWIPS), h = section.page_height().value_or(A4_HEIGHT_TWIPS);
            if (std::abs(w - A4_WIDTH_TWIPS) > 20 || std::abs(h - A4_HEIGHT_TWIPS) > 20) paper_differs = true;
            const int mt = section.margin("top").value_or(1440), mb = section.margin("bottom").value_or(1440);
            const int ml = section.margin("left").value_or(1800), mr = section.margin("right").value_or(1800);
            if (std::abs(mt - top_t) > 10 || std::abs(mb - bottom_t) > 10 || std::abs(ml - left_t) > 10 ||
                std::abs(mr - right_t) > 10) {
                if (!margins_differ)
                    found_margins = QStringLiteral("上 %1、下 %2、左 %3、右 %4 毫米")
                                        .arg(mm_text(mt / 56.6929), mm_text(mb / 56.6929), mm_text(ml / 56.6929),
                                             mm_text(mr / 56.6929));
                margins_differ = true;
            }
            xmlNode* grid = xml::child(s, "docGrid");
            if (!grid || xml::attr_or(grid, "type") != QStringLiteral("lines") ||
                xml::attr_or(grid, "linePitch").toInt() != pitch_)
                grid_differs = true;
            if (!apply_) continue;
            // The grid of lines: a word processor fits the text block to whole lines of it.
            xmlNode* g = xml::get_or_insert(s, "docGrid");
            xml::set_attr(g, "type", QStringLiteral("lines"));
            xml::set_attr(g, "linePitch", QString::number(pitch_));
            xml::remove_attr(g, "charSpace");
            xmlNode* pg = xml::get_or_insert(s, "pgSz");
            xml::set_attr(pg, "w", QString::number(A4_WIDTH_TWIPS));
            xml::set_attr(pg, "h", QString::number(A4_HEIGHT_TWIPS));
            section.complete_margins();
            section.set_margin("top", top_t);
            section.set_margin("bottom", bottom_t);
            section.set_margin("left", left_t);
            section.set_margin("right", right_t);
            section.set_margin("gutter", 0);
        }
        // A table wider than the text block stands out into the margin; it stays as it is.
        {
            const int width = docx::units::mm_to_twips(c.text_width_mm);
            int wide = 0;
            for (xmlNode* block : doc_.block_elements()) {
                if (!xml::is(block, "tbl")) continue;
                int total = 0;
                if (xmlNode* grid = xml::child(block, "tblGrid"))
                    for (xmlNode* col : xml::children(grid, "gridCol")) total += xml::int_attr(col, "w").value_or(0);
                if (total > width + 20) ++wide;
            }
            if (wide > 0) findings_.left(QStringLiteral("%1 个表格宽于版心，保持原样").arg(wide));
        }
        if (grid_differs)
            findings_.left(QStringLiteral("文档网格未按每页 %1 行设置，%2").arg(c.lines_per_page)
                               .arg(apply_ ? QStringLiteral("已设置") : QStringLiteral("应设置")));
        if (paper_differs) findings_.departs(QStringLiteral("纸张"), QStringLiteral("非 A4"), QStringLiteral("A4"));
        if (margins_differ)
            findings_.departs(QStringLiteral("页边距"), found_margins,
                              QStringLiteral("上 %1、下 %2、左 %3、右 %4 毫米")
                                  .arg(mm_text(c.top_margin_mm), mm_text(bottom), mm_text(c.left_margin_mm), mm_text(right)));
    }

    void head() {
        const int letterhead = layout_.letterhead;
        if (letterhead >= 0 && item(letterhead).paragraph.alignment().value_or(QString()) != QStringLiteral("center")) {
            findings_.departs(QStringLiteral("发文机关标志"), QStringLiteral("未居中"), QStringLiteral("居中"));
            if (apply_) docx::ParagraphWriter(item(letterhead).paragraph).set_alignment("center");
        }
        const int number = layout_.issue_number;
        if (number >= 0) {
            const docx::Paragraph& p = item(number).paragraph;
            compare(QStringLiteral("发文字号"), {number}, config_.issue_number);
            if (config_.bracket_years) {
                const QString brackets = rewrite_year_brackets(p, apply_);
                if (!brackets.isEmpty())
                    findings_.left(QStringLiteral("发文字号年份使用了%1，%2").arg(brackets,
                                   apply_ ? QStringLiteral("已改为〔〕") : QStringLiteral("应为〔〕")));
            }
            // With a signer (上行文) the number stands where the document put it: left, the
            // signer on the right of the same line.
            if (layout_.signer < 0 && p.alignment().value_or(QString()) != QStringLiteral("center")) {
                findings_.departs(QStringLiteral("发文字号"), QStringLiteral("未居中"), QStringLiteral("居中"));
                if (apply_) docx::ParagraphWriter(p).set_alignment("center");
            }
            if (apply_) {
                style_runs(p, config_.issue_number, false, spacing_for(config_.issue_number));
                ++formatted_;
            }
        }
        // The letterhead's separator line: kept (narrowed to the text block when wider),
        // added when the head has none.
        if (letterhead < 0) return;
        const int last_head = std::max({letterhead, number, layout_.signer});
        const int until = layout_.title_first >= 0 ? layout_.title_first : std::min(count(), last_head + 2);
        bool line = false;
        for (int i = letterhead; i < until; ++i)
            if (has_separator(item(i))) {
                line = true;
                if (config_.page.enabled &&
                    fit_lines_to_width(item(i).paragraph.element(),
                                       static_cast<long long>(config_.page.text_width_mm * EMU_PER_MM), apply_))
                    findings_.left(apply_ ? QStringLiteral("版头分隔线宽于版心，已改为与版心等宽")
                                          : QStringLiteral("版头分隔线宽于版心，应与版心等宽"));
            }
        if (!line && config_.add_separator_line) {
            findings_.missing(apply_ ? QStringLiteral("版头分隔线，已添加红色分隔线") : QStringLiteral("版头分隔线"));
            if (apply_) {
                const docx::Paragraph& p = item(last_head).paragraph;
                xmlNode* borders = xml::get_or_insert(docx::ParagraphWriter(p).ppr(), "pBdr");
                xmlNode* bottom = xml::get_or_insert(borders, "bottom");
                xml::set_attr(bottom, "val", QStringLiteral("single"));
                xml::set_attr(bottom, "sz", QStringLiteral("12"));
                xml::set_attr(bottom, "space", QStringLiteral("12"));
                xml::set_attr(bottom, "color", QStringLiteral("FF0000"));
            }
        }
    }

    void title() {
        if (layout_.title_first < 0) {
            findings_.left(QStringLiteral("未识别到公文标题"));
            return;
        }
        std::vector<int> lines;
        for (int i = layout_.title_first; i <= layout_.title_last; ++i)
            if (!item(i).text.isEmpty()) lines.push_back(i);
        compare(QStringLiteral("标题"), lines, config_.title);
        for (const int i : lines) {
            if (item(i).paragraph.alignment().value_or(QString()) != QStringLiteral("center"))
                findings_.departs(QStringLiteral("标题"), QStringLiteral("未居中"), QStringLiteral("居中"));
            if (!apply_) continue;
            {
                docx::ParagraphWriter w(item(i).paragraph);
                w.set_alignment("center");
                clear_indents(w);
            }
            format(i, config_.title, true);
        }
    }

    void addressee() {
        const int i = layout_.addressee;
        if (i < 0) return;
        compare(QStringLiteral("主送机关"), {i}, config_.addressee);
        if (!apply_) return;
        {
            docx::ParagraphWriter w(item(i).paragraph);
            w.set_alignment("both");
            clear_indents(w);
        }
        format(i, config_.addressee, false);
    }

    void text() {
        std::vector<int> body, levels[5], parts;
        const int first = std::max(0, layout_.body_first), end = std::min(count(), layout_.body_end);
        for (int i = first; i < end; ++i) {
            const IndexedParagraph& it = item(i);
            if (it.text.isEmpty()) {
                if (apply_ && !it.kept_content && !keeps_its_lines(it)) set_grid_lines(it.paragraph, pitch_);
                continue;
            }
            const int level = level_of(it.text);
            if (level > 0 && is_level_title(it.text)) levels[level].push_back(i);
            else if (is_part_title(it.text)) parts.push_back(i);
            else body.push_back(i);
        }
        compare(QStringLiteral("正文"), body, config_.body);
        compare_line_spacing(body);
        if (!apply_)
            for (const int i : body)
                for (const docx::Run& run : text_runs(item(i).paragraph))
                    if (xmlNode* rpr = run.rpr_if_any(); rpr && xml::child(rpr, "spacing") &&
                                                         !run.text().trimmed().isEmpty())
                        spacing_removed_ = true;
        if (!apply_ && spacing_removed_) say_spacing();
        const OfficialFont* level_fonts[5] = {nullptr, &config_.level1, &config_.level2, &config_.level3, &config_.level4};
        const QString level_names[5] = {QString(), QStringLiteral("一级标题"), QStringLiteral("二级标题"),
                                        QStringLiteral("三级标题"), QStringLiteral("四级标题")};
        for (int level = 1; level <= 4; ++level) compare(level_names[level], levels[level], *level_fonts[level]);
        if (!apply_) return;
        const double body_pt = points_of(config_.body.font_size);
        const int indent = static_cast<int>(std::lround(config_.first_line_indent_chars * 100));
        auto lay_out = [&](int i) {
            const IndexedParagraph& it = item(i);
            docx::ParagraphWriter w(it.paragraph);
            const QString jc = it.paragraph.alignment().value_or(QString());
            if (jc == QStringLiteral("center") || jc == QStringLiteral("right") || jc == QStringLiteral("end")) return;
            w.set_alignment("both");
            // A numbered item keeps the indent its numbering gives; a line set deeper
            // than a paragraph's opening (a continued value aligned under the one above)
            // keeps its place.
            if (it.numbered) return;
            const docx::EffectiveParagraph e = docx::effective_paragraph(it.paragraph);
            const int first_chars = e.first_line_chars.value_or(0);
            const int first_twips = e.first_line_twips.value_or(0);
            const int left = it.paragraph.ind_attr("left").value_or(it.paragraph.ind_attr("start").value_or(0));
            const bool plain = first_chars <= 400 && first_twips <= docx::units::pt_to_twips(body_pt * 4) && left == 0 &&
                               e.hanging_twips.value_or(0) == 0 && e.hanging_chars.value_or(0) == 0;
            if (!plain) return;
            w.remove_ind_attrs({"right", "rightChars", "end", "endChars"});
            w.set_first_line_chars(indent, body_pt);
        };
        for (const int i : body) {
            lay_out(i);
            format(i, config_.body, false);
        }
        // A regulation's chapters and sections ("第一章 总则") keep their face and place.
        OfficialFont part_font = config_.body;
        part_font.font_name.clear();
        for (const int i : parts) format(i, part_font, false);
        for (int level = 1; level <= 4; ++level)
            for (const int i : levels[level]) {
                lay_out(i);
                // The level's own bold: 黑体 and 楷体 lines are not bold, a "1." line may be.
                format(i, *level_fonts[level], true);
            }
        if (spacing_removed_) say_spacing();
    }

    void say_spacing() {
        findings_.left(QStringLiteral("正文字符间距经过加宽或紧缩，%1每行 %2 字")
                           .arg(apply_ ? QStringLiteral("已改为") : QStringLiteral("应为"))
                           .arg(config_.page.chars_per_line));
    }

    void attachment_note() {
        if (layout_.attachment_first < 0) return;
        const double pt = points_of(config_.body.font_size);
        const int indent = static_cast<int>(std::lround(config_.attachment_indent_chars * 100));
        std::vector<int> lines;
        for (int i = layout_.attachment_first; i <= layout_.attachment_last; ++i)
            if (!item(i).text.isEmpty()) lines.push_back(i);
        compare(QStringLiteral("附件说明"), lines, config_.body);
        if (!apply_) return;
        // "附件：" is three characters wide: the further items stand under the first one's number.
        const QString head = item(layout_.attachment_first).text;
        const int label = head.startsWith(QStringLiteral("附件：")) || head.startsWith(QStringLiteral("附件:")) ? 300 : 0;
        for (const int i : lines) {
            if (item(i).numbered) {
                format(i, config_.body, false);
                continue;
            }
            {
                docx::ParagraphWriter w(item(i).paragraph);
                w.set_alignment("both");
                clear_indents(w);
                // The first line of each item, at the place of the first one's number.
                w.set_first_line_chars(i == layout_.attachment_first ? indent : indent + label, pt);
            }
            format(i, config_.body, false);
            // One line below the text: a space of one line where no blank line stands.
            if (i == layout_.attachment_first && i > 0 && !item(i - 1).text.isEmpty())
                docx::ParagraphWriter(item(i).paragraph).set_space_before_twips(pitch_);
        }
    }

    void signature_and_date() {
        if (layout_.date < 0) {
            findings_.missing(QStringLiteral("成文日期"));
            return;
        }
        const double pt = points_of(config_.body.font_size);
        const int right = static_cast<int>(std::lround(config_.date_right_indent_chars * 100));
        const IndexedParagraph& date = item(layout_.date);
        const QString date_text = date.text.trimmed();
        if (date.paragraph.alignment().value_or(QString()) != QStringLiteral("right"))
            findings_.left(apply_ ? QStringLiteral("成文日期未右空四字，已调整") : QStringLiteral("成文日期未右空四字"));
        std::vector<int> lines{layout_.date};
        if (layout_.signature >= 0) lines.insert(lines.begin(), layout_.signature);
        compare(QStringLiteral("落款"), lines, config_.body);
        if (!apply_) return;
        auto place = [&](const IndexedParagraph& it, int right_hundredths) {
            // Spaces typed to push the line to its place go: the alignment places it now.
            trim_leading_spaces(it.paragraph);
            // A first-line indent the line had stays, at the text's two characters: on a
            // line set to the right it changes nothing.
            const docx::EffectiveParagraph e = docx::effective_paragraph(it.paragraph);
            const bool indented = e.first_line_twips.value_or(0) > 0 || e.first_line_chars.value_or(0) > 0;
            docx::ParagraphWriter w(it.paragraph);
            clear_indents(w);
            if (indented) w.set_first_line_chars(200, pt);
            w.set_alignment("right");
            w.set_ind_attrs({{"right", static_cast<int>(std::lround(right_hundredths / 100.0 * pt * 20))},
                             {"rightChars", right_hundredths}});
        };
        place(date, right);
        format(layout_.date, config_.body, false);
        if (layout_.signature >= 0) {
            // The signature stands centred over the date.
            const IndexedParagraph& sig = item(layout_.signature);
            const double offset = (width_in_chars(date_text) - width_in_chars(sig.text.trimmed())) / 2;
            place(sig, std::max(0, static_cast<int>(std::lround((config_.date_right_indent_chars + offset) * 100))));
            format(layout_.signature, config_.body, false);
        }
    }

    // Removes the spaces (ordinary, no-break, ideographic) a line begins with, run by run.
    static void trim_leading_spaces(const docx::Paragraph& p) {
        for (const docx::Run& run : text_runs(p)) {
            for (xmlNode* c = run.element()->children; c; c = c->next) {
                if (!xml::is(c, "t")) {
                    if (xml::is(c, "tab")) return;
                    continue;
                }
                const QString s = xml::text_content(c);
                qsizetype k = 0;
                while (k < s.size() && (s.at(k).isSpace() || s.at(k) == QChar(0x3000))) ++k;
                if (k < s.size()) {
                    set_text(c, s.mid(k));
                    return;
                }
                set_text(c, QString());
            }
        }
    }

    void imprint() {
        if (layout_.imprint.empty()) return;
        compare(QStringLiteral("版记"), layout_.imprint, config_.imprint);
        if (!apply_) return;
        for (const int i : layout_.imprint) {
            style_runs(item(i).paragraph, config_.imprint, false, spacing_for(config_.imprint));
            ++formatted_;
        }
    }

    void page_numbers() {
        const OfficialPageNumberConfig& c = config_.page_number;
        if (!c.enabled) return;
        if (!apply_ && !doc_.final_sectpr()) {
            findings_.left(QStringLiteral("页码应为“— 1 —”式，单页居右、双页居左"));
            return;
        }
        std::vector<docx::Section> sections = doc_.sections();
        bool other_content = false;
        // Footers that show nothing but a page number (or nothing) are rewritten.
        for (docx::Section& section : sections) {
            for (const auto kind : {docx::HeaderFooterKind::Default, docx::HeaderFooterKind::Even}) {
                docx::HeaderFooter footer = section.footer(kind);
                if (section.index() > 0 && footer.is_linked_to_previous()) continue;
                if (!shows_only_page_number(footer.element_if_any())) other_content = true;
            }
            if (section.different_first_page())
                if (xmlNode* first = section.footer(docx::HeaderFooterKind::First).element_if_any();
                    first && !section.footer(docx::HeaderFooterKind::First).is_linked_to_previous() &&
                    !shows_only_page_number(first))
                    other_content = true;
        }
        if (other_content) {
            findings_.left(QStringLiteral("页脚含页码以外的内容，页码保持原样"));
            return;
        }
        xmlNode* settings = doc_.settings_if_any();
        const bool even_on = settings && xml::on_off(settings, "evenAndOddHeaders").value_or(false);
        findings_.left(apply_ ? QStringLiteral("页码已改为“— 1 —”式，单页居右、双页居左")
                              : QStringLiteral("页码应为“— 1 —”式，单页居右、双页居左"));
        if (!apply_) return;
        const double bottom_mm = A4_HEIGHT_MM - config_.page.top_margin_mm - config_.page.text_height_mm;
        const double number_mm = points_of(c.font.font_size) * docx::units::MM_PER_INCH / 72;
        const int footer_twips = docx::units::mm_to_twips(std::max(0.0, bottom_mm - c.gap_mm - number_mm));
        if (c.outside && !even_on) {
            // Even pages show the header the odd pages show.
            for (docx::Section& section : sections) share_header_with_even_pages(section);
            xml::remove_attr(xml::get_or_insert(doc_.settings(), "evenAndOddHeaders"), "val");
        }
        for (docx::Section& section : sections) {
            if (config_.page.enabled) section.set_footer_distance(footer_twips);
            std::vector<std::pair<docx::HeaderFooterKind, bool>> kinds{{docx::HeaderFooterKind::Default, true}};
            if (c.outside) kinds.push_back({docx::HeaderFooterKind::Even, false});
            if (section.different_first_page()) kinds.push_back({docx::HeaderFooterKind::First, true});
            for (const auto& [kind, odd] : kinds) {
                docx::HeaderFooter footer = section.footer(kind);
                if (section.index() > 0 && footer.is_linked_to_previous()) continue;
                // An empty first-page footer stays: the document shows no number there.
                if (kind == docx::HeaderFooterKind::First && !footer.element_if_any()) continue;
                xmlNode* root = footer.element_if_any() ? footer.element() : footer.create_own();
                write_page_number(root, footer, c, odd);
            }
        }
    }

    docx::Document& doc_;
    const DocumentIndex& index_;
    const OfficialConfig& config_;
    const OfficialLayout& layout_;
    Findings& findings_;
    const bool apply_;
    int pitch_ = 579;
    int formatted_ = 0;
    bool spacing_removed_ = false;
};

}  // namespace

StepResult OfficialFormatter::run(docx::Document& doc, const DocumentIndex& index, const OfficialConfig& config,
                                  bool check_only) {
    Findings findings(check_only);
    Layout layout(doc, index, config, findings);
    StepResult result;
    result.count = layout.run();
    result.notices << NOTICE_OFFICIAL_LAYOUT << findings.list();
    result.details.insert(QStringLiteral("findings"), static_cast<int>(findings.list().size()));
    return result;
}

}  // namespace core
