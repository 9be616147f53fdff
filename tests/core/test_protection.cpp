// What the steps leave alone: the pages before the first front-matter title, contents
// or chapter; a cover kept on its page; a sample contents in the body of a regulation;
// an official document, which gets none of the thesis steps.
#include "core/cover_formatter.h"
#include "core/document_index.h"
#include "core/official_formatter.h"
#include "core/pipeline.h"
#include "core/toc_formatter.h"
#include "docx/docx_fixture.h"
#include "docx/xml.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

using core::DocumentIndex;
using core::DocumentKind;
using core::Role;

namespace {

QString para(const QString& text, const QString& ppr = {}, const QString& rpr = {}) {
    return QStringLiteral("<w:p>%1<w:r>%2<w:t xml:space=\"preserve\">%3</w:t></w:r></w:p>")
        .arg(ppr.isEmpty() ? QString() : QStringLiteral("<w:pPr>") + ppr + QStringLiteral("</w:pPr>"),
             rpr.isEmpty() ? QString() : QStringLiteral("<w:rPr>") + rpr + QStringLiteral("</w:rPr>"), text.toHtmlEscaped());
}
const QString BLANK = QStringLiteral("<w:p/>");
const QString PAGE = QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>");
const QString CENTRED = QStringLiteral("<w:jc w:val=\"center\"/>");

// The paragraph's XML as the file would hold it.
QString xml_of(const docx::Paragraph& p) {
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlNodeDump(buffer, p.element()->doc, p.element(), 0, 0);
    const QString out = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
    xmlBufferFree(buffer);
    return out;
}

QStringList body_xml(docx::Document& doc) {
    QStringList out;
    for (const docx::Paragraph& p : doc.paragraphs()) out << xml_of(p);
    return out;
}

// Every thesis step on, the cover's too.
core::FormatJob all_steps() {
    core::FormatJob job;
    job.body_range_config.emplace();
    job.body_style_config.emplace();
    job.apply_body_style = job.apply_heading = job.apply_caption = true;
    job.apply_header_footer = job.apply_toc = job.apply_cover = true;
    job.preserve_chapter_page_breaks = false;
    return job;
}

// A cover the index does not take for one (a sentence on it), an inner title page with
// a heading-like line and a caption-like line, then the first front-matter title.
QString unrecognised_front() {
    return para(QStringLiteral("某某大学"), CENTRED, QStringLiteral("<w:sz w:val=\"72\"/>")) + BLANK + BLANK +
           para(QStringLiteral("本论文由作者独立完成，特此说明。")) + para(QStringLiteral("  学号：2021001")) + PAGE +
           para(QStringLiteral("基于深度学习的排版研究"), CENTRED, QStringLiteral("<w:b/><w:sz w:val=\"44\"/>")) +
           para(QStringLiteral("图 校徽")) + BLANK + PAGE;
}

}  // namespace

TEST(ProtectedFront, NothingBeforeTheFirstTitleIsTouched) {
    struct Case {
        const char* what;
        QString body;
        int front_start;
    };
    const std::vector<Case> cases = {
        {"before an abstract", unrecognised_front() + para(QStringLiteral("摘  要")) + para(QStringLiteral(" 本文研究排版。")) +
                                   para(QStringLiteral("第1章 绪论")) + para(QStringLiteral("正文。")),
         10},
        // A declaration is a signed form: it stands before the front matter, with the cover.
        {"a declaration before the first chapter", unrecognised_front() + para(QStringLiteral("学位论文原创性声明")) +
                                     para(QStringLiteral("本人郑重声明。")) + PAGE + para(QStringLiteral("第1章 绪论")),
         13},
        {"a declaration before an abstract", unrecognised_front() + para(QStringLiteral("原创性声明（黑体三号）")) +
                                     para(QStringLiteral("本人郑重声明。")) + PAGE + para(QStringLiteral("摘要")) +
                                     para(QStringLiteral("本文研究排版。")) + PAGE + para(QStringLiteral("第1章 绪论")),
         13},
        {"before the first chapter", unrecognised_front() + para(QStringLiteral("第1章 绪论")) + para(QStringLiteral("正文。")),
         10},
        {"before a contents", unrecognised_front() + para(QStringLiteral("目 录")) +
                                  para(QStringLiteral("第1章 绪论……1")) + para(QStringLiteral("1.1 背景……1")) +
                                  para(QStringLiteral("第2章 方法……3")) + PAGE + para(QStringLiteral("第1章 绪论")),
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        docxtest::Fixture f(c.body);
        {
            const DocumentIndex index(*f.doc);
            ASSERT_EQ(index.front_start(), c.front_start);
            for (int i = 0; i < index.front_start(); ++i) {
                const Role role = index[static_cast<std::size_t>(i)].role;
                EXPECT_TRUE(role == Role::OTHER || role == Role::BLANK || role == Role::COVER_LINE) << "paragraph " << i;
            }
        }
        const QStringList before = body_xml(*f.doc);
        core::FormatJob job = all_steps();
        job.apply_cover = false;  // the cover step is the one that may change a recognised cover
        job.apply_header_footer = false;  // it adds section breaks
        core::ProcessResult result;
        core::run_steps(*f.doc, job, result);
        const QStringList after = body_xml(*f.doc);
        ASSERT_GE(after.size(), c.front_start);
        EXPECT_EQ(after.mid(0, c.front_start), before.mid(0, c.front_start));
        // What follows is formatted: the first line after the title is trimmed, at least.
        EXPECT_NE(after.mid(c.front_start), before.mid(c.front_start));
    }
}

TEST(ProtectedFront, ADocumentWithoutSuchATitleProtectsNothing) {
    // A letter: no front-matter title, no contents, no chapter.
    docxtest::Fixture f(para(QStringLiteral("张老师：")) + BLANK + para(QStringLiteral("  您好，来信收到。")) +
                        para(QStringLiteral("此致")));
    const DocumentIndex index(*f.doc);
    EXPECT_EQ(index.front_start(), 0);
    core::ProcessResult result;
    core::run_steps(*f.doc, all_steps(), result);
    EXPECT_EQ(f.doc->paragraphs().size(), 3u);  // the blank line went
    EXPECT_EQ(f.doc->paragraphs().at(1).text(), QStringLiteral("您好，来信收到。"));
}

TEST(CoverOnOnePage, TheSpaceTheSettingsAddShrinksOnlyWhenThePageWouldOverflow) {
    // A cover of short lines up to its page break, on an A4 page with the cover's
    // margins. The settings add 96 pt before the title and 72 pt after the subtitle.
    auto cover = [](int lines, int size_half_points) {
        QString body = para(QStringLiteral("某某大学博士学位论文")) + para(QStringLiteral("副题"));
        for (int i = 0; i < lines; ++i)
            body += para(QStringLiteral("第%1行").arg(i), {}, QStringLiteral("<w:sz w:val=\"%1\"/>").arg(size_half_points));
        body += para(QStringLiteral("某某学院")) + para(QStringLiteral("2024年6月")) + PAGE + para(QStringLiteral("摘要"));
        return body;
    };
    core::CoverConfig config;
    config.title.space_before = 96;
    config.subtitle.space_after = 72;
    struct Case {
        const char* what;
        QString body;
        bool shrinks;
    };
    const std::vector<Case> cases = {
        {"a short cover keeps the spacing", cover(3, 24), false},
        {"a full cover gives up spacing", cover(14, 44), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        docxtest::Fixture f(c.body);
        const DocumentIndex index(*f.doc);
        ASSERT_TRUE(index.has_cover());
        const core::StepResult r = core::CoverFormatter::run(*f.doc, index, config);
        ASSERT_GT(r.count, 0);
        const double before = f.doc->paragraphs().at(0).space_before_pt().value_or(-1);
        const double after = f.doc->paragraphs().at(1).space_after_pt().value_or(-1);
        if (c.shrinks) {
            EXPECT_LT(before, 96);
            EXPECT_LT(after, 72);
            EXPECT_GE(before, 0);
        } else {
            EXPECT_EQ(before, 96);
            EXPECT_EQ(after, 72);
        }
    }
}

TEST(ContentsConfidence, ASampleContentsInTheBodyIsText) {
    // A regulation that shows what a contents looks like: its 目录 stands after the
    // chapters have begun and after body text on its page. Nothing is written into it.
    const QString sample = para(QStringLiteral("目录")) + para(QStringLiteral("第1章 绪论……1")) +
                           para(QStringLiteral("第2章 方法……5")) + para(QStringLiteral("参考文献"));
    docxtest::Fixture f(para(QStringLiteral("第一章 总则")) + para(QStringLiteral("第一条 为规范论文写作，制定本规定。")) +
                        para(QStringLiteral("第二条 目录示例如下：")) + sample + para(QStringLiteral("第三条 本规定自发布之日起施行。")));
    const DocumentIndex index(*f.doc);
    EXPECT_TRUE(index.indices(Role::TOC_TITLE).empty());
    EXPECT_TRUE(index.indices(Role::TOC_ENTRY).empty());
    const QStringList before = body_xml(*f.doc);
    const core::StepResult r = core::TocFormatter::run(*f.doc, index, core::TocConfig{});
    EXPECT_EQ(r.count, 0);
    EXPECT_TRUE(r.notices.contains(core::NOTICE_NO_TOC));
    EXPECT_EQ(body_xml(*f.doc), before);
}

TEST(ContentsConfidence, AThesisContentsIsReLaidWithTheNumbersItShows) {
    // The document's own contents: a typed one on a page of its own after the cover, and
    // one in contents styles. Entries are re-laid; one that shows no page number gets none.
    const QString toc1 = QStringLiteral("<w:pStyle w:val=\"TOC1\"/>");
    struct Case {
        const char* what;
        QString contents;
    };
    const std::vector<Case> cases = {
        {"typed", para(QStringLiteral("目 录")) + para(QStringLiteral("第1章 绪论……1")) +
                      para(QStringLiteral("第2章 方法……5")) + para(QStringLiteral("第3章 结论……9"))},
        {"in contents styles", para(QStringLiteral("目 录")) + para(QStringLiteral("第1章 绪论……1"), toc1) +
                                   para(QStringLiteral("第2章 方法……5"), toc1) + para(QStringLiteral("参考文献"), toc1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        docxtest::Fixture f(para(QStringLiteral("某某大学")) + para(QStringLiteral("学位论文")) + PAGE + c.contents +
                            PAGE + para(QStringLiteral("第1章 绪论")) + para(QStringLiteral("正文。")) + PAGE +
                            para(QStringLiteral("参考文献")));
        const DocumentIndex index(*f.doc);
        ASSERT_EQ(index.indices(Role::TOC_TITLE), std::vector<int>{3});
        const core::StepResult r = core::TocFormatter::run(*f.doc, index, core::TocConfig{});
        EXPECT_GT(r.count, 0);
        EXPECT_EQ(f.doc->paragraphs().at(4).text(), QStringLiteral("第1章 绪论\t1"));
        EXPECT_EQ(f.doc->paragraphs().at(6).text().startsWith(QStringLiteral("参考文献")),
                  f.doc->paragraphs().at(6).text() == QStringLiteral("参考文献"));
    }
}

namespace {

// A 通知 with its 版头 (red letterhead, 发文字号), title, 主送, body, 附件说明, 署名,
// 成文日期 and 版记.
QString notice_with_letterhead() {
    return para(QStringLiteral("某某市教育局文件"), CENTRED,
                QStringLiteral("<w:color w:val=\"FF0000\"/><w:sz w:val=\"60\"/>")) +
           para(QStringLiteral("某教发〔2020〕5号"), CENTRED) + BLANK +
           para(QStringLiteral("关于做好2021年招生工作的通知"), CENTRED) + para(QStringLiteral("各区教育局：")) +
           para(QStringLiteral("为做好今年的招生工作，现将有关事项通知如下。")) + para(QStringLiteral("一、工作目标")) +
           para(QStringLiteral("确保招生平稳有序。")) + para(QStringLiteral("附件：1.招生计划表")) + BLANK +
           para(QStringLiteral("某某市教育局")) + para(QStringLiteral("2020年12月24日")) + BLANK +
           para(QStringLiteral("抄送：市招生办。")) + para(QStringLiteral("某某市教育局办公室 2020年12月24日印发"));
}

// A 函 without a 版头: title, 主送, body, 署名 and 成文日期 in Chinese numerals.
QString letter_without_letterhead() {
    return para(QStringLiteral("关于商请协助开展实习工作的函"), CENTRED) + para(QStringLiteral("某某大学：")) +
           para(QStringLiteral("我单位拟于明年接收实习生，特商请贵校协助。")) + para(QStringLiteral("妥否，请函复。")) +
           BLANK + para(QStringLiteral("某某研究院")) + para(QStringLiteral("二〇二〇年十二月十八日"));
}

// A regulation: its title, a chapter and its articles, set in 宋体 like any text.
QString regulation_with_articles() {
    return para(QStringLiteral("某某大学本科毕业论文管理办法"), CENTRED) + para(QStringLiteral("第一章 总则")) +
           para(QStringLiteral("第一条 为加强本科毕业论文管理工作，制定本办法。")) +
           para(QStringLiteral("第二条 本办法适用于全日制本科学生。")) + para(QStringLiteral("第二章 选题")) +
           para(QStringLiteral("第三条 选题应符合专业培养目标。"));
}

// Body text in 仿宋_GB2312 三号 on a 28 pt exact line, as official documents set it.
const QString OFFICIAL_BODY_PPR = QStringLiteral("<w:spacing w:line=\"560\" w:lineRule=\"exact\"/>");
const QString OFFICIAL_BODY_RPR =
    QStringLiteral("<w:rFonts w:ascii=\"仿宋_GB2312\" w:eastAsia=\"仿宋_GB2312\"/><w:sz w:val=\"32\"/>");

// A norm issued as an attachment: "附件2", its title, numbered points in the official type.
QString norm_in_official_type() {
    return para(QStringLiteral("附件2")) + para(QStringLiteral("某某大学本科毕业论文写作规范"), CENTRED) +
           para(QStringLiteral("为规范我校本科毕业论文写作，结合学校实际，制定本规范。"), OFFICIAL_BODY_PPR, OFFICIAL_BODY_RPR) +
           para(QStringLiteral("一、论文组成")) +
           para(QStringLiteral("毕业论文由前置、主体和结尾三部分组成，各部分要求如下。"), OFFICIAL_BODY_PPR, OFFICIAL_BODY_RPR) +
           para(QStringLiteral("二、书写要求")) +
           para(QStringLiteral("论文正文一律使用简体汉字书写，标点符号使用规范。"), OFFICIAL_BODY_PPR, OFFICIAL_BODY_RPR);
}

}  // namespace

TEST(DocumentKindRecognition, AnOfficialDocumentIsKnownBySeveralElementsTogether) {
    struct Case {
        const char* what;
        QString body;
        DocumentKind kind;
    };
    const std::vector<Case> cases = {
        {"a notice with its letterhead", notice_with_letterhead(), DocumentKind::OFFICIAL},
        {"a letter without a letterhead", letter_without_letterhead(), DocumentKind::OFFICIAL},
        {"a thesis quoting an issue number in its body",
         para(QStringLiteral("某某大学")) + para(QStringLiteral("硕士学位论文")) + PAGE + para(QStringLiteral("摘要")) +
             para(QStringLiteral("本文研究公文处理。")) + PAGE + para(QStringLiteral("第1章 绪论")) +
             para(QStringLiteral("国办发〔2012〕14号")) + para(QStringLiteral("关于印发党政机关公文处理工作条例的通知")) +
             para(QStringLiteral("各省、自治区：")) + para(QStringLiteral("2012年4月16日")),
         DocumentKind::THESIS},
        {"a report with a date", para(QStringLiteral("课程实验报告")) + para(QStringLiteral("一、实验目的")) +
                                     para(QStringLiteral("掌握排版方法。")) + para(QStringLiteral("二、实验步骤")) +
                                     para(QStringLiteral("张三")) + para(QStringLiteral("2020年12月24日")),
         DocumentKind::REPORT},
        {"a title like a notice's alone", para(QStringLiteral("关于举办读书会的通知")) +
                                              para(QStringLiteral("读书会将于周五举行，欢迎参加。")),
         DocumentKind::OTHER},
        {"an issue number alone", para(QStringLiteral("某教发〔2020〕5号")) + para(QStringLiteral("正文一段。")),
         DocumentKind::OTHER},
        {"a regulation by its articles", regulation_with_articles(), DocumentKind::OFFICIAL},
        {"articles that do not begin at the first",
         para(QStringLiteral("一、法律条文")) + para(QStringLiteral("第五条 当事人应当遵循公平原则。")) +
             para(QStringLiteral("第六条 当事人行使权利应当遵循诚信原则。")) +
             para(QStringLiteral("第七条 当事人应当遵守法律。")) + para(QStringLiteral("二、分析")),
         DocumentKind::REPORT},
        {"a norm in the official type", norm_in_official_type(), DocumentKind::OFFICIAL},
        {"a report in the official type without a regulation's title",
         para(QStringLiteral("课程实验报告")) +
             para(QStringLiteral("一、实验目的")) +
             para(QStringLiteral("掌握文档排版的基本方法与常用的操作步骤。"), OFFICIAL_BODY_PPR, OFFICIAL_BODY_RPR) +
             para(QStringLiteral("二、实验步骤")) +
             para(QStringLiteral("按照实验指导书的要求逐步完成各项操作内容。"), OFFICIAL_BODY_PPR, OFFICIAL_BODY_RPR),
         DocumentKind::REPORT},
        {"a thesis whose body is in the official type",
         para(QStringLiteral("某某大学")) + para(QStringLiteral("硕士学位论文")) + PAGE + para(QStringLiteral("摘要")) +
             para(QStringLiteral("本文研究文档排版的方法与工具的实现。"), OFFICIAL_BODY_PPR, OFFICIAL_BODY_RPR) + PAGE +
             para(QStringLiteral("第1章 绪论")) + para(QStringLiteral("附件2")) +
             para(QStringLiteral("正文按照学校写作规范的要求撰写并排版。"), OFFICIAL_BODY_PPR, OFFICIAL_BODY_RPR),
         DocumentKind::THESIS},
    };
    for (const Case& c : cases) {
        docxtest::Fixture f(c.body);
        EXPECT_EQ(DocumentIndex(*f.doc).kind(), c.kind) << c.what;
    }
}

TEST(DocumentKindRecognition, AnOfficialDocumentGetsNoThesisStep) {
    // With the official layout switched off it stays as it was, with one notice; with it
    // on, it gets that layout and still none of the thesis steps.
    for (const QString& body : {notice_with_letterhead(), letter_without_letterhead(), regulation_with_articles(),
                                norm_in_official_type()}) {
        docxtest::Fixture f(body);
        const QStringList before = body_xml(*f.doc);
        core::FormatJob job = all_steps();
        job.apply_official = false;
        core::ProcessResult result;
        core::run_steps(*f.doc, job, result);
        EXPECT_EQ(body_xml(*f.doc), before);  // blank lines, colours, alignment as they were
        EXPECT_EQ(result.notices, QStringList{core::NOTICE_OFFICIAL_DOCUMENT});
        EXPECT_EQ(result.heading_count + result.body_count + result.toc_count + result.cover_count, 0);

        docxtest::Fixture g(body);
        core::ProcessResult laid_out;
        core::run_steps(*g.doc, all_steps(), laid_out);
        EXPECT_EQ(laid_out.kind, DocumentKind::OFFICIAL);
        EXPECT_EQ(laid_out.notices.value(0), core::NOTICE_OFFICIAL_LAYOUT);
        EXPECT_GT(laid_out.official_count, 0);
        EXPECT_EQ(laid_out.heading_count + laid_out.body_count + laid_out.toc_count + laid_out.cover_count, 0);
    }
}

TEST(DocumentKindRecognition, TheCorpusNoticeIsAnOfficialDocument) {
    auto f = docxtest::Fixture::corpus(QStringLiteral("official-notice-2020.docx"));
    if (!f) GTEST_SKIP() << "no corpus";
    EXPECT_EQ(DocumentIndex(*f->doc).kind(), DocumentKind::OFFICIAL);
    // The university's regulations and its writing norm are administrative documents too.
    for (const char* regulation :
         {"lzu-2022-management-rules.docx", "lzu-2022-similarity-rules.docx", "lzu-2022-writing-norms.docx"}) {
        auto r = docxtest::Fixture::corpus(QString::fromLatin1(regulation));
        if (r) {
            EXPECT_EQ(DocumentIndex(*r->doc).kind(), DocumentKind::OFFICIAL) << regulation;
        }
    }
    for (const char* thesis : {"thesis-template-zh.docx", "thesis-template-master-zh.docx", "thesis-zh-pandoc.docx"}) {
        auto t = docxtest::Fixture::corpus(QString::fromLatin1(thesis));
        if (t) {
            EXPECT_NE(DocumentIndex(*t->doc).kind(), DocumentKind::OFFICIAL) << thesis;
        }
    }
}
