// Paragraphs and runs that keep their properties inside mc:AlternateContent (one block
// per alternative, as other writers do for newer features): they are read as what
// they show, and every step leaves them as they were, without a second block beside
// the alternatives, and says so.
#include "core/body_style_config.h"
#include "core/pipeline.h"
#include "docx/bookmark.h"
#include "docx/document.h"
#include "docx/xml.h"
#include "support/test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

namespace {

namespace xml = docx::xml;

// Properties in both alternatives of a mc:AlternateContent.
QString alternate(const QString& properties) {
    return QStringLiteral("<mc:AlternateContent><mc:Choice Requires=\"w14\">%1</mc:Choice>"
                          "<mc:Fallback>%1</mc:Fallback></mc:AlternateContent>")
        .arg(properties);
}

// A thesis whose first chapter heading, one body paragraph and one run keep their
// properties in alternate content.
QString thesis_body() {
    return QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>第1章 绪论</w:t></w:r></w:p>"
                          "<w:p><w:r><w:t>本章介绍研究背景。这是一段足够长的正文，用来让正文识别认出它。</w:t></w:r></w:p>"
                          "<w:p>") +
           alternate(QStringLiteral("<w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>")) +
           QStringLiteral("<w:r><w:t>第2章 方法</w:t></w:r></w:p>"
                          "<w:p>") +
           alternate(QStringLiteral("<w:pPr><w:jc w:val=\"right\"/></w:pPr>")) +
           QStringLiteral("<w:r><w:t>这一段正文的格式写在兼容性标记里，任何一步都不应改动它的段落属性。</w:t></w:r></w:p>"
                          "<w:p><w:r>") +
           alternate(QStringLiteral("<w:rPr><w:color w:val=\"FF0000\"/></w:rPr>")) +
           QStringLiteral("<w:t>红色的文字，属性也写在兼容性标记里，正文格式化也不应改它。</w:t></w:r></w:p>"
                          "<w:p><w:r><w:t>图2-1 系统结构</w:t></w:r></w:p>");
}

QByteArray main_part(const QString& docx) {
    int err = 0;
    zip_t* z = zip_open(docx.toLocal8Bit().constData(), ZIP_RDONLY, &err);
    if (!z) return {};
    QByteArray out;
    zip_stat_t st;
    if (zip_stat(z, "word/document.xml", 0, &st) == 0)
        if (zip_file_t* f = zip_fopen(z, "word/document.xml", 0)) {
            out.resize(static_cast<qsizetype>(st.size));
            zip_fread(f, out.data(), st.size);
            zip_fclose(f);
        }
    zip_close(z);
    return out;
}

QStringList alternates(const QByteArray& xml_text) {
    static const QRegularExpression block(QStringLiteral("<mc:AlternateContent>.*?</mc:AlternateContent>"));
    QStringList out;
    for (auto it = block.globalMatch(QString::fromUtf8(xml_text).replace(QStringLiteral(" />"), QStringLiteral("/>")));
         it.hasNext();)
        out << it.next().captured(0);
    return out;
}

TEST(AlternateContent, ReadAsShownWrittenNowhere) {
    QTemporaryDir dir;
    const QString path = testsupport::write_docx(dir, QStringLiteral("a.docx"), thesis_body());
    auto doc = docx::Document::open(path);
    auto paragraphs = doc->paragraphs();
    docx::Paragraph heading = paragraphs[2];
    docx::Paragraph body = paragraphs[3];
    // Read as shown: the first alternative's style, alignment and level.
    EXPECT_EQ(heading.style_id(), QStringLiteral("Heading1"));
    EXPECT_EQ(heading.effective_outline_level(), 0);
    EXPECT_EQ(body.alignment(), QStringLiteral("right"));
    EXPECT_EQ(heading.ppr_if_any(), nullptr);

    // Written nowhere: no second block, the alternatives as they were.
    const QString before = xml::serialize(body.element());
    body.set_alignment(QStringLiteral("center"));
    docx::ParagraphWriter(heading).set_space_before_twips(240);
    docx::Run red = paragraphs[4].runs().front();
    red.set_size_pt(20);
    EXPECT_EQ(xml::serialize(body.element()), before);
    EXPECT_EQ(xml::child(body.element(), "pPr"), nullptr);
    EXPECT_EQ(xml::child(heading.element(), "pPr"), nullptr);
    EXPECT_EQ(xml::child(red.element(), "rPr"), nullptr);

    // Content that goes in front stays behind the properties.
    docx::bookmark::wrap_paragraph(heading.element(), 90, QStringLiteral("_Toc90"));
    EXPECT_TRUE(xml::is_ns(xml::element_children(heading.element()).front(), docx::ns::MC, "AlternateContent"));

    // Said once per paragraph (the run counts as its paragraph).
    ASSERT_FALSE(doc->notices().isEmpty());
    EXPECT_TRUE(doc->notices().last().startsWith(QStringLiteral("3 个段落"))) << doc->notices().last().toStdString();
}

TEST(AlternateContent, EveryStepLeavesThemAndTheOutputStaysValid) {
    QTemporaryDir dir;
    const QString source = testsupport::write_docx(dir, QStringLiteral("论文.docx"), thesis_body());
    core::FormatJob job;
    job.body_range_config = body_style::BodyRangeConfig{};
    job.body_style_config = body_style::BodyStyleConfig{};
    job.apply_heading = job.apply_body_style = job.apply_caption = true;
    job.apply_header_footer = job.apply_toc = job.apply_cover = true;
    job.backup = false;
    const core::ProcessResult r = core::process_single(source, job);
    ASSERT_TRUE(r.success) << r.error.toStdString();
    // The other paragraphs were formatted: the run is not a no-op.
    EXPECT_GE(r.heading_count, 1);
    EXPECT_EQ(alternates(main_part(r.output_path)), alternates(main_part(source)));
    EXPECT_TRUE(r.notices.join(QLatin1Char('\n')).contains(QStringLiteral("mc:AlternateContent")));
    bool ok = false;
    const QString report = testsupport::validate_against(r.output_path, source, &ok);
    EXPECT_TRUE(ok) << report.toStdString();
}

}  // namespace
