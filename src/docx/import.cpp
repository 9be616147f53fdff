#include "docx/import.h"

#include "docx/errors.h"
#include "docx/xml.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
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

bool ns_is(const xmlNs* ns, const char* uri) { return ns && ns->href && std::strcmp(C(ns->href), uri) == 0; }

QString rels_name(const QString& source) {
    const int slash = source.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : source.left(slash + 1);
    return folder + QStringLiteral("_rels/") + source.mid(slash + 1) + QStringLiteral(".rels");
}

QString xml_escape(const QString& s) { return s.toHtmlEscaped(); }

// The part that the main part relates to with `type`, or "".
QString related_part(const Document& doc, const char* type) {
    const Package& pkg = doc.package();
    for (const Relationship& r : pkg.relationships_of_type(doc.main_part(), QString::fromLatin1(type))) {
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
        if (!mine || !theirs || std::strcmp(C(mine->href), C(theirs->href)) != 0) continue;
        have << prefix;
        changed = true;
    }
    if (changed) xml::set_attr_ns(to, ns::MC, "Ignorable", have.join(QLatin1Char(' ')));
}

struct NoteKind {
    const char* rel;
    const char* ctype;
    const char* part;
    const char* root;
    const char* item;
    const char* initial;
};

const NoteKind FOOTNOTES{REL_FOOTNOTES, CT_FOOTNOTES, "word/footnotes.xml", "footnotes", "footnote",
                         "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
                         "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/>"
                         "</w:r></w:p></w:footnote>"};
const NoteKind ENDNOTES{REL_ENDNOTES, CT_ENDNOTES, "word/endnotes.xml", "endnotes", "endnote",
                        "<w:endnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:endnote>"
                        "<w:endnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/>"
                        "</w:r></w:p></w:endnote>"};
const NoteKind COMMENTS{REL_COMMENTS, CT_COMMENTS, "word/comments.xml", "comments", "comment", ""};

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
    int docpr_max = 0;
    int bookmark_max = -1;
    QSet<QString> bookmark_names;
    bool media_indexed = false;
    QHash<QByteArray, QString> media;  // SHA-1 of the bytes → part name
    // Target parts and the next free ids in them.
    QString numbering_part;
    int num_max = 0;
    int abstract_max = -1;
    QSet<QString> nsids;
    struct Notes {
        QString part;
        int next = 0;
    };
    QHash<const NoteKind*, Notes> notes;
};

namespace {

// Everything one import from one source document remembers.
struct Ctx {
    Document* src = nullptr;
    bool headers_footers = true;
    QHash<QString, QString> parts;  // source part → target part
    QHash<QString, QString> rels;   // source part \n rid \n target part → new rid
    QSet<QString> styles;           // source style ids handled
    QHash<QString, QString> nums;   // source numId → target numId
    QHash<QString, QString> abstracts;
    QHash<QString, QString> bookmark_ids;
    QHash<QString, QString> bookmark_names;  // renamed only
    QHash<const NoteKind*, QHash<QString, QString>> notes;
    // Source numbering, read once.
    bool numbering_read = false;
    QHash<QString, xmlNode*> src_nums;
    QHash<QString, xmlNode*> src_abstracts;
    QHash<const NoteKind*, QHash<QString, xmlNode*>> src_notes;
    QHash<const NoteKind*, QString> src_note_parts;
};

}  // namespace

namespace {

class ImportWork {
public:
    ImportWork(Document& target, Importer::State& s, Ctx& ctx) : t_(target), s_(s), c_(ctx) {}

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
            if (name == t_.main_part() || !name.endsWith(QStringLiteral(".xml"))) continue;
            const QString ct = pkg.content_type(name);
            if (ct == QLatin1String(ctype::HEADER) || ct == QLatin1String(ctype::FOOTER) ||
                ct == QLatin1String(CT_FOOTNOTES) || ct == QLatin1String(CT_ENDNOTES))
                note_docpr(xmlDocGetRootElement(pkg.xml(name)));
        }
        xml::walk(t_.body(), [&](xmlNode* e) {
            if (xml::is(e, "bookmarkStart") || xml::is(e, "bookmarkEnd")) {
                if (auto id = xml::int_attr(e, "id")) s_.bookmark_max = std::max(s_.bookmark_max, *id);
                if (xml::is(e, "bookmarkStart"))
                    if (auto name = xml::attr(e, "name")) s_.bookmark_names.insert(*name);
            }
            return true;
        });
    }

    // ---- relationships and parts ------------------------------------------------

    QString import_rel(const QString& src_part, const QString& rid, const QString& tgt_part) {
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
                    const QString to = import_part(from);
                    out = t_.package().add_relationship(tgt_part, rel->type, Package::relative_target(tgt_part, to));
                }
            }
        }
        c_.rels.insert(key, out);
        return out;
    }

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
        const bool has_ext = dot > slash;
        QString stem = has_ext ? wanted.left(dot) : wanted;
        const QString ext = has_ext ? wanted.mid(dot) : QString();
        stem.replace(QLatin1Char('%'), QLatin1Char('_'));
        return pkg.unused_part_name(stem + QStringLiteral("_%1") + ext);
    }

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
            tpkg.add_xml_part(to, copy, ct);
            c_.parts.insert(from, to);
            fix(xmlDocGetRootElement(copy), from, to, false);
            return to;
        }

        const QByteArray data = spkg.part_data(from);
        const auto rels = spkg.relationships(from);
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

    // Makes sure the target defines the style `id`; false when it cannot (the target
    // has no styles part, or the source does not define it either).
    bool ensure_style(const QString& id) {
        if (t_.style_by_id(id)) return true;
        if (c_.styles.contains(id)) return true;
        xmlNode* style = c_.src->style_by_id(id);
        xmlNode* root = t_.styles_element();
        if (!style || !root) return false;
        c_.styles.insert(id);
        xmlNode* copy = xml::deep_copy(style, root->doc);
        xml::remove_attr(copy, "default");
        xml::append_node(root, copy);
        t_.invalidate_styles();
        for (const char* link : {"basedOn", "link", "next"})
            if (xmlNode* c = xml::child(copy, link)) {
                const auto v = xml::attr(c, "val");
                if (!v || !ensure_style(*v)) xml::remove(c);
            }
        fix(copy, QString(), QString(), false);
        return true;
    }

    // ---- numbering ------------------------------------------------------------------

    xmlNode* target_numbering() {
        Package& tpkg = t_.package();
        if (s_.numbering_part.isEmpty()) {
            s_.numbering_part = related_part(t_, reltype::NUMBERING);
            if (s_.numbering_part.isEmpty()) {
                const QString part = tpkg.has_part(QStringLiteral("word/numbering.xml"))
                                         ? tpkg.unused_part_name(QStringLiteral("word/numbering%1.xml"))
                                         : QStringLiteral("word/numbering.xml");
                tpkg.add_xml_part(part, new_part("numbering", "", part), QString::fromLatin1(CT_NUMBERING));
                tpkg.add_relationship(t_.main_part(), QString::fromLatin1(reltype::NUMBERING),
                                      Package::relative_target(t_.main_part(), part));
                s_.numbering_part = part;
            }
            xmlNode* root = xmlDocGetRootElement(tpkg.xml(s_.numbering_part));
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
        if (part.isEmpty()) return;
        xmlNode* root = xmlDocGetRootElement(c_.src->package().xml(part));
        merge_root_namespaces(root, target_numbering());
        for (xmlNode* n : xml::children(root, "num"))
            if (auto id = xml::attr(n, "numId")) c_.src_nums.insert(*id, n);
        for (xmlNode* a : xml::children(root, "abstractNum"))
            if (auto id = xml::attr(a, "abstractNumId")) c_.src_abstracts.insert(*id, a);
    }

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
            c_.abstracts.insert(id, QString());
            return {};
        }
        xmlNode* root = target_numbering();
        const QString new_id = QString::number(++s_.abstract_max);
        c_.abstracts.insert(id, new_id);
        xmlNode* copy = xml::deep_copy(src, root->doc);
        xml::set_attr(copy, "abstractNumId", new_id);
        if (xml::child(copy, "nsid")) xml::set_child_val(copy, "nsid", fresh_nsid());
        for (xmlNode* lvl : xml::children(copy, "lvl")) xml::remove_children(lvl, "lvlPicBulletId");
        const auto abstracts = xml::children(root, "abstractNum");
        if (!abstracts.empty()) xml::insert_after(abstracts.back(), copy);
        else if (xmlNode* n = xml::child(root, "num")) xml::insert_before(n, copy);
        else if (xmlNode* m = xml::child(root, "numIdMacAtCleanup")) xml::insert_before(m, copy);
        else xml::append_node(root, copy);
        for (const char* link : {"styleLink", "numStyleLink"})
            if (xmlNode* c = xml::child(copy, link)) {
                const auto v = xml::attr(c, "val");
                if (!v || !ensure_style(*v)) xml::remove(c);
            }
        fix(copy, QString(), QString(), false);
        return new_id;
    }

    QString map_num(const QString& id) {
        if (id.isEmpty() || id == QLatin1String("0")) return id;
        if (auto it = c_.nums.constFind(id); it != c_.nums.constEnd()) return *it;
        read_source_numbering();
        c_.nums.insert(id, QStringLiteral("0"));  // while it is imported, and when it cannot be
        xmlNode* src = c_.src_nums.value(id, nullptr);
        if (!src) return QStringLiteral("0");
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
            notes.next = max_int_attr(xml::children(xmlDocGetRootElement(tpkg.xml(notes.part)), kind->item), "id", 0) + 1;
        }
        xmlNode* root = xmlDocGetRootElement(tpkg.xml(notes.part));
        merge_root_namespaces(src->doc ? xmlDocGetRootElement(src->doc) : nullptr, root);
        const QString new_id = QString::number(notes.next++);
        memo.insert(id, new_id);
        xmlNode* copy = xml::deep_copy(src, root->doc);
        xml::set_attr(copy, "id", new_id);
        xml::append_node(root, copy);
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
        std::vector<xmlNode*> nodes;
        if (self) nodes.push_back(root);
        xml::walk(root, [&](xmlNode* e) {
            nodes.push_back(e);
            return true;
        });
        std::vector<xmlNode*> drop;
        for (xmlNode* e : nodes) {
            const bool w = ns_is(e->ns, ns::W);
            const std::string_view name = xml::local_name(e);
            if (w && (name == "headerReference" || name == "footerReference") && !c_.headers_footers) {
                drop.push_back(e);
                continue;
            }
            if (!src_part.isEmpty() || !tgt_part.isEmpty()) {
                for (xmlAttr* a = e->properties; a; a = a->next) {
                    const bool r = ns_is(a->ns, ns::R);
                    const bool o = ns_is(a->ns, O_NS) && std::strcmp(C(a->name), "relid") == 0;
                    if (!r && !o) continue;
                    xmlChar* raw = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
                    const QString v = QString::fromUtf8(C(raw));
                    xmlFree(raw);
                    if (v.isEmpty()) continue;
                    const QString nv = import_rel(src_part, v, tgt_part);
                    if (nv != v) xmlSetNsProp(e, a->ns, a->name, X(nv.toUtf8().constData()));
                }
            }
            if (!w) {
                if (ns_is(e->ns, ns::WP) && name == "docPr")
                    xmlSetProp(e, X("id"), X(QByteArray::number(++s_.docpr_max).constData()));
                continue;
            }
            if (name == "pStyle" || name == "rStyle" || name == "tblStyle") {
                const auto v = xml::attr(e, "val");
                if (!v || !ensure_style(*v)) {
                    if (!t_.styles_element()) drop.push_back(e);
                }
            } else if (name == "numId") {
                if (auto v = xml::attr(e, "val")) {
                    const QString nv = map_num(*v);
                    if (nv != *v) xml::set_attr(e, "val", nv);
                }
            } else if (name == "bookmarkStart" || name == "bookmarkEnd") {
                if (auto v = xml::attr(e, "id")) {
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
                if (name == "hyperlink") {
                    if (auto v = xml::attr(e, "anchor"); v && c_.bookmark_names.contains(*v))
                        xml::set_attr(e, "anchor", c_.bookmark_names.value(*v));
                } else if (name == "instrText") {
                    const QString text = xml::text_content(e);
                    const QString renamed = rename_in_instruction(text);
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

Importer::Importer(Document& target) : target_(target), s_(std::make_unique<State>()) {}
Importer::~Importer() = default;

Appended Importer::append_body(Document& source, const AppendOptions& options, xmlNode* before) {
    Ctx ctx;
    ctx.src = &source;
    ctx.headers_footers = options.section_headers_footers;
    ImportWork work(target_, *s_, ctx);
    merge_root_namespaces(xmlDocGetRootElement(source.xml()), xmlDocGetRootElement(target_.xml()));
    work.plan_bookmark_names(source.body());

    Appended out;
    xmlNode* ref = before ? before : target_.final_sectpr();
    xmlNode* src_final = source.final_sectpr();
    for (xmlNode* c = source.body()->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (c == src_final) {
            if (options.final_sectpr) {
                out.final_sectpr = xml::deep_copy(c, target_.xml());
                work.fix(out.final_sectpr, source.main_part(), target_.main_part(), true);
            }
            continue;
        }
        xmlNode* copy = xml::deep_copy(c, target_.xml());
        if (ref) xml::insert_before(ref, copy);
        else xml::append_node(target_.body(), copy);
        work.fix(copy, source.main_part(), target_.main_part(), true);
        if (!out.first) out.first = copy;
        out.last = copy;
    }
    return out;
}

QString Importer::import_part(Document& source, const QString& part) {
    Ctx ctx;
    ctx.src = &source;
    ImportWork work(target_, *s_, ctx);
    return work.import_part(part);
}

}  // namespace docx
