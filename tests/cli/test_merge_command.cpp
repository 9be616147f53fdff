// fenmarq-batch merge: exit codes, the configuration file and the JSON report.
#include "cli/merge_command.h"
#include "support/command_run.h"
#include "support/test_support.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testsupport::CommandRun;

CommandRun run(const QStringList& args) { return testsupport::run_batch(QStringLiteral("merge"), args); }

QString para(const QString& text) { return QStringLiteral("<w:p><w:r><w:t>%1</w:t></w:r></w:p>").arg(text); }

TEST(MergeCommand, DefaultConfigRoundTripsAndHoldsEveryOption) {
    const CommandRun o = run({QStringLiteral("--print-default-config")});
    ASSERT_EQ(o.status, 0);
    const QJsonObject json = QJsonDocument::fromJson(o.out.toUtf8()).object();
    EXPECT_EQ(json.value(QStringLiteral("merge_mode")).toString(), QStringLiteral("直接合并"));
    EXPECT_EQ(json.value(QStringLiteral("header_footer_mode")).toInt(), 2);
    EXPECT_EQ(json.value(QStringLiteral("header_distance")).toObject().value(QStringLiteral("unit")).toString(),
              QStringLiteral("cm"));
    core::merge::MergeOptions read;
    read.toc_mode = 3;  // overwritten by the file
    QString error;
    ASSERT_TRUE(cli::merge_options_from_json(json, read, error)) << error.toStdString();
    EXPECT_EQ(read, core::merge::MergeOptions{});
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
            const QString path = dir.filePath(QStringLiteral("c.json"));
            testsupport::write_file(path, QByteArray(k.config));
            args << QStringLiteral("--config") << path;
        }
        const CommandRun o = run(args + k.args);
        EXPECT_EQ(o.status, 2);
        EXPECT_TRUE(o.err.contains(QString::fromUtf8(k.names))) << o.err.toStdString();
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
    ASSERT_EQ(ok.status, 0) << ok.err.toStdString();
    QJsonObject json = QJsonDocument::fromJson(ok.out.toUtf8()).object();
    EXPECT_TRUE(json.value(QStringLiteral("success")).toBool());
    EXPECT_EQ(json.value(QStringLiteral("output_path")).toString(), QFileInfo(out).absoluteFilePath());
    EXPECT_EQ(json.value(QStringLiteral("documents")).toInt(), 2);
    EXPECT_EQ(json.value(QStringLiteral("sections")).toInt(), 2);  // page numbers per document: a section each
    EXPECT_TRUE(QFileInfo::exists(out));

    const QString out2 = dir.filePath(QStringLiteral("out2.docx"));
    CommandRun failed = run({QStringLiteral("--json"), QStringLiteral("-o"), out2, a, bad});
    EXPECT_EQ(failed.status, 1);
    json = QJsonDocument::fromJson(failed.out.toUtf8()).object();
    EXPECT_FALSE(json.value(QStringLiteral("success")).toBool());
    EXPECT_FALSE(json.value(QStringLiteral("error")).toString().isEmpty());
    EXPECT_TRUE(failed.err.contains(QStringLiteral("文档合并失败")));
    EXPECT_FALSE(QFileInfo::exists(out2));
}

}  // namespace
