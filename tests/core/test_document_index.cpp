// The document index: one role per paragraph, conflicts decided one way.
#include "core/document_index.h"
#include "core/document_cleaner.h"
#include "core/pipeline.h"
#include "docx/docx_fixture.h"
#include "docx/errors.h"
#include "docx/namespaces.h"
#include "docx/run_content.h"
#include "docx/xml.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

using core::CoverSlot;
using core::DocumentIndex;
using core::HeadingSource;
using core::Role;

namespace {

// The properties element is written only when a style or extra properties are given. text is
// escaped, while extra_ppr and extra_run go in as raw XML and must be well formed. extra_run comes
// before w:t, so a w:rPr passed there is the run's first child, where WordprocessingML requires
// it.
QString para(const QString& text, const QString& style = {}, const QString& extra_ppr = {}, const QString& extra_run = {}) {
    QString ppr;
    if (!style.isEmpty() || !extra_ppr.isEmpty())
        ppr = QStringLiteral("<w:pPr>") + (style.isEmpty() ? QString() : QStringLiteral("<w:pStyle w:val=\"%1\"/>").arg(style)) +
              extra_ppr + QStringLiteral("</w:pPr>");
    // The three-argument form of arg fills all the places in one pass, so a "%1" inside the text
    // itself is not taken for a place to fill.
    return QStringLiteral("<w:p>%1<w:r>%2<w:t xml:space=\"preserve\">%3</w:t></w:r></w:p>").arg(ppr, extra_run, text.toHtmlEscaped());
}

// The break sits in a paragraph of its own, so it takes an index of its own in the bodies below.
// Leaving one out shifts all the expected positions after it.
QString page_break() { return QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>"); }

// Comparing roles as words lets a failed expectation print "heading" against "body" instead of two
// bare enum values.
const char* role_name(Role r) {
    switch (r) {
    case Role::BLANK: return "blank";
    case Role::COVER_LINE: return "cover";
    case Role::TOC_TITLE: return "toc-title";
    case Role::TOC_ENTRY: return "toc-entry";
    case Role::MATTER_TITLE: return "matter";
    case Role::HEADING: return "heading";
    case Role::CAPTION: return "caption";
    case Role::REFERENCE: return "reference";
    case Role::LIST_ITEM: return "list";
    case Role::BODY: return "body";
    case Role::OTHER: return "other";
    }
    // Reached only for a value the switch does not name. Without a default label, compilers that
    // check switches over enums can warn when a new role has no case here.
    return "?";
}

// A thesis with the conflicts a formatter meets: a hand-typed contents whose lines look
// like headings, captions that look like body text and the reverse, numbered references
// that look like headings, an abstract title in a heading style.
QString conflict_thesis() {
    // The numbers at the line ends are paragraph indexes, and the tests refer to them. The first
    // four paragraphs are 0 to 3 and the page break is 4. The table after paragraph 18 takes no
    // index, because its only paragraph lies in a cell, so the next top-level paragraph is 19.
    // Inserting a paragraph means renumbering the cases in the test that uses this body.
    return para(QStringLiteral("某某大学")) + para(QStringLiteral("本科毕业论文")) +
           para(QStringLiteral("学号：2021001")) + para(QStringLiteral("2024年6月")) + page_break() +
           para(QStringLiteral("摘  要"), QStringLiteral("Heading1")) +                         // 5
           para(QStringLiteral("本文研究文档排版。")) +                                          // 6
           para(QStringLiteral("目录")) +                                                        // 7
           para(QStringLiteral("第1章 绪论......1")) +                                           // 8
           para(QStringLiteral("1.1 背景......1")) +                                             // 9
           para(QStringLiteral("第2章 方法......3")) +                                           // 10
           page_break() +                                                                        // 11
           para(QStringLiteral("第1章 绪论")) +                                                  // 12
           para(QStringLiteral("1.1 背景")) +                                                    // 13
           para(QStringLiteral("1. 数据采集：从传感器读取原始数据")) +                           // 14
           para(QStringLiteral("图中可以看出，误差随时间下降。")) +                              // 15
           para(QStringLiteral("图 系统结构"), {}, {}, QStringLiteral("<w:drawing/>")) +         // 16
           para(QStringLiteral("表明结果可信")) +                                                // 17
           para(QStringLiteral("表2-1 参数")) + QStringLiteral("<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>") +  // 18
           para(QStringLiteral("参考文献")) +                                                    // 19
           para(QStringLiteral("1. 张三. 文档排版[J]. 计算机学报, 2020.")) +                     // 20
           para(QStringLiteral("[2] Li Si. Layout")) +                                           // 21
           para(QStringLiteral("附录A 程序清单")) +                                              // 22
           para(QStringLiteral("图1 流程"), {}, {}, QStringLiteral("<w:drawing/>"));             // 23
}

}  // namespace

// One body holds all the conflicts at once, because many roles depend on the neighbours: "第1章 绪论"
// is a contents entry at 8 with its dots and page number, and a heading at 12 after the contents
// has ended.
TEST(DocumentIndex, GivesEachParagraphOneRoleAndDecidesConflicts) {
    docxtest::Fixture f(conflict_thesis());
    const DocumentIndex index(*f.doc);
    struct Case {
        int at;
        Role role;
        int level;
    };
    // A level is expected only for headings and contents entries: 1 for a "第1章" line and 2 for a
    // "1.1" line. The other roles must report 0. Index 3 has no row here but is covered by its
    // cover slot further down.
    const Case cases[] = {
        {0, Role::COVER_LINE, 0},  {2, Role::COVER_LINE, 0}, {4, Role::BLANK, 0},
        {5, Role::MATTER_TITLE, 0},  // 摘要 in a heading style is front matter, not a chapter
        {6, Role::BODY, 0},          {7, Role::TOC_TITLE, 0},
        {8, Role::TOC_ENTRY, 1},     // a contents line that looks like a heading
        {9, Role::TOC_ENTRY, 2},     {10, Role::TOC_ENTRY, 1},
        {12, Role::HEADING, 1},      {13, Role::HEADING, 2},
        {14, Role::BODY, 0},         // a numbered sentence is no heading
        {15, Role::BODY, 0},         // "图中…" is body text
        {16, Role::CAPTION, 0},      // a label and white space is a caption
        {17, Role::BODY, 0},         // "表明…" is body text
        {18, Role::CAPTION, 0},      {19, Role::MATTER_TITLE, 0},
        {20, Role::REFERENCE, 0},    // a numbered reference is no heading
        {21, Role::REFERENCE, 0},    {22, Role::MATTER_TITLE, 0},
        {23, Role::CAPTION, 0},
    };
    for (const Case& c : cases) {
        // The paragraph's own text goes into the trace, since an index alone says little when a
        // row fails.
        SCOPED_TRACE(index[static_cast<size_t>(c.at)].text.toStdString());
        EXPECT_STREQ(role_name(index[static_cast<size_t>(c.at)].role), role_name(c.role)) << "paragraph " << c.at;
        EXPECT_EQ(index[static_cast<size_t>(c.at)].level, c.level) << "paragraph " << c.at;
    }
    EXPECT_EQ(index.cover_end(), 5);
    // The contents line at 8 carries the same chapter title, so 12 also shows that contents
    // entries are passed over when the first chapter is looked for.
    EXPECT_EQ(index.first_chapter(), 12);
    EXPECT_TRUE(index.has_front_matter());
    // "学号：2021001" is a label with a value after the colon, which makes it a field. The school's
    // name has no such form and counts as a title line, and "2024年6月" is recognised as a date.
    EXPECT_EQ(index[2].cover_slot, CoverSlot::FIELD);
    EXPECT_EQ(index[0].cover_slot, CoverSlot::TITLE);
    EXPECT_EQ(index[3].cover_slot, CoverSlot::DATE);
    // Chapters for caption numbers: 第1章 is chapter 1, the appendix is chapter A.
    EXPECT_EQ(index[18].chapter, QStringLiteral("1"));
    EXPECT_EQ(index[23].chapter, QStringLiteral("A"));
    EXPECT_EQ(index[16].caption_kind, QStringLiteral("图"));
    // The typed number is kept as it was written. This caption stands under 第1章, so its chapter is
    // "1" although its text says "2-1". The two values are separate, and one must not be derived
    // from the other.
    EXPECT_EQ(index[18].caption_number, QStringLiteral("2-1"));
}

// The rows vary the opening of a document one feature at a time against the first row, which has
// short lines, a page break and then a chapter. The row without a break uses the same two lines,
// so the break alone makes the difference there.
TEST(DocumentIndex, FirstPageIsACoverOnlyWhenItReadsLikeOne) {
    struct Case {
        const char* name;
        QString body;
        bool cover;
    };
    const Case cases[] = {
        {"short lines then a page break", para("论文题目") + para("张三") + page_break() + para("第一章 绪论"), true},
        {"a chapter on the first page", para("第一章 总则") + para("第一条 为了规范管理。") + page_break(), false},
        {"a body sentence on the first page",
         para("标题") + para("本规定适用于全校研究生的学位论文写作与审查工作。") + page_break(), false},
        {"a contents on the first page", para("目录") + para("第1章 绪论......1") + page_break(), false},
        {"no page break at all", para("论文题目") + para("张三"), false},
        {"a heading style on the first page", para("引言", "Heading1") + page_break(), false},
    };
    for (const Case& c : cases) {
        docxtest::Fixture f(c.body);
        const DocumentIndex index(*f.doc);
        EXPECT_EQ(index.has_cover(), c.cover) << c.name;
        // A false has_cover is not enough: a single paragraph still marked as a cover line would
        // be treated as cover by code that looks at roles, so the roles are checked one by one.
        if (!c.cover) {
            for (const auto& item : index.paragraphs()) EXPECT_NE(item.role, Role::COVER_LINE) << c.name;
        }
    }
}

// One title line stands before the first chapter, so first_chapter is 1 and not 0. That alone must
// not count as front matter, so code cannot use "first_chapter above 0" in place of
// has_front_matter.
TEST(DocumentIndex, ReportsWithoutFrontMatterWhenTheBodyFollowsTheTitle) {
    docxtest::Fixture f(para("管理规定") + para("第一章 总则") + para("第一条 为规范管理，制定本规定。") +
                        para("第二章 附则"));
    const DocumentIndex index(*f.doc);
    EXPECT_FALSE(index.has_cover());
    EXPECT_EQ(index.first_chapter(), 1);
    EXPECT_FALSE(index.has_front_matter());
}

// A template writes how its titles look beside them: "ABSTRACT(三号新罗马)" in a heading
// style is the abstract's title, not the first chapter, which follows it.
TEST(DocumentIndex, AMatterTitleWithANoteOnItsLookIsNoChapter) {
    struct Case {
        const char* text;
        bool matter;
    };
    // The bracketed note is ignored only when what stands before it is a matter title by itself.
    // "摘要与展望" merely starts with one, "第一章 绪论" is a chapter, and "(三号新罗马)" has nothing in front of
    // the note, so these three are refused.
    const std::vector<Case> cases = {
        {"ABSTRACT(三号新罗马)", true}, {"摘  要（小二号黑体）", true}, {"致谢(宋体)", true},
        {"摘要与展望（第一部分）", false}, {"第一章 绪论（黑体三号）", false}, {"(三号新罗马)", false},
    };
    // The text rule is tried alone first, without a document, so that a failure here can be told
    // from one in the reading of the whole body below.
    for (const Case& c : cases) {
        EXPECT_EQ(DocumentIndex::is_matter_title(QString::fromUtf8(c.text)), c.matter) << c.text;
    }
    // Paragraphs 0 and 3 share the Heading1 style and both carry a note, so only the words can
    // separate them. The body sentence is 1 and the page break 2, which puts the first chapter at
    // 3.
    docxtest::Fixture f(para("ABSTRACT(三号新罗马)", "Heading1") + para("This thesis studies typesetting.") +
                        page_break() + para("第一章 绪论（黑体三号）", "Heading1") + para("正文。"));
    const DocumentIndex index(*f.doc);
    EXPECT_EQ(index[0].role, Role::MATTER_TITLE);
    EXPECT_EQ(index.first_chapter(), 3);
    EXPECT_TRUE(index.has_front_matter());
}

TEST(DocumentIndex, CaptionStylesAndAutomaticChapterNumbersComeFromTheStyles) {
    // A heading style with automatic numbering makes chapters 1, 2; captions in their own
    // styles are captions without a typed number.
    const QByteArray styles = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>
<w:style w:type="paragraph" w:styleId="H1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:pPr><w:numPr><w:numId w:val="1"/></w:numPr><w:outlineLvl w:val="0"/></w:pPr></w:style>
<w:style w:type="paragraph" w:styleId="Fig"><w:name w:val="图片标签"/><w:basedOn w:val="Normal"/></w:style>
</w:styles>)";
    // None of the four texts holds a number or a label such as 图. Whatever the index reports about
    // numbering and captions therefore has to come from the styles passed in here.
    docxtest::Fixture f(para("模板简介", "H1") + para("设置标题样式", "Fig") + para("其他问题", "H1") +
                            para("插入图片", "Fig"),
                        {{QStringLiteral("word/styles.xml"), styles}});
    const DocumentIndex index(*f.doc);
    EXPECT_EQ(index[0].role, Role::HEADING);
    // The paragraph has no w:numPr of its own. It counts as numbered because its style H1 carries
    // one.
    EXPECT_TRUE(index[0].numbered);
    EXPECT_EQ(index[1].role, Role::CAPTION);
    // The kind comes from the style's name "图片标签", as the text "设置标题样式" contains no 图.
    EXPECT_EQ(index[1].caption_kind, QStringLiteral("图"));
    EXPECT_TRUE(index[1].caption_number.isEmpty());
    // The chapter is counted from the automatically numbered headings: the first caption follows
    // one of them and the second follows two, which gives "1" and "2".
    EXPECT_EQ(index[1].chapter, QStringLiteral("1"));
    EXPECT_EQ(index[3].chapter, QStringLiteral("2"));
}

// w:sz counts half-points, so the sizes in these styles and runs read 24 as 12 pt, 28 as 14 pt, 36
// as 18 pt and 44 as 22 pt.
TEST(DocumentIndex, TypeMuchLargerThanTheBodysIsNotSurelyBodyText) {
    // Body text is set in 12 pt; a line in a style of its own at 18 pt is a title or a
    // slogan, not body text, and keeps its role outside the body. A large size that the
    // whole body shares, or one only a little larger, is body text.
    const QByteArray styles = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">
<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="24"/></w:rPr></w:rPrDefault></w:docDefaults>
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>
<w:style w:type="paragraph" w:styleId="Large"><w:name w:val="Large Size"/><w:basedOn w:val="Normal"/><w:rPr><w:sz w:val="36"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Bit"><w:name w:val="A Bit Larger"/><w:basedOn w:val="Normal"/><w:rPr><w:sz w:val="28"/></w:rPr></w:style>
</w:styles>)";
    const QString sentence = QStringLiteral("这是一段正文，说明本文的研究背景与意义，篇幅足够长。");
    // paragraph is the index whose role is checked. unsure is the number of paragraphs in the
    // whole body that the index declines to call body text, so it also catches a wrong decision
    // about the sentences around the one being checked.
    struct Case {
        const char* name;
        QString body;
        int paragraph;
        Role role;
        int unsure;
    };
    // Against a body of 12 pt, lines at 18 pt and 22 pt become OTHER, while one at 14 pt stays
    // BODY. In the last row all three paragraphs are 18 pt, so the short line is no larger than
    // its surroundings. The second row sets the size on the run, which shows that direct
    // formatting counts as much as a style.
    const Case cases[] = {
        {"a large style among body text",
         para(sentence) + para(QStringLiteral("Paragraph in Large Size style."), "Large") + para(sentence), 1, Role::OTHER, 1},
        {"large direct type among body text",
         para(sentence) + para(QStringLiteral("欢迎各位参加本次年会。"), {}, {}, "<w:rPr><w:sz w:val=\"44\"/></w:rPr>") +
             para(sentence),
         1, Role::OTHER, 1},
        {"a slightly larger style", para(sentence) + para(QStringLiteral("稍大一点的段落。"), "Bit") + para(sentence), 1,
         Role::BODY, 0},
        {"the whole body large", para(sentence, "Large") + para(sentence, "Large") + para(QStringLiteral("短句。"), "Large"), 2,
         Role::BODY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        docxtest::Fixture f(c.body, {{QStringLiteral("word/styles.xml"), styles}});
        const DocumentIndex index(*f.doc);
        EXPECT_EQ(index[static_cast<std::size_t>(c.paragraph)].role, c.role);
        EXPECT_EQ(index.unsure_body(), c.unsure);
    }
}

// The expected values are facts about two particular corpus documents, such as a cover of 25
// paragraphs. Replacing either document means reading these values off again.
TEST(DocumentIndex, RealThesesReadAsATypesetterReadsThem) {
    auto generated = docxtest::Fixture::corpus(QStringLiteral("thesis-zh-generated.docx"));
    auto tmpl = docxtest::Fixture::corpus(QStringLiteral("thesis-template-zh.docx"));
    // Both documents are needed. When either is missing the test is reported as skipped, so a
    // checkout without the corpus does not fail.
    if (!generated || !tmpl) GTEST_SKIP() << "corpus not available";

    const DocumentIndex g(*generated->doc);
    EXPECT_TRUE(g.has_cover());
    EXPECT_TRUE(g.has_front_matter());
    // The index is used as a subscript on the next line, where a negative value cast to size_t
    // would become a huge position. The assertion stops the test before that.
    ASSERT_GE(g.first_chapter(), 0);
    EXPECT_EQ(g[static_cast<size_t>(g.first_chapter())].text, QStringLiteral("第1章 研究内容1"));
    // Abstracts and contents lie between the cover and the first chapter. A heading found there
    // would mean that an abstract title or a contents line was taken for a chapter.
    for (int i = g.cover_end(); i < g.first_chapter(); ++i)
        EXPECT_NE(g[static_cast<size_t>(i)].role, Role::HEADING) << g[static_cast<size_t>(i)].text.toStdString();

    const DocumentIndex t(*tmpl->doc);
    // The first page, with its label：value lines (学校代码：10286) and a table, is the cover.
    EXPECT_EQ(t.cover_end(), 25);
    EXPECT_EQ(t[0].cover_slot, CoverSlot::FIELD);
    ASSERT_GE(t.first_chapter(), 0);
    EXPECT_EQ(t[static_cast<size_t>(t.first_chapter())].text, QStringLiteral("模板简介"));
    EXPECT_TRUE(t.has_front_matter());
    // The template is checked paragraph by paragraph through its style names and contents styles,
    // not by index, so these rules hold wherever in the document such lines stand.
    for (const auto& item : t.paragraphs()) {
        if (item.style_name == QStringLiteral("图片标签")) {
            EXPECT_EQ(item.role, Role::CAPTION) << item.text.toStdString();
        }
        // Contents lines are contents entries; the lines of its lists of figures and
        // tables, set in the same contents style, are not.
        if (item.toc_style) {
            // The lines of the three lists share one style, so the test separates them by their
            // first characters. The prefixes cover the labels in this template only: a figure
            // numbered from 图3 would need another one.
            const bool lists_a_caption = item.text.startsWith(QStringLiteral("图1")) ||
                                         item.text.startsWith(QStringLiteral("图2")) ||
                                         item.text.startsWith(QStringLiteral("表1"));
            EXPECT_EQ(item.role, lists_a_caption ? Role::OTHER : Role::TOC_ENTRY) << item.text.toStdString();
        }
    }
}

// ---- the index kept across the cleaner ------------------------------------------------

namespace {

// Each w:p here has neither runs nor properties, the plainest blank paragraph the cleaner can
// meet. The count matters to the callers, since some bodies depend on how far the blank lines push
// a page break down.
QString blanks(int n) {
    QString out;
    for (int i = 0; i < n; ++i) out += QStringLiteral("<w:p/>");
    return out;
}

// Reads `body`, cleans it with the index, lets the index follow, and compares the kept
// index with a new reading. Returns whether the index could follow.
bool clean_and_follow(const QString& body, bool preserve_chapter_breaks, const char* what) {
    // The steps have a fixed order. The index is read before cleaning, the cleaner works from that
    // index, and the index is then told what was removed and trimmed. Only after that can it be
    // compared with a fresh reading of the cleaned document.
    docxtest::Fixture f(body);
    DocumentIndex index(*f.doc);
    const core::CleanResult cleaned = core::clean_document_spacing(*f.doc, index, preserve_chapter_breaks);
    // The index stays current exactly when no paragraph was removed. Trimming spaces alone does
    // not make it out of date by this check, which is why the trimmed paragraphs have to be handed
    // to follow_cleaning as well.
    EXPECT_EQ(index.is_current(*f.doc), cleaned.removed.empty()) << what << ": removing paragraphs changes the body's version";
    // A false result means that the removals could change how the body is read. The kept index is
    // then not compared or used further, and a caller in this position has to build a new one.
    const bool kept = index.follow_cleaning(*f.doc, cleaned.removed, cleaned.trimmed);
    if (kept) {
        EXPECT_TRUE(index.is_current(*f.doc)) << what;
        // A new index is built from the cleaned document and the two are compared. The differences
        // come back as readable strings, so a failure names what has drifted instead of only
        // saying that something did.
        const QStringList differences = index.differences(DocumentIndex(*f.doc));
        EXPECT_TRUE(differences.isEmpty()) << what << ": " << differences.join(QStringLiteral("; ")).toStdString();
    }
    return kept;
}

}  // namespace

// Both answers are tested. Following when it should not would leave wrong roles in place, and
// refusing when it could follow would cost a second reading of the document.
TEST(DocumentIndexAcrossCleaner, AKeptIndexIsWhatANewReadingGives) {
    // Each body loses paragraphs to the cleaner. Where the index says it can follow, the
    // kept index must equal a new reading; where the removals may change what a new
    // reading finds (a cover, a contents, headings ranked by size), it must say it cannot.
    struct Case {
        const char* what;
        QString body;
        // preserve is handed to the cleaner as its choice about page breaks before chapters.
        // follows is whether the index must be able to carry on after the cleaning.
        bool preserve;
        bool follows;
    };
    // The two blank lines inside the cover give a cleaning something to act on before cover_end,
    // so a kept index has to move that boundary and not only the paragraphs behind it.
    const QString cover = para(QStringLiteral("某某大学")) + blanks(2) + para(QStringLiteral("本科毕业论文")) +
                          para(QStringLiteral("2024年6月")) + page_break();
    // This body mixes the things a cleaning can touch: blank lines, ideographic spaces at a line's
    // start, spaces at both ends and two page breaks in a row. The paragraph with only an em space
    // is a counterexample, because that character does not count as blank and the paragraph has to
    // stay.
    const QString chapter = para(QStringLiteral("第1章 绪论")) + blanks(2) + para(QStringLiteral("\u3000\u3000正文开头缩进。")) +
                            para(QStringLiteral("  两边有空格  ")) + para(QStringLiteral("图1-1 结构")) + page_break() +
                            page_break() + para(QStringLiteral("第2章 方法")) + para(QStringLiteral("\u2003")) +
                            para(QStringLiteral("正文。"));
    // The title and 35 entries make a contents of 36 paragraphs, long enough to show that the page
    // break after it is still judged correctly at that distance.
    QString long_toc = para(QStringLiteral("目录"));
    for (int i = 1; i <= 35; ++i) long_toc += para(QStringLiteral("%1.1 小节......%1").arg(i));
    // The four large lines are set in 16 pt (w:sz 32) and have neither a heading style nor a typed
    // number, so only their size can rank them as headings.
    QString sized;
    for (int i = 0; i < 4; ++i)
        sized += para(QStringLiteral("\u3000\u3000大字%1").arg(i), {}, {}, QStringLiteral("<w:rPr><w:sz w:val=\"32\"/></w:rPr>")) +
                 blanks(1) + para(QStringLiteral("正文内容"));
    // In the row about a cover brought within reach, the page break stands at index 62, after two
    // lines and sixty blanks. With the blanks gone it stands at index 2, and the same two lines
    // now read as a cover. The kept index was built without one, so it has to refuse.
    const std::vector<Case> cases = {
        {"a thesis: blank lines, trimmed edges, a break that makes an empty page", cover + chapter, true, true},
        {"chapter breaks removed on request", cover + chapter, false, true},
        {"no cover: blank lines at the top", blanks(5) + chapter, true, true},
        // Sixty blank lines keep the first page's break out of the cover's reach; once
        // they are gone a new reading finds a cover. (Before a chapter they would stay.)
        {"a cover brought within reach", para(QStringLiteral("某某大学")) + para(QStringLiteral("2024年6月")) + blanks(60) + page_break() +
                                             para(QStringLiteral("正文内容")),
         true, false},
        {"blank lines before the first chapter stay", para(QStringLiteral("某某大学")) + blanks(60) + page_break() + chapter,
         true, true},
        // Page breaks stay wherever they stand: the cover's own, a lone one after a
        // contents title that breaks the page itself, the one that opens a chapter.
        {"a cover and nothing after it", para(QStringLiteral("某某大学")) + para(QStringLiteral("2024年6月")) + page_break(),
         true, true},
        {"a contents title with its own break",
         para(QStringLiteral("正文")) + page_break() + QStringLiteral("<w:p><w:r><w:t>目录</w:t><w:br w:type=\"page\"/></w:r></w:p>") +
             page_break() + para(QStringLiteral("第1章 绪论......1")) + para(QStringLiteral("1.1 背景......1")) +
             para(QStringLiteral("第2章 方法......3")),
         true, true},
        {"a chapter break after a long contents", para(QStringLiteral("正文")) + page_break() + long_toc + page_break() +
                                                       para(QStringLiteral("第1章 绪论 1")) + para(QStringLiteral("正文。")),
         false, true},
        {"headings ranked by size, their indents trimmed", sized, true, false},
        {"nothing to clean", para(QStringLiteral("第1章 绪论")) + para(QStringLiteral("正文。")), true, true},
    };
    for (const Case& c : cases) EXPECT_EQ(clean_and_follow(c.body, c.preserve, c.what), c.follows) << c.what;
}

// wordless and kept_content answer different questions, and the cleaner needs both. The first says
// that there are no words and nothing that counts as text, the second that something other than
// text is present.
TEST(DocumentIndexAcrossCleaner, TheCleanerReadsBlanksAsBeforeFromTheIndex) {
    // The index keeps what the cleaner needs: blank is only space, tab, no-break space
    // and ideographic space (an em space or a line break is text), and words anywhere
    // inside or an underlined blank make a paragraph more than blank.
    struct Case {
        const char* what;
        QString paragraph;
        bool wordless;
        bool kept_content;
    };
    // An underlined blank is the odd row: it has only spaces and no kept content, yet it is not
    // wordless, because the line it draws is visible on the page. A field, a symbol and a section
    // break are wordless but hold content, and that alone keeps them.
    const std::vector<Case> cases = {
        {"empty", QStringLiteral("<w:p/>"), true, false},
        {"manual blanks", para(QStringLiteral(" \t\u00A0\u3000")), true, false},
        {"an em space", para(QStringLiteral("\u2003")), false, false},
        {"a line break", QStringLiteral("<w:p><w:r><w:br/></w:r></w:p>"), false, false},
        {"words in a content control",
         QStringLiteral("<w:p><w:sdt><w:sdtContent><w:r><w:t>字</w:t></w:r></w:sdtContent></w:sdt></w:p>"), false, false},
        {"an underlined fill-in line", para(QStringLiteral("   "), {}, {}, QStringLiteral("<w:rPr><w:u w:val=\"single\"/></w:rPr>")),
         false, false},
        {"a field", QStringLiteral("<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r></w:p>"), true, true},
        {"a symbol", QStringLiteral("<w:p><w:r><w:sym w:font=\"Wingdings\" w:char=\"F0FC\"/></w:r></w:p>"), true, true},
        {"a section break", QStringLiteral("<w:p><w:pPr><w:sectPr/></w:pPr></w:p>"), true, true},
    };
    for (const Case& c : cases) {
        // A second paragraph with real text follows the one being tested, so the count after
        // cleaning is 2 when the first stays and 1 when it goes. For "<w:p/>" it is 1, for the
        // field and for the em space it is 2, each for its own reason.
        docxtest::Fixture f(c.paragraph + para(QStringLiteral("正文")));
        const DocumentIndex index(*f.doc);
        EXPECT_EQ(index[0].wordless, c.wordless) << c.what;
        EXPECT_EQ(index[0].kept_content, c.kept_content) << c.what;
        core::clean_document_spacing(*f.doc, index, true);
        // A blank paragraph goes unless it holds content that is not text.
        EXPECT_EQ(f.doc->paragraphs().size(), c.wordless && !c.kept_content ? 1u : 2u) << c.what;
    }
}

// The bodies above are small and written for one rule each. Running the same comparison over whole
// documents covers combinations that nobody listed.
TEST(DocumentIndexAcrossCleaner, EveryRealDocumentKeepsOneIndexThroughThePipeline) {
    // Every engine on, over the corpus: the pipeline checks the index it keeps across the
    // cleaner against a new reading and fails the file on any difference.
    const QStringList files = testsupport::corpus_files();
    if (files.isEmpty()) GTEST_SKIP() << "no corpus";
    core::FormatJob job;
    // The two configurations are optional and empty by default. emplace fills them with default
    // settings, so the steps that depend on them have something to work with.
    job.body_range_config.emplace();
    job.body_style_config.emplace();
    job.apply_body_style = job.apply_header_footer = job.apply_toc = job.apply_cover = true;
    // The check is switched by a free function, not by a field of the job, so it applies to
    // pipeline runs in general. It is turned off again at the end so that later tests in the same
    // process run without it.
    core::check_kept_index(true);
    // The choice about chapter breaks changes which paragraphs the cleaner removes, so each file
    // goes through both. It is opened again each time, because run_steps changes the document in
    // memory.
    for (const bool preserve : {true, false}) {
        job.preserve_chapter_page_breaks = preserve;
        for (const QString& file : files) {
            auto doc = docx::Document::open(file);
            core::ProcessResult result;
            // A difference between the kept index and a new reading arrives as an exception.
            // Catching it here with the file's name lets the loop go on and report every file that
            // fails.
            EXPECT_NO_THROW(core::run_steps(*doc, job, result)) << file.toStdString();
        }
    }
    core::check_kept_index(false);
}

// The index reads each paragraph's text, marks and style in one look and remembers what
// each style makes of a paragraph; the single readings of docx::Paragraph are the plain
// way. On a table of awkward paragraphs, styles taking turns, both agree.
TEST(DocumentIndex, ReadsEachParagraphAsTheSingleReadingsDo) {
    // H1 is numbered, Chain takes its numbering from H1 through basedOn, and Off is based on H1
    // but sets numId to 0, which turns the numbering off. Cap has no base style, and Chars is a
    // character style that a paragraph cannot properly use.
    const QByteArray styles = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>
<w:style w:type="paragraph" w:styleId="H1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:pPr><w:numPr><w:numId w:val="1"/></w:numPr></w:pPr></w:style>
<w:style w:type="paragraph" w:styleId="Chain"><w:name w:val="Sub Heading"/><w:basedOn w:val="H1"/></w:style>
<w:style w:type="paragraph" w:styleId="Off"><w:name w:val="No List"/><w:basedOn w:val="H1"/><w:pPr><w:numPr><w:numId w:val="0"/></w:numPr></w:pPr></w:style>
<w:style w:type="paragraph" w:styleId="Cap"><w:name w:val="caption"/></w:style>
<w:style w:type="character" w:styleId="Chars"><w:name w:val="Char Style"/></w:style>
</w:styles>)";
    auto p = [](const QString& ppr, const QString& content) {
        return QStringLiteral("<w:p>") + ppr + content + QStringLiteral("</w:p>");
    };
    // more is placed after w:pStyle in the same w:pPr, so one row can join a style with direct
    // properties that override it.
    auto styled = [](const char* id, const QString& more = {}) {
        return QStringLiteral("<w:pPr><w:pStyle w:val=\"%1\"/>%2</w:pPr>").arg(QString::fromUtf8(id), more);
    };
    // The spaces at both ends are there on purpose: the index stores trimmed text, and a run
    // without them would not show whether it trims.
    const QString run = QStringLiteral("<w:r><w:t xml:space=\"preserve\"> 正文 text </w:t></w:r>");
    // The checks at the end of the test name rows by position, counted from 0, so new rows belong
    // near the end. The last row must stay a Chain paragraph, since its style id is taken apart
    // below.
    const QStringList body = {
        p({}, run),
        p(styled("H1"), run),
        p(styled("Chain"), run),
        p(styled("H1"), run),  // a style met before, after another
        p(styled("Off"), run),
        p(styled("H1", QStringLiteral("<w:numPr><w:numId w:val=\"0\"/></w:numPr>")), run),
        p(styled("H1", QStringLiteral("<w:numPr><w:ilvl w:val=\"1\"/></w:numPr>")), run),
        p(QStringLiteral("<w:pPr><w:numPr><w:numId w:val=\"3\"/></w:numPr></w:pPr>"), run),
        p(styled("Nope"), run),          // no such style
        p(styled("Chars"), run),         // a character style
        p(styled(""), run),              // an empty id
        p(QStringLiteral("<w:pPr><w:pStyle/></w:pPr>"), run),
        p(QStringLiteral("<w:pPr><w:pStyle w:val=\"Cap\"/><w:pStyle w:val=\"H1\"/></w:pPr>"), run),
        p(QStringLiteral("<w:pPr><w:pStyle w:val=\"Cap\"/></w:pPr><w:pPr><w:pStyle w:val=\"H1\"/><w:sectPr/></w:pPr>"), run),
        p(styled("Cap", QStringLiteral("<w:pageBreakBefore/>")), run),
        p(styled("Cap", QStringLiteral("<w:pageBreakBefore w:val=\"0\"/>")), run),
        p(QStringLiteral("<w:pPr><w:pageBreakBefore w:val=\"false\"/><w:pageBreakBefore/></w:pPr>"), run),
        p(styled("H1", QStringLiteral("<w:sectPr><w:pgSz w:w=\"11906\"/></w:sectPr>")), run),
        p({}, QStringLiteral("<w:hyperlink><w:r><w:t>链接</w:t></w:r><w:r><w:tab/><w:t>二</w:t></w:r></w:hyperlink>"
                             "<w:hyperlink><w:hyperlink><w:r><w:t>深</w:t></w:r></w:hyperlink></w:hyperlink>"
                             "<w:sdt><w:sdtContent><w:r><w:t>控件</w:t></w:r></w:sdtContent></w:sdt>"
                             "<w:smartTag><w:r><w:t>标记</w:t></w:r></w:smartTag><w:r><w:t>尾</w:t></w:r>")),
        p({}, QStringLiteral("<w:r><w:t>a</w:t><w:br/><w:t>b</w:t><w:br w:type=\"textWrapping\"/><w:cr/><w:t>c</w:t>"
                             "<w:br w:type=\"column\"/><w:noBreakHyphen/><w:softHyphen/><w:ptab/><w:delText>x</w:delText>"
                             "<w:t>d</w:t></w:r>")),
        p({}, QStringLiteral("<w:r><w:t>前</w:t><w:br w:type=\"page\"/><w:lastRenderedPageBreak/><w:t>后</w:t></w:r>")),
        p({}, QStringLiteral("<w:fldSimple w:instr=\"PAGE\"><w:r><w:t>3</w:t></w:r></w:fldSimple>")),
        p({}, QStringLiteral("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> TOC </w:instrText></w:r>"
                             "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>目录项</w:t></w:r>"
                             "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>")),
        p({}, QStringLiteral("<w:r><w:drawing/></w:r>")),
        p({}, QStringLiteral("<w:r><w:pict/><w:t>图</w:t></w:r><w:r><w:object/></w:r>")),
        p({}, QStringLiteral("<m:oMath xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"><m:r><m:t>x</m:t></m:r></m:oMath>")),
        p({}, QStringLiteral("<w:r><w:sym w:font=\"Symbol\" w:char=\"F0B7\"/><w:footnoteReference w:id=\"1\"/></w:r>"
                             "<w:r><w:endnoteReference w:id=\"1\"/><w:commentReference w:id=\"0\"/></w:r>")),
        p({}, QStringLiteral("<w:r><w:rPr><w:b/></w:rPr></w:r><w:r><w:t>   </w:t></w:r>")),
        p({}, {}),
        p(styled("Chain"), run),
    };
    docxtest::Fixture f(body.join(QString()), {{QStringLiteral("word/styles.xml"), styles}});
    // A style id that is not one plain text node: read the plain way.
    const std::vector<docx::Paragraph> paragraphs = f.doc->paragraphs();
    {
        // The last paragraph's attribute value is split into two text nodes, "Ch" and "ain", which
        // together still spell Chain. A reader that looks only at the first node would see "Ch", a
        // style that does not exist.
        xmlNode* style = docx::xml::child(paragraphs.back().ppr_if_any(), "pStyle");
        xmlAttr* val = style->properties;
        ASSERT_TRUE(val && val->children);
        xmlNodeSetContent(val->children, reinterpret_cast<const xmlChar*>("Ch"));
        // The second node is linked in by hand, because libxml2's xmlAddChild merges a text node
        // into the text already there and would undo the split. All of the links have to be set:
        // next, prev, parent and the attribute's last, as libxml2 follows them when it reads and
        // frees the tree.
        xmlNode* rest = xmlNewDocText(style->doc, reinterpret_cast<const xmlChar*>("ain"));
        val->children->next = rest;
        rest->prev = val->children;
        rest->parent = reinterpret_cast<xmlNode*>(val);
        val->last = rest;
    }
    // Reading a style's name can throw for some rows of the table. The test turns that into an
    // empty name, which is what the index is expected to store in its place.
    auto name = [](const docx::Paragraph& q) {
        try {
            return q.style_name();
        } catch (const docx::DocxError&) {
            return QString();
        }
    };
    // The names are looked for at any depth below the paragraph, and one match is enough.
    auto any = [](const docx::Paragraph& q, std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (docx::xml::has_descendant(q.element(), n)) return true;
        return false;
    };
    // The index is built only now, after the style id has been split, so that it has to read the
    // altered attribute.
    const DocumentIndex index(*f.doc);
    // The loop uses one position for both sequences, so a different count would compare unrelated
    // paragraphs or run past the end.
    ASSERT_EQ(index.size(), paragraphs.size());
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        const docx::Paragraph& q = paragraphs[i];
        const core::IndexedParagraph& item = index[i];
        SCOPED_TRACE(testing::Message() << "paragraph " << i);
        EXPECT_EQ(item.text, q.text().trimmed());
        EXPECT_EQ(item.style_name, name(q));
        EXPECT_EQ(item.numbered, q.has_effective_numbering());
        EXPECT_EQ(item.section_break, q.has_section_break());
        EXPECT_EQ(item.run_page_break, docx::breaks_page(q.element()));
        EXPECT_EQ(item.page_break, q.has_page_break());
        EXPECT_EQ(item.rendered_page_break, any(q, {"lastRenderedPageBreak"}));
        EXPECT_EQ(item.picture, q.has_drawing());
        EXPECT_EQ(item.field, any(q, {"fldChar", "fldSimple", "instrText"}));
        // The element belongs to the math namespace, so it is matched by namespace and name
        // together. Each visit overwrites math, so the callback returns false at the first match:
        // if the walk went on to the formula's children, they would set it back.
        bool math = false;
        docx::xml::walk(q.element(), [&](xmlNode* e) {
            math = docx::xml::is_ns(e, docx::ns::M, "oMath");
            return !math;
        });
        // The flag is a union: a formula, a section break, a drawing, a field, a symbol or a
        // reference to a note or comment is enough alone. Page breaks are not among them.
        EXPECT_EQ(item.kept_content, math || q.has_section_break() || q.has_drawing() ||
                                         any(q, {"fldChar", "fldSimple", "instrText", "sym", "footnoteReference",
                                                 "endnoteReference", "commentReference"}));
        EXPECT_EQ(item.heading_style, DocumentIndex::is_heading_style(item.style_name));
        EXPECT_EQ(item.caption_style, DocumentIndex::is_caption_style(item.style_name));
    }
    // What the table is meant to hold.
    EXPECT_EQ(index[1].style_name, QStringLiteral("Heading 1"));
    // Rows 2 to 6 fix the rules for numbering. It is inherited through basedOn (2), switched off
    // by numId 0 in the style (4) or in the paragraph itself (5), and kept when the paragraph
    // gives only a level (6), since numId then still comes from the style.
    EXPECT_TRUE(index[2].numbered);
    EXPECT_FALSE(index[4].numbered);
    EXPECT_FALSE(index[5].numbered);
    EXPECT_TRUE(index[6].numbered);
    // Row 12 has two w:pStyle elements, Cap and then H1, and the first one counts. The style is
    // stored as "caption" and read as "Caption", just as "heading 1" reads as "Heading 1".
    EXPECT_EQ(index[12].style_name, QStringLiteral("Caption"));
    EXPECT_FALSE(index[13].section_break);  // only the first w:pPr counts
    EXPECT_TRUE(index[17].section_break);
    // Text is taken from direct runs and from runs directly inside a hyperlink. The words in the
    // nested hyperlink, the content control and the smart tag are therefore absent, and the w:tab
    // becomes a tab character.
    EXPECT_EQ(index[18].text, QStringLiteral("链接\t二尾"));
    // The split style id must still lead to Chain, and through it to the numbering of H1.
    EXPECT_TRUE(index[paragraphs.size() - 1].numbered);
    EXPECT_EQ(index[paragraphs.size() - 1].style_name, QStringLiteral("Sub Heading"));
}

// ---- caption recognition ----------------------------------------------------------------

namespace {

// An empty w:drawing is enough to count as a picture, so no image part is needed in the package.
QString picture() { return QStringLiteral("<w:p><w:r><w:drawing/></w:r></w:p>"); }
// The cell holds text of its own, but its paragraph is not a top-level one and does not appear in
// the index, so a table adds nothing to the positions around it.
QString table() {
    return QStringLiteral("<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid>"
                          "<w:tr><w:tc><w:p><w:r><w:t>数据</w:t></w:r></w:p></w:tc></w:tr></w:tbl>");
}
QString blank() { return QStringLiteral("<w:p/>"); }

}  // namespace

// A typed caption is one only beside what it captions and only when it reads as a title;
// a caption style makes one wherever it stands; a list-of-figures line never is one.
TEST(DocumentIndex, RecognisesACaptionBesideWhatItCaptionsAndReadingAsATitle) {
    // before and after are raw body XML placed around the tested line, and text becomes a
    // paragraph in the given style. The last two flags default to false and are checked for each
    // row, so a row that leaves them out still demands that neither is set.
    struct Case {
        const char* name;
        QString before, text, after, style;
        bool caption;
        bool caption_like = false;
        bool continued = false;
    };
    const QString body = para(QStringLiteral("正文说明。"));
    // One blank line, or the English line of the same caption, may stand between a caption and its
    // object; two blank lines may not. A figure label needs a picture and a table label a table. A
    // title that fails only this is marked caption_like, while a sentence or a line from a list of
    // figures gets neither mark, even directly beside a picture.
    const std::vector<Case> cases{
        {"figure below its picture", picture(), "图2-1 系统结构", body, {}, true},
        {"figure above its picture", body, "图2-1 系统结构", picture(), {}, true},
        {"one blank between", picture() + blank(), "图2-1 系统结构", body, {}, true},
        {"two blanks between", picture() + blank() + blank(), "图2-1 系统结构", body, {}, false, true},
        {"figure beside text only", body, "图2-1 系统结构", body, {}, false, true},
        {"figure beside a table", table(), "图2-1 系统结构", body, {}, false, true},
        {"sentence with 是 and colon", picture(), "图3.5是TCP报文格式的内部结构：", body, {}, false},
        {"sentence with 中可以", picture(), "图3.5中可以看出误差下降", body, {}, false},
        {"sentence with 所示", picture(), "图3.5所示为系统结构", body, {}, false},
        {"title ending in a full stop", picture(), "图3.5 系统结构。", body, {}, false},
        {"table above its table", body, "表3-1 参数", table(), {}, true},
        {"table below its table", table(), "表3-1 参数", body, {}, true},
        {"table with its English line between", body, "表3-1 参数", para("Table 3-1 Parameters") + table(), {}, true},
        {"table beside a picture", picture(), "表3-1 参数", body, {}, false, true},
        {"table sentence 列出", body, "表3-1列出了各参数", table(), {}, false},
        {"continued table", table(), "续表3-1 参数", table(), {}, true, false, true},
        {"caption style beside nothing", body, "图2.3是一个例子", body, "Caption", true},
        {"list of figures line", picture(), "图2-1 系统结构……12", body, {}, false},
        {"list of figures line with a tab", picture(), "图2-1 系统结构\t12", body, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = docx::Document::open_bytes(
            testsupport::make_docx(c.before + para(c.text, c.style) + c.after), QStringLiteral("captions.docx"));
        const DocumentIndex index(*doc);
        // The position depends on what stands before the line: it is 3 after a picture and two
        // blanks, but 0 after a table, which adds no paragraph to the index. Searching by text
        // spares each row a number of its own.
        std::size_t at = 0;
        while (at < index.size() && index[at].text != QString(c.text).trimmed()) ++at;
        // When the text is not found, the search ends at index.size(), and the reads below would
        // be out of range.
        ASSERT_LT(at, index.size());
        EXPECT_EQ(index[at].role == Role::CAPTION, c.caption) << role_name(index[at].role);
        EXPECT_EQ(index[at].caption_like, c.caption_like);
        EXPECT_EQ(index[at].caption_continued, c.continued);
        // A caption-like line beside nothing is left alone: never body text.
        if (c.caption_like) {
            EXPECT_EQ(index[at].role, Role::OTHER);
        }
    }
}

// The English line of a bilingual caption belongs to the caption: the body step must not
// make it body text (justified, indented, its spacing taken). The same line away from a
// caption, or a sentence that starts like one, is body text as before.
TEST(DocumentIndex, TheEnglishLineOfACaptionIsNoBodyText) {
    // line repeats the text of the paragraph to check, so it must match the one in body exactly.
    // Otherwise the search runs off the end and the row fails.
    struct Case {
        const char* name;
        QString body;
        const char* line;
        Role role;
    };
    // The heading goes in front of each body, so the lines being tested stand inside a chapter and
    // not at the very start of the document.
    const QString chapter = para(QStringLiteral("第1章 绪论"), QStringLiteral("Heading1"));
    const QString body = para(QStringLiteral("正文说明如下。"));
    // In the last row a paragraph of body text stands between the caption and the line that starts
    // with "Figure 2". The opening word alone is therefore not enough: the line must follow a
    // caption to be its English half.
    const std::vector<Case> cases{
        {"under a figure caption", picture() + para(QStringLiteral("图1-1 系统结构")) +
                                        para(QStringLiteral("Fig.1-1 System structure")) + body,
         "Fig.1-1 System structure", Role::OTHER},
        {"above a table caption's table", body + para(QStringLiteral("表1-1 参数设置")) +
                                              para(QStringLiteral("Table 1-1 Parameters")) + table() + body,
         "Table 1-1 Parameters", Role::OTHER},
        {"in the body, far from a caption",
         picture() + para(QStringLiteral("图1-1 系统结构")) + body + para(QStringLiteral("Figure 2 shows the flow of data.")),
         "Figure 2 shows the flow of data.", Role::BODY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = docx::Document::open_bytes(testsupport::make_docx(chapter + c.body), QStringLiteral("english.docx"));
        const DocumentIndex index(*doc);
        std::size_t at = 0;
        while (at < index.size() && index[at].text != QString::fromUtf8(c.line)) ++at;
        ASSERT_LT(at, index.size());
        EXPECT_EQ(index[at].role, c.role) << role_name(index[at].role);
    }
}

TEST(DocumentIndex, ListsCaptionsInsideTextBoxesApart) {
    // Word writes a text box twice, as a drawing for newer readers under mc:Choice and as VML
    // under mc:Fallback, with the same caption in both. Inside the first copy the caption stands
    // below a picture, as a typed figure caption must.
    const QString box = QStringLiteral(
        "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><a:graphic><a:graphicData>"
        "<wps:wsp xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:txbx><w:txbxContent><w:p><w:r><w:drawing/></w:r></w:p>"
        "<w:p><w:r><w:t>图1-1 系统框图</w:t></w:r></w:p></w:txbxContent></wps:txbx></wps:wsp>"
        "</a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice><mc:Fallback><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:textbox>"
        "<w:txbxContent><w:p><w:r><w:t>图1-1 系统框图</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict>"
        "</mc:Fallback></mc:AlternateContent></w:r></w:p>");
    auto doc = docx::Document::open_bytes(testsupport::make_docx(para(QStringLiteral("正文。")) + box),
                                          QStringLiteral("box.docx"));
    const DocumentIndex index(*doc);
    const core::CaptionDetection captions = index.captions();
    // Captions in text boxes stay out of the total, so code that numbers or formats the ordinary
    // captions does not meet them there.
    EXPECT_EQ(captions.total(), 0);
    ASSERT_EQ(captions.in_text_boxes.size(), 1u);  // the fallback copy is not listed again
    EXPECT_EQ(captions.in_text_boxes[0].first, QStringLiteral("图"));
    // The index is that of the top-level paragraph holding the box: 0 is the body text, 1 the
    // paragraph with the drawing. The caption itself lies deeper and has no index of its own.
    EXPECT_EQ(captions.in_text_boxes[0].second.index, 1);
    EXPECT_EQ(captions.in_text_boxes[0].second.number, QStringLiteral("1-1"));
}
