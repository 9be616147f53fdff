/*
 * Opens a package as a word-processing document, finds its main part, body and styles part, and
 * gives the rest of the program its paragraphs, tables, sections, styles, settings, headers and
 * footers. Opening runs load, which must succeed before anything else here is used, since the body
 * methods rely on body_. Paragraphs and section breaks are cached against version counters of the
 * tree, and styles are indexed on first use. Relationships that lead to a part of the wrong kind
 * are passed over and reported through a shared list of notices.
 */
#include "docx/document.h"

#include "docx/errors.h"
#include "docx/xml.h"

#include <QSet>

namespace docx {

namespace {

// The namespaces a word processor declares on the root of a part it writes.
const std::string& part_namespaces() {
    // The mc:Ignorable attribute uses the prefix mc and names w14, so both must stay in the
    // declared list or the root would refer to an undeclared prefix.
    static const std::string decl =
        ns::declarations({"wpc", "mc", "o", "r", "m", "v", "wp", "w10", "w", "w14", "wpg", "wps"}) + " mc:Ignorable=\"w14\"";
    return decl;
}


// The content types of a main document part (document, template, macro-enabled).
const QSet<QString> MAIN_CONTENT_TYPES{
    QString::fromLatin1(ctype::DOCUMENT),
    QString::fromLatin1(ctype::TEMPLATE),
    QString::fromLatin1(ctype::DOCUMENT_MACRO).toLower(),
    QString::fromLatin1(ctype::TEMPLATE_MACRO).toLower(),
};

}  // namespace

// Builds the part as text and parses it. `root` is a local name without its prefix, and `content`
// is pasted in unescaped, so it must be well-formed and use only the prefixes declared above:
// "hdr" with one empty w:p gives a w:hdr holding that paragraph.
xmlDoc* new_part(const char* root, const char* content, const QString& where) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:";
    text += root;
    text += " ";
    text += part_namespaces();
    text += ">";
    text += content;
    text += "</w:";
    text += root;
    text += ">";
    xmlDoc* doc = xml::parse_part(text.data(), text.size(), where);
    doc->standalone = 1;
    return doc;
}

// If load throws, the unique_ptr destroys the half-built document, so the caller gets either a
// loaded document or the exception.
std::unique_ptr<Document> Document::open(const QString& path) {
    std::unique_ptr<Document> doc(new Document());
    doc->pkg_ = Package::open(path);
    doc->load();
    return doc;
}

std::unique_ptr<Document> Document::open_bytes(QByteArray bytes, const QString& name) {
    std::unique_ptr<Document> doc(new Document());
    doc->pkg_ = Package::open_bytes(std::move(bytes), name);
    doc->load();
    return doc;
}

Document::~Document() {
    // The per-tree records are dropped while the package still owns its trees, because members are
    // destroyed only after this body. pkg_ is null when opening the package itself threw.
    if (pkg_)
        for (const xmlDoc* part : pkg_->parsed_documents()) xml::forget_left(part);
}

const QStringList& Document::notices() const {
    int left = 0;
    // The total is taken at the time of the call over the parts parsed so far, so ask for the
    // notices after the edits are done.
    if (pkg_)
        for (const xmlDoc* part : pkg_->parsed_documents()) left += xml::left_as_they_were(part);
    if (left > 0)
        add_notice(QStringLiteral("%1 个段落的格式写在兼容性标记（mc:AlternateContent）中，无法单独修改，已保持原样").arg(left));
    return notices_;
}

void Document::load() {
    main_part_ = pkg_->main_part();
    // The conventional name is tried only when the package names no main part; it must then pass
    // the same checks as a named one.
    if (main_part_.isEmpty() && pkg_->has_part(QStringLiteral("word/document.xml")))
        main_part_ = QStringLiteral("word/document.xml");
    if (main_part_.isEmpty() || !pkg_->has_part(main_part_))
        throw PackageError(QStringLiteral("不是有效的 Word 文档（缺少正文部件 word/document.xml）"));
    // The main part is what its content type says it is: never the content types part,
    // a relationships part, or a part of another kind.
    if (Package::is_package_machinery(main_part_) || !MAIN_CONTENT_TYPES.contains(pkg_->content_type(main_part_).toLower()))
        throw PackageError(QStringLiteral("不是有效的 Word 文档（%1 不是正文部件）").arg(main_part_));
    // A main part too large to work on is refused before it is read, with its size.
    const std::uint64_t main_size = pkg_->part_size(main_part_);
    const std::uint64_t main_limit = Package::limits().max_main_part_size;
    // The size is rounded up and the limit down, so the message never shows two equal numbers:
    // with a limit of 64 MB, a part one byte larger reads as 65 against 64.
    if (main_size > main_limit)
        throw PartTooLargeError(QStringLiteral("文档正文部分 %1 MB，超过可处理的 %2 MB")
                                    .arg((main_size + (1u << 20) - 1) >> 20)
                                    .arg(main_limit >> 20));
    xml_ = pkg_->xml(main_part_, false);
    xmlNode* root = xmlDocGetRootElement(xml_);
    // body_ is assigned inside this condition, after the root check. Later methods dereference it
    // without a test, which holds because a document without a body never leaves load.
    if (!xml::is(root, "document") || !(body_ = xml::child(root, "body")))
        throw PackageError(QStringLiteral("不是有效的 Word 文档（%1 中没有正文 w:body）").arg(main_part_));
    // The first internal relationship that leads to a real styles part wins; one that leads
    // elsewhere is reported and the search goes on. Finding none is no error: styles_part_ stays
    // empty and styles_element returns null.
    for (const Relationship& r : pkg_->relationships_of_type(main_part_, QString::fromLatin1(reltype::STYLES))) {
        if (r.external) continue;
        const QString part = pkg_->part_in_role(main_part_, r, {ctype::STYLES});
        if (!part.isEmpty()) {
            styles_part_ = part;
            break;
        }
        wrong_part_notice(QStringLiteral("样式"), r);
    }
}

void Document::add_notice(const QString& notice) const {
    // The same bad relationship may be met on many lookups, so an identical text is kept once.
    if (!notices_.contains(notice)) notices_ << notice;
}

void Document::wrong_part_notice(const QString& role, const Relationship& r) const {
    const QString part = pkg_->resolve_target(main_part_, r.target);
    if (r.external || !pkg_->has_part(part)) return;  // a missing part is no wrong part
    add_notice(QStringLiteral("%1关系 %2 指向的部件 %3 不是%1部件，已忽略").arg(role, r.id, part));
}

void Document::save(const QString& path) { pkg_->save(path); }

std::vector<Paragraph> Document::paragraphs() {
    // Every engine asks for the list, often more than once; it is read again only after
    // the body's children changed (see xml::body_version).
    if (!paragraphs_known_ || paragraphs_version_ != xml::body_version(xml_)) {
        // Only direct children of the body are listed, not paragraphs inside tables or content
        // controls. The cache holds bare node pointers, so an edit that removes a paragraph
        // without changing xml::body_version would leave dangling ones.
        paragraph_elements_.clear();
        for (xmlNode* c = body_->children; c; c = c->next)
            if (xml::is(c, "p")) paragraph_elements_.push_back(c);
        paragraphs_version_ = xml::body_version(xml_);
        paragraphs_known_ = true;
    }
    std::vector<Paragraph> out;
    out.reserve(paragraph_elements_.size());
    for (xmlNode* p : paragraph_elements_) out.emplace_back(p, this);
    return out;
}

// Lists top-level tables only, read afresh on each call; a table nested in a cell is not included.
std::vector<Table> Document::tables() {
    std::vector<Table> out;
    for (xmlNode* c = body_->children; c; c = c->next)
        if (xml::is(c, "tbl")) out.emplace_back(c, this);
    return out;
}

std::vector<xmlNode*> Document::block_elements() const {
    std::vector<xmlNode*> out;
    // The closing w:sectPr is left out because it describes the last section and is not content.
    // When there is none, `last` is null and every element passes.
    xmlNode* last = final_sectpr();
    for (xmlNode* c = body_->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && c != last) out.push_back(c);
    return out;
}

// Walks back over text and comment nodes to the last element. A w:sectPr followed by another
// element does not count as the final one.
xmlNode* Document::final_sectpr() const {
    for (xmlNode* c = body_->last; c; c = c->prev) {
        if (c->type != XML_ELEMENT_NODE) continue;
        return xml::is(c, "sectPr") ? c : nullptr;
    }
    return nullptr;
}

Paragraph Document::add_paragraph(const QString& text, const QString& style) {
    xmlNode* p = xml::create(body_, "p");
    // The body's w:sectPr has to remain its last child, so new content goes in front of it.
    if (xmlNode* last = final_sectpr()) xml::insert_before(last, p);
    else xml::append_node(body_, p);
    Paragraph para(p, this);
    try {
        if (!style.isEmpty()) para.set_style(style);
    } catch (...) {
        // Setting the style can throw; taking the paragraph out again leaves the body as it was
        // before the call.
        xml::remove(p);
        throw;
    }
    if (!text.isEmpty()) para.add_run(text);
    return para;
}

Paragraph Document::add_page_break() {
    Paragraph p = add_paragraph();
    xmlNode* br = xml::append(xml::append(p.element(), "r"), "br");
    // Without a type, w:br is only a line break.
    xml::set_attr(br, "type", QStringLiteral("page"));
    return p;
}

Paragraph Document::add_section_break() {
    xmlNode* last = final_sectpr();
    if (!last) last = xml::append(body_, "sectPr");
    Paragraph p = add_paragraph();
    // The copy in the new paragraph's properties ends the section so far with its layout, headers
    // and footers intact, while the body's own w:sectPr goes on to describe what follows.
    xml::insert_in_order(p.ppr(), xml::deep_copy(last, xml_));
    // Without references of its own the new last section inherits the previous headers and
    // footers, and without w:type it starts on a new page. This must come after the copy, or the
    // section just ended would lose them too.
    for (xmlNode* c : xml::element_children(last))
        if (xml::is(c, "headerReference") || xml::is(c, "footerReference") || xml::is(c, "type")) xml::remove(c);
    return p;
}

// Appends in document order and recurses into nested content controls. `most` bounds the whole of
// `out`, including what it held before the call, so a caller that only needs to know whether a
// break exists can stop at one.
void collect_section_breaks(const xmlNode* container, std::vector<xmlNode*>& out, std::size_t most) {
    for (xmlNode* c = container->children; c && out.size() < most; c = c->next) {
        if (xml::is(c, "p")) {
            if (xmlNode* s = xml::child(xml::child(c, "pPr"), "sectPr")) out.push_back(s);
        } else if (xml::is(c, "sdt")) {
            // A block content control may hold the paragraph that ends a section.
            if (const xmlNode* content = xml::child(c, "sdtContent")) collect_section_breaks(content, out, most);
        }
    }
}

// The result refers to the cache itself, which a later call may refill, so do not hold it across
// edits.
const std::vector<xmlNode*>& Document::section_breaks() const {
    // Finding the section breaks reads every paragraph of the body; what was found is
    // kept until a section break is added, moved or removed (see xml::sections_version).
    // Paragraphs that come and go without one (the cleaner's blank lines) leave it as
    // it was.
    if (!breaks_known_ || breaks_version_ != xml::sections_version(xml_)) {
        section_breaks_.clear();
        collect_section_breaks(body_, section_breaks_);
        breaks_version_ = xml::sections_version(xml_);
        breaks_known_ = true;
    }
    return section_breaks_;
}

// Not purely a reading call: a body without a closing w:sectPr is given one, so there is at least
// one section. The size of `out` before each insertion is the index: two breaks give sections 0
// and 1, and the closing w:sectPr gives 2.
std::vector<Section> Document::sections() {
    const std::vector<xmlNode*>& breaks = section_breaks();
    xmlNode* last = final_sectpr();
    if (!last) {
        // The body's own last w:sectPr changes no paragraph's break: the list stays.
        last = xml::append(body_, "sectPr");
        breaks_version_ = xml::sections_version(xml_);
    }
    std::vector<Section> out;
    out.reserve(breaks.size() + 1);
    for (xmlNode* s : breaks) out.emplace_back(s, this, static_cast<int>(out.size()));
    out.emplace_back(last, this, static_cast<int>(out.size()));
    return out;
}

xmlNode* Document::styles_element() const {
    if (styles_part_.isEmpty()) return nullptr;
    return xmlDocGetRootElement(pkg_->xml(styles_part_));
}

void Document::index_styles() const {
    // Once the flag is set the tree is not read again, so styles added or renamed later stay
    // unseen until it is cleared. The cached paragraph style names derive from the index and are
    // emptied with it.
    if (styles_indexed_) return;
    style_ids_.clear();
    style_names_.clear();
    default_styles_.clear();
    paragraph_style_names_.clear();
    default_paragraph_style_name_.reset();
    if (xmlNode* root = styles_element()) {
        for (xmlNode* s = root->children; s; s = s->next) {
            if (!xml::is(s, "style")) continue;
            const QString type = xml::attr_or(s, "type", QStringLiteral("paragraph"));
            // On duplicate ids the first style in the part wins, as it does for names and defaults
            // below.
            if (auto id = xml::attr(s, "styleId"); id && !style_ids_.contains(*id)) style_ids_.insert(*id, s);
            if (auto name = xml::child_val(s, "name")) {
                // The type is part of the key so that a paragraph and a character style may share
                // a name; a paragraph style "Body" is filed as "paragraph", a newline, then
                // "body".
                const QString key = type + QLatin1Char('\n') + name->toLower();
                if (!style_names_.contains(key)) style_names_.insert(key, s);
            }
            const auto is_default = xml::attr(s, "default");
            if (is_default &&
                (*is_default == QLatin1String("1") || *is_default == QLatin1String("true") ||
                 *is_default == QLatin1String("on")) &&
                !default_styles_.contains(type))
                default_styles_.insert(type, s);
        }
    }
    styles_indexed_ = true;
}

xmlNode* Document::style_by_id(const QString& id) const {
    index_styles();
    return style_ids_.value(id, nullptr);
}

xmlNode* Document::style_by_name(const QString& name, const QString& type) const {
    index_styles();
    if (xmlNode* s = style_names_.value(type + QLatin1Char('\n') + name.toLower(), nullptr)) return s;
    // The name as given goes first; only when it finds nothing is its stored form tried.
    return style_names_.value(type + QLatin1Char('\n') + Styles::stored_name(name).toLower(), nullptr);
}

QString Document::paragraph_style_name(const std::optional<QString>& id) const {
    // Indexing comes before the cache lookup because a rebuild empties the cached names, which
    // might otherwise be stale.
    index_styles();
    if (id) {
        if (auto known = paragraph_style_names_.constFind(*id); known != paragraph_style_names_.cend()) return *known;
    } else if (default_paragraph_style_name_) {
        return *default_paragraph_style_name_;
    }
    xmlNode* style = nullptr;
    if (id) {
        style = style_by_id(*id);
        // An id that belongs to, say, a character style is treated like an unknown id: both fall
        // back to the default paragraph style.
        if (style && xml::attr_or(style, "type", QStringLiteral("paragraph")) != QLatin1String("paragraph"))
            style = nullptr;
    }
    if (!style) style = default_style(QStringLiteral("paragraph"));
    // A package without a styles part reads as the word processor's own default.
    const QString name = style ? Styles::name_of(style) : styles_element() ? QString() : QStringLiteral("Normal");
    // Stored under the id asked for, even an unknown one, so a document that repeats it pays for
    // the fallback once.
    if (id) paragraph_style_names_.insert(*id, name);
    else default_paragraph_style_name_ = name;
    return name;
}

xmlNode* Document::default_style(const QString& type) const {
    index_styles();
    return default_styles_.value(type, nullptr);
}

xmlNode* Document::settings() {
    // A relationship whose part is missing is kept and its part created: a second
    // settings relationship would make the package invalid.
    QString part;
    bool related = false;
    // A relationship that points at a part of another kind (the main document, the
    // content types) is pointed at a new settings part instead: writing settings into
    // that part would break it.
    std::optional<QString> retarget;  // relationship id
    for (const Relationship& r : pkg_->relationships_of_type(main_part_, QString::fromLatin1(reltype::SETTINGS))) {
        if (r.external) continue;
        const QString part_in_role = pkg_->part_in_role(main_part_, r, {ctype::SETTINGS});
        // A usable part ends the search at once, even after an earlier bad relationship, and
        // nothing in the package is changed.
        if (!part_in_role.isEmpty()) return xmlDocGetRootElement(pkg_->xml(part_in_role));
        if (related) continue;
        const QString target = pkg_->resolve_target(main_part_, r.target);
        related = true;
        // A plain dangling target is kept as the new part's name, so the relationship already fits
        // and needs no edit.
        if (!target.isEmpty() && !pkg_->has_part(target) && !Package::is_package_machinery(target)) {
            part = target;
        } else {
            wrong_part_notice(QStringLiteral("设置"), r);
            retarget = r.id;
        }
    }
    if (!related || retarget) {
        part = QStringLiteral("word/settings.xml");
        if (pkg_->has_part(part)) part = pkg_->unused_part_name(QStringLiteral("word/settings%1.xml"));
    }
    xmlDoc* doc = new_part("settings", "", part);
    pkg_->add_xml_part(part, doc, QString::fromLatin1(ctype::SETTINGS));
    // Retargeting keeps the relationship's id and adds no second one. When the relationship only
    // lacked its part, neither branch runs, since adding the part completed it.
    if (retarget)
        pkg_->set_relationship_target(main_part_, *retarget, Package::relative_target(main_part_, part));
    else if (!related)
        pkg_->add_relationship(main_part_, QString::fromLatin1(reltype::SETTINGS),
                               Package::relative_target(main_part_, part));
    return xmlDocGetRootElement(doc);
}

// Lets a caller read settings without adding any to a document whose settings relationship is
// absent, external or dangling, where settings() would create a part.
xmlNode* Document::settings_if_any() {
    for (const Relationship& r : pkg_->relationships_of_type(main_part_, QString::fromLatin1(reltype::SETTINGS)))
        if (!r.external && pkg_->has_part(pkg_->resolve_target(main_part_, r.target))) return settings();
    return nullptr;
}

// Empty for an unknown id or an external target. Neither the relationship's type nor the part's
// kind is checked here, unlike in header_footer_part_for_rid.
QString Document::part_for_rid(const QString& rid) const {
    auto rel = pkg_->relationship(main_part_, rid);
    if (!rel || rel->external) return {};
    return pkg_->resolve_target(main_part_, rel->target);
}

QString Document::header_footer_part_for_rid(const QString& rid, bool header) const {
    auto rel = pkg_->relationship(main_part_, rid);
    if (!rel || rel->external) return {};
    const QString wanted = QString::fromLatin1(header ? reltype::HEADER : reltype::FOOTER);
    // Both the relationship type and the part's content type must match, so a footer's id asked
    // for as a header gives an empty name and a notice.
    const QString part =
        rel->type == wanted ? pkg_->part_in_role(main_part_, *rel, {header ? ctype::HEADER : ctype::FOOTER}) : QString();
    if (part.isEmpty()) wrong_part_notice(header ? QStringLiteral("页眉") : QStringLiteral("页脚"), *rel);
    return part;
}

// Returns the part name and its relationship id. The part shows nowhere until the caller puts that
// id in a header or footer reference of a section.
std::pair<QString, QString> Document::create_header_footer_part(bool header) {
    const QString part =
        pkg_->unused_part_name(header ? QStringLiteral("word/header%1.xml") : QStringLiteral("word/footer%1.xml"));
    // A header or footer holds at least one paragraph.
    xmlDoc* doc = new_part(header ? "hdr" : "ftr", "<w:p/>", part);
    pkg_->add_xml_part(part, doc, QString::fromLatin1(header ? ctype::HEADER : ctype::FOOTER));
    const QString rid = pkg_->add_relationship(main_part_, QString::fromLatin1(header ? reltype::HEADER : reltype::FOOTER),
                                               Package::relative_target(main_part_, part));
    return {part, rid};
}

}  // namespace docx
