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
