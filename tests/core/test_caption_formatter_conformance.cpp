// Real documents through the heading engine, the caption engine and the cleaner, in the
// batch order, with configurations outside the panels' ranges: unknown names, zeros,
// negative numbers, every level switched off. Nothing may throw, every saved document
// must stay valid, and without renumbering every word must survive.
#include "core/caption_formatter.h"
#include "core/document_cleaner.h"
#include "core/heading_formatter.h"
#include "docx/document.h"
#include "docx/xml.h"
#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace core;
namespace xml = docx::xml;

// `what` goes into the trace of a failure. `renumber` does two jobs: it is passed to the caption
// engine, and when true it also switches off the comparison of words, because new caption numbers
// change the text.
struct OddConfig {
    const char* what;
    HeadingConfig headings;
    CaptionConfig captions;
    bool renumber;
};

// Each entry starts from default records and overwrites only the fields of its own kind of bad
// value, so a failure points at that kind.
std::vector<OddConfig> odd_configs() {
    std::vector<OddConfig> out;

    // A null QString and a name that matches nothing are different inputs, so this entry uses
    // both. The fields not named here keep the defaults of HeadingStyle.
    HeadingStyle unknown_heading{.font_name = QString(), .color_name = QStringLiteral("不存在"),
                                 .alignment = QStringLiteral("居中对齐")};
    CaptionConfig unknown;
    unknown.figure.font_name = QString();
    unknown.figure.color_name = QStringLiteral("不存在");
    unknown.figure.alignment = QStringLiteral("居中对齐");
    unknown.table.table_align = QStringLiteral("?");
    unknown.table.width_mode = QString();
    unknown.table.header_bg_color = QStringLiteral("无色");
    unknown.table.content_bg_color = QStringLiteral("无");
    unknown.table.cell_h_align = QString();
    unknown.table.cell_v_align = QStringLiteral("中");
    out.push_back({"unknown names",
                   HeadingConfig{unknown_heading, unknown_heading, unknown_heading, unknown_heading, unknown_heading},
                   unknown, false});

    HeadingStyle zero_heading{.font_size = 0, .bold = false, .space_before = 0, .space_after = 0, .line_spacing = 0};
    CaptionConfig zero;
    // This record is filled by position, not by name. If the order of CaptionStyle's members
    // changes, the values here and in the negative entry below must move with it.
    zero.figure = CaptionStyle{QStringLiteral("宋体"), 0, false, false, QStringLiteral("红色"), QStringLiteral("左对齐"), 0, 0, 0};
    zero.table.caption_font_size = 0;
    zero.table.space_before = zero.table.space_after = 0;
    zero.table.line_spacing = 0;
    zero.table.outer_border_width = zero.table.inner_border_width = 0;
    zero.table.cell_padding = 0;
    zero.table.repeat_header = false;
    zero.formula.font_size = 0;
    out.push_back({"zeros", HeadingConfig{zero_heading, zero_heading, zero_heading, zero_heading, zero_heading}, zero,
                   true});

    HeadingStyle negative_heading{.font_size = -12, .italic = true, .color_name = QStringLiteral("深红"),
                                  .space_before = -6, .space_after = -0.5, .line_spacing = -1.5};
    CaptionConfig negative;
    negative.figure = CaptionStyle{QStringLiteral("黑体"), -3, true, true, QStringLiteral("深蓝"), QStringLiteral("右对齐"), -6, -6, -1};
    negative.table.caption_font_size = -10;
    negative.table.space_before = negative.table.space_after = -12;
    negative.table.line_spacing = -2;
    negative.table.outer_border_width = -1;
    negative.table.inner_border_width = -0.5;
    negative.table.cell_padding = -4;
    negative.formula.font_size = -1;
    negative.formula.space_before = -1;
    out.push_back({"negative numbers",
                   HeadingConfig{negative_heading, negative_heading, negative_heading, negative_heading, negative_heading},
                   negative, true});

    // An empty optional is how a level is switched off. The captions keep their defaults, so the
    // caption engine still has its normal settings while no heading style is given.
    out.push_back({"every heading level off",
                   HeadingConfig{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, CaptionConfig{},
                   true});
    return out;
}

// The words of the body with the blanks that the cleaner may trim left out.
QString words(docx::Document& doc) {
    QString out;
    // The text is joined without paragraph marks, so text split differently over runs or
    // paragraphs still compares equal, while a lost, added or moved character does not.
    for (xmlNode* t : xml::descendants(doc.body(), "t"))
        for (QChar c : xml::text_content(t))
            if (c != u' ' && c != u'\t' && c != QChar(0x00A0) && c != QChar(0x3000)) out += c;
    return out;
}

TEST(CaptionConformance, CorpusThroughTheBatchOrderWithOddConfigurationsStaysValid) {
    const QStringList files = testsupport::corpus_files();
    if (files.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const OddConfig& odd : odd_configs()) {
        for (const QString& source : files) {
            SCOPED_TRACE(std::string(odd.what) + " / " + QFileInfo(source).fileName().toStdString());
            const QString in = dir.filePath(QStringLiteral("in-") + QFileInfo(source).fileName());
            // QFile::copy refuses to overwrite, and the copy made under the previous configuration
            // is still in the directory. Without the removal the second configuration would stop
            // at the assertion below.
            QFile::remove(in);
            ASSERT_TRUE(QFile::copy(source, in));
            auto doc = docx::Document::open(in);
            const QString before = words(*doc);
            // The check is an EXPECT, so after an exception the test goes on to save and validate
            // whatever state the engines left behind.
            EXPECT_NO_THROW({
                HeadingFormatter::format_document(*doc, odd.headings);
                CaptionFormatter::format_document(*doc, odd.captions, odd.renumber);
                clean_document_spacing(*doc, false);
            });
            // Only the "unknown names" entry has `renumber` false, so it alone is held to its
            // exact words.
            if (!odd.renumber) {
                EXPECT_EQ(words(*doc), before);
            }
            const QString out = dir.filePath(QFileInfo(source).fileName());
            doc->save(out);
            // `ok` starts false, so a validator that returned without setting it would count as a
            // failure.
            bool ok = false;
            const QString report = testsupport::validate_against(out, in, &ok);
            EXPECT_TRUE(ok) << report.toStdString();
        }
    }
}

}  // namespace
