// An opened WordprocessingML document: the main part's body with its paragraphs
// and tables, the sections with their headers and footers, the styles and the
// settings. The document owns the package and every parsed tree; the proxies
// (Paragraph, Run, Table, Section, …) only point into them.
#pragma once

#include "docx/package.h"
#include "docx/paragraph.h"
#include "docx/section.h"
#include "docx/styles.h"
#include "docx/table.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace docx {

class Document {
public:
    // Opens the .docx at `path`. Throws PackageError, EncryptedDocumentError,
    // PartTooLargeError or XmlError.
    static std::unique_ptr<Document> open(const QString& path);
    // Opens a document from the bytes of a .docx; `name` stands for it in messages.
    static std::unique_ptr<Document> open_bytes(QByteArray bytes, const QString& name);

    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Saves atomically to `path` (which may be the file it was opened from).
    // Throws SaveError.
    void save(const QString& path);

    Package& package() { return *pkg_; }
    const Package& package() const { return *pkg_; }
    // The main part's name ("word/document.xml" in most packages) and tree.
    const QString& main_part() const { return main_part_; }
    xmlDoc* xml() const { return xml_; }
    // w:body.
    xmlNode* body() const { return body_; }

    // The top-level paragraphs (direct w:p children of w:body) in document order.
    std::vector<Paragraph> paragraphs();
    // The top-level tables (direct w:tbl children of w:body) in document order.
    std::vector<Table> tables();
    // Every element child of w:body except the final w:sectPr, in order.
    std::vector<xmlNode*> block_elements() const;
    // The body's final w:sectPr, or null.
    xmlNode* final_sectpr() const;

    // Appends a paragraph at the end of the body (before the final w:sectPr).
    // `style` is a style name; throws StyleNotFoundError when unknown.
    Paragraph add_paragraph(const QString& text = {}, const QString& style = {});
    // Appends a paragraph holding a page break.
    Paragraph add_page_break();
    // Closes the last section: appends an empty paragraph whose w:pPr holds a copy
    // of the final w:sectPr, header and footer references included. The final
    // w:sectPr then loses its header and footer references (the new last section
    // inherits them) and its w:type (it starts on a new page). Returns the new
    // paragraph.
    Paragraph add_section_break();

    // Sections in document order: each paragraph-level w:sectPr, then the final one.
    // When the body has no final w:sectPr, one is created.
    std::vector<Section> sections();
    // The paragraph-level section breaks alone (collect_section_breaks over the body),
    // in document order; nothing is created. The list is kept until a section break is
    // added, moved or removed (see xml::sections_version), and sections() shares it.
    const std::vector<xmlNode*>& section_breaks() const;

    Styles styles() const { return Styles(this); }
    // The styles part's root element, or null when the package has none.
    xmlNode* styles_element() const;

    // The settings part's root (w:settings); the part is created when absent, with its
    // content type and a relationship from the main part.
    xmlNode* settings();
    // The settings part's root when the package has one; null otherwise (nothing is
    // created).
    xmlNode* settings_if_any();

    // Parsed tree of another part of the package (headers, footers, numbering, …).
    xmlDoc* part_xml(const QString& name) { return pkg_->xml(name); }
    // Resolves a relationship id of the main part to a part name ("" when unknown
    // or external).
    QString part_for_rid(const QString& rid) const;
    // The header (or footer) part that relationship `rid` of the main part names: ""
    // when it is unknown, external, or not a header (footer) by its relationship type
    // and content type; a reference that names the wrong part adds a notice.
    QString header_footer_part_for_rid(const QString& rid, bool header) const;

    // What the document itself gave cause to note while it was read and changed
    // (references to the wrong part that were ignored, …), each once, in order.
    // Paragraphs whose properties stand inside mc:AlternateContent are left as they
    // were, whatever a step wrote (see xml::properties_for_writing), and said here.
    const QStringList& notices() const;
    // Creates a new header or footer part with an empty paragraph, with its content
    // type and a relationship from the main part; returns (part name, rId).
    std::pair<QString, QString> create_header_footer_part(bool header);

    // Style index (hashed lookups by id and by name). Callers that add or rename
    // styles call invalidate_styles().
    xmlNode* style_by_id(const QString& id) const;
    xmlNode* style_by_name(const QString& name, const QString& type) const;
    xmlNode* default_style(const QString& type) const;
    void invalidate_styles() { styles_indexed_ = false; }
    // The display name of the paragraph style that a paragraph with w:pStyle `id`
    // (none: no w:pStyle) shows; see Paragraph::style_name. Remembered per id until
    // the styles are invalidated.
    QString paragraph_style_name(const std::optional<QString>& id) const;

private:
    Document() = default;
    void load();
    void index_styles() const;

    std::unique_ptr<Package> pkg_;
    QString main_part_;
    QString styles_part_;
    xmlDoc* xml_ = nullptr;
    xmlNode* body_ = nullptr;

    // The body's w:p children as of the xml::body_version beside them, and the
    // paragraph-level section breaks as of the xml::sections_version beside them.
    std::vector<xmlNode*> paragraph_elements_;
    std::uintptr_t paragraphs_version_ = 0;
    bool paragraphs_known_ = false;
    mutable std::vector<xmlNode*> section_breaks_;
    mutable std::uintptr_t breaks_version_ = 0;
    mutable bool breaks_known_ = false;

    mutable bool styles_indexed_ = false;
    mutable QHash<QString, xmlNode*> style_ids_;
    mutable QHash<QString, xmlNode*> style_names_;  // key: type + '\n' + stored name (lower case)
    mutable QHash<QString, xmlNode*> default_styles_;
    mutable QHash<QString, QString> paragraph_style_names_;  // key: style id
    mutable std::optional<QString> default_paragraph_style_name_;
    mutable QStringList notices_;
    void add_notice(const QString& notice) const;
    // Notes that relationship `r` names a part that exists but is not a `role` part.
    void wrong_part_notice(const QString& role, const Relationship& r) const;
};

// The section breaks (w:pPr/w:sectPr) of the paragraphs in `container`, in document
// order, looking through block content controls; the body's own final w:sectPr is not
// among them. Stops once `out` holds `most` of them.
void collect_section_breaks(const xmlNode* container, std::vector<xmlNode*>& out,
                            std::size_t most = std::numeric_limits<std::size_t>::max());

// A new part's tree: the root element w:`root` (with the namespaces word processors
// expect declared) holding `content`; `where` names the part in errors.
xmlDoc* new_part(const char* root, const char* content, const QString& where);

}  // namespace docx
