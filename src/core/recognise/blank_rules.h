// What makes a paragraph blank to the reader, and the readers it asks: the blank
// characters, the styles' and runs' underline, size, list and first-line answers. The
// document index asks whether a paragraph has words; the cleaner asks the same readers
// when it trims a paragraph's edges.
#pragma once

#include "docx/attributes.h"
#include "docx/document.h"
#include "docx/paragraph.h"
#include "docx/xml.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace core {

namespace recognise {

namespace xml = docx::xml;

// Only these four count as blank for the cleaner; a line break is text.
inline bool is_blank_char(QChar c) {
    return c == u' ' || c == u'\t' || c == QChar(0x00A0) || c == QChar(0x3000);
}

inline bool is_blank_text(const QString& s) {
    for (QChar c : s)
        if (!is_blank_char(c)) return false;
    return true;
}

// The blank characters of is_blank_char as the file holds them (UTF-8): space, tab,
// U+00A0 and U+3000.
inline constexpr std::string_view BLANKS_UTF8[] = {" ", "\t", "\xC2\xA0", "\xE3\x80\x80"};

// The blank test on text as the file holds it (UTF-8), without decoding it.
inline bool is_blank_utf8(std::string_view s) {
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
inline xmlNode* style_chain_child(const docx::Document& doc, xmlNode* style, const char* props, const char* local) {
    for (int depth = 0; style && depth < 32; ++depth) {
        if (xmlNode* found = xml::child(xml::child(style, props), local)) return found;
        const auto based = xml::child_val(style, "basedOn");
        style = based ? doc.style_by_id(*based) : nullptr;
    }
    return nullptr;
}

// An underline shows unless its value is "none"; one without a value shows.
inline bool shows_line(const xmlNode* u) {
    const xmlAttr* val = docx::detail::find_w_attr(u, "val");
    if (!val) return true;
    std::string scratch;
    return docx::detail::attr_utf8(val, scratch) != "none";
}

// The attributes of w:ind that place the first line.
inline constexpr const char* FIRST_LINE_ATTRS[] = {"firstLine", "firstLineChars", "hanging", "hangingChars"};

// Whether the w:ind names one of them (whatever its value); its attributes are looked
// at once.
inline bool names_first_line(const xmlNode* ind) {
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

inline RunProps run_props(const xmlNode* r, const WordNames& names) {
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

}  // namespace recognise

// Whether the cleaner counts the paragraph as blank: its text (`text`, as
// docx::Paragraph::text reads it, untrimmed) holds only spaces, tabs, no-break spaces
// and ideographic spaces, and no text element anywhere inside holds a word or an
// underlined blank (a fill-in line).
bool is_wordless(const docx::Paragraph& p, const QString& text);

}  // namespace core
