// Real documents through the cleaner and the heading engine, in the batch order.
#include "core/document_cleaner.h"
#include "core/document_index.h"
#include "core/heading_formatter.h"
#include "docx/document.h"
#include "support/corpus_check.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace core;

// The set holds the space, the tab, the no-break space and the ideographic space, but no line
// break. Were it narrower than what the cleaner trims, paragraphs that were rightly trimmed would
// be reported as changed.
bool is_cleaner_blank(QChar c) {
    return c == u' ' || c == u'\t' || c == QChar(0x00A0) || c == QChar(0x3000);
}

QString strip_edges(const QString& s) {
    // The text kept is the half-open range from b to e. For a tab, "a b" and a space, the size is
    // 5, b stops at 1 and e at 4, and mid(1, 3) gives "a b" with its inner blank. In an all-blank
    // string b reaches e and the result is empty.
    qsizetype b = 0, e = s.size();
    while (b < e && is_cleaner_blank(s[b])) ++b;
    while (e > b && is_cleaner_blank(s[e - 1])) --e;
    return s.mid(b, e - b);
}

// The text of every paragraph that has any, edges aside. With the text of every table
// and every media part, this is what must survive.
QStringList paragraph_texts_with_content(docx::Document& doc) {
    // Paragraphs with nothing but blanks are dropped, so the cleaner may delete them without
    // failing the test. The others must keep their number and order.
    QStringList out;
    for (const QString& text : testsupport::paragraph_texts(doc))
        if (const QString t = strip_edges(text); !t.isEmpty()) out << t;
    return out;
}

// The parameter is the cleaner's `preserve_chapter_breaks`, so the test below runs over the whole
// corpus once for each value.
class CorpusCleanerHeadings : public ::testing::TestWithParam<bool> {};

TEST_P(CorpusCleanerHeadings, OutputIsValidAndKeepsTextAndMedia) {
    const QStringList files = testsupport::corpus_files();
    if (files.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    const bool preserve_chapter_breaks = GetParam();
    testsupport::for_each_document(files, [&](const QString& in, const QString& out) {
        auto doc = docx::Document::open(in);
        // These three snapshots must come before the cleaner, which changes the document in place.
        const QStringList paragraphs = paragraph_texts_with_content(*doc);
        const QStringList tables = testsupport::table_texts(*doc);
        const auto media = testsupport::media_parts(*doc);
        clean_document_spacing(*doc, preserve_chapter_breaks);
        HeadingFormatter::format_document(*doc, HeadingConfig{});
        // The comparisons below read the document that comes back from saving, not the one edited
        // in memory.
        auto saved = testsupport::save_and_validate(*doc, out, in);
        EXPECT_EQ(paragraph_texts_with_content(*saved), paragraphs);
        EXPECT_EQ(testsupport::table_texts(*saved), tables);
        EXPECT_EQ(testsupport::media_parts(*saved), media);
    });
}

INSTANTIATE_TEST_SUITE_P(ChapterBreaks, CorpusCleanerHeadings, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "kept" : "removed"; });

TEST(CorpusHeadings, GeneratedThesisHasItsChaptersSectionsAndSubsections) {
    const QString path = testsupport::corpus_file(QStringLiteral("thesis-zh-generated.docx"));
    if (path.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    auto doc = docx::Document::open(path);
    clean_document_spacing(*doc);
    // The index is built after the cleaning, so it describes the cleaned paragraphs.
    const HeadingDetection d = DocumentIndex(*doc).headings();

    // Six chapters (第1章 … 第6章) with two sections each and one subsection per
    // section. The hand-typed contents lists the chapters and sections again, numbered
    // the same way: its lines are contents entries, not headings.
    QStringList h1, h2, h3;
    for (const auto& [index, text] : d.at(HeadingLevel::H1)) h1 << text;
    for (const auto& [index, text] : d.at(HeadingLevel::H2)) h2 << text;
    for (const auto& [index, text] : d.at(HeadingLevel::H3)) h3 << text;

    QStringList chapters, sections, subsections, toc_chapters, toc_sections;
    for (int c = 1; c <= 6; ++c) {
        // One arg() call replaces both %1 marks, so c = 2 gives "第2章 研究内容2".
        chapters << QStringLiteral("第%1章 研究内容%1").arg(c);
        // Each chapter takes three pages, so 3 * c - 2 gives 1, 4, 7 and so on up to 16. The
        // section lines below carry the page of their chapter.
        toc_chapters << QStringLiteral("第%1章 研究内容%1......%2").arg(c).arg(3 * c - 2);
        for (int s = 1; s <= 2; ++s) {
            // For c = 2 and s = 1 this is "2.1 小节标题21", and its subsection is "2.1.1 细节21".
            sections << QStringLiteral("%1.%2 小节标题%1%2").arg(c).arg(s);
            toc_sections << QStringLiteral("%1.%2 小节标题%1%2......%3").arg(c).arg(s).arg(3 * c - 2);
            subsections << QStringLiteral("%1.%2.1 细节%1%2").arg(c).arg(s);
        }
    }
    EXPECT_EQ(h1, chapters);
    EXPECT_EQ(h2, sections);
    // A contents line among the headings would already break the equalities above; this loop says
    // which line it was.
    for (const QString& line : toc_chapters + toc_sections) {
        EXPECT_FALSE(h1.contains(line)) << line.toStdString();
        EXPECT_FALSE(h2.contains(line)) << line.toStdString();
    }
    EXPECT_EQ(h3, subsections);
    EXPECT_TRUE(d.at(HeadingLevel::H4).empty());
    EXPECT_TRUE(d.at(HeadingLevel::H5).empty());
}

}  // namespace
