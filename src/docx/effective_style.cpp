/*
 * Works out shown formatting by lining up property elements from the most specific to the most
 * general and taking, property by property, the first value found. Runs and paragraphs build their
 * own chains, but both follow basedOn links through style_chain and end with the document
 * defaults. A property that no element states stays unset in the result. Fonts may name a slot of
 * the theme instead of a typeface, and theme_font then reads the theme part.
 */
#include "docx/effective_style.h"

#include "docx/attributes.h"

#include "docx/document.h"
#include "docx/package.h"
#include "docx/styles.h"
#include "docx/units.h"
#include "docx/xml.h"

#include <vector>

namespace docx {

namespace x = xml;

namespace {

constexpr int MAX_CHAIN = 32;  // a basedOn chain longer than this is a loop

// The style element and the styles it is based on, most specific first.
std::vector<const xmlNode*> style_chain(const Document& doc, const xmlNode* style) {
    std::vector<const xmlNode*> chain;
    while (style && static_cast<int>(chain.size()) < MAX_CHAIN) {
        bool seen = false;
        // A basedOn loop stops at its first repeat: A based on B based on A gives the chain A, B.
        // Without this check the same styles would be added again until MAX_CHAIN.
        for (const xmlNode* s : chain) seen = seen || s == style;
        if (seen) break;
        chain.push_back(style);
        const auto based_on = x::child_val(style, "basedOn");
        style = based_on ? doc.style_by_id(*based_on) : nullptr;
    }
    return chain;
}

const xmlNode* doc_defaults(const Document& doc, const char* container) {
    // A package without a styles part gives a null root here, so x::child is relied on to pass a
    // null parent through as null.
    const xmlNode* defaults = x::child(doc.styles_element(), "docDefaults");
    return x::child(x::child(defaults, container), container == std::string_view("rPrDefault") ? "rPr" : "pPr");
}

// A w:pStyle id that the styles part does not define is treated like a missing one: both fall back
// to the default paragraph style. The result is null for a paragraph without a document.
const xmlNode* paragraph_style(const Paragraph& p) {
    const Document* doc = p.document();
    if (!doc) return nullptr;
    if (const auto id = p.style_id()) {
        if (const xmlNode* s = doc->style_by_id(*id)) return s;
    }
    return doc->default_style(QStringLiteral("paragraph"));
}

// The run property elements in lookup order for the given style chain.
std::vector<const xmlNode*> rpr_chain(const Document& doc, const xmlNode* run_rpr, const xmlNode* char_style,
                                      const xmlNode* para_style) {
    std::vector<const xmlNode*> out;
    if (run_rpr) out.push_back(run_rpr);
    // The order of these pushes is the precedence: read_run keeps the first value it meets, so
    // moving a loop would change which style wins.
    for (const xmlNode* s : style_chain(doc, char_style))
        if (const xmlNode* r = Styles::own_rpr(s)) out.push_back(r);
    for (const xmlNode* s : style_chain(doc, para_style))
        if (const xmlNode* r = Styles::own_rpr(s)) out.push_back(r);
    if (const xmlNode* d = doc_defaults(doc, "rPrDefault")) out.push_back(d);
    return out;
}

// Searches for one font slot. An element whose w:rFonts lacks this slot does not end the search: a
// run that sets just w:ascii still gets its East Asian font from a style further along.
std::optional<QString> font_from(const Document& doc, const std::vector<const xmlNode*>& chain, const char* name,
                                 const char* theme) {
    for (const xmlNode* rpr : chain) {
        const xmlNode* fonts = x::child(rpr, "rFonts");
        if (!fonts) continue;
        // A theme attribute wins over the plain one on the same element.
        if (const auto t = x::attr(fonts, theme)) {
            // A theme value that resolves to nothing gives way to the plain attribute of the same
            // element, and then to the next element in the chain.
            const QString resolved = theme_font(doc, *t);
            if (!resolved.isEmpty()) return resolved;
        }
        if (const auto v = x::attr(fonts, name); v && !v->isEmpty()) return v;
    }
    return std::nullopt;
}

EffectiveRun read_run(const Document& doc, const std::vector<const xmlNode*>& chain) {
    EffectiveRun out;
    out.ascii = font_from(doc, chain, "ascii", "asciiTheme");
    out.east_asia = font_from(doc, chain, "eastAsia", "eastAsiaTheme");
    for (const xmlNode* rpr : chain) {
        // w:sz counts half points, so a value of 21 reads as 10.5 pt.
        if (!out.size_pt)
            if (const xmlNode* sz = x::child(rpr, "sz"))
                if (const auto v = attr::SZ.get(sz)) out.size_pt = units::half_points_to_pt(*v);
        // The test asks whether a value is held, not whether it is true, so an explicit "off" on
        // the run beats a bold style.
        if (!out.bold) out.bold = x::on_off(rpr, "b");
        if (!out.color)
            if (const xmlNode* c = x::child(rpr, "color"))
                if (const auto v = x::attr(c, "val")) {
                    // "auto" ends the search: the text is in the automatic colour.
                    if (v->compare(QStringLiteral("auto"), Qt::CaseInsensitive) == 0) out.color = QString();
                    else out.color = v->toUpper();
                }
    }
    // The empty string served as a marker inside the loop, keeping more general elements from
    // supplying a colour after "auto". Callers get no value instead.
    if (out.color && out.color->isEmpty()) out.color.reset();
    return out;
}

}  // namespace

QString theme_font(const Document& doc, const QString& theme_value) {
    // part_xml() is not a const method, hence the cast.
    Document& d = const_cast<Document&>(doc);
    QString theme_part;
    // Matching the end of the type accepts the relationship whatever namespace address precedes
    // it. The loop runs on after a match, so the last theme relationship counts.
    for (const Relationship& rel : d.package().relationships(d.main_part()))
        if (rel.type.endsWith(QStringLiteral("/theme"))) theme_part = d.package().resolve_target(d.main_part(), rel.target);
    if (theme_part.isEmpty() || !d.package().has_part(theme_part)) return {};
    xmlDoc* theme = d.part_xml(theme_part);
    if (!theme) return {};
    // The value is split into a font group and a script: "majorEastAsia" reads a:ea under
    // a:majorFont, while "minorHAnsi" has neither suffix and reads a:latin under a:minorFont.
    const bool major = theme_value.startsWith(QStringLiteral("major"));
    const bool east_asia = theme_value.endsWith(QStringLiteral("EastAsia"));
    const bool complex = theme_value.endsWith(QStringLiteral("Bidi"));
    const char* want_font = major ? "majorFont" : "minorFont";
    const char* want_script = east_asia ? "ea" : complex ? "cs" : "latin";
    QString result;
    x::walk(xmlDocGetRootElement(theme), [&](xmlNode* e) {
        if (!x::is_ns(e, ns::A, want_font)) return true;
        QString hans;
        for (xmlNode* c = e->children; c; c = c->next) {
            if (x::is_ns(c, ns::A, want_script)) result = x::attr_ns(c, nullptr, "typeface").value_or(QString());
            // `hans` is filled for East Asian requests alone, so an empty Latin or complex script
            // face stays empty. With an empty a:ea and a Hans entry naming SimSun, the result is
            // SimSun.
            if (east_asia && x::is_ns(c, ns::A, "font") && x::attr_ns(c, nullptr, "script") == QStringLiteral("Hans"))
                hans = x::attr_ns(c, nullptr, "typeface").value_or(QString());
        }
        // An empty East Asian face means the face of the script in use: Simplified Chinese here.
        if (result.isEmpty()) result = hans;
        return false;
    });
    return result;
}

EffectiveRun effective_run(const Paragraph& p, const Run& run) {
    const Document* doc = p.document();
    if (!doc) return {};
    // An invalid run contributes neither direct properties nor a character style, which leaves the
    // paragraph style and the defaults.
    const xmlNode* run_rpr = run.valid() ? run.shown_rpr() : nullptr;
    const xmlNode* char_style = nullptr;
    if (run_rpr)
        if (const auto id = x::child_val(run_rpr, "rStyle")) char_style = doc->style_by_id(*id);
    return read_run(*doc, rpr_chain(*doc, run_rpr, char_style, paragraph_style(p)));
}

EffectiveRun effective_style_run(const Document& doc, const xmlNode* style) {
    // A null style makes an empty style chain, so the defaults are then the sole source.
    return read_run(doc, rpr_chain(doc, nullptr, nullptr, style));
}

EffectiveParagraph effective_paragraph(const Paragraph& p) {
    EffectiveParagraph out;
    const Document* doc = p.document();
    std::vector<const xmlNode*> chain;
    // A paragraph without a document still reports its own properties; the styles and defaults are
    // added when there is one to ask.
    if (const xmlNode* own = p.shown_ppr()) chain.push_back(own);
    if (doc) {
        for (const xmlNode* s : style_chain(*doc, paragraph_style(p)))
            if (const xmlNode* ppr = Styles::own_ppr(s)) chain.push_back(ppr);
        if (const xmlNode* d = doc_defaults(*doc, "pPrDefault")) chain.push_back(d);
    }
    // The search goes by attribute, not by element: with w:before="120" on the paragraph and
    // w:after="240" on its style, both values are reported.
    auto spacing = [&](const char* name) -> std::optional<int> {
        for (const xmlNode* ppr : chain)
            if (const auto v = x::int_attr(x::child(ppr, "spacing"), name)) return v;
        return std::nullopt;
    };
    auto indent = [&](const char* name) -> std::optional<int> {
        for (const xmlNode* ppr : chain)
            if (const auto v = x::int_attr(x::child(ppr, "ind"), name)) return v;
        return std::nullopt;
    };
    for (const xmlNode* ppr : chain)
        if (const auto jc = x::child_val(ppr, "jc")) {
            out.jc = jc;
            break;
        }
    out.before_twips = spacing("before");
    out.after_twips = spacing("after");
    out.before_lines = spacing("beforeLines");
    out.after_lines = spacing("afterLines");
    out.line = spacing("line");
    for (const xmlNode* ppr : chain)
        if (const auto r = x::attr(x::child(ppr, "spacing"), "lineRule")) {
            out.line_rule = r;
            break;
        }
    // firstLine and hanging are looked up separately, so a result can hold both, one from the
    // paragraph and the other from a style.
    out.first_line_twips = indent("firstLine");
    out.hanging_twips = indent("hanging");
    out.first_line_chars = indent("firstLineChars");
    out.hanging_chars = indent("hangingChars");
    // Tab stops are gathered from the whole chain, so there is no break at the first w:tabs: a
    // dotted leader defined in a base style counts too.
    for (const xmlNode* ppr : chain)
        for (const xmlNode* tab : x::children(x::child(ppr, "tabs"), "tab"))
            if (x::attr(tab, "leader") == QStringLiteral("dot")) out.dotted_tab_leader = true;
    return out;
}

}  // namespace docx
