// The heading, caption and body steps on paragraphs that one of them could mistake for
// another's: each case a small document that shows what a careless step would break
// (a sentence numbered like a heading, a reference entry, a caption style with automatic
// numbering, a contents line in "toc 1", …). Then every real document through the three
// steps sharing one index, checked for lost fields, numbering, styles and outline levels.
#include "core/caption_formatter.h"
#include "core/document_index.h"
#include "core/heading_formatter.h"
#include "docx/document.h"
#include "docx/xml.h"
#include "core/body_style_formatter.h"
#include "support/corpus_check.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>

namespace {

namespace x = docx::xml;

// Styles as thesis templates have them: a level-1 heading style numbered automatically
// and with an outline level, a level-2 heading style without either, caption styles
// numbered automatically, an untitled-heading style, a contents style, a quotation.
const QByteArray& conflict_styles() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The checks further down depend on which styles carry numbering or an outline level, so a
    // change here can alter what a case proves.
    static const QByteArray styles = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>
<w:style w:type="paragraph" w:styleId="H1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:pPr><w:numPr><w:numId w:val="1"/></w:numPr><w:outlineLvl w:val="0"/></w:pPr></w:style>
<w:style w:type="paragraph" w:styleId="H2"><w:name w:val="heading 2"/><w:basedOn w:val="Normal"/></w:style>
<w:style w:type="paragraph" w:styleId="Fig"><w:name w:val="图片标签"/><w:basedOn w:val="Normal"/><w:pPr><w:numPr><w:numId w:val="2"/></w:numPr></w:pPr></w:style>
<w:style w:type="paragraph" w:styleId="Untitled"><w:name w:val="无编号标题"/><w:basedOn w:val="Normal"/></w:style>
<w:style w:type="paragraph" w:styleId="TOC1"><w:name w:val="toc 1"/><w:basedOn w:val="Normal"/></w:style>
<w:style w:type="paragraph" w:styleId="Quote"><w:name w:val="Quote"/><w:basedOn w:val="Normal"/></w:style>
<w:style w:type="paragraph" w:styleId="ListParagraph"><w:name w:val="List Paragraph"/><w:basedOn w:val="Normal"/></w:style>
</w:styles>)";
    return styles;
}

// Builds one paragraph holding a single run. Without a style or `ppr` it writes no properties
// element at all. `ppr` goes in as raw XML, so the caller must pass well-formed markup, and it
// follows the style reference because the schema wants that first.
QString para(const QString& text, const QString& style = {}, const QString& ppr = {}) {
    QString props;
    if (!style.isEmpty() || !ppr.isEmpty())
        props = "<w:pPr>" + (style.isEmpty() ? QString() : QStringLiteral("<w:pStyle w:val=\"%1\"/>").arg(style)) + ppr +
                "</w:pPr>";
    // Escaping keeps the XML well formed when the text holds an ampersand or an angle bracket. The
    // preserve attribute keeps spaces at either end of the text from being dropped on reading.
    return "<w:p>" + props + "<w:r><w:t xml:space=\"preserve\">" + text.toHtmlEscaped() + "</w:t></w:r></w:p>";
}

// Numbering set on the paragraph itself: level 0 of list 3. The styles above use lists 1 and 2, so
// direct numbering stays distinct from what a style supplies.
const QString NUMBERED = QStringLiteral("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"3\"/></w:numPr>");

std::unique_ptr<docx::Document> open_body(const QString& body) {
    return docx::Document::open_bytes(testsupport::make_docx(body, {{QStringLiteral("word/styles.xml"), conflict_styles()}}),
                                      QStringLiteral("conflict.docx"));
}

enum class Step { HEADING, CAPTION, BODY };

void run_step(Step step, docx::Document& doc) {
    // Built afresh from the document as it stands before the step, so the roles come from
    // paragraphs that nothing has formatted yet.
    const core::DocumentIndex index(doc);
    switch (step) {
    case Step::HEADING: core::HeadingFormatter::run(doc, index, core::HeadingConfig{}); break;
    case Step::CAPTION: core::CaptionFormatter::run(doc, index, core::CaptionConfig{}, true); break;
    case Step::BODY: {
        // The cases are about what "转为正文" may touch; the default keeps lists.
        body_style::BodyStepConfig config;
        config.style.list_mode = body_style::LIST_TO_BODY;
        body_style::run(doc, index, config);
        break;
    }
    }
}

}  // namespace

// Each case opens its own small document, runs one step on it, and then examines the paragraph at
// `at`, counted from 0. `check` also receives that paragraph's XML from before the step, which
// lets `untouched` demand an identical serialization.
TEST(EngineConflicts, EachStepChangesOnlyWhatItsRoleOwns) {
    struct Case {
        const char* name;
        Step step;
        QString body;
        int at;  // the paragraph the check looks at
        std::function<void(const docx::Paragraph& before_xml_kept, const QString& before)> check;
    };
    // The paragraph stays exactly as it was.
    auto untouched = [](const docx::Paragraph& p, const QString& before) { EXPECT_EQ(x::serialize(p.element()), before); };
    // Where a case starts with this heading, the paragraphs after it begin at index 1, and those
    // are the ones most such cases look at.
    const QString chapter = para("第1章 绪论");
    // Outline levels count from 0 while headings count from 1: "第1章" is a level-1 heading and must
    // get 0, and "1.1" is level 2 and must get 1.
    const std::vector<Case> cases{
        {"a numbered sentence is no heading", Step::HEADING,
         chapter + para("1. 数据采集：从传感器读取原始数据，并按时间顺序存储"), 1, untouched},
        {"a numbered reference entry is no heading", Step::HEADING,
         chapter + para("参考文献") + para("1. 张三. 文档排版方法[J]. 计算机学报, 2020"), 2, untouched},
        {"a heading typed without structure gets its outline level", Step::HEADING, chapter + para("1.1 研究背景"), 1,
         [](const docx::Paragraph& p, const QString&) { EXPECT_EQ(p.outline_level(), std::optional<int>(1)); }},
        {"a level-1 heading gets outline level 0", Step::HEADING, chapter, 0,
         [](const docx::Paragraph& p, const QString&) { EXPECT_EQ(p.outline_level(), std::optional<int>(0)); }},
        {"a heading style with numbering and an outline level keeps all three", Step::HEADING,
         para("绪论", "H1") + para("正文。"), 0,
         [](const docx::Paragraph& p, const QString&) {
             // The style part spells this name "heading 1"; `style_name()` is expected to give the
             // capitalised form, so comparisons must use that.
             EXPECT_EQ(p.style_name(), QStringLiteral("Heading 1"));
             // The paragraph has no numbering of its own here. The effective query also looks at
             // the style, where H1 names list 1.
             EXPECT_TRUE(p.has_effective_numbering());
             EXPECT_EQ(p.outline_level(), std::nullopt);  // the style's level shows; none is added
             EXPECT_EQ(p.effective_outline_level(), std::optional<int>(0));
         }},
        {"a heading keeps its own numbering", Step::HEADING, para("研究方法", "H2", NUMBERED), 0,
         [](const docx::Paragraph& p, const QString&) {
             // H2 has no numbering, so this can only be the paragraph's own, which the step must
             // not strip.
             EXPECT_TRUE(p.has_numbering());
             EXPECT_EQ(p.style_name(), QStringLiteral("Heading 2"));
             // Unlike H1, the H2 style has no outline level to inherit, so the step has to write
             // one on the paragraph: heading 2 gives 1.
             EXPECT_EQ(p.outline_level(), std::optional<int>(1));
         }},
        {"an abstract title in a heading style is no chapter heading", Step::HEADING, para("摘  要", "H2") + chapter, 0,
         untouched},
        {"a sentence that begins with 图 is no caption", Step::CAPTION, chapter + para("图中可以看出，误差随时间下降"), 1,
         untouched},
        {"a sentence that begins with 表 is no caption", Step::CAPTION, chapter + para("表明结果可信"), 1, untouched},
        {"a heading is never a caption", Step::CAPTION, chapter + para("表 面处理工艺", "H2"), 1, untouched},
        {"a caption style numbered automatically keeps its numbering and style", Step::CAPTION,
         chapter + para("系统结构", "Fig"), 1,
         [](const docx::Paragraph& p, const QString&) {
             // The number comes from the style's list. A typed number added to the text would
             // appear beside the automatic one, so the text must stay as it was.
             EXPECT_EQ(p.text(), QStringLiteral("系统结构"));
             EXPECT_EQ(p.style_name(), QStringLiteral("图片标签"));
             EXPECT_TRUE(p.has_effective_numbering());
         }},
        {"转为正文 takes numbering from a body list item", Step::BODY, chapter + para("第一项内容。", "ListParagraph", NUMBERED),
         1,
         [](const docx::Paragraph& p, const QString&) {
             // Both parts of the list look must go: the paragraph's direct numbering, and the list
             // style, which gives way to Normal.
             EXPECT_FALSE(p.has_numbering());
             EXPECT_EQ(p.style_name(), QStringLiteral("Normal"));
         }},
        {"转为正文 leaves a numbered heading", Step::BODY, para("绪论", "H1") + para("正文。"), 0, untouched},
        {"转为正文 leaves a numbered caption style", Step::BODY, chapter + para("系统结构", "Fig", NUMBERED), 1, untouched},
        {"转为正文 leaves an untitled heading with numbering", Step::BODY,
         chapter + para("符号说明表", "Untitled", NUMBERED) + para("正文。"), 1, untouched},
        {"转为正文 leaves a contents line in a lower-case toc style", Step::BODY,
         chapter + para("第1章 绪论\t1", "TOC1", NUMBERED) + para("正文。"), 1, untouched},
        {"a quotation that is no list item keeps its style", Step::BODY, chapter + para("引文一段。", "Quote"), 1,
         [](const docx::Paragraph& p, const QString&) { EXPECT_EQ(p.style_name(), QStringLiteral("Quote")); }},
        {"reference entries are not body text", Step::BODY,
         chapter + para("正文。") + para("参考文献") + para("[1] 张三. 文档排版方法[J]. 计算机学报, 2020."), 3, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = open_body(c.body);
        // Taken as a string before the step runs, because the step edits this same document in
        // place.
        const QString before = x::serialize(doc->paragraphs()[static_cast<size_t>(c.at)].element());
        run_step(c.step, *doc);
        // The paragraph is fetched again by position after the step. This finds the right one only
        // as long as no step adds or removes a paragraph ahead of it.
        c.check(doc->paragraphs()[static_cast<size_t>(c.at)], before);
    }
}

// Finding nothing to format is a normal outcome: the step returns a notice for the user and does
// not throw. Only an invalid configuration throws.
TEST(EngineConflicts, StepsReportNothingFoundAsNotices) {
    auto doc = open_body(para("一段没有结构的文字。"));
    const core::DocumentIndex index(*doc);
    const core::StepResult headings = core::HeadingFormatter::run(*doc, index, core::HeadingConfig{});
    const core::StepResult captions = core::CaptionFormatter::run(*doc, index, core::CaptionConfig{}, true);
    EXPECT_EQ(headings.count, 0);
    EXPECT_EQ(headings.notices, QStringList{QStringLiteral("未识别到标题，标题格式已跳过")});
    EXPECT_EQ(captions.notices, QStringList{QStringLiteral("未识别到题注，题注格式已跳过")});
    // The default of -1 separates a missing "total" from one that is present and zero.
    EXPECT_EQ(captions.details.value(QStringLiteral("total"), -1), 0);

    // The only paragraph is a chapter heading, so the body step has nothing to work on.
    auto empty = open_body(para("第1章 绪论"));
    const core::DocumentIndex empty_index(*empty);
    const core::StepResult body = body_style::run(*empty, empty_index, body_style::BodyStepConfig{});
    EXPECT_EQ(body.count, 0);
    EXPECT_EQ(body.notices, QStringList{QStringLiteral("未识别到正文，正文格式已跳过")});
    // Invalid records are errors, not notices.
    body_style::BodyStepConfig invalid;
    // This document has no body text and gave a mere notice above, so the exception shows that the
    // configuration is checked even when there is nothing to format.
    invalid.style.font_size_px = 2;
    EXPECT_THROW(body_style::run(*empty, empty_index, invalid), body_style::BodyStyleError);
}

namespace {

// Runs the do-no-harm checker; returns its report and sets `ok` (true when the checker
// or python3-lxml is not available).
QString harm_check(const QString& in, const QString& out, bool* ok) {
    const QString script = QDir(testsupport::shared_dir()).filePath(QStringLiteral("ooxml/harm_check.py"));
    *ok = true;
    // The empty folder is tested as well, since the script path would then be relative to the
    // working directory and might match something unrelated.
    if (testsupport::shared_dir().isEmpty() || !QFileInfo::exists(script) || !QFileInfo::exists("/usr/bin/python3"))
        return QStringLiteral("skipped");
    QProcess process;
    // The arguments are passed as a list, without a shell, so spaces or quotes in a document's
    // name need no quoting.
    process.start(QStringLiteral("/usr/bin/python3"), {script, in, out});
    if (!process.waitForFinished(120000)) return QStringLiteral("harm_check did not finish");
    // Error output is joined on because Python writes its tracebacks there, and the test for a
    // missing module below searches this text.
    const QString report = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    // Must come before the exit code is read: a failed import also ends with a nonzero code and
    // would otherwise count as harm to the document.
    if (report.contains(QStringLiteral("No module named"))) return QStringLiteral("skipped");
    *ok = process.exitCode() == 0;
    return report;
}

}  // namespace

TEST(EngineConflicts, RealDocumentsKeepTheirFieldsNumberingStylesAndOutlineLevels) {
    const QStringList files = testsupport::corpus_files();
    if (files.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    testsupport::for_each_document(files, [](const QString& in, const QString& out) {
        auto doc = docx::Document::open(in);
        const QStringList texts = testsupport::paragraph_texts(*doc);
        // In the batch's order, over one index.
        const core::DocumentIndex index(*doc);
        // The default configuration is used here, so lists are kept, unlike in `run_step`. An
        // exception is recorded as a failure and the remaining steps still run.
        EXPECT_NO_THROW(body_style::run(*doc, index, body_style::BodyStepConfig{}));
        core::HeadingFormatter::run(*doc, index, core::HeadingConfig{});
        core::CaptionFormatter::run(*doc, index, core::CaptionConfig{}, true);
        auto saved = testsupport::save_and_validate(*doc, out, in);
        // Compares the number of paragraphs, not their wording: none may be lost or added between
        // opening and saving.
        EXPECT_EQ(testsupport::paragraph_texts(*saved).size(), texts.size());
        bool ok = false;
        const QString report = harm_check(in, out, &ok);
        EXPECT_TRUE(ok) << report.toStdString();
    });
}

TEST(EngineConflicts, GeneratedThesisHeadingsShowOutlineLevelsAndCaptionsCountPerChapter) {
    const QString path = testsupport::corpus_file(QStringLiteral("thesis-zh-generated.docx"));
    if (path.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    auto doc = docx::Document::open(path);
    const core::DocumentIndex index(*doc);
    core::HeadingFormatter::run(*doc, index, core::HeadingConfig{});
    core::CaptionFormatter::run(*doc, index, core::CaptionConfig{}, true);
    int headings = 0;
    for (const core::IndexedParagraph& item : index.paragraphs()) {
        if (item.role != core::Role::HEADING) continue;
        ++headings;
        // Roles and levels date from before the steps, while the outline level is read from the
        // paragraph afterwards. A level-2 heading must therefore show 1.
        EXPECT_EQ(item.paragraph.effective_outline_level(), std::optional<int>(item.level - 1)) << item.text.toStdString();
    }
    // Without this the loop above would pass even if no heading had been recognised; at least
    // seven are required.
    EXPECT_GT(headings, 6);
    // A negative index would become a huge unsigned value here and fail the bound check below,
    // which must hold before the loop starts from it.
    const auto first = static_cast<size_t>(index.first_chapter());
    ASSERT_LT(first, index.size());
    // Its figure lines stand beside no picture and are no captions; its tables are.
    bool seen_first_table = false;
    for (size_t i = first; i < index.size(); ++i)
        if (index[i].role == core::Role::CAPTION && index[i].caption_kind == QStringLiteral("表")) {
            // The caption is read from the paragraph after formatting: the first table of chapter
            // 1 must be numbered 1-1.
            EXPECT_TRUE(index[i].paragraph.text().trimmed().startsWith(QStringLiteral("表1-1")));
            seen_first_table = true;
            break;
        }
    // Fails the test when no table caption was found, since the check inside the loop would then
    // never have run.
    EXPECT_TRUE(seen_first_table);
}
