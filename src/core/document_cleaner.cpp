#include "core/document_cleaner.h"

#include "core/document_index.h"
#include "core/recognise/blank_rules.h"
#include "core/vocabulary.h"

#include "docx/attributes.h"
#include "docx/run.h"
#include "docx/run_content.h"
#include "docx/xml.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace core {

namespace {

namespace xml = docx::xml;

using recognise::BLANKS_UTF8;
using recognise::is_blank_text;
using recognise::is_blank_utf8;
using recognise::ParagraphFacts;
using recognise::StyleReader;
using recognise::style_chain_child;
using recognise::WordNames;

constexpr const char* MATH_NS = docx::ns::M;

// What the rules need to know of one paragraph, from the document index's reading.
struct ParagraphInfo {
    const IndexedParagraph* item;
    bool page_break() const { return item->run_page_break; }  // a w:br of type "page" somewhere inside
    // Content that is not text: pictures, objects, section breaks, fields, …, and the
    // number that automatic numbering draws (an empty numbered paragraph shows it).
    bool kept_content() const { return item->kept_content || item->numbered; }
    // Kept content (a section break among it), a page break of its own or before it, or
    // a rendered page break: a blank page the author made stays.
    bool keep() const {
        return kept_content() || item->page_break || item->section_break || item->run_page_break ||
               item->rendered_page_break;
    }
    bool blank() const { return item->wordless; }
    const QString& trimmed() const { return item->text; }  // text trimmed of all white space
    bool removable_blank() const { return blank() && !keep(); }
};

// Removes the paragraph unless it is all that stands between two tables: without it
// a word processor would join the two tables into one.
bool remove_paragraph(xmlNode* p) {
    if (xml::is(xmlPreviousElementSibling(p), "tbl") && xml::is(xmlNextElementSibling(p), "tbl")) return false;
    xml::remove(p);
    return true;
}

// The text of a w:t or w:delText as the file holds it (UTF-8).
struct TextView {
    std::string_view utf8;
    xmlNode* node = nullptr;  // the element's one text node, when the text is one piece
};

// The tree's own text when it is one piece, as it nearly always is, else the pieces
// gathered into `scratch`.
TextView read_text(xmlNode* t, std::string& scratch) {
    xmlNode* c = t->children;
    if (c && !c->next && c->type == XML_TEXT_NODE)
        return {c->content ? std::string_view(reinterpret_cast<const char*>(c->content)) : std::string_view(), c};
    scratch.clear();
    xml::append_text_content(t, scratch);
    return {scratch, nullptr};
}

// Whether the text node's characters are its own to change: not the parser's shared
// copy of a short text, nor kept inside the node itself.
bool owns_content(const xmlNode* text) {
    return text->content && text->content != reinterpret_cast<const xmlChar*>(&text->properties) &&
           !(text->doc && text->doc->dict && xmlDictOwns(text->doc->dict, text->content));
}

// Makes `rest` (which lies within the text `old` read) the whole text of the element `t`.
// Blanks are only ever cut from the ends, so a text that stays one piece is shortened in
// place; a text left empty leaves the element without a text node, as it would be written.
void set_text(xmlNode* t, const TextView& old, std::string_view rest) {
    if (old.node && !rest.empty() && owns_content(old.node)) {
        char* content = reinterpret_cast<char*>(old.node->content);
        if (rest.data() != content) std::memmove(content, rest.data(), rest.size());
        content[rest.size()] = '\0';
        return;
    }
    const std::string copy(rest);  // `rest` may lie in the text freed below
    xmlNodeSetContent(t, nullptr);
    xmlNodeAddContentLen(t, reinterpret_cast<const xmlChar*>(copy.data()), static_cast<int>(copy.size()));
}

enum class Edge { Leading, Trailing };

// The children of `parent` from one edge inwards, looked at only as far as the walk goes.
xmlNode* edge_child(const xmlNode* parent, Edge edge) { return edge == Edge::Leading ? parent->children : parent->last; }
xmlNode* inwards(const xmlNode* n, Edge edge) { return edge == Edge::Leading ? n->next : n->prev; }

// The blank character of BLANKS_UTF8 that the UTF-8 text starts (Leading) or ends
// (Trailing) with, or null. A tab is never trimmed: it is layout the author chose.
const std::string_view* blank_at_edge(std::string_view s, Edge edge) {
    const auto blank = std::find_if(std::begin(BLANKS_UTF8), std::end(BLANKS_UTF8), [&](std::string_view b) {
        return b != "\t" && (edge == Edge::Leading ? s.starts_with(b) : s.ends_with(b));
    });
    return blank == std::end(BLANKS_UTF8) ? nullptr : blank;
}

// Whether the text of a w:t or w:delText starts with a blank, read from its first bytes
// alone when the text is one piece; nullopt when that is not known (the text is empty or
// in pieces): the caller then reads the whole text.
std::optional<bool> leading_blank(const xmlNode* t) {
    const xmlNode* c = t->children;
    if (!c || c->next || c->type != XML_TEXT_NODE || !c->content || c->content[0] == '\0') return std::nullopt;
    // The text ends in a NUL, so looking at no more than the longest blank's bytes never
    // reads past it.
    const char* text = reinterpret_cast<const char*>(c->content);
    const std::string_view head(text, strnlen(text, BLANKS_UTF8[3].size()));
    return blank_at_edge(head, Edge::Leading) != nullptr;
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

// What the trimming walk tells apart in a run.
enum class Content {
    Text,   // w:t, w:delText
    Tab,    // w:tab
    Break,  // w:br: text when it breaks the line, passed over when it breaks a page or column
    Mark,   // w:cr, w:noBreakHyphen: text
    Other,  // properties and content that is not text, passed over
};

// The first letter of the name settles most elements; the name and namespace are
// checked only for a candidate.
Content content_of(const xmlNode* n, const WordNames& names) {
    const auto is = [&](const char* local, Content c) { return names.is(n, local) ? c : Content::Other; };
    switch (n->name ? n->name[0] : 0) {
    case 't': return n->name[1] == '\0' ? is("t", Content::Text) : is("tab", Content::Tab);
    case 'd': return is("delText", Content::Text);
    case 'b': return is("br", Content::Break);
    case 'c': return is("cr", Content::Mark);
    case 'n': return is("noBreakHyphen", Content::Mark);
    default: return Content::Other;
    }
}

// How the walk through one run ended.
enum class RunEnd {
    Passed,       // nothing in the run stops the walk (it may have been trimmed bare)
    TextRemains,  // text remains at that edge
    Underlined,   // its blanks are an underlined line: left as they are
};

// The paragraph being trimmed, with what its walks share: the pass's styles and one
// buffer for texts in pieces and one for the runs changed.
struct Trimming {
    docx::Paragraph p;
    ParagraphFacts facts;
    const WordNames& names;
    std::string& scratch;
    std::vector<xmlNode*>& changed_runs;
};

// Strips blank characters from one edge of a run's text, element by element (the run's
// properties and non-text content stay). Text at that edge ends the walk. So does an
// underline on the run when the first thing met is a blank: its blanks draw the line
// the reader sees (a fill-in line of spaces, or words with underlined spaces beside
// them), and the run is left as it was. Sets `changed` when the run's text changed and
// adds the width of what it removed to `width`.
RunEnd trim_run(Trimming& t, xmlNode* r, Edge edge, bool& changed, int& width) {
    bool weighed = false;  // the run's underline has been looked at
    const auto underlined = [&] {
        if (weighed) return false;
        weighed = true;
        return t.facts.underlined(r);
    };
    for (xmlNode *n = edge_child(r, edge), *following = nullptr; n; n = following) {
        following = inwards(n, edge);  // taken first: a tab below is removed
        if (n->type != XML_ELEMENT_NODE) continue;
        const Content content = content_of(n, t.names);
        if (content == Content::Text) {
            // At the leading edge the first bytes decide whether there is anything to
            // strip; the whole text is read only then.
            if (edge == Edge::Leading) {
                const std::optional<bool> starts_blank = leading_blank(n);
                if (starts_blank == false) return RunEnd::TextRemains;
            }
            const TextView text = read_text(n, t.scratch);
            if (text.utf8.empty()) continue;
            // Most texts have no blank at the edge: they are left alone.
            if (!blank_at_edge(text.utf8, edge)) return RunEnd::TextRemains;
            if (underlined()) return RunEnd::Underlined;
            // The blanks are stripped from the UTF-8 as it stands, one character at a time.
            std::string_view rest = text.utf8;
            while (const std::string_view* blank = blank_at_edge(rest, edge)) {
                width += blank_width(*blank);
                if (edge == Edge::Leading)
                    rest.remove_prefix(blank->size());
                else
                    rest.remove_suffix(blank->size());
            }
            set_text(n, text, rest);
            changed = true;
            if (!rest.empty()) return RunEnd::TextRemains;
        } else if (content == Content::Tab) {
            // A tab is layout the author chose (an equation line, aligned numbers): it
            // stays, and the blanks behind it are not at the edge.
            return RunEnd::TextRemains;
        } else if (content == Content::Break) {
            const QString type = xml::attr_or(n, "type", QStringLiteral("textWrapping"));
            if (type == QStringLiteral("textWrapping")) return RunEnd::TextRemains;
        } else if (content == Content::Mark) {
            return RunEnd::TextRemains;
        }
    }
    return RunEnd::Passed;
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
// remains or an underlined line of blanks is met.
EdgeTrim trim_edge(Trimming& t, Edge edge) {
    EdgeTrim result;
    for (xmlNode* child = edge_child(t.p.element(), edge); child; child = inwards(child, edge)) {
        if (child->type != XML_ELEMENT_NODE) continue;
        if (t.names.is(child, "pPr")) continue;
        if (!t.names.is(child, "r")) {
            if (shows_text(child)) break;
            continue;
        }
        bool changed = false;
        const RunEnd end = trim_run(t, child, edge, changed, result.width);
        if (end == RunEnd::Underlined) break;
        if (changed && std::find(t.changed_runs.begin(), t.changed_runs.end(), child) == t.changed_runs.end()) {
            t.changed_runs.push_back(child);
            ++result.runs_changed;
        }
        if (end == RunEnd::TextRemains) {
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

// Trims both edges. Leading blanks that served as an indent become a first-line indent
// of the same width when the paragraph sets none, so the line keeps its place: in
// characters (w:firstLineChars), which Word reads, and in twips at the size of the
// paragraph's first text (w:firstLine), for readers that do not know characters.
int trim_paragraph(Trimming& t) {
    t.changed_runs.clear();
    const EdgeTrim leading = trim_edge(t, Edge::Leading);
    const EdgeTrim trailing = trim_edge(t, Edge::Trailing);
    // A line left empty has nothing to indent (a picture after the blanks has); the
    // picture is looked for only behind blanks wide enough to count.
    if (leading.width >= INDENT_WIDTH && (leading.text_run || t.p.has_drawing()) && !t.facts.sets_first_line()) {
        const xmlNode* sized =
            leading.text_run ? leading.text_run : (t.changed_runs.empty() ? nullptr : t.changed_runs.front());
        t.p.set_first_line_chars(leading.width, t.facts.size_half_points(sized) / 2.0);
    }
    return leading.runs_changed + trailing.runs_changed;
}

// Whether a page ends after the paragraph's words: a page break after them, or a section
// break that starts a new page.
bool closes_page(xmlNode* p) {
    bool after_break = false;
    xml::walk_content(p, [&](xmlNode* n) {
        if (xml::is(n, "br") && xml::attr(n, "type") == QStringLiteral("page")) {
            after_break = true;
        } else if (xml::is(n, "t")) {
            std::string text;
            xml::append_text_content(n, text);
            if (!is_blank_utf8(text)) after_break = false;
        }
        return true;
    });
    const xmlNode* sect = xml::child(xml::child(p, "pPr"), "sectPr");
    return after_break ||
           (sect && xml::child_val(sect, "type").value_or(QStringLiteral("nextPage")) != QStringLiteral("continuous"));
}

// Whether the paragraph is put on a new page by its page-break-before (its own, else its
// style's).
bool breaks_before(const docx::Document& doc, StyleReader& styles, xmlNode* p) {
    const xmlNode* ppr = xml::child(p, "pPr");
    std::optional<bool> before = xml::on_off(ppr, "pageBreakBefore");
    if (!before) {
        const xmlNode* found =
            style_chain_child(doc, styles.paragraph_style(xml::child(ppr, "pStyle")), "pPr", "pageBreakBefore");
        if (found) before = xml::on_off(found->parent, "pageBreakBefore");
    }
    return before.value_or(false);
}

// The blank paragraphs that fill a page of their own: a run of them between a page that
// ends (a page break, a new section) and the next paragraph's page-break-before. They
// make the blank page that puts the next part on a right-hand page in a book printed on
// both sides.
std::vector<bool> blank_pages(const docx::Document& doc, StyleReader& styles,
                              const std::vector<IndexedParagraph>& items, int from) {
    const int n = static_cast<int>(items.size());
    std::vector<bool> keep(static_cast<std::size_t>(n), false);
    auto removable = [&](int i) { return ParagraphInfo{&items[static_cast<std::size_t>(i)]}.removable_blank(); };
    auto element = [&](int i) { return items[static_cast<std::size_t>(i)].paragraph.element(); };
    for (int i = std::max(from, 1); i < n;) {
        if (!removable(i)) {
            ++i;
            continue;
        }
        int last = i;
        while (last + 1 < n && removable(last + 1) && xmlNextElementSibling(element(last)) == element(last + 1)) ++last;
        const bool after_page = xmlPreviousElementSibling(element(i)) == element(i - 1) && closes_page(element(i - 1));
        const bool before_page = last + 1 < n && xmlNextElementSibling(element(last)) == element(last + 1) &&
                                 breaks_before(doc, styles, element(last + 1));
        if (after_page && before_page)
            for (int k = i; k <= last; ++k) keep[static_cast<std::size_t>(k)] = true;
        i = last + 1;
    }
    return keep;
}

}  // namespace

CleanResult clean_document_spacing(docx::Document& doc, const DocumentIndex& index, bool preserve_chapter_page_breaks,
                                  int cover_end) {
    // Page breaks, section breaks and page-break-before all stay, chapter breaks
    // included: the choice is no longer the cleaner's.
    (void)preserve_chapter_page_breaks;
    if (!index.is_current(doc))
        throw std::logic_error("clean_document_spacing: the index was read before the body last changed");
    const std::vector<IndexedParagraph>& items = index.paragraphs();
    const int n = static_cast<int>(items.size());
    // The cover's page and whatever else stands before the first front-matter title,
    // contents or chapter keep their spacing lines and their blanks.
    const int untouched = std::min(n, std::max(cover_end, index.front_start()));

    // What the paragraphs' trimming shares: the styles, read once for the pass, and
    // buffers that are reused.
    StyleReader styles(&doc);
    std::string scratch;
    std::vector<xmlNode*> changed_runs;

    const std::vector<bool> blank_page = blank_pages(doc, styles, items, untouched);

    CleanResult result;
    for (int i = untouched; i < n; ++i) {
        const ParagraphInfo pi{&items[i]};
        if (pi.removable_blank() && !blank_page[static_cast<std::size_t>(i)] &&
            remove_paragraph(items[i].paragraph.element())) {
            ++result.changes;
            result.removed.push_back(i);
            continue;
        }
        Trimming t{items[i].paragraph, ParagraphFacts(items[i].paragraph, styles), styles.names(), scratch,
                   changed_runs};
        const int trimmed = trim_paragraph(t);
        result.changes += trimmed;
        if (trimmed > 0) result.trimmed = true;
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
