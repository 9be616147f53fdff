// XML helpers over libxml2 trees of WordprocessingML parts.
//
// Names given as `const char* local` are local names in the WordprocessingML main
// namespace (w:). Elements of other namespaces are never matched by these helpers.
// New property children go to their schema position (see schema.h), never blindly
// to the end of their parent.
#pragma once

#include "docx/namespaces.h"
#include "docx/schema.h"

#include <QByteArray>
#include <QString>
#include <libxml/tree.h>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <optional>
#include <string>
#include <string_view>
#include <vector>


namespace docx::xml {

// ---- reading -----------------------------------------------------------------

// True when `n` is an element named w:`local`.
bool is(const xmlNode* n, const char* local);
// True when `n` is an element in namespace `ns_uri` with the given local name.
bool is_ns(const xmlNode* n, const char* ns_uri, const char* local);
// Local name of an element ("" for non-elements).
std::string_view local_name(const xmlNode* n);

// The first child element w:`local`, or null.
xmlNode* child(const xmlNode* parent, const char* local);
// All child elements w:`local`, in order.
std::vector<xmlNode*> children(const xmlNode* parent, const char* local);
// All child elements of any name, in order.
std::vector<xmlNode*> element_children(const xmlNode* parent);
// All descendant elements w:`local` (not `root` itself), in document order.
std::vector<xmlNode*> descendants(const xmlNode* root, const char* local);
// True when some descendant of `root` (not `root` itself) is w:`local`.
bool has_descendant(const xmlNode* root, const char* local);

namespace detail {
// Visits the descendant elements of `root` in document order, entering an element's
// children only when `enter` says so; stops when `visit` returns false.
template <typename F, typename Enter>
void walk_elements(const xmlNode* root, F&& visit, Enter&& enter) {
    if (!root) return;
    const xmlNode* n = root->children;
    while (n) {
        if (n->type == XML_ELEMENT_NODE) {
            if (!visit(const_cast<xmlNode*>(n))) return;
            if (n->children && enter(n)) {
                n = n->children;
                continue;
            }
        }
        while (n && !n->next) {
            n = n->parent;
            if (n == root) return;
        }
        if (n) n = n->next;
    }
}
}  // namespace detail

// Visits every descendant element of `root` in document order; stops when `visit` returns false.
template <typename F>
void walk(const xmlNode* root, F&& visit) {
    detail::walk_elements(root, visit, [](const xmlNode*) { return true; });
}

// Like walk, but does not descend into property elements (w:pPr, w:rPr, w:tblPr,
// w:sectPr and every other WordprocessingML element whose name ends in "Pr" or "PrEx"):
// they hold settings only, never runs, fields or pictures. The property elements
// themselves are visited.
bool is_properties(const xmlNode* n);
template <typename F>
void walk_content(const xmlNode* root, F&& visit) {
    detail::walk_elements(root, visit, [](const xmlNode* n) { return !is_properties(n); });
}

// The attribute w:`local`, if present.
std::optional<QString> attr(const xmlNode* n, const char* local);
// The attribute w:`local`, or `fallback` when absent.
QString attr_or(const xmlNode* n, const char* local, const QString& fallback = {});
// An attribute in any namespace (ns_uri null: no namespace).
std::optional<QString> attr_ns(const xmlNode* n, const char* ns_uri, const char* local);
// The attribute w:`local` read as a whole number, if present and numeric.
std::optional<int> int_attr(const xmlNode* n, const char* local);
// The w:val attribute of the child w:`local` of `parent`, if that child exists.
std::optional<QString> child_val(const xmlNode* parent, const char* local);

// An on/off property element (CT_OnOff): absent → nullopt; present without w:val, or
// with "true"/"1"/"on" → true; "false"/"0"/"off" → false.
std::optional<bool> on_off(const xmlNode* parent, const char* local);

// Concatenated text of all text nodes below `n`.
QString text_content(const xmlNode* n);
// The same text appended to `out` as UTF-8, as the file holds it: nothing is decoded,
// which lets a caller gather the text of many elements and decode it once.
void append_text_content(const xmlNode* n, std::string& out);
// UTF-8 text as a QString: what QString::fromUtf8 gives, decoded in one tight loop for
// text a parsed part holds (well-formed UTF-8; anything else goes to Qt's decoder).
QString decode(std::string_view utf8);

// ---- writing -----------------------------------------------------------------

// Sets w:`local` on `n` (nothing changes when it already holds that value).
void set_attr(xmlNode* n, const char* local, const QString& value);
// The same with the value as UTF-8, for writers that set many values.
void set_attr(xmlNode* n, const char* local, std::string_view utf8);
// The same with a whole number, written in decimal.
void set_int_attr(xmlNode* n, const char* local, long long value);
// Sets an attribute in namespace `ns_uri` (null: no namespace); the namespace is
// declared on the part's root element when it is not yet in scope.
void set_attr_ns(xmlNode* n, const char* ns_uri, const char* local, const QString& value);
// Removes w:`local` from `n` (nothing when absent).
void remove_attr(xmlNode* n, const char* local);
// True when `n` is a prefixed w: element without children or namespace declarations
// whose attributes are exactly `values` (local name, value), in that order, each in
// `n`'s own namespace: what setting them one by one on a new element gives.
bool has_exactly(const xmlNode* n, std::initializer_list<std::pair<const char*, std::string_view>> values);

// A new, unlinked element w:`local` belonging to the document of `context`.
xmlNode* create(const xmlNode* context, const char* local);
// A new, unlinked element w:`local` belonging to `doc`.
xmlNode* create(xmlDoc* doc, const char* local);
// Creates w:`local` and appends it as the last child of `parent`.
xmlNode* append(xmlNode* parent, const char* local);
// Appends `node` as the last child of `parent`; a node already in the tree is moved.
xmlNode* append_node(xmlNode* parent, xmlNode* node);
// Inserts `node` before / after `ref` (a node already in a tree); a node already in
// the tree is moved.
xmlNode* insert_before(xmlNode* ref, xmlNode* node);
xmlNode* insert_after(xmlNode* ref, xmlNode* node);
// Inserts an unlinked node as the first child of `parent`.
xmlNode* prepend_node(xmlNode* parent, xmlNode* node);

// The child w:`local` of `parent`; created at its schema position when absent. A
// property container (w:pPr, w:rPr, w:sectPr, …) is put in schema order first.
xmlNode* get_or_insert(xmlNode* parent, const char* local);
// The property container w:`local` (w:pPr, w:rPr) of a paragraph or run, for writing:
// get_or_insert, unless the element keeps its own inside mc:AlternateContent (one
// block per alternative, as other writers do for newer features). A second block
// beside those would make the document one a word processor refuses, so the writer
// then gets a container that belongs to no document: what is written there is
// dropped, the element stays as it was, and left_as_they_were() counts it.
xmlNode* properties_for_writing(xmlNode* owner, const char* local);
// The property container w:`local` of a paragraph or run, for reading: its own, or
// the first alternative's when it keeps them inside mc:AlternateContent; null when none.
xmlNode* properties_for_reading(const xmlNode* owner, const char* local);
// What holds the properties of a paragraph or run (its own w:`local`, or the
// mc:AlternateContent that keeps them), after which its content starts; null when none.
xmlNode* properties_holder(const xmlNode* owner, const char* local);
// Whether properties_for_writing(owner, local) gives the element's own container.
bool properties_writable(const xmlNode* owner, const char* local);
// The paragraphs (a run counts as its paragraph) of `doc` that kept their properties
// because they stand inside mc:AlternateContent.
int left_as_they_were(const xmlDoc* doc);
// Forgets what properties_for_writing handed out for `doc` (when it is freed).
void forget_left(const xmlDoc* doc);

// Places an unlinked element at its schema position among the children of `parent`
// (after the last sibling that the schema orders before it), putting the children
// in schema order first when another writer left them out of it. Returns `node`.
xmlNode* insert_in_order(xmlNode* parent, xmlNode* node);
// Puts the children of `parent` in schema order when another writer left them out of
// it (a stable sort of the children the order knows; every other child keeps its
// place, nothing is added or dropped). Returns whether anything moved. get_or_insert
// and insert_in_order do this before they place a child, so callers rarely need it.
bool sort_children(xmlNode* parent);
// Removes every child w:`local` of `parent`, then inserts a new one at its schema
// position and returns it.
xmlNode* replace_child(xmlNode* parent, const char* local);
// Sets w:val on the child w:`local` (created at its schema position when absent).
xmlNode* set_child_val(xmlNode* parent, const char* local, const QString& value);
xmlNode* set_child_val(xmlNode* parent, const char* local, std::string_view utf8);

// A property container (w:pPr, w:rPr, w:tcPr, …) opened for several writes: put in
// schema order once when opened, then each child found, or placed at its schema
// position, without checking the order again. A step that writes several properties
// into every paragraph or run searches each container once this way; the result is the
// same as writing each property with get_or_insert, set_child_val and replace_child.
//
// The writer lists the container's element children with their schema positions when
// it is opened and keeps that list as it adds and removes children, so that finding or
// placing a child reads no name's position again. While a writer is open, the
// container's children are added and removed through it alone (their attributes and
// their own children may be changed freely); a writer is opened for a few writes and
// closed again.
class PropertyWriter {
public:
    // `container` must not be null.
    explicit PropertyWriter(xmlNode* container);
    // The same for a container the caller knows to be the w: element `local`, with
    // `order` = schema::Positions(local): a step that opens thousands of containers of
    // one kind looks their order up once.
    PropertyWriter(xmlNode* container, const schema::Positions& order);
    xmlNode* element() const { return n_; }
    // The first child w:`local`, or null.
    xmlNode* find(const char* local) const;
    // The child w:`local`; created at its schema position when absent.
    xmlNode* get_or_insert(const char* local);
    // Sets w:val on the child w:`local` (created at its schema position when absent).
    xmlNode* set_child_val(const char* local, std::string_view utf8);
    // Removes every child w:`local`, then inserts a new one at its schema position.
    xmlNode* replace_child(const char* local);
    // Removes every child w:`local`; returns how many were removed.
    int remove(const char* local);
    // The child w:`local` when it is the only one and stands exactly where
    // replace_child(local) would put a new one, in the namespace a new one would take;
    // null otherwise (and whenever the writer cannot tell). A caller that finds it
    // holding exactly what it would write may leave it: the tree is the same either way.
    xmlNode* sole_in_place(const char* local) const;

private:
    // An element child: its schema position (-1 when the order does not know it) and
    // whether it is a w: element (compared by name only then).
    struct Child {
        xmlNode* node;
        int position;
        bool w;
    };
    static constexpr int LISTED_MAX = 24;
    void list_children();
    xmlNode* new_child(const char* local);
    xmlNode* place(xmlNode* node, int position);
    xmlNode* place_unlisted(xmlNode* node);
    int find_listed(const char* local) const;
    xmlNode* n_;
    schema::Positions order_;
    xmlNs* w_ = nullptr;  // the container's own prefixed w: namespace, if it has one
    // The element children in document order while `listed_`; a container with more
    // element children than fit is written the plain way.
    bool listed_ = false;
    int count_ = 0;
    Child children_[LISTED_MAX];
};

// A number that changes whenever the add and remove operations below add, move or
// remove a child of w:body, or an element that is or holds a w:sectPr, or add or move
// an element that is or holds a field's structure (w:fldChar, w:instrText,
// w:fldSimple), in `doc`: the body's paragraphs, its sections and the places of its
// fields can change only then, so a caller may keep what it read of them until the
// number moves. (A field removed does not move it.) Kept in the document's
// application field (xmlDoc::_private), which nothing else uses.
std::uintptr_t body_version(const xmlDoc* doc);
// A number that changes whenever these operations add, move or remove an element that
// is or holds a w:sectPr in `doc`: the section breaks can change only then (and when
// the body's last child changes, which decides whether the body ends in its own
// w:sectPr; callers check that themselves). It may move at other times too.
std::uintptr_t sections_version(const xmlDoc* doc);

// Appends to `out` a text that is equal for two nodes exactly when they say the same:
// names, attributes in a fixed order, text and children; prefixes do not count.
void canonical(const xmlNode* n, QByteArray& out);

// Unlinks and frees `n` with its subtree.
void remove(xmlNode* n);
// Removes every child w:`local` of `parent`; returns how many were removed.
int remove_children(xmlNode* parent, const char* local);

// A deep copy of `n` (with its subtree), unlinked, owned by `target` (which may be
// another part or another document). Namespaces it uses are declared on the copy
// and folded into the enclosing scope when the copy is inserted with the helpers above.
xmlNode* deep_copy(const xmlNode* n, xmlDoc* target);

// Builds elements from a WordprocessingML fragment (one or more elements). Prefixes
// w, r, wp, a, pic, mc, w14, v, o, m and wps may be used without declaring them.
// The nodes are unlinked and owned by the document of `context`. Throws XmlError.
std::vector<xmlNode*> parse_fragment(const xmlNode* context, std::string_view fragment);
// As above, for a fragment holding exactly one element.
xmlNode* parse_element(const xmlNode* context, std::string_view fragment);

// The markup of `n` and its subtree.
QString serialize(const xmlNode* n);

// ---- parts -------------------------------------------------------------------

// Parses a part safely: no network, no DTD, no entity expansion; a document type
// declaration is refused. `where` names the part in error messages. Throws XmlError.
// With `item_budget`, every element and attribute read is taken from it; a part that
// needs more than is left is refused (PartTooLargeError), so that the trees of one
// document stay within a memory budget whatever their markup.
xmlDoc* parse_part(const char* data, size_t size, const QString& where, std::uint64_t* item_budget = nullptr);
// Serializes a parsed part with its XML declaration (UTF-8).
std::string serialize_part(xmlDoc* doc);

// A serialized part held in pieces of at most PIECE bytes: a large part is written
// without being copied as it grows or held twice, and its pieces go to the ZIP writer
// as they are.
struct SerializedPart {
    static constexpr std::size_t PIECE = std::size_t{1} << 20;
    std::vector<std::string> pieces;
    std::size_t size = 0;
    // Whether the serialization is exactly `whole`.
    bool equals(std::string_view whole) const;
};
// Serializes a parsed part with its XML declaration (UTF-8), as serialize_part.
SerializedPart serialize_part_in_pieces(xmlDoc* doc);

// Owns a libxml2 document.
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

}  // namespace docx::xml
