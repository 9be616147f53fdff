/*
 * Builds and finds the documents that tests work on. make_docx collects the parts of a small
 * package in a map around the caller's body XML, make_zip turns such a map into archive bytes in
 * memory with libzip, and write_docx puts the result on disk. The corpus functions and
 * validate_against start from shared_dir and give an empty or "skipped" result when it finds no
 * folder. A refused archive entry or a file that cannot be opened throws std::runtime_error.
 */
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <stdexcept>
#include <zip.h>

namespace testsupport {

QString shared_dir() {
    // A checkout that does not stand beside the shared folder (a second working tree)
    // names it in the environment.
    QString dir = qEnvironmentVariable("FENMARQ_SHARED_DIR", QStringLiteral(FENMARQ_SHARED_DIR));
    // The corpus subfolder decides whether the shared folder counts as present, for
    // validate_against as well.
    return QFileInfo(dir + QStringLiteral("/corpus")).isDir() ? dir : QString();
}

QStringList corpus_files() {
    const QString shared = shared_dir();
    if (shared.isEmpty()) return {};
    QDir dir(shared + QStringLiteral("/corpus"));
    QStringList out;
    // Sorting by name gives the same order on each run; subfolders are not entered.
    for (const QString& name : dir.entryList({QStringLiteral("*.docx")}, QDir::Files, QDir::Name))
        out << dir.filePath(name);
    return out;
}

QString corpus_file(const QString& name) {
    const QString shared = shared_dir();
    if (shared.isEmpty()) return {};
    const QString path = shared + QStringLiteral("/corpus/") + name;
    return QFileInfo::exists(path) ? path : QString();
}

QByteArray make_zip(const std::map<QString, QByteArray>& entries) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* mem = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!mem) throw std::runtime_error("zip_source_buffer_create");
    // The archive takes over one reference to the source and zip_close releases it. This extra
    // reference keeps the buffer alive for the reading below, and the zip_source_free at the end
    // drops it.
    zip_source_keep(mem);
    // ZIP_TRUNCATE starts a new archive, where libzip would otherwise try to read the empty buffer
    // as an existing one.
    zip_t* za = zip_open_from_source(mem, ZIP_TRUNCATE, &err);
    if (!za) throw std::runtime_error("zip_open_from_source");
    // [Content_Types].xml first, as word processors write it.
    std::vector<std::pair<QString, QByteArray>> ordered;
    auto ct = entries.find(QStringLiteral("[Content_Types].xml"));
    if (ct != entries.end()) ordered.emplace_back(ct->first, ct->second);
    // Map order alone would not keep the content types first: a name with a leading capital, such
    // as "Docs/a.xml", sorts before the bracket. The test on the name keeps that part from being
    // added twice.
    for (const auto& [name, data] : entries)
        if (name != QStringLiteral("[Content_Types].xml")) ordered.emplace_back(name, data);
    for (const auto& [name, data] : ordered) {
        // The final argument 1 of zip_source_buffer hands the copy to libzip, which releases it
        // with free, so it must come from malloc. libzip reads the bytes only in zip_close, after
        // this loop. The extra byte keeps the request above zero for an empty part, since
        // malloc(0) may return null.
        void* copy = malloc(static_cast<size_t>(data.size()) + 1);
        memcpy(copy, data.constData(), static_cast<size_t>(data.size()));
        zip_source_t* src = zip_source_buffer(za, copy, static_cast<zip_uint64_t>(data.size()), 1);
        // Once added, the source belongs to the archive and must not be freed here. The flag marks
        // the name as UTF-8, which names outside ASCII need.
        if (zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0)
            throw std::runtime_error("zip_file_add");
    }
    // The entries are compressed and written into mem here; before this call the buffer holds no
    // archive.
    if (zip_close(za) < 0) throw std::runtime_error("zip_close");
    zip_stat_t st;
    zip_source_open(mem);
    zip_source_stat(mem, &st);
    QByteArray out(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    zip_source_read(mem, out.data(), st.size);
    zip_source_close(mem);
    zip_source_free(mem);
    return out;
}

namespace {

// Goes into the root element of both the styles and the document part. It ends without a space
// because the closing bracket follows directly.
const char* const W_NS_DECLS =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";

// One arg call with five values fills the places in a single pass, so a "%1" inside a value is not
// replaced again. The values are not escaped and must be valid XML as they stand. `extra` follows
// w:name because the schema wants the name first, then basedOn and pPr.
QByteArray style_xml(const char* type, const QString& id, const QString& name, bool is_default = false,
                     const QString& extra = {}) {
    return QStringLiteral("<w:style w:type=\"%1\" w:styleId=\"%2\"%3><w:name w:val=\"%4\"/>%5</w:style>")
        .arg(QString::fromLatin1(type), id, is_default ? QStringLiteral(" w:default=\"1\"") : QString(), name,
             extra)
        .toUtf8();
}

// Marks one default style for each of the paragraph, character and table types. The styles carry
// no visible formatting, only names, bases and the outline levels of the headings.
QByteArray default_styles() {
    QByteArray s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:styles ";
    s += W_NS_DECLS;
    s += ">";
    s += style_xml("paragraph", QStringLiteral("Normal"), QStringLiteral("Normal"), true);
    // Outline levels count from zero: Heading1 gets level 0 and Heading9 gets level 8. The id has
    // no space, while the name, "heading 1", is in the lower case Word uses for its built-in
    // headings.
    for (int i = 1; i <= 9; ++i)
        s += style_xml("paragraph", QStringLiteral("Heading%1").arg(i), QStringLiteral("heading %1").arg(i), false,
                       QStringLiteral("<w:basedOn w:val=\"Normal\"/><w:pPr><w:outlineLvl w:val=\"%1\"/></w:pPr>")
                           .arg(i - 1));
    s += style_xml("paragraph", QStringLiteral("Caption"), QStringLiteral("caption"));
    s += style_xml("paragraph", QStringLiteral("Title"), QStringLiteral("Title"));
    for (int i = 1; i <= 3; ++i)
        s += style_xml("paragraph", QStringLiteral("TOC%1").arg(i), QStringLiteral("toc %1").arg(i));
    s += style_xml("paragraph", QStringLiteral("Header"), QStringLiteral("header"));
    s += style_xml("paragraph", QStringLiteral("Footer"), QStringLiteral("footer"));
    s += style_xml("character", QStringLiteral("DefaultParagraphFont"), QStringLiteral("Default Paragraph Font"),
                   true);
    s += style_xml("table", QStringLiteral("TableNormal"), QStringLiteral("Normal Table"), true);
    s += style_xml("table", QStringLiteral("TableGrid"), QStringLiteral("Table Grid"), false,
                   QStringLiteral("<w:basedOn w:val=\"TableNormal\"/>"));
    s += "</w:styles>";
    return s;
}

}  // namespace

// Sets the fixed parts first and applies `extra_parts` last, so that a caller can replace or
// remove any of them, the document part included. The body is inserted without a check of its XML.
QByteArray make_docx(const QString& body_xml, const std::map<QString, QByteArray>& extra_parts) {
    std::map<QString, QByteArray> parts;
    // An extra part whose content type matters needs a caller's version of this part: an added
    // word/header1.xml would otherwise count as plain application/xml.
    parts[QStringLiteral("[Content_Types].xml")] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/word/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
        "</Types>";
    parts[QStringLiteral("_rels/.rels")] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>";
    // A body that refers to an image or a header by r:id needs a replacement for this part, which
    // should repeat the styles entry.
    parts[QStringLiteral("word/_rels/document.xml.rels")] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/></Relationships>";
    parts[QStringLiteral("word/styles.xml")] = default_styles();
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document ";
    doc += W_NS_DECLS;
    doc += "><w:body>";
    doc += body_xml.toUtf8();
    doc += "</w:body></w:document>";
    parts[QStringLiteral("word/document.xml")] = doc;
    for (const auto& [name, data] : extra_parts) {
        // A null array removes the part, and does nothing if the name is not there. An empty array
        // that is not null, such as QByteArray(""), stores a part of zero length instead.
        if (data.isNull())
            parts.erase(name);
        else
            parts[name] = data;
    }
    return make_zip(parts);
}

void write_file(const QString& path, const QByteArray& bytes) {
    // The destructor closes the file and so flushes it, which lets other code or another process
    // read it once this function has returned.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write test file");
    f.write(bytes);
}

QString write_docx(const QTemporaryDir& dir, const QString& name, const QString& body_xml,
                   const std::map<QString, QByteArray>& extra_parts) {
    // `name` may contain a subfolder, but that must exist already, because opening a file for
    // writing creates no folders.
    const QString path = dir.filePath(name);
    write_file(path, make_docx(body_xml, extra_parts));
    return path;
}

QString validate_against(const QString& out, const QString& baseline, bool* ok) {
    const QString shared = shared_dir();
    const QString script = shared + QStringLiteral("/ooxml/validate.py");
    // With an empty `shared` the script path would begin at the root of the file system, so both
    // conditions are needed.
    if (shared.isEmpty() || !QFileInfo::exists(script)) {
        *ok = true;
        return QStringLiteral("skipped");
    }
    QProcess p;
    // Joins standard error to standard output, so that a Python traceback also ends up in the
    // returned report.
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{script, out};
    if (!baseline.isEmpty()) args << QStringLiteral("--baseline") << baseline;
    p.start(QStringLiteral("/usr/bin/python3"), args);
    p.waitForFinished(120000);
    const QString output = QString::fromUtf8(p.readAll());
    *ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return output;
}

}  // namespace testsupport
