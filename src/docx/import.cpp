/*
 * Copies the body of one document, or a single part, into another and brings along what the copied
 * content refers to: parts, styles, numbering, notes, comments and bookmarks. append_body plans
 * the bookmark renames, copies the body's children and hands them to fix, which rewrites
 * references and calls the mapping methods; these copy more content and may run fix on it in turn.
 * That recursion ends because new ids and part names are recorded before the descent.
 * Importer::State keeps the target's counters and names across imports, while Ctx remembers what
 * one source has been mapped to.
 */
#include "docx/import.h"

#include "docx/effective_style.h"
#include "docx/errors.h"
#include "docx/xml.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <vector>

namespace docx {

namespace {

const char* const O_NS = ns::O;
const char* const REL_NS = ns::PACKAGE_RELATIONSHIPS;
const char* const REL_FOOTNOTES = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes";
const char* const REL_ENDNOTES = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/endnotes";
const char* const REL_COMMENTS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments";
const char* const CT_FOOTNOTES = "application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml";
const char* const CT_ENDNOTES = "application/vnd.openxmlformats-officedocument.wordprocessingml.endnotes+xml";
const char* const CT_COMMENTS = "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml";
const char* const CT_NUMBERING = "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml";


const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// Compares the namespace URI and not the prefix, since a document may bind any prefix to it. An
// element or attribute without a namespace gives false.
bool ns_is(const xmlNs* ns, const char* uri) { return ns && ns->href && std::strcmp(C(ns->href), uri) == 0; }

// Inserts a _rels folder before the file name and adds .rels after it: "word/charts/chart1.xml"
// gives "word/charts/_rels/chart1.xml.rels". Without a slash, lastIndexOf gives -1, mid(0) is the
// whole name, and "a.xml" gives "_rels/a.xml.rels".
QString rels_name(const QString& source) {
    const int slash = source.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : source.left(slash + 1);
    return folder + QStringLiteral("_rels/") + source.mid(slash + 1) + QStringLiteral(".rels");
}

// Escapes the ampersand, both angle brackets and the double quote. That covers the two uses below:
// values placed between double quotes in relationship XML, and text given to xmlNodeSetContent,
// which reads entity references in its argument.
QString xml_escape(const QString& s) { return s.toHtmlEscaped(); }

// The part that the main part relates to with `type`, or "".
QString related_part(const Document& doc, const char* type) {
    const Package& pkg = doc.package();
    for (const Relationship& r : pkg.relationships_of_type(doc.main_part(), QString::fromLatin1(type))) {
        // An external relationship names something outside the package, so it cannot lead to a
        // part. Of the internal ones, the first whose part exists is taken.
        if (r.external) continue;
        const QString part = pkg.resolve_target(doc.main_part(), r.target);
        if (pkg.has_part(part)) return part;
    }
    return {};
}

// Declares on `to` the namespaces that `from` declares and `to` lacks, and marks
// ignorable in `to` the prefixes that `from` marks ignorable: content copied from one
// part into the other then needs no declarations of its own, and a word processor
// that does not know an extension still may skip it.
void merge_root_namespaces(xmlNode* from, xmlNode* to) {
    if (!from || !to) return;
    for (xmlNs* ns = from->nsDef; ns; ns = ns->next) {
        // A default namespace has no prefix and is not carried over: declared on `to`, it would
        // change how unprefixed elements below that root are read. A prefix `to` already binds
        // keeps its own URI, even when `from` binds it to another.
        if (!ns->prefix || !ns->href) continue;
        if (!xmlSearchNs(to->doc, to, ns->prefix)) xmlNewNs(to, ns->href, ns->prefix);
    }
    const auto src_ignorable = xml::attr_ns(from, ns::MC, "Ignorable");
    if (!src_ignorable) return;
    QStringList have = xml::attr_ns(to, ns::MC, "Ignorable").value_or(QString()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool changed = false;
    for (const QString& prefix : src_ignorable->split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (have.contains(prefix)) continue;
        const QByteArray p = prefix.toUtf8();
        xmlNs* mine = xmlSearchNs(to->doc, to, X(p.constData()));
        xmlNs* theirs = xmlSearchNs(from->doc, from, X(p.constData()));
        // A prefix becomes ignorable in `to` only if both roots bind it to the same URI. Otherwise
        // a reader could skip the target's own content, whose namespace merely shares the prefix.
        // An undeclared prefix is passed over too, because the Ignorable list may name declared
        // prefixes only.
        if (!mine || !theirs || std::strcmp(C(mine->href), C(theirs->href)) != 0) continue;
        have << prefix;
        changed = true;
    }
    if (changed) xml::set_attr_ns(to, ns::MC, "Ignorable", have.join(QLatin1Char(' ')));
}

// ---- comparing styles ------------------------------------------------------------

// Elements of a style that name it or place it in the interface, not its look.
bool style_label_element(std::string_view local) {
    // basedOn is in the list because ids differ between documents: style_look takes the parent's
    // id as an argument, already mapped, and must not see the raw one as well. As link and next
    // are listed too, two styles that differ only in those count as the same look.
    static const char* const labels[] = {"name",   "aliases", "autoRedefine", "hidden",          "uiPriority",
                                         "semiHidden", "unhideWhenUsed", "qFormat", "locked", "personal",
                                         "personalCompose", "personalReply", "rsid", "basedOn", "link", "next"};
    for (const char* l : labels)
        if (local == l) return true;
    return false;
}

// The look of a style: its type, the style it is based on (as given) and every
// property element, in order.
QByteArray style_look(const xmlNode* style, const QString& based_on) {
    // A style without a type counts as a paragraph style, so a definition that says so and one
    // that leaves it out compare equal. The result starts like "paragraph|Normal|", followed by
    // the canonical form of the remaining elements; because they are taken in document order, the
    // same properties in another order give a different look.
    QByteArray out = xml::attr_or(style, "type", QStringLiteral("paragraph")).toUtf8() + '|' + based_on.toUtf8() + '|';
    for (const xmlNode* c = style->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && !style_label_element(xml::local_name(c))) xml::canonical(c, out);
    return out;
}

// The name under which a second definition of a built-in style is shown: the name a
// Chinese word processor gives the built-in one ("heading 1" → "标题 1").
QString shown_style_name(const QString& stored) {
    // The keys are in lower case because the lookup uses the lowered name; a key with a capital
    // letter would never be found.
    static const QHash<QString, QString> chinese{
        {QStringLiteral("normal"), QStringLiteral("正文")},
        {QStringLiteral("title"), QStringLiteral("标题")},
        {QStringLiteral("subtitle"), QStringLiteral("副标题")},
        {QStringLiteral("caption"), QStringLiteral("题注")},
        {QStringLiteral("header"), QStringLiteral("页眉")},
        {QStringLiteral("footer"), QStringLiteral("页脚")},
        {QStringLiteral("toc heading"), QStringLiteral("TOC 标题")},
        {QStringLiteral("footnote text"), QStringLiteral("脚注文本")},
        {QStringLiteral("list paragraph"), QStringLiteral("列表段落")},
        {QStringLiteral("body text"), QStringLiteral("正文文本")},
        {QStringLiteral("table grid"), QStringLiteral("网格型")},
    };
    const QString lower = stored.toLower();
    if (auto it = chinese.constFind(lower); it != chinese.constEnd()) return *it;
    // One digit from 1 to 9 must end the name, so "TOC 3" becomes "目录 3" while "heading 10" falls
    // through and is returned as stored, with its letter case.
    static const QRegularExpression numbered(QStringLiteral("^(heading|toc) ([1-9])$"));
    if (const auto m = numbered.match(lower); m.hasMatch())
        return (m.captured(1) == QLatin1String("heading") ? QStringLiteral("标题 ") : QStringLiteral("目录 ")) + m.captured(2);
    return stored;
}

// The level (1–9) a built-in heading style's name gives, 0 for any other name.
int builtin_heading_level(const QString& stored) {
    // "Heading 2" gives 2; "heading 10" and "my heading 2" give 0, as the whole name must match.
    // Callers use 0 as "not a built-in heading".
    static const QRegularExpression heading(QStringLiteral("^heading ([1-9])$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = heading.match(stored);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Writes under `target` (a w:pPr or w:rPr of a style) what `defaults` (the same
// element of a document's defaults) sets and `target` leaves open: missing elements
// whole, missing attributes of present ones, never a second form of what is set
// (a first-line indent beside a hanging one, a font beside its theme font).
void add_open_defaults(xmlNode* target, const xmlNode* defaults) {
    // Pairs of attributes that say the same thing in two forms, each listed in both directions, so
    // that one lookup by the attribute at hand finds its rival. A pair entered one way only would
    // be guarded in that direction alone.
    static const QHash<QByteArray, QByteArray> counterpart{
        {"firstLine", "hanging"}, {"hanging", "firstLine"}, {"firstLineChars", "hangingChars"},
        {"hangingChars", "firstLineChars"}, {"ascii", "asciiTheme"}, {"asciiTheme", "ascii"},
        {"hAnsi", "hAnsiTheme"}, {"hAnsiTheme", "hAnsi"}, {"eastAsia", "eastAsiaTheme"},
        {"eastAsiaTheme", "eastAsia"}, {"cs", "cstheme"}, {"cstheme", "cs"}};
    for (const xmlNode* d = defaults ? defaults->children : nullptr; d; d = d->next) {
        if (d->type != XML_ELEMENT_NODE) continue;
        const std::string_view local = xml::local_name(d);
        xmlNode* have = xml::child(target, std::string(local).c_str());
        if (!have) {
            xml::insert_in_order(target, xml::deep_copy(d, target->doc));
            continue;
        }
        for (const xmlAttr* a = d->properties; a; a = a->next) {
            const QByteArray name(C(a->name));
            if (xmlHasNsProp(have, a->name, a->ns ? a->ns->href : nullptr)) continue;
            const QByteArray other = counterpart.value(name);
            // With w:hanging="420" on the target's w:ind and w:firstLine="200" in the defaults,
            // firstLine is missing from the target, but its counterpart hanging is there, so
            // firstLine is not added. Without this test the style would carry both indents and no
            // longer look as it was defined.
            if (!other.isEmpty() && xmlHasNsProp(have, X(other.constData()), a->ns ? a->ns->href : nullptr)) continue;
            xmlChar* raw = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(a));
            xmlSetNsProp(have, a->ns, a->name, raw);
            xmlFree(raw);
        }
    }
}

// Writes under `target` (a w:pPr or w:rPr of a style) the value a word processor
// assumes when nothing is said, for each property that `other` (the same element of
// another document's defaults) sets and `target` leaves open: the style then looks
// the same under either document's defaults. Properties without a plain neutral value
// (fonts, language, borders, shading) are left.
void add_neutral_values(xmlNode* target, const xmlNode* other) {
    struct Neutral {
        const char* element;
        // Up to eight name and value pairs. Rows not filled in are null pointers, which the loop
        // below skips, so a longer list needs a larger bound here.
        const char* attributes[8][2];
    };
    // Neutral values in the units of the format: a line of 240 with the rule "auto" is single
    // spacing, sizes are in half-points (20 is 10 pt), and w is a percentage of the normal
    // character width.
    static const Neutral table[] = {
        {"spacing", {{"before", "0"}, {"after", "0"}, {"line", "240"}, {"lineRule", "auto"}, {"beforeLines", "0"},
                     {"afterLines", "0"}, {"beforeAutospacing", "0"}, {"afterAutospacing", "0"}}},
        {"ind", {{"left", "0"}, {"right", "0"}, {"start", "0"}, {"end", "0"}, {"leftChars", "0"}, {"rightChars", "0"}}},
        {"jc", {{"val", "left"}}},
        {"sz", {{"val", "20"}}},
        {"szCs", {{"val", "20"}}},
        {"kern", {{"val", "0"}}},
        {"color", {{"val", "auto"}}},
        {"w", {{"val", "100"}}},
        {"position", {{"val", "0"}}},
    };
    // Switches: off unless said, but for those a word processor has on.
    static const char* const on_by_default[] = {"snapToGrid", "autoSpaceDE", "autoSpaceDN", "kinsoku",
                                                "wordWrap", "overflowPunct", "adjustRightInd"};
    // Elements found neither here, nor in the table, nor in on_by_default are passed over without
    // a change. A new on/off property must go into the list that matches its value when unstated,
    // or the copied style takes over the other document's setting.
    static const char* const switches[] = {"keepNext", "keepLines", "pageBreakBefore", "widowControl",
                                           "contextualSpacing", "suppressAutoHyphens", "b", "bCs", "i", "iCs",
                                           "caps", "smallCaps", "strike", "dstrike", "vanish", "outline",
                                           "shadow", "emboss", "imprint"};
    for (const xmlNode* o = other ? other->children : nullptr; o; o = o->next) {
        if (o->type != XML_ELEMENT_NODE) continue;
        const std::string local(xml::local_name(o));
        xmlNode* have = xml::child(target, local.c_str());
        bool done = false;
        for (const Neutral& n : table) {
            if (local != n.element) continue;
            done = true;
            // Only attributes that `other` sets need an answer. If `other` has w:spacing with
            // after="160" and line="259", and the target has line="360", then before is skipped,
            // after becomes "0" and line stays 360. xmlHasProp compares local names whatever the
            // namespace, so "after" finds w:after.
            for (const auto& [name, value] : n.attributes) {
                if (!name || !xmlHasProp(const_cast<xmlNode*>(o), X(name))) continue;
                if (!have) have = xml::insert_in_order(target, xml::create(target, local.c_str()));
                if (!xml::attr(have, name)) xml::set_attr(have, name, QString::fromLatin1(value));
            }
            // One first-line form: a hanging indent the other defaults set is none here.
            if (local == "ind" && (xmlHasProp(const_cast<xmlNode*>(o), X("firstLine")) ||
                                   xmlHasProp(const_cast<xmlNode*>(o), X("hanging")))) {
                // firstLine and hanging are left out of the table because writing both would
                // contradict each other. A single firstLine="0" cancels either form, and is
                // written only when the target has neither: a style with its own hanging="420"
                // keeps it untouched.
                if (!have) have = xml::insert_in_order(target, xml::create(target, local.c_str()));
                if (!xml::attr(have, "firstLine") && !xml::attr(have, "hanging")) xml::set_attr(have, "firstLine", QStringLiteral("0"));
            }
            // Covers a line value whose rule was not written above because `other` names no
            // lineRule: the style then states its rule itself.
            if (local == "spacing" && have && xml::attr(have, "line") && !xml::attr(have, "lineRule"))
                xml::set_attr(have, "lineRule", QStringLiteral("auto"));
        }
        // `done` means the table dealt with the element, even if nothing had to be written; `have`
        // means the target states the property itself, and its choice stands. Below this point the
        // target therefore lacks the element, and a new one cannot double it.
        if (done || have) continue;
        for (const char* on : on_by_default)
            if (local == on) {
                xml::set_attr(xml::insert_in_order(target, xml::create(target, on)), "val", QStringLiteral("1"));
                done = true;
            }
        if (done) continue;
        for (const char* sw : switches)
            if (local == sw) xml::set_attr(xml::insert_in_order(target, xml::create(target, sw)), "val", QStringLiteral("0"));
    }
}

// Describes one kind of part whose items are copied one by one and referred to by id, so that
// import_note can treat footnotes, endnotes and comments alike. The hashes in State and Ctx use
// the address of a NoteKind as their key: pass pointers to the three constants below, since a copy
// would count as another kind.
struct NoteKind {
    const char* rel;
    const char* ctype;
    const char* part;
    const char* root;
    const char* item;
    const char* initial;
};

// A notes part created here starts with its two separator items, under the ids -1 and 0.
// import_note counts on from the highest id, but at least from 0, so the first copied note gets 1.
const NoteKind FOOTNOTES{REL_FOOTNOTES, CT_FOOTNOTES, "word/footnotes.xml", "footnotes", "footnote",
                         "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
                         "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/>"
                         "</w:r></w:p></w:footnote>"};
const NoteKind ENDNOTES{REL_ENDNOTES, CT_ENDNOTES, "word/endnotes.xml", "endnotes", "endnote",
                        "<w:endnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:endnote>"
                        "<w:endnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/>"
                        "</w:r></w:p></w:endnote>"};
const NoteKind COMMENTS{REL_COMMENTS, CT_COMMENTS, "word/comments.xml", "comments", "comment", ""};

// Returns `floor` when the list is empty or no node has the attribute. Callers increment before
// use, so the floor fixes the first id given: 0 makes it 1, and -1 makes it 0.
int max_int_attr(const std::vector<xmlNode*>& nodes, const char* local, int floor) {
    int m = floor;
    for (xmlNode* n : nodes)
        if (auto v = xml::int_attr(n, local)) m = std::max(m, *v);
    return m;
}

}  // namespace

// What the target already holds, gathered once and kept up to date by every import.
struct Importer::State {
    bool scanned = false;
    // Highest value seen; the next id is taken by incrementing first. bookmark_max starts at -1,
    // so that the first bookmark id in an empty target is 0.
    int docpr_max = 0;
    int bookmark_max = -1;
    QSet<QString> bookmark_names;
    bool media_indexed = false;
    QHash<QByteArray, QString> media;  // SHA-1 of the bytes → part name
    // Target parts and the next free ids in them.
    QString numbering_part;
    // The first w:num gets id 1, because numId 0 stands for "no numbering". Abstract numberings
    // have no such reserved value, and abstract_max starts at -1 to let them begin at 0.
    int num_max = 0;
    int abstract_max = -1;
    QSet<QString> nsids;
    struct Notes {
        QString part;
        int next = 0;
    };
    QHash<const NoteKind*, Notes> notes;
    // Styles imported under a new id because the target defined theirs differently:
    // source id → the ids given, so a later document with the same definition shares one.
    QHash<QString, QStringList> style_variants;
};

namespace {

// Everything one import from one source document remembers.
struct Ctx {
    // The source document is borrowed and must outlive this object: the numbering and note indexes
    // below hold pointers into its parsed parts.
    Document* src = nullptr;
    bool headers_footers = true;
    bool keep_styles = false;
    QHash<QString, QString> parts;  // source part → target part
    QHash<QString, QString> rels;   // source part \n rid \n target part → new rid
    QSet<QString> styles;           // source style ids handled
    // Lets map_style_keeping_look tell a linked style that came in with this import from one that
    // was already in the target.
    QSet<QString> new_styles;           // target ids of the styles this import added
    QHash<QString, QString> style_ids;  // with keep_styles: source style id → target id ("" none)
    int defaults_differ = -1;           // the two documents' defaults or theme fonts differ (-1: not compared yet)
    QHash<QString, QString> theme_fonts;  // theme font value → the source's face, where the target's differs
    // With keep_styles: the style that paragraphs and tables without one get ("" none).
    std::optional<QString> plain_paragraph_style;
    std::optional<QString> plain_table_style;
    QHash<QString, QString> nums;   // source numId → target numId
    QHash<QString, QString> abstracts;
    QHash<QString, QString> bookmark_ids;
    QHash<QString, QString> bookmark_names;  // renamed only
    QHash<const NoteKind*, QHash<QString, QString>> notes;
    // Source numbering, read once.
    bool numbering_read = false;
    // Source nodes by their id, filled in one pass by read_source_numbering. They belong to the
    // source and are only read; what goes into the target is a deep copy.
    QHash<QString, xmlNode*> src_nums;
    QHash<QString, xmlNode*> src_abstracts;
    QHash<const NoteKind*, QHash<QString, xmlNode*>> src_notes;
    QHash<const NoteKind*, QString> src_note_parts;
};

}  // namespace

namespace {

// Does the work of one import. It owns nothing: the target, the lasting State and the Ctx of this
// source are references that must stay alive while it is used. The mapping methods take an id of
// the source and return the id to write in the target, copying the definition on first use and
// answering from a memo afterwards.
class ImportWork {
public:
    ImportWork(Document& target, Importer::State& s, Ctx& ctx) : t_(target), s_(s), c_(ctx) {}

    // Finds the highest drawing and bookmark ids and the bookmark names in use, once for the
    // lifetime of State. Later imports rely on the counters being raised with each id given out,
    // and do not scan again.
    void scan_target() {
        if (s_.scanned) return;
        s_.scanned = true;
        Package& pkg = t_.package();
        auto note_docpr = [&](xmlNode* root) {
            xml::walk(root, [&](xmlNode* e) {
                if (xml::is_ns(e, ns::WP, "docPr"))
                    if (auto id = xml::attr_ns(e, nullptr, "id")) s_.docpr_max = std::max(s_.docpr_max, id->toInt());
                return true;
            });
        };
        note_docpr(t_.body());
        for (const QString& name : pkg.part_names()) {
            // The main part was covered through its body just above. Of the others, only headers,
            // footers, footnotes and endnotes are parsed, judged by content type and not by part
            // name.
            if (name == t_.main_part() || !name.endsWith(QStringLiteral(".xml"))) continue;
            const QString ct = pkg.content_type(name);
            if (ct == QLatin1String(ctype::HEADER) || ct == QLatin1String(ctype::FOOTER) ||
                ct == QLatin1String(CT_FOOTNOTES) || ct == QLatin1String(CT_ENDNOTES))
                note_docpr(xmlDocGetRootElement(pkg.xml(name)));
        }
        xml::walk(t_.body(), [&](xmlNode* e) {
            if (xml::is(e, "bookmarkStart") || xml::is(e, "bookmarkEnd")) {
                // Start and end elements both count, so that an id occurring only on an end mark
                // is not given out again.
                if (auto id = xml::int_attr(e, "id")) s_.bookmark_max = std::max(s_.bookmark_max, *id);
                if (xml::is(e, "bookmarkStart"))
                    if (auto name = xml::attr(e, "name")) s_.bookmark_names.insert(*name);
            }
            return true;
        });
    }

    // ---- relationships and parts ------------------------------------------------

    QString import_rel(const QString& src_part, const QString& rid, const QString& tgt_part) {
        // The target part belongs to the key because relationship ids are valid only within one
        // part. A picture used from the body and from a header needs a relationship in each,
        // although import_part copies the picture itself once.
        const QString key = src_part + QLatin1Char('\n') + rid + QLatin1Char('\n') + tgt_part;
        if (auto it = c_.rels.constFind(key); it != c_.rels.constEnd()) return *it;
        Package& spkg = c_.src->package();
        QString out = rid;
        if (auto rel = spkg.relationship(src_part, rid)) {
            if (rel->external) {
                out = t_.package().add_relationship(tgt_part, rel->type, rel->target, true);
            } else {
                const QString from = spkg.resolve_target(src_part, rel->target);
                if (spkg.has_part(from)) {
                    // The part comes first, since its final name is known only after the import: a
                    // clash may have changed it, and the relative target is computed from the new
                    // name.
                    const QString to = import_part(from);
                    out = t_.package().add_relationship(tgt_part, rel->type, Package::relative_target(tgt_part, to));
                }
            }
        }
        c_.rels.insert(key, out);
        return out;
    }

    // Hashes each non-XML part of the target, so that import_part can reuse a picture that is
    // already there. It reads the bytes of all those parts and is therefore put off until the
    // first media part is imported. import_part adds what it copies itself, which keeps the index
    // current without a second pass.
    void index_media() {
        if (s_.media_indexed) return;
        s_.media_indexed = true;
        Package& pkg = t_.package();
        for (const QString& name : pkg.part_names()) {
            if (name.endsWith(QStringLiteral(".xml")) || name.endsWith(QStringLiteral(".rels"))) continue;
            if (pkg.content_type(name).endsWith(QStringLiteral("xml"))) continue;
            s_.media.insert(QCryptographicHash::hash(pkg.part_data(name), QCryptographicHash::Sha1), name);
        }
    }

    QString free_name(const QString& wanted) {
        Package& pkg = t_.package();
        if (!pkg.has_part(wanted)) return wanted;
        const int slash = wanted.lastIndexOf(QLatin1Char('/'));
        const int dot = wanted.lastIndexOf(QLatin1Char('.'));
        // A dot before the last slash belongs to a folder name and is no extension. For a taken
        // "word/media/image1.png" the stem is "word/media/image1" and the pattern handed on is
        // "word/media/image1_%1.png".
        const bool has_ext = dot > slash;
        QString stem = has_ext ? wanted.left(dot) : wanted;
        const QString ext = has_ext ? wanted.mid(dot) : QString();
        // The pattern must hold a single placeholder, the "%1" added below. A percent sign already
        // in the name could be read as another, so it becomes an underscore.
        stem.replace(QLatin1Char('%'), QLatin1Char('_'));
        return pkg.unused_part_name(stem + QStringLiteral("_%1") + ext);
    }

    // Copies one part of the source, with the parts it relates to, and returns its name in the
    // target. Headers and footers are parsed and passed through fix, because their ids, styles and
    // numbering must be mapped. Other parts are copied byte for byte with their relationship ids
    // kept. In both cases the name is memoised before the descent, so parts that relate to each
    // other do not recurse forever.
    QString import_part(const QString& from) {
        if (auto it = c_.parts.constFind(from); it != c_.parts.constEnd()) return *it;
        Package& spkg = c_.src->package();
        Package& tpkg = t_.package();
        const QString ct = spkg.content_type(from);

        if (ct == QLatin1String(ctype::HEADER) || ct == QLatin1String(ctype::FOOTER)) {
            const bool header = ct == QLatin1String(ctype::HEADER);
            const QString to = tpkg.unused_part_name(header ? QStringLiteral("word/header%1.xml")
                                                            : QStringLiteral("word/footer%1.xml"));
            xmlDoc* copy = xmlCopyDoc(spkg.xml(from), 1);
            if (!copy) throw PackageError(QStringLiteral("无法复制部件 %1").arg(from));
            // The part has to be in the package under its new name before fix runs, because fix
            // adds relationships to `to` for the links and pictures it meets.
            tpkg.add_xml_part(to, copy, ct);
            c_.parts.insert(from, to);
            fix(xmlDocGetRootElement(copy), from, to, false);
            return to;
        }

        const QByteArray data = spkg.part_data(from);
        const auto rels = spkg.relationships(from);
        // Only a part without relationships and without an XML type is shared by content. Equal
        // bytes are not enough for a part with relationships, since the same ids may lead to
        // different targets.
        const bool media = rels.empty() && !ct.endsWith(QStringLiteral("xml"));
        QByteArray hash;
        if (media) {
            index_media();
            hash = QCryptographicHash::hash(data, QCryptographicHash::Sha1);
            if (auto it = s_.media.constFind(hash); it != s_.media.constEnd()) {
                c_.parts.insert(from, *it);
                return *it;
            }
        }
        const QString to = free_name(from);
        tpkg.set_part_data(to, data);
        // After the data is stored, the target may already give the right type through its default
        // for the extension. If the extension has no type yet and the part is media, a default is
        // added that serves later files as well. In other cases, such as an extension already
        // bound to another type, an override for this part alone leaves its neighbours as they
        // are.
        if (tpkg.content_type(to) != ct) {
            const int dot = to.lastIndexOf(QLatin1Char('.'));
            const QString ext = dot < 0 ? QString() : to.mid(dot + 1);
            if (tpkg.content_type(to).isEmpty() && media && !ext.isEmpty() && !ext.contains(QLatin1Char('/')))
                tpkg.set_default(ext.toLower(), ct);
            else
                tpkg.set_override(to, ct);
        }
        c_.parts.insert(from, to);
        if (media) s_.media.insert(hash, to);
        if (!rels.empty()) {
            // The copied part keeps its relationship ids (its bytes refer to them); only
            // the targets change to the imported parts.
            QString text = QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"%1\">")
                               .arg(QString::fromLatin1(REL_NS));
            for (const Relationship& r : rels) {
                QString target = r.target;
                if (!r.external) {
                    const QString child = spkg.resolve_target(from, r.target);
                    if (spkg.has_part(child)) target = Package::relative_target(to, import_part(child));
                }
                // The four values go in with a single arg call, which replaces all markers in one
                // pass. With chained calls, a target holding "%20" or "%2" could itself be taken
                // for a marker and be filled with a later value.
                text += QStringLiteral("<Relationship Id=\"%1\" Type=\"%2\" Target=\"%3\"%4/>")
                            .arg(xml_escape(r.id), xml_escape(r.type), xml_escape(target),
                                 r.external ? QStringLiteral(" TargetMode=\"External\"") : QString());
            }
            text += QStringLiteral("</Relationships>");
            tpkg.set_part_data(rels_name(to), text.toUtf8());
        }
        return to;
    }

    // ---- styles -------------------------------------------------------------------

    // The target's id for the source's style `id`, bringing the style along when the
    // target lacks it; nullopt when it cannot (the target has no styles part, or
    // neither document defines the style).
    std::optional<QString> map_style(const QString& id) {
        // Without keep_styles the target's look wins: a style it has under the same id is used as
        // it stands, then one of the same name and type, and only a style found by neither is
        // copied.
        if (c_.keep_styles) return map_style_keeping_look(id);
        if (t_.style_by_id(id) || c_.styles.contains(id)) return id;
        xmlNode* style = c_.src->style_by_id(id);
        if (!style || !t_.styles_element()) return std::nullopt;
        // The target's style of the same name wins, whatever id it has: two styles of
        // one name would leave a word processor to pick one for both.
        if (const auto name = xml::child_val(style, "name"))
            if (xmlNode* same = t_.style_by_name(*name, xml::attr_or(style, "type", QStringLiteral("paragraph"))))
                if (const auto same_id = xml::attr(same, "styleId")) return *same_id;
        // Recorded before the copy because styles may refer to each other in a circle. A paragraph
        // style linked to a character style brings that one in, whose own link asks for the first
        // again; the test at the top then answers at once.
        c_.styles.insert(id);
        copy_style(style, id, QString());
        return id;
    }

    // Appends a copy of the source style `style` to the target's styles under `id`
    // (and `name`, unless empty), its references mapped.
    xmlNode* copy_style(xmlNode* style, const QString& id, const QString& name) {
        xmlNode* root = t_.styles_element();
        xmlNode* copy = xml::deep_copy(style, root->doc);
        // The target has its own default style of each type, and a second one marked as default
        // would compete with it. Paragraphs that relied on the source's default are handled by
        // plain_style when looks are kept.
        xml::remove_attr(copy, "default");
        xml::set_attr(copy, "styleId", id);
        if (!name.isEmpty()) {
            xml::set_child_val(copy, "name", name);
            xml::remove_children(copy, "aliases");
        }
        // The copy is placed before its references are mapped. Mapping may append further styles,
        // which then follow it, and nested lookups already find this one in the styles element.
        xml::append_node(root, copy);
        t_.invalidate_styles();
        c_.new_styles.insert(id);
        for (const char* link : {"basedOn", "link", "next"})
            if (xmlNode* c = xml::child(copy, link)) {
                const auto v = xml::attr(c, "val");
                const auto mapped = v ? map_style(*v) : std::nullopt;
                if (!mapped) xml::remove(c);
                else if (*mapped != *v) xml::set_attr(c, "val", *mapped);
            }
        // The empty part names tell fix to leave relationship attributes alone; numbering, fonts
        // and the like inside the style are still mapped. The w:style element itself needs no
        // visit, as its id was set above.
        fix(copy, QString(), QString(), false);
        return copy;
    }

    // Whether the source's document defaults (run and paragraph properties every
    // style starts from) or its theme's fonts differ from the target's: then no style
    // looks the same in both, whatever its definition.
    bool defaults_or_theme_differ() {
        // Compared once per import, with -1 meaning not yet. The call also fills theme_fonts,
        // which resolve_theme_fonts reads, so it must have run before that method is of use.
        // Defaults are compared in canonical form, and if neither document has any, both strings
        // are empty and equal.
        if (c_.defaults_differ < 0) {
            QByteArray mine, theirs;
            if (xmlNode* d = xml::child(t_.styles_element(), "docDefaults")) xml::canonical(d, mine);
            if (xmlNode* d = xml::child(c_.src->styles_element(), "docDefaults")) xml::canonical(d, theirs);
            for (const char* slot : {"majorAscii", "majorHAnsi", "majorEastAsia", "majorBidi", "minorAscii",
                                     "minorHAnsi", "minorEastAsia", "minorBidi"}) {
                const QString value = QString::fromLatin1(slot);
                const QString face = theme_font(*c_.src, value);
                // A slot for which the source gives no face is no difference, as there would be
                // nothing to write in place of the theme name.
                if (!face.isEmpty() && face != theme_font(t_, value)) c_.theme_fonts.insert(value, face);
            }
            c_.defaults_differ = mine == theirs && c_.theme_fonts.isEmpty() ? 0 : 1;
        }
        return c_.defaults_differ == 1;
    }

    // A w:rFonts of the source that names theme fonts the target's theme gives other
    // faces names the source's faces instead.
    void resolve_theme_fonts(xmlNode* rfonts) {
        static const char* const theme_slots[][2] = {
            {"asciiTheme", "ascii"}, {"hAnsiTheme", "hAnsi"}, {"eastAsiaTheme", "eastAsia"}, {"cstheme", "cs"}};
        for (const auto& [theme, plain] : theme_slots) {
            const auto value = xml::attr(rfonts, theme);
            if (!value) continue;
            const QString face = c_.theme_fonts.value(*value);
            if (face.isEmpty()) continue;
            // The theme attribute has to go, because it takes precedence over the plain one: with
            // asciiTheme still present, the face written to ascii would have no effect. Slots the
            // two themes fill alike are not in theme_fonts and keep their theme names.
            xml::remove_attr(rfonts, theme);
            xml::set_attr(rfonts, plain, face);
        }
    }

    // Keeping each document's look: a style the target defines alike (same id, or same
    // name under another id) is shared; one it defines differently, or that the two
    // documents' defaults make look different, comes in under a new id and name
    // ("标题 1 (2)"), and whatever is based on it follows.
    std::optional<QString> map_style_keeping_look(const QString& id) {
        if (auto it = c_.style_ids.constFind(id); it != c_.style_ids.constEnd())
            return it->isEmpty() ? std::nullopt : std::optional<QString>(*it);
        xmlNode* style = c_.src->style_by_id(id);
        // With no definition to compare, an id the target defines is used as it is. Otherwise an
        // empty string is stored, which the lookup above turns back into nullopt.
        if (!style || !t_.styles_element()) {
            const bool known = t_.style_by_id(id) && t_.styles_element();
            c_.style_ids.insert(id, known ? id : QString());
            return known ? std::optional<QString>(id) : std::nullopt;
        }
        c_.style_ids.insert(id, id);  // while the chain below is mapped
        const QString type = xml::attr_or(style, "type", QStringLiteral("paragraph"));
        const QString name = xml::child_val(style, "name").value_or(QString());
        QString based;
        if (xmlNode* b = xml::child(style, "basedOn"))
            if (auto v = xml::attr(b, "val"))
                if (auto mapped = map_style(*v)) based = *mapped;
        // The parent is mapped first, so the comparison works on target ids. Suppose the source's
        // Heading1 is based on Normal, and Normal came in as "Normal-2". The look then starts
        // "paragraph|Normal-2|", the target's own Heading1 gives "paragraph|Normal|", and the
        // heading comes in as a second style even if its own properties are equal.
        const QByteArray look = style_look(style, based);
        // If the documents' defaults or theme fonts differ, no candidate passes, not even one with
        // an identical definition, because the same properties would rest on different starting
        // values.
        auto alike = [&](xmlNode* t) {
            if (!t || defaults_or_theme_differ() || xml::attr_or(t, "type", QStringLiteral("paragraph")) != type) return false;
            const QString t_based = xml::attr(xml::child(t, "basedOn"), "val").value_or(QString());
            return style_look(t, t_based) == look;
        };
        xmlNode* same_id = t_.style_by_id(id);
        xmlNode* same_name = name.isEmpty() ? nullptr : t_.style_by_name(name, type);
        QStringList candidates;
        if (same_id) candidates << id;
        if (same_name) candidates << xml::attr(same_name, "styleId").value_or(QString());
        // Styles that earlier imports brought in for this id are tried last. Several documents
        // that share one definition thus end up with one extra style and not one each, as long as
        // the defaults agree.
        candidates << s_.style_variants.value(id);
        for (const QString& c : candidates)
            if (!c.isEmpty() && alike(t_.style_by_id(c))) {
                c_.style_ids.insert(id, c);
                return c;
            }

        QString new_id = id;
        QString new_name;
        if (same_id || same_name) {
            // The two searches are independent, so the numbers may differ: an id "a3" can become
            // "a3-2" while the name becomes "标题 1 (3)", if "标题 1 (2)" is taken. When neither id
            // nor name clashes, both are kept and new_name stays empty.
            for (int k = 2;; ++k) {
                new_id = QStringLiteral("%1-%2").arg(id).arg(k);
                if (!t_.style_by_id(new_id)) break;
            }
            const QString shown = shown_style_name(name.isEmpty() ? id : name);
            for (int k = 2;; ++k) {
                new_name = QStringLiteral("%1 (%2)").arg(shown).arg(k);
                if (!t_.style_by_name(new_name, type)) break;
            }
            s_.style_variants[id] << new_id;
        }
        // Replaces the provisional entry before copy_style maps link and next. A linked style that
        // points back here must receive the final id, or its link would lead to the target's style
        // of the old id.
        c_.style_ids.insert(id, new_id);
        xmlNode* copy = copy_style(style, new_id, new_name);
        if (defaults_or_theme_differ() && type == QLatin1String("paragraph") && !xml::child(copy, "basedOn")) {
            // A style at the root of its chain starts from its own document's defaults,
            // and not from what the target's defaults set beyond them.
            for (const char* local : {"pPr", "rPr"}) {
                const QByteArray holder = QByteArray(local) + "Default";
                const xmlNode* theirs = xml::child(xml::child(xml::child(c_.src->styles_element(), "docDefaults"),
                                                              holder.constData()), local);
                const xmlNode* mine = xml::child(xml::child(xml::child(t_.styles_element(), "docDefaults"),
                                                            holder.constData()), local);
                if (!theirs && !mine) continue;
                xmlNode* own = xml::get_or_insert(copy, local);
                // The order matters, as both calls fill only what is open. With a size of 21 in
                // the source's defaults and 24 in the target's, the first call writes 21 and the
                // second finds it set. If the source's defaults give no size, the second writes
                // 20, which keeps the target's 24 out.
                add_open_defaults(own, theirs);
                add_neutral_values(own, mine);
            }
            // copy_style has already run fix over the copy, but the defaults just added may have
            // brought in an rFonts with theme names that fix did not see.
            if (xmlNode* fonts = xml::child(xml::child(copy, "rPr"), "rFonts")) resolve_theme_fonts(fonts);
        }
        // A style that kept its name needs none of the repairs below, which deal with what a
        // renamed second definition loses.
        if (new_name.isEmpty()) return new_id;
        // A second definition of a built-in heading is no longer a heading by its name:
        // it keeps its level in the outline (and in contents) by saying so.
        if (const int level = builtin_heading_level(name); level > 0) {
            xmlNode* ppr = xml::get_or_insert(copy, "pPr");
            // outlineLvl counts from 0, so "heading 1" gets 0 and "heading 9" gets 8. A level the
            // style states itself is kept.
            if (!xml::child(ppr, "outlineLvl")) xml::set_child_val(ppr, "outlineLvl", QString::number(level - 1));
        }
        // A linked style shared with the target links back to the target's own style.
        if (xmlNode* link = xml::child(copy, "link"))
            if (!c_.new_styles.contains(xml::attr(link, "val").value_or(QString()))) xml::remove(link);
        t_.invalidate_styles();
        return new_id;
    }

    // With keep_styles, the style a source paragraph or table without one is given in
    // the target, when the source's default differs from the target's ("" none).
    QString plain_style(const char* type, std::optional<QString>& memo) {
        // `memo` is the Ctx field for this type, so the lookup is done once per import. An
        // unstyled paragraph takes the default style of the document it is in, and would change
        // its look on moving. It needs an explicit id only if the source's default maps to
        // something other than the target's default; if they agree, the result stays empty.
        if (!memo) {
            memo = QString();
            xmlNode* src_default = c_.src->default_style(QString::fromLatin1(type));
            const auto src_id = src_default ? xml::attr(src_default, "styleId") : std::nullopt;
            if (src_id) {
                xmlNode* t_default = t_.default_style(QString::fromLatin1(type));
                const QString t_id = t_default ? xml::attr(t_default, "styleId").value_or(QString()) : QString();
                if (const auto mapped = map_style(*src_id); mapped && *mapped != t_id) memo = *mapped;
            }
        }
        return *memo;
    }

    // ---- numbering ------------------------------------------------------------------

    xmlNode* target_numbering() {
        Package& tpkg = t_.package();
        if (s_.numbering_part.isEmpty()) {
            s_.numbering_part = related_part(t_, reltype::NUMBERING);
            if (s_.numbering_part.isEmpty()) {
                // A part of this name may exist without a relationship from the main part. It is
                // then left alone, and the new part takes a numbered name.
                const QString part = tpkg.has_part(QStringLiteral("word/numbering.xml"))
                                         ? tpkg.unused_part_name(QStringLiteral("word/numbering%1.xml"))
                                         : QStringLiteral("word/numbering.xml");
                tpkg.add_xml_part(part, new_part("numbering", "", part), QString::fromLatin1(CT_NUMBERING));
                tpkg.add_relationship(t_.main_part(), QString::fromLatin1(reltype::NUMBERING),
                                      Package::relative_target(t_.main_part(), part));
                s_.numbering_part = part;
            }
            xmlNode* root = xmlDocGetRootElement(tpkg.xml(s_.numbering_part));
            // Read once, when the part is found or made. From then on map_abstract and map_num
            // raise the counters themselves, so each id must be taken through them.
            s_.num_max = max_int_attr(xml::children(root, "num"), "numId", 0);
            s_.abstract_max = max_int_attr(xml::children(root, "abstractNum"), "abstractNumId", -1);
            for (xmlNode* a : xml::children(root, "abstractNum"))
                if (auto v = xml::child_val(a, "nsid")) s_.nsids.insert(v->toUpper());
        }
        return xmlDocGetRootElement(tpkg.xml(s_.numbering_part));
    }

    void read_source_numbering() {
        if (c_.numbering_read) return;
        c_.numbering_read = true;
        const QString part = related_part(*c_.src, reltype::NUMBERING);
        // Returning here keeps a target without numbering as it is: target_numbering, which would
        // create the part, is called only when the source has something to copy.
        if (part.isEmpty()) return;
        xmlNode* root = xmlDocGetRootElement(c_.src->package().xml(part));
        merge_root_namespaces(root, target_numbering());
        for (xmlNode* n : xml::children(root, "num"))
            if (auto id = xml::attr(n, "numId")) c_.src_nums.insert(*id, n);
        for (xmlNode* a : xml::children(root, "abstractNum"))
            if (auto id = xml::attr(a, "abstractNumId")) c_.src_abstracts.insert(*id, a);
    }

    // An nsid is eight hexadecimal digits that identify a list definition, and two definitions
    // sharing one may be treated as the same list. Known values are stored in upper case, so the
    // comparison does not depend on how a document wrote them.
    QString fresh_nsid() {
        for (;;) {
            const QString v = QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')).toUpper();
            if (!s_.nsids.contains(v)) {
                s_.nsids.insert(v);
                return v;
            }
        }
    }

    QString map_abstract(const QString& id) {
        if (auto it = c_.abstracts.constFind(id); it != c_.abstracts.constEnd()) return *it;
        xmlNode* src = c_.src_abstracts.value(id, nullptr);
        if (!src) {
            // The empty string records that the source has no such definition; map_num then
            // answers "0", which means no numbering.
            c_.abstracts.insert(id, QString());
            return {};
        }
        xmlNode* root = target_numbering();
        const QString new_id = QString::number(++s_.abstract_max);
        // Stored before the copy is processed, since a linked numbering style can lead through
        // map_style and fix back to numbering that uses this definition. The nested call then
        // finds the id and does not copy the list twice.
        c_.abstracts.insert(id, new_id);
        xmlNode* copy = xml::deep_copy(src, root->doc);
        xml::set_attr(copy, "abstractNumId", new_id);
        if (xml::child(copy, "nsid")) xml::set_child_val(copy, "nsid", fresh_nsid());
        // The picture bullets these elements point to are defined at the root of the source's
        // numbering part and are not copied, so the reference would name nothing, or a different
        // picture, in the target.
        for (xmlNode* lvl : xml::children(copy, "lvl")) xml::remove_children(lvl, "lvlPicBulletId");
        const auto abstracts = xml::children(root, "abstractNum");
        // The schema wants all w:abstractNum elements before the first w:num, and
        // numIdMacAtCleanup after both. The copy therefore goes behind the last abstractNum, or
        // else before whichever of the later elements exists.
        if (!abstracts.empty()) xml::insert_after(abstracts.back(), copy);
        else if (xmlNode* n = xml::child(root, "num")) xml::insert_before(n, copy);
        else if (xmlNode* m = xml::child(root, "numIdMacAtCleanup")) xml::insert_before(m, copy);
        else xml::append_node(root, copy);
        for (const char* link : {"styleLink", "numStyleLink"})
            if (xmlNode* c = xml::child(copy, link)) {
                const auto v = xml::attr(c, "val");
                const auto mapped = v ? map_style(*v) : std::nullopt;
                if (!mapped) xml::remove(c);
                else if (*mapped != *v) xml::set_attr(c, "val", *mapped);
            }
        fix(copy, QString(), QString(), false);
        return new_id;
    }

    QString map_num(const QString& id) {
        // 0 is how a paragraph switches off numbering that its style gives, so it must pass
        // through unchanged and never be looked up.
        if (id.isEmpty() || id == QLatin1String("0")) return id;
        if (auto it = c_.nums.constFind(id); it != c_.nums.constEnd()) return *it;
        read_source_numbering();
        c_.nums.insert(id, QStringLiteral("0"));  // while it is imported, and when it cannot be
        xmlNode* src = c_.src_nums.value(id, nullptr);
        if (!src) return QStringLiteral("0");
        // Several source lists built on one definition receive the same mapped id here, as
        // map_abstract remembers it. They go on sharing a single copied definition, while each
        // keeps its own w:num with its level overrides.
        const QString abstract = map_abstract(xml::child_val(src, "abstractNumId").value_or(QString()));
        if (abstract.isEmpty()) return QStringLiteral("0");
        xmlNode* root = target_numbering();
        const QString new_id = QString::number(++s_.num_max);
        c_.nums.insert(id, new_id);
        xmlNode* copy = xml::deep_copy(src, root->doc);
        xml::set_attr(copy, "numId", new_id);
        xml::set_child_val(copy, "abstractNumId", abstract);
        const auto nums = xml::children(root, "num");
        if (!nums.empty()) xml::insert_after(nums.back(), copy);
        else if (xmlNode* m = xml::child(root, "numIdMacAtCleanup")) xml::insert_before(m, copy);
        else xml::append_node(root, copy);
        fix(copy, QString(), QString(), false);
        return new_id;
    }

    // ---- notes and comments ---------------------------------------------------------

    QString import_note(const NoteKind* kind, const QString& id) {
        auto& memo = c_.notes[kind];
        if (auto it = memo.constFind(id); it != memo.constEnd()) return *it;
        if (!c_.src_note_parts.contains(kind)) {
            const QString part = related_part(*c_.src, kind->rel);
            c_.src_note_parts.insert(kind, part);
            if (!part.isEmpty()) {
                auto& index = c_.src_notes[kind];
                for (xmlNode* n : xml::children(xmlDocGetRootElement(c_.src->package().xml(part)), kind->item))
                    if (auto v = xml::attr(n, "id")) index.insert(*v, n);
            }
        }
        xmlNode* src = c_.src_notes[kind].value(id, nullptr);
        if (!src) {
            memo.insert(id, id);
            return id;
        }
        Package& tpkg = t_.package();
        Importer::State::Notes& notes = s_.notes[kind];
        if (notes.part.isEmpty()) {
            notes.part = related_part(t_, kind->rel);
            if (notes.part.isEmpty()) {
                const QString part = tpkg.has_part(QString::fromLatin1(kind->part))
                                         ? tpkg.unused_part_name(QString::fromLatin1(kind->part).replace(
                                               QStringLiteral(".xml"), QStringLiteral("%1.xml")))
                                         : QString::fromLatin1(kind->part);
                tpkg.add_xml_part(part, new_part(kind->root, kind->initial, part), QString::fromLatin1(kind->ctype));
                tpkg.add_relationship(t_.main_part(), QString::fromLatin1(kind->rel),
                                      Package::relative_target(t_.main_part(), part));
                notes.part = part;
            }
            // Takes the highest id in use, or 0, plus one: with footnotes up to 7 the next is 8,
            // and in a part holding only the separators it is 1. The number is then kept in State
            // and raised with each copy.
            notes.next = max_int_attr(xml::children(xmlDocGetRootElement(tpkg.xml(notes.part)), kind->item), "id", 0) + 1;
        }
        xmlNode* root = xmlDocGetRootElement(tpkg.xml(notes.part));
        merge_root_namespaces(src->doc ? xmlDocGetRootElement(src->doc) : nullptr, root);
        const QString new_id = QString::number(notes.next++);
        // All references to one source id must agree. The start, end and reference marks of a
        // comment each ask for the same id, and the memo gives them the same answer from one copy.
        memo.insert(id, new_id);
        xmlNode* copy = xml::deep_copy(src, root->doc);
        xml::set_attr(copy, "id", new_id);
        xml::append_node(root, copy);
        // A note has its links and pictures in the relationships of the notes part, not the main
        // part, so both part names change for this walk.
        fix(copy, c_.src_note_parts.value(kind), notes.part, false);
        return new_id;
    }

    // ---- bookmarks ------------------------------------------------------------------

    void plan_bookmark_names(xmlNode* src_body) {
        scan_target();
        for (xmlNode* b : xml::descendants(src_body, "bookmarkStart")) {
            const auto name = xml::attr(b, "name");
            if (!name || c_.bookmark_names.contains(*name)) continue;
            QString chosen = *name;
            for (int n = 2; s_.bookmark_names.contains(chosen); ++n) {
                // A taken "_Ref1" is tried as "_Ref1_2", then "_Ref1_3". A name of 40 characters
                // is cut to 38 to make room for "_2"; a shorter one is cut only as far as the
                // limit requires.
                const QString suffix = QStringLiteral("_%1").arg(n);
                chosen = name->left(40 - suffix.size()) + suffix;  // a word processor keeps 40 characters
            }
            s_.bookmark_names.insert(chosen);
            if (chosen != *name) c_.bookmark_names.insert(*name, chosen);
        }
    }

    QString rename_in_instruction(QString instr) const {
        for (auto it = c_.bookmark_names.constBegin(); it != c_.bookmark_names.constEnd(); ++it) {
            if (!instr.contains(it.key())) continue;
            // The name must stand as a word of its own: after the start, a space or a quote, and
            // before a space, a quote, a backslash or the end. With "_Ref1" renamed to "_Ref1_2",
            // the instruction "REF _Ref1 \h" becomes "REF _Ref1_2 \h", while "REF _Ref12 \h" is
            // left as it is. The leading character is captured and put back.
            const QRegularExpression re(QStringLiteral("(^|[\\s\"])%1(?=[\\s\"\\\\]|$)")
                                            .arg(QRegularExpression::escape(it.key())));
            instr.replace(re, QStringLiteral("\\1") + it.value());
        }
        return instr;
    }

    // ---- the walk over copied content -----------------------------------------------

    // Brings along what the elements below `root` (and `root` itself when `self`) refer
    // to. `src_part` and `tgt_part` are the parts whose relationships the r: attributes
    // name in the source and in the target ("" where none may occur).
    void fix(xmlNode* root, const QString& src_part, const QString& tgt_part, bool self) {
        scan_target();
        // The elements are listed before any is changed, because handling them inserts new ones. A
        // pStyle that plain_style provides already holds a target id; it is not in the list, and
        // so is not mapped a second time.
        std::vector<xmlNode*> nodes;
        if (self) nodes.push_back(root);
        xml::walk(root, [&](xmlNode* e) {
            nodes.push_back(e);
            return true;
        });
        // Removal waits until the loop has ended: the list may still hold elements below one that
        // is to go, and freeing it early would leave those pointers dangling.
        std::vector<xmlNode*> drop;
        for (xmlNode* e : nodes) {
            const bool w = ns_is(e->ns, ns::W);
            const std::string_view name = xml::local_name(e);
            // Skipping ahead of the attribute loop means the relationship is never followed, so
            // the unwanted header or footer part is not copied into the target either.
            if (w && (name == "headerReference" || name == "footerReference") && !c_.headers_footers) {
                drop.push_back(e);
                continue;
            }
            if (!src_part.isEmpty() || !tgt_part.isEmpty()) {
                for (xmlAttr* a = e->properties; a; a = a->next) {
                    // Each attribute in the relationships namespace is taken as a relationship id,
                    // whatever its local name, which covers links, embedded pictures and header
                    // references alike. The older drawing markup uses relid in the office
                    // namespace for the same purpose.
                    const bool r = ns_is(a->ns, ns::R);
                    const bool o = ns_is(a->ns, O_NS) && std::strcmp(C(a->name), "relid") == 0;
                    if (!r && !o) continue;
                    xmlChar* raw = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
                    const QString v = QString::fromUtf8(C(raw));
                    xmlFree(raw);
                    if (v.isEmpty()) continue;
                    const QString nv = import_rel(src_part, v, tgt_part);
                    // The attribute exists, so its value is replaced in place and the loop can go
                    // on from `a`. An id that comes out the same is not written.
                    if (nv != v) xmlSetNsProp(e, a->ns, a->name, X(nv.toUtf8().constData()));
                }
            }
            if (!w) {
                // Drawing ids are simply numbered on from the highest in the target. Unlike
                // bookmarks and notes they need no memo, as nothing here looks up a drawing by its
                // id.
                if (ns_is(e->ns, ns::WP) && name == "docPr")
                    xmlSetProp(e, X("id"), X(QByteArray::number(++s_.docpr_max).constData()));
                continue;
            }
            if (name == "pStyle" || name == "rStyle" || name == "tblStyle") {
                const auto v = xml::attr(e, "val");
                const auto mapped = v ? map_style(*v) : std::nullopt;
                if (!mapped) {
                    // If the target has a styles part, a reference that could not be mapped stays
                    // as it was. Without one, no style can be defined at all, and the reference is
                    // removed.
                    if (!t_.styles_element()) drop.push_back(e);
                } else if (*mapped != *v) {
                    xml::set_attr(e, "val", *mapped);
                }
            } else if (name == "rFonts" && c_.keep_styles && defaults_or_theme_differ()) {
                // The test above has also filled theme_fonts, which this call depends on. Fonts
                // are replaced in direct formatting and in copied styles alike, since copy_style
                // sends its copy through this walk too.
                resolve_theme_fonts(e);
            } else if (c_.keep_styles && (name == "p" || name == "tbl")) {
                const bool p = name == "p";
                xmlNode* pr = xml::child(e, p ? "pPr" : "tblPr");
                if (!xml::child(pr, p ? "pStyle" : "tblStyle")) {
                    const QString id = p ? plain_style("paragraph", c_.plain_paragraph_style)
                                         : plain_style("table", c_.plain_table_style);
                    if (!id.isEmpty()) {
                        if (!pr) pr = p ? Paragraph(e, &t_).ppr() : xml::get_or_insert(e, "tblPr");
                        xml::set_child_val(pr, p ? "pStyle" : "tblStyle", id);
                    }
                }
            } else if (name == "numId") {
                if (auto v = xml::attr(e, "val")) {
                    const QString nv = map_num(*v);
                    if (nv != *v) xml::set_attr(e, "val", nv);
                }
            } else if (name == "bookmarkStart" || name == "bookmarkEnd") {
                if (auto v = xml::attr(e, "id")) {
                    // The start and end of a bookmark are paired by id, so whichever comes first
                    // draws a new number and the other finds it in the map. With 4 as the highest
                    // id in the target, the source's ids 0 and 1 become 5 and 6.
                    auto it = c_.bookmark_ids.constFind(*v);
                    if (it == c_.bookmark_ids.constEnd())
                        it = c_.bookmark_ids.insert(*v, QString::number(++s_.bookmark_max));
                    xml::set_attr(e, "id", *it);
                }
                if (name == "bookmarkStart")
                    if (auto v = xml::attr(e, "name"); v && c_.bookmark_names.contains(*v))
                        xml::set_attr(e, "name", c_.bookmark_names.value(*v));
            } else if (name == "footnoteReference" || name == "endnoteReference") {
                if (auto v = xml::attr(e, "id"))
                    xml::set_attr(e, "id", import_note(name == "footnoteReference" ? &FOOTNOTES : &ENDNOTES, *v));
            } else if (name == "commentRangeStart" || name == "commentRangeEnd" || name == "commentReference") {
                if (auto v = xml::attr(e, "id")) xml::set_attr(e, "id", import_note(&COMMENTS, *v));
            } else if (!c_.bookmark_names.isEmpty()) {
                // Reached only when some bookmark was renamed; otherwise links and field
                // instructions are already right, and their text is not even read.
                if (name == "hyperlink") {
                    if (auto v = xml::attr(e, "anchor"); v && c_.bookmark_names.contains(*v))
                        xml::set_attr(e, "anchor", c_.bookmark_names.value(*v));
                } else if (name == "instrText") {
                    const QString text = xml::text_content(e);
                    const QString renamed = rename_in_instruction(text);
                    // xmlNodeSetContent interprets entity references, so a bare ampersand in the
                    // instruction would be misread. The text is escaped first and stored unescaped
                    // in the tree.
                    if (renamed != text) xmlNodeSetContent(e, X(xml_escape(renamed).toUtf8().constData()));
                } else if (name == "fldSimple") {
                    if (auto v = xml::attr(e, "instr")) {
                        const QString renamed = rename_in_instruction(*v);
                        if (renamed != *v) xml::set_attr(e, "instr", renamed);
                    }
                }
            }
        }
        for (xmlNode* e : drop) xml::remove(e);
    }

private:
    Document& t_;
    Importer::State& s_;
    Ctx& c_;
};

}  // namespace

// The State lives as long as the Importer. Use one Importer for several sources going into the
// same target, so that counters, media hashes and style variants carry over from one append to the
// next.
Importer::Importer(Document& target) : target_(target), s_(std::make_unique<State>()) {}
// Defined here because State is complete only in this file, and destroying the unique_ptr needs
// the full type.
Importer::~Importer() = default;

Appended Importer::append_body(Document& source, const AppendOptions& options, xmlNode* before) {
    Ctx ctx;
    ctx.src = &source;
    ctx.headers_footers = options.section_headers_footers;
    ctx.keep_styles = options.keep_styles;
    ImportWork work(target_, *s_, ctx);
    // Merging comes before the first copy, so that the prefixes used by the copied elements are
    // already declared on the target's root.
    merge_root_namespaces(xmlDocGetRootElement(source.xml()), xmlDocGetRootElement(target_.xml()));
    work.plan_bookmark_names(source.body());

    Appended out;
    // All copies go directly before this fixed node, which keeps them in source order. By default
    // it is the target's last section properties, which must stay at the end of the body; if there
    // are none, the copies are appended.
    xmlNode* ref = before ? before : target_.final_sectpr();
    xmlNode* src_final = source.final_sectpr();
    for (xmlNode* c = source.body()->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (c == src_final) {
            if (options.final_sectpr) {
                // The source's last section properties are never placed in the body. When asked
                // for, they are returned mapped but not attached to the tree, and the caller
                // decides where they go. Left out, the copied content falls under the section
                // properties that follow it in the target.
                out.final_sectpr = xml::deep_copy(c, target_.xml());
                work.fix(out.final_sectpr, source.main_part(), target_.main_part(), true);
            }
            continue;
        }
        xmlNode* copy = xml::deep_copy(c, target_.xml());
        if (ref) xml::insert_before(ref, copy);
        else xml::append_node(target_.body(), copy);
        work.fix(copy, source.main_part(), target_.main_part(), true);
        // Both `first` and `last` stay null when the source has nothing besides its final section
        // properties.
        if (!out.first) out.first = copy;
        out.last = copy;
    }
    return out;
}

// Each call starts with a fresh Ctx: a header or footer asked for twice yields two parts, whereas
// media is still found again through the hashes in State. No bookmark renames are planned on this
// path, and styles follow the rule without keep_styles.
QString Importer::import_part(Document& source, const QString& part) {
    Ctx ctx;
    ctx.src = &source;
    ImportWork work(target_, *s_, ctx);
    return work.import_part(part);
}

}  // namespace docx
