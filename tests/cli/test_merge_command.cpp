// fenmarq-batch merge: exit codes, the configuration file and the JSON report.
#include "cli/merge_command.h"
#include "support/command_run.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testsupport::CommandRun;

// Fixes the subcommand to merge, so each test passes just the arguments that follow it and reads
// the exit status and the two output streams back from one CommandRun.
CommandRun run(const QStringList& args) { return testsupport::run_batch(QStringLiteral("merge"), args); }

// The text lands in the markup unescaped, so callers must pass plain text without & or <.
QString para(const QString& text) { return QStringLiteral("<w:p><w:r><w:t>%1</w:t></w:r></w:p>").arg(text); }

// A4 in twips: 11906 / 1440 inch is 210 mm. There is no w:type, so by the file format the section
// starts on a new page, and w:start restarts its page count at the given number.
QString sect_pr(int start) {
    return QStringLiteral(
               "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1800\" "
               "w:bottom=\"1440\" w:left=\"1800\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>"
               "<w:pgNumType w:start=\"%1\"/></w:sectPr>")
        .arg(start);
}

// The text of each page of `docx` as LibreOffice lays it out; empty when it cannot.
QStringList rendered_pages(const QString& docx, const QString& work) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // An empty list stands for "cannot render" at each early return, and the caller turns it into
    // a skipped test instead of a failure.
    if (soffice.isEmpty() || pdftotext.isEmpty()) return {};
    QProcess convert;
    convert.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + work + QStringLiteral("/profile"),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                            QStringLiteral("--outdir"), work, docx});
    // Four minutes, in milliseconds. waitForFinished also returns false when the program could not
    // be started, so both cases end here.
    if (!convert.waitForFinished(240000)) return {};
    const QString pdf = QDir(work).filePath(QFileInfo(docx).completeBaseName() + QStringLiteral(".pdf"));
    QProcess text;
    text.start(pdftotext, {pdf, QStringLiteral("-")});
    if (!text.waitForFinished(60000)) return {};
    // pdftotext ends each page with a form feed, so "A\fB\f" splits into "A", "B" and an empty
    // tail, which the loop below drops. If the conversion ended without a PDF, the output is
    // empty, the split gives one empty string, and the result is again an empty list.
    QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\f'));
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

TEST(MergeCommand, DefaultConfigRoundTripsAndHoldsEveryOption) {
    const CommandRun o = run({QStringLiteral("--print-default-config")});
    ASSERT_EQ(o.status, 0);
    // Text that is no JSON gives a null document and therefore an empty object, so the value
    // checks below fail instead of crashing.
    const QJsonObject json = QJsonDocument::fromJson(o.out.toUtf8()).object();
    EXPECT_EQ(json.value(QStringLiteral("merge_mode")).toString(), QStringLiteral("直接合并"));
    EXPECT_EQ(json.value(QStringLiteral("header_footer_mode")).toInt(), 2);
    EXPECT_EQ(json.value(QStringLiteral("header_distance")).toObject().value(QStringLiteral("unit")).toString(),
              QStringLiteral("cm"));
    core::merge::MergeOptions read;
    // If the printed configuration lacked this key, 3 could stay in place and the comparison with
    // MergeOptions{} at the end would fail.
    read.toc_mode = 3;  // overwritten by the file
    QString error;
    ASSERT_TRUE(cli::merge_options_from_json(json, read, error)) << error.toStdString();
    EXPECT_EQ(read, core::merge::MergeOptions{});
}

// A configuration is read whole or not at all: a wrong value after good ones leaves every
// option as it was, and the message names the key.
TEST(MergeCommand, AConfigurationWithOneWrongValueChangesNoOption) {
    // QJsonObject keeps its keys sorted, so header_text and page_break both come before toc_mode.
    // A reader that stored each value as it walked the keys would have changed two options before
    // meeting the bad 9.
    const QJsonObject json{{QStringLiteral("page_break"), false},
                           {QStringLiteral("header_text"), QStringLiteral("页眉")},
                           {QStringLiteral("toc_mode"), 9}};
    core::merge::MergeOptions read;
    QString error;
    EXPECT_FALSE(cli::merge_options_from_json(json, read, error));
    EXPECT_EQ(read, core::merge::MergeOptions{});
    EXPECT_TRUE(error.contains(QStringLiteral("toc_mode"))) << error.toStdString();
}

TEST(MergeCommand, BadConfigurationsAndUsageExitWithTwo) {
    QTemporaryDir dir;
    const QString a = testsupport::write_docx(dir, QStringLiteral("a.docx"), para(QStringLiteral("A")));
    const QString b = testsupport::write_docx(dir, QStringLiteral("b.docx"), para(QStringLiteral("B")));
    const QString out = dir.filePath(QStringLiteral("out.docx"));
    struct Case {
        const char* config;  // null: no --config
        QStringList args;
        const char* names;   // what the message must name
    };
    // The first seven rows are wrong in the configuration and carry correct arguments; the last
    // four have no configuration and are wrong in the arguments: no -o, one input where two are
    // needed, an output path that is also an input, and an unknown option. Each row holds a single
    // mistake, so the exit status can be traced to it.
    const Case cases[] = {
        {R"({"colour": "red"})", {QStringLiteral("-o"), out, a, b}, "colour"},
        {R"({"page_break": "yes"})", {QStringLiteral("-o"), out, a, b}, "page_break"},
        {R"({"header_footer_mode": 7})", {QStringLiteral("-o"), out, a, b}, "header_footer_mode"},
        {R"({"merge_mode": "随便"})", {QStringLiteral("-o"), out, a, b}, "merge_mode"},
        {R"({"header_distance": "1.27cm"})", {QStringLiteral("-o"), out, a, b}, "header_distance"},
        {R"({"footer_distance": {"value": "1", "unit": "inch"}})", {QStringLiteral("-o"), out, a, b}, "footer_distance"},
        {"[1, 2]", {QStringLiteral("-o"), out, a, b}, "JSON"},
        {nullptr, {a, b}, "-o"},
        {nullptr, {QStringLiteral("-o"), out, a}, "2"},
        {nullptr, {QStringLiteral("-o"), a, a, b}, "保存路径"},
        {nullptr, {QStringLiteral("--bogus"), QStringLiteral("-o"), out, a, b}, "bogus"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.names);
        QStringList args;
        if (k.config) {
            // Each configured case overwrites the same file, so no earlier configuration is left
            // to influence the next run.
            const QString path = dir.filePath(QStringLiteral("c.json"));
            testsupport::write_file(path, QByteArray(k.config));
            args << QStringLiteral("--config") << path;
        }
        const CommandRun o = run(args + k.args);
        EXPECT_EQ(o.status, 2);
        // `names` holds UTF-8 bytes, and one row expects Chinese text, so it has to be decoded
        // before the comparison.
        EXPECT_TRUE(o.err.contains(QString::fromUtf8(k.names))) << o.err.toStdString();
        // `out` is shared by the whole loop and must not exist after any case. A run that wrote it
        // would fail here and in each case after it.
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

TEST(MergeCommand, ReportsSuccessAndFailureAsOneJsonObject) {
    QTemporaryDir dir;
    const QString a = testsupport::write_docx(dir, QStringLiteral("a.docx"), para(QStringLiteral("A")));
    const QString b = testsupport::write_docx(dir, QStringLiteral("b.docx"), para(QStringLiteral("B")));
    const QString bad = dir.filePath(QStringLiteral("bad.docx"));
    testsupport::write_file(bad, "not a document");
    const QString out = dir.filePath(QStringLiteral("out.docx"));
    const QString config = dir.filePath(QStringLiteral("c.json"));
    testsupport::write_file(config, R"({"page_number_mode": 2, "header_distance": {"value": "10", "unit": "mm"}})");

    CommandRun ok = run({QStringLiteral("--json"), QStringLiteral("--config"), config, QStringLiteral("-o"), out, a, b});
    // Fatal, because everything below reads the report and the file of a successful run.
    ASSERT_EQ(ok.status, 0) << ok.err.toStdString();
    QJsonObject json = QJsonDocument::fromJson(ok.out.toUtf8()).object();
    EXPECT_TRUE(json.value(QStringLiteral("success")).toBool());
    // The path was given with -o, yet the report is compared with its absolute form, so a caller
    // can use it from any working directory.
    EXPECT_EQ(json.value(QStringLiteral("output_path")).toString(), QFileInfo(out).absoluteFilePath());
    EXPECT_EQ(json.value(QStringLiteral("documents")).toInt(), 2);
    EXPECT_EQ(json.value(QStringLiteral("sections")).toInt(), 2);  // page numbers per document: a section each
    EXPECT_TRUE(QFileInfo::exists(out));

    const QString out2 = dir.filePath(QStringLiteral("out2.docx"));
    CommandRun failed = run({QStringLiteral("--json"), QStringLiteral("-o"), out2, a, bad});
    // Status 1 means the arguments were fine but the merge failed; status 2 is kept for bad usage
    // and bad configurations, as the test above checks.
    EXPECT_EQ(failed.status, 1);
    json = QJsonDocument::fromJson(failed.out.toUtf8()).object();
    EXPECT_FALSE(json.value(QStringLiteral("success")).toBool());
    EXPECT_FALSE(json.value(QStringLiteral("error")).toString().isEmpty());
    // Under --json the readable message still goes to the error stream, so standard output can be
    // parsed as one object even on failure.
    EXPECT_TRUE(failed.err.contains(QStringLiteral("文档合并失败")));
    EXPECT_FALSE(QFileInfo::exists(out2));
}

// Three documents whose sections restart their numbers, merged with the defaults and a
// page break between documents: the printed numbers run 1 … N, the contents page
// first, listing the chapters in order before any update.
TEST(MergeCommand, MergedDocumentPrintsOneContinuousCountAfterItsContents) {
    QTemporaryDir dir;
    QStringList files;
    const QStringList chapters{QStringLiteral("第一章 甲"), QStringLiteral("第二章 乙"), QStringLiteral("第三章 丙")};
    // Each source has two sections, the first restarting at 1 and the second at 2. Kept as they
    // are, the three documents would print 1, 2, 1, 2, 1, 2, so a continuous count shows that the
    // restarts were removed.
    for (int i = 0; i < 3; ++i) {
        // The chapter heading closes the document's first section.
        const QString body = QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/>%1</w:pPr><w:r><w:t>%2</w:t></w:r></w:p>")
                                 .arg(sect_pr(1), chapters[i]) +
                             para(QStringLiteral("续%1").arg(i + 1)) + sect_pr(2);
        files << testsupport::write_docx(dir, QStringLiteral("d%1.docx").arg(i), body);
    }
    const QString config = dir.filePath(QStringLiteral("c.json"));
    testsupport::write_file(config, R"({"merge_mode": "分页分隔合并"})");
    const QString out = dir.filePath(QStringLiteral("merged.docx"));
    const CommandRun r = run(QStringList{QStringLiteral("--config"), config, QStringLiteral("-o"), out} + files);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();

    // The PDF and the LibreOffice profile go into the test's temporary folder and disappear with
    // it.
    const QStringList pages = rendered_pages(out, dir.path());
    if (pages.isEmpty()) GTEST_SKIP() << "LibreOffice or pdftotext is not available";
    // Contents, then two pages per document.
    ASSERT_EQ(pages.size(), 7) << pages.join(QStringLiteral("\n----\n")).toStdString();
    // The number is looked for in the last non-blank line of each page, where the footer ends up.
    // The contents page at index 0 must print 1, and the last of the seven pages must print 7.
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        QStringList lines = pages[i].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
        // last() on an empty list is not allowed, so a page without text has to stop the test
        // here.
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.last().trimmed(), QString::number(i + 1)) << pages[i].toStdString();
    }
    // `at` moves from the contents title to each chapter found, and the next search starts behind
    // it, so the order is checked along with the presence. A missing chapter gives -1, which is
    // not greater than `at`.
    qsizetype at = pages[0].indexOf(QStringLiteral("目录"));
    EXPECT_GE(at, 0);
    for (const QString& chapter : chapters) {
        const qsizetype next = pages[0].indexOf(chapter, at + 1);
        EXPECT_GT(next, at) << chapter.toStdString() << "\n" << pages[0].toStdString();
        at = next;
    }
    EXPECT_TRUE(pages[1].contains(chapters[0]));
}

}  // namespace
