#include "docx/package.h"

#include "docx/errors.h"
#include "docx/namespaces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSaveFile>
#include <QStorageInfo>
#include <cerrno>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <vector>
#include <zip.h>

namespace docx {

namespace {

PackageLimits g_limits;

const char* const CT_NS = ns::CONTENT_TYPES;
const char* const REL_NS = ns::PACKAGE_RELATIONSHIPS;
const char* const CONTENT_TYPES = "[Content_Types].xml";

// The deflate level of the parts written anew. libzip's default is the slowest, 9,
// which takes about 1.6 times as long as 6 on a generated thesis and 3 times as long
// on a real one. 6 (zlib's own default) still packs smaller than Word does: Word marks
// its entries "super fast", and its main parts come out between levels 5 and 6 in size.
constexpr zip_uint32_t DEFLATE_LEVEL = 6;

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

QString key_of(const QString& name) { return name.toLower(); }

QString zip_message(zip_error_t* err) { return QString::fromUtf8(zip_error_strerror(err)); }

QString attr_plain(const xmlNode* n, const char* name) {
    auto v = xml::attr_ns(n, nullptr, name);
    return v ? *v : QString();
}

// Why an entry cannot be read, in the user's words where libzip's code says it.
QString entry_damage(int code, const QString& detail) {
    switch (code) {
    case ZIP_ER_CRC: return QStringLiteral("校验和（CRC）不符");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("使用了不支持的压缩方法");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD: return QStringLiteral("已加密");
    case ZIP_ER_INCONS: return QStringLiteral("目录记录与数据不一致");
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: return QStringLiteral("压缩数据已损坏");
    default: return detail;
    }
}

// In an archive that fails the consistency check, the first entry that cannot be
// opened, as "部件 NAME（why）"; "" when every entry opens.
QString damaged_entry(const QByteArray& bytes) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &err);
    zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
    zip_error_fini(&err);
    if (!za) {
        if (src) zip_source_free(src);
        return {};
    }
    QString found;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count && i < static_cast<zip_int64_t>(g_limits.max_entries) && found.isEmpty(); ++i) {
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (f) {
            zip_fclose(f);
            continue;
        }
        zip_error_t* e = zip_get_error(za);
        found = QStringLiteral("部件 %1（%2）")
                    .arg(QString::fromUtf8(zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS)),
                         entry_damage(zip_error_code_zip(e), QString::fromUtf8(zip_error_strerror(e))));
    }
    zip_discard(za);
    return found;
}

}  // namespace

struct Package::Impl {
    struct Entry {
        QString name;
        zip_int64_t src_index = -1;  // entry in the source archive; -1 for a new part
        zip_uint64_t size = 0;       // uncompressed size in the source
        bool stored = false;         // kept uncompressed in the source
        bool removed = false;
        bool has_data = false;       // `data` replaces the source entry
        QByteArray data;
        std::unique_ptr<xmlDoc, xml::DocFree> xml;  // parsed; serialized again on save
        bool keep_baseline = false;
        std::string baseline;        // serialization right after parsing
        mutable bool verified = false;  // read whole once: size and CRC are right
    };

    QByteArray bytes;  // the source file, kept for raw copies of unchanged entries
    zip_source_t* source = nullptr;
    zip_t* archive = nullptr;
    std::vector<Entry> entries;
    QHash<QString, size_t> index;  // lower-cased name → entry
    std::uint64_t parse_budget = 0;  // estimated bytes the parts may still take once parsed

    // Relationships per source part, read once (cache over the parsed rels parts).
    mutable QHash<QString, std::vector<Relationship>> rels_cache;

    ~Impl() {
        if (archive) zip_discard(archive);
        else if (source) zip_source_free(source);
    }

    Entry* find(const QString& name) {
        auto it = index.constFind(key_of(name));
        if (it == index.constEnd()) return nullptr;
        Entry& e = entries[*it];
        return e.removed ? nullptr : &e;
    }
    const Entry* find(const QString& name) const { return const_cast<Impl*>(this)->find(name); }

    Entry& add(const QString& name) {
        if (Entry* e = find(name)) return *e;
        auto it = index.constFind(key_of(name));
        if (it != index.constEnd()) {  // a removed entry comes back
            Entry& e = entries[*it];
            e = Entry{};
            e.name = name;
            return e;
        }
        entries.push_back(Entry{});
        entries.back().name = name;
        index.insert(key_of(name), entries.size() - 1);
        return entries.back();
    }

    QByteArray read_entry(const Entry& e) const {
        if (e.has_data) return e.data;
        if (e.src_index < 0) return {};
        // Read one byte more than the directory promises: a part that is longer than
        // it claims is damaged (or hostile) and is refused.
        QByteArray out(static_cast<qsizetype>(e.size) + 1, Qt::Uninitialized);
        const zip_int64_t total = read_whole(e, [&](zip_file_t* f, zip_int64_t at) {
            return zip_fread(f, out.data() + at, static_cast<zip_uint64_t>(out.size() - at));
        }, static_cast<zip_int64_t>(out.size()));
        out.truncate(static_cast<qsizetype>(total));
        return out;
    }

    // Reads an entry of the source to its end without keeping it, so that libzip
    // checks its CRC and the length is compared with the directory. An entry copied
    // through unread is checked this way before it is written: a damaged entry fails
    // the save with its name instead of making a file other programs cannot open.
    void verify_entry(const Entry& e) const {
        if (e.verified || e.src_index < 0) return;
        std::vector<char> buffer(64 * 1024);
        read_whole(e, [&](zip_file_t* f, zip_int64_t) {
            return zip_fread(f, buffer.data(), buffer.size());
        }, -1);
    }

    // Opens entry `e` and calls `read(file, bytes so far)` until it returns 0 or the
    // total reaches `cap` (-1: no cap). Throws PackageError naming the entry when it
    // cannot be read whole or its length is not what the directory records.
    template <typename Read>
    zip_int64_t read_whole(const Entry& e, Read read, zip_int64_t cap) const {
        zip_file_t* f = zip_fopen_index(archive, static_cast<zip_uint64_t>(e.src_index), 0);
        if (!f) {
            zip_error_t* err = zip_get_error(archive);
            throw PackageError(QStringLiteral("文档中的部件 %1 已损坏（%2），无法读取")
                                   .arg(e.name, entry_damage(zip_error_code_zip(err), QString::fromUtf8(zip_error_strerror(err)))));
        }
        zip_int64_t total = 0;
        while (cap < 0 || total < cap) {
            const zip_int64_t n = read(f, total);
            if (n < 0) {
                zip_error_t* err = zip_file_get_error(f);
                const QString why = entry_damage(zip_error_code_zip(err), QString::fromUtf8(zip_error_strerror(err)));
                zip_fclose(f);
                throw PackageError(QStringLiteral("文档中的部件 %1 已损坏（%2）").arg(e.name, why));
            }
            if (n == 0) break;
            total += n;
            // Longer than the directory says: damaged, and not read any further.
            if (static_cast<zip_uint64_t>(total) > e.size) break;
        }
        zip_fclose(f);
        if (total != static_cast<zip_int64_t>(e.size))
            throw PackageError(QStringLiteral("文档中的部件 %1 已损坏（实际长度与目录记录不符）").arg(e.name));
        e.verified = true;
        return total;
    }

    static QString rels_name(const QString& source) {
        if (source.isEmpty()) return QStringLiteral("_rels/.rels");
        const int slash = source.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash < 0 ? QString() : source.left(slash + 1);
        return folder + QStringLiteral("_rels/") + source.mid(slash + 1) + QStringLiteral(".rels");
    }
};

Package::Package() : d(std::make_unique<Impl>()) {}
Package::~Package() = default;

PackageLimits Package::limits() { return g_limits; }
void Package::set_limits(const PackageLimits& limits) { g_limits = limits; }

std::unique_ptr<Package> Package::open(const QString& path) {
    QFileInfo info(path);
    if (!info.exists()) throw PackageError(QStringLiteral("文件不存在：%1").arg(path));
    if (!info.isFile()) throw PackageError(QStringLiteral("不是文件：%1").arg(path));
    QFile f(path);
    errno = 0;
    if (!f.open(QIODevice::ReadOnly)) {
        if (errno == EACCES || errno == EPERM || f.error() == QFileDevice::PermissionsError)
            throw PackageError(QStringLiteral("没有读取权限：%1").arg(QDir::toNativeSeparators(path)));
        throw PackageError(QStringLiteral("无法读取文件：%1（%2）").arg(path, f.errorString()));
    }
    // The compressed file is read whole; parts are inflated only when asked for.
    if (static_cast<std::uint64_t>(f.size()) > g_limits.max_total_size)
        throw PartTooLargeError(QStringLiteral("文件过大（%1 MB），超过可处理的上限").arg(f.size() >> 20));
    QByteArray bytes = f.readAll();
    if (bytes.size() != f.size())
        throw PackageError(QStringLiteral("无法完整读取文件：%1").arg(path));
    return open_bytes(std::move(bytes), path);
}

std::unique_ptr<Package> Package::open_bytes(QByteArray bytes, const QString& name) {
    if (bytes.isEmpty()) throw PackageError(QStringLiteral("文件为空，不是 Word 文档"));
    static const unsigned char OLE[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (bytes.size() >= 8 && std::memcmp(bytes.constData(), OLE, 8) == 0)
        throw EncryptedDocumentError(
            QStringLiteral("文档已加密或为旧版 Word 格式（.doc），请在 Word 中取消密码或另存为 .docx 后再处理"));
    if (!bytes.startsWith("PK"))
        throw PackageError(QStringLiteral("不是有效的 .docx 文件（不是 ZIP 压缩包）"));

    std::unique_ptr<Package> pkg(new Package());
    pkg->source_name_ = name;
    Impl& d = *pkg->d;
    d.bytes = std::move(bytes);
    d.parse_budget = g_limits.max_parse_memory;
    zip_error_t err;
    zip_error_init(&err);
    d.source = zip_source_buffer_create(d.bytes.constData(), static_cast<zip_uint64_t>(d.bytes.size()), 0, &err);
    if (!d.source) throw PackageError(QStringLiteral("无法读取压缩包：%1").arg(zip_message(&err)));
    d.archive = zip_open_from_source(d.source, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!d.archive) {
        const int code = zip_error_code_zip(&err);
        const QString why = zip_message(&err);
        zip_error_fini(&err);
        // An inconsistent archive is looked at again without the check, to name the
        // entry that is damaged when one can be found.
        if (code == ZIP_ER_INCONS) {
            const QString entry = damaged_entry(d.bytes);
            if (!entry.isEmpty())
                throw PackageError(QStringLiteral("不是有效的 .docx 文件（压缩包已损坏：%1）").arg(entry));
        }
        throw PackageError(QStringLiteral("不是有效的 .docx 文件（压缩包已损坏：%1）").arg(entry_damage(code, why)));
    }

    const zip_int64_t count = zip_get_num_entries(d.archive, 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > g_limits.max_entries)
        throw PackageError(QStringLiteral("压缩包中的条目过多（%1 个）").arg(count));
    std::uint64_t total = 0;
    d.entries.reserve(static_cast<size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(d.archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &st) < 0)
            throw PackageError(QStringLiteral("压缩包已损坏：无法读取第 %1 个条目").arg(i + 1));
        QString entry_name = QString::fromUtf8(st.name);
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            throw EncryptedDocumentError(QStringLiteral("文档中的部件 %1 已加密，无法读取").arg(entry_name));
        if (st.size > g_limits.max_part_size)
            throw PartTooLargeError(QStringLiteral("部件 %1 解压后过大（%2 MB），可能是恶意构造的压缩包")
                                        .arg(entry_name)
                                        .arg(st.size >> 20));
        total += st.size;
        if (total > g_limits.max_total_size)
            throw PartTooLargeError(
                QStringLiteral("文档解压后总大小超过 %1 MB，可能是恶意构造的压缩包").arg(g_limits.max_total_size >> 20));
        Impl::Entry e;
        e.name = entry_name;
        e.src_index = i;
        e.size = st.size;
        e.stored = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE;
        if (d.index.contains(key_of(e.name)))
            throw PackageError(QStringLiteral("压缩包已损坏：部件 %1 出现了两次").arg(e.name));
        d.index.insert(key_of(e.name), d.entries.size());
        d.entries.push_back(std::move(e));
    }
    if (!d.find(QString::fromLatin1(CONTENT_TYPES)))
        throw PackageError(QStringLiteral("不是有效的 Word 文档（缺少 [Content_Types].xml）"));
    return pkg;
}

QStringList Package::part_names() const {
    QStringList out;
    for (const auto& e : d->entries)
        if (!e.removed && !e.name.endsWith(QLatin1Char('/'))) out << e.name;
    return out;
}

std::vector<const xmlDoc*> Package::parsed_documents() const {
    std::vector<const xmlDoc*> out;
    for (const auto& e : d->entries)
        if (e.xml) out.push_back(e.xml.get());
    return out;
}

bool Package::has_part(const QString& name) const { return d->find(name) != nullptr; }

QByteArray Package::part_data(const QString& name) const {
    const Impl::Entry* e = d->find(name);
    if (!e) throw PackageError(QStringLiteral("文档缺少部件 %1").arg(name));
    if (e->xml) return QByteArray::fromStdString(xml::serialize_part(e->xml.get()));
    return d->read_entry(*e);
}

void Package::set_part_data(const QString& name, QByteArray data) {
    Impl::Entry& e = d->add(name);
    e.xml.reset();
    e.baseline.clear();
    e.keep_baseline = false;
    e.data = std::move(data);
    e.has_data = true;
    if (name.endsWith(QStringLiteral(".rels"))) d->rels_cache.clear();
}

void Package::remove_part(const QString& name) {
    if (Impl::Entry* e = d->find(name)) {
        e->removed = true;
        e->xml.reset();
        e->data.clear();
        d->rels_cache.clear();
    }
}

std::uint64_t Package::part_size(const QString& name) const {
    const Impl::Entry* e = d->find(name);
    if (!e) throw PackageError(QStringLiteral("文档缺少部件 %1").arg(name));
    if (e->has_data) return static_cast<std::uint64_t>(e->data.size());
    return e->src_index < 0 ? 0 : e->size;
}

QString Package::unused_part_name(const QString& pattern) const {
    for (int i = 1;; ++i) {
        const QString name = pattern.arg(i);
        if (!has_part(name)) return name;
    }
}

xmlDoc* Package::xml(const QString& name, bool expect_unchanged) {
    Impl::Entry* e = d->find(name);
    if (!e) throw PackageError(QStringLiteral("文档缺少部件 %1").arg(name));
    if (!e->xml) {
        const QByteArray raw = d->read_entry(*e);
        // The markup's bytes are charged first, then each element and attribute as the
        // parser meets it.
        const std::uint64_t text_cost = static_cast<std::uint64_t>(raw.size()) * g_limits.byte_cost;
        const std::uint64_t item_cost = std::max<std::uint64_t>(g_limits.item_cost, 1);
        if (text_cost > d->parse_budget)
            throw PartTooLargeError(QStringLiteral("部件 %1 过大，整个文档超出可处理的内存上限").arg(name));
        std::uint64_t items = (d->parse_budget - text_cost) / item_cost;
        const std::uint64_t items_before = items;
        e->xml.reset(xml::parse_part(raw.constData(), static_cast<size_t>(raw.size()), name, &items));
        d->parse_budget -= text_cost + (items_before - items) * item_cost;
        // A part that usually comes back unchanged remembers its serialization, so
        // that it is written back byte for byte when nothing changed it.
        e->keep_baseline = expect_unchanged && !e->has_data;
        if (e->keep_baseline) e->baseline = xml::serialize_part(e->xml.get());
    }
    return e->xml.get();
}

xmlDoc* Package::add_xml_part(const QString& name, xmlDoc* doc, const QString& content_type) {
    Impl::Entry& e = d->add(name);
    e.xml.reset(doc);
    e.has_data = true;  // new content: always written
    e.keep_baseline = false;
    e.baseline.clear();
    e.data.clear();
    if (!content_type.isEmpty()) set_override(name, content_type);
    return doc;
}

// ---- content types ----------------------------------------------------------------

QString Package::content_type(const QString& name) const {
    xmlDoc* ct = const_cast<Package*>(this)->xml(QString::fromLatin1(CONTENT_TYPES));
    xmlNode* root = xmlDocGetRootElement(ct);
    const QString part = QLatin1Char('/') + name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1);
    QString by_default;
    for (xmlNode* c = root->children; c; c = c->next) {
        if (xml::is_ns(c, CT_NS, "Override") && attr_plain(c, "PartName").compare(part, Qt::CaseInsensitive) == 0)
            return attr_plain(c, "ContentType");
        if (xml::is_ns(c, CT_NS, "Default") && attr_plain(c, "Extension").compare(ext, Qt::CaseInsensitive) == 0)
            by_default = attr_plain(c, "ContentType");
    }
    return by_default;
}

void Package::set_override(const QString& name, const QString& content_type) {
    xmlDoc* ct = xml(QString::fromLatin1(CONTENT_TYPES));
    xmlNode* root = xmlDocGetRootElement(ct);
    const QString part = QLatin1Char('/') + name;
    for (xmlNode* c = root->children; c; c = c->next) {
        if (xml::is_ns(c, CT_NS, "Override") && attr_plain(c, "PartName").compare(part, Qt::CaseInsensitive) == 0) {
            xmlSetProp(c, X("ContentType"), X(content_type.toUtf8().constData()));
            return;
        }
    }
    xmlNode* o = xmlNewDocNode(ct, root->ns, X("Override"), nullptr);
    xmlSetProp(o, X("PartName"), X(part.toUtf8().constData()));
    xmlSetProp(o, X("ContentType"), X(content_type.toUtf8().constData()));
    xmlAddChild(root, o);
}

void Package::set_default(const QString& extension, const QString& content_type) {
    xmlDoc* ct = xml(QString::fromLatin1(CONTENT_TYPES));
    xmlNode* root = xmlDocGetRootElement(ct);
    xmlNode* first_override = nullptr;
    for (xmlNode* c = root->children; c; c = c->next) {
        if (xml::is_ns(c, CT_NS, "Default") && attr_plain(c, "Extension").compare(extension, Qt::CaseInsensitive) == 0) {
            xmlSetProp(c, X("ContentType"), X(content_type.toUtf8().constData()));
            return;
        }
        if (!first_override && xml::is_ns(c, CT_NS, "Override")) first_override = c;
    }
    xmlNode* n = xmlNewDocNode(ct, root->ns, X("Default"), nullptr);
    xmlSetProp(n, X("Extension"), X(extension.toUtf8().constData()));
    xmlSetProp(n, X("ContentType"), X(content_type.toUtf8().constData()));
    // Defaults stand before overrides, as word processors write them.
    if (first_override) xmlAddPrevSibling(first_override, n);
    else xmlAddChild(root, n);
}

// ---- relationships ------------------------------------------------------------------

std::vector<Relationship> Package::relationships(const QString& source) const {
    auto it = d->rels_cache.constFind(source);
    if (it != d->rels_cache.constEnd()) return *it;
    std::vector<Relationship> out;
    const QString rels = Impl::rels_name(source);
    if (has_part(rels)) {
        xmlNode* root = xmlDocGetRootElement(const_cast<Package*>(this)->xml(rels));
        for (xmlNode* c = root->children; c; c = c->next) {
            if (!xml::is_ns(c, REL_NS, "Relationship")) continue;
            Relationship r;
            r.id = attr_plain(c, "Id");
            r.type = attr_plain(c, "Type");
            r.target = attr_plain(c, "Target");
            r.external = attr_plain(c, "TargetMode").compare(QStringLiteral("External"), Qt::CaseInsensitive) == 0;
            out.push_back(std::move(r));
        }
    }
    d->rels_cache.insert(source, out);
    return out;
}

std::optional<Relationship> Package::relationship(const QString& source, const QString& id) const {
    for (const Relationship& r : relationships(source))
        if (r.id == id) return r;
    return std::nullopt;
}

std::vector<Relationship> Package::relationships_of_type(const QString& source, const QString& type) const {
    std::vector<Relationship> out;
    for (const Relationship& r : relationships(source))
        if (r.type == type) out.push_back(r);
    return out;
}

QString Package::add_relationship(const QString& source, const QString& type, const QString& target, bool external) {
    const QString rels = Impl::rels_name(source);
    if (!has_part(rels)) {
        xmlDoc* doc = xmlNewDoc(X("1.0"));
        doc->standalone = 1;
        xmlNode* root = xmlNewDocNode(doc, nullptr, X("Relationships"), nullptr);
        xmlDocSetRootElement(doc, root);
        xmlSetNs(root, xmlNewNs(root, X(REL_NS), nullptr));
        add_xml_part(rels, doc, QString());
        set_default(QStringLiteral("rels"), QString::fromLatin1(ctype::RELATIONSHIPS));
    }
    QSet<QString> used;
    for (const Relationship& r : relationships(source)) used.insert(r.id);
    QString id;
    for (int i = 1;; ++i) {
        id = QStringLiteral("rId%1").arg(i);
        if (!used.contains(id)) break;
    }
    xmlDoc* doc = xml(rels);
    xmlNode* root = xmlDocGetRootElement(doc);
    xmlNode* n = xmlNewDocNode(doc, root->ns, X("Relationship"), nullptr);
    xmlSetProp(n, X("Id"), X(id.toUtf8().constData()));
    xmlSetProp(n, X("Type"), X(type.toUtf8().constData()));
    xmlSetProp(n, X("Target"), X(target.toUtf8().constData()));
    if (external) xmlSetProp(n, X("TargetMode"), X("External"));
    xmlAddChild(root, n);
    d->rels_cache.remove(source);
    return id;
}

QString Package::resolve_target(const QString& source, const QString& target) const {
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    QString joined;
    if (decoded.startsWith(QLatin1Char('/'))) {
        joined = decoded;
    } else {
        const int slash = source.lastIndexOf(QLatin1Char('/'));
        joined = QLatin1Char('/') + (slash < 0 ? QString() : source.left(slash + 1)) + decoded;
    }
    QString clean = QDir::cleanPath(joined);
    while (clean.startsWith(QLatin1Char('/'))) clean.remove(0, 1);
    return clean;
}

QString Package::relative_target(const QString& source, const QString& name) {
    const int slash = source.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : source.left(slash + 1);
    if (!folder.isEmpty() && name.startsWith(folder)) return name.mid(folder.size());
    return QLatin1Char('/') + name;
}

bool Package::is_package_machinery(const QString& name) {
    return name.compare(QLatin1String(CONTENT_TYPES), Qt::CaseInsensitive) == 0 ||
           name.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive);
}

QString Package::part_in_role(const QString& source, const Relationship& r,
                              std::initializer_list<const char*> content_types) const {
    if (r.external) return {};
    const QString part = resolve_target(source, r.target);
    if (part.isEmpty() || is_package_machinery(part) || !has_part(part)) return {};
    const QString type = content_type(part);
    for (const char* wanted : content_types)
        if (type.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0) return part;
    return {};
}

void Package::set_relationship_target(const QString& source, const QString& id, const QString& target) {
    const QString rels = Impl::rels_name(source);
    if (!has_part(rels)) return;
    xmlNode* root = xmlDocGetRootElement(xml(rels));
    for (xmlNode* c = root->children; c; c = c->next) {
        if (xml::is_ns(c, REL_NS, "Relationship") && attr_plain(c, "Id") == id) {
            xmlSetProp(c, X("Target"), X(target.toUtf8().constData()));
            xmlUnsetProp(c, X("TargetMode"));
        }
    }
    d->rels_cache.remove(source);
}

QString Package::main_part(const QString& type) const {
    for (const Relationship& r : relationships(QString()))
        if (r.type == type && !r.external) return resolve_target(QString(), r.target);
    return {};
}

// ---- saving -----------------------------------------------------------------------

QByteArray Package::save_bytes() {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!out) throw SaveError(QStringLiteral("无法创建压缩包：%1").arg(zip_message(&err)));
    zip_source_keep(out);
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &err);
    if (!za) {
        zip_source_free(out);
        throw SaveError(QStringLiteral("无法创建压缩包：%1").arg(zip_message(&err)));
    }
    auto fail = [&](const QString& what) {
        const QString why = QString::fromUtf8(zip_strerror(za));
        zip_discard(za);
        zip_source_free(out);
        throw SaveError(QStringLiteral("%1：%2").arg(what, why));
    };

    // Serialized parts and their pieces as the ZIP writer reads them, alive until
    // zip_close; reserved so that no element moves.
    std::vector<xml::SerializedPart> parts;
    std::vector<std::vector<zip_buffer_fragment_t>> fragments;
    parts.reserve(d->entries.size());
    fragments.reserve(d->entries.size());
    for (Impl::Entry& e : d->entries) {
        if (e.removed) continue;
        const QByteArray name = e.name.toUtf8();
        bool raw = !e.has_data && e.src_index >= 0;
        const char* data = nullptr;
        size_t size = 0;
        const std::vector<zip_buffer_fragment_t>* pieces = nullptr;
        if (e.xml) {
            xml::SerializedPart text = xml::serialize_part_in_pieces(e.xml.get());
            if (e.keep_baseline && text.equals(e.baseline)) {
                raw = e.src_index >= 0;
            } else {
                raw = false;
                const xml::SerializedPart& kept = parts.emplace_back(std::move(text));
                pieces = &fragments.emplace_back();
                for (const std::string& piece : kept.pieces)
                    fragments.back().push_back({reinterpret_cast<zip_uint8_t*>(const_cast<char*>(piece.data())),
                                                static_cast<zip_uint64_t>(piece.size())});
            }
        } else if (e.has_data) {
            data = e.data.constData();
            size = static_cast<size_t>(e.data.size());
        }
        // An entry copied as it stands is read through once first: one with a bad
        // CRC, a wrong length or an unknown method fails here with its name.
        if (raw) d->verify_entry(e);
        zip_source_t* src =
            raw      ? zip_source_zip(za, d->archive, static_cast<zip_uint64_t>(e.src_index), ZIP_FL_COMPRESSED, 0, -1)
            : pieces ? zip_source_buffer_fragment(za, pieces->data(), pieces->size(), 0)
                     : zip_source_buffer(za, data, size, 0);
        if (!src) fail(QStringLiteral("无法写入部件 %1").arg(e.name));
        const zip_int64_t idx = zip_file_add(za, name.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(src);
            fail(QStringLiteral("无法写入部件 %1").arg(e.name));
        }
        // An entry that the source kept uncompressed stays so; everything else is deflated.
        if (raw && e.stored) zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
        else if (!raw && zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, DEFLATE_LEVEL) < 0)
            fail(QStringLiteral("无法写入部件 %1").arg(e.name));
    }
    if (zip_close(za) < 0) {
        const int code = zip_error_code_zip(zip_get_error(za));
        const QString why = QString::fromUtf8(zip_strerror(za));
        zip_discard(za);
        zip_source_free(out);
        // Copied entries were checked before: a damaged one that still shows up here
        // is the input's fault, not the writing's.
        if (code == ZIP_ER_CRC || code == ZIP_ER_INCONS || code == ZIP_ER_COMPNOTSUPP || code == ZIP_ER_ZLIB ||
            code == ZIP_ER_COMPRESSED_DATA)
            throw PackageError(QStringLiteral("原文件中有部件已损坏（%1），无法保存").arg(entry_damage(code, why)));
        throw SaveError(QStringLiteral("无法写出压缩包：%1").arg(why));
    }
    zip_stat_t st;
    zip_stat_init(&st);
    QByteArray bytes;
    if (zip_source_stat(out, &st) == 0 && zip_source_open(out) == 0) {
        bytes.resize(static_cast<qsizetype>(st.size));
        const zip_int64_t n = zip_source_read(out, bytes.data(), st.size);
        zip_source_close(out);
        if (n != static_cast<zip_int64_t>(st.size)) bytes.clear();
    }
    zip_source_free(out);
    if (bytes.isEmpty()) throw SaveError(QStringLiteral("无法写出压缩包"));
    return bytes;
}

void Package::save(const QString& path) {
    const QByteArray bytes = save_bytes();
    QFileInfo info(path);
    if (!info.absoluteDir().exists())
        throw SaveError(QStringLiteral("保存位置不存在：%1").arg(info.absolutePath()));
    // Written to a temporary file beside the target and renamed into place on
    // commit: a failure never leaves a half-written document or harms the old file.
    QSaveFile file(path);
    // Why writing failed, in the user's words: a full disk says so (the file layer
    // often has no text for it but "Unknown error").
    const auto why = [&](const QString& fallback) {
        const int code = errno;
        const QStorageInfo storage(info.absolutePath());
        if (code == ENOSPC || (storage.isValid() && storage.bytesAvailable() >= 0 &&
                               storage.bytesAvailable() < static_cast<qint64>(bytes.size())))
            return QStringLiteral("磁盘空间不足");
        if (code == EDQUOT) return QStringLiteral("超出磁盘配额");
        if (code == EFBIG) return QStringLiteral("文件超过系统允许的大小");
        return fallback;
    };
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        // A folder (or a file) this user may not write to is named as such, the folder
        // when it is the folder that refuses.
        const int code = errno;
        if (code == EACCES || code == EPERM || code == EROFS || file.error() == QFileDevice::PermissionsError) {
            const QFileInfo folder(info.absolutePath());
            throw SaveError(QStringLiteral("没有写入权限：%1")
                                .arg(QDir::toNativeSeparators(folder.isWritable() && code != EROFS
                                                                  ? info.absoluteFilePath()
                                                                  : info.absolutePath())));
        }
        throw SaveError(QStringLiteral("无法写入 %1：%2").arg(path, why(file.errorString())));
    }
    if (file.write(bytes) != bytes.size()) {
        const QString reason = why(file.errorString());
        file.cancelWriting();
        throw SaveError(QStringLiteral("写入 %1 失败：%2").arg(path, reason));
    }
    if (!file.commit()) throw SaveError(QStringLiteral("无法保存 %1：%2").arg(path, why(file.errorString())));
}

}  // namespace docx
