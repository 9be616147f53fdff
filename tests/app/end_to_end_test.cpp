// A real thesis through the whole window: imported by a drop, every module on, run,
// and the saved copy and the backup checked.
#include "window_test_helpers.h"

#include "docx/document.h"
#include "docx/package.h"
#include "docx/paragraph.h"
#include "docx/run.h"
#include "ui/heading_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using apptest::button_text;
using apptest::WindowFixture;

namespace {

// An unreadable file gives empty bytes rather than a failure, so a missing backup shows up below
// as a difference from the original.
QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Takes one generated thesis through drop, run and summary, then reads the source, the backup and
// the output back from disk, so that the result is judged by the files as well as by what the
// window reports.
TEST(EndToEnd, ThesisWithEveryModuleOn) {
    const QString corpus = testsupport::corpus_file(QStringLiteral("thesis-zh-generated.docx"));
    if (corpus.isEmpty()) GTEST_SKIP() << "corpus not available";
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("毕业论文 初稿.docx"));
    // The run works on a copy because the output and the backup folder land beside the source, and
    // the corpus folder must stay as it is.
    ASSERT_TRUE(QFile::copy(corpus, source));
    const QByteArray original = read_all(source);

    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    f.drop_files({source});
    ASSERT_EQ(w.file_area->get_files(), QStringList{source});
    // The counts below rely on these starting states: a switch that began unchecked would show up
    // later as a puzzling zero.
    for (QCheckBox* box : {w.chk_cover, w.chk_heading, w.chk_body_style, w.chk_caption, w.chk_renumber,
                           w.chk_preserve_page_breaks, w.chk_toc, w.chk_header_footer, w.chk_save_new})
        ASSERT_TRUE(box->isChecked()) << box->text().toStdString();
    // The confirmation is the box with a Yes button. The summary has none and falls through to 关闭,
    // which opens nothing.
    f.answer = [](QMessageBox& box) -> QAbstractButton* {
        return box.button(QMessageBox::Yes) ? box.button(QMessageBox::Yes) : button_text(box, QStringLiteral("关闭"));
    };
    f.run_batch();

    EXPECT_TRUE(f.boxes_titled(QStringLiteral("错误")).empty());
    ASSERT_EQ(w.results.size(), 1);
    const core::ProcessResult& result = w.results[0];
    ASSERT_TRUE(result.success) << result.error.toStdString();
    const QString output = dir.filePath(QStringLiteral("毕业论文 初稿_formatted.docx"));
    EXPECT_EQ(result.output_path, output);
    EXPECT_GT(result.heading_count, 0);
    EXPECT_GT(result.body_count, 0);
    EXPECT_GT(result.toc_count, 0);
    EXPECT_GT(result.header_footer_count, 0);
    EXPECT_EQ(w.label_status->text(), QStringLiteral("处理完成，成功 1 / 1 个文件。"));

    const auto done = f.boxes_titled(QStringLiteral("处理完成"));
    ASSERT_EQ(done.size(), 1u);
    const QString& summary = done[0].text;
    EXPECT_TRUE(summary.contains(QStringLiteral("✅ 毕业论文 初稿.docx → 毕业论文 初稿_formatted.docx")));
    EXPECT_TRUE(summary.contains(QStringLiteral("📝 修改正文：%1 段<br>").arg(result.body_count)));
    EXPECT_TRUE(summary.contains(QStringLiteral("页眉页脚：%1 个分节<br>").arg(result.header_footer_count)));
    EXPECT_TRUE(summary.contains(QStringLiteral("目录格式：%1 项<br>").arg(result.toc_count)));
    EXPECT_TRUE(summary.contains(QStringLiteral("封面格式：%1 项<br>").arg(result.cover_count)));

    // The source is untouched and its backup sits beside it, byte for byte.
    EXPECT_EQ(read_all(source), original);
    // QDir::Hidden is needed because a name that starts with a dot counts as hidden on Unix.
    const QStringList backups =
        QDir(dir.path()).entryList({QStringLiteral(".backup_*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    ASSERT_EQ(backups.size(), 1);
    // The name is .backup_, eight digits, an underscore and six digits, anchored at both ends so
    // that a longer name fails.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\.backup_\\d{8}_\\d{6}$")).match(backups[0]).hasMatch());
    EXPECT_EQ(read_all(dir.filePath(backups[0] + QStringLiteral("/毕业论文 初稿.docx"))), original);

    // Headings carry the heading panel's first-level style.
    const core::HeadingConfig headings = w.heading_settings->get_config();
    // h1 is optional, and the loop below dereferences it without asking again.
    ASSERT_TRUE(headings.h1.has_value());
    auto doc = docx::Document::open(output);
    int chapter_headings = 0;
    QStringList captions;
    for (const docx::Paragraph& p : doc->paragraphs()) {
        const QString text = p.text().trimmed();
        // The chapter heading itself, not its table-of-contents line (text, tab, page).
        if (text == QStringLiteral("第1章 研究内容1")) {
            // The first run stands for the whole heading. value_or turns an absent bold into
            // false, so a missing setting passes just when the panel's bold is off.
            const auto runs = p.runs();
            ASSERT_FALSE(runs.empty());
            ++chapter_headings;
            EXPECT_DOUBLE_EQ(*runs.front().size_pt(), headings.h1->font_size);
            EXPECT_EQ(runs.front().east_asia_font().value_or(QString()), headings.h1->font_name);
            EXPECT_EQ(runs.front().bold().value_or(false), headings.h1->bold);
        }
        // Keeps what stands before the title words, without spaces, so both "图 1.1 系统结构示意" and
        // "图1.1 系统结构示意" give "图1.1".
        if (text.startsWith(QStringLiteral("图")) && text.contains(QStringLiteral("系统结构示意")))
            captions << text.section(QStringLiteral("系统结构示意"), 0, 0).remove(QLatin1Char(' '));
    }
    EXPECT_EQ(chapter_headings, 1);
    // The typed figure lines of this document stand beside no picture: no captions, they
    // keep their numbers as typed.
    ASSERT_GE(captions.size(), 3) << captions.join('|').toStdString();
    EXPECT_EQ(captions.mid(0, 3), (QStringList{QStringLiteral("图1.1"), QStringLiteral("图1.2"), QStringLiteral("图2.1")}))
        << captions.join('|').toStdString();

    // The footer holds a page-number field.
    auto package = docx::Package::open(output);
    bool page_field = false;
    for (const QString& part : package->part_names()) {
        if (!part.startsWith(QStringLiteral("word/footer"))) continue;
        const QString xml = QString::fromUtf8(package->part_data(part));
        // PAGE must open the field code and end at a word boundary, so NUMPAGES and PAGEREF do not
        // count. One footer part with the field is enough.
        page_field = page_field || QRegularExpression(QStringLiteral("<w:instrText[^>]*>\\s*PAGE\\b")).match(xml).hasMatch();
    }
    EXPECT_TRUE(page_field);

    bool valid = false;
    // The verdict comes back through the pointer; the returned text serves as the failure message.
    const QString report = testsupport::validate_against(output, source, &valid);
    EXPECT_TRUE(valid) << report.toStdString();
}
