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

constexpr const char* MATH_NS = docx::ns::M;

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

// Tells w: elements apart by name for one pass. Nearly every element of the main part
// uses the w: declaration on the part's root element, so an element whose namespace is
// that very declaration is known to be w: without comparing the long namespace name; any
// other is compared as xml::is compares it. The root's declaration lives as long as the
// part does, which is longer than a pass (the pass only removes paragraphs, runs' text
// and tabs), so the pointer kept here cannot come to name another namespace.
class WordNames {
public:
    WordNames() = default;
    explicit WordNames(const docx::Document* doc) {
        const xmlNode* root = doc && doc->body() ? doc->body()->parent : nullptr;
        for (const xmlNs* ns = root && root->type == XML_ELEMENT_NODE ? root->nsDef : nullptr; ns; ns = ns->next)
            if (ns->href && std::strcmp(reinterpret_cast<const char*>(ns->href), docx::ns::W) == 0) {
                root_w_ = ns;
                break;
            }
    }

    // Whether `n` is the element w:`local` (as xml::is answers).
    bool is(const xmlNode* n, const char* local) const {
        return n && n->type == XML_ELEMENT_NODE && n->name && n->name[0] == static_cast<xmlChar>(local[0]) &&
               std::strcmp(reinterpret_cast<const char*>(n->name), local) == 0 && in_w(n);
    }

    bool in_w(const xmlNode* n) const {
        return n->ns && (n->ns == root_w_ ||
                         (n->ns->href && std::strcmp(reinterpret_cast<const char*>(n->ns->href), docx::ns::W) == 0));
    }

private:
    const xmlNs* root_w_ = nullptr;
};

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

// An underline shows unless its value is "none"; one without a value shows.
bool shows_line(const xmlNode* u) {
    const xmlAttr* val = docx::detail::find_w_attr(u, "val");
    if (!val) return true;
    std::string scratch;
    return docx::detail::attr_utf8(val, scratch) != "none";
}

// The attributes of w:ind that place the first line.
constexpr const char* FIRST_LINE_ATTRS[] = {"firstLine", "firstLineChars", "hanging", "hangingChars"};

// Whether the w:ind names one of them (whatever its value); its attributes are looked
// at once.
bool names_first_line(const xmlNode* ind) {
    if (!ind || ind->type != XML_ELEMENT_NODE) return false;
    for (const xmlAttr* a = ind->properties; a; a = a->next) {
        const char* name = reinterpret_cast<const char*>(a->name);
        if ((name[0] == 'f' || name[0] == 'h') && a->ns && a->ns->href &&
            std::any_of(std::begin(FIRST_LINE_ATTRS), std::end(FIRST_LINE_ATTRS),
                        [&](const char* first_line) { return std::strcmp(name, first_line) == 0; }) &&
            std::strcmp(reinterpret_cast<const char*>(a->ns->href), docx::ns::W) == 0)
            return true;
    }
    return false;
}

// What the cleaner asks of a style, each answer taken from the nearest style along its
// basedOn chain that gives one.
struct StyleFacts {
    std::optional<bool> underline;   // the nearest w:rPr/w:u: whether it shows a line
    int size = 0;                    // the nearest w:rPr/w:sz in half-points; 0 when none or not a size
    bool numbered = false;           // the nearest w:pPr/w:numPr names a list (w:numId other than 0)
    std::optional<bool> first_line;  // the nearest w:pPr/w:ind that names a first line: whether it indents
};

// The styles as one cleaning pass sees them. The pass changes no style, so each style's
// facts are read once, and each style id is looked up once, however many paragraphs and
// runs name it.
class StyleReader {
public:
    explicit StyleReader(const docx::Document* doc) : doc_(doc), names_(doc) {}

    // The pass's element-name test.
    const WordNames& names() const { return names_; }

    // The style a w:pStyle or w:rStyle element names (null when the document has no style
    // of that id); nullopt when the element has no value.
    std::optional<xmlNode*> referenced(const xmlNode* ref) {
        const xmlAttr* val = docx::detail::find_w_attr(ref, "val");
        if (!val) return std::nullopt;
        if (!doc_) return nullptr;
        std::string scratch;
        const std::string_view id = docx::detail::attr_utf8(val, scratch);
        // Neighbouring paragraphs and runs mostly name the same style.
        if (has_last_ && id == last_id_) return last_style_;
        xmlNode* style = nullptr;
        if (const auto known = by_id_.find(std::string(id)); known != by_id_.end()) {
            style = known->second;
        } else {
            style = doc_->style_by_id(QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())));
            by_id_.emplace(std::string(id), style);
        }
        last_id_.assign(id);
        last_style_ = style;
        has_last_ = true;
        return style;
    }

    // The style of a paragraph whose w:pStyle is `ref` (null: none): the one it names,
    // else the document's default paragraph style.
    xmlNode* paragraph_style(const xmlNode* ref) {
        if (ref)
            if (const auto named = referenced(ref)) return *named;
        if (!default_paragraph_) default_paragraph_ = doc_ ? doc_->default_style(QStringLiteral("paragraph")) : nullptr;
        return *default_paragraph_;
    }

    const StyleFacts& facts(xmlNode* style) {
        static const StyleFacts none;
        if (!style || !doc_) return none;
        if (const auto known = facts_.find(style); known != facts_.end()) return known->second;
        StyleFacts f;
        if (const xmlNode* u = style_chain_child(*doc_, style, "rPr", "u")) f.underline = shows_line(u);
        f.size = docx::attr::SZ.get_or(style_chain_child(*doc_, style, "rPr", "sz"), 0);
        if (const xmlNode* num = style_chain_child(*doc_, style, "pPr", "numPr")) {
            const auto id = xml::int_attr(xml::child(num, "numId"), "val");
            f.numbered = id && *id != 0;
        }
        // Unlike the others, an indent that names no first line passes the question on.
        xmlNode* s = style;
        for (int depth = 0; s && depth < 32; ++depth) {
            const xmlNode* ind = xml::child(xml::child(s, "pPr"), "ind");
            if (names_first_line(ind)) {
                f.first_line = std::any_of(std::begin(FIRST_LINE_ATTRS), std::end(FIRST_LINE_ATTRS),
                                           [&](const char* a) { return xml::int_attr(ind, a).value_or(0) > 0; });
                break;
            }
            const auto based = xml::child_val(s, "basedOn");
            s = based ? doc_->style_by_id(*based) : nullptr;
        }
        return facts_.emplace(style, f).first->second;
    }

    // The document default font size in half-points; 0 when none is set.
    int default_size() {
        if (!default_size_) {
            const xmlNode* defaults =
                doc_ ? xml::child(xml::child(xml::child(doc_->styles_element(), "docDefaults"), "rPrDefault"), "rPr")
                     : nullptr;
            default_size_ = docx::attr::SZ.get_or(xml::child(defaults, "sz"), 0);
        }
        return *default_size_;
    }

private:
    const docx::Document* doc_;
    WordNames names_;
    std::unordered_map<std::string, xmlNode*> by_id_;
    std::unordered_map<const xmlNode*, StyleFacts> facts_;
    std::string last_id_;
    xmlNode* last_style_ = nullptr;
    bool has_last_ = false;
    std::optional<xmlNode*> default_paragraph_;
    std::optional<int> default_size_;
};

// The run properties the cleaner reads, found in one look at a run's w:rPr.
struct RunProps {
    const xmlNode* u = nullptr;
    const xmlNode* style = nullptr;  // w:rStyle
    const xmlNode* sz = nullptr;
};

RunProps run_props(const xmlNode* r, const WordNames& names) {
    RunProps props;
    // The run's properties, when it has them, come before its content.
    const xmlNode* rpr = nullptr;
    for (const xmlNode* c = r->children; c && !rpr; c = c->next)
        if (names.is(c, "rPr")) rpr = c;
    for (const xmlNode* c = rpr ? rpr->children : nullptr; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || !c->name) continue;
        // The first letter rules out most properties without a call.
        switch (c->name[0]) {
        case 'u':
            if (!props.u && names.is(c, "u")) props.u = c;
            break;
        case 'r':
            if (!props.style && names.is(c, "rStyle")) props.style = c;
            break;
        case 's':
            if (!props.sz && names.is(c, "sz")) props.sz = c;
            break;
        default: break;
        }
    }
    return props;
}

// One paragraph as the cleaner questions it: its own properties are found in one look
// at its w:pPr, and its style's answers come from the pass's StyleReader.
class ParagraphFacts {
public:
    ParagraphFacts(const docx::Paragraph& p, StyleReader& styles) : p_(p), styles_(styles) {}

    // Whether the run `r` is underlined: by its own properties, else by its character
    // style, else by the paragraph's style. An underline without a value counts.
    bool underlined(const xmlNode* r) {
        if (r == last_run_) return last_underlined_;
        last_run_ = r;
        last_underlined_ = find_underline(r);
        return last_underlined_;
    }

    // Whether the paragraph sets its first line itself: a first-line or hanging indent of
    // its own (any value, zero included: someone chose it), a positive one from its style
    // (the nearest style along the basedOn chain that names one decides), or list
    // numbering, whose level places the first line.
    bool sets_first_line() {
        read_own();
        if (names_first_line(ind_)) return true;
        // Numbered by its own w:numPr, else by its style's; its own w:numId 0 switches a
        // style's list off.
        std::optional<int> own_list;
        if (num_) own_list = xml::int_attr(xml::child(num_, "numId"), "val");
        if (own_list ? *own_list != 0 : style_facts().numbered) return true;
        return style_facts().first_line.value_or(false);
    }

    // The font size in half-points that the run `r` shows: its own, else its character
    // style's, else the paragraph style's, else the document default, else 10 pt.
    int size_half_points(const xmlNode* r) {
        const RunProps& props = props_of(r);
        if (const int own = docx::attr::SZ.get_or(props.sz, 0); own > 0) return own;
        if (props.style)
            if (const auto style = styles_.referenced(props.style); style && styles_.facts(*style).size > 0)
                return styles_.facts(*style).size;
        if (const int styled = style_facts().size; styled > 0) return styled;
        if (const int fallback = styles_.default_size(); fallback > 0) return fallback;
        return 20;
    }

private:
    // The first text run is asked both whether it is underlined and how large it is.
    const RunProps& props_of(const xmlNode* r) {
        if (!props_read_ || r != props_run_) {
            props_ = run_props(r, styles_.names());
            props_run_ = r;
            props_read_ = true;
        }
        return props_;
    }

    bool find_underline(const xmlNode* r) {
        const RunProps& props = props_of(r);
        if (props.u) return shows_line(props.u);
        if (props.style)
            if (const auto style = styles_.referenced(props.style))
                if (const auto u = styles_.facts(*style).underline) return *u;
        return style_facts().underline.value_or(false);
    }

    void read_own() {
        if (own_read_) return;
        own_read_ = true;
        const WordNames& names = styles_.names();
        const xmlNode* ppr = nullptr;
        for (const xmlNode* c = p_.element() ? p_.element()->children : nullptr; c && !ppr; c = c->next)
            if (names.is(c, "pPr")) ppr = c;
        for (const xmlNode* c = ppr ? ppr->children : nullptr; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE || !c->name) continue;
            // The first letter rules out most properties without a call.
            switch (c->name[0]) {
            case 'p':
                if (!style_ref_ && names.is(c, "pStyle")) style_ref_ = c;
                break;
            case 'i':
                if (!ind_ && names.is(c, "ind")) ind_ = c;
                break;
            case 'n':
                if (!num_ && names.is(c, "numPr")) num_ = c;
                break;
            default: break;
            }
        }
    }

    const StyleFacts& style_facts() {
        if (!style_) {
            read_own();
            style_ = &styles_.facts(styles_.paragraph_style(style_ref_));
        }
        return *style_;
    }

    docx::Paragraph p_;
    StyleReader& styles_;
    bool own_read_ = false;
    const xmlNode* style_ref_ = nullptr;  // w:pStyle
    const xmlNode* ind_ = nullptr;
    const xmlNode* num_ = nullptr;        // w:numPr
    const StyleFacts* style_ = nullptr;
    const xmlNode* last_run_ = nullptr;
    bool last_underlined_ = false;
    const xmlNode* props_run_ = nullptr;
    bool props_read_ = false;
    RunProps props_;
};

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

bool is_wordless(const docx::Paragraph& p, const QString& text) {
    if (!is_blank_text(text)) return false;
    // The paragraph text reads only direct runs and hyperlinks; words in a content
    // control, a tracked insertion, a smart tag or ruby text make the paragraph just as
    // little blank, and removing it would lose them.
    bool words = false;
    std::string scratch;
    StyleReader styles(p.document());
    ParagraphFacts facts(p, styles);
    xml::walk_content(p.element(), [&](xmlNode* n) {
        if (xml::is(n, "t")) {
            scratch.clear();
            xml::append_text_content(n, scratch);
            // Underlined blanks are a fill-in line that the reader sees (学号：____).
            words = !is_blank_utf8(scratch) || (!scratch.empty() && xml::is(n->parent, "r") && facts.underlined(n->parent));
        }
        return !words;
    });
    return !words;
}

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
