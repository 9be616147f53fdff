/*
 * Builds small word-processor documents in memory and checks how a table of contents is recognised
 * in them, re-laid by TocFormatter and marked for a field update. The helpers at the top turn
 * strings into paragraph XML, open_body packs that into a document, and the tests then read the
 * result back through runs, tab stops and field sequences. Paragraph positions in the expectations
 * count the entries of doc->paragraphs(), so page breaks and blank paragraphs take a number while
 * content in tables and content controls does not. The last group runs the same code over real
 * files and is skipped when they are absent.
 */
#include "core/document_index.h"
#include "core/preset.h"
#include "core/toc_formatter.h"
#include "docx/document.h"
#include "docx/errors.h"
#include "docx/field.h"
#include "docx/xml.h"
#include "support/corpus_check.h"
#include "support/test_support.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <gtest/gtest.h>

namespace {

using namespace core;
namespace xml = docx::xml;
using Kind = TocItem::Kind;

// ---- fixtures ----------------------------------------------------------------------------

QByteArray test_styles() {
    // Two styles have ids that differ from their names: "Biaoti" is named "标题 2" and "Mulu3" is
    // named "目录 3". Tests that use them pass only when a style is judged by its name, since the
    // ids carry no hint of a heading or a contents level.
    QByteArray s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Biaoti\"><w:name w:val=\"标题 2\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"TOCHeading\"><w:name w:val=\"TOC Heading\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Mulu3\"><w:name w:val=\"目录 3\"/></w:style>";
    // One arg() call fills both places marked %1, so i = 3 gives the id "TOC3" with the name "toc
    // 3". Levels up to 9 exist although entry levels stop at 5.
    for (int i = 1; i <= 9; ++i)
        s += QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"TOC%1\"><w:name w:val=\"toc %1\"/></w:style>")
                 .arg(i)
                 .toUtf8();
    // The closing tag is added only here, after the loop has appended its styles, so a new style
    // must go in above this line to stay inside the root element.
    return s + "</w:styles>";
}

// The map is taken by value because the styles part is added to it. Extra parts are keyed by their
// path in the package, such as "word/settings.xml".
std::unique_ptr<docx::Document> open_body(const QString& body,
                                          std::map<QString, QByteArray> extra_parts = {}) {
    // This assignment replaces a styles part passed by the caller, so a test cannot bring its own
    // styles through extra_parts.
    extra_parts[QStringLiteral("word/styles.xml")] = test_styles();
    return docx::Document::open_bytes(testsupport::make_docx(body, extra_parts), QStringLiteral("toc.docx"));
}

// A paragraph with one run per text; `style` is a style id.
QString para(const QStringList& runs, const QString& style = {}, const QString& ppr = {}) {
    // Texts go into the XML as they are, without escaping, so a text with "<" or "&" would break
    // the document. A "\t" passed as a run becomes a tab character inside w:t, not a w:tab
    // element.
    QString p = QStringLiteral("<w:p>");
    // The properties element is written only when there is something to put in it. The style comes
    // first because the schema wants pStyle ahead of the other paragraph properties; `ppr` is raw
    // XML that follows it.
    if (!style.isEmpty() || !ppr.isEmpty()) {
        p += QStringLiteral("<w:pPr>");
        if (!style.isEmpty()) p += QStringLiteral("<w:pStyle w:val=\"%1\"/>").arg(style);
        p += ppr + QStringLiteral("</w:pPr>");
    }
    // Without xml:space="preserve" the blanks at the ends of a run could be lost, and several
    // cases depend on them, such as " 绪论" as a second run or an entry of two spaces.
    for (const QString& r : runs) p += QStringLiteral("<w:r><w:t xml:space=\"preserve\">%1</w:t></w:r>").arg(r);
    return p + QStringLiteral("</w:p>");
}
QString para(const QString& text, const QString& style = {}) { return para(QStringList{text}, style); }
// The break sits in a paragraph of its own, which therefore counts when a test works out the
// position of the paragraphs after it.
QString page_break() { return QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>"); }

// The field characters and instructions of a subtree, in order: "begin", "instr:…",
// "separate", "end".
QStringList field_sequence(const xmlNode* root) {
    // The walk reaches fields in tables, hyperlinks and content controls too. Comparing this list
    // before and after formatting shows whether a field character or an instruction was lost,
    // added or moved past another.
    QStringList out;
    xml::walk(root, [&](xmlNode* n) {
        if (xml::is(n, "fldChar")) out << xml::attr_or(n, "fldCharType");
        else if (xml::is(n, "instrText")) out << QStringLiteral("instr:") + xml::text_content(n);
        return true;
    });
    return out;
}

// Every field opens, separates at most once and closes, in order.
bool fields_balanced(const QStringList& sequence) {
    // A stack with one flag for each open field, innermost last, so nested fields are checked too.
    // For begin, begin, separate, end, separate, end the stack goes [0], [0,0], [0,1], [0], [1],
    // [] and the answer is true. Instruction items are passed over.
    std::vector<bool> open;  // separated?
    for (const QString& item : sequence) {
        if (item == QLatin1String("begin")) {
            open.push_back(false);
        } else if (item == QLatin1String("separate")) {
            // Fails when no field is open or when the innermost one has already had its separator.
            if (open.empty() || open.back()) return false;
            open.back() = true;
        } else if (item == QLatin1String("end")) {
            if (open.empty()) return false;
            open.pop_back();
        }
    }
    // A field begun but not ended is still on the stack here. This is how a contents field that
    // starts in one paragraph and has lost its end further on shows up.
    return open.empty();
}

// Texts of the runs an entry shows (direct and in hyperlinks), empty ones left out.
QStringList shown_runs(const docx::Paragraph& p) {
    // Only two places are looked at: runs directly in the paragraph and runs directly in a
    // hyperlink of it. Runs inside a nested content control or a simple field are not gathered, so
    // tests that must notice stray text compare p.text() as well.
    QStringList out;
    for (const xmlNode* c = p.element()->children; c; c = c->next) {
        std::vector<const xmlNode*> runs;
        if (xml::is(c, "r")) runs.push_back(c);
        if (xml::is(c, "hyperlink"))
            for (const xmlNode* r : xml::children(c, "r")) runs.push_back(r);
        // Runs that hold only field characters or instructions have no text and drop out, while a
        // run with a tab yields "\t" and stays. The const_cast is there because Run wraps a
        // mutable node; here it is only read.
        for (const xmlNode* r : runs)
            if (const QString t = docx::Run(const_cast<xmlNode*>(r)).text(); !t.isEmpty()) out << t;
    }
    return out;
}

// (pos, val, leader) of the paragraph's own tab stops.
QStringList own_tabs(const docx::Paragraph& p) {
    // Stops inherited from the style are not seen. A stop without a leader attribute is written
    // with "-", so "400 left -" is a left stop at 400 twips with no leader, and a paragraph
    // without stops of its own gives an empty list.
    QStringList out;
    for (xmlNode* t : xml::descendants(xml::child(p.ppr_if_any(), "tabs"), "tab"))
        out << QStringLiteral("%1 %2 %3").arg(xml::attr_or(t, "pos"), xml::attr_or(t, "val"),
                                               xml::attr_or(t, "leader", QStringLiteral("-")));
    return out;
}

// (kind, paragraph index) of the recognised list.
std::vector<std::pair<Kind, int>> recognised(docx::Document& doc) {
    // The position is found by comparing paragraphs. One that is not in the list would get
    // ps.size() as its index, which matches no expected value and so fails the test instead of
    // passing unnoticed.
    const std::vector<docx::Paragraph> ps = doc.paragraphs();
    std::vector<std::pair<Kind, int>> out;
    for (const TocItem& item : _iter_toc_paragraphs(doc)) {
        const auto it = std::find(ps.begin(), ps.end(), item.paragraph);
        out.emplace_back(item.kind, static_cast<int>(it - ps.begin()));
    }
    return out;
}

// The record with the settings the map names changed, read as a preset reads it.
TocConfig toc_config(const QVariantMap& changes = {}) {
    // Settings the map leaves out keep the defaults of TocConfig. Level settings are nested maps,
    // as in {{"level1", {{"leader_style", "无"}}}}.
    TocConfig config;
    config_from_json(config, QJsonObject::fromVariantMap(changes), QStringLiteral("toc"));
    return config;
}

// ---- recognition -------------------------------------------------------------------------

TEST(TocPatterns, EntryTextAndPageNumberSplitAtTheSeparator) {
    // The page number must end the line and follow a real separator: a tab, two or more blanks, or
    // a run of dots or ellipses. One space or one dot is not enough, so "致谢.5" stays whole. Only
    // the last separator splits: in "1.2 方法..3.4 小节......9" the first pair of dots remains in the
    // entry text. Full-width digits and roman numerals are returned as typed.
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {"1.1 研究背景......12", "1.1 研究背景", "12"},
        {"摘要…………II", "摘要", "II"},
        {"第一章 绪论 1", "第一章 绪论 1", ""},  // one space is no separator
        {"绪论\t3", "绪论", "3"},
        {"结论  25", "结论", "25"},
        {"参考文献\u3000\u300030", "参考文献", "30"},  // ideographic spaces
        {"引言 …… １２", "引言", "１２"},             // full-width digits
        {"Abstract......iv", "Abstract", "iv"},
        {"1.2 方法..3.4 小节......9", "1.2 方法..3.4 小节", "9"},
        {"致谢.5", "致谢.5", ""},
        {"  附录......20  ", "附录", "20"},
        {"第2章 结果......x1", "第2章 结果......x1", ""},
    };
    for (const auto& [text, entry, page] : cases)
        EXPECT_EQ(_split_entry_page(text), std::make_pair(entry, page)) << text.toStdString();
}

// A number in a contents style wins over the text and is then brought into the range 1 to 5.
TEST(TocPatterns, EntryLevelFromTheStyleNumberElseTheTextNumber) {
    // "toc 0" gives 1 although its text "2.3 x" alone would give 2, and "TOC 9" gives 5. A number
    // too large for an int also ends at 5. "TOC Heading" carries no number, so "3.2 x" decides and
    // gives 2. In the text the parts of the number are counted: "2.3.1" is level 3 and the six
    // parts of "1.2.3.4.5.6" are cut to 5.
    const std::vector<std::tuple<QString, QString, int>> cases = {
        {"toc 2", "第一章 绪论", 2},       {"TOC 9", "x", 5},
        {"toc 0", "2.3 x", 1},             {"目录 3", "x", 3},
        {"Normal", "2.3.1 方法......4", 3}, {"Normal", "2. 引言......1", 1},
        {"Normal", "１.２ 全角......1", 2}, {"Normal", "第1章 绪论......1", 1},
        {"TOC Heading", "3.2 x", 2},       {"Normal", "1.2.3.4.5.6 深", 5},
        {"toc 99999999999", "x", 5},
    };
    for (const auto& [style, text, level] : cases)
        EXPECT_EQ(_entry_level(style, text), level) << style.toStdString() << " / " << text.toStdString();
}

// Covers the small predicates that recognition and page lookup are built on: title wording, style
// names, and the two reduced forms of a heading used as lookup keys.
TEST(TocPatterns, TitlesStylesAndHeadingKeys) {
    // Templates space the two characters freely: any white space between them counts.
    for (const char* t : {"目录", " 目 录 ", "Contents", "CONTENTS", "\u3000目录\u00A0", "目  录", "目\u3000录"})
        EXPECT_TRUE(_is_toc_title(QString::fromUtf8(t))) << t;
    // The comparison is not case-blind: "Contents" and "CONTENTS" are titles, "contents" is not.
    // White space may stand between the two Chinese characters, but no further character may
    // follow them.
    for (const char* t : {"目 次", "目 录 页", "contents", "Table of Contents", "目录页", "目\n录x"})
        EXPECT_FALSE(_is_toc_title(QString::fromUtf8(t))) << t;

    // For styles case does not matter, but the word must open the name: "x toc 1" fails. "TOC
    // Heading" passes as well, which is why a title in that style is first seen as an entry too.
    for (const char* s : {"toc 1", "TOC Heading", "Toc", "目录 3", "目录"}) EXPECT_TRUE(_is_toc_style(s)) << s;
    for (const char* s : {"Normal", "heading 1", "Table of Figures", "x toc 1"})
        EXPECT_FALSE(_is_toc_style(QString::fromUtf8(s))) << s;

    // The normalised form drops blanks and punctuation but keeps the digits, so "1.1" becomes
    // "11". The title key goes further and removes the leading number in its Arabic, chapter or
    // Chinese-numeral form; a heading without one, such as "引言", stays as it is.
    EXPECT_EQ(_normalize_lookup_text(QStringLiteral(" 1.1 研究、背景（一）: ")), QStringLiteral("11研究背景一"));
    EXPECT_EQ(_title_key(QStringLiteral("第 3 章 结论与展望")), QStringLiteral("结论与展望"));
    EXPECT_EQ(_title_key(QStringLiteral("2.3.1、 实验设计")), QStringLiteral("实验设计"));
    EXPECT_EQ(_title_key(QStringLiteral("三、讨论")), QStringLiteral("讨论"));
    EXPECT_EQ(_title_key(QStringLiteral("引言")), QStringLiteral("引言"));
}

// Checks the two ways a contents is recognised: a title with contents-style entries or a field,
// and a title followed by at least three hand-typed lines that end in a page number. Without a
// title nothing is returned.
TEST(TocRecognition, TitleWithStyleEntriesFieldOrHandTypedLines) {
    // A contents field with no result text, so the paragraph adds a field to the document but no
    // line that could pass for an entry.
    const QString toc_field =
        QStringLiteral("<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">"
                       " TOC \\o \"1-3\" </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
                       "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>");
    // The title and the field stand inside a content control, outside doc.paragraphs(). They get
    // no position, and the paragraph after the control directly follows the one before it in the
    // count.
    const QString in_control = QStringLiteral("<w:sdt><w:sdtPr/><w:sdtContent>") + para("目录", "TOCHeading") +
                               toc_field + QStringLiteral("</w:sdtContent></w:sdt>");
    const auto T = Kind::TITLE;
    const auto E = Kind::ENTRY;
    // `expected` is compared with its order. Entries found by style come first and the title last,
    // as in {E,0}, {E,2}, {T,1}, whereas for hand-typed lines the title comes first.
    struct Case {
        const char* what;
        QString body;
        std::vector<std::pair<Kind, int>> expected;
    };
    const std::vector<Case> cases = {
        {"style entries without a title", para("第一章", "TOC1") + para("1.1 节", "TOC2"), {}},
        {"field without a title", toc_field + para("第一章......1"), {}},
        {"style entries before the title", para("第一章", "TOC1") + para("目录") + para("1.1 节", "TOC2") +
                                                para("目录"),
         {{E, 0}, {E, 2}, {T, 1}}},
        {"field outside the top level with a title", para("目录") + in_control + para("第一章......1") +
                                                         para("1.1 节......2") + para("1.2 节......3"),
         {{T, 0}}},
        {"the styled title is an entry and the title",
         para("目 录", "TOCHeading") + para("第一章", "TOC1") + para("1.1 节", "Mulu3"),
         {{E, 0}, {E, 1}, {E, 2}, {T, 0}}},
        {"two hand-typed lines before a page break",
         para("目录") + para("第一章......1") + para("1.1 节......2") + page_break() + para("1.2 节......3"), {}},
        {"a later title has three lines",
         para("Contents") + para("第一章......1") + para("1.1 节......2") + para("正文") + para("CONTENTS") +
             para("第一章......1") + para("") + para("  ") + para("1.1 节......2") + para("1.2 节......3") +
             para("第二章 方法") + para("2.1 节......4"),
         {{T, 4}, {E, 5}, {E, 8}, {E, 9}}},
        {"a title is no entry", para("目录") + para("第一章......1") + para("目录") + para("1.1 节......2") +
                                    para("1.2 节......3") + para("1.3 节......4"),
         {{T, 2}, {E, 3}, {E, 4}, {E, 5}}},
    };
    for (const Case& c : cases) {
        auto doc = open_body(c.body);
        EXPECT_EQ(recognised(*doc), c.expected) << c.what;
    }
}

TEST(TocRecognition, FieldFoundByItsInstructionWhereverItStands) {
    // Builds a complex field whose instruction is spread over one run for each piece, since the
    // pieces have to be joined before the field's name can be read.
    const auto complex = [](const QStringList& pieces) {
        QString p = QStringLiteral("<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>");
        for (const QString& i : pieces)
            p += QStringLiteral("<w:r><w:instrText xml:space=\"preserve\">%1</w:instrText></w:r>").arg(i);
        return p + QStringLiteral("<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>x</w:t></w:r>"
                                  "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>");
    };
    const QString in_table = QStringLiteral("<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>") +
                             complex({" TOC \\h "}) + QStringLiteral("</w:tc></w:tr></w:tbl>");
    // The name has to be the first word of the joined instruction, in either case. "_Toc12" and
    // the argument in "HYPERLINK \\l TOC" therefore do not count, nor does ordinary text. A field
    // nested in another's instruction has its own name: the inner TOC is found although the outer
    // field is an IF.
    const std::vector<std::tuple<const char*, QString, bool>> cases = {
        {"one piece", complex({" TOC \\o \"1-3\" \\h "}), true},
        {"split as a word processor writes it", complex({" ", "TOC \\o \"1-3\" \\h \\z \\u", " "}), true},
        {"no leading space", complex({"TOC \\o \"1-3\""}), true},
        {"lower case", complex({" toc \\o "}), true},
        {"in a table", in_table, true},
        {"simple field", QStringLiteral("<w:p><w:fldSimple w:instr=\" TOC \\o \"><w:r><w:t>x</w:t></w:r>"
                                        "</w:fldSimple></w:p>"),
         true},
        {"page reference to a bookmark named after the contents", complex({" PAGEREF _Toc12 \\h "}), false},
        {"TOC as an argument", complex({" HYPERLINK \\l TOC "}), false},
        {"result text", QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\"> TOC </w:t></w:r></w:p>"), false},
        {"TOC inside the instruction of another field",
         QStringLiteral("<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> IF 1 = 1 "
                        "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> TOC "
                        "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:fldChar "
                        "w:fldCharType=\"end\"/></w:r></w:p>"),
         true},
    };
    for (const auto& [what, body, expected] : cases) {
        auto doc = open_body(body);
        EXPECT_EQ(_document_has_field(*doc, QStringLiteral("TOC")), expected) << what;
    }
}

// ---- the heading-page lookup -------------------------------------------------------------

TEST(TocPageLookup, HeadingsCountedInHardPageBreaksOutsideTheContents) {
    // A hard break moves the count on even when it follows the contents, but the contents entries
    // give no keys. Were they taken, "第1章 绪论" would be listed with page 2 instead of 3. The
    // numbered line in the body's style is accepted as a heading as well, and so is "附录" through
    // its style name "标题 2".
    auto doc = open_body(para("封面") + page_break() +                           // page 1
                         para("目录") + para("第1章 绪论", "TOC1") + page_break() +  // page 2, the contents
                         para("第1章 绪论", "Heading1") + para("正文") +             // page 3
                         para(QStringList{"正文"}, {}, "<w:pageBreakBefore/>") +     // does not count
                         page_break() + para("1.1 研究背景与意义及现状") +           // page 4
                         para("附录", "Biaoti") + page_break() + page_break() +
                         para("第1章 绪论", "Heading1"));  // page 5, key already taken
    // A heading is entered under up to three keys, in this order: as written, normalised, and
    // without its number. "第1章 绪论" gives "第1章 绪论", "第1章绪论" and "绪论". For "附录" all three are equal,
    // so one key remains. A key already present keeps its first page, which is why the repeated
    // chapter at the end changes nothing.
    const HeadingPageLookup lookup = _build_heading_page_lookup(*doc);
    std::vector<std::pair<QString, QString>> expected = {
        {"第1章 绪论", "3"}, {"第1章绪论", "3"}, {"绪论", "3"}, {"1.1 研究背景与意义及现状", "4"},
        {"11研究背景与意义及现状", "4"}, {"研究背景与意义及现状", "4"}, {"附录", "4"},
    };
    EXPECT_EQ(lookup.items(), expected);

    // An exact or reduced key is found directly: "第 1 章  绪论" normalises to "第1章绪论". Failing that,
    // an overlap in either direction is enough. "结论" overlaps no key and gets no page.
    const std::vector<std::pair<QString, QString>> pages = {
        {"第1章 绪论", "3"},      {"绪论", "3"},          {"第 1 章  绪论", "3"},
        {"研究背景与意义", "4"},  // a heading key contains it
        {"附录A 数据表", "4"},    // it contains a heading key
        {"结论", ""},             {"", ""},
    };
    for (const auto& [entry, page] : pages) EXPECT_EQ(_lookup_entry_page(entry, lookup), page) << entry.toStdString();
}

// Compares find_overlapping with a plain loop over all keys. Several keys may overlap a text, so
// returning some match is not enough; it has to be the first one inserted.
TEST(TocPageLookup, OverlapSearchFindsTheFirstKeyAsAWalkWould) {
    // Keys and texts over a small alphabet, so that overlaps of every kind are frequent;
    // the answer must be that of a walk over the keys in insertion order.
    std::mt19937 random(20240601);
    // The two UTF-16 halves of the emoji are drawn separately: contains() compares units.
    const QString alphabet = QStringLiteral("ab章节\U0001F600");
    // Draws 1 to max_length UTF-16 units out of six: two letters, two Chinese characters and the
    // two halves of the emoji. The fixed seed and the plain remainder make the texts the same on
    // each run, so a failing round can be repeated.
    const auto text = [&](int max_length) {
        QString s;
        const int n = 1 + static_cast<int>(random() % static_cast<unsigned>(max_length));
        for (int i = 0; i < n; ++i) s += alphabet[static_cast<qsizetype>(random() % alphabet.size())];
        return s;
    };
    // 200 rounds with 20 probes give 4000 comparisons. Keys have up to 8 units and probes up to
    // 10, so that a probe may lie inside a key or a key inside a probe. Repeated keys do no harm,
    // because the expected answer is read from what the lookup really holds.
    for (int round = 0; round < 200; ++round) {
        HeadingPageLookup lookup;
        const int keys = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < keys; ++i) lookup.insert(text(8), QString::number(i));
        for (int q = 0; q < 20; ++q) {
            const QString probe = text(10);
            const QString* expected = nullptr;
            for (const auto& [key, page] : lookup.items()) {
                if (key.contains(probe) || probe.contains(key)) {
                    expected = &page;
                    break;
                }
            }
            const QString* got = lookup.find_overlapping(probe);
            // "none" stands for a null result. It cannot be mistaken for a page, since the pages
            // inserted above are decimal numbers.
            ASSERT_EQ(got ? *got : QStringLiteral("none"), expected ? *expected : QStringLiteral("none"))
                << "round " << round << " probe " << probe.toStdString();
        }
    }
    EXPECT_EQ(HeadingPageLookup().find_overlapping(QStringLiteral("a")), nullptr);
}

// ---- formatting --------------------------------------------------------------------------

TEST(TocFormatting, NothingWithoutContentsAndANoticeSaysSo) {
    // The first paragraph has a contents style and the second looks like a hand-typed entry, but
    // there is no title, so neither may be touched. Comparing the serialised body also catches
    // changes that leave the text alone.
    auto none = open_body(para("第一章", "TOC1") + para("正文......1"));
    const QString before = xml::serialize(none->body());
    const StepResult result = TocFormatter::run(*none, DocumentIndex(*none), TocConfig{});
    EXPECT_EQ(result.count, 0);
    EXPECT_EQ(result.notices, QStringList{NOTICE_NO_TOC});
    EXPECT_EQ(xml::serialize(none->body()), before);
}

TEST(TocFormatting, AListOfFiguresInAContentsStyleKeepsItsLook) {
    // A template sets its list of figures in "toc 1", under a title of its own: those lines
    // are no entries of the contents, and the contents' level-1 look must not reach them.
    auto doc = open_body(para("目录") + para(QStringList{"第一章 绪论", "\t", "1"}, "TOC1") + page_break() +
                         para("插图目录") + para(QStringList{"图1-1 设置标题样式", "\t", "2"}, "TOC1") +
                         para(QStringList{"表1-1 支持的格式", "\t", "3"}, "TOC1"));
    const auto ps = doc->paragraphs();
    // The two lines are at 4 and 5, after the title, one entry, the page break and the list's own
    // title. Their XML is kept as text before formatting, because ps refers to the live nodes and
    // would show a change on both sides of the comparison.
    const QString figures = xml::serialize(ps[4].element()) + xml::serialize(ps[5].element());
    // run() takes the index made here, and the roles below are what separate the real entry from
    // the figure lines, although all three share the style "toc 1".
    const DocumentIndex index(*doc);
    EXPECT_EQ(index[1].role, Role::TOC_ENTRY);
    EXPECT_NE(index[4].role, Role::TOC_ENTRY);
    EXPECT_NE(index[5].role, Role::TOC_ENTRY);
    TocFormatter::run(*doc, index, TocConfig{});
    EXPECT_EQ(own_tabs(ps[1]), QStringList{"8957 right dot"});
    EXPECT_EQ(xml::serialize(ps[4].element()) + xml::serialize(ps[5].element()), figures);

    // Typed by hand in the body's style, such a line is no body text either.
    auto typed = open_body(para("插图目录") + para("图1-1 设置标题样式……2") + para("正文的第一句话在这里。"));
    const DocumentIndex typed_index(*typed);
    EXPECT_EQ(typed_index[1].role, Role::OTHER);
    EXPECT_EQ(typed_index[2].role, Role::BODY);
}

TEST(TocFormatting, HandTypedEntriesBecomeTextTabAndPageAtARightTabStop) {
    // The three entries differ in how they were typed: text split over two runs, ellipses in one
    // run, and a tab in a run of its own with a left stop at 500. Three is also the fewest
    // hand-typed lines that make a contents.
    auto doc = open_body(para("目录") + para(QStringList{"1.1 研究", "背景......12"}) + para("摘要…………II") +
                         para(QStringList{"第一章 绪论", "\t", "3"}, {}, "<w:tabs><w:tab w:val=\"left\" w:pos=\"500\"/></w:tabs>"));
    // The count returned includes the title: one title and three entries.
    EXPECT_EQ(TocFormatter::format_document(*doc, TocConfig{}), 4);
    const auto ps = doc->paragraphs();
    const std::vector<QStringList> expected = {
        {"1.1 研究背景", "\t", "12"}, {"摘要", "\t", "II"}, {"第一章 绪论", "\t", "3"}};
    // shown_runs leaves empty runs out, so the number of runs is checked as well: three means that
    // no emptied run stayed behind. The single stop shows that the old one at 500 was replaced,
    // not added to.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(shown_runs(ps[i]), expected[i - 1]) << i;
        EXPECT_EQ(ps[i].runs().size(), 3u) << i;
        EXPECT_EQ(own_tabs(ps[i]), QStringList{"8957 right dot"}) << i;
    }
}

// Positions are in twips, 1440 to the inch, so 12 cm is 12 × 1440 / 2.54, about 6803, and 14 cm is
// about 7937.
TEST(TocFormatting, LeaderAndTabPositionFromTheLevelSettings) {
    // An unknown leader name such as "波浪线" falls back to dots, while "无" gives a stop without a
    // leader, shown as "-". When both positions are set, right_tab_cm wins over page_tab_cm: 14
    // and 12 give 7937.
    const std::vector<std::tuple<QVariantMap, QString>> cases = {
        {{{"leader_style", "无"}}, "8957 right -"},
        {{{"leader_style", "实线(------)"}}, "8957 right underscore"},
        {{{"leader_style", "短划线(----)"}}, "8957 right hyphen"},
        {{{"leader_style", "波浪线"}}, "8957 right dot"},
        {{{"right_tab_cm", 14}, {"page_tab_cm", 12}}, "7937 right dot"},
        {{{"page_tab_cm", 12}}, "6803 right dot"},
    };
    for (const auto& [level, tab] : cases) {
        auto doc = open_body(para("目录") + para("第一章......1", "TOC1"));
        // The settings go under "level1" because the entry's style is "toc 1"; under another level
        // they would not reach it.
        TocFormatter::format_document(*doc, toc_config({{"level1", level}}));
        EXPECT_EQ(own_tabs(doc->paragraphs()[1]), QStringList{tab}) << tab.toStdString();
    }
}

TEST(TocFormatting, LevelLimitLeavesDeeperEntriesAlone) {
    // Entries deeper than the limit are left as they were; the others are re-laid with
    // the page numbers they show.
    auto doc = open_body(para("目录") + para("甲......1", "TOC1") + para("乙......1", "TOC3") + para("丙......2", "TOC2"));
    // The level-3 entry is placed between the two that are formatted, so the test also shows that
    // skipping it does not end the work on those after it.
    const QString deep_before = xml::serialize(doc->paragraphs()[2].element());
    TocConfig config;
    config.show_levels = QStringLiteral("2级");
    // Three are counted: the title and the entries of levels 1 and 2. The one beyond the limit is
    // left out of the count as well as out of the formatting.
    EXPECT_EQ(TocFormatter::format_document(*doc, config), 3);
    const auto ps = doc->paragraphs();
    EXPECT_EQ(shown_runs(ps[1]), (QStringList{"甲", "\t", "1"}));
    EXPECT_EQ(xml::serialize(ps[2].element()), deep_before);
    EXPECT_EQ(shown_runs(ps[3]), (QStringList{"丙", "\t", "2"}));
}

// The body after the contents holds headings that match the first two entries on later pages, so a
// lookup would find a number for them; the expectations show that none is used.
TEST(TocFormatting, EntriesWithoutPageNumberGetNoneWrittenIn) {
    // A page number the entry did not show would be text the document never had: the
    // heading's page is not looked up, nor the entry's ordinal written.
    auto doc = open_body(para("目录") + para("第1章 绪论", "TOC1") + para("研究背景", "TOC2") +
                         para("结语", "TOC1") + para("第2章 方法......7", "TOC1") + page_break() +
                         para("第1章 绪论", "Heading1") + page_break() + para("1.1 研究背景与意义", "Heading1"));
    // Entries without a number are still formatted and counted: the title and four entries.
    EXPECT_EQ(TocFormatter::format_document(*doc, TocConfig{}), 5);
    const auto ps = doc->paragraphs();
    EXPECT_EQ(shown_runs(ps[1]), (QStringList{"第1章 绪论"}));
    EXPECT_EQ(shown_runs(ps[2]), (QStringList{"研究背景"}));
    EXPECT_EQ(shown_runs(ps[3]), (QStringList{"结语"}));
    EXPECT_EQ(shown_runs(ps[4]), (QStringList{"第2章 方法", "\t", "7"}));  // the number it showed, re-laid
}

// With page numbers off, an entry loses its separator, its number and its tab stops, but only if a
// number was recognised in it.
TEST(TocFormatting, WithoutPageNumbersTheNumberAndTabStopsGo) {
    auto doc = open_body(para("目录") + para(QStringList{"绪论", "......", "1"}, {},
                                             "<w:tabs><w:tab w:val=\"right\" w:pos=\"9000\"/></w:tabs>") +
                         para("1.1 节......2") + para("1.2 节......3") +
                         para(QStringList{"无页码", "条目"}, "TOC1", "<w:tabs><w:tab w:val=\"left\" w:pos=\"400\"/></w:tabs>"));
    TocConfig config;
    config.show_page_num = false;
    // Hand-typed lines only count as a contents when there is no style entry; use a
    // separate document for the entry without a page number.
    EXPECT_EQ(TocFormatter::format_document(*doc, config), 2);  // the title and the style entry
    // Here no paragraph has a contents style, so the three typed lines are recognised and the
    // count is four with the title.
    auto typed = open_body(para("目录") + para(QStringList{"绪论", "......", "1"}, {},
                                               "<w:tabs><w:tab w:val=\"right\" w:pos=\"9000\"/></w:tabs>") +
                           para("1.1 节......2") + para("1.2 节......3"));
    EXPECT_EQ(TocFormatter::format_document(*typed, config), 4);
    const docx::Paragraph p = typed->paragraphs()[1];
    EXPECT_EQ(shown_runs(p), QStringList{"绪论"});
    // The runs with the dots and the number are removed, not just emptied; shown_runs alone would
    // not tell the two apart.
    EXPECT_EQ(p.runs().size(), 1u);
    EXPECT_TRUE(own_tabs(p).isEmpty());

    // An entry without a page number keeps its runs and tab stops.
    const docx::Paragraph kept = doc->paragraphs()[4];
    EXPECT_EQ(shown_runs(kept), (QStringList{"无页码", "条目"}));
    EXPECT_EQ(own_tabs(kept), QStringList{"400 left -"});
    EXPECT_EQ(kept.runs()[0].size_pt(), 12.0);
}

TEST(TocFormatting, BlankEntryGetsNoInventedPageNumber) {
    auto doc = open_body(para("目录") + para("第一章......1", "TOC1") + para("  ", "TOC1") +
                         QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"TOC1\"/></w:pPr></w:p>"));
    // The two blank entries are counted with the title and the real entry because their style
    // makes them entries. Being formatted does not mean being re-laid: they get no tab, number or
    // tab stop.
    EXPECT_EQ(TocFormatter::format_document(*doc, TocConfig{}), 4);
    const auto ps = doc->paragraphs();
    EXPECT_EQ(ps[2].text(), QStringLiteral("  "));
    EXPECT_TRUE(ps[3].text().isEmpty());
    EXPECT_TRUE(own_tabs(ps[2]).isEmpty());
}

TEST(TocFormatting, PageBreakAndPictureInAnEntryStay) {
    // The break stands between the text and the number, and the picture shares a run with the
    // number. Re-laying therefore has to take text out of the runs and may not drop a run merely
    // because its text was moved or rewritten.
    auto doc = open_body(para("目录") + QStringLiteral(
        "<w:p><w:pPr><w:pStyle w:val=\"TOC1\"/></w:pPr><w:r><w:t>结论......</w:t></w:r>"
        "<w:r><w:br w:type=\"page\"/></w:r><w:r><w:t>9</w:t><w:drawing/></w:r></w:p>"));
    TocFormatter::format_document(*doc, TocConfig{});
    const docx::Paragraph p = doc->paragraphs()[1];
    EXPECT_EQ(shown_runs(p), (QStringList{"结论", "\t", "9"}));
    EXPECT_TRUE(_paragraph_has_page_break(p));
    EXPECT_TRUE(p.contains("drawing"));
}

TEST(TocFormatting, TitleAndEntryLooks) {
    // The second entry brings theme fonts and a red colour of its own, to show that the settings
    // replace formatting set directly on a run.
    auto doc = open_body(para("目录") + para(QStringList{"第一章", " 绪论......1"}, "TOC1") +
                         QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"TOC2\"/></w:pPr><w:r><w:rPr><w:rFonts "
                                        "w:asciiTheme=\"minorHAnsi\" w:eastAsiaTheme=\"minorEastAsia\"/>"
                                        "<w:color w:val=\"FF0000\"/></w:rPr><w:t>1.1 节......2</w:t></w:r></w:p>"));
    TocFormatter::format_document(*doc, TocConfig{});
    const auto ps = doc->paragraphs();
    EXPECT_EQ(ps[0].alignment(), QStringLiteral("center"));
    EXPECT_EQ(ps[0].space_before_pt(), 12.0);
    EXPECT_EQ(ps[0].space_after_pt(), 12.0);
    docx::Run title = ps[0].runs()[0];
    EXPECT_FALSE(title.font_name());  // a Chinese font sets the East Asian font only
    EXPECT_EQ(title.east_asia_font(), QStringLiteral("黑体"));
    EXPECT_EQ(title.size_pt(), 18.0);
    EXPECT_EQ(title.bold(), true);
    EXPECT_EQ(title.italic(), false);
    EXPECT_EQ(title.color(), QStringLiteral("000000"));

    // Both levels share the same defaults, so an entry at level 1 and one at level 2 must come out
    // alike.
    for (int i : {1, 2}) {
        const docx::Paragraph& p = ps[i];
        EXPECT_EQ(p.alignment(), QStringLiteral("both"));
        EXPECT_EQ(p.left_indent_pt(), 0.0);
        // An indent in characters takes precedence over one in points, so leftChars has to be
        // zeroed too; otherwise a character indent from the style would still show.
        EXPECT_EQ(p.ind_attr("leftChars"), 0);
        // Spacing in lines is converted at 12 points a line, so half a line gives 6 points.
        EXPECT_EQ(p.space_before_pt(), 6.0);  // 0.5 行
        EXPECT_EQ(p.space_after_pt(), 6.0);
        EXPECT_EQ(p.line_spacing_multiple(), 1.5);
        for (docx::Run r : p.runs()) {
            EXPECT_EQ(r.east_asia_font(), QStringLiteral("宋体"));
            // A theme font attribute overrides the font named beside it. If eastAsiaTheme stayed,
            // the 宋体 set on the run would have no effect.
            EXPECT_FALSE(xml::attr(r.rfonts(), "eastAsiaTheme"));
            EXPECT_NE(r.font_name(), QStringLiteral("宋体"));  // the Latin font is not the Chinese one
            EXPECT_EQ(r.size_pt(), 12.0);
            EXPECT_EQ(r.bold(), true);
            EXPECT_EQ(r.color(), QStringLiteral("000000"));
        }
    }
}

TEST(TocFormatting, SettingsConvertedOrFallenBackPerKey) {
    // A case holds changes for the title and for level 2 only; `check` gets both formatted
    // paragraphs, so a case can also confirm that the one it left alone kept its defaults.
    struct Case {
        const char* what;
        QVariantMap title;
        QVariantMap level;
        std::function<void(const docx::Paragraph& title, const docx::Paragraph& entry)> check;
    };
    // The fallback differs by setting. An unknown alignment gives centre for the title and
    // justified for an entry, an unreadable line spacing gives 1.5, and an unknown unit is read as
    // points. An unreadable size gives 12 points even for the title, whose default is 18.
    const std::vector<Case> cases = {
        {"the record's defaults", {}, {}, [](const auto& t, const auto& e) {
             EXPECT_EQ(t.runs()[0].size_pt(), 18.0);  // 小二
             EXPECT_EQ(t.runs()[0].east_asia_font(), QStringLiteral("黑体"));
             EXPECT_EQ(t.runs()[0].bold(), true);
             EXPECT_EQ(t.runs()[0].color(), QStringLiteral("000000"));  // no colour set: 自动, black
             EXPECT_EQ(e.left_indent_pt(), 0.0);
             EXPECT_EQ(e.space_before_pt(), 6.0);  // half a line
             EXPECT_EQ(e.runs()[0].size_pt(), 12.0);
             EXPECT_EQ(e.line_spacing_multiple(), 1.5);
         }},
        {"alignment names", {{"alignment", "左对齐"}}, {{"alignment", "居中"}}, [](const auto& t, const auto& e) {
             EXPECT_EQ(t.alignment(), QStringLiteral("left"));
             EXPECT_EQ(e.alignment(), QStringLiteral("center"));
         }},
        {"unknown alignment names", {{"alignment", "分散对齐"}}, {{"alignment", "中间"}},
         [](const auto& t, const auto& e) {
             EXPECT_EQ(t.alignment(), QStringLiteral("center"));
             EXPECT_EQ(e.alignment(), QStringLiteral("both"));
         }},
        {"units", {}, {{"indent", 1}, {"indent_unit", "厘米"}, {"space_before", 10}, {"space_before_unit", "磅"},
                       {"space_after", 2}, {"space_after_unit", "毫米"}, {"line_spacing", "1.15倍行距"}},
         [](const auto&, const auto& e) {
             // The twentieths of a point are checked directly: 1 cm is about 567, 2 mm about 113,
             // and a line spacing of 1.15 is 1.15 × 240 = 276.
             EXPECT_EQ(e.ind_attr("left"), 567);
             EXPECT_EQ(e.space_before_pt(), 10.0);
             EXPECT_EQ(xml::int_attr(xml::child(e.ppr_if_any(), "spacing"), "after"), 113);
             EXPECT_EQ(xml::int_attr(xml::child(e.ppr_if_any(), "spacing"), "line"), 276);
         }},
        {"unknown unit counts as points, zero as nothing", {},
         {{"indent", 3}, {"indent_unit", "英寸"}, {"space_before", 0}, {"space_after", 0}, {"line_spacing", "单倍"}},
         [](const auto&, const auto& e) {
             EXPECT_EQ(e.left_indent_pt(), 3.0);
             EXPECT_EQ(e.space_before_pt(), 0.0);
             EXPECT_EQ(e.space_after_pt(), 0.0);
             EXPECT_EQ(e.line_spacing_multiple(), 1.5);
         }},
        {"sizes and colours", {{"font_size", "大号"}, {"color_name", "红色"}, {"italic", true}},
         {{"font_size", "10.75"}, {"color_name", "品红"}, {"show_page_num", false}}, [](const auto& t, const auto& e) {
             // "大号" is no known size name, so the title takes 12 points. "红色" is known and gives
             // FF0000.
             EXPECT_EQ(t.runs()[0].size_pt(), 12.0);
             EXPECT_EQ(t.runs()[0].color(), QStringLiteral("FF0000"));
             EXPECT_EQ(t.runs()[0].italic(), true);
             // 10.75 points are 21.5 half-points, stored as 21. With an unknown colour name the
             // run keeps the 00FF00 it came with, unlike the default case, where black is written
             // over it.
             EXPECT_EQ(e.runs()[0].size_half_points(), 21);  // the fraction of a half-point dropped
             EXPECT_EQ(e.runs()[0].color(), QStringLiteral("00FF00"));  // the run keeps its own
         }},
        {"sizes a document cannot hold", {{"font_size", "-4"}}, {{"font_size", "0.2"}},
         [](const auto& t, const auto& e) {
             // Neither size can be stored: "-4" is negative and 0.2 points are 0.4 half-points,
             // which would come to nothing. Both fall back to 12.
             EXPECT_EQ(t.runs()[0].size_pt(), 12.0);
             EXPECT_EQ(e.runs()[0].size_pt(), 12.0);
         }},
        {"negative spacing is no spacing", {}, {{"space_before", -5}},
         [](const auto&, const auto& e) { EXPECT_EQ(e.space_before_pt(), 0.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The entry is in "toc 2" because the cases change "level2". It has no page number, so its
        // only run stays in place and runs()[0] is the text.
        auto doc = open_body(para("目录") + QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"TOC2\"/></w:pPr><w:r><w:rPr>"
                                                          "<w:color w:val=\"00FF00\"/></w:rPr><w:t>1.1 节</w:t>"
                                                          "</w:r></w:p>"));
        ASSERT_EQ(TocFormatter::format_document(*doc, toc_config({{"title", c.title}, {"level2", c.level}})), 2);
        c.check(doc->paragraphs()[0], doc->paragraphs()[1]);
    }
}

// Unlike the unknown names above, which fall back setting by setting, a level limit without a
// number and values that are not finite make format_document throw.
TEST(TocFormatting, SettingsThatAreNotNumbersFailTheDocument) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The values are set straight on the record, because JSON has no notation for NaN or infinity.
    // The defaults stay in force for everything a change does not name.
    const std::vector<std::function<void(TocConfig&)>> changes = {
        [](TocConfig& c) { c.show_levels = QStringLiteral("全部"); },
        [=](TocConfig& c) { c.levels[0].indent = nan; },
        [=](TocConfig& c) { c.levels[0].space_before = -inf; },
        [=](TocConfig& c) { c.levels[0].space_after = inf; },
    };
    for (const auto& change : changes) {
        auto doc = open_body(para("目录") + para("第一章......1", "TOC1"));
        TocConfig config;
        change(config);
        EXPECT_THROW(TocFormatter::format_document(*doc, config), docx::DocxError);
    }
}

// Recognition lists such a paragraph twice, as an entry and as the title.
TEST(TocFormatting, TitleInAContentsStyleIsFormattedOnceAsTheTitle) {
    // Its contents style makes it look like an entry too; it is the title, and a title
    // gets no page number.
    auto doc = open_body(para("目录", "TOCHeading") + para("第一章......1", "TOC1"));
    // The count is 2, not 3, although recognition yields three items here: the title paragraph is
    // handled once.
    EXPECT_EQ(TocFormatter::format_document(*doc, TocConfig{}), 2);
    const docx::Paragraph title = doc->paragraphs()[0];
    EXPECT_EQ(shown_runs(title), QStringList{"目录"});
    EXPECT_TRUE(own_tabs(title).isEmpty());
    EXPECT_EQ(title.alignment(), QStringLiteral("center"));
    EXPECT_EQ(title.runs()[0].size_pt(), 18.0);
}

TEST(TocFormatting, FieldOutsideTheTopLevelFormatsOnlyTheTitle) {
    // The field's begin, instruction and separator share a single run, and its entry lies inside a
    // content control. The field is found there, but the entry is not among the top-level
    // paragraphs and so is not formatted.
    const QString control = QStringLiteral(
        "<w:sdt><w:sdtPr/><w:sdtContent><w:p><w:pPr><w:pStyle w:val=\"TOC1\"/></w:pPr><w:r><w:fldChar "
        "w:fldCharType=\"begin\"/><w:instrText xml:space=\"preserve\">TOC \\o \"1-3\"</w:instrText><w:fldChar "
        "w:fldCharType=\"separate\"/></w:r><w:r><w:t>第一章......1</w:t></w:r><w:r><w:fldChar "
        "w:fldCharType=\"end\"/></w:r></w:p></w:sdtContent></w:sdt>");
    auto with_title = open_body(para("目录") + control);
    // Only the title counts here. In the second document "Table of Contents" is not accepted as a
    // title, so the same field leads to no formatting at all.
    EXPECT_EQ(TocFormatter::format_document(*with_title, TocConfig{}), 1);
    EXPECT_EQ(with_title->paragraphs()[0].alignment(), QStringLiteral("center"));
    auto without = open_body(para("Table of Contents") + control);
    EXPECT_EQ(TocFormatter::format_document(*without, TocConfig{}), 0);
}

// ---- entries of a generated table of contents ---------------------------------------------

QString run(const QString& inner) { return QStringLiteral("<w:r>") + inner + QStringLiteral("</w:r>"); }
// Makes one field character in a run of its own. A whole field needs "begin", "separate" and "end"
// in that order; tests for a contents field that spans paragraphs place the three apart on
// purpose.
QString fld(const char* type) { return run(QStringLiteral("<w:fldChar w:fldCharType=\"%1\"/>").arg(type)); }
QString instr(const QString& text) {
    return run(QStringLiteral("<w:instrText xml:space=\"preserve\">%1</w:instrText>").arg(text));
}
QString t(const QString& text) { return run(QStringLiteral("<w:t xml:space=\"preserve\">%1</w:t>").arg(text)); }
// `page` is the stored result, the text shown until the field is next updated. It is this text
// that formatting has to treat as the entry's page number.
QString pageref(const QString& bookmark, const QString& page) {
    return fld("begin") + instr(QStringLiteral(" PAGEREF %1 \\h ").arg(bookmark)) + fld("separate") + t(page) +
           fld("end");
}
// The two-argument form of arg() fills both places in one pass, so a percent sign followed by a
// digit inside `content` would not be taken for a place to fill. link() relies on the same.
QString entry_p(const QString& style, const QString& content) {
    return QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"%1\"/></w:pPr>%2</w:p>").arg(style, content);
}
QString link(const QString& anchor, const QString& content) {
    return QStringLiteral("<w:hyperlink w:anchor=\"%1\" w:history=\"1\">%2</w:hyperlink>").arg(anchor, content);
}

// The text shown by the result of each PAGEREF field of a paragraph.
QStringList pageref_results(const docx::Paragraph& p) {
    // `depth` is only a flag: it is set by a PAGEREF instruction and cleared by the next end, so a
    // field nested inside the result is not supported. For an entry ending in PAGEREF with 12, the
    // separator opens the result, "12" is collected and the end stores it. The characters of a
    // surrounding contents field are ignored, since the flag is down when they pass.
    QStringList out;
    int depth = 0;
    bool in_result = false;
    QString result;
    xml::walk(p.element(), [&](xmlNode* n) {
        if (xml::is(n, "instrText") && xml::text_content(n).contains(QStringLiteral("PAGEREF"))) depth = 1;
        if (depth && xml::is(n, "fldChar")) {
            const QString type = xml::attr_or(n, "fldCharType");
            if (type == QLatin1String("separate")) in_result = true;
            if (type == QLatin1String("end")) {
                out << result;
                result.clear();
                in_result = false;
                depth = 0;
            }
        }
        if (in_result && xml::is(n, "t")) result += xml::text_content(n);
        return true;
    });
    return out;
}

TEST(TocGeneratedEntries, FieldsAndHyperlinksStayAndEachEntryShowsItsPartsOnce) {
    // The instruction is split over three runs and no end follows, as in the first entry of a
    // contents whose field runs on over later paragraphs.
    const QString toc_begin = fld("begin") + instr(" ") + instr("TOC \\o \"1-3\" \\h \\z \\u") + instr(" ") +
                              fld("separate");
    // Between them the cases put the entry in a hyperlink or in direct runs, with the number in a
    // PAGEREF field, as plain text after a tab, or after typed dots. Text split over runs must
    // come together in one, as "摘", "  " and "要" do.
    const std::vector<std::tuple<const char*, QString, QStringList>> cases = {
        {"hyperlink with a page reference, the contents field begins here",
         entry_p("TOC1", toc_begin + link("_Toc1", t("摘") + t("  ") + t("要") + run("<w:tab/>") +
                                                      pageref("_Toc1", "I"))),
         {"摘  要", "\t", "I"}},
        {"direct runs with a page reference",
         entry_p("TOC2", t("1.1") + t(" 来源") + run("<w:tab/>") + pageref("_Toc2", "12")), {"1.1 来源", "\t", "12"}},
        {"hyperlink without a page reference, the contents field ends here",
         entry_p("TOC1", link("_Toc3", t("第二章 方法") + run("<w:tab/>") + t("7")) + fld("end")),
         {"第二章 方法", "\t", "7"}},
        {"dots typed inside a hyperlink", entry_p("TOC1", link("_Toc4", t("结论......") + t("9"))),
         {"结论", "\t", "9"}},
    };
    for (const auto& [what, entry, shown] : cases) {
        SCOPED_TRACE(what);
        auto doc = open_body(para("目录") + entry);
        // The sequence is compared with itself before and after, not tested for balance, because
        // the first case opens a field it does not close and the third closes one it did not open.
        const QStringList fields_before = field_sequence(doc->body());
        const int links_before = static_cast<int>(xml::descendants(doc->body(), "hyperlink").size());
        ASSERT_EQ(TocFormatter::format_document(*doc, TocConfig{}), 2);
        const docx::Paragraph p = doc->paragraphs()[1];
        EXPECT_EQ(shown_runs(p), shown);
        // shown_runs looks in two places only; the full text must equal the same parts joined, so
        // nothing can be shown a second time elsewhere in the paragraph.
        EXPECT_EQ(p.text(), shown.join(QString()));
        EXPECT_EQ(field_sequence(doc->body()), fields_before);
        EXPECT_EQ(static_cast<int>(xml::descendants(doc->body(), "hyperlink").size()), links_before);
        // The page number has to sit in the field's result. Written beside the field it would look
        // right at first and appear twice once the field is updated.
        if (fields_before.join(' ').contains(QStringLiteral("PAGEREF"))) {
            EXPECT_EQ(pageref_results(p), QStringList{shown.last()});
        }
        // All runs that show text are looked at, inside the hyperlink and the field's result as
        // well, so the font reaches the page number too.
        for (xmlNode* r : xml::descendants(p.element(), "r")) {
            if (!docx::Run(r).text().isEmpty()) {
                EXPECT_EQ(docx::Run(r).east_asia_font(), QStringLiteral("宋体"));
            }
        }
    }
}

TEST(TocGeneratedEntries, WithoutPageNumbersThePageReferenceGoesAndTheContentsFieldStays) {
    // The contents field begins in the first entry and ends in a closing paragraph of its own.
    // Removing page numbers must therefore tell the PAGEREF characters from the begin and
    // separator of the contents field in that same entry.
    auto doc = open_body(para("目录") +
                         entry_p("TOC1", fld("begin") + instr(" TOC \\o ") + fld("separate") +
                                             link("_Toc1", t("绪论") + run("<w:tab/>") + pageref("_Toc1", "1"))) +
                         entry_p("TOC1", link("_Toc2", t("结论") + run("<w:tab/>") + pageref("_Toc2", "9"))) +
                         QStringLiteral("<w:p>") + fld("end") + QStringLiteral("</w:p>"));
    TocConfig config;
    config.show_page_num = false;
    ASSERT_EQ(TocFormatter::format_document(*doc, config), 3);
    const auto ps = doc->paragraphs();
    EXPECT_EQ(shown_runs(ps[1]), QStringList{"绪论"});
    EXPECT_EQ(shown_runs(ps[2]), QStringList{"结论"});
    // Both PAGEREF fields are gone whole, instruction included, and what is left still forms one
    // complete field. A leftover separator or end would unbalance it.
    EXPECT_EQ(field_sequence(doc->body()), (QStringList{"begin", "instr: TOC \\o ", "separate", "end"}));
    EXPECT_EQ(xml::descendants(doc->body(), "hyperlink").size(), 2u);
}

// ---- marking fields for update -----------------------------------------------------------

TEST(TocFieldUpdate, FlagAtItsSchemaPlaceAndEveryBodyFieldDirty) {
    // The settings part has to be named in the relationships to be found. The list given here
    // includes the styles relationship as well, since the contents and headings are recognised
    // through the styles.
    const QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/><Relationship Id=\"rId2\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" "
        "Target=\"settings.xml\"/></Relationships>";
    const auto settings = [](const char* inner) {
        return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:settings "
                          "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">") +
               inner + "</w:settings>";
    };
    // One field lies in a table cell and one in a top-level paragraph, so a search through
    // doc.paragraphs() alone would miss the first.
    const QString body = para("目录") + QStringLiteral("<w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid><w:tr>"
                                                      "<w:tc><w:p>") +
                         pageref("_Toc1", "3") + QStringLiteral("</w:p></w:tc></w:tr></w:tbl>") +
                         QStringLiteral("<w:p>") + pageref("_Toc2", "4") + QStringLiteral("</w:p>");
    // In the settings schema updateFields comes after zoom and defaultTabStop and before compat,
    // so it cannot simply be appended. The second case has the element already, switched off: it
    // must be turned on, not added again.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"between the settings before and after it",
         settings("<w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"420\"/><w:compat/><w:rsids/>")},
        {"already there and off", settings("<w:zoom w:percent=\"100\"/><w:updateFields w:val=\"false\"/><w:compat/>")},
        {"empty settings", settings("")},
    };
    for (const auto& [what, part] : cases) {
        SCOPED_TRACE(what);
        auto doc = open_body(body, {{"word/_rels/document.xml.rels", rels}, {"word/settings.xml", part}});
        // The second call must change nothing; the count of one below would be two if the element
        // were added each time.
        TocFormatter::mark_fields_for_update(*doc);
        TocFormatter::mark_fields_for_update(*doc);
        QStringList names;
        for (xmlNode* c : xml::element_children(doc->settings())) names << QString::fromUtf8(xml::local_name(c));
        EXPECT_EQ(names.count("updateFields"), 1);
        const qsizetype at = names.indexOf("updateFields");
        // Settings without compat or zoom have nothing to check the position against. For the
        // empty settings only the element itself and its value matter.
        if (names.contains("compat")) {
            EXPECT_EQ(names[at + 1], QStringLiteral("compat"));
        }
        if (names.contains("zoom")) {
            EXPECT_LT(names.indexOf("zoom"), at);
        }
        EXPECT_EQ(xml::child_val(doc->settings(), "updateFields"), QStringLiteral("true"));
        // The dirty attribute belongs on the begin character alone. Comparing its presence with
        // the type checks both sides at once: present on begin, absent on separate and end.
        for (xmlNode* f : xml::descendants(doc->body(), "fldChar"))
            EXPECT_EQ(xml::attr(f, "dirty").has_value(), xml::attr_or(f, "fldCharType") == QLatin1String("begin"));
    }

    auto bare = open_body(body);  // no settings part: one is made
    TocFormatter::mark_fields_for_update(*bare);
    EXPECT_EQ(xml::child_val(bare->settings(), "updateFields"), QStringLiteral("true"));
}

// Marks the fields of `doc` for update twice over, from the same bytes: searching the whole
// body, and with a reading of the document taken at `read_at` (nothing: at once); returns
// the two main parts as saved.
std::pair<std::string, std::string> marked_both_ways(
    const std::function<std::unique_ptr<docx::Document>()>& open,
    const std::function<void(docx::Document&)>& after_reading = {}) {
    // Two documents are opened from the same source, since marking changes the tree and the second
    // way must start from an untouched copy.
    auto whole = open();
    auto read = open();
    // The reading is taken before after_reading runs, which is what makes it out of date in the
    // tests that change the document. Both copies get the same change, so any difference in the
    // output comes from the marking.
    const DocumentIndex index(*read);
    if (after_reading) {
        after_reading(*whole);
        after_reading(*read);
    }
    TocFormatter::mark_fields_for_update(*whole);
    TocFormatter::mark_fields_for_update(*read, &index);
    return {xml::serialize_part(whole->xml()), xml::serialize_part(read->xml())};
}

TEST(TocFieldUpdate, AReadingOfTheBodyMarksTheSameFieldsAsASearchOfTheWholeBody) {
    // Makes a complete field with the result "1". The instruction is filled in between blanks, so
    // it reads " PAGE " with its surrounding spaces.
    const auto field = [](const char* instruction) {
        return QStringLiteral("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> "
                              "%1 </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t>"
                              "</w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>")
            .arg(QString::fromLatin1(instruction));
    };
    const auto p = [](const QString& inner) { return QStringLiteral("<w:p>") + inner + QStringLiteral("</w:p>"); };
    // Fields wherever a paragraph's content may hold them, and paragraphs without one.
    const QString body =
        para("目录") + p(field("PAGE")) + para("正文。") +
        p(QStringLiteral("<w:hyperlink w:anchor=\"a\">") + field("PAGEREF a") + QStringLiteral("</w:hyperlink>")) +
        p(QStringLiteral("<w:sdt><w:sdtContent>") + field("DATE") + QStringLiteral("</w:sdtContent></w:sdt>")) +
        p(QStringLiteral("<w:fldSimple w:instr=\" SEQ 表 \">") + field("STYLEREF 1") + QStringLiteral("</w:fldSimple>")) +
        p(QStringLiteral("<w:ins w:id=\"1\" w:author=\"a\"><w:smartTag w:element=\"x\">") + field("NUMPAGES") +
          QStringLiteral("</w:smartTag></w:ins>")) +
        p(QStringLiteral("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> TOC </w:instrText></w:r>"
                         "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>目录项</w:t></w:r>")) +
        p(QStringLiteral("<w:r><w:t>续</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>")) +
        QStringLiteral("<w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid><w:tr><w:tc>") + p(field("SEQ 图")) +
        QStringLiteral("</w:tc></w:tr></w:tbl><w:sdt><w:sdtContent>") + p(field("AUTHOR")) +
        QStringLiteral("</w:sdtContent></w:sdt>") + para("结论。");
    // Builds a fresh document on each call, which marked_both_ways needs for its two copies.
    const auto open = [&] { return open_body(body); };
    const auto [whole, read] = marked_both_ways(open);
    EXPECT_EQ(read, whole);
    // Equal output would also result if both ways missed the same field, so this part counts the
    // begin characters and checks that they are marked.
    auto doc = open();
    TocFormatter::mark_fields_for_update(*doc, nullptr);
    std::size_t begins = 0;
    for (xmlNode* f : xml::descendants(doc->body(), "fldChar")) {
        if (xml::attr_or(f, "fldCharType") != QLatin1String("begin")) continue;
        ++begins;
        EXPECT_EQ(xml::attr_or(f, "dirty"), QStringLiteral("true"));
    }
    // The eight are PAGE, PAGEREF, DATE, STYLEREF, NUMPAGES, TOC, SEQ in the table and AUTHOR in
    // the content control. The simple field around STYLEREF has no field characters and is not
    // counted.
    EXPECT_EQ(begins, 8u);

    // A field written into a paragraph the reading found none in: the reading is no
    // longer current, and the field is marked all the same.
    const auto [whole_added, read_added] = marked_both_ways(open, [](docx::Document& d) {
        // Position 2 is the paragraph "正文。", which had no field when the reading was taken.
        // Trusting the reading here would leave the new field unmarked.
        docx::Paragraph plain = d.paragraphs()[2];
        docx::field::add_field(plain, QStringLiteral("PAGE"), QStringLiteral("1"));
    });
    EXPECT_EQ(read_added, whole_added);
    // Guards the comparison above: if the field had not been added, both results would equal the
    // unchanged document and the test would prove nothing.
    EXPECT_NE(read_added, whole);
    // A run holding a field moved there from another paragraph: the same.
    const auto [whole_moved, read_moved] = marked_both_ways(open, [](docx::Document& d) {
        // The first run of paragraph 1 holds the begin character, the one that carries the mark.
        // After the move it stands in a paragraph the reading knows as free of fields.
        xmlNode* from = d.paragraphs()[1].element();
        xml::append_node(d.paragraphs()[2].element(), xml::child(from, "r"));
    });
    EXPECT_EQ(read_moved, whole_moved);
}

TEST(TocFieldUpdate, AReadingMarksWhatASearchMarksInRealDocuments) {
    const QStringList files = testsupport::corpus_files();
    if (files.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    // The file is opened twice inside marked_both_ways, once for each way, and is not written to.
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const auto [whole, read] = marked_both_ways([&] { return docx::Document::open(file); });
        EXPECT_EQ(read, whole);
    }
}

// ---- real documents ----------------------------------------------------------------------

// Each paragraph's text; for the recognised contents, its entry text and page number.
struct Snapshot {
    // The entries are keyed by paragraph position, which is valid for a second snapshot only while
    // the number of paragraphs stays the same.
    QStringList texts;
    std::map<int, std::pair<QString, QString>> entries;
    std::map<QString, QByteArray> media;
    QStringList fields;
};

// `items` is passed in instead of being worked out here, so that the snapshots before and after
// formatting split the same paragraphs even if recognition would now answer differently.
Snapshot snapshot(docx::Document& doc, const std::vector<std::pair<Kind, int>>& items) {
    Snapshot s;
    s.texts = testsupport::paragraph_texts(doc);
    for (const auto& [kind, index] : items)
        if (kind == Kind::ENTRY) s.entries[index] = _split_entry_page(s.texts[index]);
    s.media = testsupport::media_parts(doc);
    s.fields = field_sequence(doc.body());
    return s;
}

TEST(TocCorpus, PanelDefaultsLeaveValidDocumentsWithTheirTextMediaAndFields) {
    const QStringList files = testsupport::corpus_files();
    if (files.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    testsupport::for_each_document(files, [](const QString& in, const QString& out) {
        auto doc = docx::Document::open(in);
        // Recognition has to run before formatting; its result is used for both snapshots.
        const auto items = recognised(*doc);
        const Snapshot before = snapshot(*doc, items);
        TocFormatter::format_document(*doc, TocConfig{});
        TocFormatter::mark_fields_for_update(*doc);
        // The second snapshot is read from the saved file, not from the tree in memory, so text or
        // media lost in writing would be noticed as well.
        auto saved = testsupport::save_and_validate(*doc, out, in);
        const Snapshot after = snapshot(*saved, items);
        // An ASSERT, because the loop below pairs paragraphs by position and would compare
        // unrelated ones, or read past the end, if the numbers differed.
        ASSERT_EQ(after.texts.size(), before.texts.size());
        for (qsizetype i = 0; i < before.texts.size(); ++i) {
            const auto entry = before.entries.find(static_cast<int>(i));
            // Paragraphs that are not entries must keep their text exactly. For entries the
            // separator may change, so the split parts are compared instead: "结论......9" and "结论",
            // tab, "9" both give "结论" and "9".
            if (entry == before.entries.end()) {
                EXPECT_EQ(after.texts[i], before.texts[i]) << i;
                continue;
            }
            // An entry keeps its text and page number, with one tab between them.
            const auto [text, page] = after.entries.at(static_cast<int>(i));
            EXPECT_EQ(text, entry->second.first) << i;
            if (!entry->second.second.isEmpty()) {
                EXPECT_EQ(page, entry->second.second) << i;
            }
            EXPECT_EQ(after.texts[i].count('\t'), 1) << i;
        }
        EXPECT_EQ(after.media, before.media);
        EXPECT_EQ(after.fields, before.fields);
        // Formatting may not unbalance fields that were balanced. A file whose fields were already
        // unbalanced is let through, as the sequence check above covers it.
        EXPECT_TRUE(fields_balanced(after.fields) || !fields_balanced(before.fields));
    });
}

TEST(TocCorpus, GeneratedThesisHandTypedContentsGetsLeaderTabs) {
    const QString path = testsupport::corpus_file(QStringLiteral("thesis-zh-generated.docx"));
    if (path.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    auto doc = docx::Document::open(path);
    const auto items = recognised(*doc);
    // An ASSERT, since the loop below reads items up to index 18.
    ASSERT_EQ(items.size(), 19u);  // the title and six chapters with two sections each
    EXPECT_EQ(items.front(), std::make_pair(Kind::TITLE, 6));
    for (int i = 1; i < 19; ++i) EXPECT_EQ(items[i], std::make_pair(Kind::ENTRY, 6 + i));

    EXPECT_EQ(TocFormatter::format_document(*doc, TocConfig{}), 19);
    const auto ps = doc->paragraphs();
    EXPECT_EQ(ps[6].alignment(), QStringLiteral("center"));
    EXPECT_EQ(ps[6].runs()[0].east_asia_font(), QStringLiteral("黑体"));
    int entry = 0;
    // The chapters start on pages 1, 4, 7 and so on: chapter 2 gives 3 × 2 − 2 = 4, and its two
    // sections show the same page. For c = 2 and s = 1 the line is "2.1 小节标题21".
    for (int c = 1; c <= 6; ++c) {
        const QString page = QString::number(3 * c - 2);
        QStringList lines{QStringLiteral("第%1章 研究内容%1").arg(c)};
        for (int s = 1; s <= 2; ++s) lines << QStringLiteral("%1.%2 小节标题%1%2").arg(c).arg(s);
        for (const QString& line : lines) {
            // `entry` runs on over the chapters, so the 18 lines are read from positions 7 to 24,
            // straight after the title at 6.
            const docx::Paragraph p = ps[7 + entry++];
            EXPECT_EQ(shown_runs(p), (QStringList{line, "\t", page}));
            EXPECT_EQ(own_tabs(p), QStringList{"8957 right dot"});
        }
    }
}

// The template's title reads "目  录" (two spaces); its table-of-contents field is
// formatted with the structure of the field and its hyperlinks kept.
TEST(TocCorpus, TemplateFieldStaysBalancedAndShowsEachEntryOnce) {
    const QString path = testsupport::corpus_file(QStringLiteral("thesis-template-zh.docx"));
    if (path.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    auto doc = docx::Document::open(path);
    // Its lists of figures and tables ("图1-1 设置标题样式 2", set in "toc 1") are no
    // entries of the contents: they keep their look.
    std::vector<std::pair<Kind, int>> items;
    // recognised() goes by style and still lists the figure and table lines as entries. They are
    // set apart here by their text, the character 图 or 表 followed by a digit, so that the
    // expectations can treat them differently.
    std::vector<int> figure_lines;
    const QStringList texts = testsupport::paragraph_texts(*doc);
    static const QRegularExpression figure_line(QStringLiteral("^[图表]\\d"));
    for (const auto& item : recognised(*doc)) {
        if (item.first == Kind::ENTRY && figure_line.match(texts[item.second]).hasMatch()) figure_lines.push_back(item.second);
        else items.push_back(item);
    }
    // The lower bounds make sure that the file still holds both kinds of line; with an empty list
    // the loops below would pass without checking anything.
    ASSERT_GT(items.size(), 30u);
    ASSERT_GE(figure_lines.size(), 8u);
    // Taken before formatting, in the order of figure_lines, so that index k below finds the
    // matching line.
    QStringList figure_xml;
    for (int i : figure_lines) figure_xml << xml::serialize(doc->paragraphs()[static_cast<std::size_t>(i)].element());
    const Snapshot before = snapshot(*doc, items);
    const int links_before = static_cast<int>(xml::descendants(doc->body(), "hyperlink").size());
    // Balance is required beforehand, so that the equal sequence after saving also means balanced
    // fields.
    ASSERT_TRUE(fields_balanced(before.fields));

    // The count is the title and the true entries only; were the figure lines formatted too, it
    // would be larger by their number.
    EXPECT_EQ(TocFormatter::format_document(*doc, TocConfig{}), static_cast<int>(items.size()));
    TocFormatter::mark_fields_for_update(*doc);
    QTemporaryDir dir;
    auto saved = testsupport::save_and_validate(*doc, dir.filePath(QStringLiteral("template.docx")), path);
    EXPECT_EQ(field_sequence(saved->body()), before.fields);
    EXPECT_EQ(static_cast<int>(xml::descendants(saved->body(), "hyperlink").size()), links_before);
    const auto ps = saved->paragraphs();
    // The positions come from the document before formatting and are used on the saved one, which
    // works because formatting adds and removes no paragraphs.
    for (const auto& [index, parts] : before.entries) {
        const auto& [text, page] = parts;
        EXPECT_EQ(shown_runs(ps[index]), (QStringList{text, "\t", page})) << index;
        EXPECT_EQ(pageref_results(ps[index]), QStringList{page}) << index;
        EXPECT_EQ(own_tabs(ps[index]), QStringList{"8957 right dot"}) << index;
    }
    for (std::size_t k = 0; k < figure_lines.size(); ++k) {
        // Only the page field is marked for update.
        QString xml_after = xml::serialize(ps[static_cast<std::size_t>(figure_lines[k])].element());
        // The mark is taken out of the text by its serialised form, leading blank included, since
        // the XML kept earlier has no such attribute.
        xml_after.remove(QStringLiteral(" w:dirty=\"true\""));
        EXPECT_EQ(xml_after, figure_xml[k]) << figure_lines[k];
    }
    EXPECT_EQ(xml::child_val(saved->settings(), "updateFields"), QStringLiteral("true"));
}

TEST(TocCorpus, PandocFieldInAContentControlIsFoundAndKept) {
    const QString path = testsupport::corpus_file(QStringLiteral("thesis-zh-pandoc.docx"));
    if (path.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    auto doc = docx::Document::open(path);
    EXPECT_TRUE(_document_has_field(*doc, QStringLiteral("TOC")));
    const QStringList before = field_sequence(doc->body());
    // Checked first so that the unchanged sequence after marking stands for a balanced one.
    ASSERT_TRUE(fields_balanced(before));
    // Its only title, "Table of Contents", is no title of a contents.
    EXPECT_EQ(TocFormatter::format_document(*doc, TocConfig{}), 0);
    TocFormatter::mark_fields_for_update(*doc);
    EXPECT_EQ(field_sequence(doc->body()), before);
    // Covers the fields inside the content control too, as the search goes through the whole body
    // and not only its top-level paragraphs.
    for (xmlNode* f : xml::descendants(doc->body(), "fldChar")) {
        if (xml::attr_or(f, "fldCharType") == QLatin1String("begin")) {
            EXPECT_EQ(xml::attr(f, "dirty"), QStringLiteral("true"));
        }
    }
}

}  // namespace
