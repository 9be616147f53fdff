// Merging documents that each keep their look: a later document's style that the
// first document defines differently comes in under a new name, plain paragraphs
// keep their own default style, a page set-up arrives with its document, and with
// the option off the first document's definitions win.
#include "core/merge/merge_engine.h"
#include "docx/document.h"
#include "docx/xml.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

using core::merge::MergeOptions;
namespace xml = docx::xml;

// The WordprocessingML main namespace. styles() declares it under the prefix w, which the style
// fragments from heading1() and the tests use without declaring it themselves.
const char* const W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A styles part: document defaults with run size `default_size` (half-points), the
// default paragraph style "Normal", and `extra` styles.
QByteArray styles(const QString& extra, int default_size = 21) {
    // arg() fills the lowest-numbered marker left, so `extra` must go in last: a percent sign
    // followed by a digit inside it then stays as it is.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles xmlns:w=\"%1\">"
               "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"%2\"/></w:rPr></w:rPrDefault>"
               "<w:pPrDefault><w:pPr><w:spacing w:after=\"0\"/></w:pPr></w:pPrDefault></w:docDefaults>"
               "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
               "<w:qFormat/></w:style>%3</w:styles>")
        .arg(QLatin1String(W_NS))
        .arg(default_size)
        .arg(extra)
        .toUtf8();
}

// A "heading 1" under `id`: size in half-points, colour, alignment.
QString heading1(const QString& id, int size, const QString& colour, const QString& jc, bool with_ui_marks = false) {
    // The two single-value arg(size) calls fill %2 and %3, and the last call fills %4, %5 and %6
    // in one pass. The numbers don't follow the order in the text: the interface marks (%6) stand
    // first because uiPriority and qFormat belong before pPr in a style element. These marks say
    // how a style is listed, not how its text looks, which lets a test have two definitions that
    // differ as XML but not in appearance.
    return QStringLiteral(
               "<w:style w:type=\"paragraph\" w:styleId=\"%1\"><w:name w:val=\"heading 1\"/>"
               "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/>%6"
               "<w:pPr><w:keepNext/><w:jc w:val=\"%5\"/><w:outlineLvl w:val=\"0\"/></w:pPr>"
               "<w:rPr><w:b/><w:color w:val=\"%4\"/><w:sz w:val=\"%2\"/><w:szCs w:val=\"%3\"/></w:rPr></w:style>")
        .arg(id)
        .arg(size)
        .arg(size)
        .arg(colour, jc, with_ui_marks ? QStringLiteral("<w:uiPriority w:val=\"9\"/><w:qFormat/>") : QString());
}

// Both arguments are put into the XML unescaped, so they must not contain an ampersand or an
// opening angle bracket.
QString styled(const QString& id, const QString& text) {
    return QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"%1\"/></w:pPr><w:r><w:t>%2</w:t></w:r></w:p>").arg(id, text);
}
// There is no pPr here, so the paragraph takes whatever default paragraph style the document has,
// and style_of() gives an empty string for it until a merge writes an explicit pStyle.
QString plain(const QString& text) { return QStringLiteral("<w:p><w:r><w:t>%1</w:t></w:r></w:p>").arg(text); }

// Sizes are in twentieths of a point: 11906 by 16838 is A4 upright, and landscape swaps the two.
// The margins differ as well (1000 against 1440 and 1800), so a test can tell that the whole
// set-up came over and not just the orientation. The callers append this after the last paragraph,
// where the section properties of a body belong.
QString page(bool landscape) {
    return landscape ? QStringLiteral("<w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>"
                                      "<w:pgMar w:top=\"1000\" w:right=\"1000\" w:bottom=\"1000\" w:left=\"1000\" "
                                      "w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/></w:sectPr>")
                     : QStringLiteral("<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
                                      "<w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\" "
                                      "w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/></w:sectPr>");
}

struct Doc {
    QString body;
    QByteArray styles;
};

// Owns the temporary directory for one test or one case. The directory is deleted with the object,
// so the paths handed out by add() and out() must not be used after it.
struct Workspace {
    QTemporaryDir dir;
    // Returns the paths in the order of `docs`, which is also the merge order: the file from index
    // 0, d0.docx, is the first document, whose definitions take precedence.
    QStringList add(const std::vector<Doc>& docs) {
        QStringList paths;
        for (std::size_t i = 0; i < docs.size(); ++i) {
            const QString path = dir.filePath(QStringLiteral("d%1.docx").arg(i));
            testsupport::write_file(path, testsupport::make_docx(docs[i].body, {{QStringLiteral("word/styles.xml"),
                                                                                 docs[i].styles}}));
            paths << path;
        }
        return paths;
    }
    QString out() const { return dir.filePath(QStringLiteral("merged.docx")); }
};

// Varies just the two settings under test, the look option and the merge mode. The other three are
// held at fixed values so that a difference between two results comes from those two.
MergeOptions options(bool keep, const QString& mode = QStringLiteral("直接合并")) {
    MergeOptions o;
    o.keep_format = keep;
    o.merge_mode = mode;
    o.toc_mode = 0;
    o.page_number_mode = 0;
    o.header_footer_mode = 2;
    return o;
}

// `o` is taken by value, so setting the files leaves the caller's options alone. A failed merge is
// recorded with EXPECT_TRUE because the ASSERT macros can't be used in a function that returns a
// value. The result is read back from disk, so the tests check what was saved. Tests that merge
// twice to the same path finish their checks on the first result before the second merge
// overwrites it.
std::unique_ptr<docx::Document> merge(MergeOptions o, const QStringList& files, const QString& out) {
    o.files = files;
    const std::atomic_bool cancel{false};
    const auto r = core::merge::merge_documents(o, out, {}, cancel);
    EXPECT_TRUE(r.success) << r.error.toStdString();
    return docx::Document::open(out);
}

// The w:pStyle of the body paragraph whose text is `text` ("" when none).
QString style_of(docx::Document& doc, const QString& text) {
    // The first paragraph with exactly this text decides, so texts must be unique within the
    // merged document. A paragraph without a pStyle gives an empty string and no failure; a text
    // that isn't found gives an empty string too, but records one.
    for (docx::Paragraph p : doc.paragraphs())
        if (p.text() == text) return xml::attr(xml::child(p.ppr_if_any(), "pStyle"), "val").value_or(QString());
    ADD_FAILURE() << "no paragraph " << text.toStdString();
    return {};
}

// Reads what the style itself states and doesn't follow basedOn. A size found here is therefore
// written in that style, not inherited from its base or from the document defaults.
QString run_value(xmlNode* style, const char* local) {
    return xml::attr(xml::child(xml::child(style, "rPr"), local), "val").value_or(QString());
}

// ---- styles ------------------------------------------------------------------------

TEST(MergeLook, AStyleDefinedDifferentlyComesInUnderANewNameOnlyWhenTheLookIsKept) {
    // The first document's look, shared by the cases: 32 half-points (16 pt), black, centred. A
    // later heading counts as different or equal against these values.
    const QByteArray black_centred = styles(heading1(QStringLiteral("Heading1"), 32, QStringLiteral("000000"),
                                                     QStringLiteral("center")));
    struct Case {
        const char* what;
        QByteArray later_styles;
        QString later_id;          // the id the later document uses
        bool keep;
        QString mode;
        QString expected_style;    // of the later heading in the result
        QString expected_name;     // of that style ("" = the first document's own)
    };
    // The suffix goes on the id that the later document used, so its heading "1" becomes "1-2" and
    // not "Heading1-2". When the looks agree, or the first definition wins, the match is made by
    // style name: paragraphs with id "1" are pointed to "Heading1". The uniform mode gives the
    // first document's style even with the look option on.
    const Case cases[] = {
        {"different definition, look kept", styles(heading1("Heading1", 44, "FF0000", "left")), "Heading1", true,
         QStringLiteral("直接合并"), "Heading1-2", QStringLiteral("标题 1 (2)")},
        {"different definition, option off", styles(heading1("Heading1", 44, "FF0000", "left")), "Heading1", false,
         QStringLiteral("直接合并"), "Heading1", ""},
        {"different definition, uniform mode", styles(heading1("Heading1", 44, "FF0000", "left")), "Heading1", true,
         QStringLiteral("统一格式合并"), "Heading1", ""},
        {"same definition, interface marks aside", styles(heading1("Heading1", 32, "000000", "center", true)),
         "Heading1", true, QStringLiteral("直接合并"), "Heading1", ""},
        {"same name under another id, same look", styles(heading1("1", 32, "000000", "center")), "1", true,
         QStringLiteral("分页分隔合并"), "Heading1", ""},
        {"same name under another id, other look", styles(heading1("1", 44, "FF0000", "left")), "1", true,
         QStringLiteral("分页分隔合并"), "1-2", QStringLiteral("标题 1 (2)")},
        // Off, the first document's style of that name wins rather than a second "heading 1".
        {"same name under another id, option off", styles(heading1("1", 44, "FF0000", "left")), "1", false,
         QStringLiteral("分页分隔合并"), "Heading1", ""},
    };
    // Each case merges in a fresh directory, and the trace adds the case's description to a
    // failure message.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Workspace ws;
        const QStringList files = ws.add({{styled("Heading1", "甲标题") + plain("甲正文"), black_centred},
                                          {styled(k.later_id, "乙标题") + plain("乙正文"), k.later_styles}});
        auto doc = merge(options(k.keep, k.mode), files, ws.out());
        EXPECT_EQ(style_of(*doc, QStringLiteral("甲标题")), QStringLiteral("Heading1"));
        EXPECT_EQ(style_of(*doc, QStringLiteral("乙标题")), k.expected_style);
        // The first document's definition never changes.
        xmlNode* first = doc->style_by_id(QStringLiteral("Heading1"));
        EXPECT_EQ(run_value(first, "sz"), QStringLiteral("32"));
        xmlNode* later = doc->style_by_id(k.expected_style);
        // Must be ASSERT, since `later` is read further down. It leaves the whole test, so the
        // remaining cases don't run after it.
        ASSERT_NE(later, nullptr);
        int named_heading1 = 0;
        // Adds one for each style whose name is exactly "heading 1". A renamed copy is called "标题
        // 1 (2)" and isn't counted, so the sum is 1 whether the later style was reused or brought
        // in.
        for (xmlNode* st : xml::children(doc->styles_element(), "style"))
            named_heading1 += xml::child_val(st, "name") == QStringLiteral("heading 1");
        EXPECT_EQ(named_heading1, 1);
        // The cases that end up with the first document's own style are done here; the checks
        // below concern a renamed copy.
        if (k.expected_name.isEmpty()) continue;
        EXPECT_EQ(xml::child_val(later, "name").value_or(QString()), k.expected_name);
        EXPECT_EQ(run_value(later, "sz"), QStringLiteral("44"));
        EXPECT_EQ(run_value(later, "color"), QStringLiteral("FF0000"));
        // Still a level-1 heading in the outline and the contents.
        EXPECT_EQ(xml::child_val(xml::child(later, "pPr"), "outlineLvl").value_or(QString()), QStringLiteral("0"));
        // The base keeps its old id because both documents have the same defaults and the same
        // "Normal", so that style needs no copy of its own.
        EXPECT_EQ(xml::attr(xml::child(later, "basedOn"), "val").value_or(QString()), QStringLiteral("Normal"));
        // Compares node pointers: looking up the new name must lead to the very style that the
        // paragraph refers to by id.
        EXPECT_EQ(doc->style_by_name(k.expected_name, QStringLiteral("paragraph")), later);
    }
}

TEST(MergeLook, LaterDocumentsWithTheSameOtherDefinitionShareOneStyleAndTheChainFollows) {
    Workspace ws;
    // The later documents' "Quote" is based on their own (different) heading: it
    // follows under a new id too, and points to the heading's new id.
    const QString quote = QStringLiteral(
        "<w:style w:type=\"paragraph\" w:styleId=\"Quote\"><w:name w:val=\"Quote\"/><w:basedOn w:val=\"Heading1\"/>"
        "<w:rPr><w:i/></w:rPr></w:style>");
    const QByteArray red = styles(heading1("Heading1", 44, "FF0000", "left") + quote);
    const QStringList files =
        ws.add({{styled("Heading1", "甲标题") + styled("Quote", "甲引文"),
                 styles(heading1("Heading1", 32, "000000", "center") + quote)},
                {styled("Heading1", "乙标题") + styled("Quote", "乙引文"), red},
                {styled("Heading1", "丙标题") + styled("Quote", "丙引文"), red}});
    auto doc = merge(options(true), files, ws.out());
    EXPECT_EQ(style_of(*doc, QStringLiteral("乙标题")), QStringLiteral("Heading1-2"));
    EXPECT_EQ(style_of(*doc, QStringLiteral("丙标题")), QStringLiteral("Heading1-2"));
    EXPECT_EQ(style_of(*doc, QStringLiteral("甲引文")), QStringLiteral("Quote"));
    EXPECT_EQ(style_of(*doc, QStringLiteral("乙引文")), QStringLiteral("Quote-2"));
    EXPECT_EQ(style_of(*doc, QStringLiteral("丙引文")), QStringLiteral("Quote-2"));
    // If the copy still pointed to "Heading1", the later quotes would inherit 16 pt, black and
    // centred instead of 22 pt, red and left.
    EXPECT_EQ(xml::attr(xml::child(doc->style_by_id(QStringLiteral("Quote-2")), "basedOn"), "val"),
              QStringLiteral("Heading1-2"));
    EXPECT_EQ(xml::child_val(doc->style_by_id(QStringLiteral("Quote-2")), "name"), QStringLiteral("Quote (2)"));
    // The third document's heading equals the copy already made for the second, so no further
    // number is used up.
    EXPECT_EQ(doc->style_by_id(QStringLiteral("Heading1-3")), nullptr);
    // Starts as false, so the check passes only if the validation sets it to true.
    bool ok = false;
    const QString report = testsupport::validate_against(ws.out(), files[0], &ok);
    EXPECT_TRUE(ok) << report.toStdString();
}

TEST(MergeLook, DifferentDocumentDefaultsGivePlainParagraphsTheirOwnDefaultStyle) {
    Workspace ws;
    // The "Normal" elements are identical and state no size. The documents differ only in their
    // defaults, 21 against 28 half-points, and a merged file has one set of defaults, so the
    // second size has to move into a style.
    const QStringList files = ws.add({{plain("甲正文"), styles(QString(), 21)}, {plain("乙正文"), styles(QString(), 28)}});
    auto kept = merge(options(true), files, ws.out());
    EXPECT_EQ(style_of(*kept, QStringLiteral("甲正文")), QString());
    const QString id = style_of(*kept, QStringLiteral("乙正文"));
    // The paragraph had no pStyle in its source; to keep its look it must now name its style
    // outright. ASSERT, because the id is used for the lookup below.
    ASSERT_EQ(id, QStringLiteral("Normal-2"));
    xmlNode* normal2 = kept->style_by_id(id);
    EXPECT_EQ(xml::child_val(normal2, "name"), QStringLiteral("正文 (2)"));
    // Its own defaults travel with it: 14 pt instead of the first document's 10.5 pt.
    EXPECT_EQ(run_value(normal2, "sz"), QStringLiteral("28"));
    // This value also comes from the document defaults, which shows that the paragraph defaults
    // are copied into the style along with the run defaults.
    EXPECT_EQ(xml::attr(xml::child(xml::child(normal2, "pPr"), "spacing"), "after"), QStringLiteral("0"));
    // The copy must lose its default mark, or the result would have two default paragraph styles
    // and the first document's plain paragraphs could change.
    EXPECT_EQ(xml::attr(normal2, "default"), std::nullopt);

    auto shared = merge(options(false), files, ws.out());
    EXPECT_EQ(style_of(*shared, QStringLiteral("乙正文")), QString());
}

// ---- page set-up -------------------------------------------------------------------

TEST(MergeLook, APageSetUpArrivesWithItsDocument) {
    for (const QString& mode : {QStringLiteral("直接合并"), QStringLiteral("分页分隔合并")}) {
        SCOPED_TRACE(mode.toStdString());
        Workspace ws;
        // One portrait document and two landscape ones, with the same styles throughout, so
        // nothing but the page set-up sets them apart.
        const QStringList files = ws.add({{plain("甲正文") + page(false), styles(QString())},
                                          {plain("乙正文") + page(true), styles(QString())},
                                          {plain("丙正文") + page(true), styles(QString())}});
        auto doc = merge(options(true, mode), files, ws.out());
        // The first document ends its portrait section; the later two share one landscape one.
        auto sections = doc->sections();
        // The elements are indexed below, so a wrong count has to end the test here.
        ASSERT_EQ(sections.size(), 2u);
        xmlNode* first = sections[0].element();
        xmlNode* last = sections[1].element();
        // Portrait is stated by leaving out the orient attribute, hence nullopt and not a value.
        EXPECT_EQ(xml::attr(xml::child(first, "pgSz"), "orient"), std::nullopt);
        EXPECT_EQ(xml::attr(xml::child(last, "pgSz"), "orient"), QStringLiteral("landscape"));
        EXPECT_EQ(xml::attr(xml::child(last, "pgMar"), "left"), QStringLiteral("1000"));
        // The break that closes the first document's section is the one put between the
        // documents; the mode's own page breaks stay.
        const QString texts = [&] {
            // An empty paragraph is written as a bar, which makes the breaks visible in one
            // string. Direct merging has a bar only where the page set-up changes, after the first
            // document. The page-separated mode has one after the second document too, and still
            // just one after the first: the section break doesn't add to the page break.
            QString t;
            for (docx::Paragraph p : doc->paragraphs()) t += p.text().isEmpty() ? QStringLiteral("|") : p.text();
            return t;
        }();
        EXPECT_EQ(texts, mode == QStringLiteral("直接合并") ? QStringLiteral("甲正文|乙正文丙正文")
                                                          : QStringLiteral("甲正文|乙正文|丙正文"));

        // With the option off the first document's page set-up holds for all.
        auto off = merge(options(false, mode), files, ws.out());
        EXPECT_EQ(off->sections().size(), 1u);
        EXPECT_EQ(xml::attr(xml::child(off->sections()[0].element(), "pgSz"), "orient"), std::nullopt);
    }
}

// ---- as a reader sees it -----------------------------------------------------------

struct Word {
    // `page` counts from 0. The box is in points from the top left corner of the page, with y
    // growing downwards, as pdftotext reports it.
    int page = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The first word of the LibreOffice rendering of `docx` that contains `text`, with
// the PDF written beside it; nullopt when the renderer is absent.
std::optional<Word> rendered_word(const QString& pdf, const QString& text) {
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000)) return std::nullopt;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // Matches page starts and words in one pass, in document order, so the number of page tags
    // seen so far gives the page of a word. Captures 1 to 4 are the box and 5 is the word's text.
    static const QRegularExpression tag(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // The first page tag raises this to 0.
    int page = -1;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        // `text` may be just part of the word: "甲章" finds the heading "甲章标题" but not the body text
        // "甲正文".
        if (m.captured(5).contains(text))
            return Word{page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                        m.captured(4).toDouble()};
    }
    return std::nullopt;
}

// Share of strongly red pixels inside a word's box on its rendered page.
double red_share(const QString& pdf, const Word& w, const QString& work) {
    // At 72 dots per inch one pixel is one point, so the word's box can be used directly as pixel
    // positions. Another resolution would need the coordinates scaled by dpi / 72.
    const int dpi = 72;
    const QString stem = QDir(work).filePath(QStringLiteral("page"));
    QProcess p;
    // pdftoppm counts pages from 1, hence the + 1. With -singlefile the output is exactly the stem
    // plus ".ppm", without a page number.
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftoppm")),
            {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(w.page + 1),
             QStringLiteral("-l"), QString::number(w.page + 1), QStringLiteral("-singlefile"), pdf, stem});
    if (!p.waitForFinished(60000)) return -1;
    QFile f(stem + QStringLiteral(".ppm"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray data = f.readAll();
    // P6 <width> <height> <max>\n then RGB bytes.
    const QList<QByteArray> head = data.left(64).simplified().split(' ');
    if (head.size() < 4 || head[0] != "P6") return -1;
    const int width = head[1].toInt(), height = head[2].toInt();
    // Counts back from the end of the file, so the exact length of the header doesn't matter. A
    // page of 595 by 842 pixels takes the last 1,502,970 bytes.
    const int start = data.size() - width * height * 3;
    int red = 0, inked = 0;
    for (int y = int(w.y0); y < int(w.y1) && y < height; ++y)
        for (int x = int(w.x0); x < int(w.x1) && x < width; ++x) {
            // The bytes must be read as unsigned: where char is signed, 255 would come out as -1
            // and fail the comparisons below.
            const auto* px = reinterpret_cast<const unsigned char*>(data.constData() + start + (y * width + x) * 3);
            if (px[0] > 200 && px[1] > 200 && px[2] > 200) continue;  // paper
            ++inked;
            // Blended pixels at the edges of letters count as ink but not as red: (255, 128, 128)
            // is too dark for paper and too pale for this test. Even pure red text therefore stays
            // below a share of 1.
            if (px[0] > 150 && px[1] < 90 && px[2] < 90) ++red;
        }
    // A box without any ink gives 0 instead of a division by zero.
    return inked ? double(red) / inked : 0;
}

TEST(MergeLook, RenderedHeadingsOfBothDocumentsKeepTheirSizeAndColour) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "LibreOffice or poppler absent";
    Workspace ws;
    const QStringList files =
        ws.add({{styled("Heading1", "甲章标题") + plain("甲正文"),
                 styles(heading1("Heading1", 32, "000000", "center"))},
                {styled("Heading1", "乙章标题") + plain("乙正文"), styles(heading1("Heading1", 56, "FF0000", "left"))}});
    // The two runs write files with different names, so their PDFs don't overwrite each other in
    // the shared directory.
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "first document's");
        const QString out = ws.dir.filePath(keep ? QStringLiteral("kept.docx") : QStringLiteral("shared.docx"));
        merge(options(keep), files, out);
        QProcess convert;
        // A profile inside the temporary directory keeps the conversion apart from the user's own
        // settings and from a LibreOffice that is already running.
        convert.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + ws.dir.path() + QStringLiteral("/profile"),
                                QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                                QStringLiteral("--outdir"), ws.dir.path(), out});
        ASSERT_TRUE(convert.waitForFinished(240000));
        // The converter names the PDF after the input file, so kept.docx becomes kept.pdf.
        const QString pdf = QDir(ws.dir.path()).filePath(QFileInfo(out).completeBaseName() + QStringLiteral(".pdf"));
        const auto first = rendered_word(pdf, QStringLiteral("甲章"));
        const auto later = rendered_word(pdf, QStringLiteral("乙章"));
        ASSERT_TRUE(first && later);
        // The height of a word's box grows with the font size, so the ratio compares sizes without
        // depending on the font: 28 / 16 = 1.75 when both looks are kept, 1 when both headings use
        // the first style.
        const double ratio = (later->y1 - later->y0) / (first->y1 - first->y0);
        const double red = red_share(pdf, *later, ws.dir.path());
        if (keep) {
            EXPECT_GT(ratio, 1.5);  // 28 pt against 16 pt
            // A half leaves room for the blended edge pixels that red_share() counts as ink but
            // not as red.
            EXPECT_GT(red, 0.5);
            EXPECT_LT(later->x0, first->x0);  // left against centred
        } else {
            EXPECT_NEAR(ratio, 1.0, 0.1);
            // Both headings are black here, so next to no pixel should pass as red.
            EXPECT_LT(red, 0.05);
        }
    }
}

}  // namespace
