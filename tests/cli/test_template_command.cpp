// fenmarq-batch template: the template's data as JSON, many documents after one
// template, output names, per-file results and exit statuses.
#include "support/command_run.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testsupport::CommandRun;

// Same helper as for the merge tests, with the template subcommand: callers pass the options, and
// a bare path is an input document or folder.
CommandRun run(const QStringList& args) { return testsupport::run_batch(QStringLiteral("template"), args); }

// One rule per line: a target, then key=value pairs. No line mentions a header or footer, and the
// test of the notices relies on that. An edit here affects each test in the file.
const char RULES[] = "一级标题：字体=黑体；字号=三号；加粗=是\n正文：字体=宋体；字号=小四；首行缩进=2字符\n";

}  // namespace

TEST(TemplateCommand, PrintsTheTemplateDataAsSortedJson) {
    QTemporaryDir dir;
    const QString rules = dir.filePath("rules.txt");
    testsupport::write_file(rules, QByteArray(RULES));
    const CommandRun r = run({"--template", rules, "--print-template-data"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject data = QJsonDocument::fromJson(r.out.toUtf8()).object();
    // The bold flag has no key of its own in this check: it is expected as part of the font text,
    // next to the font name.
    EXPECT_EQ(data.value("heading.1.font").toString(), "黑体 Bold");
    EXPECT_EQ(data.value("body.indent").toString(), "2字符");
    // The order is checked in the raw output, because a parsed QJsonObject sorts its keys itself
    // and would hide an unsorted print.
    EXPECT_LT(r.out.indexOf("body.font"), r.out.indexOf("heading.1.font"));

    // A template without any recognised rule: exit 1 and the workspace's message.
    testsupport::write_file(dir.filePath("empty.txt"), QByteArray("随便写点什么\n"));
    const CommandRun empty = run({"--template", dir.filePath("empty.txt"), "--print-template-data"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_TRUE(empty.err.contains("当前模板未检测到可识别格式信息"));
    // Standard output stays empty on failure, so a program reading the JSON gets nothing instead
    // of half a result.
    EXPECT_TRUE(empty.out.isEmpty());
}

TEST(TemplateCommand, FormatsEveryDocumentAndReportsEachAsJson) {
    QTemporaryDir dir;
    const QString rules = dir.filePath("rules.txt");
    testsupport::write_file(rules, QByteArray(RULES));
    QDir().mkpath(dir.filePath("in"));
    const QString body = "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>第1章 绪论</w:t></w:r></w:p>"
                         "<w:p><w:r><w:t>正文段落，说明研究内容。</w:t></w:r></w:p>";
    testsupport::write_file(dir.filePath("in/a.docx"), testsupport::make_docx(body));
    testsupport::write_file(dir.filePath("in/b.docx"), testsupport::make_docx(body));
    testsupport::write_file(dir.filePath("in/a_formatted.docx"), testsupport::make_docx(body));
    testsupport::write_file(dir.filePath("in/broken.docx"), QByteArray("not a zip"));

    // Passing the folder makes the command find the documents itself. With two jobs the lines may
    // come in any order, so the checks below look names up and do not compare positions.
    const CommandRun r = run({"--template", rules, "--jobs", "2", "--json", dir.filePath("in")});
    EXPECT_EQ(r.status, 1) << "a damaged file is skipped, so not everything succeeded";
    EXPECT_TRUE(r.err.contains("broken.docx"));
    QStringList outputs;
    for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts)) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        ASSERT_TRUE(o.contains("path") && o.contains("output_path") && o.contains("success") && o.contains("error"));
        // Every line must report success, so the damaged file may appear on the error stream and
        // in the exit status but not as a failed result here.
        EXPECT_TRUE(o.value("success").toBool()) << o.value("error").toString().toStdString();
        outputs << QFileInfo(o.value("output_path").toString()).fileName();
    }
    // a_formatted.docx exists already, so a.docx goes to a_formatted_1.docx.
    EXPECT_TRUE(outputs.contains("a_formatted_1.docx")) << outputs.join(',').toStdString();
    EXPECT_TRUE(outputs.contains("b_formatted.docx"));
    for (const QString& name : outputs) EXPECT_TRUE(QFileInfo::exists(dir.filePath("in/" + name))) << name.toStdString();

    // Into a folder of its own; everything formatted → 0.
    const CommandRun to_dir = run({"--template", rules, "--output-dir", dir.filePath("out"), dir.filePath("in/b.docx")});
    EXPECT_EQ(to_dir.status, 0) << to_dir.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("out/b_formatted.docx")));
}

TEST(TemplateCommand, SaysHowManyParagraphsWereLeftAsTheyWere) {
    QTemporaryDir dir;
    const QString rules = dir.filePath("rules.txt");
    testsupport::write_file(rules, QByteArray(RULES));
    // A paragraph holding just a page break; it puts the declaration, the abstract and the first
    // chapter on separate pages.
    const QString br = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
    // A declaration before the abstract: its text is left as it is, and the result says so.
    testsupport::write_file(dir.filePath("thesis.docx"), testsupport::make_docx(
        "<w:p><w:r><w:t>学位论文独创性声明</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>本人声明所呈交的学位论文是我个人在导师指导下进行的研究工作。</w:t></w:r></w:p>" + br +
        "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>摘要</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>本文研究了图像识别的方法。</w:t></w:r></w:p>" + br +
        "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>第1章 绪论</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>正文段落，说明研究内容。</w:t></w:r></w:p>"));
    testsupport::write_file(dir.filePath("plain.docx"), testsupport::make_docx(
        "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>第1章 绪论</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>正文段落，说明研究内容。</w:t></w:r></w:p>"));
    const CommandRun r = run({"--template", rules, "--json", "--output-dir", dir.filePath("out"),
                              dir.filePath("thesis.docx"), dir.filePath("plain.docx")});
    // Paragraphs left alone are reported as a notice and do not turn the result into a failure.
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // Keyed by file name, so the order in which the two results arrive does not matter.
    QMap<QString, QString> notices;
    for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts)) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        notices.insert(QFileInfo(o.value("path").toString()).fileName(), o.value("notice").toString());
    }
    EXPECT_TRUE(notices.value("thesis.docx").contains("个段落位于封面、声明等前置页")) << notices.value("thesis.docx").toStdString();
    // The rules define no header or footer: both documents keep theirs, and say so.
    EXPECT_EQ(notices.value("plain.docx"), "模板未定义页眉页脚，页眉页脚保持原样");
    // The same document without --json: the notice must also reach people who read the plain
    // output.
    const CommandRun text = run({"--template", rules, "--output-dir", dir.filePath("out2"), dir.filePath("thesis.docx")});
    EXPECT_TRUE(text.out.contains("已保持原样")) << text.out.toStdString();
}

TEST(TemplateCommand, UsageErrorsExitWithTwo) {
    QTemporaryDir dir;
    const QString rules = dir.filePath("rules.txt");
    testsupport::write_file(rules, QByteArray(RULES));
    // The content is a valid set of rules, so the file type is the one thing that can make this
    // template unacceptable.
    testsupport::write_file(dir.filePath("t.md"), QByteArray(RULES));
    testsupport::write_file(dir.filePath("x.docx"), testsupport::make_docx("<w:p/>"));
    // Each row has one usage mistake, including pairs that exclude each other: --in-place with
    // --output-dir, and --print-template-data with a document. The document and the rules are
    // otherwise usable, so status 2 comes from the arguments and not from a failed run, which
    // would be 1.
    const std::vector<QStringList> cases = {
        {dir.filePath("x.docx")},                                                     // no template
        {"--template", rules},                                                        // no paths
        {"--template", rules, "--in-place", "--output-dir", dir.path(), dir.filePath("x.docx")},
        {"--template", rules, "--jobs", "0", dir.filePath("x.docx")},
        {"--template", dir.filePath("t.md"), dir.filePath("x.docx")},                  // unsupported template
        {"--template", rules, "--print-template-data", dir.filePath("x.docx")},
        {"--template", rules, "--no-such-option", dir.filePath("x.docx")},
    };
    for (const QStringList& args : cases) {
        const CommandRun r = run(args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
}

// Over the source, the backup is the only copy of the original: a file whose backup
// cannot be made is refused and stays as it was; with a backup it is replaced.
TEST(TemplateCommand, InPlaceNeedsABackupAndKeepsOnePerRun) {
    QTemporaryDir dir;
    const QString rules = dir.filePath("rules.txt");
    testsupport::write_file(rules, QByteArray(RULES));
    const QString body = "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>第1章 绪论</w:t></w:r></w:p>"
                         "<w:p><w:r><w:t>正文段落，说明研究内容。</w:t></w:r></w:p>";
    QDir().mkpath(dir.filePath("blocked"));
    QDir().mkpath(dir.filePath("open"));
    const QString blocked = dir.filePath("blocked/a.docx");
    const QString open = dir.filePath("open/b.docx");
    testsupport::write_file(blocked, testsupport::make_docx(body));
    testsupport::write_file(open, testsupport::make_docx(body));
    // Gives an empty array when the file cannot be opened, so a source that went missing would
    // differ from the saved bytes.
    auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray original = read(blocked);
    // Files stand where the backup folders of the next seconds would go.
    const QDateTime now = QDateTime::currentDateTime();
    // Backup folders are named after the second they are made in, and a plain file of that name
    // keeps the folder from being created. The loop covers one second back to 29 ahead: started at
    // 12:00:05, it blocks 12:00:04 to 12:00:34. The command has to reach the backup within that
    // time.
    for (int s = -1; s < 30; ++s)
        testsupport::write_file(dir.filePath("blocked/.backup_" + now.addSecs(s).toString("yyyyMMdd_HHmmss")), "x");

    // Both files go through one run, which shows that the refused file does not stop the other
    // from being replaced; the status is still 1.
    const CommandRun r = run({"--template", rules, "--in-place", "--json", blocked, open});
    EXPECT_EQ(r.status, 1);
    QMap<QString, QJsonObject> by_path;
    for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts)) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        by_path.insert(QFileInfo(o.value("path").toString()).fileName(), o);
    }
    EXPECT_FALSE(by_path.value("a.docx").value("success").toBool());
    // A file with no result line would also read as unsuccessful above, since value() gives an
    // empty object. The error text proves that the refusal was reported.
    EXPECT_TRUE(by_path.value("a.docx").value("error").toString().contains("备份")) << r.out.toStdString();
    EXPECT_EQ(read(blocked), original);
    EXPECT_TRUE(by_path.value("b.docx").value("success").toBool()) << r.err.toStdString();
    // QDir::Hidden is needed because names that begin with a dot are hidden on Unix and would be
    // left out of the listing.
    const QStringList backups =
        QDir(dir.filePath("open")).entryList({".backup_*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    // Exactly one folder for the run, and a fatal check because backups[0] is read next.
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("open/" + backups[0] + "/b.docx")));
}
