// The package layer: a .docx as a ZIP container of parts, with relationships and
// content types. Parts that are not changed are written back byte for byte (the
// compressed entry is copied, not re-encoded); XML parts are parsed once, on first
// use, and serialized again on save.
#pragma once

#include "docx/xml.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace docx {

namespace reltype {
inline constexpr char OFFICE_DOCUMENT[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr char STYLES[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
inline constexpr char SETTINGS[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings";
inline constexpr char FONT_TABLE[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable";
inline constexpr char HEADER[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header";
inline constexpr char FOOTER[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer";
inline constexpr char NUMBERING[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering";
inline constexpr char IMAGE[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
inline constexpr char HYPERLINK[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
}  // namespace reltype

namespace ctype {
inline constexpr char DOCUMENT[] =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
inline constexpr char STYLES[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml";
inline constexpr char SETTINGS[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml";
inline constexpr char HEADER[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml";
inline constexpr char FOOTER[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml";
inline constexpr char NUMBERING[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml";
inline constexpr char RELATIONSHIPS[] = "application/vnd.openxmlformats-package.relationships+xml";
// The main part of a document, a template and their macro-enabled forms.
inline constexpr char TEMPLATE[] =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
inline constexpr char DOCUMENT_MACRO[] = "application/vnd.ms-word.document.macroEnabled.main+xml";
inline constexpr char TEMPLATE_MACRO[] = "application/vnd.ms-word.template.macroEnabledTemplate.main+xml";
}  // namespace ctype

struct Relationship {
    QString id;
    QString type;
    QString target;  // as written in the relationships part
    bool external = false;
};

// Limits against hostile input. A part larger than `max_part_size` or a package
// whose parts add up to more than `max_total_size` (uncompressed) is refused. The
// largest part of a real thesis is under 20 MB, of a 600-page book a few tens of MB;
// what a parsed part may take in memory is bounded by the parse budget below.
struct PackageLimits {
    std::uint64_t max_part_size = 256ull << 20;     // 256 MiB
    std::uint64_t max_total_size = 1024ull << 20;   // 1 GiB
    std::uint64_t max_entries = 20000;
    // The main document part may be at most `max_main_part_size` bytes: a 600-page
    // book or a merged volume of theses stays well under it, and it keeps one
    // document's work within a machine with 4 GiB free.
    std::uint64_t max_main_part_size = 150ull << 20;  // 150 MiB
    // The memory that the parsed parts of one document may take while they are
    // formatted and saved, charged as `item_cost` bytes per element or attribute and
    // `byte_cost` bytes per byte of markup. Measured on the generated thesis of
    // 70,000 paragraphs (a 34 MB main part, 1.16 million elements and attributes):
    // the libxml2 tree takes about 270 bytes per element or attribute, the whole
    // formatting and saving about 340 (a peak of 469 MB), the markup itself three
    // times its size (the part read, its serialization and the compressed copy).
    // 400 bytes per item leaves a margin of a sixth; 3 GiB holds a 150 MB main part
    // of that density (about 2.6 GB). A document whose parts would need more, such as
    // markup of nothing but tiny elements, is refused before it is read whole.
    std::uint64_t max_parse_memory = 3072ull << 20;
    std::uint64_t item_cost = 400;
    std::uint64_t byte_cost = 3;
};

class Package {
public:
    // Opens the package at `path`. Throws PackageError, EncryptedDocumentError or
    // PartTooLargeError with a message that names the file.
    static std::unique_ptr<Package> open(const QString& path);
    // Opens a package from bytes; `name` stands for the file in messages.
    static std::unique_ptr<Package> open_bytes(QByteArray bytes, const QString& name);

    // The limits in force for packages opened from now on (process-wide).
    static PackageLimits limits();
    static void set_limits(const PackageLimits& limits);

    ~Package();
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    // The file it was opened from (or the name given to open_bytes).
    const QString& source_name() const { return source_name_; }

    // Part names are ZIP entry names without a leading slash ("word/document.xml").
    QStringList part_names() const;
    // The XML parts parsed so far.
    std::vector<const xmlDoc*> parsed_documents() const;
    bool has_part(const QString& name) const;
    // The part's bytes, uncompressed. Throws PackageError when there is no such part.
    QByteArray part_data(const QString& name) const;
    // Replaces a part's bytes, or adds the part when it is new (its content type must
    // then be covered by a default or an override: see set_override).
    void set_part_data(const QString& name, QByteArray data);
    void remove_part(const QString& name);
    // A part name not yet used, from a pattern with one "%1" ("word/header%1.xml"),
    // counting from 1.
    QString unused_part_name(const QString& pattern) const;
    // A part's uncompressed size as the archive records it (or of the bytes that
    // replace it). Throws PackageError when there is no such part.
    std::uint64_t part_size(const QString& name) const;

    // The parsed XML of a part; parsed on first use, kept, and serialized again on
    // save. With `expect_unchanged` (the default) the part is written back byte for
    // byte when its tree is unchanged at save time; the main document part, which is
    // nearly always changed, passes false to save the comparison.
    // Throws PackageError (no such part) or XmlError.
    xmlDoc* xml(const QString& name, bool expect_unchanged = true);
    // Adds a new XML part owned by the package (replacing any part of that name).
    xmlDoc* add_xml_part(const QString& name, xmlDoc* doc, const QString& content_type);

    // Content types.
    QString content_type(const QString& name) const;
    void set_override(const QString& name, const QString& content_type);
    void set_default(const QString& extension, const QString& content_type);

    // Relationships of a part ("" for the package's own relationships).
    std::vector<Relationship> relationships(const QString& source) const;
    std::optional<Relationship> relationship(const QString& source, const QString& id) const;
    std::vector<Relationship> relationships_of_type(const QString& source, const QString& type) const;
    // Adds a relationship and returns its new id ("rId" + a free number).
    QString add_relationship(const QString& source, const QString& type, const QString& target,
                             bool external = false);
    // The part name a relationship's internal target points to, resolved against
    // the source part's folder ("styles.xml" from "word/document.xml" → "word/styles.xml").
    QString resolve_target(const QString& source, const QString& target) const;
    // The relative target that points from `source` to the part `name`.
    static QString relative_target(const QString& source, const QString& name);
    // The part that the package relationship of `type` points to, or "".
    QString main_part(const QString& type = reltype::OFFICE_DOCUMENT) const;
    // The part an internal relationship of `source` points to, when that part exists
    // and its content type is one of `content_types` (so it really is the part the
    // relationship's type names); "" otherwise. The content types part and
    // relationship parts are never the target of a role.
    QString part_in_role(const QString& source, const Relationship& r, std::initializer_list<const char*> content_types) const;
    // Content types and relationship parts: package machinery, never a document part.
    static bool is_package_machinery(const QString& name);
    // Points relationship `id` of `source` at `target` (a relative target).
    void set_relationship_target(const QString& source, const QString& id, const QString& target);

    // Writes the package to `path` atomically: a temporary file in the target folder,
    // renamed into place when complete. A failure leaves any existing file as it was.
    // Throws SaveError.
    void save(const QString& path);
    // The package as ZIP bytes (same rules as save).
    QByteArray save_bytes();

    struct Impl;

private:
    Package();
    std::unique_ptr<Impl> d;
    QString source_name_;
};

}  // namespace docx
