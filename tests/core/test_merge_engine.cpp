// The merge engine: what each option does to the merged document, what arrives from
// the later documents (pictures, notes, comments, lists, styles, ids), and real
// documents merged in both orders under every header/footer mode.
#include "core/merge/merge_engine.h"
#include "core/header_footer_formatter.h"
#include "docx/document.h"
#include "docx/xml.h"
#include "support/corpus_check.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

using core::merge::MergeOptions;
using core::merge::MergeResult;
namespace xml = docx::xml;

// Prefix that build() joins with the short type of a relationship, so a Rel of type "header"
// becomes the full relationship type ending in "/header". The trailing slash has to stay, because
// nothing else puts one between the two halves.
const char* const REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Binds only the prefixes w and r. Content passed to part_xml() may therefore use no other prefix
// unless it declares it itself; an unbound prefix breaks the part's namespaces.
const char* const NS =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// One relationship of the main part. The type is just the last segment, such as "image", and
// build() puts REL in front of it. Values go into the XML attributes unescaped, so they must not
// contain quotes, ampersands or angle brackets.
struct Rel {
    QString id, type, target;
    bool external = false;
};

// A small document: a body, relationships of the main part, and extra parts (with
// content-type overrides for the XML ones).
QByteArray build(const QString& body, const std::vector<Rel>& rels = {}, std::map<QString, QByteArray> parts = {},
                 const std::map<QString, QString>& overrides = {}) {
    // The list opens with the relationship to styles.xml under the id rIdS, so callers must choose
    // other ids for their own entries: two relationships in one part may not share an id.
    QString r = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdS\" Type=\"%1styles\" Target=\"styles.xml\"/>")
                    .arg(QLatin1String(REL));
    // The five values go into one arg() call, which fills the places in a single pass; a percent
    // sign inside a target is not taken for another place marker. The fifth value is empty for an
    // internal target, so the attribute simply disappears.
    for (const Rel& rel : rels)
        r += QStringLiteral("<Relationship Id=\"%1\" Type=\"%2%3\" Target=\"%4\"%5/>")
                 .arg(rel.id, QLatin1String(REL), rel.type, rel.target,
                      rel.external ? QStringLiteral(" TargetMode=\"External\"") : QString());
    r += QStringLiteral("</Relationships>");
    // Assigning by key replaces a relationship part that the caller may have put into the map. The
    // map is taken by value, so the caller's copy stays as it was.
    parts[QStringLiteral("word/_rels/document.xml.rels")] = r.toUtf8();
    // Without overrides, no content-type part is written here. With them, the whole part is built,
    // which is why it declares the main document and the styles again next to the caller's own
    // parts: leaving those two out would give them the plain application/xml type.
    if (!overrides.empty()) {
        QString ct = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Default Extension=\"png\" ContentType=\"image/png\"/>"
            "<Override PartName=\"/word/document.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
            "<Override PartName=\"/word/styles.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>");
        // Keys are part names without a leading slash, and the slash that content types require is
        // added here. The value is a short name: "word/header1.xml" with "header" gives the part
        // /word/header1.xml a type ending in "wordprocessingml.header+xml".
        for (const auto& [part, type] : overrides)
            ct += QStringLiteral("<Override PartName=\"/%1\" "
                                 "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.%2+xml\"/>")
                      .arg(part, type);
        ct += QStringLiteral("</Types>");
        parts[QStringLiteral("[Content_Types].xml")] = ct.toUtf8();
    }
    return testsupport::make_docx(body, parts);
}

// The root is a local name, so "hdr" yields a w:hdr element. All three values go in through one
// arg() call, and that matters for numbering parts: their level text, such as "第%1章", holds a %1
// of its own that must reach the file untouched. Chained calls that inserted the content early
// would overwrite it.
QByteArray part_xml(const char* root, const QString& content) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:%1 %2>%3</w:%1>")
        .arg(QLatin1String(root), QLatin1String(NS), content)
        .toUtf8();
}

// The text goes into the XML as it stands, so it must contain no ampersand or angle bracket. The
// paragraph names no style and has no properties.
QString para(const QString& text) { return QStringLiteral("<w:p><w:r><w:t>%1</w:t></w:r></w:p>").arg(text); }

// An inline picture that points at the image relationship rid. The caller picks the drawing id, so
// inputs can be made to clash on purpose. The prefixes wp, a and pic are not declared in the
// string; whatever wraps the body has to bind them.
QString picture(const QString& rid, int docpr) {
    return QStringLiteral(
               "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"100\" cy=\"100\"/><wp:docPr id=\"%2\" name=\"p\"/>"
               "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
               "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"0\" name=\"p.png\"/><pic:cNvPicPr/></pic:nvPicPr>"
               "<pic:blipFill><a:blip r:embed=\"%1\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
               "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/></a:xfrm>"
               "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>"
               "</wp:inline></w:drawing></w:r></w:p>")
        .arg(rid)
        .arg(docpr);
}

// Owns the folder for one test's inputs and results. QTemporaryDir deletes the folder when the
// workspace goes out of scope, so the paths handed out are good only while it lives.
struct Workspace {
    QTemporaryDir dir;
    // Returns the full path, ready for the file list of a merge. A test that loops over cases may
    // use one name repeatedly; the next case then works on the bytes written last.
    QString add(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        testsupport::write_file(path, bytes);
        return path;
    }
    // Only forms the path and creates nothing. Tests of cancelled and failed merges depend on that
    // when they check that no file exists there. With the default name, successive merges in a
    // loop write to the same file.
    QString out(const QString& name = QStringLiteral("merged.docx")) const { return dir.filePath(name); }
};

// Takes the options by value and sets the file list on the copy, so a caller can adjust one option
// and merge again with the same object. It passes no progress callback and a cancel flag that
// stays false; the test of cancelling calls the engine directly for that reason.
MergeResult merge(MergeOptions o, const QStringList& files, const QString& out) {
    o.files = files;
    const std::atomic_bool cancel{false};
    return core::merge::merge_documents(o, out, {}, cancel);
}

// Switches off the contents and the page numbers, both of which the default options turn on. Tests
// that count blocks, breaks or fields start from here so that they see what the documents
// themselves bring, and turn on just what they examine.
MergeOptions plain() {
    MergeOptions o;
    o.toc_mode = 0;
    o.page_number_mode = 0;
    return o;
}

// Runs the schema checker with every input as a baseline; "" when it reports nothing new.
QString check_package(const QString& out, const QStringList& inputs) {
    // When the shared folder or the script is not there, the function returns an empty string, the
    // same as for a package with nothing new to report. The other expectations of a test still run
    // on such a machine.
    const QString script = testsupport::shared_dir() + QStringLiteral("/ooxml/validate.py");
    if (testsupport::shared_dir().isEmpty() || !QFileInfo::exists(script)) return {};
    QStringList args{script, out};
    for (const QString& in : inputs) args << QStringLiteral("--baseline") << in;
    QProcess p;
    // Joins standard output and standard error into one stream, so whatever the checker prints
    // ends up in the returned text. Callers compare that text with an empty string, and a failing
    // test therefore shows the checker's own report.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/usr/bin/python3"), args);
    p.waitForFinished(180000);
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAll());
}

// Every block's text, the empty paragraphs that hold a break included.
QString body_texts(docx::Document& doc) {
    // A block without text gives an empty piece, so breaks become visible in the joined string: A
    // and B with a break paragraph between them read "A||B", and without one "A|B".
    QStringList out;
    for (xmlNode* block : doc.block_elements()) out << docx::xml::text_content(block);
    return out.join(QLatin1Char('|'));
}

// Counts the break elements themselves, so a paragraph with two page breaks adds two. A line break
// has no type "page" and is passed over, and so is a section break, which is not a br element.
int count_page_break_paragraphs(docx::Document& doc) {
    int n = 0;
    for (xmlNode* c : doc.block_elements())
        for (xmlNode* br : xml::descendants(c, "br"))
            if (xml::attr_or(br, "type") == QLatin1String("page")) ++n;
    return n;
}

// Gives one entry for each instrText element, not for each field, so an instruction split over two
// runs would come back in two pieces. The trimming drops the blanks that usually surround an
// instruction, as in " PAGEREF intro \h ".
QStringList instructions(xmlNode* root) {
    QStringList out;
    for (xmlNode* i : xml::descendants(root, "instrText")) out << xml::text_content(i).trimmed();
    return out;
}

// Reads a part by its name and not through a section. The header tests can thus see the text of a
// header part whichever section refers to it.
QString part_text(docx::Document& doc, const QString& part) {
    return xml::text_content(xmlDocGetRootElement(doc.package().xml(part)));
}

// ---- breaks, contents, page numbers -------------------------------------------------

TEST(MergeEngine, DefaultsPutContentsFirstAndJoinTheBodiesWithoutABreak) {
    Workspace ws;
    const QString a = ws.add("a.docx", testsupport::make_docx(para("甲一") + para("甲二")));
    const QString b = ws.add("b.docx", testsupport::make_docx(para("乙一")));
    const MergeResult r = merge(MergeOptions{}, {a, b}, ws.out());
    ASSERT_TRUE(r.success) << r.error.toStdString();
    auto doc = docx::Document::open(ws.out());
    const auto blocks = doc->block_elements();
    // The five are the contents title, the paragraph with the contents field, 甲一, 甲二 and 乙一. The
    // count is asserted because the lines below index into the list.
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(xml::text_content(blocks[0]), QStringLiteral("目录"));
    // The document has a "Title" style but no contents title style: the title takes none.
    EXPECT_FALSE(xml::child_val(xml::child(blocks[0], "pPr"), "pStyle").has_value());
    // No heading: the field stands alone in the paragraph that ends the contents' page.
    EXPECT_EQ(instructions(blocks[1]), QStringList{QStringLiteral("TOC \\o \"1-3\" \\h \\z \\u")});
    EXPECT_EQ(docx::Paragraph(blocks[1], doc.get()).text(), QString());
    EXPECT_EQ(count_page_break_paragraphs(*doc), 1);
    // Skipping the first two blocks leaves the bodies. 甲二 is followed directly by 乙一, which shows
    // that nothing was put between the two documents.
    EXPECT_EQ(testsupport::block_texts(*doc).mid(2).join(QLatin1Char('|')), QStringLiteral("甲一|甲二|乙一"));
    auto sections = doc->sections();
    ASSERT_EQ(sections.size(), 1u);
    // The distance of 720 twips is 1.27 cm: 1.27 / 2.54 × 1440 = 720.
    EXPECT_EQ(sections[0].header_distance(), 720);
    EXPECT_EQ(sections[0].footer_distance(), 720);
    EXPECT_EQ(sections[0].page_number_start(), 1);
    // Asks for the footer's element without expecting one to be there; a null result would mean
    // that the section has no footer. The assertion stops the test before its children are read.
    xmlNode* footer = sections[0].footer().element_if_any();
    ASSERT_NE(footer, nullptr);
    xmlNode* fp = xml::child(footer, "p");
    EXPECT_EQ(xml::child_val(xml::child(fp, "pPr"), "jc"), QStringLiteral("center"));
    EXPECT_EQ(instructions(fp), QStringList{QStringLiteral("PAGE")});
    // The updateFields setting asks the word processor to refresh the fields when it opens the
    // file. The contents field has no page numbers until then, since they come from the layout.
    EXPECT_EQ(xml::child_val(doc->settings(), "updateFields"), QStringLiteral("true"));
    EXPECT_EQ(r.documents, 2);
    EXPECT_EQ(r.sections, 1);
}

TEST(MergeEngine, BreakKindsFollowMergeModeAndPageNumberMode) {
    // The first three members are options, the last three the expected outcome: the kind of break
    // chosen, the number of page breaks and the number of sections. With three inputs there are
    // two joins, so a break at each join means two page breaks, or two section breaks and
    // therefore three sections.
    struct Case {
        const char* mode;
        bool page_break;
        int page_numbers;
        const char* kind;
        int page_breaks;
        int sections;
    };
    // The rows cover the order of precedence. Page-number modes 2 and 3 lead to sections under
    // either merge mode shown with them, and then no page break is added as well. Otherwise a page
    // break needs both the mode 分页分隔合并 and the page_break option; the unified-format row has the
    // option on and still gets none.
    const Case cases[] = {
        {"直接合并", true, 1, "none", 0, 1},         {"分页分隔合并", true, 1, "page", 2, 1},
        {"分页分隔合并", false, 1, "none", 0, 1},    {"统一格式合并", true, 0, "none", 0, 1},
        {"直接合并", true, 2, "section", 0, 3},      {"分页分隔合并", true, 3, "section", 0, 3},
    };
    Workspace ws;
    const QString a = ws.add("a.docx", testsupport::make_docx(para("A")));
    const QString b = ws.add("b.docx", testsupport::make_docx(para("B")));
    const QString c = ws.add("c.docx", testsupport::make_docx(para("C")));
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.mode) + " page_numbers=" + std::to_string(k.page_numbers));
        MergeOptions o = plain();
        o.merge_mode = QString::fromUtf8(k.mode);
        o.page_break = k.page_break;
        o.page_number_mode = k.page_numbers;
        // Checks the decision taken from the options alone, before a merge. If a case fails, this
        // tells a wrong choice of break apart from a wrong way of writing it.
        EXPECT_EQ(core::merge::page_break_mode(o), QLatin1String(k.kind));
        ASSERT_TRUE(merge(o, {a, b, c}, ws.out()).success);
        auto doc = docx::Document::open(ws.out());
        EXPECT_EQ(count_page_break_paragraphs(*doc), k.page_breaks);
        EXPECT_EQ(doc->sections().size(), static_cast<size_t>(k.sections));
        // Each break stands directly after the content of the document before it.
        const QString texts = body_texts(*doc);
        // Either kind of break takes one paragraph without text, which shows as the empty piece
        // between two letters. With no break the letters are neighbours.
        if (k.page_breaks || k.sections > 1) EXPECT_EQ(texts, QStringLiteral("A||B||C")) << texts.toStdString();
        else EXPECT_EQ(texts, QStringLiteral("A|B|C"));
    }
}

TEST(MergeEngine, PerDocumentNumberingRestartsEverySectionAndWritesOneFieldPerFooter) {
    Workspace ws;
    const QString a = ws.add("a.docx", testsupport::make_docx(para("A")));
    const QString b = ws.add("b.docx", testsupport::make_docx(para("B")));
    const QString c = ws.add("c.docx", testsupport::make_docx(para("C")));
    MergeOptions o = plain();
    // Mode 2 gives each document a section of its own. The start value 5 is expected in all three
    // sections, and the sample text "i, ii, iii, ..." has to arrive as the format lowerRoman.
    o.page_number_mode = 2;
    o.page_number_start = 5;
    o.page_number_format = QStringLiteral("i, ii, iii, ...");
    ASSERT_TRUE(merge(o, {a, b, c}, ws.out()).success);
    auto doc = docx::Document::open(ws.out());
    auto sections = doc->sections();
    ASSERT_EQ(sections.size(), 3u);
    QSet<QString> footers;
    for (auto& s : sections) {
        EXPECT_EQ(s.page_number_start(), 5);
        EXPECT_EQ(s.page_number_format(), QStringLiteral("lowerRoman"));
        footers.insert(s.footer().part_name());
    }
    // A single name in the set means that the three sections share one footer part. A PAGE field
    // added once per section would then pile up three times in that part, so the check after this
    // one expects exactly one instruction.
    ASSERT_EQ(footers.size(), 1);
    EXPECT_EQ(instructions(xmlDocGetRootElement(doc->package().xml(*footers.begin()))),
              QStringList{QStringLiteral("PAGE")});
}

TEST(MergeEngine, ThesisModeNumbersTheFirstDocumentAsFrontMatter) {
    Workspace ws;
    const QString a = ws.add("a.docx", testsupport::make_docx(para("摘要")));
    const QString b = ws.add("b.docx", testsupport::make_docx(para("第一章")));
    MergeOptions o = plain();
    // Mode 3 treats the first input as front matter, counted in upper-case Roman numerals from 1.
    // The document after it is counted in decimal and starts at 1 again.
    o.page_number_mode = 3;
    ASSERT_TRUE(merge(o, {a, b}, ws.out()).success);
    auto doc = docx::Document::open(ws.out());
    auto sections = doc->sections();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].page_number_format(), QStringLiteral("upperRoman"));
    EXPECT_EQ(sections[0].page_number_start(), 1);
    // Decimal is what a section uses when it names no format, so both a missing attribute and an
    // explicit "decimal" pass here. Any other value fails.
    EXPECT_FALSE(sections[1].page_number_format().has_value() &&
                 *sections[1].page_number_format() != QLatin1String("decimal"));
    EXPECT_EQ(sections[1].page_number_start(), 1);
}

TEST(MergeEngine, SmallConversions) {
    using core::merge::Length;
    struct Twips {
        const char* value;
        const char* unit;
        int twips;
    };
    // A centimetre is 1440 / 2.54 = 566.93 twips, so 10 mm rounds to 567, and a point (磅) is 20,
    // so 5 give 100. Blanks around the number are ignored. The unit 英寸 gives 2 × 566.93 = 1134,
    // the centimetre result. Text that is no number and a negative number both become 0.
    for (const Twips& t : {Twips{"abc", "cm", 0}, Twips{"5", "磅", 100}, Twips{"10", "mm", 567},
                           Twips{" 1.27 ", "cm", 720}, Twips{"2", "英寸", 1134}, Twips{"-3", "cm", 0}}) {
        SCOPED_TRACE(t.value);
        EXPECT_EQ(core::merge::length_twips(Length{QString::fromUtf8(t.value), QString::fromUtf8(t.unit)}), t.twips);
    }
    // The first element spells out std::pair so that the type of the list can be deduced; the
    // plain braces after it convert to the same type. The last entry, 全部, gives the same range as
    // 1-3级.
    for (auto [name, range] : {std::pair{"1级", "1-1"}, {"1-5级", "1-5"}, {"1-3级", "1-3"}, {"全部", "1-3"}})
        EXPECT_EQ(core::merge::toc_level_range(QString::fromUtf8(name)), QLatin1String(range));
    // Justified text is "both" in the file format, not "justify". 分散 is not one of the four names
    // that have a value of their own and comes out as "center".
    for (auto [name, jc] : {std::pair{"左对齐", "left"}, {"居中", "center"}, {"右对齐", "right"},
                            {"两端对齐", "both"}, {"分散", "center"}})
        EXPECT_EQ(core::merge::alignment_from_text(QString::fromUtf8(name)), QLatin1String(jc));
    // The Chinese size name 小四 stands for 12 points. 巨大 is no size name, and the result for it is
    // 9 points.
    EXPECT_EQ(core::merge::word_size_points(QStringLiteral("小四")), 12.0);
    EXPECT_EQ(core::merge::word_size_points(QStringLiteral("巨大")), 9.0);
    // The start value may be typed as a number or as a Roman numeral in either case: "iv" is 5 - 1
    // = 4 and "XL" is 50 - 10 = 40. Text that is neither, such as "abc", starts at 1.
    for (auto [text, n] : {std::pair{"I", 1}, {"iv", 4}, {"12", 12}, {"XL", 40}, {"abc", 1}})
        EXPECT_EQ(core::merge::page_number_start_value(QString::fromUtf8(text)), n) << text;
}

// ---- continuous page numbers, the unified contents -----------------------------------

QString sect_pr(int start, const QString& fmt = {}) {
    // With an empty fmt the first place receives an empty string, so the section names no number
    // format at all. The page is 11906 twips wide with margins of 1800 on both sides, which leaves
    // a text width of 8306.
    return QStringLiteral(
               "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1800\" "
               "w:bottom=\"1440\" w:left=\"1800\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>"
               "<w:pgNumType%1 w:start=\"%2\"/></w:sectPr>")
        .arg(fmt.isEmpty() ? QString() : QStringLiteral(" w:fmt=\"%1\"").arg(fmt))
        .arg(start);
}

// A document of two sections that each restart their page numbers.
QByteArray restarting(const QString& name, const QString& first_fmt = {}) {
    // Section properties inside a paragraph end a section with that paragraph, while those at the
    // end of the body belong to the last section. The first paragraph is thus a section starting
    // at 1, and the second one a section starting at 2. Only the first can be given a number
    // format.
    return testsupport::make_docx(
        QStringLiteral("<w:p><w:pPr>%1</w:pPr><w:r><w:t>%2 一</w:t></w:r></w:p>").arg(sect_pr(1, first_fmt), name) +
        para(name + QStringLiteral(" 二")) + sect_pr(2));
}

TEST(MergeEngine, ContinuousNumberingLetsOnlyTheFirstSectionStart) {
    Workspace ws;
    const QString a = ws.add("a.docx", restarting(QStringLiteral("甲")));
    const QString b = ws.add("b.docx", restarting(QStringLiteral("乙"), QStringLiteral("lowerRoman")));
    const QString c = ws.add("c.docx", restarting(QStringLiteral("丙")));
    MergeOptions o;
    // The mode numbering is left at its default, so the sections found below come from the
    // documents themselves and not from the merge. The start value of 3 differs from the 1 and 2
    // in the inputs, so the checks can tell whose value survived.
    o.merge_mode = QStringLiteral("分页分隔合并");
    o.page_number_start = 3;
    ASSERT_TRUE(merge(o, {a, b, c}, ws.out()).success);
    auto doc = docx::Document::open(ws.out());
    auto sections = doc->sections();
    // Each input has one section break inside, and joining adds none: three breaks make four
    // sections. They hold 甲 一; then 甲 二 with 乙 一; then 乙 二 with 丙 一; and finally 丙 二. A section
    // takes the properties at its end, so index 1 has those of the second document's first
    // section.
    ASSERT_EQ(sections.size(), 4u);
    EXPECT_EQ(sections[0].page_number_start(), 3);
    // A start value left in a later section would make the numbering jump back there. The
    // attribute must be absent, not merely equal to some number.
    for (std::size_t i = 1; i < sections.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(sections[i].page_number_start().has_value());
    }
    // The format the second document gave its first section stays.
    EXPECT_EQ(sections[1].page_number_format(), QStringLiteral("lowerRoman"));
    EXPECT_EQ(check_package(ws.out(), {a, b, c}), QString());
}

QByteArray styles_part(bool contents_heading) {
    // Styles for the contents tests. The parameter decides whether there is a style for the
    // contents title; the default style, Title and the heading styles are present in both
    // variants.
    QString s = QStringLiteral(
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/></w:style>");
    // Outline levels count from zero, so Heading1 gets 0 and Heading4 gets 3. Heading4 exists to
    // show that a level outside the range 1-3 stays out of the contents.
    for (int i = 1; i <= 4; ++i)
        s += QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"Heading%1\"><w:name w:val=\"heading %1\"/>"
                            "<w:basedOn w:val=\"Normal\"/><w:pPr><w:outlineLvl w:val=\"%2\"/></w:pPr></w:style>")
                 .arg(i)
                 .arg(i - 1);
    // A heading style that names its level but writes no outline level.
    s += QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"a5\"><w:name w:val=\"标题 3\"/></w:style>");
    // The style is based on Heading1 and would inherit its outline level. Level 9 means body text,
    // which keeps the contents title itself from counting as a heading.
    if (contents_heading)
        s += QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"TOCHeading\"><w:name w:val=\"TOC Heading\"/>"
                            "<w:basedOn w:val=\"Heading1\"/><w:pPr><w:outlineLvl w:val=\"9\"/></w:pPr></w:style>");
    return part_xml("styles", s);
}

QString styled(const QString& style, const QString& text) {
    // Takes the style's id, not its name. The two differ for "a5", whose name is "标题 3", and the
    // contents has to find the level through the name.
    return QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"%1\"/></w:pPr><w:r><w:t>%2</w:t></w:r></w:p>").arg(style, text);
}

TEST(MergeEngine, UnifiedContentsListsEveryHeadingAsALinkBeforeAnyUpdate) {
    Workspace ws;
    const std::map<QString, QByteArray> parts{{QStringLiteral("word/styles.xml"), styles_part(true)}};
    // The heading of level 4 and the plain paragraph must both be absent from the contents, whose
    // range is 1-3 by default.
    const QString a = ws.add("a.docx", testsupport::make_docx(styled("Heading1", "第一章 绪论") + para("正文") +
                                                                   styled("Heading2", "1.1 背景") +
                                                                   styled("Heading4", "第四级不入目录"),
                                                               parts));
    // The second document reaches its levels in other ways: "a5" through the style's name, and 2.2
    // through an outline level of 1 on the paragraph itself, which is level 2. The last heading
    // holds only blanks and must give no entry.
    const QString b = ws.add(
        "b.docx", testsupport::make_docx(styled("Heading1", "第二章 方法") + styled("a5", "2.1.1 样式标题") +
                                             "<w:p><w:pPr><w:outlineLvl w:val=\"1\"/></w:pPr><w:r><w:t>2.2 大纲级别"
                                             "</w:t></w:r></w:p>" +
                                             styled("Heading1", "   "),
                                         parts));
    ASSERT_TRUE(merge(MergeOptions{}, {a, b}, ws.out()).success);
    auto doc = docx::Document::open(ws.out());
    const auto blocks = doc->block_elements();
    ASSERT_GE(blocks.size(), 7u);
    EXPECT_EQ(xml::text_content(blocks[0]), QStringLiteral("目录"));
    EXPECT_EQ(xml::child_val(xml::child(blocks[0], "pPr"), "pStyle"), QStringLiteral("TOCHeading"));

    // Bookmarks on the headings, by name.
    QHash<QString, QString> heading_of;
    // Maps each bookmark name to the text of the block that contains it. The loop further down
    // looks up a link's anchor here, which proves that an entry leads to its own heading and not
    // just to some bookmark.
    for (xmlNode* block : blocks)
        for (xmlNode* bm : xml::descendants(block, "bookmarkStart"))
            heading_of.insert(xml::attr_or(bm, "name"), xml::text_content(block));

    struct Entry {
        const char* text;
        int indent;
    };
    // The indent grows by 420 twips for each level below the first: level 2 has 420, and level 3,
    // the "a5" heading, has 2 × 420 = 840. The order is that of the merged bodies.
    const Entry expected[] = {{"第一章 绪论", 0}, {"1.1 背景", 420}, {"第二章 方法", 0}, {"2.1.1 样式标题", 840},
                              {"2.2 大纲级别", 420}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].text);
        // Block 0 is the title, so the entries fill blocks 1 to 5. Block 6 closes the field, and
        // the body begins at block 7.
        xmlNode* entry = blocks[1 + i];
        // It reads as the heading's text with a tab to where its page number goes, and no number yet.
        EXPECT_EQ(docx::Paragraph(entry, doc.get()).text(), QString::fromUtf8(expected[i].text) + QLatin1Char('\t'));
        xmlNode* ppr = xml::child(entry, "pPr");
        // An entry of the first level may have no indent element at all; the fallback of 0 accepts
        // that as well as an explicit zero.
        EXPECT_EQ(xml::int_attr(xml::child(ppr, "ind"), "left").value_or(0), expected[i].indent);
        xmlNode* tab = xml::child(xml::child(ppr, "tabs"), "tab");
        EXPECT_EQ(xml::attr_or(tab, "val"), QStringLiteral("right"));
        EXPECT_EQ(xml::attr_or(tab, "leader"), QStringLiteral("dot"));
        // The tab stands at the right edge of the text: the page width of 11906 less 3600 for two
        // margins of 1800, which is 8306. With the type "right", a page number ends at that edge.
        EXPECT_EQ(xml::int_attr(tab, "pos"), 11906 - 3600);
        xmlNode* link = xml::child(entry, "hyperlink");
        ASSERT_NE(link, nullptr);
        const QString anchor = xml::attr_or(link, "anchor");
        EXPECT_EQ(heading_of.value(anchor), QString::fromUtf8(expected[i].text));
        EXPECT_EQ(instructions(link), QStringList{QStringLiteral("PAGEREF %1 \\h").arg(anchor)});
    }
    // One contents field: it begins in the first entry and ends in the paragraph after
    // the last, which also starts the body on a new page.
    QStringList tocs;
    // The entries add PAGEREF instructions of their own, so the list is filtered by its prefix.
    // What remains must be one contents instruction for both documents together.
    for (const QString& i : instructions(doc->body()))
        if (i.startsWith(QLatin1String("TOC"))) tocs << i;
    EXPECT_EQ(tocs, QStringList{QStringLiteral("TOC \\o \"1-3\" \\h \\z \\u")});
    EXPECT_EQ(instructions(blocks[1]).first(), tocs.first());
    xmlNode* closing = blocks[6];
    // One fldChar, the end of the field, and no begin: the paragraph closes what the first entry
    // opened. The page break sits in this same paragraph, so no extra empty one is needed to start
    // the body.
    EXPECT_EQ(xml::descendants(closing, "fldChar").size(), 1u);
    EXPECT_EQ(count_page_break_paragraphs(*doc), 1);
    EXPECT_EQ(xml::descendants(closing, "br").size(), 1u);
    EXPECT_EQ(xml::text_content(blocks[7]), QStringLiteral("第一章 绪论"));
    EXPECT_EQ(check_package(ws.out(), {a, b}), QString());
}

TEST(MergeEngine, ContentsEntriesShowTheHeadingsAutomaticNumbers) {
    Workspace ws;
    // In the level text, %1 is the word processor's own marker for the current count, so "第%1章" is
    // drawn as 第1章 and then 第2章. No arg() is called on this string, which would consume the
    // marker.
    const QString numbering = QStringLiteral(
        "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
        "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"第%1章\"/></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
    // Both documents are built with the same numId and the same abstract definition. A merge that
    // left the ids alone would continue the first document's list and count 引言 as the third
    // chapter.
    auto chapters = [&](const char* name, const QStringList& titles) {
        QString body;
        for (const QString& t : titles)
            body += QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:numPr><w:ilvl w:val=\"0\"/>"
                                   "<w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>%1</w:t></w:r></w:p>")
                        .arg(t);
        return ws.add(name, build(body, {{"rIdN", "numbering", "numbering.xml"}},
                                  {{QStringLiteral("word/numbering.xml"), part_xml("numbering", numbering)}},
                                  {{QStringLiteral("word/numbering.xml"), QStringLiteral("numbering")}}));
    };
    const QString a = chapters("a.docx", {QStringLiteral("绪论"), QStringLiteral("方法")});
    const QString b = chapters("b.docx", {QStringLiteral("引言")});
    ASSERT_TRUE(merge(MergeOptions{}, {a, b}, ws.out()).success);
    auto doc = docx::Document::open(ws.out());
    QStringList entries;
    // Collects only the t elements inside a link. The PAGEREF instruction and the tab are other
    // elements, so the result is the number, a blank and the title.
    for (xmlNode* link : xml::descendants(doc->body(), "hyperlink")) {
        QString shown;
        for (xmlNode* t : xml::descendants(link, "t")) shown += xml::text_content(t);
        entries << shown;
    }
    // Each document's list counts on its own, as the merged document draws it.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("第1章 绪论"), QStringLiteral("第2章 方法"), QStringLiteral("第1章 引言")}));
}

TEST(MergeEngine, ContentsTitleStyleAndPageBreakFollowTheDocumentAndOption) {
    Workspace ws;
    const QString with_style =
        ws.add("s.docx", testsupport::make_docx(styled("Heading1", "一"), {{QStringLiteral("word/styles.xml"), styles_part(true)}}));
    const QString without =
        ws.add("n.docx", testsupport::make_docx(styled("Heading1", "一"), {{QStringLiteral("word/styles.xml"), styles_part(false)}}));
    // The expected style is an empty string when the title should carry none, and breaks is the
    // number of page breaks in the whole result. That number depends on the contents alone,
    // because the default merge puts no break between documents.
    struct Case {
        QString file;
        bool page_break;
        const char* style;  // "" none
        int breaks;
    };
    // The same file is given twice, so the document that decides about the title style is plain in
    // each case. A package without a style for it must not be pointed at one it lacks; the last
    // row turns off just the page break.
    for (const Case& k : {Case{with_style, true, "TOCHeading", 1}, Case{without, true, "", 1}, Case{without, false, "", 0}}) {
        SCOPED_TRACE(k.file.toStdString() + (k.page_break ? " break" : " no break"));
        MergeOptions o;
        o.toc_page_break = k.page_break;
        ASSERT_TRUE(merge(o, {k.file, k.file}, ws.out()).success);
        auto doc = docx::Document::open(ws.out());
        xmlNode* title = doc->block_elements().front();
        EXPECT_EQ(xml::child_val(xml::child(title, "pPr"), "pStyle").value_or(QString()), QString::fromUtf8(k.style));
        EXPECT_EQ(count_page_break_paragraphs(*doc), k.breaks);
    }
}

// A contents field over several paragraphs: begins in the first entry, ends in a paragraph of its own.
QString contents_field(const QStringList& entries) {
    // Makes one paragraph for each entry and one more for the end, so two entries give three
    // paragraphs. Only the first carries the begin mark, the instruction and the separator;
    // removing this contents properly means removing the whole span up to the end mark.
    QString out;
    for (int i = 0; i < entries.size(); ++i) {
        out += QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"TOC1\"/></w:pPr>");
        if (i == 0)
            out += QStringLiteral("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">"
                                  " TOC \\o \"1-3\" \\h \\z \\u </w:instrText></w:r><w:r><w:fldChar "
                                  "w:fldCharType=\"separate\"/></w:r>");
        // An entry shows its text, a tab and the page number 1, written as plain runs without a
        // link.
        out += QStringLiteral("<w:r><w:t>%1</w:t></w:r><w:r><w:tab/></w:r><w:r><w:t>1</w:t></w:r></w:p>").arg(entries[i]);
    }
    return out + QStringLiteral("<w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>");
}

// A paragraph with nothing but a page break. In body_texts() it shows as an empty piece.
const QString PAGE_BREAK = QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>");

TEST(MergeEngine, UnifiedContentsReplacesTheContentsTheDocumentsBring) {
    Workspace ws;
    // A contents field under its title, on a page of its own after the cover.
    const QString a = ws.add(
        "a.docx", testsupport::make_docx(para("封面标题") + PAGE_BREAK + para("目录") +
                                             contents_field({QStringLiteral("第一章 甲"), QStringLiteral("第二章 乙")}) +
                                             PAGE_BREAK + styled("Heading1", "第一章 甲") + styled("Heading1", "第二章 乙")));
    // A typed contents.
    const QString b = ws.add(
        "b.docx", testsupport::make_docx(para("目 录") + para("第三章 丙……………1") + para("第四章 丁……………2") +
                                             para("第五章 戊……………3") + PAGE_BREAK + styled("Heading1", "第三章 丙") +
                                             styled("Heading1", "第四章 丁") + styled("Heading1", "第五章 戊")));
    // A contents field with no title above it, and lists of figures, which are no contents.
    auto figure_list = [](const QString& switches) {
        // A whole field in one paragraph, from begin to end. The switches \c and \t make it a list
        // of captions, by label or by style, and neither call uses \o; such fields have to survive
        // when the documents' own contents are taken out.
        return QStringLiteral("<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText "
                              "xml:space=\"preserve\"> TOC \\h \\z %1 </w:instrText></w:r><w:r>"
                              "<w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>图1 结构</w:t></w:r>"
                              "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>")
            .arg(switches);
    };
    const QString c = ws.add(
        "c.docx", testsupport::make_docx(para("前言在此") + contents_field({QStringLiteral("第六章 己")}) +
                                             figure_list(QStringLiteral("\\c \"图\"")) +
                                             figure_list(QStringLiteral("\\t \"图注,1\"")) +
                                             styled("Heading1", "第六章 己")));
    // A contents in a section of its own, its title in the paragraph where the field begins.
    const QString sect = QStringLiteral("<w:sectPr><w:pgNumType w:fmt=\"upperRoman\"/></w:sectPr>");
    // The title is put in front of the begin mark inside the first entry's paragraph. The search
    // text runs on into the fldChar element, so it matches only the paragraph where the field
    // opens; later entries would have a text run in that place.
    QString own_section = contents_field({QStringLiteral("第七章 庚")});
    own_section.replace(QStringLiteral("<w:pPr><w:pStyle w:val=\"TOC1\"/></w:pPr><w:r><w:fldChar"),
                        QStringLiteral("<w:pPr><w:pStyle w:val=\"TOC1\"/></w:pPr><w:r><w:t>目  录（三号黑体）</w:t></w:r>"
                                       "<w:r><w:fldChar"));
    // The cover ends the first section, and an empty paragraph with section properties ends the
    // second, which holds nothing but the contents. The chapter follows in the last section.
    const QString d = ws.add(
        "d.docx", testsupport::make_docx(QStringLiteral("<w:p><w:pPr>%1</w:pPr><w:r><w:t>封面乙</w:t></w:r></w:p>").arg(sect) +
                                             own_section + QStringLiteral("<w:p><w:pPr>%1</w:pPr></w:p>").arg(sect) +
                                             styled("Heading1", "第七章 庚")));
    struct Case {
        int toc_mode;
        int contents_fields;
        bool typed_kept;
    };
    // With contents mode 0 three contents fields remain, those of a, c and d; the contents of b is
    // typed text and has no field. With mode 1 these are gone and the one the merge writes is
    // counted.
    for (const Case& k : {Case{1, 1, false}, Case{0, 3, true}}) {
        SCOPED_TRACE(k.toc_mode);
        MergeOptions o;
        o.toc_mode = k.toc_mode;
        ASSERT_TRUE(merge(o, {a, b, c, d}, ws.out()).success);
        auto doc = docx::Document::open(ws.out());
        int contents = 0, figures = 0;
        for (const QString& i : instructions(doc->body())) {
            if (!i.startsWith(QLatin1String("TOC"))) continue;
            ++(i.contains(QLatin1String("\\c")) || i.contains(QLatin1String("\\t")) ? figures : contents);
        }
        EXPECT_EQ(contents, k.contents_fields);
        EXPECT_EQ(figures, 2);
        const QStringList texts = testsupport::block_texts(*doc);
        // The typed title has a blank between its two characters and the unified title has none.
        // The search is for an exact block text, so the merge's own title cannot satisfy it.
        EXPECT_EQ(texts.contains(QStringLiteral("目 录")), k.typed_kept);
        EXPECT_EQ(texts.contains(QStringLiteral("第四章 丁……………2")), k.typed_kept);
        EXPECT_TRUE(texts.contains(QStringLiteral("封面标题")));
        EXPECT_TRUE(texts.contains(QStringLiteral("前言在此")));
        if (k.toc_mode != 1) continue;
        // What stays of the first document: the cover, one page break, the chapters; no blank page.
        const QStringList all = body_texts(*doc).split(QLatin1Char('|'));
        // indexOf gives -1 when the cover is missing, and the assertion after it stops the test
        // before that value is used as a position.
        const int cover = static_cast<int>(all.indexOf(QStringLiteral("封面标题")));
        ASSERT_GE(cover, 0);
        // The first document had a page break before its contents and another after it. One empty
        // piece between cover and chapter means that exactly one of them is left: with both there
        // would be a blank page, with none the chapter would follow on the cover's page.
        EXPECT_EQ(all.mid(cover, 4).join(QLatin1Char('|')), QStringLiteral("封面标题||第一章 甲|第二章 乙"))
            << all.join(QLatin1Char('|')).toStdString();
        // The section that held only the contents is gone with it; the cover's stays.
        const int cover_d = static_cast<int>(all.indexOf(QStringLiteral("封面乙")));
        ASSERT_GE(cover_d, 0);
        // The chapter follows the cover with no empty piece between them, so the empty paragraph
        // that ended the contents' section was removed as well.
        EXPECT_EQ(all.mid(cover_d, 2).join(QLatin1Char('|')), QStringLiteral("封面乙|第七章 庚"));
        EXPECT_FALSE(texts.contains(QStringLiteral("目  录（三号黑体）")));
        // The unified contents lists the six chapters once each, in order.
        QStringList entries;
        for (xmlNode* link : xml::descendants(doc->body(), "hyperlink")) {
            QString shown;
            for (xmlNode* t : xml::descendants(link, "t")) shown += xml::text_content(t);
            entries << shown.trimmed();
        }
        EXPECT_EQ(entries, (QStringList{QStringLiteral("第一章 甲"), QStringLiteral("第二章 乙"), QStringLiteral("第三章 丙"),
                                        QStringLiteral("第四章 丁"), QStringLiteral("第五章 戊"), QStringLiteral("第六章 己"),
                                        QStringLiteral("第七章 庚")}));
        EXPECT_EQ(doc->sections().size(), 2u);  // the cover's section, and the rest
        EXPECT_EQ(check_package(ws.out(), {a, b, c, d}), QString());
    }
}

TEST(MergeEngine, AContentsSectionGoesOnlyWhenTheNextSectionHasItsOwnHeader) {
    Workspace ws;
    // The expected number of sections, and the header that the chapter's pages must show after the
    // merge.
    struct Case {
        bool next_has_header;
        std::size_t sections;
        const char* chapter_header;
    };
    // A section without a header reference shows the header of the section before it. If the
    // chapter's section has none of its own, removing the contents' section would change what its
    // pages show, so all three sections stay. With its own header the chapter does not depend on
    // the other section, and two remain.
    for (const Case& k : {Case{false, 3, "目录页眉"}, Case{true, 2, "正文页眉"}}) {
        SCOPED_TRACE(k.next_has_header);
        const QString body =
            QStringLiteral("<w:p><w:pPr><w:sectPr/></w:pPr><w:r><w:t>封面</w:t></w:r></w:p>") + para("目录") +
            contents_field({QStringLiteral("第一章 甲")}) +
            QStringLiteral("<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/></w:sectPr>"
                           "</w:pPr></w:p>") +
            styled("Heading1", "第一章 甲") +
            (k.next_has_header ? QStringLiteral("<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdB\"/></w:sectPr>")
                               : QStringLiteral("<w:sectPr/>"));
        // Both header parts are written in both cases. The second is referred to only when the
        // chapter's section has its own header, so the reference is the one difference between the
        // inputs.
        const QString a = ws.add("a.docx", build(body, {{"rIdH", "header", "header1.xml"}, {"rIdB", "header", "header2.xml"}},
                                                 {{QStringLiteral("word/header1.xml"), part_xml("hdr", para("目录页眉"))},
                                                  {QStringLiteral("word/header2.xml"), part_xml("hdr", para("正文页眉"))}},
                                                 {{QStringLiteral("word/header1.xml"), QStringLiteral("header")},
                                                  {QStringLiteral("word/header2.xml"), QStringLiteral("header")}}));
        const QString b = ws.add("b.docx", testsupport::make_docx(para("乙")));
        ASSERT_TRUE(merge(MergeOptions{}, {a, b}, ws.out()).success);
        auto doc = docx::Document::open(ws.out());
        auto sections = doc->sections();
        ASSERT_EQ(sections.size(), k.sections);
        // The last section holds the chapter and the second document's paragraph, because the
        // default merge adds no section between documents. Reading its header goes by what the
        // section shows, inherited or its own.
        EXPECT_EQ(xml::text_content(sections.back().header().element_if_any()), QString::fromUtf8(k.chapter_header));
    }
}

// ---- header and footer --------------------------------------------------------------

TEST(MergeEngine, UnifiedHeadersWriteEachKindWithItsLine) {
    Workspace ws;
    const QString a = ws.add("a.docx", testsupport::make_docx(para("A")));
    const QString b = ws.add("b.docx", testsupport::make_docx(para("B")));
    MergeOptions o = plain();
    // Mode 1 writes the given texts as the header of the merged document. Three different texts
    // follow, one for each kind of page, so a mix-up of kinds shows in the checks.
    o.header_footer_mode = 1;
    o.first_page_different = true;
    o.odd_even_different = true;
    o.header_text = QStringLiteral("奇数页");
    o.header_first_text = QStringLiteral("首页");
    o.header_even_text = QStringLiteral("偶数页");
    o.header_alignment = QStringLiteral("右对齐");
    o.header_size = QStringLiteral("小四");
    o.header_distance = {QStringLiteral("5"), QStringLiteral("磅")};
    ASSERT_TRUE(merge(o, {a, b}, ws.out()).success);
    auto doc = docx::Document::open(ws.out());
    auto s = doc->sections().at(0);
    EXPECT_TRUE(s.different_first_page());
    EXPECT_EQ(s.header_distance(), 100);
    EXPECT_EQ(xml::text_content(s.header().element_if_any()), QStringLiteral("奇数页"));
    EXPECT_EQ(xml::text_content(s.header(docx::HeaderFooterKind::First).element_if_any()), QStringLiteral("首页"));
    EXPECT_EQ(xml::text_content(s.header(docx::HeaderFooterKind::Even).element_if_any()), QStringLiteral("偶数页"));
    // The even-page header takes effect through a setting of the whole document, while the first
    // page is switched on in the section. Both have to be written, or the word processor ignores
    // the texts for those pages.
    EXPECT_TRUE(xml::on_off(doc->settings(), "evenAndOddHeaders").value_or(false));
    xmlNode* p = xml::child(s.header().element_if_any(), "p");
    EXPECT_EQ(xml::child_val(xml::child(p, "pPr"), "jc"), QStringLiteral("right"));
    // Font sizes are stored in half-points: 小四 is 12 points and is therefore written as 24. The
    // distance of 5 points checked above is in twips, 5 × 20 = 100.
    EXPECT_EQ(xml::child_val(xml::child(xml::child(p, "r"), "rPr"), "sz"), QStringLiteral("24"));
    EXPECT_EQ(check_package(ws.out(), {a, b}), QString());
}

// A paragraph as its reader sees it: each plain text, and each field by its instruction
// (the result it shows until an update left out).
QStringList field_pieces(xmlNode* p) {
    // Walks the runs while keeping the depth of open fields. Text counts at depth 0, instructions
    // at depth 1, so a field's shown result and any field nested in it are left out. A footer 第,
    // PAGE field, 页 gives the three pieces "第", "PAGE", "页".
    QStringList out;
    int depth = 0;
    QString instruction;
    for (xmlNode* r : xml::children(p, "r")) {
        for (xmlNode* c : xml::element_children(r)) {
            if (xml::is(c, "fldChar")) {
                const QString type = xml::attr_or(c, "fldCharType");
                // The depth is raised for every begin mark, but only the outermost one clears the
                // instruction. The type is tested first, so other marks do not touch the depth.
                if (type == QLatin1String("begin") && depth++ == 0) instruction.clear();
                // Lowers the depth on each end mark and adds the instruction once the outermost
                // field closes. The separate mark matches neither line and changes nothing.
                if (type == QLatin1String("end") && --depth == 0) out << instruction.trimmed();
            } else if (xml::is(c, "instrText") && depth == 1) {
                // Appends instead of assigning, because an instruction may be spread over several
                // runs.
                instruction += xml::text_content(c);
            } else if (xml::is(c, "t") && depth == 0) {
                out << xml::text_content(c);
            }
        }
    }
    return out;
}

// The runs of a paragraph from `from` on, serialized without their run properties.
QString bare_runs(xmlNode* p, int from) {
    // The starting index is turned into an unsigned number, so it must not be negative. An index
    // at or past the last run gives an empty string.
    QString out;
    const std::vector<xmlNode*> runs = xml::children(p, "r");
    for (std::size_t i = static_cast<std::size_t>(from); i < runs.size(); ++i) {
        // Works on a deep copy, since taking the run properties out of the original would change
        // the document under test. The copy belongs to no document tree and has to be freed here
        // once it is serialized.
        xmlNode* copy = xmlCopyNode(runs[i], 1);
        if (xmlNode* rpr = xml::child(copy, "rPr")) xml::remove(rpr);
        out += xml::serialize(copy);
        xmlFreeNode(copy);
    }
    return out;
}

TEST(MergeEngine, HeaderAndFooterVariablesBecomeTheHeaderStepsFields) {
    Workspace ws;
    const QString a = ws.add("a.docx", testsupport::make_docx(para("A")));
    const QString b = ws.add("b.docx", testsupport::make_docx(para("B")));
    MergeOptions o = plain();
    o.header_footer_mode = 1;
    o.page_number_mode = 1;
    o.footer_text = QStringLiteral("第{页码}页 / 共{总页数}页");
    o.header_text = QStringLiteral("{日期} 报告");
    o.header_font = QStringLiteral("黑体");
    o.header_size = QStringLiteral("小四");
    // The day is read before and after the merge. Should midnight pass in between, the date
    // written may be either of the two, and the check below accepts both.
    const QDate before = QDate::currentDate();
    ASSERT_TRUE(merge(o, {a, b}, ws.out()).success);
    const QDate after = QDate::currentDate();
    auto doc = docx::Document::open(ws.out());
    auto s = doc->sections().at(0);
    xmlNode* footer = xml::child(s.footer().element_if_any(), "p");
    // The footer's own {页码} is the page number: the page-number step adds no second one.
    EXPECT_EQ(field_pieces(footer), (QStringList{QStringLiteral("第"), QStringLiteral("PAGE"), QStringLiteral("页 / 共"),
                                                 QStringLiteral("NUMPAGES"), QStringLiteral("页")}));

    // The date is a DATE field that the word processor keeps current, showing the day of
    // the merge until then; every run of the line, the field's too, has the line's look.
    xmlNode* header = xml::child(s.header().element_if_any(), "p");
    EXPECT_EQ(field_pieces(header), (QStringList{QStringLiteral("DATE \\@ \"yyyy-MM-dd\""), QStringLiteral(" 报告")}));
    // text() includes the result that the field shows at present, which field_pieces() leaves out.
    // This is how the stored date is compared with the day of the merge.
    const QString shown = docx::Paragraph(header, doc.get()).text();
    EXPECT_TRUE(shown == before.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 报告") ||
                shown == after.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 报告"))
        << shown.toStdString();
    // Goes over each run, those with field marks included. A field run without the font and size
    // could change the look of the date once the word processor refreshes it.
    for (xmlNode* r : xml::children(header, "r")) {
        xmlNode* rpr = xml::child(r, "rPr");
        EXPECT_EQ(xml::attr_or(xml::child(rpr, "rFonts"), "eastAsia"), QStringLiteral("黑体"));
        EXPECT_EQ(xml::child_val(rpr, "sz"), QStringLiteral("24"));
    }

    // The page number the merge adds to a footer without one is the header step's own
    // PAGE field, run for run.
    o.footer_text = QStringLiteral("机密");
    // Merges again with the same options except for a footer that has no {页码}. This time the
    // page-number step has to add a PAGE field, set off from the text by a blank.
    ASSERT_TRUE(merge(o, {a, b}, ws.out()).success);
    // Assigning here lets go of the first result. The section, the header and the footer nodes
    // read from it must not be used any more, which is why footer is looked up afresh.
    doc = docx::Document::open(ws.out());
    footer = xml::child(doc->sections().at(0).footer().element_if_any(), "p");
    EXPECT_EQ(field_pieces(footer), (QStringList{QStringLiteral("机密"), QStringLiteral(" "), QStringLiteral("PAGE")}));
    // A scratch paragraph receives a PAGE field straight from the header step and serves as the
    // pattern. The document is only opened for this and never saved.
    auto scratch = docx::Document::open(a);
    docx::Paragraph p = scratch->add_paragraph();
    core::HeaderFooterFormatter::_add_field(p, QStringLiteral("PAGE"), QStringLiteral("1"));
    // The added field is the last five runs of the footer, and the index points at the first of
    // them. The assertion below keeps a shorter footer from giving a negative index, which
    // bare_runs() cannot take.
    const int page_field = static_cast<int>(xml::children(footer, "r").size()) - 5;
    ASSERT_GE(page_field, 0);
    EXPECT_EQ(bare_runs(footer, page_field), bare_runs(p.element(), 0));
    EXPECT_EQ(xml::child(xml::children(footer, "r")[static_cast<std::size_t>(page_field)], "rPr"), nullptr)
        << "the added page number has no look of its own";
}

TEST(MergeEngine, RemovingHeadersEmptiesEveryKindAndKeepsTheParts) {
    Workspace ws;
    // The inputs use the same relationship ids and the same part names for different headers. A
    // merge that keeps both sets has to rename parts and ids for the later document.
    auto with_header = [&](const QString& name, const QString& text) {
        return ws.add(name, build(para(text) + QStringLiteral(
                                                   "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/>"
                                                   "<w:headerReference w:type=\"first\" r:id=\"rIdF\"/><w:titlePg/></w:sectPr>"),
                                  {{"rIdH", "header", "header1.xml"}, {"rIdF", "header", "header2.xml"}},
                                  {{QStringLiteral("word/header1.xml"), part_xml("hdr", para(text + "页眉"))},
                                   {QStringLiteral("word/header2.xml"), part_xml("hdr", para(text + "首页"))}},
                                  {{QStringLiteral("word/header1.xml"), QStringLiteral("header")},
                                   {QStringLiteral("word/header2.xml"), QStringLiteral("header")}}));
    };
    const QString a = with_header("a.docx", QStringLiteral("甲"));
    const QString b = with_header("b.docx", QStringLiteral("乙"));
    struct Case {
        int mode;
        QString expected;  // every header text of the result, sorted, joined
    };
    // Mode 0 keeps the headers of both documents and mode 2 those of the first alone. Mode 3
    // empties them: two parts with no text are left, and joining two empty strings gives just "|".
    // Had the parts been deleted, the result would be an empty string.
    for (const Case& k : {Case{0, QStringLiteral("乙页眉|乙首页|甲页眉|甲首页")}, Case{2, QStringLiteral("甲页眉|甲首页")},
                          Case{3, QStringLiteral("|")}}) {
        SCOPED_TRACE(k.mode);
        MergeOptions o = plain();
        o.header_footer_mode = k.mode;
        o.merge_mode = QStringLiteral("分页分隔合并");
        ASSERT_TRUE(merge(o, {a, b}, ws.out()).success);
        auto doc = docx::Document::open(ws.out());
        QStringList texts;
        for (const QString& part : doc->package().part_names())
            if (part.startsWith(QStringLiteral("word/header"))) texts << part_text(*doc, part);
        // The order of the parts in the package is not what is tested, so the texts are sorted.
        // They sort by character code, which puts 乙 before 甲 and 页 before 首.
        texts.sort();
        EXPECT_EQ(texts.join(QLatin1Char('|')), k.expected);
        EXPECT_EQ(check_package(ws.out(), {a, b}), QString());
        if (k.mode == 0) {
            // Each document's pages keep their own headers: two sections, each with its own.
            auto sections = doc->sections();
            // Two sections although the merge mode asks for page breaks: a page break alone cannot
            // change the header, so each document's pages need a section of their own.
            ASSERT_EQ(sections.size(), 2u);
            EXPECT_EQ(xml::text_content(sections[0].header().element_if_any()), QStringLiteral("甲页眉"));
            EXPECT_EQ(xml::text_content(sections[1].header().element_if_any()), QStringLiteral("乙页眉"));
            EXPECT_EQ(xml::text_content(sections[1].header(docx::HeaderFooterKind::First).element_if_any()),
                      QStringLiteral("乙首页"));
        }
    }
}

// ---- merge modes --------------------------------------------------------------------

TEST(MergeEngine, UniformFormatSetsNormalAndBodyLineSpacingOnly) {
    Workspace ws;
    // The table cell sets its own line spacing of 240, which is single. It is there to show that
    // the uniform format changes the paragraphs of the body and leaves tables alone.
    const QString a = ws.add("a.docx", testsupport::make_docx(
                                           para("A") + QStringLiteral("<w:tbl><w:tblPr/><w:tblGrid><w:gridCol/></w:tblGrid>"
                                                                      "<w:tr><w:tc><w:p><w:pPr><w:spacing w:line=\"240\" "
                                                                      "w:lineRule=\"auto\"/></w:pPr></w:p></w:tc></w:tr></w:tbl>")));
    const QString b = ws.add("b.docx", testsupport::make_docx(QStringLiteral(
                                           "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/></w:rPr>"
                                           "<w:t>B</w:t></w:r></w:p>")));
    MergeOptions o = plain();
    o.merge_mode = QStringLiteral("统一格式合并");
    ASSERT_TRUE(merge(o, {a, b}, ws.out()).success);
    auto doc = docx::Document::open(ws.out());
    xmlNode* normal = doc->style_by_id(QStringLiteral("Normal"));
    xmlNode* rpr = xml::child(normal, "rPr");
    EXPECT_EQ(xml::attr(xml::child(rpr, "rFonts"), "eastAsia"), QStringLiteral("宋体"));
    // The size is in half-points, so 18 means 9 points.
    EXPECT_EQ(xml::child_val(rpr, "sz"), QStringLiteral("18"));
    // Covers both the paragraph that came without spacing and the one from the second document.
    // The cell's paragraph is examined separately below, where its value of 240 must be untouched.
    for (auto p : doc->paragraphs()) EXPECT_EQ(p.line_spacing_multiple(), 1.5);
    xmlNode* cell_spacing = xml::descendants(doc->tables().at(0).element(), "spacing").at(0);
    EXPECT_EQ(xml::attr(cell_spacing, "line"), QStringLiteral("240"));
    EXPECT_EQ(xml::attr(xml::descendants(doc->body(), "rFonts").at(0), "ascii"), QStringLiteral("Arial"));
}

TEST(MergeEngine, RevisionCompareModePutsAHeadingFirst) {
    Workspace ws;
    const QString a = ws.add("a.docx", testsupport::make_docx(para("A")));
    const QString b = ws.add("b.docx", testsupport::make_docx(para("B")));
    MergeOptions o = plain();
    o.merge_mode = QStringLiteral("修订对比合并");
    ASSERT_TRUE(merge(o, {a, b}, ws.out()).success);
    auto doc = docx::Document::open(ws.out());
    // The heading must be the very first paragraph, before the text of the first input, and it has
    // to use a real heading style and not just look like one.
    auto first = doc->paragraphs().at(0);
    EXPECT_EQ(first.text(), QStringLiteral("修订对比合并结果"));
    EXPECT_EQ(first.style_name(), QStringLiteral("Heading 1"));
}

// ---- what arrives from later documents ----------------------------------------------

TEST(MergeImport, PicturesAreStoredOnceByContentAndRenamedWhenTheNameIsTaken) {
    Workspace ws;
    // The length is given explicitly and counts the escape as one byte: 1 + 3 + 1 + 3 = 8 for red
    // and one more for blue. The bytes are no real pictures; all that matters is that they are
    // equal or different.
    const QByteArray red = QByteArray("\x89PNG red", 8), blue = QByteArray("\x89PNG blue", 9);
    // The three inputs store their picture under one part name and one relationship id. The name
    // therefore says nothing about the content: the second file must be recognised as a duplicate,
    // and the third must get a new name.
    auto with_image = [&](const QString& name, const QByteArray& bytes, int docpr) {
        return ws.add(name, build(picture(QStringLiteral("rIdI"), docpr), {{"rIdI", "image", "media/image1.png"}},
                                  {{QStringLiteral("word/media/image1.png"), bytes}}));
    };
    const QString a = with_image("a.docx", red, 1);
    const QString same = with_image("same.docx", red, 1);
    const QString other = with_image("other.docx", blue, 1);
    ASSERT_TRUE(merge(plain(), {a, same, other}, ws.out()).success);
    auto doc = docx::Document::open(ws.out());
    const auto media = testsupport::media_parts(*doc);
    ASSERT_EQ(media.size(), 2u);
    QSet<QByteArray> bytes;
    for (const auto& [name, data] : media) bytes.insert(data);
    EXPECT_EQ(bytes, (QSet<QByteArray>{red, blue}));
    // Each picture points at its own bytes; drawing ids are unique.
    QStringList shown;
    QSet<QString> ids;
    // Visits the whole body in one pass, returning true for each element so that the walk goes on.
    // The relationship of each picture is followed to the bytes, since names may have changed in
    // the merge.
    xml::walk(doc->body(), [&](xmlNode* e) {
        if (xml::is_ns(e, docx::ns::A, "blip"))
            shown << QString::fromLatin1(
                doc->package().part_data(doc->part_for_rid(*xml::attr_ns(e, docx::ns::R, "embed"))));
        if (xml::is_ns(e, docx::ns::WP, "docPr")) ids.insert(*xml::attr_ns(e, nullptr, "id"));
        return true;
    });
    // Latin-1 maps each byte to one character, so comparing strings compares the bytes. The order
    // red, red, blue is that of the input files.
    EXPECT_EQ(shown, (QStringList{QString::fromLatin1(red), QString::fromLatin1(red), QString::fromLatin1(blue)}));
    // Every input used the drawing id 1, so three different ids mean that the later two were
    // renumbered.
    EXPECT_EQ(ids.size(), 3);
    EXPECT_EQ(check_package(ws.out(), {a, same, other}), QString());
}

TEST(MergeImport, ListsContinueWithinADocumentAndRestartInTheNext) {
    Workspace ws;
    // The same definition with the same nsid goes into both documents. That value marks list
    // definitions that belong together, so the imported copy needs a different one or the two
    // lists could be taken for one.
    const QString numbering = QStringLiteral(
        "<w:abstractNum w:abstractNumId=\"0\"><w:nsid w:val=\"11111111\"/><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
        "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
    // Two items of one list, both with numId 1. The second document uses that id too, which makes
    // the ids clash after the merge unless they are renumbered.
    auto listed = [&](const QString& name, const QString& a, const QString& b) {
        const QString item = QStringLiteral("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>"
                                            "</w:pPr><w:r><w:t>%1</w:t></w:r></w:p>");
        return ws.add(name, build(item.arg(a) + item.arg(b), {{"rIdN", "numbering", "numbering.xml"}},
                                  {{QStringLiteral("word/numbering.xml"), part_xml("numbering", numbering)}},
                                  {{QStringLiteral("word/numbering.xml"), QStringLiteral("numbering")}}));
    };
    const QString a = listed("a.docx", "一", "二");
    const QString b = listed("b.docx", "三", "四");
    ASSERT_TRUE(merge(plain(), {a, b}, ws.out()).success);
    auto doc = docx::Document::open(ws.out());
    QStringList ids;
    for (xmlNode* n : xml::descendants(doc->body(), "numId")) ids << *xml::attr(n, "val");
    // Equal ids within a document keep its list counting on, and a different id in the next one
    // lets its list begin at 1 again. Both halves are needed: a new id for each item would restart
    // the count at every paragraph.
    ASSERT_EQ(ids.size(), 4);
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_EQ(ids[2], ids[3]);
    EXPECT_NE(ids[1], ids[2]);
    xmlNode* root = xmlDocGetRootElement(doc->package().xml(QStringLiteral("word/numbering.xml")));
    const auto abstracts = xml::children(root, "abstractNum");
    ASSERT_EQ(abstracts.size(), 2u);
    EXPECT_NE(xml::child_val(abstracts[0], "nsid"), xml::child_val(abstracts[1], "nsid"));
    // Schema order: every abstract definition before every concrete one.
    EXPECT_EQ(xml::local_name(xml::element_children(root)[1]), "abstractNum");
    EXPECT_EQ(check_package(ws.out(), {a, b}), QString());
}

TEST(MergeImport, StylesTheBaseLacksArriveWithTheirChainAndSharedOnesKeepTheBase) {
    Workspace ws;
    // The body uses only Quote. Base is reached through basedOn and QuoteChar through link, while
    // Base names Quote as its next style and QuoteChar links back to it, so the references form
    // circles that the import has to get through. The Normal here has a size of 40 that must not
    // replace the base's.
    const QString styles_b = QStringLiteral(
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
        "<w:rPr><w:sz w:val=\"40\"/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Base\"><w:name w:val=\"Base\"/><w:basedOn w:val=\"Normal\"/>"
        "<w:next w:val=\"Quote\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Quote\"><w:name w:val=\"Quote\"/><w:basedOn w:val=\"Base\"/>"
        "<w:link w:val=\"QuoteChar\"/></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"QuoteChar\"><w:name w:val=\"Quote Char\"/>"
        "<w:link w:val=\"Quote\"/></w:style>");
    const QString a = ws.add("a.docx", testsupport::make_docx(para("A")));
    // The relationship list is empty because build() already links the styles part. Supplying
    // word/styles.xml in the parts is enough to give this document its own styles.
    const QString b = ws.add("b.docx", build(QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Quote\"/></w:pPr>"
                                                            "<w:r><w:t>B</w:t></w:r></w:p>"),
                                             {}, {{QStringLiteral("word/styles.xml"), part_xml("styles", styles_b)}}));
    ASSERT_TRUE(merge(plain(), {a, b}, ws.out()).success);
    auto doc = docx::Document::open(ws.out());
    for (const char* id : {"Quote", "Base", "QuoteChar"}) EXPECT_NE(doc->style_by_id(QLatin1String(id)), nullptr) << id;
    EXPECT_EQ(xml::child(doc->style_by_id(QStringLiteral("Normal")), "rPr"), nullptr);  // the base's Normal
    EXPECT_EQ(check_package(ws.out(), {a, b}), QString());
}

TEST(MergeImport, NotesCommentsBookmarksAndHyperlinksGetFreeIds) {
    Workspace ws;
    // Both documents carry the same bookmark id and name, the same comment id, the same footnote
    // id and the same link id. Whatever the merge leaves unchanged in the second one would collide
    // with the first or point into it.
    auto annotated = [&](const QString& name, const QString& tag) {
        const QString body =
            QStringLiteral("<w:p><w:bookmarkStart w:id=\"0\" w:name=\"intro\"/><w:commentRangeStart w:id=\"0\"/>"
                           "<w:r><w:t>%1</w:t></w:r><w:commentRangeEnd w:id=\"0\"/><w:bookmarkEnd w:id=\"0\"/>"
                           "<w:r><w:commentReference w:id=\"0\"/></w:r>"
                           "<w:r><w:footnoteReference w:id=\"1\"/></w:r>"
                           "<w:hyperlink w:anchor=\"intro\"><w:r><w:t>跳转</w:t></w:r></w:hyperlink>"
                           "<w:hyperlink r:id=\"rIdL\"><w:r><w:t>链接</w:t></w:r></w:hyperlink></w:p>"
                           "<w:p><w:r><w:instrText xml:space=\"preserve\"> PAGEREF intro \\h </w:instrText></w:r></w:p>")
                .arg(tag);
        return ws.add(name,
                      build(body,
                            {{"rIdF", "footnotes", "footnotes.xml"},
                             {"rIdC", "comments", "comments.xml"},
                             {"rIdL", "hyperlink", "https://example.com/" + tag, true}},
                            {{QStringLiteral("word/footnotes.xml"),
                              part_xml("footnotes", "<w:footnote w:id=\"1\">" + para("脚注" + tag) + "</w:footnote>")},
                             {QStringLiteral("word/comments.xml"),
                              part_xml("comments", "<w:comment w:id=\"0\" w:author=\"x\">" + para("批注" + tag) +
                                                       "</w:comment>")}},
                            {{QStringLiteral("word/footnotes.xml"), QStringLiteral("footnotes")},
                             {QStringLiteral("word/comments.xml"), QStringLiteral("comments")}}));
    };
    const QString a = annotated("a.docx", QStringLiteral("甲"));
    const QString b = annotated("b.docx", QStringLiteral("乙"));
    ASSERT_TRUE(merge(plain(), {a, b}, ws.out()).success);
    auto doc = docx::Document::open(ws.out());
    // Each reference names the note or comment of its own document.
    QStringList notes, comments;
    xmlNode* fn = xmlDocGetRootElement(doc->package().xml(QStringLiteral("word/footnotes.xml")));
    xmlNode* cm = xmlDocGetRootElement(doc->package().xml(QStringLiteral("word/comments.xml")));
    // Matches each reference in the body with the notes by id and takes the text. A reference
    // without a note would shorten the list, and an id held by two notes would lengthen it, so the
    // comparison below also catches those.
    for (xmlNode* ref : xml::descendants(doc->body(), "footnoteReference"))
        for (xmlNode* n : xml::children(fn, "footnote"))
            if (xml::attr(n, "id") == xml::attr(ref, "id")) notes << xml::text_content(n);
    for (xmlNode* ref : xml::descendants(doc->body(), "commentReference"))
        for (xmlNode* n : xml::children(cm, "comment"))
            if (xml::attr(n, "id") == xml::attr(ref, "id")) comments << xml::text_content(n);
    EXPECT_EQ(notes, (QStringList{QStringLiteral("脚注甲"), QStringLiteral("脚注乙")}));
    EXPECT_EQ(comments, (QStringList{QStringLiteral("批注甲"), QStringLiteral("批注乙")}));
    // Bookmarks: unique ids and names; the second document's links follow the rename.
    QStringList names, ids;
    for (xmlNode* s : xml::descendants(doc->body(), "bookmarkStart")) {
        names << *xml::attr(s, "name");
        ids << *xml::attr(s, "id");
    }
    ASSERT_EQ(names.size(), 2);
    EXPECT_NE(names[0], names[1]);
    EXPECT_NE(ids[0], ids[1]);
    QStringList anchors;
    // Links to outside targets have no anchor and are passed over. What is left is one internal
    // link for each document, and comparing with the list of names shows that each follows its own
    // bookmark.
    for (xmlNode* h : xml::descendants(doc->body(), "hyperlink"))
        if (auto anchor = xml::attr(h, "anchor")) anchors << *anchor;
    EXPECT_EQ(anchors, names);
    // The bookmark name also occurs inside the text of the PAGEREF instruction. It has to be
    // renamed there too, or the second document's field would show a page of the first.
    EXPECT_EQ(instructions(doc->body()),
              (QStringList{"PAGEREF " + names[0] + " \\h", "PAGEREF " + names[1] + " \\h"}));
    // External targets arrive.
    QStringList targets;
    // Only the links that have a relationship id are resolved. Both came as rIdL with different
    // targets, so the second needs an id that leads to its own target.
    for (xmlNode* h : xml::descendants(doc->body(), "hyperlink"))
        if (auto rid = xml::attr_ns(h, docx::ns::R, "id")) targets << doc->package().relationship(doc->main_part(), *rid)->target;
    EXPECT_EQ(targets, (QStringList{QStringLiteral("https://example.com/甲"), QStringLiteral("https://example.com/乙")}));
    EXPECT_EQ(check_package(ws.out(), {a, b}), QString());
}

// ---- runs that end early ------------------------------------------------------------

QByteArray sha(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

TEST(MergeEngine, CancelWritesNothingAndLeavesTheInputs) {
    Workspace ws;
    QStringList files;
    // Five inputs leave some still unread when the cancel comes after the second, so the test
    // stops a merge that is truly under way.
    for (int i = 0; i < 5; ++i) files << ws.add(QStringLiteral("%1.docx").arg(i), testsupport::make_docx(para("x")));
    std::vector<QByteArray> before;
    for (const QString& f : files) before.push_back(sha(f));
    MergeOptions o;
    o.files = files;
    std::atomic_bool cancel{false};
    // Records the progress values in the order they are reported. The list shows both where the
    // merge was stopped and that no report followed.
    QList<int> seen;
    const MergeResult r = core::merge::merge_documents(
        o, ws.out(),
        [&](int current, int) {
            seen << current;
            // The flag is raised from inside the callback. Passing the same object as the cancel
            // flag lets the engine see the change at its next check, with no second thread and no
            // timing involved.
            if (current == 2) cancel = true;
        },
        cancel);
    EXPECT_FALSE(r.success);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.error, QStringLiteral("合并已取消"));
    // The reports go from 0 straight to 2; there is none for 1. Nothing comes after 2, so the
    // merge stopped before it reported another document.
    EXPECT_EQ(seen, (QList<int>{0, 2}));
    EXPECT_FALSE(QFileInfo::exists(ws.out()));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sha(files[i]), before[static_cast<size_t>(i)]);
}

TEST(MergeEngine, FailuresReportTheReasonAndWriteNothing) {
    Workspace ws;
    const QString good = ws.add("good.docx", testsupport::make_docx(para("x")));
    const QString bad = ws.add("bad.docx", QByteArray("not a zip"));
    struct Case {
        QStringList files;
        QString out;
        const char* contains;
    };
    // Each row breaks one condition: the second file is no ZIP archive, the second file does not
    // exist, there is only one file, or the folder for the result is missing. The faulty file
    // stands second, so a good first document must not lead to a partial result.
    const Case cases[] = {
        {{good, bad}, ws.out(), "ZIP"},
        {{good, ws.dir.filePath("missing.docx")}, ws.out(), "文件不存在"},
        {{good}, ws.out(), "至少"},
        {{good, good}, ws.dir.filePath("no/such/folder/out.docx"), "保存位置不存在"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.contains);
        // A failure is told apart from a cancelled run: success and cancelled are both false, and
        // the error text says why. The check is for a fragment of the text, so the rest of the
        // wording may change.
        const MergeResult r = merge(MergeOptions{}, k.files, k.out);
        EXPECT_FALSE(r.success);
        EXPECT_FALSE(r.cancelled);
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(k.contains))) << r.error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(k.out));
    }
}

// ---- real documents -----------------------------------------------------------------

struct Inventory {
    // What one document contains, in a form that survives a merge. Pictures are kept by their
    // bytes, because the merge stores equal ones once and may rename the parts.
    QSet<QByteArray> media;
    // A list and not a set, because the order of the blocks and repeated texts both matter to
    // in_order(). The other members are sets: for them it is enough that a value arrives.
    QStringList blocks;
    QSet<QString> footnotes;
    QSet<QString> links;
    QSet<QString> header_texts;
};

Inventory inventory(const QString& path) {
    auto doc = docx::Document::open(path);
    Inventory out;
    for (const auto& [name, bytes] : testsupport::media_parts(*doc)) out.media.insert(bytes);
    // Blocks without visible text are left out. The merge may add break paragraphs, and those
    // should not count as content.
    for (const QString& t : testsupport::block_texts(*doc))
        if (!t.trimmed().isEmpty()) out.blocks << t;
    for (const QString& part : doc->package().part_names()) {
        const QString ct = doc->package().content_type(part);
        // The part is recognised by its content type and not by its name. Notes with a type
        // attribute are the separators that the word processor keeps in the same part; they are
        // not notes of the text and would not belong in the comparison.
        if (ct.endsWith(QStringLiteral("footnotes+xml")))
            for (xmlNode* n : xml::children(xmlDocGetRootElement(doc->package().xml(part)), "footnote"))
                if (!xml::attr(n, "type")) out.footnotes.insert(xml::text_content(n));
        // Takes the headers of the whole package by content type. Empty ones are skipped below,
        // since they carry no text that a merge could lose.
        if (ct.endsWith(QStringLiteral("header+xml"))) {
            const QString t = part_text(*doc, part).trimmed();
            if (!t.isEmpty()) out.header_texts.insert(t);
        }
    }
    // Relationship ids may change in a merge, so the link's target is stored instead. Links within
    // the document have no such id and are not collected.
    for (xmlNode* h : xml::descendants(doc->body(), "hyperlink"))
        if (auto rid = xml::attr_ns(h, docx::ns::R, "id"))
            if (auto rel = doc->package().relationship(doc->main_part(), *rid)) out.links.insert(rel->target);
    return out;
}

bool in_order(const QStringList& wanted, const QStringList& have) {
    // Looks for wanted as a subsequence of have, moving forward through both. For [A, B] in [A, x,
    // B] it returns true, and in [B, A] false. Taking the earliest match each time is enough,
    // since it leaves the most room for the rest. An empty wanted list returns true.
    qsizetype at = 0;
    for (const QString& w : wanted) {
        while (at < have.size() && have[at] != w) ++at;
        if (at == have.size()) return false;
        // Steps past the block just matched, so that a text wanted twice must also be there twice:
        // [A, A] is not found in [A].
        ++at;
    }
    return true;
}

TEST(MergeCorpus, FourRealDocumentsInBothOrdersUnderEveryHeaderMode) {
    QStringList files;
    for (const char* name : {"having-images.docx", "thesis-zh-pandoc.docx", "thesis-template-zh.docx", "hdr-header-footer.docx"}) {
        // If a file of the corpus is not available, the whole test is skipped rather than run on
        // fewer documents.
        const QString f = testsupport::corpus_file(QLatin1String(name));
        if (f.isEmpty()) GTEST_SKIP() << "corpus absent";
        files << f;
    }
    QTemporaryDir dir;
    for (bool reverse : {false, true}) {
        QStringList order = files;
        // The first document is the base whose shared styles win, as the import tests show.
        // Reversing the order gives the merge another base and makes the former base an import.
        if (reverse) std::reverse(order.begin(), order.end());
        std::vector<Inventory> inputs;
        // The inventories are taken in the order of the merge, so that joining their blocks gives
        // the sequence expected in the result.
        for (const QString& f : order) inputs.push_back(inventory(f));
        for (int mode = 0; mode <= 3; ++mode) {
            SCOPED_TRACE(QStringLiteral("reverse=%1 mode=%2").arg(reverse).arg(mode).toStdString());
            MergeOptions o;
            o.header_footer_mode = mode;
            // Page-number mode 2, which gives each document its own section, is paired with header
            // mode 2. The other header modes run with mode 1.
            o.page_number_mode = mode == 2 ? 2 : 1;
            // The documents keep their own contents, so that every block arrives.
            o.toc_mode = 0;
            // The two flags go into the name, so the results are m00 to m03 and m10 to m13 and no
            // run overwrites another's file.
            const QString out = dir.filePath(QStringLiteral("m%1%2.docx").arg(reverse).arg(mode));
            const MergeResult r = merge(o, order, out);
            ASSERT_TRUE(r.success) << r.error.toStdString();
            EXPECT_EQ(check_package(out, order), QString());
            const Inventory merged = inventory(out);
            QStringList all_blocks;
            // Asks whether the result contains what each input had, not whether it is equal,
            // because the merge adds things of its own such as page numbers.
            for (const Inventory& in : inputs) {
                EXPECT_TRUE(merged.media.contains(in.media));
                EXPECT_TRUE(merged.footnotes.contains(in.footnotes));
                EXPECT_TRUE(merged.links.contains(in.links));
                // Only mode 0 keeps the headers of all documents. The other modes replace, drop or
                // empty some of them, so a missing text is expected there.
                if (mode == 0) {
                    EXPECT_TRUE(merged.header_texts.contains(in.header_texts));
                }
                all_blocks += in.blocks;
            }
            // Checks all inputs as one long sequence. This also proves that the documents follow
            // one another in the order given, which separate checks per document would not show.
            EXPECT_TRUE(in_order(all_blocks, merged.blocks));
        }
        // With the unified contents the result holds one contents field, and stays valid.
        const QString out = dir.filePath(QStringLiteral("toc%1.docx").arg(reverse));
        ASSERT_TRUE(merge(MergeOptions{}, order, out).success);
        EXPECT_EQ(check_package(out, order), QString());
        auto doc = docx::Document::open(out);
        int contents = 0;
        // Requires the \o switch as well, because the documents may bring lists of figures whose
        // instruction also begins with TOC and which the merge leaves in place.
        for (const QString& i : instructions(doc->body()))
            if (i.startsWith(QLatin1String("TOC")) && i.contains(QLatin1String("\\o"))) ++contents;
        EXPECT_EQ(contents, 1);
    }
}

}  // namespace
