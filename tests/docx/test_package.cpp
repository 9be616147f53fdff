// The package layer: round trips that lose nothing, atomic saving, and refusal of
// bad or hostile input with a clear error.
#include "docx/document.h"
#include "docx/errors.h"
#include "docx/package.h"
#include "support/corpus_check.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>
#ifdef __linux__
#include <sys/mount.h>
#endif
#include <zlib.h>

using namespace testsupport;

namespace {

// Each entry's compressed bytes, method and CRC, as stored in the archive.
struct RawEntry {
    QByteArray compressed;
    int method = 0;
    quint32 crc = 0;
};

std::map<QString, RawEntry> raw_entries(const QString& path) {
    std::map<QString, RawEntry> out;
    int err = 0;
    zip_t* za = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &err);
    if (!za) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        RawEntry e;
        e.method = st.comp_method;
        e.crc = st.crc;
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), ZIP_FL_COMPRESSED);
        e.compressed.resize(static_cast<qsizetype>(st.comp_size));
        if (f) {
            zip_fread(f, e.compressed.data(), st.comp_size);
            zip_fclose(f);
        }
        out[QString::fromUtf8(st.name)] = e;
    }
    zip_close(za);
    return out;
}

QByteArray read_all(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace

TEST(PackageRoundTrip, OpenAndSaveKeepsEveryUntouchedPartByteForByte) {
    const QStringList corpus = corpus_files();
    if (corpus.isEmpty()) GTEST_SKIP() << "../shared/corpus is not present";
    for_each_document(corpus, [](const QString& in, const QString& out) {
        auto doc = docx::Document::open(in);
        ASSERT_FALSE(doc->paragraphs().empty() && doc->tables().empty());
        save_and_validate(*doc, out, in);

        const auto before = raw_entries(in);
        const auto after = raw_entries(out);
        ASSERT_EQ(before.size(), after.size());
        for (const auto& [name, entry] : before) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_TRUE(after.count(name));
            if (name == doc->main_part()) continue;  // the main part is always written anew
            EXPECT_EQ(after.at(name).crc, entry.crc) << "content changed";
            EXPECT_EQ(after.at(name).method, entry.method);
            EXPECT_EQ(after.at(name).compressed, entry.compressed) << "part re-encoded";
        }
    });
}

TEST(PackageRoundTrip, ChangedPartKeepsNamespacesAndUnknownMarkup) {
    const QString body =
        "<w:p w14:paraId=\"1A2B3C4D\" xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\">"
        "<w:r><w:t>甲</w:t></w:r>"
        "<mc:AlternateContent><mc:Choice Requires=\"w14\"><w:r><w:t>乙</w:t></w:r></mc:Choice>"
        "<mc:Fallback><w:r><w:t>丙</w:t></w:r></mc:Fallback></mc:AlternateContent></w:p>"
        "<w:sectPr/>";
    QTemporaryDir tmp;
    const QString in = write_docx(tmp, "in.docx", body);
    auto doc = docx::Document::open(in);
    doc->paragraphs()[0].set_alignment(QStringLiteral("center"));
    const QString out = tmp.filePath("out.docx");
    doc->save(out);

    auto again = docx::Document::open(out);
    const QString xml = docx::xml::serialize(again->body());
    EXPECT_TRUE(xml.contains("w14:paraId=\"1A2B3C4D\""));
    EXPECT_TRUE(xml.contains("<mc:Choice Requires=\"w14\">"));
    EXPECT_TRUE(xml.contains("丙"));
    EXPECT_EQ(again->paragraphs()[0].alignment(), QStringLiteral("center"));
    const QByteArray part = again->package().part_data("word/document.xml");
    EXPECT_TRUE(part.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"));
}

TEST(PackageRoundTrip, AMainPartOfSeveralMegabytesIsWrittenWhole) {
    QString body;
    for (int i = 0; i < 30000; ++i)
        body += QStringLiteral("<w:p><w:r><w:t>第%1段：长文档的正文，中文与 English 混排。</w:t></w:r></w:p>").arg(i);
    QTemporaryDir tmp;
    const QString in = write_docx(tmp, "in.docx", body + "<w:sectPr/>");
    auto doc = docx::Document::open(in);
    doc->paragraphs().back().runs()[0].set_text(QStringLiteral("最后一段"));
    const std::string expected = docx::xml::serialize_part(doc->body()->doc);
    ASSERT_GT(expected.size(), 2 * docx::xml::SerializedPart::PIECE);
    const QString out = tmp.filePath("out.docx");
    save_and_validate(*doc, out, in);

    auto again = docx::Document::open(out);
    EXPECT_EQ(again->package().part_data("word/document.xml").toStdString(), expected);
    EXPECT_EQ(again->paragraphs().size(), 30000U);
    EXPECT_EQ(again->paragraphs().back().text(), QStringLiteral("最后一段"));
}

TEST(PackageSave, SavingOverTheSourceAndIntoAMissingFolder) {
    QTemporaryDir tmp;
    const QString path = write_docx(tmp, "same.docx", "<w:p><w:r><w:t>原文</w:t></w:r></w:p>");
    {
        auto doc = docx::Document::open(path);
        doc->paragraphs()[0].runs()[0].set_text(QStringLiteral("新文"));
        doc->save(path);  // in place: the package was read whole, so this is safe
    }
    EXPECT_EQ(docx::Document::open(path)->paragraphs()[0].text(), QStringLiteral("新文"));

    const QByteArray before = read_all(path);
    auto doc = docx::Document::open(path);
    EXPECT_THROW(doc->save(tmp.filePath("no/such/folder/x.docx")), docx::SaveError);
    // A failed save leaves nothing behind and the source untouched.
    EXPECT_EQ(read_all(path), before);
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(PackageSave, NewPartsGetContentTypeAndRelationship) {
    QTemporaryDir tmp;
    const QString in = write_docx(tmp, "in.docx", "<w:p/><w:sectPr/>");
    auto doc = docx::Document::open(in);
    doc->sections()[0].header().add_paragraph(QStringLiteral("页眉"));
    doc->settings();
    auto again = save_and_validate(*doc, tmp.filePath("out.docx"), in);
    const docx::Package& pkg = again->package();
    ASSERT_TRUE(pkg.has_part("word/header1.xml"));
    EXPECT_EQ(pkg.content_type("word/header1.xml"), QString::fromLatin1(docx::ctype::HEADER));
    EXPECT_EQ(pkg.content_type("word/settings.xml"), QString::fromLatin1(docx::ctype::SETTINGS));
    EXPECT_EQ(pkg.relationships_of_type("word/document.xml", docx::reltype::HEADER).size(), 1u);
    EXPECT_EQ(again->sections()[0].header().paragraphs().back().text(), QStringLiteral("页眉"));
}

// ---- bad input -------------------------------------------------------------------------

namespace {

QByteArray deflate_zeros_zip(const QString& part, qint64 size) {
    // A ZIP whose one part inflates to `size` zero bytes, written by streaming so
    // that the test never holds the inflated data.
    QByteArray compressed;
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_RLE);
    std::vector<char> zeros(1 << 20, 0);
    std::vector<char> out(1 << 16);
    uLong crc = crc32(0L, Z_NULL, 0);
    for (qint64 left = size; left > 0 || zs.avail_in > 0;) {
        if (zs.avail_in == 0 && left > 0) {
            const qint64 n = std::min<qint64>(left, static_cast<qint64>(zeros.size()));
            crc = crc32(crc, reinterpret_cast<Bytef*>(zeros.data()), static_cast<uInt>(n));
            zs.next_in = reinterpret_cast<Bytef*>(zeros.data());
            zs.avail_in = static_cast<uInt>(n);
            left -= n;
        }
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = static_cast<uInt>(out.size());
        deflate(&zs, left > 0 ? Z_NO_FLUSH : Z_FINISH);
        compressed.append(out.data(), static_cast<qsizetype>(out.size() - zs.avail_out));
        if (left == 0 && zs.avail_in == 0) {
            int r;
            do {
                zs.next_out = reinterpret_cast<Bytef*>(out.data());
                zs.avail_out = static_cast<uInt>(out.size());
                r = deflate(&zs, Z_FINISH);
                compressed.append(out.data(), static_cast<qsizetype>(out.size() - zs.avail_out));
            } while (r != Z_STREAM_END);
            break;
        }
    }
    deflateEnd(&zs);

    auto le16 = [](QByteArray& b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto le32 = [](QByteArray& b, quint32 v) {
        for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
    };
    const QByteArray name = part.toUtf8();
    const QByteArray ct = "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
    QByteArray zip, central;
    auto add = [&](const QByteArray& n, const QByteArray& data, quint32 c, quint32 usize, quint16 method) {
        const quint32 offset = static_cast<quint32>(zip.size());
        le32(zip, 0x04034b50); le16(zip, 20); le16(zip, 0); le16(zip, method); le16(zip, 0); le16(zip, 0);
        le32(zip, c); le32(zip, static_cast<quint32>(data.size())); le32(zip, usize);
        le16(zip, static_cast<quint16>(n.size())); le16(zip, 0); zip += n; zip += data;
        le32(central, 0x02014b50); le16(central, 20); le16(central, 20); le16(central, 0); le16(central, method);
        le16(central, 0); le16(central, 0); le32(central, c); le32(central, static_cast<quint32>(data.size()));
        le32(central, usize); le16(central, static_cast<quint16>(n.size())); le16(central, 0); le16(central, 0);
        le16(central, 0); le16(central, 0); le32(central, 0); le32(central, offset); central += n;
    };
    add("[Content_Types].xml", ct, static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(ct.data()), ct.size())),
        static_cast<quint32>(ct.size()), 0);
    add(name, compressed, static_cast<quint32>(crc), static_cast<quint32>(size), 8);
    const quint32 cd_offset = static_cast<quint32>(zip.size());
    zip += central;
    le32(zip, 0x06054b50); le16(zip, 0); le16(zip, 0); le16(zip, 2); le16(zip, 2);
    le32(zip, static_cast<quint32>(central.size())); le32(zip, cd_offset); le16(zip, 0);
    return zip;
}

struct BadInput {
    const char* what;
    std::function<QByteArray()> bytes;
    const char* error_type;
};

}  // namespace

TEST(PackageBadInput, EveryBadFileEndsInAClearError) {
    const QByteArray good = make_docx("<w:p><w:r><w:t>正文</w:t></w:r></w:p>");
    const QByteArray laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
        "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">]>"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body><w:p><w:r><w:t>&lol4;</w:t></w:r></w:p></w:body></w:document>";
    const QByteArray xxe =
        "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body><w:p><w:r><w:t>&x;</w:t></w:r></w:p></w:body></w:document>";
    const std::vector<BadInput> cases = {
        {"empty file", [] { return QByteArray(); }, "PackageError"},
        {"random bytes", [] { QByteArray b; for (int i = 0; i < 4096; ++i) b.append(char((i * 7919) % 251)); return b; },
         "PackageError"},
        {"truncated zip", [&] { return good.left(good.size() / 2); }, "PackageError"},
        {"zip without document.xml", [] { return make_docx("", {{"word/document.xml", QByteArray()}}); }, "PackageError"},
        {"not a zip but starts with PK", [] { return QByteArray("PK\x03\x04 garbage garbage garbage"); }, "PackageError"},
        {"encrypted (OLE compound file)",
         [] { return QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(1024, '\0'); }, "EncryptedDocumentError"},
        {"document.xml not well-formed", [] { return make_docx("<w:p><w:r></w:p>"); }, "XmlError"},
        {"billion laughs", [&] { return make_docx("", {{"word/document.xml", laughs}}); }, "XmlError"},
        {"external entity", [&] { return make_docx("", {{"word/document.xml", xxe}}); }, "XmlError"},
        {"document.xml is not a document", [] {
             return make_docx("", {{"word/document.xml", "<?xml version=\"1.0\"?><root/>"}});
         }, "PackageError"},
    };
    QTemporaryDir tmp;
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = tmp.filePath("bad.docx");
        write_file(path, c.bytes());
        try {
            auto doc = docx::Document::open(path);
            doc->paragraphs();
            ADD_FAILURE() << "opened without error";
        } catch (const docx::DocxError& e) {
            EXPECT_EQ(e.type_name(), QString::fromLatin1(c.error_type)) << e.display().toStdString();
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

TEST(PackageBadInput, MissingFileAndFolderAreErrors) {
    QTemporaryDir tmp;
    EXPECT_THROW(docx::Document::open(tmp.filePath("none.docx")), docx::PackageError);
    EXPECT_THROW(docx::Document::open(tmp.path()), docx::PackageError);
}

TEST(PackageBadInput, ZipBombIsRefusedBeforeInflating) {
    // 1 GiB of zeros compresses to about 1 MiB; the part cap refuses it from the
    // directory, before a byte is inflated.
    QTemporaryDir tmp;
    const QString path = tmp.filePath("bomb.docx");
    write_file(path, deflate_zeros_zip("word/document.xml", 1024ll << 20));
    EXPECT_LT(QFileInfo(path).size(), 4 << 20);
    EXPECT_THROW(docx::Document::open(path), docx::PartTooLargeError);
}

TEST(PackageBadInput, PartLongerThanItsDirectoryClaimsIsRefused) {
    // The directory claims a small size for a part that inflates much larger: reading
    // stops one byte past the claim.
    QByteArray zip = deflate_zeros_zip("word/document.xml", 8 << 20);
    // Patch both uncompressed-size fields of the second entry to 100 bytes.
    const QByteArray name = "word/document.xml";
    for (int pos = 0; (pos = zip.indexOf(name, pos)) >= 0; pos += name.size()) {
        const int local = zip.lastIndexOf(QByteArray::fromHex("504b0304"), pos);
        const int central = zip.lastIndexOf(QByteArray::fromHex("504b0102"), pos);
        const int field = central > local ? central + 24 : local + 22;
        zip[field] = 100; zip[field + 1] = 0; zip[field + 2] = 0; zip[field + 3] = 0;
    }
    QTemporaryDir tmp;
    const QString path = tmp.filePath("liar.docx");
    write_file(path, zip);
    EXPECT_THROW(docx::Document::open(path), docx::DocxError);
}

// ---- damaged entries that no step reads ------------------------------------------------------

namespace {

// Rewrites a field of entry `name` in both its local header and its directory record
// (offsets from each header's start), as a damaged or hostile file would have it.
QByteArray patch_entry(QByteArray zip, const QByteArray& name, int local_field, int central_field, const QByteArray& value) {
    for (qsizetype pos = 0; (pos = zip.indexOf(name, pos)) >= 0; pos += name.size()) {
        if (pos >= 30 && zip.mid(pos - 30, 4) == QByteArray::fromHex("504b0304"))
            zip.replace(pos - 30 + local_field, value.size(), value);
        else if (pos >= 46 && zip.mid(pos - 46, 4) == QByteArray::fromHex("504b0102"))
            zip.replace(pos - 46 + central_field, value.size(), value);
    }
    return zip;
}

QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

}  // namespace

// An entry that no step reads (a picture, the theme, …) used to be copied as it stood:
// the output was reported as saved and no other program could open it. Each copied
// entry is now read through once (CRC and length) and a damaged one fails the save with
// its name, as an input fault; nothing is written.
TEST(PackageBadInput, DamagedEntryThatIsOnlyCopiedFailsTheSaveNamingIt) {
    QByteArray picture;
    for (int i = 0; i < 5000; ++i) picture.append(char(i * 31 % 97));
    const QByteArray good = make_docx("<w:p><w:r><w:t>正文</w:t></w:r></w:p>", {{"word/media/image1.png", picture}});
    const QByteArray name = "word/media/image1.png";
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"bad CRC", patch_entry(good, name, 14, 16, le32(0x12345678)), "CRC"},
        {"wrong size", patch_entry(good, name, 22, 24, le32(4000)), "长度"},
        {"unknown method", patch_entry(good, name, 8, 10, QByteArray::fromHex("4200")), "压缩方法"},
    };
    QTemporaryDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString in = tmp.filePath("in.docx"), out = tmp.filePath("out.docx");
        write_file(in, c.bytes);
        try {
            auto doc = docx::Document::open(in);  // opens: only the main part is read
            doc->paragraphs();
            doc->save(out);
            ADD_FAILURE() << "saved a damaged entry";
        } catch (const docx::DocxError& e) {
            EXPECT_EQ(e.type_name(), QStringLiteral("PackageError")) << e.display().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(name))) << e.display().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.display().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(out));
    }
    // The intact file saves, the picture byte for byte.
    write_file(tmp.filePath("good.docx"), good);
    auto doc = docx::Document::open(tmp.filePath("good.docx"));
    doc->save(tmp.filePath("good_out.docx"));
    EXPECT_EQ(docx::Package::open(tmp.filePath("good_out.docx"))->part_data(QString::fromLatin1(name)), picture);
}

// ---- relationships that point at the wrong part --------------------------------------------------

namespace {

QByteArray document_rels(const QString& extra) {
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
            "Target=\"styles.xml\"/>" + extra + "</Relationships>").toUtf8();
}

QString rel(const char* id, const char* type, const QString& target) {
    return QStringLiteral("<Relationship Id=\"%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/%2\" "
                          "Target=\"%3\"/>")
        .arg(QString::fromLatin1(id), QString::fromLatin1(type), target);
}

}  // namespace

// A header, footer or settings relationship whose target is another kind of part (the
// main document, the styles, the content types) used to have a paragraph or settings
// written into that part. A part serves a role only when its relationship type and
// content type say so; otherwise the reference is ignored with a notice and a new part
// is made where a step needs one.
TEST(PackageRoles, ReferencesToTheWrongPartAreIgnoredAndTheWrongPartIsLeftAlone) {
    const char* const targets[] = {"document.xml", "styles.xml", "../[Content_Types].xml", "_rels/document.xml.rels"};
    for (const char* target : targets) {
        SCOPED_TRACE(target);
        const QString body = "<w:p><w:r><w:t>正文</w:t></w:r></w:p><w:sectPr>"
                             "<w:headerReference w:type=\"default\" r:id=\"rId7\"/>"
                             "<w:footerReference w:type=\"default\" r:id=\"rId8\"/></w:sectPr>";
        const QString t = QString::fromLatin1(target);
        QTemporaryDir tmp;
        const QString in = write_docx(tmp, "in.docx", body,
                                      {{"word/_rels/document.xml.rels",
                                        document_rels(rel("rId7", "header", t) + rel("rId8", "footer", t) +
                                                      rel("rId9", "settings", t))}});
        const auto before = docx::Package::open(in);
        auto doc = docx::Document::open(in);
        auto section = doc->sections().at(0);
        section.header().add_paragraph(QStringLiteral("页眉"));
        section.footer().add_paragraph(QStringLiteral("页脚"));
        docx::xml::get_or_insert(doc->settings(), "updateFields");
        EXPECT_FALSE(doc->notices().isEmpty());
        for (const QString& notice : doc->notices()) EXPECT_TRUE(notice.contains(QStringLiteral("已忽略"))) << notice.toStdString();
        const QString out = tmp.filePath("out.docx");
        auto reopened = save_and_validate(*doc, out, in);
        // The wrongly named parts carry none of it; a header, a footer and settings
        // parts of their own do.
        const auto after = docx::Package::open(out);
        for (const char* part : {"word/styles.xml", "[Content_Types].xml", "word/_rels/document.xml.rels"}) {
            const QByteArray data = after->part_data(QString::fromLatin1(part));
            EXPECT_FALSE(data.contains("页眉") || data.contains("页脚") || data.contains("updateFields")) << part;
        }
        EXPECT_FALSE(after->part_data("word/document.xml").contains("页眉"));
        EXPECT_FALSE(after->part_data("word/document.xml").contains("updateFields"));
        auto sections = reopened->sections();
        EXPECT_EQ(sections.at(0).header().part_name().startsWith("word/header"), true) << sections.at(0).header().part_name().toStdString();
        EXPECT_EQ(sections.at(0).footer().part_name().startsWith("word/footer"), true);
        const auto settings = after->relationships_of_type("word/document.xml", docx::reltype::SETTINGS);
        ASSERT_EQ(settings.size(), 1u);  // the one relationship, pointed at a part of its own
        const QString settings_part = after->resolve_target("word/document.xml", settings[0].target);
        EXPECT_EQ(after->content_type(settings_part), QString::fromLatin1(docx::ctype::SETTINGS));
        EXPECT_TRUE(after->part_data(settings_part).contains("updateFields"));
    }
}

// ---- memory budget -----------------------------------------------------------------------------

// A 300 MB part (a few hundred KB compressed) was under the old 512 MiB part limit and
// took gigabytes to parse and format; parts are now limited to 256 MiB.
TEST(PackageBudget, PartOverTheLimitIsRefusedFromTheDirectory) {
    EXPECT_LE(docx::Package::limits().max_part_size, 256ull << 20);
    QTemporaryDir tmp;
    const QString path = tmp.filePath("spaces.docx");
    write_file(path, deflate_zeros_zip("word/document.xml", 300ll << 20));
    EXPECT_THROW(docx::Document::open(path), docx::PartTooLargeError);
}

// Each element and attribute takes hundreds of bytes once parsed and formatted,
// whatever the few bytes of markup it came from: the parts of one document share a
// budget, and a document over it is refused while it is read.
TEST(PackageBudget, ManySmallElementsAreChargedAgainstTheDocumentsBudget) {
    struct Restore {
        docx::PackageLimits old = docx::Package::limits();
        ~Restore() { docx::Package::set_limits(old); }
    } restore;
    docx::PackageLimits limits = restore.old;
    limits.max_parse_memory = 4 << 20;  // 4 MiB: about 10,000 elements at 400 bytes each
    docx::Package::set_limits(limits);

    QTemporaryDir tmp;
    QString many, few;
    for (int i = 0; i < 20000; ++i) many += "<w:p/>";
    for (int i = 0; i < 1000; ++i) few += "<w:p/>";
    EXPECT_NO_THROW(docx::Document::open(write_docx(tmp, "few.docx", few))->paragraphs());
    try {
        docx::Document::open(write_docx(tmp, "many.docx", many))->paragraphs();
        ADD_FAILURE() << "20000 paragraphs opened within a budget for 5000";
    } catch (const docx::PartTooLargeError& e) {
        EXPECT_TRUE(e.message().contains("word/document.xml")) << e.display().toStdString();
    }
}

// A main part over the size the program works on is refused before it is parsed, and
// the message gives its size and the limit; a main part just under it opens.
TEST(PackageBudget, MainPartOverTheSizeLimitIsRefusedWithItsSize) {
    struct Restore {
        docx::PackageLimits old = docx::Package::limits();
        ~Restore() { docx::Package::set_limits(old); }
    } restore;
    docx::PackageLimits limits = restore.old;
    limits.max_main_part_size = 1 << 20;  // 1 MiB
    docx::Package::set_limits(limits);

    QTemporaryDir tmp;
    const QString paragraph = "<w:p><w:r><w:t>正文正文正文正文正文正文正文正文</w:t></w:r></w:p>";
    QString under, over;
    for (int i = 0; i < 12000; ++i) under += paragraph;  // about 0.9 MiB
    for (int i = 0; i < 38000; ++i) over += paragraph;   // about 2.9 MiB
    EXPECT_NO_THROW(docx::Document::open(write_docx(tmp, "under.docx", under))->paragraphs());
    try {
        docx::Document::open(write_docx(tmp, "over.docx", over));
        ADD_FAILURE() << "a 3 MiB main part opened under a 1 MiB limit";
    } catch (const docx::PartTooLargeError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("文档正文部分 3 MB，超过可处理的 1 MB")) << e.display().toStdString();
    }
}

// A long real document (a main part of 18 MB with 1.3 million elements and attributes,
// the markup of a 600-page book) fits the default budget: it used to be refused as
// "文档内容过多".
TEST(PackageBudget, LongDocumentFitsTheDefaultBudget) {
    QTemporaryDir tmp;
    QString body;
    const QString paragraph =
        "<w:p><w:pPr><w:pStyle w:val=\"a\"/></w:pPr><w:r><w:rPr><w:sz w:val=\"24\"/></w:rPr>"
        "<w:t>论文正文</w:t></w:r></w:p>";
    body.reserve(paragraph.size() * 140000);
    for (int i = 0; i < 140000; ++i) body += paragraph;
    const QString path = write_docx(tmp, "long.docx", body);
    body.clear();
    std::unique_ptr<docx::Document> doc;
    ASSERT_NO_THROW(doc = docx::Document::open(path));
    EXPECT_EQ(doc->paragraphs().size(), 140000u);
}

// A full disk used to be reported as "Unknown error". It is named, and no partial file
// is left behind. (Needs a small file system of its own: a tmpfs, where mounting is
// allowed.)
TEST(PackageSave, FullDiskIsNamedAndLeavesNoPartialFile) {
#ifdef __linux__
    QTemporaryDir tmp;
    const QString mount_point = tmp.filePath("small");
    QDir().mkpath(mount_point);
    if (::mount("tmpfs", QFile::encodeName(mount_point).constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no permission to mount a small file system";
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount(at.constData()); }
    } unmount{QFile::encodeName(mount_point)};

    QByteArray picture;
    quint32 x = 2463534242u;  // xorshift: bytes that do not compress
    for (int i = 0; i < 300000; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        picture.append(char(x & 0xFF));
    }
    write_file(tmp.filePath("in.docx"), make_docx("<w:p/>", {{"word/media/image1.png", picture}}));
    auto doc = docx::Document::open(tmp.filePath("in.docx"));
    const QString out = mount_point + "/out.docx";
    try {
        doc->save(out);
        ADD_FAILURE() << "saved 300 KB into 64 KB";
    } catch (const docx::SaveError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("磁盘空间不足"))) << e.display().toStdString();
    }
    EXPECT_TRUE(QDir(mount_point).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
#else
    GTEST_SKIP() << "Linux only";
#endif
}
