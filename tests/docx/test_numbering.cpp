// Automatic list numbering: the number formats, and the labels each paragraph of the
// body shows, with the counters running across lists, levels, styles and tables.
#include "docx/numbering.h"
#include "docx_fixture.h"

#include <vector>

namespace {

using docx::LabelSuffix;
using docx::ListLabels;

// ---- fixtures --------------------------------------------------------------------

const char* const W = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// A w:lvl: level `ilvl` with format `fmt`, level text `text`, start `start`, and `extra`
// (more inner markup: w:lvlRestart, w:isLgl, w:suff, w:pStyle, w:rPr).
QString lvl(int ilvl, const char* fmt, const QString& text, int start = 1, const QString& extra = {}) {
    // The last arg() call takes three strings and fills %3 to %5 in one pass. A level text such as
    // "%1.%2" therefore goes in untouched, and its own markers reach the XML as the places for the
    // level numbers.
    return QStringLiteral("<w:lvl w:ilvl=\"%1\"><w:start w:val=\"%2\"/><w:numFmt w:val=\"%3\"/>%4"
                          "<w:lvlText w:val=\"%5\"/></w:lvl>")
        .arg(ilvl)
        .arg(start)
        .arg(QString::fromLatin1(fmt), extra, text);
}

QString abstract_num(int id, const QString& levels) {
    // The levels go in last because each chained arg() replaces the lowest marker still in the
    // string. Another arg() after this one would overwrite the %1 inside a level text instead of a
    // marker of this template.
    return QStringLiteral("<w:abstractNum w:abstractNumId=\"%1\">%2</w:abstractNum>").arg(id).arg(levels);
}

QString num(int id, int abstract, const QString& overrides = {}) {
    // The overrides also go in last, since an override may hold a whole w:lvl whose level text
    // contains %1.
    return QStringLiteral("<w:num w:numId=\"%1\"><w:abstractNumId w:val=\"%2\"/>%3</w:num>").arg(id).arg(abstract).arg(overrides);
}

// This changes the start value alone; format and level text still come from the abstract
// definition. To replace a level entirely, a case wraps an lvl() in w:lvlOverride itself.
QString start_override(int ilvl, int start) {
    return QStringLiteral("<w:lvlOverride w:ilvl=\"%1\"><w:startOverride w:val=\"%2\"/></w:lvlOverride>").arg(ilvl).arg(start);
}

// The parts that give a document the numbering part `numbering` (the children of
// w:numbering) and the paragraph and numbering styles `styles` beside Normal.
std::map<QString, QByteArray> numbered_parts(const QString& numbering, const QString& styles = {}) {
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    // The relationships tie both parts to the main document: rId1 leads to the styles and rId2 to
    // the numbering definitions. Normal is marked as the default style, so paragraphs without a
    // w:pStyle fall back to it and get no numbering from there.
    return {
        {QStringLiteral("word/numbering.xml"),
         head + "<w:numbering " + W + ">" + numbering.toUtf8() + "</w:numbering>"},
        {QStringLiteral("word/styles.xml"),
         head + "<w:styles " + W +
             "><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>" +
             styles.toUtf8() + "</w:styles>"},
        {QStringLiteral("word/_rels/document.xml.rels"),
         head +
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
             "Target=\"styles.xml\"/>"
             "<Relationship Id=\"rId2\" "
             "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" "
             "Target=\"numbering.xml\"/></Relationships>"},
    };
}

// A paragraph in list `num_id` at level `ilvl` (-1: no w:ilvl), with `ppr` before it.
QString item(int num_id, int ilvl = 0, const QString& ppr = {}) {
    // A level of 0 is still written out; only a negative one leaves w:ilvl away, which lets a case
    // test the default level. The caller's markup comes ahead of w:numPr because the schema wants
    // w:pStyle first in w:pPr.
    QString numpr = QStringLiteral("<w:numPr>");
    if (ilvl >= 0) numpr += QStringLiteral("<w:ilvl w:val=\"%1\"/>").arg(ilvl);
    numpr += QStringLiteral("<w:numId w:val=\"%1\"/></w:numPr>").arg(num_id);
    return QStringLiteral("<w:p><w:pPr>%1%2</w:pPr><w:r><w:t>条目</w:t></w:r></w:p>").arg(ppr, numpr);
}

// The paragraph has no w:numPr of its own, so any label it shows has to come from its style.
QString styled(const char* style_id) {
    return QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"%1\"/></w:pPr><w:r><w:t>条目</w:t></w:r></w:p>")
        .arg(QString::fromLatin1(style_id));
}

QString paragraph_style(const char* id, const QString& ppr, const char* based_on = nullptr) {
    // The id serves as both styleId and name, as arg() replaces both occurrences of %1. Without
    // based_on the second marker becomes an empty string and the style inherits from no other.
    return QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"%1\"><w:name w:val=\"%1\"/>%2<w:pPr>%3</w:pPr></w:style>")
        .arg(QString::fromLatin1(id),
             based_on ? QStringLiteral("<w:basedOn w:val=\"%1\"/>").arg(QString::fromLatin1(based_on)) : QString(), ppr);
}

// Unlike item(), this leaves the level out by default. The styles H1 and H2 below depend on that:
// their level has to be found through the w:pStyle inside the list definition.
QString numpr(int num_id, int ilvl = -1) {
    return QStringLiteral("<w:numPr>%1<w:numId w:val=\"%2\"/></w:numPr>")
        .arg(ilvl >= 0 ? QStringLiteral("<w:ilvl w:val=\"%1\"/>").arg(ilvl) : QString())
        .arg(num_id);
}

// The label of every paragraph of the body, nested ones included, in document order
// ("" when it shows none).
QStringList labels_of(docx::Document& doc) {
    // The labels are computed once for the whole document and then looked up by paragraph node, so
    // the nodes passed to find() must belong to this same document.
    const ListLabels labels(doc);
    QStringList out;
    for (xmlNode* p : docx::xml::descendants(doc.body(), "p")) {
        const docx::ListLabel* l = labels.find(p);
        // A paragraph without a label still adds an empty string, which keeps the result in step
        // with the paragraphs: the third entry always belongs to the third w:p.
        out << (l ? l->text : QString());
    }
    return out;
}

// ---- number formats --------------------------------------------------------------

TEST(ListNumberFormat, WritesEachFormatAsAWordProcessorDraws) {
    struct Case {
        int n;
        const char* format;
        const char* text;
    };
    // Letters repeat instead of carrying: 28 is two past 26, hence the second letter written
    // twice, BB and not AB. In Chinese counting 10 drops its leading one (十) but 110 keeps it
    // (一百一十), 105 marks the empty tens place with 零, and the legal form always writes the one
    // (壹拾贰). A number outside a format's range falls back to plain decimal: 0 in Roman, 11 with
    // the ten stems, 21 in circles. An unknown format does the same, while bullet and none give
    // empty text.
    const std::vector<Case> cases = {
        {7, "decimal", "7"},
        {7, "decimalZero", "07"},
        {12, "decimalZero", "12"},
        {14, "upperRoman", "XIV"},
        {4, "lowerRoman", "iv"},
        {0, "upperRoman", "0"},
        {3, "lowerLetter", "c"},
        {28, "upperLetter", "BB"},
        {1, "chineseCounting", "一"},
        {10, "chineseCounting", "十"},
        {11, "chineseCounting", "十一"},
        {20, "chineseCounting", "二十"},
        {105, "chineseCounting", "一百零五"},
        {110, "chineseCountingThousand", "一百一十"},
        {1010, "chineseCountingThousand", "一千零一十"},
        {3, "chineseLegalSimplified", "叁"},
        {12, "chineseLegalSimplified", "壹拾贰"},
        {3, "ideographTraditional", "丙"},
        {11, "ideographTraditional", "11"},
        {12, "ideographZodiac", "亥"},
        {1, "decimalEnclosedCircle", "①"},
        {20, "decimalEnclosedCircle", "⑳"},
        {21, "decimalEnclosedCircle", "21"},
        {2, "decimalEnclosedCircleChinese", "②"},
        {12, "decimalFullWidth", "１２"},
        {5, "decimalHalfWidth", "5"},
        {1, "decimalEnclosedFullstop", "⒈"},
        {3, "decimalEnclosedParen", "⑶"},
        {3, "japaneseCounting", "三"},
        {10, "taiwaneseCounting", "十"},
        {4, "bullet", ""},
        {4, "none", ""},
        {4, "somethingNew", "4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(docx::format_list_number(c.n, c.format), QString::fromUtf8(c.text)) << c.format << " " << c.n;
}

// ---- labels ----------------------------------------------------------------------

TEST(ListLabels, CountAsAWordProcessorCounts) {
    // Only level 0 is defined here, which the case asking for level 3 relies on. Lists 1 and 2
    // built on this definition share one counter until one of them overrides its start; then list
    // 2 counts （1）, （2） by itself and list 1 goes on to （3） afterwards.
    const QString decimal_paren = abstract_num(0, lvl(0, "decimal", QStringLiteral("（%1）")));
    // 一、 over 1.1: the second level shows the first in its own format (一.1) unless it
    // is a legal level.
    const auto two_levels = [](const QString& second_extra) {
        // The extra markup goes to the second level only, so one helper serves the plain, w:isLgl
        // and w:lvlRestart cases. For paragraphs at levels 0, 1, 0, 1 the last label is 二.1 when
        // plain, 2.1 when legal and 二.2 when the level never restarts.
        return abstract_num(0, lvl(0, "chineseCounting", QStringLiteral("%1、")) +
                                   lvl(1, "decimal", QStringLiteral("%1.%2"), 1, second_extra));
    };
    struct Case {
        const char* what;
        // In the numStyleLink case abstract 1 has no levels. List 2 reaches them through the style
        // Outline, whose w:numId 1 leads to abstract 0. Both lists then run on one counter, so
        // items of lists 2, 1, 2 show ①, ②, ③.
        QString numbering;
        // A paragraph's own w:numPr wins over its style's. With w:numId 0 it turns the numbering
        // off for that paragraph only, and the next Item goes on with （2） because the skipped
        // paragraph did not count.
        QString styles;
        QString body;
        // One entry for each w:p in document order, those in tables and content controls included,
        // with "" where no label shows.
        QStringList labels;
    };
    // The lvlRestart 1 case visits levels 0, 2, 1, 2, 0, 2. The third level starts at a), the
    // paragraph at level 1 does not reset it, so b) follows, and only the next paragraph at level
    // 0 brings back a). By default any higher level restarts a lower one, as 二.1 shows in the
    // two-level case.
    const std::vector<Case> cases = {
        {"one list counts on", decimal_paren + num(1, 0), {}, item(1) + item(1) + item(1),
         {"（1）", "（2）", "（3）"}},
        {"the start value", abstract_num(0, lvl(0, "decimal", "%1.", 5)) + num(1, 0), {}, item(1) + item(1),
         {"5.", "6."}},
        {"a paragraph outside the list neither counts nor breaks the count", decimal_paren + num(1, 0), {},
         item(1) + styled("Normal") + item(1), {"（1）", "", "（2）"}},
        {"a higher level restarts the lower one", two_levels({}) + num(1, 0), {},
         item(1, 0) + item(1, 1) + item(1, 1) + item(1, 0) + item(1, 1), {"一、", "一.1", "一.2", "二、", "二.1"}},
        {"a legal level shows every level in decimal", two_levels(QStringLiteral("<w:isLgl/>")) + num(1, 0), {},
         item(1, 0) + item(1, 1) + item(1, 0) + item(1, 1), {"一、", "1.1", "二、", "2.1"}},
        {"lvlRestart 0: the lower level never restarts",
         two_levels(QStringLiteral("<w:lvlRestart w:val=\"0\"/>")) + num(1, 0), {},
         item(1, 0) + item(1, 1) + item(1, 0) + item(1, 1), {"一、", "一.1", "二、", "二.2"}},
        {"lvlRestart 1: the third level restarts after the first only",
         abstract_num(0, lvl(0, "decimal", "%1") + lvl(1, "decimal", "%1.%2") +
                             lvl(2, "lowerLetter", "%3)", 1, QStringLiteral("<w:lvlRestart w:val=\"1\"/>"))) +
             num(1, 0),
         {}, item(1, 0) + item(1, 2) + item(1, 1) + item(1, 2) + item(1, 0) + item(1, 2),
         {"1", "a)", "1.1", "b)", "2", "a)"}},
        {"lists of one definition continue one another", decimal_paren + num(1, 0) + num(2, 0), {},
         item(1) + item(2) + item(1) + item(2), {"（1）", "（2）", "（3）", "（4）"}},
        {"a list that overrides the start counts on its own", decimal_paren + num(1, 0) + num(2, 0, start_override(0, 1)),
         {}, item(1) + item(1) + item(2) + item(2) + item(1), {"（1）", "（2）", "（1）", "（2）", "（3）"}},
        {"a start override of another value", decimal_paren + num(1, 0, start_override(0, 4)), {}, item(1) + item(1),
         {"（4）", "（5）"}},
        {"a level replaced by an override",
         decimal_paren + num(1, 0,
                             QStringLiteral("<w:lvlOverride w:ilvl=\"0\">") +
                                 lvl(0, "decimalEnclosedCircle", QStringLiteral("%1"), 1) +
                                 QStringLiteral("</w:lvlOverride>")),
         {}, item(1) + item(1), {"①", "②"}},
        {"w:numId 0 and an unknown list show nothing", decimal_paren + num(1, 0), {}, item(0) + item(9) + item(1),
         {"", "", "（1）"}},
        {"w:ilvl defaults to the first level", two_levels({}) + num(1, 0), {}, item(1, -1) + item(1, -1),
         {"一、", "二、"}},
        {"format none and an empty level text show nothing",
         abstract_num(0, lvl(0, "none", "%1.") + lvl(1, "decimal", "")) + num(1, 0), {}, item(1, 0) + item(1, 1),
         {"", ""}},
        {"a level the definition lacks shows nothing", decimal_paren + num(1, 0), {}, item(1, 3), {""}},
        {"numbering from the style, along basedOn",
         decimal_paren + num(1, 0),
         paragraph_style("Item", numpr(1, 0)) + paragraph_style("SubItem", {}, "Item"),
         styled("Item") + styled("SubItem") + styled("Item"), {"（1）", "（2）", "（3）"}},
        {"w:numId 0 of its own switches the style's list off",
         decimal_paren + num(1, 0), paragraph_style("Item", numpr(1, 0)),
         styled("Item") + item(0, 0, QStringLiteral("<w:pStyle w:val=\"Item\"/>")) + styled("Item"),
         {"（1）", "", "（2）"}},
        {"a style bound to a level names the level",
         abstract_num(0, lvl(0, "chineseCounting", QStringLiteral("第%1章"), 1, QStringLiteral("<w:pStyle w:val=\"H1\"/>")) +
                             lvl(1, "decimal", "%1.%2", 1, QStringLiteral("<w:pStyle w:val=\"H2\"/><w:isLgl/>"))) +
             num(1, 0),
         paragraph_style("H1", numpr(1)) + paragraph_style("H2", numpr(1)),
         styled("H1") + styled("H2") + styled("H2") + styled("H1") + styled("H2"),
         {"第一章", "1.1", "1.2", "第二章", "2.1"}},
        {"a list linked to a numbering style takes that style's definition",
         abstract_num(0, QStringLiteral("<w:styleLink w:val=\"Outline\"/>") +
                             lvl(0, "decimalEnclosedCircle", QStringLiteral("%1"))) +
             abstract_num(1, QStringLiteral("<w:numStyleLink w:val=\"Outline\"/>")) + num(1, 0) + num(2, 1),
         QStringLiteral("<w:style w:type=\"numbering\" w:styleId=\"Outline\"><w:name w:val=\"Outline\"/>"
                        "<w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>"),
         item(2) + item(1) + item(2), {"①", "②", "③"}},
        {"counters run through tables and content controls", decimal_paren + num(1, 0), {},
         item(1) + QStringLiteral("<w:tbl><w:tr><w:tc>") + item(1) + QStringLiteral("</w:tc></w:tr></w:tbl>") +
             QStringLiteral("<w:sdt><w:sdtContent>") + item(1) + QStringLiteral("</w:sdtContent></w:sdt>") + item(1),
         {"（1）", "（2）", "（3）", "（4）"}},
        {"a bullet in a symbol font is the bullet character",
         abstract_num(0, lvl(0, "bullet", QString(QChar(0xF0B7)), 1,
                             QStringLiteral("<w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\"/></w:rPr>"))) +
             num(1, 0),
         {}, item(1) + item(1), {"•", "•"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case opens a document of its own, so no counter carries over from the case before.
        docxtest::Fixture f(c.body, numbered_parts(c.numbering, c.styles));
        EXPECT_EQ(labels_of(*f.doc), c.labels);
    }
}

TEST(ListLabels, TellTheSeparatorAndTheListAndLevel) {
    // The first level has no w:suff, so it tests the default, a tab. The list has id 4 and its
    // definition id 0, which makes a mix-up of the two show in the num_id check.
    const QString numbering =
        abstract_num(0, lvl(0, "decimal", "%1.") + lvl(1, "decimal", "%1.%2", 1, QStringLiteral("<w:suff w:val=\"space\"/>")) +
                            lvl(2, "decimal", "%3)", 1, QStringLiteral("<w:suff w:val=\"nothing\"/>"))) +
        num(4, 0);
    docxtest::Fixture f(item(4, 0) + item(4, 1) + item(4, 2), numbered_parts(numbering));
    const ListLabels labels(*f.doc);
    const auto paragraphs = f.doc->paragraphs();
    const LabelSuffix expected[] = {LabelSuffix::Tab, LabelSuffix::Space, LabelSuffix::Nothing};
    for (int i = 0; i < 3; ++i) {
        const docx::ListLabel* l = labels.find(paragraphs[static_cast<size_t>(i)].element());
        // This has to be an ASSERT, as the lines after it dereference the label.
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->suffix, expected[i]);
        EXPECT_EQ(l->num_id, 4);
        // Levels count from zero, and paragraph i was put at level i.
        EXPECT_EQ(l->level, i);
    }
}

TEST(ListLabels, ADocumentWithoutNumberingPartHasNone) {
    // Both paragraphs name list 1, but there is no definition to look it up in. Building the
    // labels must cope with that and leave them unlabelled, like the unknown list 9 in the table
    // above.
    docxtest::Fixture f(item(1) + item(1));
    EXPECT_EQ(ListLabels(*f.doc).size(), 0u);
}

TEST(ListLabelTyped, StandsFirstWithTheFirstRunsLookAndItsSeparator) {
    struct Case {
        const char* what;
        // The cases set only the text and the suffix; list id and level keep their defaults, since
        // typing a label is tested on these two alone.
        docx::ListLabel label;
        const char* text;  // the paragraph's text afterwards
    };
    // The empty label asks for a tab as its suffix, yet the text must stay as it was: without a
    // label the separator is not written either.
    const std::vector<Case> cases = {
        {"tab", {.text = QStringLiteral("（1）"), .suffix = LabelSuffix::Tab}, "（1）\t条目"},
        {"space", {.text = QStringLiteral("1.1"), .suffix = LabelSuffix::Space}, "1.1 条目"},
        {"nothing", {.text = QStringLiteral("一、"), .suffix = LabelSuffix::Nothing}, "一、条目"},
        {"empty label writes nothing", {.text = QString(), .suffix = LabelSuffix::Tab}, "条目"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bookmark start stands between the paragraph properties and the first run, so a label
        // put merely in front of that run would land inside the bookmark. The run also carries a
        // tracked formatting change, which the label must not take over.
        docxtest::Fixture f(QStringLiteral("<w:p><w:pPr><w:jc w:val=\"both\"/></w:pPr><w:bookmarkStart w:id=\"0\" w:name=\"a\"/>"
                                           "<w:r><w:rPr><w:b/><w:color w:val=\"FF0000\"/>"
                                           "<w:rPrChange w:id=\"7\" w:author=\"x\"><w:rPr/></w:rPrChange></w:rPr>"
                                           "<w:t>条目</w:t></w:r><w:bookmarkEnd w:id=\"0\"/></w:p>"));
        docx::Paragraph p = f.para();
        xmlNode* run = docx::type_list_label(p, c.label);
        EXPECT_EQ(p.text(), QString::fromUtf8(c.text));
        // An empty label gives back null instead of a run, so the run checks below are skipped;
        // the text was already compared above.
        if (c.label.text.isEmpty()) {
            EXPECT_EQ(run, nullptr);
            continue;
        }
        ASSERT_NE(run, nullptr);
        // The label run follows w:pPr directly, ahead of the bookmark start. The properties must
        // stay the first child of the paragraph, and the bookmark must not grow to take in the
        // label.
        EXPECT_EQ(xmlPreviousElementSibling(run), p.ppr_if_any());
        const docx::Run r(run);
        // The look is copied from the paragraph's first run: its bold and its red must show up on
        // the new run.
        EXPECT_EQ(r.bold(), std::optional<bool>(true));
        EXPECT_EQ(r.color(), std::optional<QString>(QStringLiteral("FF0000")));
        // The change record describes an edit of the original run. Copied along, it would claim an
        // edit the label never had and repeat the revision id 7.
        EXPECT_EQ(docx::xml::descendants(run, "rPrChange").size(), 0u);
        f.save_and_check();
    }
}

}  // namespace
