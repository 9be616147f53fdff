#include "docx/xml.h"

#include "docx/attributes.h"

#include "docx/errors.h"
#include "docx/schema.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlsave.h>
#include <libxml/dict.h>
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <map>
#include <memory>
#include <set>
#include <vector>
#include <mutex>

namespace docx::xml {

namespace {

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

bool in_w(const xmlNode* n) {
    return n->ns && n->ns->href && std::strcmp(C(n->ns->href), ns::W) == 0;
}

QString qs(const xmlChar* s) { return s ? decode(std::string_view(C(s))) : QString(); }

// The namespace `uri` as seen from `n`: the nearest in-scope declaration, else one
// declared on the part's root element (with `prefix`).
xmlNs* ns_for(xmlNode* n, const char* uri, const char* prefix) {
    if (xmlNs* found = xmlSearchNsByHref(n->doc, n, X(uri))) return found;
    xmlNode* root = n->doc ? xmlDocGetRootElement(n->doc) : nullptr;
    if (!root) root = n;
    if (xmlNs* found = xmlSearchNsByHref(n->doc, root, X(uri))) return found;
    // Avoid taking a prefix that is already bound to another namespace.
    std::string p = prefix;
    for (int i = 1; xmlSearchNs(n->doc, root, X(p.c_str())); ++i) p = std::string(prefix) + std::to_string(i);
    return xmlNewNs(root, X(uri), X(p.c_str()));
}

// The declaration to name an attribute of `n` with in namespace `uri`. Only a prefixed
// declaration can: an attribute without a prefix is in no namespace at all, whatever
// default namespace is in scope, and a word processor would not read it. A part that
// declares `uri` only as its default namespace gets a prefixed declaration on its root.
xmlNs* attribute_ns_for(xmlNode* n, const char* uri, const char* prefix) {
    if (xmlNs* found = ns_for(n, uri, prefix); found && found->prefix) return found;
    for (xmlNode* e = n; e && e->type == XML_ELEMENT_NODE; e = e->parent)
        for (xmlNs* d = e->nsDef; d; d = d->next)
            if (d->prefix && d->href && std::strcmp(C(d->href), uri) == 0 && xmlSearchNs(n->doc, n, d->prefix) == d)
                return d;
    xmlNode* root = n->doc ? xmlDocGetRootElement(n->doc) : nullptr;
    if (!root) root = n;
    std::string p = prefix;
    for (int i = 1; xmlSearchNs(n->doc, root, X(p.c_str())) || xmlSearchNs(n->doc, n, X(p.c_str())); ++i)
        p = std::string(prefix) + std::to_string(i);
    return xmlNewNs(root, X(uri), X(p.c_str()));
}

xmlNs* w_ns_of_doc(xmlDoc* doc) {
    xmlNode* root = xmlDocGetRootElement(doc);
    if (!root) return nullptr;
    if (xmlNs* found = xmlSearchNsByHref(doc, root, X(ns::W))) return found;
    return xmlNewNs(root, X(ns::W), X("w"));
}

// After `node` has been linked into a tree: drop namespace declarations on it that
// repeat one already in scope at its parent, pointing its subtree at the outer one.
void fold_namespaces(xmlNode* node) {
    if (!node || node->type != XML_ELEMENT_NODE || !node->nsDef || !node->parent) return;
    xmlNs** link = &node->nsDef;
    while (*link) {
        xmlNs* decl = *link;
        xmlNs* outer = decl->prefix ? xmlSearchNs(node->doc, node->parent, decl->prefix)
                                    : xmlSearchNs(node->doc, node->parent, nullptr);
        if (outer && outer->href && decl->href && std::strcmp(C(outer->href), C(decl->href)) == 0) {
            // Repoint every use of `decl` in the subtree.
            auto repoint = [&](xmlNode* e) {
                if (e->ns == decl) e->ns = outer;
                for (xmlAttr* a = e->properties; a; a = a->next)
                    if (a->ns == decl) a->ns = outer;
            };
            repoint(node);
            walk(node, [&](xmlNode* e) {
                repoint(e);
                return true;
            });
            *link = decl->next;
            decl->next = nullptr;
            xmlFreeNs(decl);
        } else {
            link = &decl->next;
        }
    }
}

std::string_view sv(const xmlChar* s) { return s ? std::string_view(C(s)) : std::string_view(); }

// The strings of one document's dictionary that writing asks for again and again:
// element and attribute names, and the short values that formatting gives thousands of
// elements ("0", "both", "000000", a font name). A string looked up once is taken from
// here afterwards, without hashing it into the dictionary again; an attribute value
// held in the dictionary costs no allocation of its own, as the parser already does
// for short values. The dictionary last used on this thread is held (referenced), so
// that its address cannot come back as another one's while it is remembered.
class DictStrings {
public:
    DictStrings() = default;
    DictStrings(const DictStrings&) = delete;
    DictStrings& operator=(const DictStrings&) = delete;
    ~DictStrings() {
        if (dict_) xmlDictFree(dict_);
    }
    // `s` as a string of `dict`; null when the dictionary refuses it (over its limit).
    const xmlChar* get(xmlDict* dict, std::string_view s) {
        if (dict != dict_) {
            if (xmlDictReference(dict) != 0) return xmlDictLookup(dict, X(s.data()), static_cast<int>(s.size()));
            if (dict_) xmlDictFree(dict_);
            dict_ = dict;
            for (Slot& slot : slots_) slot.value = nullptr;
            node_callbacks_ = xmlRegisterNodeDefaultValue != nullptr;
        }
        Slot& slot = slots_[hash(s) & (SLOTS - 1)];
        if (slot.value && slot.key == s) return slot.value;
        const xmlChar* v = xmlDictLookup(dict, X(s.data()), static_cast<int>(s.size()));
        if (v) {
            slot.key.assign(s);
            slot.value = v;
        }
        return v;
    }

    // Whether this thread had a node callback registered with libxml2 when the current
    // dictionary was first asked for (the program registers none).
    bool node_callbacks() const { return node_callbacks_; }

private:
    static constexpr std::size_t SLOTS = 64;
    struct Slot {
        std::string key;
        const xmlChar* value = nullptr;
    };
    static std::size_t hash(std::string_view s) {
        std::size_t h = 2166136261u;
        for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        return h ^ (h >> 11);
    }
    xmlDict* dict_ = nullptr;
    bool node_callbacks_ = true;
    std::array<Slot, SLOTS> slots_;
};

DictStrings& dict_strings() {
    static thread_local DictStrings strings;
    return strings;
}

// Values up to this length are kept in the dictionary; longer ones are mostly text that
// occurs once.
constexpr std::size_t INTERNED_VALUE_MAX = 32;

// A new element w:`local` named from the document's dictionary, as xmlNewDocNode names it.
xmlNode* new_element(xmlDoc* doc, xmlNs* ns, const char* local) {
    if (doc && doc->dict) {
        DictStrings& strings = dict_strings();
        if (const xmlChar* name = strings.get(doc->dict, local)) {
            if (strings.node_callbacks()) return xmlNewDocNodeEatName(doc, ns, const_cast<xmlChar*>(name), nullptr);
            // Made as xmlNewDocNodeEatName makes it (one zeroed allocation, the same
            // fields set), without its calls; see new_interned_attr.
            auto* e = static_cast<xmlNode*>(xmlMalloc(sizeof(xmlNode)));
            if (!e) return nullptr;
            std::memset(e, 0, sizeof(xmlNode));
            e->type = XML_ELEMENT_NODE;
            e->name = name;
            e->ns = ns;
            e->doc = doc;
            return e;
        }
    }
    return xmlNewDocNode(doc, ns, X(local), nullptr);
}

// Adds the attribute `local` = `value` (which `n` does not have) in namespace `ns`, as
// xmlNewNsProp adds it, with its name and a short value taken from the document's
// dictionary. False, having added nothing, when the document keeps no dictionary or the
// value is long.
bool new_interned_attr(xmlNode* n, xmlNs* ns, const char* local, const char* value) {
    xmlDoc* doc = n->doc;
    if (!doc || !doc->dict) return false;
    const std::string_view v(value);
    if (v.size() > INTERNED_VALUE_MAX) return false;
    DictStrings& strings = dict_strings();
    const xmlChar* name = strings.get(doc->dict, local);
    const xmlChar* content = name ? strings.get(doc->dict, v) : nullptr;
    if (!content) return false;
    // The attribute and its text are made as xmlNewNsPropEatName and xmlNewDocText make
    // them (one allocation each, zeroed, the same fields set), without the calls' own
    // work: the text is taken from the dictionary instead of copied, and nothing is
    // looked up twice. libxml2 tells a registered node callback about every node it
    // makes; should one be registered, libxml2 makes them.
    if (strings.node_callbacks()) {
        xmlNode* text = xmlNewDocText(doc, nullptr);
        if (!text) return false;
        xmlAttr* a = xmlNewNsPropEatName(n, ns, const_cast<xmlChar*>(name), nullptr);
        if (!a) {
            xmlFreeNode(text);
            return false;
        }
        // The dictionary owns the text: libxml2 frees a node's text only when it does not.
        text->content = const_cast<xmlChar*>(content);
        text->parent = reinterpret_cast<xmlNode*>(a);
        a->children = a->last = text;
        return true;
    }
    auto* text = static_cast<xmlNode*>(xmlMalloc(sizeof(xmlNode)));
    if (!text) return false;
    auto* a = static_cast<xmlAttr*>(xmlMalloc(sizeof(xmlAttr)));
    if (!a) {
        xmlFree(text);
        return false;
    }
    std::memset(text, 0, sizeof(xmlNode));
    text->type = XML_TEXT_NODE;
    text->name = xmlStringText;
    text->doc = doc;
    // The dictionary owns the text: libxml2 frees a node's text only when it does not.
    text->content = const_cast<xmlChar*>(content);
    text->parent = reinterpret_cast<xmlNode*>(a);
    std::memset(a, 0, sizeof(xmlAttr));
    a->type = XML_ATTRIBUTE_NODE;
    a->name = name;
    a->ns = ns;
    a->parent = n;
    a->doc = doc;
    a->children = a->last = text;
    // Last, keeping the order in which attributes were added, as libxml2 links it.
    if (!n->properties) {
        n->properties = a;
    } else {
        xmlAttr* prev = n->properties;
        while (prev->next) prev = prev->next;
        prev->next = a;
        a->prev = prev;
    }
    return true;
}

xmlDoc* parse_safely(const char* data, size_t size, const QString& where, bool require_namespaces,
                     std::uint64_t* item_budget = nullptr);

}  // namespace

// ---- reading -------------------------------------------------------------------------

// The local name is compared first: it is short and rules out most elements, so the
// long namespace URI is compared only for elements of the right name.
bool is(const xmlNode* n, const char* local) {
    // The first letter settles most comparisons without a call.
    return n && n->type == XML_ELEMENT_NODE && n->name && n->name[0] == static_cast<xmlChar>(local[0]) &&
           std::strcmp(C(n->name), local) == 0 && in_w(n);
}

bool is_ns(const xmlNode* n, const char* ns_uri, const char* local) {
    return n && n->type == XML_ELEMENT_NODE && std::strcmp(C(n->name), local) == 0 && n->ns && n->ns->href &&
           std::strcmp(C(n->ns->href), ns_uri) == 0;
}

std::string_view local_name(const xmlNode* n) {
    return n && n->type == XML_ELEMENT_NODE ? sv(n->name) : std::string_view();
}

xmlNode* child(const xmlNode* parent, const char* local) {
    if (!parent) return nullptr;
    for (xmlNode* c = parent->children; c; c = c->next)
        if (is(c, local)) return c;
    return nullptr;
}

std::vector<xmlNode*> children(const xmlNode* parent, const char* local) {
    std::vector<xmlNode*> out;
    if (!parent) return out;
    for (xmlNode* c = parent->children; c; c = c->next)
        if (is(c, local)) out.push_back(c);
    return out;
}

std::vector<xmlNode*> element_children(const xmlNode* parent) {
    std::vector<xmlNode*> out;
    if (!parent) return out;
    for (xmlNode* c = parent->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) out.push_back(c);
    return out;
}

std::vector<xmlNode*> descendants(const xmlNode* root, const char* local) {
    std::vector<xmlNode*> out;
    walk(root, [&](xmlNode* e) {
        if (is(e, local)) out.push_back(e);
        return true;
    });
    return out;
}

bool has_descendant(const xmlNode* root, const char* local) {
    bool found = false;
    walk(root, [&](xmlNode* e) {
        found = is(e, local);
        return !found;
    });
    return found;
}

std::optional<QString> attr(const xmlNode* n, const char* local) {
    if (!n || n->type != XML_ELEMENT_NODE) return std::nullopt;
    for (xmlAttr* a = n->properties; a; a = a->next) {
        if (a->ns && a->ns->href && std::strcmp(C(a->ns->href), ns::W) == 0 && std::strcmp(C(a->name), local) == 0) {
            xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
            QString out = qs(v);
            xmlFree(v);
            return out;
        }
    }
    return std::nullopt;
}

QString attr_or(const xmlNode* n, const char* local, const QString& fallback) {
    auto v = attr(n, local);
    return v ? *v : fallback;
}

std::optional<QString> attr_ns(const xmlNode* n, const char* ns_uri, const char* local) {
    if (!n || n->type != XML_ELEMENT_NODE) return std::nullopt;
    xmlChar* v = ns_uri ? xmlGetNsProp(n, X(local), X(ns_uri)) : xmlGetNoNsProp(n, X(local));
    if (!v) return std::nullopt;
    QString out = qs(v);
    xmlFree(v);
    return out;
}

std::optional<int> int_attr(const xmlNode* n, const char* local) {
    auto v = attr(n, local);
    if (!v) return std::nullopt;
    bool ok = false;
    int value = v->trimmed().toInt(&ok);
    if (!ok) {
        // Some writers use decimals ("240.0"); take the whole part.
        // A number beyond int (or not a number) would be undefined to convert: it is
        // clamped, so a hostile value never reaches arithmetic as garbage.
        double d = v->trimmed().toDouble(&ok);
        if (!ok || d != d) return std::nullopt;
        value = d >= 2147483647.0 ? INT_MAX : d <= -2147483648.0 ? INT_MIN : static_cast<int>(d);
    }
    return value;
}

std::optional<QString> child_val(const xmlNode* parent, const char* local) {
    xmlNode* c = child(parent, local);
    if (!c) return std::nullopt;
    return attr(c, "val");
}

std::optional<bool> on_off(const xmlNode* parent, const char* local) {
    xmlNode* c = child(parent, local);
    if (!c) return std::nullopt;
    auto v = attr(c, "val");
    if (!v) return true;
    // A value the type does not know reads as on, as the element's presence says.
    return st::OnOff::from_xml(*v).value_or(true);
}

QString text_content(const xmlNode* n) {
    if (!n) return {};
    if (n->type != XML_ELEMENT_NODE) {
        xmlChar* c = xmlNodeGetContent(n);
        QString out = qs(c);
        xmlFree(c);
        return out;
    }
    std::string utf8;
    append_text_content(n, utf8);
    return decode(utf8);
}

QString decode(std::string_view utf8) {
    // Qt's decoder takes about twenty instructions for each character of Chinese text;
    // a paragraph's text is read for every paragraph of every document. Text from a
    // parsed part is well-formed, and well-formed UTF-8 has one reading: this loop
    // gives Qt's result, and leaves anything it does not expect (a byte order mark,
    // an invalid or overlong sequence, a surrogate) to Qt, replacement characters and all.
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    if (n == 0 || (n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF))
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(n));
    auto qt = [&] { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(n)); };
    QString out(static_cast<qsizetype>(n), Qt::Uninitialized);  // never more units than bytes
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    char16_t* const start = d;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            // A run of ASCII, eight bytes at a time while no byte has its high bit set.
            while (i + 8 <= n) {
                std::uint64_t word;
                std::memcpy(&word, s + i, 8);
                if (word & 0x8080808080808080ULL) break;
                for (int k = 0; k < 8; ++k) d[k] = s[i + k];
                d += 8;
                i += 8;
            }
            while (i < n && s[i] < 0x80) *d++ = s[i++];
        } else if ((c & 0xF0) == 0xE0) {
            // A run of three-byte sequences (Chinese text): each lead byte 1110xxxx and
            // two continuation bytes 10xxxxxx, giving U+0800 … U+FFFF outside the
            // surrogates; anything else leaves the run.
            for (;;) {
                if constexpr (std::endian::native == std::endian::little) {
                    // Two characters at a time, from six of eight bytes read at once.
                    // Only the leads E0 (an overlong form below U+0800) and ED (the
                    // surrogates) can give a sequence this loop must not take: a pair
                    // with either goes one character at a time below.
                    while (i + 8 <= n) {
                        std::uint64_t w;
                        std::memcpy(&w, s + i, 8);
                        if ((w & 0x0000C0C0F0C0C0F0ULL) != 0x00008080E08080E0ULL) break;
                        const auto a = static_cast<std::uint32_t>(w), b = static_cast<std::uint32_t>(w >> 24);
                        const std::uint32_t la = a & 0x0F, lb = b & 0x0F;
                        if (la == 0 || la == 0x0D || lb == 0 || lb == 0x0D) break;
                        d[0] = static_cast<char16_t>((la << 12) | ((a >> 2) & 0x0FC0) | ((a >> 16) & 0x3F));
                        d[1] = static_cast<char16_t>((lb << 12) | ((b >> 2) & 0x0FC0) | ((b >> 16) & 0x3F));
                        d += 2;
                        i += 6;
                    }
                }
                if (i + 2 >= n) break;
                const unsigned c0 = s[i], c1 = s[i + 1], c2 = s[i + 2];
                if ((c0 & 0xF0) != 0xE0 || (c1 & 0xC0) != 0x80 || (c2 & 0xC0) != 0x80) break;
                const unsigned u = ((c0 & 0x0F) << 12) | ((c1 & 0x3F) << 6) | (c2 & 0x3F);
                if (u < 0x800 || (u & 0xF800) == 0xD800) return qt();  // overlong, or a surrogate
                *d++ = static_cast<char16_t>(u);
                i += 3;
            }
            if (i < n && (s[i] & 0xF0) == 0xE0) return qt();  // a three-byte sequence cut short or broken
        } else if (c >= 0xC2 && c < 0xE0 && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
            *d++ = static_cast<char16_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
            i += 2;
        } else if (c >= 0xF0 && c < 0xF5 && i + 3 < n && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80 &&
                   (s[i + 3] & 0xC0) == 0x80) {
            const char32_t u = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            if (u < 0x10000 || u > 0x10FFFF) return qt();
            *d++ = static_cast<char16_t>(0xD7C0 + (u >> 10));
            *d++ = static_cast<char16_t>(0xDC00 | (u & 0x3FF));
            i += 4;
        } else {
            return qt();
        }
    }
    out.truncate(static_cast<qsizetype>(d - start));
    return out;
}

void append_text_content(const xmlNode* n, std::string& out) {
    if (!n) return;
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
        if (n->content) out += C(n->content);
        return;
    }
    if (n->type != XML_ELEMENT_NODE) {
        xmlChar* c = xmlNodeGetContent(n);
        if (c) out += C(c);
        xmlFree(c);
        return;
    }
    // Text and CDATA nodes below the element, in document order (what
    // xmlNodeGetContent gives, without building a buffer for it).
    const xmlNode* c = n->children;
    while (c) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            if (c->content) out += C(c->content);
        } else if (c->type == XML_ELEMENT_NODE && c->children) {
            c = c->children;
            continue;
        }
        while (c && !c->next) {
            c = c->parent;
            if (c == n) return;
        }
        if (c) c = c->next;
    }
}

bool is_properties(const xmlNode* n) {
    if (!n || n->type != XML_ELEMENT_NODE || !n->name) return false;
    const std::string_view name = sv(n->name);
    return (name.ends_with("Pr") || name.ends_with("PrEx")) && in_w(n);
}

// ---- writing -------------------------------------------------------------------------

void set_attr(xmlNode* n, const char* local, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    set_attr(n, local, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

void set_attr(xmlNode* n, const char* local, std::string_view utf8) {
    // Nearly every element that takes a w: attribute is itself a prefixed w: element:
    // its own namespace is the one to use, without a search through the declarations in
    // scope. (A default namespace cannot name an attribute.) An attribute that points at
    // that same declaration is a w: one without comparing namespace names.
    const bool element = n->type == XML_ELEMENT_NODE;
    xmlNs* own = element && in_w(n) && n->ns->prefix ? n->ns : nullptr;
    // A value that is already there is left alone: formatting writes the same values
    // into most runs of a document a second time, and the tree stays as it was.
    xmlAttr* found = nullptr;
    if (element) {
        for (xmlAttr* a = n->properties; a; a = a->next) {
            if (a->name[0] != static_cast<xmlChar>(local[0]) || std::strcmp(C(a->name), local) != 0) continue;
            if (!a->ns || (a->ns != own && (!a->ns->href || std::strcmp(C(a->ns->href), ns::W) != 0))) continue;
            const xmlNode* t = a->children;
            if (t && !t->next && t->type == XML_TEXT_NODE && t->content && sv(t->content) == utf8) return;
            found = a;
            break;
        }
    }
    xmlNs* w = own ? own : attribute_ns_for(n, ns::W, "w");
    // libxml2 takes a NUL-terminated value; short ones are copied on the stack.
    char small[64];
    std::string large;
    const char* value = small;
    if (utf8.size() < sizeof small) {
        std::memcpy(small, utf8.data(), utf8.size());
        small[utf8.size()] = '\0';
    } else {
        large.assign(utf8);
        value = large.c_str();
    }
    // An attribute held as one text node takes the new value in that node, as
    // xmlSetNsProp would give it, without freeing the node and making another. (A
    // value that is not UTF-8 goes to xmlSetNsProp, which notes it on the document.)
    if (found) {
        xmlNode* t = found->children;
        const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; });
        if (t && !t->next && t->type == XML_TEXT_NODE && t->name == xmlStringText &&
            found->atype != XML_ATTRIBUTE_ID && (ascii || xmlCheckUTF8(X(value)))) {
            xmlNodeSetContent(t, X(value));
            found->ns = w;
            return;
        }
    }
    // The search above found none: the attribute is made without searching again.
    if (element && !found) {
        if (!new_interned_attr(n, w, local, value)) xmlNewNsProp(n, w, X(local), X(value));
    } else {
        xmlSetNsProp(n, w, X(local), X(value));
    }
}

void set_int_attr(xmlNode* n, const char* local, long long value) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    set_attr(n, local, std::string_view(digits, static_cast<size_t>(end - digits)));
}

void set_attr_ns(xmlNode* n, const char* ns_uri, const char* local, const QString& value) {
    if (!ns_uri) {
        xmlSetProp(n, X(local), X(value.toUtf8().constData()));
        return;
    }
    const char* prefix = std::strcmp(ns_uri, ns::R) == 0     ? "r"
                         : std::strcmp(ns_uri, ns::XML) == 0 ? "xml"
                         : std::strcmp(ns_uri, ns::W) == 0   ? "w"
                                                             : "ns";
    xmlNs* s = attribute_ns_for(n, ns_uri, prefix);
    xmlSetNsProp(n, s, X(local), X(value.toUtf8().constData()));
}

bool has_exactly(const xmlNode* n, std::initializer_list<std::pair<const char*, std::string_view>> values) {
    if (!n || n->type != XML_ELEMENT_NODE || n->children || n->nsDef || !in_w(n) || !n->ns->prefix) return false;
    const xmlAttr* a = n->properties;
    for (const auto& [local, value] : values) {
        if (!a || a->ns != n->ns || std::strcmp(C(a->name), local) != 0) return false;
        const xmlNode* t = a->children;
        if (!t || t->next || t->type != XML_TEXT_NODE || !t->content || sv(t->content) != value) return false;
        a = a->next;
    }
    return a == nullptr;
}

void remove_attr(xmlNode* n, const char* local) {
    if (!n) return;
    for (xmlAttr* a = n->properties; a; a = a->next) {
        // The name first: it rules out most attributes without reading the namespace.
        if (a->name[0] == static_cast<xmlChar>(local[0]) && std::strcmp(C(a->name), local) == 0 && a->ns &&
            a->ns->href && std::strcmp(C(a->ns->href), ns::W) == 0) {
            xmlRemoveProp(a);
            return;
        }
    }
}

xmlNode* create(xmlDoc* doc, const char* local) {
    xmlNs* w = w_ns_of_doc(doc);
    return new_element(doc, w, local);
}

xmlNode* create(const xmlNode* context, const char* local) {
    xmlNode* ctx = const_cast<xmlNode*>(context);
    // A prefixed w: context lends its own namespace, without a search through the
    // declarations in scope.
    xmlNs* w = ctx->type == XML_ELEMENT_NODE && in_w(ctx) && ctx->ns->prefix ? ctx->ns : ns_for(ctx, ns::W, "w");
    return new_element(ctx->doc, w, local);
}

xmlNode* append(xmlNode* parent, const char* local) { return append_node(parent, create(parent, local)); }

namespace {

// The document's structure counters share its application field (xmlDoc::_private):
// body_version is the whole number, sections_version its upper half. A change that
// may alter the sections adds to both, any other change of structure to the lower
// half only (a carry out of it moves sections_version too, which costs one more
// reading and nothing else). Where a pointer is too narrow to hold two counters, the
// sections follow body_version.
constexpr bool SPLIT_COUNTERS = sizeof(std::uintptr_t) >= 8;
constexpr unsigned SECTIONS_SHIFT = SPLIT_COUNTERS ? 32 : 0;

// What an element added or removed carries, itself or below it: a section break
// (w:sectPr), and (looked for only when `fields`) a field's structure (w:fldChar,
// w:instrText, w:fldSimple).
struct Carries {
    bool section = false;
    bool field = false;
};

Carries carried_by(const xmlNode* node, bool fields) {
    Carries c;
    auto look = [&](const xmlNode* e) {
        // The first letter settles most elements without a comparison of names.
        switch (e->name ? e->name[0] : 0) {
        case 's':
            if (is(e, "sectPr")) c.section = true;
            break;
        case 'f':
            if (fields && (is(e, "fldChar") || is(e, "fldSimple"))) c.field = true;
            break;
        case 'i':
            if (fields && is(e, "instrText")) c.field = true;
            break;
        default:
            break;
        }
        return !c.section || (fields && !c.field);
    };
    if (node->type == XML_ELEMENT_NODE && look(node)) walk(node, look);
    return c;
}

// Counts a change that may alter the body's paragraphs, sections or fields (see
// body_version and sections_version): `node` is added to (`added`) or removed from
// `parent`. A field that arrives counts, so that what a reading of the body found
// about its fields stays true while the number stays; a field that goes does not
// (such a reading then names a field too many, never one too few).
void structure_changed(const xmlNode* parent, const xmlNode* node, bool added) {
    xmlDoc* doc = node->doc ? node->doc : parent ? parent->doc : nullptr;
    if (!doc) return;
    const Carries c = carried_by(node, added);
    if (!is(parent, "body") && !c.section && !c.field) return;
    std::uintptr_t v = reinterpret_cast<std::uintptr_t>(doc->_private) + 1;
    if (c.section && SPLIT_COUNTERS) v += std::uintptr_t(1) << SECTIONS_SHIFT;
    doc->_private = reinterpret_cast<void*>(v);
}

// Before `node` is linked somewhere: leaving its old place counts as well.
void moved(const xmlNode* new_parent, const xmlNode* node) {
    if (node->parent) structure_changed(node->parent, node, false);
    structure_changed(new_parent, node, true);
}

}  // namespace

std::uintptr_t body_version(const xmlDoc* doc) {
    return doc ? reinterpret_cast<std::uintptr_t>(doc->_private) : 0;
}

std::uintptr_t sections_version(const xmlDoc* doc) { return body_version(doc) >> SECTIONS_SHIFT; }

xmlNode* append_node(xmlNode* parent, xmlNode* node) {
    moved(parent, node);
    // xmlAddChild links the node without taking it from where it was, which would
    // leave it in two lists at once: a node being moved is unlinked first.
    xmlUnlinkNode(node);
    xmlAddChild(parent, node);
    fold_namespaces(node);
    return node;
}

xmlNode* insert_before(xmlNode* ref, xmlNode* node) {
    moved(ref->parent, node);
    xmlAddPrevSibling(ref, node);
    fold_namespaces(node);
    return node;
}

xmlNode* insert_after(xmlNode* ref, xmlNode* node) {
    moved(ref->parent, node);
    xmlAddNextSibling(ref, node);
    fold_namespaces(node);
    return node;
}

xmlNode* prepend_node(xmlNode* parent, xmlNode* node) {
    if (parent->children) return insert_before(parent->children, node);
    return append_node(parent, node);
}

namespace {

// The name under which `n` stands in its container's order: the local name of a w:
// element, "prefix:name" for the members of other namespaces that an order names,
// "" for anything else.
std::string_view order_key(const xmlNode* n) {
    if (!n || n->type != XML_ELEMENT_NODE || !n->ns || !n->ns->href) return {};
    if (in_w(n)) return C(n->name);
    struct Foreign {
        const char* uri;
        const char* local;
        const char* key;
    };
    static const Foreign foreign[] = {
        {ns::M, "mathPr", "m:mathPr"},
        {ns::SL, "schemaLibrary", "sl:schemaLibrary"},
    };
    for (const Foreign& f : foreign)
        if (std::strcmp(C(n->name), f.local) == 0 && std::strcmp(C(n->ns->href), f.uri) == 0) return f.key;
    return {};
}

}  // namespace

namespace {

// The order of the children of `parent`: the one kept for its w: name, if any.
schema::Positions order_of(const xmlNode* parent) {
    return schema::Positions(in_w(parent) ? local_name(parent) : std::string_view());
}

// Puts the children of `parent` that `order` knows in that order (a stable sort); every
// other child (extension elements, range markup, content, white space) keeps its place
// among the siblings, and the known children fill the places known children held.
// Nothing is added or dropped; the nodes are relinked, never copied. Returns whether
// anything moved.
bool sort_children(xmlNode* parent, const schema::Positions& order) {
    // Nearly always the children are in order already: that is checked without
    // gathering them.
    {
        int last = -1;
        bool in_order = true;
        for (xmlNode* c = parent->children; c && in_order; c = c->next) {
            const int pos = c->type == XML_ELEMENT_NODE ? order.position(order_key(c)) : -1;
            if (pos < 0) continue;
            in_order = pos >= last;
            last = pos;
        }
        if (in_order) return false;
    }
    struct Known {
        int position;
        xmlNode* node;
    };
    std::vector<Known> known;
    std::vector<xmlNode*> all;
    std::vector<size_t> places;  // the indexes in `all` that known children hold
    bool in_order = true;
    for (xmlNode* c = parent->children; c; c = c->next) {
        const int pos = c->type == XML_ELEMENT_NODE ? order.position(order_key(c)) : -1;
        if (pos >= 0) {
            if (!known.empty() && pos < known.back().position) in_order = false;
            known.push_back({pos, c});
            places.push_back(all.size());
        }
        all.push_back(c);
    }
    if (in_order) return false;
    std::stable_sort(known.begin(), known.end(),
                     [](const Known& a, const Known& b) { return a.position < b.position; });
    for (size_t i = 0; i < places.size(); ++i) all[places[i]] = known[i].node;
    // Relinked by hand: libxml2's sibling functions would merge adjacent text nodes.
    xmlNode* prev = nullptr;
    for (xmlNode* n : all) {
        n->prev = prev;
        n->next = nullptr;
        if (prev) prev->next = n;
        prev = n;
    }
    parent->children = all.front();
    parent->last = all.back();
    // A section break that moves counts as a change of the body's structure.
    for (const Known& k : known) structure_changed(parent, k.node, false);
    return true;
}

}  // namespace

bool sort_children(xmlNode* parent) {
    if (!parent || parent->type != XML_ELEMENT_NODE) return false;
    const schema::Positions order = order_of(parent);
    return order.ordered() && sort_children(parent, order);
}

xmlNode* insert_in_order(xmlNode* parent, xmlNode* node) {
    const schema::Positions order = order_of(parent);
    const int pos = order.position(order_key(node));
    if (pos < 0) return append_node(parent, node);
    // After the last sibling that the order places at or before this one; failing
    // that, before the first sibling it places after. Siblings the order does not
    // know (extensions, range markup) keep their places. Children that another writer
    // left out of order are put in order first: a position among them would mean
    // nothing, and the container would stay invalid.
    xmlNode* after = nullptr;
    xmlNode* before = nullptr;
    for (int pass = 0; pass < 2; ++pass) {
        after = before = nullptr;
        int last = -1;
        bool in_order = true;
        for (xmlNode* c = parent->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            const int cpos = order.position(order_key(c));
            if (cpos < 0) continue;
            if (cpos < last) in_order = false;
            last = cpos;
            if (cpos <= pos) after = c;
            else if (!before) before = c;
        }
        if (in_order || !sort_children(parent, order)) break;
    }
    if (after) return insert_after(after, node);
    if (before) return insert_before(before, node);
    // Nothing ordered around it: it opens the container, ahead of every element child.
    for (xmlNode* c = parent->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return insert_before(c, node);
    return append_node(parent, node);
}

xmlNode* get_or_insert(xmlNode* parent, const char* local) {
    xmlNode* found = child(parent, local);
    if (!found) return insert_in_order(parent, create(parent, local));
    // A caller that asks for a property child writes into the container: one that
    // another writer left out of order is put in order, so that the output is never
    // less valid than the input. (Containers of content, such as a paragraph, are
    // left as they are here: their children are mostly content the order does not know.)
    if (is_properties(parent)) sort_children(parent);
    return found;
}


namespace {

// The w:`local` that `owner` keeps inside a mc:AlternateContent in the place of its
// own properties (its first child), or null.
xmlNode* alternate_properties(const xmlNode* owner, const char* local) {
    const xmlNode* first = owner ? owner->children : nullptr;
    while (first && first->type != XML_ELEMENT_NODE) first = first->next;
    if (!first || !is_ns(first, ns::MC, "AlternateContent")) return nullptr;
    for (const xmlNode* branch = first->children; branch; branch = branch->next)
        if (branch->type == XML_ELEMENT_NODE)
            if (xmlNode* found = child(branch, local)) return found;
    return nullptr;
}

// Per thread: the containers handed out instead of a second block (children of a
// document of their own), and per document the paragraphs that were left.
struct Scratch {
    std::unique_ptr<xmlDoc, DocFree> holder;
    std::map<const xmlDoc*, std::set<const xmlNode*>> left;
    std::map<const xmlDoc*, std::vector<xmlNode*>> handed;
};
thread_local Scratch scratch;

}  // namespace

xmlNode* properties_for_reading(const xmlNode* owner, const char* local) {
    if (xmlNode* own = child(owner, local)) return own;
    return alternate_properties(owner, local);
}

xmlNode* properties_holder(const xmlNode* owner, const char* local) {
    if (xmlNode* own = child(owner, local)) return own;
    xmlNode* found = alternate_properties(owner, local);
    // Up from the container through its alternative to the mc:AlternateContent.
    return found && found->parent ? found->parent->parent : nullptr;
}

bool properties_writable(const xmlNode* owner, const char* local) {
    return child(owner, local) || !alternate_properties(owner, local);
}

xmlNode* properties_for_writing(xmlNode* owner, const char* local) {
    if (properties_writable(owner, local)) return get_or_insert(owner, local);
    if (!scratch.holder) {
        scratch.holder.reset(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
        xmlNode* root = xmlNewDocNode(scratch.holder.get(), nullptr, reinterpret_cast<const xmlChar*>("scratch"), nullptr);
        xmlDocSetRootElement(scratch.holder.get(), root);
        xmlNs* w = xmlNewNs(root, reinterpret_cast<const xmlChar*>(ns::W), reinterpret_cast<const xmlChar*>("w"));
        xmlSetNs(root, w);
    }
    xmlNode* root = xmlDocGetRootElement(scratch.holder.get());
    xmlNode* container = xmlNewDocNode(scratch.holder.get(), root->ns, reinterpret_cast<const xmlChar*>(local), nullptr);
    xmlAddChild(root, container);
    const xmlNode* paragraph = owner;
    while (paragraph && !is(paragraph, "p")) paragraph = paragraph->parent;
    scratch.left[owner->doc].insert(paragraph ? paragraph : owner);
    scratch.handed[owner->doc].push_back(container);
    return container;
}

int left_as_they_were(const xmlDoc* doc) {
    auto it = scratch.left.find(doc);
    return it == scratch.left.end() ? 0 : static_cast<int>(it->second.size());
}

void forget_left(const xmlDoc* doc) {
    scratch.left.erase(doc);
    auto it = scratch.handed.find(doc);
    if (it == scratch.handed.end()) return;
    for (xmlNode* n : it->second) {
        xmlUnlinkNode(n);
        xmlFreeNode(n);
    }
    scratch.handed.erase(it);
}

void canonical(const xmlNode* n, QByteArray& out) {
    if (n->type == XML_TEXT_NODE) {
        if (n->content) out += reinterpret_cast<const char*>(n->content);
        return;
    }
    if (n->type != XML_ELEMENT_NODE) return;
    out += '<';
    out += reinterpret_cast<const char*>(n->name);
    std::vector<QByteArray> attrs;
    for (const xmlAttr* a = n->properties; a; a = a->next) {
        xmlChar* raw = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(a));
        attrs.push_back(QByteArray(reinterpret_cast<const char*>(a->name)) + '=' + reinterpret_cast<const char*>(raw));
        xmlFree(raw);
    }
    std::sort(attrs.begin(), attrs.end());
    for (const QByteArray& a : attrs) out += ' ' + a;
    out += '>';
    for (const xmlNode* c = n->children; c; c = c->next) canonical(c, out);
    out += "</>";
}

xmlNode* replace_child(xmlNode* parent, const char* local) {
    remove_children(parent, local);
    return insert_in_order(parent, create(parent, local));
}

xmlNode* set_child_val(xmlNode* parent, const char* local, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    return set_child_val(parent, local, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

xmlNode* set_child_val(xmlNode* parent, const char* local, std::string_view utf8) {
    xmlNode* c = get_or_insert(parent, local);
    set_attr(c, "val", utf8);
    return c;
}

PropertyWriter::PropertyWriter(xmlNode* container) : PropertyWriter(container, order_of(container)) {}

PropertyWriter::PropertyWriter(xmlNode* container, const schema::Positions& order) : n_(container), order_(order) {
    // New children take the container's own namespace when it is a prefixed w: one,
    // as create() would give them.
    if (n_->type == XML_ELEMENT_NODE && in_w(n_) && n_->ns->prefix) w_ = n_->ns;
    if (order_.ordered()) list_children();
}

// Lists the element children with their positions, putting them in schema order first
// when another writer left them out of it.
void PropertyWriter::list_children() {
    for (int pass = 0; pass < 2; ++pass) {
        count_ = 0;
        listed_ = true;
        int last = -1;
        bool in_order = true;
        for (xmlNode* c = n_->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            // A child in the container's own namespace object is a w: element without a
            // comparison of namespace names.
            const bool w = (w_ && c->ns == w_) || in_w(c);
            const int pos = order_.position(w ? std::string_view(C(c->name)) : order_key(c));
            if (pos >= 0) {
                if (pos < last) in_order = false;
                last = pos;
            }
            if (count_ == LISTED_MAX) listed_ = false;
            if (listed_) children_[count_++] = Child{c, pos, w};
        }
        if (in_order || !sort_children(n_, order_)) return;
    }
}

int PropertyWriter::find_listed(const char* local) const {
    for (int i = 0; i < count_; ++i) {
        const Child& c = children_[i];
        if (c.w && c.node->name[0] == static_cast<xmlChar>(local[0]) && std::strcmp(C(c.node->name), local) == 0)
            return i;
    }
    return -1;
}

xmlNode* PropertyWriter::find(const char* local) const {
    if (!listed_) return child(n_, local);
    const int i = find_listed(local);
    return i < 0 ? nullptr : children_[i].node;
}

xmlNode* PropertyWriter::new_child(const char* local) {
    return w_ ? new_element(n_->doc, w_, local) : create(n_, local);
}

xmlNode* PropertyWriter::get_or_insert(const char* local) {
    if (!listed_) {
        if (xmlNode* found = child(n_, local)) return found;
        return place_unlisted(create(n_, local));
    }
    if (const int i = find_listed(local); i >= 0) return children_[i].node;
    return place(new_child(local), order_.position(local));
}

xmlNode* PropertyWriter::set_child_val(const char* local, std::string_view utf8) {
    xmlNode* c = get_or_insert(local);
    set_attr(c, "val", utf8);
    return c;
}

int PropertyWriter::remove(const char* local) {
    if (!listed_) return remove_children(n_, local);
    int removed = 0;
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
        const Child& c = children_[i];
        if (c.w && c.node->name[0] == static_cast<xmlChar>(local[0]) && std::strcmp(C(c.node->name), local) == 0) {
            xml::remove(c.node);
            ++removed;
        } else {
            children_[kept++] = c;
        }
    }
    count_ = kept;
    return removed;
}

xmlNode* PropertyWriter::sole_in_place(const char* local) const {
    if (!listed_ || !w_) return nullptr;
    int k = -1;
    for (int i = 0; i < count_; ++i) {
        const Child& c = children_[i];
        if (!c.w || c.node->name[0] != static_cast<xmlChar>(local[0]) || std::strcmp(C(c.node->name), local) != 0)
            continue;
        if (k >= 0) return nullptr;  // more than one
        k = i;
    }
    if (k < 0) return nullptr;
    xmlNode* node = children_[k].node;
    if (node->ns != w_) return nullptr;
    // Where place() would put a new one once this one is gone.
    const int position = children_[k].position;
    if (position < 0) return n_->last == node ? node : nullptr;
    int after = -1;
    int before = -1;
    for (int i = 0; i < count_; ++i) {
        const int p = children_[i].position;
        if (i == k || p < 0) continue;
        if (p <= position) after = i;
        else if (before < 0) before = i;
    }
    if (after >= 0) return children_[after].node->next == node ? node : nullptr;
    if (before >= 0) return children_[before].node->prev == node ? node : nullptr;
    if (count_ > 1) return node->next == children_[k == 0 ? 1 : 0].node ? node : nullptr;
    return n_->last == node ? node : nullptr;
}

xmlNode* PropertyWriter::replace_child(const char* local) {
    if (!listed_) {
        remove_children(n_, local);
        return place_unlisted(create(n_, local));
    }
    remove(local);
    return place(new_child(local), order_.position(local));
}

// As insert_in_order, from the list: after the last listed child that the order places
// at or before `position`; failing that, before the first it places after; failing
// that, ahead of every element child. A child the order does not know goes last.
xmlNode* PropertyWriter::place(xmlNode* node, int position) {
    int at = count_;  // where the new child stands in the list
    if (position < 0) {
        append_node(n_, node);
    } else {
        int after = -1;
        int before = -1;
        for (int i = 0; i < count_; ++i) {
            const int p = children_[i].position;
            if (p < 0) continue;
            if (p <= position) after = i;
            else if (before < 0) before = i;
        }
        if (after >= 0) {
            insert_after(children_[after].node, node);
            at = after + 1;
        } else if (before >= 0) {
            insert_before(children_[before].node, node);
            at = before;
        } else if (count_ > 0) {
            insert_before(children_[0].node, node);
            at = 0;
        } else {
            append_node(n_, node);
            at = 0;
        }
    }
    if (count_ == LISTED_MAX) {
        listed_ = false;
        return node;
    }
    for (int i = count_; i > at; --i) children_[i] = children_[i - 1];
    children_[at] = Child{node, position, true};
    ++count_;
    return node;
}

// As insert_in_order, in one pass: for a container whose children were too many to
// list. Should another writer have disturbed the order since it was opened,
// insert_in_order puts it right first.
xmlNode* PropertyWriter::place_unlisted(xmlNode* node) {
    const int pos = order_.position(order_key(node));
    if (pos < 0) return append_node(n_, node);
    xmlNode* after = nullptr;
    xmlNode* before = nullptr;
    int last = -1;
    for (xmlNode* c = n_->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        const int cpos = order_.position(order_key(c));
        if (cpos < 0) continue;
        if (cpos < last) return insert_in_order(n_, node);
        last = cpos;
        if (cpos <= pos) after = c;
        else if (!before) before = c;
    }
    if (after) return insert_after(after, node);
    if (before) return insert_before(before, node);
    for (xmlNode* c = n_->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return insert_before(c, node);
    return append_node(n_, node);
}

void remove(xmlNode* n) {
    if (!n) return;
    structure_changed(n->parent, n, false);
    xmlUnlinkNode(n);
    xmlFreeNode(n);
}

int remove_children(xmlNode* parent, const char* local) {
    int count = 0;
    for (xmlNode* c : children(parent, local)) {
        remove(c);
        ++count;
    }
    return count;
}

xmlNode* deep_copy(const xmlNode* n, xmlDoc* target) {
    return xmlDocCopyNode(const_cast<xmlNode*>(n), target, 1);
}

std::vector<xmlNode*> parse_fragment(const xmlNode* context, std::string_view fragment) {
    static const std::string open =
        "<fenmarq-fragment " + ns::declarations({"w", "r", "wp", "a", "pic", "mc", "w14", "v", "o", "m", "wps"}) + ">";
    std::string text = open;
    text.append(fragment);
    text += "</fenmarq-fragment>";
    // The fragment is built into a part, so an undeclared prefix would corrupt it.
    std::unique_ptr<xmlDoc, DocFree> tmp(parse_safely(text.data(), text.size(), QStringLiteral("XML 片段"), true));
    std::vector<xmlNode*> out;
    xmlDoc* target = context->doc;
    for (xmlNode* c = xmlDocGetRootElement(tmp.get())->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        xmlNode* copy = xmlDocCopyNode(c, target, 1);
        // Namespaces are reconciled against the target when the node is inserted.
        out.push_back(copy);
    }
    return out;
}

xmlNode* parse_element(const xmlNode* context, std::string_view fragment) {
    auto nodes = parse_fragment(context, fragment);
    if (nodes.size() != 1) {
        for (xmlNode* n : nodes) xmlFreeNode(n);
        throw XmlError(QStringLiteral("XML 片段应当只含一个元素"));
    }
    return nodes.front();
}

QString serialize(const xmlNode* n) {
    xmlBufferPtr buf = xmlBufferCreate();
    xmlNodeDump(buf, n->doc, const_cast<xmlNode*>(n), 0, 0);
    QString out = QString::fromUtf8(C(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    return out;
}

// ---- parts ---------------------------------------------------------------------------

namespace {

// What the parser callbacks below note while a part is parsed.
struct ParseState {
    bool doctype = false;
    std::uint64_t* item_budget = nullptr;  // elements and attributes still allowed
    bool over_budget = false;
};

// A document type declaration is refused outright: WordprocessingML parts never carry
// one, and it is the door to entity expansion and external entities.
void refuse_doctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    static_cast<ParseState*>(ctxt->_private)->doctype = true;
    xmlStopParser(ctxt);
}

// Counts each element and its attributes against the budget before the tree gets them:
// a node costs a hundred bytes and more, whatever the few bytes of markup it came from.
void counted_start_element(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                           int nb_namespaces, const xmlChar** namespaces, int nb_attributes, int nb_defaulted,
                           const xmlChar** attributes) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    auto* state = static_cast<ParseState*>(ctxt->_private);
    const std::uint64_t cost = 1 + static_cast<std::uint64_t>(nb_attributes > 0 ? nb_attributes : 0);
    if (*state->item_budget < cost) {
        state->over_budget = true;
        xmlStopParser(ctxt);
        return;
    }
    *state->item_budget -= cost;
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, nb_namespaces, namespaces, nb_attributes, nb_defaulted,
                          attributes);
}

// Parses safely (see parse_part). With `require_namespaces`, a prefix that no
// declaration binds is an error too.
xmlDoc* parse_safely(const char* data, size_t size, const QString& where, bool require_namespaces,
                     std::uint64_t* item_budget) {
    if (size > static_cast<size_t>(INT32_MAX))
        throw XmlError(QStringLiteral("%1 过大，无法解析").arg(where));
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) throw XmlError(QStringLiteral("无法解析 %1：内存不足").arg(where));
    ParseState state;
    state.item_budget = item_budget;
    ctxt->_private = &state;
    ctxt->sax->internalSubset = refuse_doctype;
    if (item_budget) ctxt->sax->startElementNs = counted_start_element;
    // No network, no DTD loading, no entity substitution, parser messages quiet.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDoc* doc = xmlCtxtReadMemory(ctxt, data, static_cast<int>(size), nullptr, nullptr, options);
    if (state.over_budget) {
        if (doc) xmlFreeDoc(doc);
        xmlFreeParserCtxt(ctxt);
        throw PartTooLargeError(
            QStringLiteral("%1 所在的文档内容过多（XML 元素和属性超出可处理的上限），可能是恶意构造的文件").arg(where));
    }
    if (state.doctype) {
        if (doc) xmlFreeDoc(doc);
        xmlFreeParserCtxt(ctxt);
        throw XmlError(QStringLiteral("%1 含有文档类型声明（DOCTYPE），出于安全原因拒绝读取").arg(where));
    }
    QString detail;
    if (!doc || !ctxt->wellFormed || (require_namespaces && !ctxt->nsWellFormed)) {
        const xmlError* err = xmlCtxtGetLastError(ctxt);
        if (err && err->message)
            detail = QStringLiteral("第 %1 行：%2").arg(err->line).arg(QString::fromUtf8(err->message).trimmed());
        if (doc) xmlFreeDoc(doc);
        xmlFreeParserCtxt(ctxt);
        throw XmlError(QStringLiteral("%1 不是格式正确的 XML（%2）").arg(where, detail));
    }
    xmlFreeParserCtxt(ctxt);
    if (doc->intSubset || doc->extSubset) {
        xmlFreeDoc(doc);
        throw XmlError(QStringLiteral("%1 含有文档类型声明（DOCTYPE），出于安全原因拒绝读取").arg(where));
    }
    if (!xmlDocGetRootElement(doc)) {
        xmlFreeDoc(doc);
        throw XmlError(QStringLiteral("%1 没有根元素").arg(where));
    }
    return doc;
}

}  // namespace

xmlDoc* parse_part(const char* data, size_t size, const QString& where, std::uint64_t* item_budget) {
    // libxml2 asks programs that parse on several threads to set it up once first.
    static std::once_flag init;
    std::call_once(init, xmlInitParser);
    return parse_safely(data, size, where, false, item_budget);
}

namespace {

int append_to_pieces(void* context, const char* data, int length) {
    auto* out = static_cast<SerializedPart*>(context);
    std::size_t left = static_cast<std::size_t>(length);
    while (left > 0) {
        // The first piece grows as needed; a full one is followed by one of full size.
        if (out->pieces.empty() || out->pieces.back().size() == SerializedPart::PIECE) {
            out->pieces.emplace_back();
            if (out->pieces.size() > 1) out->pieces.back().reserve(SerializedPart::PIECE);
        }
        std::string& piece = out->pieces.back();
        const std::size_t n = std::min(left, SerializedPart::PIECE - piece.size());
        piece.append(data, n);
        data += n;
        left -= n;
    }
    out->size += static_cast<std::size_t>(length);
    return length;
}

}  // namespace

bool SerializedPart::equals(std::string_view whole) const {
    if (whole.size() != size) return false;
    for (const std::string& piece : pieces) {
        if (whole.substr(0, piece.size()) != piece) return false;
        whole.remove_prefix(piece.size());
    }
    return true;
}

namespace {

// Whether `c` must be escaped: in text <, >, & and carriage return; in an attribute
// value quotes, line feeds and tabs too.
constexpr bool special(unsigned char c, bool in_attribute) {
    return c == '<' || c == '>' || c == '&' || c == '\r' || (in_attribute && (c == '"' || c == '\n' || c == '\t'));
}

// The first byte in [p, end) that special() names, or end.
const char* next_special(const char* p, const char* end, bool in_attribute) {
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), amp = _mm_set1_epi8('&'), cr = _mm_set1_epi8('\r');
    const __m128i quot = _mm_set1_epi8('"'), lf = _mm_set1_epi8('\n'), tab = _mm_set1_epi8('\t');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt)),
                                   _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, cr)));
        if (in_attribute)
            hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, quot),
                                                 _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, tab))));
        if (const int mask = _mm_movemask_epi8(hit)) return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; p < end; ++p)
        if (special(static_cast<unsigned char>(*p), in_attribute)) return p;
    return end;
}

// Gathers small writes and hands them to append_to_pieces in large blocks.
class PieceWriter {
public:
    explicit PieceWriter(SerializedPart& out) : out_(out), buf_(new char[BLOCK]) {}
    void put(const char* data, std::size_t n) {
        if (n > BLOCK - len_) {
            flush();
            if (n > BLOCK) {
                for (std::size_t at = 0; at < n; at += BLOCK)
                    append_to_pieces(&out_, data + at, static_cast<int>(std::min(BLOCK, n - at)));
                return;
            }
        }
        std::memcpy(buf_.get() + len_, data, n);
        len_ += n;
    }
    void put(std::string_view s) { put(s.data(), s.size()); }
    void put(const xmlChar* s) { put(sv(s)); }
    void put(char c) {
        if (len_ == BLOCK) flush();
        buf_[len_++] = c;
    }
    // Text content: <, >, & and carriage return escaped, everything else as it is held;
    // in an attribute value also quotes, tabs and line ends. Nearly all text holds none
    // of these: sixteen bytes at a time are checked for one, and copied when clean.
    void escaped(const xmlChar* s, bool in_attribute) {
        const char* p = C(s);
        const char* const end = p + std::strlen(p);
        const char* run = p;
        while (p < end) {
            p = next_special(p, end, in_attribute);
            if (p == end) break;
            const char* entity;
            switch (*p) {
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '&': entity = "&amp;"; break;
            case '\r': entity = "&#13;"; break;
            case '"': entity = "&quot;"; break;
            case '\n': entity = "&#10;"; break;
            default: entity = "&#9;"; break;  // '\t'
            }
            put(run, static_cast<std::size_t>(p - run));
            put(std::string_view(entity));
            run = ++p;
        }
        put(run, static_cast<std::size_t>(end - run));
    }
    void text(const xmlChar* s) { escaped(s, false); }
    void attribute(const xmlChar* s) { escaped(s, true); }
    void flush() {
        if (len_ > 0) append_to_pieces(&out_, buf_.get(), static_cast<int>(len_));
        len_ = 0;
    }

private:
    static constexpr std::size_t BLOCK = 64 * 1024;
    SerializedPart& out_;
    std::unique_ptr<char[]> buf_;
    std::size_t len_ = 0;
};

bool has_quote(const xmlChar* s) { return s && std::strchr(C(s), '"'); }

void put_qname(PieceWriter& w, const xmlNode* n) {
    if (n->ns && n->ns->prefix) {
        w.put(n->ns->prefix);
        w.put(':');
    }
    w.put(n->name);
}

// Writes an element's start tag: name, namespace declarations, attributes. False when
// it holds something written here would not match libxml2 (nothing is written then
// that matters: the caller starts again with libxml2).
bool put_start_tag(PieceWriter& w, const xmlNode* n) {
    w.put('<');
    put_qname(w, n);
    for (const xmlNs* d = n->nsDef; d; d = d->next) {
        if (d->type != XML_NAMESPACE_DECL || !d->href) continue;
        if (d->prefix && std::strcmp(C(d->prefix), "xml") == 0) continue;
        if (has_quote(d->href)) return false;
        if (d->prefix) {
            w.put(std::string_view(" xmlns:"));
            w.put(d->prefix);
        } else {
            w.put(std::string_view(" xmlns"));
        }
        w.put(std::string_view("=\""));
        w.put(d->href);
        w.put('"');
    }
    for (const xmlAttr* a = n->properties; a; a = a->next) {
        if (a->type != XML_ATTRIBUTE_NODE) return false;
        w.put(' ');
        if (a->ns && a->ns->prefix) {
            w.put(a->ns->prefix);
            w.put(':');
        }
        w.put(a->name);
        w.put(std::string_view("=\""));
        for (const xmlNode* t = a->children; t; t = t->next) {
            if (t->type != XML_TEXT_NODE) return false;
            if (t->content) w.attribute(t->content);
        }
        w.put('"');
    }
    return true;
}

// Writes a part the way libxml2 writes a document that declares UTF-8 (no
// indentation, empty elements closed as "<x/>", the escaping of xmlsave.c), several
// times faster: libxml2 passes every name and piece of text through its buffer
// functions one call at a time. Returns false, having written part of it, for
// anything this writer does not cover (another encoding, CDATA, entity references,
// document type nodes, a quote in a namespace name); the caller then lets libxml2
// write the part.
bool write_part(xmlDoc* doc, SerializedPart& out) {
    if (!doc->encoding || std::strcmp(C(doc->encoding), "UTF-8") != 0) return false;
    if (has_quote(doc->version)) return false;
    PieceWriter w(out);
    w.put(std::string_view("<?xml version=\""));
    w.put(doc->version ? sv(doc->version) : std::string_view("1.0"));
    w.put(std::string_view("\" encoding=\"UTF-8\""));
    if (doc->standalone == 0) w.put(std::string_view(" standalone=\"no\""));
    else if (doc->standalone == 1) w.put(std::string_view(" standalone=\"yes\""));
    w.put(std::string_view("?>\n"));
    for (const xmlNode* top = doc->children; top; top = top->next) {
        const xmlNode* n = top;
        while (true) {
            bool descend = false;
            switch (n->type) {
            case XML_ELEMENT_NODE:
                if (!put_start_tag(w, n)) return false;
                if (n->children) {
                    w.put('>');
                    descend = true;
                } else {
                    w.put(std::string_view("/>"));
                }
                break;
            case XML_TEXT_NODE:
                if (n->name == xmlStringTextNoenc) return false;
                if (n->content) w.text(n->content);
                break;
            case XML_COMMENT_NODE:
                if (n->content) {
                    w.put(std::string_view("<!--"));
                    w.put(n->content);
                    w.put(std::string_view("-->"));
                }
                break;
            default: return false;
            }
            if (descend) {
                n = n->children;
                continue;
            }
            // Close the elements whose last child this was.
            while (n != top && !n->next) {
                n = n->parent;
                w.put(std::string_view("</"));
                put_qname(w, n);
                w.put('>');
            }
            if (n == top) break;
            n = n->next;
        }
        w.put('\n');
    }
    w.flush();
    return true;
}

}  // namespace

SerializedPart serialize_part_in_pieces(xmlDoc* doc) {
    SerializedPart out;
    if (write_part(doc, out)) return out;
    out = SerializedPart{};
    // Word writes standalone="yes"; keep whatever the part declared.
    xmlSaveCtxtPtr save = xmlSaveToIO(append_to_pieces, nullptr, &out, "UTF-8", XML_SAVE_AS_XML);
    if (!save) throw XmlError(QStringLiteral("无法写出 XML 部件"));
    const long written = xmlSaveDoc(save, doc);
    if (xmlSaveClose(save) < 0 || written < 0) throw XmlError(QStringLiteral("无法写出 XML 部件"));
    return out;
}

std::string serialize_part(xmlDoc* doc) {
    const SerializedPart part = serialize_part_in_pieces(doc);
    if (part.pieces.size() == 1) return part.pieces.front();
    std::string out;
    out.reserve(part.size);
    for (const std::string& piece : part.pieces) out += piece;
    return out;
}

}  // namespace docx::xml
