#include "core/document_cleaner.h"

#include "core/document_index.h"
#include "core/vocabulary.h"

#include "docx/attributes.h"
#include "docx/run.h"
#include "docx/run_content.h"
#include "docx/xml.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace core {

namespace {

namespace xml = docx::xml;

constexpr const char* MATH_NS = docx::ns::M;
constexpr int TOC_TITLE_LOOKBACK = 30;

// The chapter-heading test for the paragraph after a page break.
const QRegularExpression& HEADING_RE() {
    static const QRegularExpression re(QStringLiteral(R"(^\s*(第\s*\d+\s*章|\d+(?:\.\d+)*[.、\s]|[一二三四五六七八九十]+、))"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Only these four count as blank for the cleaner; a line break is text.
bool is_blank_char(QChar c) {
    return c == u' ' || c == u'\t' || c == QChar(0x00A0) || c == QChar(0x3000);
}

bool is_blank_text(const QString& s) {
    for (QChar c : s)
        if (!is_blank_char(c)) return false;
    return true;
}

// The blank characters of is_blank_char as the file holds them (UTF-8): space, tab,
// U+00A0 and U+3000.
constexpr std::string_view BLANKS_UTF8[] = {" ", "\t", "\xC2\xA0", "\xE3\x80\x80"};

// The blank test on text as the file holds it (UTF-8), without decoding it.
bool is_blank_utf8(std::string_view s) {
    while (!s.empty()) {
        const auto blank = std::find_if(std::begin(BLANKS_UTF8), std::end(BLANKS_UTF8),
                                        [&](std::string_view b) { return s.starts_with(b); });
        if (blank == std::end(BLANKS_UTF8)) return false;
        s.remove_prefix(blank->size());
    }
    return true;
}

// The first child w:`local` of the w:`props` properties along the basedOn chain of the
// style `style` (a loop in the chain ends the walk).
xmlNode* style_chain_child(const docx::Document& doc, xmlNode* style, const char* props, const char* local) {
    for (int depth = 0; style && depth < 32; ++depth) {
        if (xmlNode* found = xml::child(xml::child(style, props), local)) return found;
        const auto based = xml::child_val(style, "basedOn");
        style = based ? doc.style_by_id(*based) : nullptr;
    }
    return nullptr;
}

// The paragraph's style element: its own, else the document's default paragraph style.
xmlNode* paragraph_style(const docx::Paragraph& p) {
    const docx::Document* doc = p.document();
    if (!doc) return nullptr;
    const auto id = p.style_id();
    return id ? doc->style_by_id(*id) : doc->default_style(QStringLiteral("paragraph"));
}

// Whether the run `r` of `p` is underlined: by its own properties, else by its
// character style, else by the paragraph's style. An underline without a value counts.
bool is_underlined(const docx::Paragraph& p, const xmlNode* r) {
    const auto shows = [](const xmlNode* u) { return xml::attr_or(u, "val") != QStringLiteral("none"); };
    const xmlNode* rpr = xml::child(r, "rPr");
    if (const xmlNode* u = xml::child(rpr, "u")) return shows(u);
    const docx::Document* doc = p.document();
    if (!doc) return false;
    if (const auto rstyle = xml::child_val(rpr, "rStyle"))
        if (const xmlNode* u = style_chain_child(*doc, doc->style_by_id(*rstyle), "rPr", "u")) return shows(u);
    if (const xmlNode* u = style_chain_child(*doc, paragraph_style(p), "rPr", "u")) return shows(u);
    return false;
}

// What the rules need to know of one paragraph, from the document index's reading.
struct ParagraphInfo {
    const IndexedParagraph* item;
    bool page_break() const { return item->run_page_break; }  // a w:br of type "page" somewhere inside
    // Content that is not text: pictures, objects, section breaks, fields, …
    bool kept_content() const { return item->kept_content; }
    // Kept content, a page break or a rendered page break.
    bool keep() const { return item->kept_content || item->run_page_break || item->rendered_page_break; }
    bool blank() const { return item->wordless; }
    const QString& trimmed() const { return item->text; }  // text trimmed of all white space
    bool visible_or_kept() const { return !blank() || kept_content(); }
    bool page_break_only() const { return blank() && page_break() && !kept_content(); }
    bool removable_blank() const { return blank() && !keep(); }
};

// Read from the document as it stands: an earlier step may have styled the paragraph
// as a heading since the index read it.
bool is_chapter_heading(const docx::Paragraph& p) {
    const QString style = p.style_name();
    return style.startsWith(QStringLiteral("Heading")) || style.startsWith(QStringLiteral("标题")) ||
           HEADING_RE().match(p.text().trimmed()).hasMatch();
}

// Removes the paragraph unless it is all that stands between two tables: without it
// a word processor would join the two tables into one.
bool remove_paragraph(xmlNode* p) {
    if (xml::is(xmlPreviousElementSibling(p), "tbl") && xml::is(xmlNextElementSibling(p), "tbl")) return false;
    xml::remove(p);
    return true;
}

void set_text_content(xmlNode* n, std::string_view utf8) {
    xmlNodeSetContent(n, nullptr);
    xmlNodeAddContentLen(n, reinterpret_cast<const xmlChar*>(utf8.data()), static_cast<int>(utf8.size()));
}

enum class Edge { Leading, Trailing };

// The children of `parent` from one edge inwards, looked at only as far as the walk goes.
xmlNode* edge_child(const xmlNode* parent, Edge edge) { return edge == Edge::Leading ? parent->children : parent->last; }
xmlNode* inwards(const xmlNode* n, Edge edge) { return edge == Edge::Leading ? n->next : n->prev; }

// Whether the UTF-8 text starts (Leading) or ends (Trailing) with a blank character.
bool blank_at_edge(std::string_view s, Edge edge) {
    return std::any_of(std::begin(BLANKS_UTF8), std::end(BLANKS_UTF8), [&](std::string_view b) {
        return edge == Edge::Leading ? s.starts_with(b) : s.ends_with(b);
    });
}

// The width of a blank character (UTF-8) in hundredths of a character, as a first-line
// indent counts it: an ideographic space is one character, a space or a no-break space
// half of one. A tab counts nothing: how far it reaches depends on the tab stops.
int blank_width(std::string_view blank) {
    if (blank == "\xE3\x80\x80") return 100;
    if (blank == " " || blank == "\xC2\xA0") return 50;
    return 0;
}

// What trimming one edge of a paragraph did.
struct EdgeTrim {
    int runs_changed = 0;
    int width = 0;               // the width of the blanks removed (see blank_width)
    xmlNode* text_run = nullptr;  // the direct run where text remained, if the walk stopped at one
};

// Strips blank characters from one edge of a run's text, element by element (the run's
// properties and non-text content stay). Returns true when text remains at that edge,
// which ends the walk; sets `changed` when the run's text changed and adds the width of
// what it removed to `width`.
bool trim_run(xmlNode* r, Edge edge, bool& changed, int& width) {
    for (xmlNode *n = edge_child(r, edge), *following = nullptr; n; n = following) {
        following = inwards(n, edge);  // taken first: a tab below is removed
        if (n->type != XML_ELEMENT_NODE) continue;
        if (xml::is(n, "t") || xml::is(n, "delText")) {
            // Most texts have no blank at the edge: they are read as UTF-8 and left alone.
            std::string utf8;
            xml::append_text_content(n, utf8);
            if (utf8.empty()) continue;
            if (!blank_at_edge(utf8, edge)) return true;
            // The blanks are stripped from the UTF-8 as it stands, one character at a time.
            std::string_view rest(utf8);
            for (;;) {
                const auto blank = std::find_if(std::begin(BLANKS_UTF8), std::end(BLANKS_UTF8), [&](std::string_view b) {
                    return edge == Edge::Leading ? rest.starts_with(b) : rest.ends_with(b);
                });
                if (blank == std::end(BLANKS_UTF8)) break;
                width += blank_width(*blank);
                if (edge == Edge::Leading)
                    rest.remove_prefix(blank->size());
                else
                    rest.remove_suffix(blank->size());
            }
            set_text_content(n, rest);
            changed = true;
            if (!rest.empty()) return true;
        } else if (xml::is(n, "tab")) {
            xml::remove(n);
            changed = true;
        } else if (xml::is(n, "br")) {
            const QString type = xml::attr_or(n, "type", QStringLiteral("textWrapping"));
            if (type == QStringLiteral("textWrapping")) return true;
        } else if (xml::is(n, "cr") || xml::is(n, "noBreakHyphen")) {
            return true;
        }
    }
    return false;
}

// Whether trimming the run at that edge would remove anything: the first text met from
// the edge is a tab or a text that begins (ends) with a blank.
bool blank_at_run_edge(const xmlNode* r, Edge edge) {
    std::string utf8;
    for (const xmlNode* n = edge_child(r, edge); n; n = inwards(n, edge)) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (xml::is(n, "t") || xml::is(n, "delText")) {
            utf8.clear();
            xml::append_text_content(n, utf8);
            if (!utf8.empty()) return blank_at_edge(utf8, edge);
        } else if (xml::is(n, "tab")) {
            return true;
        } else if (xml::is(n, "br") || xml::is(n, "cr") || xml::is(n, "noBreakHyphen")) {
            if (!xml::is(n, "br") || xml::attr_or(n, "type", QStringLiteral("textWrapping")) == QStringLiteral("textWrapping"))
                return false;
        }
    }
    return false;
}

// True when a child of the paragraph other than a direct run shows text (a hyperlink,
// an inserted run, a content control, an equation): trimming never reaches past it.
bool shows_text(const xmlNode* child) {
    if (xml::is(child, "del") || xml::is(child, "moveFrom")) return false;
    if (xml::is_ns(child, MATH_NS, "oMath") || xml::is_ns(child, MATH_NS, "oMathPara")) return true;
    for (xmlNode* r : xml::descendants(child, "r"))
        if (!is_blank_text(docx::Run(r).text())) return true;
    return false;
}

// Trims one edge of the paragraph: direct runs from that edge inwards until text
// remains. An underlined run that shows anything (a fill-in line of spaces or
// underscores, or words with underlined spaces beside them) counts as text: its
// blanks draw the line the reader sees, so the walk stops there and keeps them.
EdgeTrim trim_edge(const docx::Paragraph& p, Edge edge, std::vector<xmlNode*>& changed_runs) {
    EdgeTrim result;
    for (xmlNode* child = edge_child(p.element(), edge); child; child = inwards(child, edge)) {
        if (child->type != XML_ELEMENT_NODE) continue;
        if (xml::is(child, "pPr")) continue;
        if (!xml::is(child, "r")) {
            if (shows_text(child)) break;
            continue;
        }
        // The style lookup is made only for the few runs with a blank at the edge.
        if (blank_at_run_edge(child, edge) && is_underlined(p, child)) break;
        bool changed = false;
        const bool text_remains = trim_run(child, edge, changed, result.width);
        if (changed && std::find(changed_runs.begin(), changed_runs.end(), child) == changed_runs.end()) {
            changed_runs.push_back(child);
            ++result.runs_changed;
        }
        if (text_remains) {
            result.text_run = child;
            break;
        }
    }
    return result;
}

// Leading blanks at least one character wide (an ideographic space, two spaces) served
// as a first-line indent: the reader saw the line start that far in. A single space
// is a stray blank.
constexpr int INDENT_WIDTH = 100;

// Whether the paragraph sets its first line itself: a first-line or hanging indent of
// its own (any value, zero included: someone chose it), a positive one from its style
// (the nearest style along the basedOn chain that names one decides), or list
// numbering, whose level places the first line.
bool has_first_line_indent(const docx::Paragraph& p) {
    static const char* const first_line[] = {"firstLine", "firstLineChars", "hanging", "hangingChars"};
    const auto names_first_line = [](const xmlNode* ind) {
        return std::any_of(std::begin(first_line), std::end(first_line), [&](const char* a) { return xml::attr(ind, a).has_value(); });
    };
    if (names_first_line(xml::child(p.ppr_if_any(), "ind"))) return true;
    if (p.has_effective_numbering()) return true;
    const docx::Document* doc = p.document();
    if (!doc) return false;
    xmlNode* style = paragraph_style(p);
    for (int depth = 0; style && depth < 32; ++depth) {
        const xmlNode* ind = xml::child(xml::child(style, "pPr"), "ind");
        if (names_first_line(ind))
            return std::any_of(std::begin(first_line), std::end(first_line),
                               [&](const char* a) { return xml::int_attr(ind, a).value_or(0) > 0; });
        const auto based = xml::child_val(style, "basedOn");
        style = based ? doc->style_by_id(*based) : nullptr;
    }
    return false;
}

// The font size in half-points that the run `r` of `p` shows: its own, else its
// character style's, else the paragraph style's, else the document default, else 10 pt.
int size_half_points(const docx::Paragraph& p, const xmlNode* r) {
    const auto size_of = [](const xmlNode* sz) { return docx::attr::SZ.get_or(sz, 0); };
    const xmlNode* rpr = xml::child(r, "rPr");
    if (const int own = size_of(xml::child(rpr, "sz")); own > 0) return own;
    const docx::Document* doc = p.document();
    if (!doc) return 20;
    if (const auto rstyle = xml::child_val(rpr, "rStyle"))
        if (const int styled = size_of(style_chain_child(*doc, doc->style_by_id(*rstyle), "rPr", "sz")); styled > 0)
            return styled;
    if (const int styled = size_of(style_chain_child(*doc, paragraph_style(p), "rPr", "sz")); styled > 0) return styled;
    const xmlNode* defaults = xml::child(xml::child(xml::child(doc->styles_element(), "docDefaults"), "rPrDefault"), "rPr");
    if (const int fallback = size_of(xml::child(defaults, "sz")); fallback > 0) return fallback;
    return 20;
}

// Trims both edges. Leading blanks that served as an indent become a first-line indent
// of the same width when the paragraph sets none, so the line keeps its place: in
// characters (w:firstLineChars), which Word reads, and in twips at the size of the
// paragraph's first text (w:firstLine), for readers that do not know characters.
int trim_paragraph(docx::Paragraph& p) {
    std::vector<xmlNode*> changed_runs;
    const EdgeTrim leading = trim_edge(p, Edge::Leading, changed_runs);
    const EdgeTrim trailing = trim_edge(p, Edge::Trailing, changed_runs);
    // A line left empty has nothing to indent (a picture after the blanks has); the
    // picture is looked for only behind blanks wide enough to count.
    if (leading.width >= INDENT_WIDTH && (leading.text_run || p.has_drawing()) && !has_first_line_indent(p)) {
        const xmlNode* sized = leading.text_run ? leading.text_run : (changed_runs.empty() ? nullptr : changed_runs.front());
        // One character is one em of the font size: half-points × 10 twips.
        const int twips = (leading.width * size_half_points(p, sized) * 10 + 50) / 100;
        p.set_ind_attrs({{"firstLineChars", leading.width}, {"firstLine", twips}});
    }
    return leading.runs_changed + trailing.runs_changed;
}

}  // namespace

bool is_wordless(const docx::Paragraph& p, const QString& text) {
    if (!is_blank_text(text)) return false;
    // The paragraph text reads only direct runs and hyperlinks; words in a content
    // control, a tracked insertion, a smart tag or ruby text make the paragraph just as
    // little blank, and removing it would lose them.
    bool words = false;
    std::string scratch;
    xml::walk_content(p.element(), [&](xmlNode* n) {
        if (xml::is(n, "t")) {
            scratch.clear();
            xml::append_text_content(n, scratch);
            // Underlined blanks are a fill-in line that the reader sees (学号：____).
            words = !is_blank_utf8(scratch) || (!scratch.empty() && xml::is(n->parent, "r") && is_underlined(p, n->parent));
        }
        return !words;
    });
    return !words;
}

CleanResult clean_document_spacing(docx::Document& doc, const DocumentIndex& index, bool preserve_chapter_page_breaks,
                                  int cover_end) {
    if (!index.is_current(doc))
        throw std::logic_error("clean_document_spacing: the index was read before the body last changed");
    // The index's list is the body's as the pass starts: a paragraph removed earlier in
    // the pass still counts in the backward and forward looks of later ones. Those looks
    // are precomputed so that each paragraph costs the same whatever the length of the
    // document.
    const std::vector<IndexedParagraph>& items = index.paragraphs();
    const int n = static_cast<int>(items.size());
    std::vector<ParagraphInfo> info;
    info.reserve(items.size());
    for (const IndexedParagraph& item : items) info.push_back({&item});

    // Forward looks: the last paragraph with visible or kept content, and for each
    // paragraph the next later one whose trimmed text is not empty.
    int last_visible = -1;
    std::vector<int> next_nonempty(items.size(), -1);
    for (int i = n - 1, next = -1; i >= 0; --i) {
        next_nonempty[i] = next;
        if (!info[i].trimmed().isEmpty()) next = i;
        if (last_visible < 0 && info[i].visible_or_kept()) last_visible = i;
    }

    // Backward looks, carried along the pass.
    bool last_marker_is_page_break = false;  // nearest earlier page break or visible content
    int last_page_break = -1;
    int last_toc_title = -1;

    CleanResult result;
    for (int i = 0; i < n; ++i) {
        const ParagraphInfo& pi = info[i];
        xmlNode* element = items[i].paragraph.element();
        bool removed = false;

        if (pi.page_break_only() && (last_marker_is_page_break || last_visible < i)) {
            removed = remove_paragraph(element);
        } else if (!preserve_chapter_page_breaks && pi.page_break_only() && last_page_break >= 0 &&
                   next_nonempty[i] >= 0 && is_chapter_heading(items[next_nonempty[i]].paragraph) &&
                   !(last_toc_title >= 0 && last_toc_title >= i - TOC_TITLE_LOOKBACK &&
                     last_page_break < last_toc_title)) {
            removed = remove_paragraph(element);
        } else if (pi.removable_blank() && i >= cover_end) {
            removed = remove_paragraph(element);
        }

        if (removed) {
            ++result.changes;
            result.removed.push_back(i);
        } else {
            docx::Paragraph p = items[i].paragraph;
            const int trimmed = trim_paragraph(p);
            result.changes += trimmed;
            if (trimmed > 0) result.trimmed = true;
        }

        if (pi.page_break()) {
            last_marker_is_page_break = true;
            last_page_break = i;
        } else if (pi.visible_or_kept()) {
            last_marker_is_page_break = false;
        }
        if (is_toc_title_text(pi.trimmed())) last_toc_title = i;
    }
    return result;
}

CleanResult clean_document_spacing(docx::Document& doc, const DocumentIndex& index, bool preserve_chapter_page_breaks) {
    return clean_document_spacing(doc, index, preserve_chapter_page_breaks, index.cover_end());
}

int clean_document_spacing(docx::Document& doc, bool preserve_chapter_page_breaks, int cover_end) {
    const DocumentIndex index(doc);
    return clean_document_spacing(doc, index, preserve_chapter_page_breaks, cover_end).changes;
}

}  // namespace core
