// The official-document layout: where the elements of a 公文 stand, how each is set, what
// the check reports, and that no word of the text changes.
#include "core/document_index.h"
#include "core/official_formatter.h"
#include "core/pipeline.h"
#include "docx/docx_fixture.h"
#include "docx/effective_style.h"
#include "docx/section.h"
#include "docx/xml.h"

#include <gtest/gtest.h>

using core::DocumentIndex;
using core::DocumentKind;

namespace {

namespace xml = docx::xml;

QString para(const QString& text, const QString& ppr = {}, const QString& rpr = {}) {
    return QStringLiteral("<w:p>%1<w:r>%2<w:t xml:space=\"preserve\">%3</w:t></w:r></w:p>")
        .arg(ppr.isEmpty() ? QString() : QStringLiteral("<w:pPr>") + ppr + QStringLiteral("</w:pPr>"),
             rpr.isEmpty() ? QString() : QStringLiteral("<w:rPr>") + rpr + QStringLiteral("</w:rPr>"), text.toHtmlEscaped());
}
const QString BLANK = QStringLiteral("<w:p/>");
const QString CENTRED = QStringLiteral("<w:jc w:val=\"center\"/>");
const QString SONG_SMALL4 = QStringLiteral("<w:rFonts w:eastAsia=\"宋体\"/><w:sz w:val=\"24\"/>");
const QString RED_LARGE = QStringLiteral("<w:color w:val=\"FF0000\"/><w:sz w:val=\"60\"/>");

// A 通知: letterhead, issue number with its year in [], a title over two lines, addressee,
// text in three levels (in 宋体 小四, as drafts are typed), attachment note of two items,
// signature, date and imprint.
QString notice() {
    return para(QStringLiteral("某某市教育局文件"), CENTRED, RED_LARGE) +
           para(QStringLiteral("某教发[2020]5号"), CENTRED) + BLANK +
           para(QStringLiteral("关于做好2021年普通高中"), CENTRED, QStringLiteral("<w:sz w:val=\"36\"/>")) +
           para(QStringLiteral("招生工作的通知"), CENTRED, QStringLiteral("<w:sz w:val=\"36\"/>")) +
           para(QStringLiteral("各区教育局：")) +
           para(QStringLiteral("为做好今年的招生工作，现将有关事项通知如下。"), {}, SONG_SMALL4) +
           para(QStringLiteral("一、工作目标"), {}, SONG_SMALL4) +
           para(QStringLiteral("（一）总体要求"), {}, SONG_SMALL4) +
           para(QStringLiteral("1.招生计划"), {}, SONG_SMALL4) +
           para(QStringLiteral("确保招生平稳有序，各区按计划组织实施。"), {}, SONG_SMALL4) +
           para(QStringLiteral("附件：1.招生计划表")) + para(QStringLiteral("2.报名须知")) + BLANK +
           para(QStringLiteral("某某市教育局")) + para(QStringLiteral("2020年12月24日")) + BLANK +
           para(QStringLiteral("抄送：市招生办。")) + para(QStringLiteral("某某市教育局办公室 2020年12月24日印发"));
}

// A 请示 with its signer beside the issue number (上行文), no separator line.
QString request() {
    return para(QStringLiteral("某某县人民政府文件"), CENTRED, RED_LARGE) +
           para(QStringLiteral("某政〔2020〕3号 签发人：张三")) + BLANK +
           para(QStringLiteral("关于申请修建乡村公路的请示"), CENTRED) + para(QStringLiteral("市人民政府：")) +
           para(QStringLiteral("我县交通条件落后，特申请修建乡村公路。")) + para(QStringLiteral("妥否，请批示。")) + BLANK +
           para(QStringLiteral("某某县人民政府")) + para(QStringLiteral("2020年11月2日"));
}

// A 函 without 版头 and without a date: too little to be recognised as an official
// document, formatted as one when the run says so.
QString letter_without_date() {
    return para(QStringLiteral("关于商请协助开展实习工作的函"), CENTRED) + para(QStringLiteral("某某大学：")) +
           para(QStringLiteral("我单位拟于明年接收实习生，特商请贵校协助。")) + para(QStringLiteral("妥否，请函复。")) +
           BLANK + para(QStringLiteral("某某研究院"));
}

QString east_asia(const docx::Paragraph& p) {
    for (const docx::Run& r : p.runs())
        if (!r.text().trimmed().isEmpty()) return docx::effective_run(p, r).east_asia.value_or(QString());
    return {};
}
double size(const docx::Paragraph& p) {
    for (const docx::Run& r : p.runs())
        if (!r.text().trimmed().isEmpty()) return docx::effective_run(p, r).size_pt.value_or(0);
    return 0;
}
QString jc(const docx::Paragraph& p) { return p.alignment().value_or(QString()); }
int ind(const docx::Paragraph& p, const char* local) { return p.ind_attr(local).value_or(0); }

QString footer_text(docx::Section& section, docx::HeaderFooterKind kind) {
    QString out;
    for (const docx::Paragraph& p : section.footer(kind).paragraphs()) out += p.text();
    return out;
}

// The steps a run gives an official document; forced to that kind, a letter too short to be
// recognised as one (a title and an addressee alone).
core::ProcessResult run_official(docx::Document& doc, bool check_only = false) {
    core::FormatJob job;
    job.kind = DocumentKind::OFFICIAL;
    job.check_only = check_only;
    core::ProcessResult result;
    core::run_steps(doc, job, result);
    return result;
}

}  // namespace

TEST(OfficialLayout, TheIndexFindsWhereEachElementStands) {
    docxtest::Fixture f(notice());
    const DocumentIndex index(*f.doc);
    ASSERT_EQ(index.kind(), DocumentKind::OFFICIAL);
    const core::OfficialLayout& l = index.official();
    EXPECT_EQ(l.letterhead, 0);
    EXPECT_EQ(l.issue_number, 1);
    EXPECT_EQ(l.title_first, 3);  // the title runs over two lines
    EXPECT_EQ(l.title_last, 4);
    EXPECT_EQ(l.addressee, 5);
    EXPECT_EQ(l.body_first, 6);
    EXPECT_EQ(l.body_end, 11);
    EXPECT_EQ(l.attachment_first, 11);
    EXPECT_EQ(l.attachment_last, 12);
    EXPECT_EQ(l.signature, 14);
    EXPECT_EQ(l.date, 15);
    EXPECT_EQ(l.imprint, (std::vector<int>{17, 18}));

    docxtest::Fixture r(request());
    const DocumentIndex request_index(*r.doc);
    EXPECT_EQ(request_index.official().issue_number, 1);
    EXPECT_EQ(request_index.official().signer, 1);
}

TEST(OfficialLayout, EachElementIsSetAsTheNationalLayoutSays) {
    docxtest::Fixture f(notice());
    const core::ProcessResult result = run_official(*f.doc);
    EXPECT_EQ(result.kind, DocumentKind::OFFICIAL);
    EXPECT_GT(result.official_count, 10);
    EXPECT_EQ(result.heading_count + result.body_count + result.toc_count + result.cover_count, 0);
    const auto p = [&](int i) { return f.doc->paragraphs().at(static_cast<std::size_t>(i)); };

    // 版头: the letterhead keeps its red and size; the issue number's year in 〔〕.
    EXPECT_EQ(p(0).runs().front().color(), QStringLiteral("FF0000"));
    EXPECT_EQ(size(p(0)), 30);
    EXPECT_EQ(p(1).text(), QStringLiteral("某教发〔2020〕5号"));
    EXPECT_EQ(jc(p(1)), QStringLiteral("center"));
    EXPECT_EQ(east_asia(p(1)), QStringLiteral("仿宋_GB2312"));
    EXPECT_EQ(size(p(1)), 16);
    // The separator line the head lacked: a red rule under the issue number.
    xmlNode* bottom = xml::child(xml::child(p(1).ppr_if_any(), "pBdr"), "bottom");
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(xml::attr_or(bottom, "color"), QStringLiteral("FF0000"));

    struct Line {
        int at;
        const char* font;
        double size;
        const char* jc;
    };
    const std::vector<Line> lines = {
        {3, "方正小标宋简体", 22, "center"}, {4, "方正小标宋简体", 22, "center"},
        {5, "仿宋_GB2312", 16, "both"},      {6, "仿宋_GB2312", 16, "both"},
        {7, "黑体", 16, "both"},             {8, "楷体_GB2312", 16, "both"},
        {9, "仿宋_GB2312", 16, "both"},      {10, "仿宋_GB2312", 16, "both"},
        {14, "仿宋_GB2312", 16, "right"},    {15, "仿宋_GB2312", 16, "right"},
        {17, "仿宋_GB2312", 14, ""},         {18, "仿宋_GB2312", 14, ""},
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(p(l.at).text().toStdString());
        EXPECT_EQ(east_asia(p(l.at)), QString::fromUtf8(l.font));
        EXPECT_EQ(size(p(l.at)), l.size);
        EXPECT_EQ(jc(p(l.at)), QString::fromUtf8(l.jc));
    }
    // The text: two characters in, on the page's line pitch (22 lines in 225 mm).
    EXPECT_EQ(ind(p(6), "firstLineChars"), 200);
    EXPECT_EQ(ind(p(6), "firstLine"), 640);
    const docx::EffectiveParagraph text = docx::effective_paragraph(p(6));
    EXPECT_EQ(text.line, 579);
    EXPECT_EQ(text.line_rule, QStringLiteral("exact"));
    // The addressee flush left.
    EXPECT_EQ(ind(p(5), "firstLine") + ind(p(5), "firstLineChars") + ind(p(5), "left"), 0);
    // The attachment note: two characters in; the second item under the first one's number.
    EXPECT_EQ(ind(p(11), "firstLineChars"), 200);
    EXPECT_EQ(ind(p(12), "firstLineChars"), 500);
    EXPECT_EQ(docx::effective_paragraph(p(11)).before_twips, 579);  // one line below the text
    // The date four characters from the right; the signature centred over it
    // ("2020年12月24日" is 7 characters wide, "某某市教育局" 6).
    EXPECT_EQ(ind(p(15), "rightChars"), 400);
    EXPECT_EQ(ind(p(14), "rightChars"), 450);

    // The page: A4, 37 mm top, 28 mm binding edge, a 156 × 225 mm text block, a grid of lines.
    docx::Section section = f.doc->sections().front();
    EXPECT_EQ(section.margin("top"), 2098);
    EXPECT_EQ(section.margin("left"), 1587);
    EXPECT_EQ(section.margin("right"), 1474);
    EXPECT_EQ(section.margin("bottom"), 1984);
    EXPECT_EQ(xml::attr_or(xml::child(section.element(), "docGrid"), "linePitch"), QStringLiteral("579"));
    // Page numbers "— 1 —", outside: right on odd pages, left on even ones.
    EXPECT_EQ(footer_text(section, docx::HeaderFooterKind::Default), QStringLiteral("— 1 —"));
    EXPECT_EQ(footer_text(section, docx::HeaderFooterKind::Even), QStringLiteral("— 1 —"));
    EXPECT_EQ(jc(section.footer(docx::HeaderFooterKind::Default).paragraphs().front()), QStringLiteral("right"));
    EXPECT_EQ(jc(section.footer(docx::HeaderFooterKind::Even).paragraphs().front()), QStringLiteral("left"));
    EXPECT_TRUE(xml::on_off(f.doc->settings(), "evenAndOddHeaders").value_or(false));

    // What was found and changed, in the user's words.
    EXPECT_TRUE(result.notices.contains(QStringLiteral("正文字号为小四，已改为三号"))) << result.notices.join('\n').toStdString();
    EXPECT_TRUE(result.notices.contains(QStringLiteral("发文字号年份使用了[]，已改为〔〕")));
    EXPECT_TRUE(result.notices.contains(QStringLiteral("缺少版头分隔线，已添加红色分隔线")));
    EXPECT_EQ(result.finding_count, result.notices.size() - 1);  // every notice but the kind's
    f.save_and_check();
}

TEST(OfficialLayout, NoWordOfTheTextChangesButTheYearsBrackets) {
    for (const QString& body : {notice(), request(), letter_without_date()}) {
        docxtest::Fixture f(body);
        QStringList before;
        for (const docx::Paragraph& p : f.doc->paragraphs()) before << p.text();
        run_official(*f.doc);
        QStringList after;
        for (const docx::Paragraph& p : f.doc->paragraphs()) after << p.text();
        before.replaceInStrings(QStringLiteral("[2020]"), QStringLiteral("〔2020〕"));
        EXPECT_EQ(after, before);
    }
}

TEST(OfficialLayout, ACheckReportsAndChangesNothing) {
    docxtest::Fixture f(notice());
    // The whole body, the sections' page set-up and footer references included.
    const QString before = xml::serialize(f.doc->body());
    const core::ProcessResult result = run_official(*f.doc, true);
    const QString after = xml::serialize(f.doc->body());
    EXPECT_EQ(after.toStdString(), before.toStdString());
    EXPECT_EQ(result.official_count, 0);
    EXPECT_TRUE(result.notices.contains(QStringLiteral("正文字号为小四，应为三号"))) << result.notices.join('\n').toStdString();
    EXPECT_TRUE(result.notices.contains(QStringLiteral("发文字号年份使用了[]，应为〔〕")));
    EXPECT_GT(result.finding_count, 3);
}

TEST(OfficialLayout, WhatADocumentLacksOrHasOfItsOwnIsSaid) {
    {
        // A 请示: the issue number beside the signer keeps its place; a 函 without 版头
        // gets no separator line; a missing date is said.
        docxtest::Fixture f(request());
        const core::ProcessResult result = run_official(*f.doc);
        EXPECT_EQ(jc(f.doc->paragraphs().at(1)), QString());
        EXPECT_FALSE(result.notices.contains(QStringLiteral("缺少成文日期")));
    }
    {
        docxtest::Fixture f(letter_without_date());
        ASSERT_EQ(DocumentIndex(*f.doc).official().title_first, 0);
        const core::ProcessResult result = run_official(*f.doc);
        EXPECT_TRUE(result.notices.contains(QStringLiteral("缺少成文日期")));
        for (const docx::Paragraph& p : f.doc->paragraphs())
            EXPECT_EQ(xml::child(p.ppr_if_any(), "pBdr"), nullptr) << p.text().toStdString();
    }
    {
        // A footer with more than a page number stays as it is.
        docxtest::Fixture f(notice());
        docx::Section section = f.doc->sections().front();
        xmlNode* root = section.footer(docx::HeaderFooterKind::Default).create_own();
        for (xmlNode* p : xml::children(root, "p")) xml::remove(p);
        for (xmlNode* n : xml::parse_fragment(root, "<w:p><w:r><w:t xml:space=\"preserve\">内部资料 </w:t></w:r>"
                                                     "<w:fldSimple w:instr=\"PAGE\"><w:r><w:t>1</w:t></w:r></w:fldSimple></w:p>"))
            xml::append_node(root, n);
        const QString before = footer_text(section, docx::HeaderFooterKind::Default);
        ASSERT_FALSE(before.isEmpty());
        const core::ProcessResult result = run_official(*f.doc);
        docx::Section after = f.doc->sections().front();
        EXPECT_EQ(footer_text(after, docx::HeaderFooterKind::Default), before);
            EXPECT_TRUE(result.notices.contains(QStringLiteral("页脚含页码以外的内容，页码保持原样")));
    }
}

TEST(OfficialLayout, ASentenceThatLeadsIntoTheTextIsNoAddressee) {
    docxtest::Fixture f(para(QStringLiteral("某某市教育局文件"), CENTRED, RED_LARGE) +
                        para(QStringLiteral("某教发〔2020〕5号"), CENTRED) +
                        para(QStringLiteral("关于做好招生工作的通知"), CENTRED) +
                        para(QStringLiteral("现将有关事项通知如下：")) + para(QStringLiteral("一、工作目标")) +
                        para(QStringLiteral("某某市教育局")) + para(QStringLiteral("2020年12月24日")));
    const DocumentIndex index(*f.doc);
    ASSERT_EQ(index.kind(), DocumentKind::OFFICIAL);
    EXPECT_EQ(index.official().addressee, -1);
    EXPECT_EQ(index.official().body_first, 3);
    run_official(*f.doc);
    EXPECT_EQ(ind(f.doc->paragraphs().at(3), "firstLineChars"), 200);
}

TEST(OfficialLayout, EvenPagesShowTheHeaderTheOddPagesShow) {
    // The page numbers need even pages of their own; a header the document has stays on them.
    docxtest::Fixture f(notice());
    {
        docx::Section section = f.doc->sections().front();
        docx::HeaderFooter header = section.header(docx::HeaderFooterKind::Default);
        header.create_own();
        header.add_paragraph(QStringLiteral("某某市教育局"));
    }
    run_official(*f.doc);
    docx::Section section = f.doc->sections().front();
    QString even;
    for (const docx::Paragraph& p : section.header(docx::HeaderFooterKind::Even).paragraphs()) even += p.text();
    EXPECT_EQ(even, QStringLiteral("某某市教育局"));
    f.save_and_check();
}

TEST(OfficialLayout, AParagraphThatBeginsWithAMarkerIsTextUnlessItIsATitleLine) {
    docxtest::Fixture f(para(QStringLiteral("关于加强安全管理的通知"), CENTRED) + para(QStringLiteral("各单位：")) +
                        para(QStringLiteral("一、总体要求。各单位要高度重视安全工作，落实责任。")) +
                        para(QStringLiteral("二、工作措施")) + para(QStringLiteral("某某公司")) +
                        para(QStringLiteral("2020年12月24日")));
    ASSERT_EQ(DocumentIndex(*f.doc).kind(), DocumentKind::OFFICIAL);
    run_official(*f.doc);
    EXPECT_EQ(east_asia(f.doc->paragraphs().at(2)), QStringLiteral("仿宋_GB2312"));
    EXPECT_EQ(east_asia(f.doc->paragraphs().at(3)), QStringLiteral("黑体"));
}

TEST(OfficialLayout, TheRunsKindDecidesWhichStepsRun) {
    // A report forced to the official kind gets the official layout; a notice forced to a
    // thesis gets the thesis steps; the official step switched off leaves a notice alone.
    {
        docxtest::Fixture f(para(QStringLiteral("课程实验报告")) + para(QStringLiteral("一、实验目的")) +
                            para(QStringLiteral("掌握排版方法。")));
        core::FormatJob job;
        job.kind = DocumentKind::OFFICIAL;
        core::ProcessResult result;
        core::run_steps(*f.doc, job, result);
        EXPECT_EQ(result.kind, DocumentKind::OFFICIAL);
        EXPECT_TRUE(result.notices.contains(core::NOTICE_OFFICIAL_LAYOUT));
        EXPECT_EQ(east_asia(f.doc->paragraphs().at(2)), QStringLiteral("仿宋_GB2312"));
    }
    {
        docxtest::Fixture f(notice());
        core::FormatJob job;
        job.kind = DocumentKind::THESIS;
        core::ProcessResult result;
        core::run_steps(*f.doc, job, result);
        EXPECT_EQ(result.kind, DocumentKind::THESIS);
        EXPECT_FALSE(result.notices.contains(core::NOTICE_OFFICIAL_LAYOUT));
    }
    {
        docxtest::Fixture f(notice());
        core::FormatJob job;
        job.apply_official = false;
        core::ProcessResult result;
        core::run_steps(*f.doc, job, result);
        EXPECT_EQ(result.notices, QStringList{core::NOTICE_OFFICIAL_DOCUMENT});
        EXPECT_EQ(f.doc->paragraphs().at(1).text(), QStringLiteral("某教发[2020]5号"));
    }
}

TEST(OfficialLayout, TheCorpusNoticeKeepsEveryWordAndGetsTheLayout) {
    auto f = docxtest::Fixture::corpus(QStringLiteral("official-notice-2020.docx"));
    if (!f) GTEST_SKIP() << "no corpus";
    // Checked first: its letterhead's line is wider than the text block, its text spaced out.
    const core::ProcessResult check = run_official(*f->doc, true);
    EXPECT_TRUE(check.notices.contains(QStringLiteral("版头分隔线宽于版心，应与版心等宽")))
        << check.notices.join('\n').toStdString();
    EXPECT_TRUE(check.notices.contains(QStringLiteral("正文字符间距经过加宽或紧缩，应为每行 28 字")));
    QStringList before;
    for (const docx::Paragraph& p : f->doc->paragraphs()) before << p.text().simplified().remove(QChar(0x3000));
    const core::ProcessResult result = run_official(*f->doc);
    EXPECT_EQ(result.kind, DocumentKind::OFFICIAL);
    QStringList after;
    for (const docx::Paragraph& p : f->doc->paragraphs()) after << p.text().simplified().remove(QChar(0x3000));
    // The date line loses the spaces that pushed it right; its words stay.
    for (QString& s : before) s = s.trimmed();
    for (QString& s : after) s = s.trimmed();
    EXPECT_EQ(after, before);
    const DocumentIndex index(*f->doc);
    const core::OfficialLayout& l = index.official();
    ASSERT_GE(l.date, 0);
    EXPECT_EQ(f->doc->paragraphs().at(static_cast<std::size_t>(l.date)).alignment(), QStringLiteral("right"));
    ASSERT_GE(l.title_first, 0);
    EXPECT_EQ(f->doc->paragraphs().at(static_cast<std::size_t>(l.title_first)).alignment(), QStringLiteral("center"));
}
