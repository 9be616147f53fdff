// The batch command: presets, what it does with real documents and damaged ones, where
// results go, and that formatting several files at once changes nothing but the time.
#include "cli/batch_command.h"
#include "core/backup.h"
#include "core/document_index.h"
#include "docx/package.h"
#include "support/corpus_check.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

#include <csignal>

namespace {

struct Outcome {
    // A value no command is expected to return, so an outcome that was never filled in does not
    // pass for a success.
    int status = -1;
    QString out;
    QString err;

    // The --json result lines, in the order written (a long document's progress events
    // left out).
    QList<QJsonObject> results() const {
        // A line that is not JSON parses to an empty object, which has no event key and so lands
        // in the list. Stray output therefore upsets the size checks of the callers and does not
        // go unnoticed.
        QList<QJsonObject> list;
        for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
            if (!object.contains(QStringLiteral("event"))) list << object;
        }
        return list;
    }
};

// Runs the command inside the test process, with string-backed streams in place of standard output
// and standard error, so that a test can look at the status and both texts without starting a
// program.
Outcome batch(const QStringList& args) {
    Outcome o;
    QTextStream out(&o.out), err(&o.err);
    o.status = cli::run_batch_command(args, out, err);
    return o;
}

// The text is placed in the XML unescaped, so it must be free of markup characters. xml:space
// keeps runs of spaces, such as the double one in thesis_body, from being collapsed.
QString para(const QString& text, const QString& style = {}) {
    const QString ppr = style.isEmpty() ? QString() : QStringLiteral("<w:pPr><w:pStyle w:val=\"%1\"/></w:pPr>").arg(style);
    return QStringLiteral("<w:p>%1<w:r><w:t xml:space=\"preserve\">%2</w:t></w:r></w:p>").arg(ppr, text);
}

// A small thesis with something for several steps to work on: a title alone on its page, a styled
// heading, body text with a double space, a blank paragraph and a figure caption. The title is a
// parameter so that documents can be told apart by content.
QString thesis_body(const QString& title) {
    return para(title) + QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>") +
           para(QStringLiteral("第1章 绪论"), QStringLiteral("Heading1")) + para(QStringLiteral("本文研究了  文本分类。")) +
           QStringLiteral("<w:p/>") + para(QStringLiteral("图1-1 系统结构")) + para(QStringLiteral("实验结果。"));
}

// A file that cannot be opened gives empty bytes, the same as an empty file, so a comparison says
// something only against bytes known not to be empty.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes over a file of the same name and returns its full path, ready to be passed to --config.
QString write_json(const QTemporaryDir& dir, const QString& name, const QJsonObject& json) {
    const QString path = dir.filePath(name);
    testsupport::write_file(path, QJsonDocument(json).toJson());
    return path;
}

// The preset the settings panels produce, every engine on.
QJsonObject default_preset() {
    // Taken from the command's own printout and not built here, so the tests that feed it back
    // also check that what is printed can be read. The status is checked with EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    const Outcome printed = batch({QStringLiteral("--print-default-config")});
    EXPECT_EQ(printed.status, cli::EXIT_ALL_OK);
    return QJsonDocument::fromJson(printed.out.toUtf8()).object();
}

// Every part of a package, name → bytes.
std::map<QString, QByteArray> parts_of(const QString& path) {
    // Comparing unpacked parts leaves out what belongs to the ZIP container, such as entry times
    // and compression, so two packages are equal when their names and contents are.
    auto pkg = docx::Package::open(path);
    std::map<QString, QByteArray> parts;
    for (const QString& name : pkg->part_names()) parts[name] = pkg->part_data(name);
    return parts;
}

// Files only, hidden ones included, sorted by name. Folders are not listed, so a backup folder
// does not disturb a check that no second file appeared.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Names of the backup folders directly inside the folder, whichever files they hold. The names are
// relative, so callers join them to the folder before reading a copy.
QStringList backups_in(const QString& dir) {
    return QDir(dir).entryList({core::BackupManager::BACKUP_DIR_PREFIX + QStringLiteral("*")},
                               QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

// ---- real documents ------------------------------------------------------------------------

TEST(BatchCommandCorpus, EveryEngineOnFormatsEveryRealDocumentIntoAValidPackage) {
    // The corpus may be absent on a machine, in which case the test is skipped and does not pass
    // on no documents.
    const QStringList corpus = testsupport::corpus_files();
    if (corpus.isEmpty()) GTEST_SKIP() << "no corpus";
    QTemporaryDir dir;
    // Copies: the run makes its backups beside the sources.
    const QString in = dir.filePath(QStringLiteral("in"));
    QDir().mkpath(in);
    // QFile::copy refuses to overwrite, so two corpus files of the same name stop the test here
    // instead of one silently standing in for both.
    for (const QString& file : corpus) ASSERT_TRUE(QFile::copy(file, in + QLatin1Char('/') + QFileInfo(file).fileName()));
    const QString preset = write_json(dir, QStringLiteral("preset.json"), default_preset());
    const QString out = dir.filePath(QStringLiteral("out"));

    // The folder is given, not the files, so the command's own scan decides what is formatted and
    // in which order. Two jobs are used so that the order of the results is tested with files
    // running side by side.
    const Outcome run = batch({QStringLiteral("--config"), preset, QStringLiteral("--output-dir"), out,
                               QStringLiteral("--json"), QStringLiteral("--jobs"), QStringLiteral("2"), in});
    EXPECT_EQ(run.status, cli::EXIT_ALL_OK) << run.err.toStdString();
    const QList<QJsonObject> results = run.results();
    ASSERT_EQ(results.size(), corpus.size());
    int headings = 0;
    for (int i = 0; i < results.size(); ++i) {
        const QJsonObject& r = results[i];
        // Pairs result i with corpus file i, which holds only as long as corpus_files lists the
        // documents in the order the scan finds them.
        const QString source = in + QLatin1Char('/') + QFileInfo(corpus[i]).fileName();
        SCOPED_TRACE(source.toStdString());
        EXPECT_EQ(r.value(QStringLiteral("file_path")).toString(), source);  // input order
        ASSERT_TRUE(r.value(QStringLiteral("success")).toBool()) << r.value(QStringLiteral("error")).toString().toStdString();
        const QString output = r.value(QStringLiteral("output_path")).toString();
        EXPECT_EQ(QFileInfo(output).path(), out);
        headings += r.value(QStringLiteral("heading_count")).toInt();
        bool ok = false;
        // The output is checked against its source, and the validator's report is kept so that a
        // failure shows what it objects to.
        const QString report = testsupport::validate_against(output, source, &ok);
        EXPECT_TRUE(ok) << report.toStdString();
        // Pictures and other media must come through the formatting unchanged.
        EXPECT_TRUE(testsupport::media_parts(*docx::Document::open(output)) ==
                    testsupport::media_parts(*docx::Document::open(source)));
    }
    // Summed over the whole corpus because a single document may have no headings; a sum of zero
    // would mean that the heading step did nothing anywhere.
    EXPECT_GT(headings, 0);
    // One output for each source and no leftover file in the output folder.
    EXPECT_EQ(entries(out).size(), corpus.size());
}

// ---- presets ------------------------------------------------------------------------------

TEST(BatchCommandPreset, UnknownKeyOrWrongTypeIsAUsageErrorNamingTheKeyAndTouchesNothing) {
    struct Case {
        const char* json;
        // The dotted path from the top of the preset to the offending key, as the message must
        // show it.
        const char* key;
    };
    // The path is built from the nesting: in {"apply": {"toc": true, "index": true}} toc is
    // accepted and the message names apply.index. The last two rows are refused by their section,
    // so only body_style or body_range is named.
    const Case cases[] = {
        {R"({"colour": "red"})", "colour"},
        {R"({"apply": {"toc": true, "index": true}})", "apply.index"},
        {R"({"heading": {"h1": {"size": 22}}})", "heading.h1.size"},
        {R"({"caption": {"table": {"border": 1}}})", "caption.table.border"},
        {R"({"toc": {"title": {"underline": true}}})", "toc.title.underline"},
        {R"({"cover": {"page": {"gutter_cm": 1}}})", "cover.page.gutter_cm"},
        {R"({"body_style": {"font": "宋体"}})", "body_style.font"},
        {R"({"apply": {"toc": "yes"}})", "apply.toc"},
        {R"({"header_footer": {"header": {"top_margin": 15.5}}})", "header_footer.header.top_margin"},
        {R"({"heading": {"h2": {"font_size": "三号"}}})", "heading.h2.font_size"},
        {R"({"toc": {"level2": {"indent": "两个字符"}}})", "toc.level2.indent"},
        {R"({"toc": {"level6": {}}})", "toc.level6"},
        {R"({"toc": {"enabled": "否"}})", "toc.enabled"},
        {R"({"header_footer": {"footer": {"page_start": 1.5}}})", "header_footer.footer.page_start"},
        {R"({"cover": {"title": {"font_size": 22}}})", "cover.title.font_size"},
        {R"({"body_style": {"font_size_px": 40}})", "body_style"},
        {R"({"body_range": {"mode": "指定页码范围", "page_start": 5, "page_end": 2}})", "body_range"},
    };
    QTemporaryDir dir;
    const QString doc = testsupport::write_docx(dir, QStringLiteral("a.docx"), thesis_body(QStringLiteral("题目")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const QString preset = dir.filePath(QStringLiteral("preset.json"));
        // The same file is written over for each case, so the folder holds exactly two files
        // however many cases there are.
        testsupport::write_file(preset, c.json);
        const Outcome run = batch({QStringLiteral("--config"), preset, doc});
        EXPECT_EQ(run.status, cli::EXIT_USAGE);
        // The quotation marks are part of the search. They keep a message that names only “apply”
        // from passing for one that names “apply.index”.
        EXPECT_TRUE(run.err.contains(QStringLiteral("“%1”").arg(QString::fromUtf8(c.key)))) << run.err.toStdString();
    }
    // Checked once after all the cases: no result and no backup beside the document means that
    // each refusal came before any formatting began.
    EXPECT_EQ(entries(dir.path()).join(u' '), QStringLiteral("a.docx preset.json"));
    EXPECT_TRUE(backups_in(dir.path()).isEmpty());
}

TEST(BatchCommandPreset, PrintedDefaultsReadBackUnchangedAndFormatAsThePanelsWould) {
    // Three things must agree: the printed JSON, the job read back from it, and the jobs that the
    // command and the window use as their defaults. The first half compares them as settings, the
    // second by what they do to a document.
    const QJsonObject printed = default_preset();
    ASSERT_FALSE(printed.isEmpty());
    const core::FormatJob defaults = cli::default_job();
    const core::FormatJob read = core::preset_from_json(printed, core::FormatJob{});
    // Reading and writing again must give the same JSON, so no key is lost or altered on the way.
    EXPECT_EQ(core::preset_to_json(read), printed);
    // The window's 恢复默认 and a fresh window show the same preset.
    EXPECT_EQ(core::preset_to_json(core::default_job()), printed);
    // The printed preset is the records' defaults with every step on.
    EXPECT_EQ(read.toc_config, core::TocConfig{});
    EXPECT_EQ(read.header_footer_config, core::HeaderFooterConfig{});
    EXPECT_EQ(read.cover_config, core::CoverConfig{});
    EXPECT_EQ(read.official_config, core::OfficialConfig{});
    EXPECT_FALSE(read.kind.has_value());  // each file as recognised
    for (const bool on : {read.apply_heading, read.apply_caption, read.apply_body_style, read.apply_header_footer,
                          read.apply_toc, read.apply_cover, read.apply_official})
        EXPECT_TRUE(on);

    // Run through --config, the file comes out as the panels' own job formats it.
    QTemporaryDir dir;
    // Both files get the same body, so a difference in the output can come only from the settings
    // or from the way the run was started.
    const QString body = thesis_body(QStringLiteral("基于深度学习的文本分类研究"));
    const QString via_preset = testsupport::write_docx(dir, QStringLiteral("a.docx"), body);
    const QString direct = testsupport::write_docx(dir, QStringLiteral("b.docx"), body);
    const QString preset = write_json(dir, QStringLiteral("preset.json"), printed);
    const Outcome run = batch({QStringLiteral("--config"), preset, QStringLiteral("--json"), via_preset});
    ASSERT_EQ(run.status, cli::EXIT_ALL_OK) << run.err.toStdString();
    // The other half of the comparison goes straight to the pipeline with the default job, without
    // the command line or a preset file.
    const core::ProcessResult expected = core::process_single(direct, defaults);
    ASSERT_TRUE(expected.success);
    // value(0) gives an empty object if there is no result, so a missing line shows up as failed
    // checks and not as an access out of range.
    const QJsonObject r = run.results().value(0);
    EXPECT_EQ(r.value(QStringLiteral("heading_count")).toInt(), expected.heading_count);
    EXPECT_EQ(r.value(QStringLiteral("body_count")).toInt(), expected.body_count);
    EXPECT_EQ(r.value(QStringLiteral("caption_detail")).toObject().value(QStringLiteral("total")).toInt(),
              expected.caption_detail.value(QStringLiteral("total")));
    EXPECT_EQ(r.value(QStringLiteral("header_footer_count")).toInt(), expected.header_footer_count);
    EXPECT_EQ(r.value(QStringLiteral("cover_count")).toInt(), expected.cover_count);
    // Two runs that did nothing would agree on zeros everywhere, so at least one of these counts
    // must be above zero for the comparisons to mean anything.
    EXPECT_GT(expected.body_count + expected.heading_count + expected.header_footer_count, 0);
    // The strongest check of the two routes: every part has the same name and the same bytes,
    // though the sources were named a.docx and b.docx.
    EXPECT_EQ(parts_of(r.value(QStringLiteral("output_path")).toString()), parts_of(expected.output_path));
}

// A bare command runs exactly the printed default preset: every step, the same output.
// It used to run headings and captions only.
TEST(BatchCommandPreset, WithoutAPresetTheRunIsThePrintedDefault) {
    QTemporaryDir dir;
    const QString body = thesis_body(QStringLiteral("基于深度学习的文本分类研究"));
    const QString bare = testsupport::write_docx(dir, QStringLiteral("a.docx"), body);
    const QString via_preset = testsupport::write_docx(dir, QStringLiteral("b.docx"), body);
    const QString preset = write_json(dir, QStringLiteral("preset.json"), default_preset());
    const Outcome without = batch({QStringLiteral("--json"), bare});
    const Outcome with = batch({QStringLiteral("--config"), preset, QStringLiteral("--json"), via_preset});
    ASSERT_EQ(without.status, cli::EXIT_ALL_OK) << without.err.toStdString();
    ASSERT_EQ(with.status, cli::EXIT_ALL_OK) << with.err.toStdString();
    QJsonObject a = without.results().value(0), b = with.results().value(0);
    EXPECT_GT(a.value(QStringLiteral("header_footer_count")).toInt(), 0) << "the header and footer step ran";
    EXPECT_GT(a.value(QStringLiteral("body_count")).toInt(), 0) << "the body step ran";
    // take removes the path from the result as well as returning it. The two files have different
    // names, so their paths must go before the results can be compared as wholes.
    const QString out_a = a.take(QStringLiteral("output_path")).toString();
    const QString out_b = b.take(QStringLiteral("output_path")).toString();
    // These two also follow from the source's name. What is left to compare is everything the
    // steps reported.
    for (const char* key : {"file_path", "backup_path"}) {
        a.remove(QLatin1String(key));
        b.remove(QLatin1String(key));
    }
    EXPECT_EQ(a, b);
    EXPECT_EQ(parts_of(out_a), parts_of(out_b));

    // Its terminal summary lists the counts of every step.
    const QString c = testsupport::write_docx(dir, QStringLiteral("c.docx"), body);
    // Run again without --json, since the summary for people is written only in that mode.
    const Outcome terminal = batch({c});
    ASSERT_EQ(terminal.status, cli::EXIT_ALL_OK) << terminal.err.toStdString();
    // Each text belongs to the count of a different step, cover, body, header and footer, table of
    // contents, so a step dropped from the default would lose its line.
    for (const char* line : {"封面格式：", "📝 修改正文：", "页眉页脚：", "目录格式："})
        EXPECT_TRUE(terminal.out.contains(QString::fromUtf8(line))) << line << terminal.out.toStdString();
}

// One run, one backup folder beside its sources, named in the summary.
TEST(BatchCommandFiles, TheRunsBackupsShareOneFolderThatTheSummaryNames) {
    QTemporaryDir dir;
    QStringList files;
    for (const char* name : {"a.docx", "b.docx", "c.docx"})
        files << testsupport::write_docx(dir, QString::fromUtf8(name), thesis_body(QStringLiteral("题目")));
    const Outcome run = batch(files);
    ASSERT_EQ(run.status, cli::EXIT_ALL_OK) << run.err.toStdString();
    const QStringList folders = backups_in(dir.path());
    ASSERT_EQ(folders.size(), 1) << folders.join(' ').toStdString();
    // All three copies lie in the single folder under their own names. A folder per file, or one
    // per second, would fail here.
    EXPECT_EQ(entries(dir.filePath(folders[0])), (QStringList{"a.docx", "b.docx", "c.docx"}));
    // The line feed is included so that the line ends with the folder itself and not with a path
    // inside it.
    EXPECT_TRUE(run.out.contains(QStringLiteral("🗂 原文件备份：") + QDir::toNativeSeparators(dir.filePath(folders[0])) +
                                 QStringLiteral("\n")))
        << run.out.toStdString();
}

TEST(BatchCommandPreset, MissingKeysKeepTheWorkersDefaultsAndNestedMapsChangeOnlyWhatTheyName) {
    // Three ways of saying something about a setting: left out it keeps the default, null switches
    // it off, and a nested object changes just the keys it holds. Here h3 is null, while h1 gets a
    // new size and keeps its font.
    const QJsonObject json = QJsonDocument::fromJson(R"({
        "apply": {"toc": true},
        "heading": {"h3": null, "h1": {"font_size": 18}},
        "toc": {"title": {"bold": false}, "show_levels": "2级"}
    })").object();
    // The second argument is the job that the keys are laid over, so it decides what a missing key
    // means.
    const core::FormatJob job = core::preset_from_json(json, core::FormatJob{});
    const core::FormatJob defaults;
    EXPECT_TRUE(job.apply_toc);
    EXPECT_EQ(job.apply_heading, defaults.apply_heading);
    EXPECT_EQ(job.apply_cover, defaults.apply_cover);
    EXPECT_FALSE(job.heading_config.h3.has_value());
    ASSERT_TRUE(job.heading_config.h1.has_value());
    EXPECT_EQ(job.heading_config.h1->font_size, 18);
    // Shows that giving h1 a font_size did not replace the whole heading record with one that has
    // no font.
    EXPECT_EQ(job.heading_config.h1->font_name, defaults.heading_config.h1->font_name);
    core::TocConfig toc;
    toc.title.bold = false;
    toc.show_levels = QStringLiteral("2级");
    // The expected record starts from the defaults and changes the same two fields as the JSON, so
    // equality also covers the fields the preset did not mention.
    EXPECT_EQ(job.toc_config, toc);
    // The body style has no value until a preset gives one, so a missing section is not filled
    // with defaults.
    EXPECT_FALSE(job.body_style_config.has_value());
}

// The preset for official documents names the kind, so that given back to --config it
// lays out every file as an official document, and carries nothing of the thesis steps.
TEST(BatchCommandPreset, PrintedOfficialPresetReadsBackAsOfficialAndFormatsEveryFileAsOne) {
    const Outcome printed = batch({QStringLiteral("--print-default-config"), QStringLiteral("--kind"), QStringLiteral("official")});
    ASSERT_EQ(printed.status, cli::EXIT_ALL_OK) << printed.err.toStdString();
    const QJsonObject preset = QJsonDocument::fromJson(printed.out.toUtf8()).object();
    EXPECT_EQ(preset.value(QStringLiteral("kind")).toString(), QStringLiteral("official"));
    // Compared as a whole object, so a thesis step listed there as false would fail too.
    EXPECT_EQ(preset.value(QStringLiteral("apply")).toObject(), (QJsonObject{{QStringLiteral("official"), true}}));
    for (const char* thesis_only : {"heading", "caption", "toc", "header_footer", "cover", "body_style", "body_range"})
        EXPECT_FALSE(preset.contains(QLatin1String(thesis_only))) << thesis_only;
    const core::FormatJob read = core::preset_from_json(preset, core::FormatJob{});
    EXPECT_EQ(read.kind, core::DocumentKind::OFFICIAL);
    EXPECT_TRUE(read.apply_official);
    EXPECT_EQ(read.official_config, core::OfficialConfig{});
    EXPECT_EQ(core::config_to_json(read.official_config), preset.value(QStringLiteral("official")).toObject());

    QTemporaryDir dir;
    // A thesis by name and content, so the kind in the result can have come only from the preset.
    const QString doc = testsupport::write_docx(dir, QStringLiteral("论文.docx"), thesis_body(QStringLiteral("题目")));
    const QString path = write_json(dir, QStringLiteral("公文.json"), preset);
    const Outcome run = batch({QStringLiteral("--config"), path, QStringLiteral("--json"), doc});
    ASSERT_EQ(run.status, cli::EXIT_ALL_OK) << run.err.toStdString();
    EXPECT_EQ(run.results().value(0).value(QStringLiteral("kind")).toString(), QStringLiteral("official"));

    // Any other kind prints the whole default preset under that kind.
    const Outcome thesis = batch({QStringLiteral("--print-default-config"), QStringLiteral("--kind=thesis")});
    ASSERT_EQ(thesis.status, cli::EXIT_ALL_OK);
    QJsonObject expected = default_preset();
    expected.insert(QStringLiteral("kind"), QStringLiteral("thesis"));
    EXPECT_EQ(QJsonDocument::fromJson(thesis.out.toUtf8()).object(), expected);
    // Naming auto prints the same as giving no kind, with no kind entry for the automatic choice.
    const Outcome automatic = batch({QStringLiteral("--print-default-config"), QStringLiteral("--kind"), QStringLiteral("auto")});
    EXPECT_EQ(QJsonDocument::fromJson(automatic.out.toUtf8()).object(), default_preset());
}

// ---- kinds and checks -----------------------------------------------------------------------

// --kind takes every file for that kind; auto leaves it to the file. An official document
// gets the official layout and none of the thesis steps.
TEST(BatchCommandKind, KindOnTheCommandLineDecidesHowEveryFileIsFormatted) {
    QTemporaryDir dir;
    const QString doc = testsupport::write_docx(dir, QStringLiteral("论文.docx"), thesis_body(QStringLiteral("题目")));
    // The expected kind is asked of the recogniser itself and not written down, so the test does
    // not depend on what this small document is taken for.
    const QString recognised = core::kind_key(core::DocumentIndex(*docx::Document::open(doc)).kind());
    // Were the document recognised as official, the rows that leave the choice to the file could
    // not be told from those that force official.
    ASSERT_NE(recognised, QStringLiteral("official"));
    // A preset that says official is overridden by the command line, and the other way round.
    QJsonObject preset;
    // A preset of one key; the second insert replaces the value of the first, giving two files
    // that differ in the kind alone.
    preset.insert(QStringLiteral("kind"), QStringLiteral("official"));
    const QString official_preset = write_json(dir, QStringLiteral("official.json"), preset);
    preset.insert(QStringLiteral("kind"), QStringLiteral("thesis"));
    const QString thesis_preset = write_json(dir, QStringLiteral("thesis.json"), preset);
    struct Case {
        QStringList args;
        QString kind;
        bool thesis_steps;
    };
    // The command line wins over the preset in both directions. With the official preset, --kind
    // auto goes back to recognition, so the thesis steps run again, and with the thesis preset
    // --kind=official turns them off.
    const Case cases[] = {
        {{}, recognised, true},
        {{QStringLiteral("--kind"), QStringLiteral("auto")}, recognised, true},
        {{QStringLiteral("--kind"), QStringLiteral("thesis")}, QStringLiteral("thesis"), true},
        {{QStringLiteral("--kind"), QStringLiteral("report")}, QStringLiteral("report"), true},
        {{QStringLiteral("--kind"), QStringLiteral("official")}, QStringLiteral("official"), false},
        {{QStringLiteral("--config"), official_preset}, QStringLiteral("official"), false},
        {{QStringLiteral("--config"), official_preset, QStringLiteral("--kind"), QStringLiteral("auto")}, recognised, true},
        {{QStringLiteral("--config"), thesis_preset, QStringLiteral("--kind=official")}, QStringLiteral("official"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        // Run as a check, so the document stays as it is and the same file can serve every row.
        const Outcome run = batch(QStringList{QStringLiteral("--check"), QStringLiteral("--json")} + c.args + QStringList{doc});
        ASSERT_EQ(run.status, cli::EXIT_ALL_OK) << run.err.toStdString();
        const QJsonObject r = run.results().value(0);
        EXPECT_EQ(r.value(QStringLiteral("kind")).toString(), c.kind);
        // The heading count stands for the thesis steps as a group: above zero where they ran,
        // zero where the official layout took their place.
        EXPECT_EQ(r.value(QStringLiteral("heading_count")).toInt() > 0, c.thesis_steps);
    }
}

// The process result as --json writes it: the kind, the paragraphs the official step
// formatted and the departures it found, beside the counts of the other steps.
TEST(BatchCommandKind, JsonResultsCarryTheKindAndTheOfficialCounts) {
    QTemporaryDir dir;
    const QString doc = testsupport::write_docx(dir, QStringLiteral("a.docx"), thesis_body(QStringLiteral("题目")));
    const Outcome run = batch({QStringLiteral("--kind"), QStringLiteral("official"), QStringLiteral("--json"),
                               QStringLiteral("--output-dir"), dir.filePath(QStringLiteral("out")), doc});
    ASSERT_EQ(run.status, cli::EXIT_ALL_OK) << run.err.toStdString();
    const QJsonObject r = run.results().value(0);
    // The same file through the pipeline with the same job.
    core::FormatJob job;
    job.kind = core::DocumentKind::OFFICIAL;
    // Without this the direct run would leave a backup folder beside the source, which this
    // comparison has no use for.
    job.backup = false;
    job.output_dir = dir.filePath(QStringLiteral("direct"));
    // The pipeline does not create a missing output folder but fails the save, so the folder is
    // made first.
    QDir().mkpath(job.output_dir);
    const core::ProcessResult expected = core::process_single(doc, job);
    ASSERT_TRUE(expected.success);
    EXPECT_EQ(r.value(QStringLiteral("kind")), QJsonValue(QStringLiteral("official")));
    // Checked for being a number first, because toInt gives 0 for a missing key and would agree
    // with an expected count of 0.
    ASSERT_TRUE(r.value(QStringLiteral("official_count")).isDouble());
    ASSERT_TRUE(r.value(QStringLiteral("finding_count")).isDouble());
    EXPECT_EQ(r.value(QStringLiteral("official_count")).toInt(), expected.official_count);
    EXPECT_EQ(r.value(QStringLiteral("finding_count")).toInt(), expected.finding_count);
}

// A check runs every file through the steps and reports, and leaves the folder exactly
// as it was: no result, no backup, no output folder, whatever the preset says.
TEST(BatchCommandKind, CheckReportsEveryFileAndWritesNothing) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("稿件"));
    QDir().mkpath(folder);
    const QString a = testsupport::write_docx(dir, QStringLiteral("稿件/甲.docx"), thesis_body(QStringLiteral("甲")));
    const QString b = testsupport::write_docx(dir, QStringLiteral("稿件/乙.docx"), thesis_body(QStringLiteral("乙")));
    QJsonObject preset = default_preset();
    // A folder that does not exist, named in the preset: if the check obeyed it, the folder would
    // turn up in the listings below.
    preset.insert(QStringLiteral("output_dir"), folder + QStringLiteral("/结果"));
    const QString preset_path = write_json(dir, QStringLiteral("preset.json"), preset);
    const QByteArray before_a = read_all(a), before_b = read_all(b);
    // Taken after the preset is written and with hidden entries and folders included, so a hidden
    // backup folder would show as well.
    const QStringList listing = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    // Three ways through the command: JSON output, the terminal summary, and the official layout
    // with two jobs. All of them must leave the disk alone, and the same two files are used for
    // each in turn.
    for (const QStringList& mode : {QStringList{QStringLiteral("--json")}, QStringList{},
                                    QStringList{QStringLiteral("--kind"), QStringLiteral("official"), QStringLiteral("--jobs"),
                                                QStringLiteral("2")}}) {
        SCOPED_TRACE(mode.join(u' ').toStdString());
        const Outcome run =
            batch(QStringList{QStringLiteral("--check"), QStringLiteral("--config"), preset_path} + mode + QStringList{folder});
        EXPECT_EQ(run.status, cli::EXIT_ALL_OK) << run.err.toStdString();
        if (mode.contains(QStringLiteral("--json"))) {
            const QList<QJsonObject> results = run.results();
            ASSERT_EQ(results.size(), 2);
            for (const QJsonObject& r : results) {
                EXPECT_TRUE(r.value(QStringLiteral("success")).toBool());
                EXPECT_EQ(r.value(QStringLiteral("output_path")).toString(), QString());
                // The steps really ran on the document in memory. A check that merely opened the
                // files would report zero here.
                EXPECT_GT(r.value(QStringLiteral("heading_count")).toInt(), 0);  // what a run would do
            }
        } else {
            // The summary has its own wording for a check, so that nobody takes it for a run that
            // saved its results.
            EXPECT_TRUE(run.out.contains(QStringLiteral("检查完成，成功 2 / 2 个文件"))) << run.out.toStdString();
            EXPECT_TRUE(run.out.contains(QStringLiteral("未保存任何文件")));
            EXPECT_FALSE(run.out.contains(QStringLiteral("处理完成")));
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), listing);
        // Sorted by character code, which puts 乙 before 甲.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u' '),
                  QStringLiteral("乙.docx 甲.docx"));
        EXPECT_EQ(read_all(a), before_a);
        EXPECT_EQ(read_all(b), before_b);
    }
}

// The terminal says of each file what it was taken for and, for an official document,
// how many departures from the layout were found; the last line counts them over the run.
TEST(BatchCommandKind, TerminalNamesEachFilesKindAndCountsFindings) {
    struct Case {
        core::DocumentKind kind;
        int findings;
        bool success;
        QString says;
    };
    // The findings are mentioned only when there are some: 3 gives “公文，不合规范 3 处”, 0 gives the kind
    // alone. In the last row the failure outweighs the 2 findings and the text is empty.
    const Case cases[] = {
        {core::DocumentKind::OFFICIAL, 3, true, QStringLiteral("公文，不合规范 3 处")},
        {core::DocumentKind::OFFICIAL, 0, true, QStringLiteral("公文")},
        {core::DocumentKind::THESIS, 0, true, QStringLiteral("论文")},
        {core::DocumentKind::REPORT, 0, true, QStringLiteral("报告")},
        {core::DocumentKind::OTHER, 0, true, QStringLiteral("其他")},
        {core::DocumentKind::OFFICIAL, 2, false, QString()},  // a failure is said by its error
    };
    for (const Case& c : cases) {
        core::ProcessResult r;
        r.kind = c.kind;
        r.finding_count = c.findings;
        r.success = c.success;
        EXPECT_EQ(cli::describe_result(r), c.says);
    }

    QTemporaryDir dir;
    const QString doc = testsupport::write_docx(dir, QStringLiteral("通知.docx"), thesis_body(QStringLiteral("题目")));
    const Outcome run = batch({QStringLiteral("--check"), QStringLiteral("--kind"), QStringLiteral("official"), doc});
    ASSERT_EQ(run.status, cli::EXIT_ALL_OK) << run.err.toStdString();
    // Works out the expected texts with the same settings as the command, official kind and check
    // only. The lambda is called on the spot to build that job.
    const core::ProcessResult expected = core::process_single(doc, [] {
        core::FormatJob job;
        job.kind = core::DocumentKind::OFFICIAL;
        job.check_only = true;
        return job;
    }());
    // The line feed shows that the description ends the line, so a file's line holds nothing
    // beyond its name and what is said of it.
    EXPECT_TRUE(run.out.contains(QStringLiteral("通知.docx：") + cli::describe_result(expected) + QLatin1Char('\n')))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("公文：1 个文件")));
    // The commas on both sides pick out the closing line of the run. In the line of a single file
    // the same words are followed by a line feed.
    EXPECT_TRUE(run.out.contains(QStringLiteral("，不合规范 %1 处，").arg(expected.finding_count))) << run.out.toStdString();
    for (const QString& notice : expected.notices)
        EXPECT_TRUE(run.out.contains(QStringLiteral("通知.docx：⚠️ ") + notice)) << notice.toStdString();
}

// Answered before the application object is built: only a printed default, with or
// without a kind.
TEST(BatchCommandUsage, OnlyAPrintedDefaultIsAnsweredWithoutTheApplication) {
    const QString print = QStringLiteral("--print-default-config");
    struct Case {
        QStringList args;
        bool only;
    };
    // The command may stand first, and --kind may come before or after, in either spelling. A
    // file, another option, a kind without its value or a repeated request makes the answer false,
    // so such a line goes the normal way and gets its error there.
    const Case cases[] = {
        {{print}, true},
        {{QStringLiteral("merge"), print}, true},
        {{print, QStringLiteral("--kind"), QStringLiteral("official")}, true},
        {{QStringLiteral("--kind"), QStringLiteral("official"), print}, true},
        {{print, QStringLiteral("--kind=report")}, true},
        {{print, QStringLiteral("--kind")}, false},
        {{print, QStringLiteral("a.docx")}, false},
        {{print, QStringLiteral("--json")}, false},
        {{print, print}, false},
        {{QStringLiteral("--kind"), QStringLiteral("official"), QStringLiteral("a.docx")}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(cli::only_prints_default_config(c.args), c.only) << c.args.join(u' ').toStdString();
}

// ---- files and folders ----------------------------------------------------------------------

TEST(BatchCommandFiles, DamagedDocumentInAFolderIsReportedAsSkippedAndTheRestIsFormatted) {
    // Skipping is decided for the whole list of inputs, so one job and two must give the same
    // messages, numbering and files.
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("论文"));
        QDir().mkpath(folder);
        for (const char* name : {"甲", "丁", "戊"})
            testsupport::write_docx(dir, QStringLiteral("论文/%1.docx").arg(QString::fromUtf8(name)), thesis_body(QStringLiteral("题目")));
        const QString damaged = folder + QStringLiteral("/乙.docx");
        // Its ending makes the scan pick it up, but it is no ZIP archive, so it is skipped with a
        // reason. The text file after it is passed over without a word.
        testsupport::write_file(damaged, "not a package");
        testsupport::write_file(folder + QStringLiteral("/说明.txt"), "passed over");
        // Named on the command line but never created, so it is the second skipped path, with a
        // different reason.
        const QString missing = dir.filePath(QStringLiteral("没有.docx"));

        const Outcome run = batch({QStringLiteral("--jobs"), QString::fromLatin1(jobs), folder, missing});
        // All three documents that could be read are formatted, yet the status is not success: a
        // skipped path counts as something that went wrong.
        EXPECT_EQ(run.status, cli::EXIT_SOME_FAILED);
        // Skipped paths in the order found, each with its reason; other files passed over.
        EXPECT_EQ(run.err, QStringLiteral("跳过：%1 → 加密/损坏/无法读取（不是 ZIP 压缩包）\n跳过：%2 → 路径不存在\n").arg(damaged, missing));
        // The total is 3, not 5, since skipped paths are taken out before the numbering. 丁 comes
        // first because names are sorted by character code.
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("[1/3] 丁.docx\n"))) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("✅ 成功：3 个文件")));
        EXPECT_TRUE(run.out.contains(QStringLiteral("⚠️ 跳过：2 个路径")));
        for (const char* name : {"甲", "丁", "戊"})
            EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/%1_formatted.docx").arg(QString::fromUtf8(name))));
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/乙_formatted.docx")));
    }
}

TEST(BatchCommandFiles, FileThatFailsIsNamedWithItsErrorAndTheOthersAreStillFormatted) {
    QTemporaryDir dir;
    // A name the file system takes, whose formatted name is too long for it: the file
    // opens and formats, and fails when it is saved.
    const QString long_name = QString(245, QLatin1Char('x')) + QStringLiteral(".docx");
    // The name is 245 + 5 = 250 characters long and fits the usual limit of 255. With _formatted
    // it grows by 10 to 260 and does not.
    const QString failing = testsupport::write_docx(dir, long_name, thesis_body(QStringLiteral("题目")));
    const QString good = testsupport::write_docx(dir, QStringLiteral("好.docx"), thesis_body(QStringLiteral("题目")));

    const Outcome run = batch({QStringLiteral("--json"), failing, good});
    EXPECT_EQ(run.status, cli::EXIT_SOME_FAILED);
    const QList<QJsonObject> results = run.results();
    ASSERT_EQ(results.size(), 2);
    EXPECT_FALSE(results[0].value(QStringLiteral("success")).toBool());
    const QString error = results[0].value(QStringLiteral("error")).toString();
    EXPECT_TRUE(error.startsWith(QStringLiteral("SaveError: "))) << error.toStdString();
    // The headings were found and formatted before the save failed, but a file that was not saved
    // reports none.
    EXPECT_EQ(results[0].value(QStringLiteral("heading_count")).toInt(), 0);
    // The failure also goes to the error stream as text, so it is seen even when the JSON lines
    // are sent to another program.
    EXPECT_TRUE(run.err.contains(long_name + QStringLiteral("：") + error)) << run.err.toStdString();
    EXPECT_TRUE(results[1].value(QStringLiteral("success")).toBool());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("好_formatted.docx"))));
}

TEST(BatchCommandFiles, InPlaceReplacesTheSourceAndKeepsTheOriginalInTheBackup) {
    // Here the source itself is overwritten, so the copy in the backup folder is the one place
    // where the original bytes remain. The test therefore compares that copy byte for byte.
    QTemporaryDir dir;
    const QString doc = testsupport::write_docx(dir, QStringLiteral("论文.docx"), thesis_body(QStringLiteral("题目")));
    const QByteArray original = read_all(doc);
    const Outcome run = batch({QStringLiteral("--in-place"), QStringLiteral("--json"), doc});
    ASSERT_EQ(run.status, cli::EXIT_ALL_OK) << run.err.toStdString();
    // The output path is the source path, with no _formatted in the name.
    EXPECT_EQ(run.results().value(0).value(QStringLiteral("output_path")).toString(), doc);
    EXPECT_NE(read_all(doc), original);
    EXPECT_GT(run.results().value(0).value(QStringLiteral("heading_count")).toInt(), 0);
    EXPECT_EQ(entries(dir.path()).join(u' '), QStringLiteral("论文.docx"));  // no second file
    const QStringList backups = backups_in(dir.path());
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(read_all(dir.filePath(backups[0] + QStringLiteral("/论文.docx"))), original);
}

TEST(BatchCommandFiles, TwoJobsGiveTheOutputsOfOneAndSameStemsGetDistinctNames) {
    QTemporaryDir dir;
    // For each number of jobs, from file name to parts. Index 0 is the run with one job, index 1
    // the run with two.
    std::map<QString, std::map<QString, QByteArray>> outputs[2];
    QStringList order[2];
    for (int jobs : {1, 2}) {
        // Two folders with files of the same stem, all sent to one output folder. Each
        // run has its own copy: a run leaves backups that a later scan would list.
        const QString root = QStringLiteral("run%1/").arg(jobs);
        QStringList inputs;
        for (const char* folder : {"a", "b"}) {
            const QString sub = root + QString::fromLatin1(folder);
            QDir().mkpath(dir.filePath(sub));
            // The title holds the folder and the stem, so six documents of three names all differ
            // in content. Two outputs with swapped names would be caught by comparing their parts.
            for (const char* stem : {"论文", "报告", "总结"})
                testsupport::write_docx(dir, sub + QStringLiteral("/%1.docx").arg(QString::fromUtf8(stem)),
                                        thesis_body(QStringLiteral("%1 %2").arg(QString::fromLatin1(folder), QString::fromUtf8(stem))));
            inputs << dir.filePath(sub);
        }
        const QString out = dir.filePath(root + QStringLiteral("out"));
        const Outcome run = batch(QStringList{QStringLiteral("--jobs"), QString::number(jobs), QStringLiteral("--output-dir"),
                                              out, QStringLiteral("--json")} +
                                  inputs);
        ASSERT_EQ(run.status, cli::EXIT_ALL_OK) << run.err.toStdString();
        for (const QJsonObject& r : run.results()) {
            const QString output = r.value(QStringLiteral("output_path")).toString();
            EXPECT_EQ(QFileInfo(output).path(), out);
            // Written as the source's folder and the output's name, for example
            // b/论文_formatted_1.docx, which ties each numbered name to the file that received it.
            order[jobs - 1] << QFileInfo(r.value(QStringLiteral("file_path")).toString()).dir().dirName() + QLatin1Char('/') +
                                   QFileInfo(output).fileName();
            outputs[jobs - 1][QFileInfo(output).fileName()] = parts_of(output);
        }
    }
    // Input order is the scan's (folder a, then b, each sorted by name), and the first
    // of two same-stem files takes the plain name whatever finished first.
    const QString expected = QStringLiteral(
        "a/总结_formatted.docx a/报告_formatted.docx a/论文_formatted.docx "
        "b/总结_formatted_1.docx b/报告_formatted_1.docx b/论文_formatted_1.docx");
    EXPECT_EQ(order[0].join(u' '), expected);
    // With two jobs a file of folder b may finish before its namesake in a. The names and the
    // order of the lines must not show it.
    EXPECT_EQ(order[1].join(u' '), expected);
    // Three stems from two folders; fewer than six would mean that one output had overwritten
    // another.
    EXPECT_EQ(outputs[0].size(), 6u);
    EXPECT_TRUE(outputs[0] == outputs[1]);
}

// Formatting a folder a second time formats the same documents again, never the
// backups or results of the first run, wherever the results went.
TEST(BatchCommandFiles, FormattingAFolderTwiceFormatsTheSameFilesTwice) {
    struct Mode {
        const char* what;
        QStringList args;  // "OUT" stands for the output folder inside the source folder
    };
    const Mode modes[] = {
        {"beside the sources", {}},
        {"into a folder inside", {QStringLiteral("--output-dir"), QStringLiteral("OUT")}},
        {"into a folder inside, with backups", {QStringLiteral("--output-dir"), QStringLiteral("OUT"), QStringLiteral("--backup")}},
        {"in place", {QStringLiteral("--in-place")}},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.what);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("论文"));
        // A folder inside the folder, so the test covers the scan below the top level as well.
        QDir().mkpath(folder + QStringLiteral("/第二批"));
        testsupport::write_docx(dir, QStringLiteral("论文/甲.docx"), thesis_body(QStringLiteral("甲")));
        testsupport::write_docx(dir, QStringLiteral("论文/第二批/乙.docx"), thesis_body(QStringLiteral("乙")));
        QStringList args = mode.args;
        // Filled in here because the temporary folder is known only now. Modes without OUT are
        // left as they are.
        args.replaceInStrings(QStringLiteral("OUT"), folder + QStringLiteral("/排版结果"));
        QStringList formatted[2];
        // The second round scans a folder that by now holds what the first one left there,
        // backups, results or both, all of them .docx files that the scan has to pass over.
        for (int run = 0; run < 2; ++run) {
            const Outcome o = batch(QStringList{QStringLiteral("--json")} + args + QStringList{folder});
            ASSERT_EQ(o.status, cli::EXIT_ALL_OK) << o.err.toStdString();
            for (const QJsonObject& r : o.results())
                formatted[run] << QDir(folder).relativeFilePath(r.value(QStringLiteral("file_path")).toString());
        }
        // The files of the folder itself come before those of its subfolder.
        EXPECT_EQ(formatted[0], (QStringList{QStringLiteral("甲.docx"), QStringLiteral("第二批/乙.docx")}));
        EXPECT_EQ(formatted[1], formatted[0]);
    }
}

// A run into an output folder leaves the source as it is, so it makes no backup unless
// asked; saving over the source always does.
TEST(BatchCommandFiles, OutputFolderMakesNoBackupUnlessAsked) {
    QTemporaryDir dir;
    const QString doc = testsupport::write_docx(dir, QStringLiteral("论文.docx"), thesis_body(QStringLiteral("题目")));
    const QString out = dir.filePath(QStringLiteral("out"));
    // The source stays as it is in this mode and so serves as its own backup. The run that follows
    // repeats the command with --backup added and must make exactly one.
    ASSERT_EQ(batch({QStringLiteral("--output-dir"), out, doc}).status, cli::EXIT_ALL_OK);
    EXPECT_TRUE(backups_in(dir.path()).isEmpty());
    ASSERT_EQ(batch({QStringLiteral("--output-dir"), out, QStringLiteral("--backup"), doc}).status, cli::EXIT_ALL_OK);
    EXPECT_EQ(backups_in(dir.path()).size(), 1);
    // Both runs wrote to the same folder, and the second result took another name instead of
    // replacing the first.
    EXPECT_EQ(entries(out).size(), 2);
}

// A file name holding a line feed (or an escape) used to be printed as it stood, so it
// could forge a line of the command's output. Control characters are shown escaped.
TEST(BatchCommandFiles, ControlCharactersInNamesAreEscapedInTheOutput) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows file names cannot hold control characters";
#else
    QTemporaryDir dir;
    // Unescaped, the line feed would start a new line that reads like the summary's count of
    // successes, and the escape sequence would erase a line on a terminal.
    const QString forged = QStringLiteral("a\n✅ 成功：99 个文件\x1b[2K.docx");
    testsupport::write_docx(dir, forged, thesis_body(QStringLiteral("题目")));
    // This one is damaged, so that its name appears among the skipped paths on the error stream.
    // The name above is printed on the output stream, and between them both are covered.
    testsupport::write_file(dir.filePath(QStringLiteral("b\rx.docx")), "not a package");
    const Outcome o = batch({dir.path()});
    EXPECT_EQ(o.status, cli::EXIT_SOME_FAILED);
    for (const QString& text : {o.out, o.err}) {
        EXPECT_FALSE(text.contains(QChar(0x1b)));
        EXPECT_FALSE(text.contains(QLatin1Char('\r')));
        // The words themselves may appear, as part of the name; what must not happen is that they
        // begin a line.
        EXPECT_FALSE(text.contains(QStringLiteral("\n✅ 成功：99")));
    }
    // Each control character becomes a backslash, x and two hexadecimal digits: the line feed is
    // shown as \x0A and the escape as \x1B, while the rest of the name stays readable.
    EXPECT_TRUE(o.out.contains(QStringLiteral("a\\x0A✅ 成功：99 个文件\\x1B[2K.docx"))) << o.out.toStdString();
    EXPECT_TRUE(o.err.contains(QStringLiteral("b\\x0Dx.docx → 加密/损坏/无法读取（不是 ZIP 压缩包）"))) << o.err.toStdString();
#endif
}

// ---- the command line ------------------------------------------------------------------------

TEST(BatchCommandUsage, WrongCommandLinesAreUsageErrorsThatSayWhy) {
    QTemporaryDir dir;
    const QString doc = testsupport::write_docx(dir, QStringLiteral("a.docx"), thesis_body(QStringLiteral("题目")));
    // JSON that breaks off after the colon, for the case of a preset that can be read as a file
    // but not as an object.
    testsupport::write_file(dir.filePath(QStringLiteral("bad.json")), "{ \"apply\": ");
    struct Case {
        QStringList args;
        const char* says;
    };
    // Each row gives a fragment that the message must contain, enough to show that the right
    // mistake was found. Values of --kind are matched exactly, so Official is refused, and so is
    // other, though a file may be recognised as that. A bad value is quoted with its control
    // characters escaped.
    const Case cases[] = {
        {{}, "请给出要处理的文件或文件夹"},
        {{QStringLiteral("--jobs"), QStringLiteral("0"), doc}, "--jobs"},
        {{QStringLiteral("--jobs"), QStringLiteral("两"), doc}, "--jobs"},
        {{QStringLiteral("--in-place"), QStringLiteral("--output-dir"), dir.path(), doc}, "--in-place"},
        {{QStringLiteral("--config"), dir.filePath(QStringLiteral("none.json")), doc}, "无法读取预设文件"},
        {{QStringLiteral("--config"), dir.filePath(QStringLiteral("bad.json")), doc}, "不是 JSON 对象"},
        {{QStringLiteral("--print-default-config"), doc}, "--print-default-config"},
        {{QStringLiteral("--output-dir"), doc, doc}, "输出位置不是文件夹"},
        {{QStringLiteral("--no-such-option"), doc}, "no-such-option"},
        {{QStringLiteral("--kind"), QStringLiteral("memo"), doc}, "--kind 的值“memo”无效，应为 auto、thesis、report 或 official"},
        {{QStringLiteral("--kind=Official"), doc}, "“Official”"},
        {{QStringLiteral("--kind"), QStringLiteral("other"), doc}, "“other”"},
        {{QStringLiteral("--kind="), doc}, "--kind 的值“”无效"},
        {{QStringLiteral("--kind"), QStringLiteral("a\nb"), doc}, "“a\\x0Ab”"},
        {{doc, QStringLiteral("--kind")}, "kind"},
        {{QStringLiteral("--check"), QStringLiteral("--in-place"), doc}, "--check 只检查、不保存任何文件，不能与 --in-place 同用"},
        {{QStringLiteral("--check"), QStringLiteral("--output-dir"), dir.filePath(QStringLiteral("out")), doc}, "--output-dir"},
        {{QStringLiteral("--check"), QStringLiteral("--backup"), doc}, "--backup"},
        {{QStringLiteral("--print-default-config"), QStringLiteral("--json")}, "只可与 --kind 同用"},
        {{QStringLiteral("--print-default-config"), QStringLiteral("--check")}, "只可与 --kind 同用"},
        {{QStringLiteral("--print-default-config"), QStringLiteral("--kind"), QStringLiteral("letter")}, "“letter”"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Outcome run = batch(c.args);
        EXPECT_EQ(run.status, cli::EXIT_USAGE);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
    }
    // After all the wrong command lines the folder holds just the two files made above: each was
    // refused before any result was written.
    EXPECT_EQ(entries(dir.path()).join(u' '), QStringLiteral("a.docx bad.json"));
}

// ---- Progress of long documents, and Ctrl+C ---------------------------------------------

namespace {

// Sets how long a document runs before its steps are reported, for one test.
struct ProgressAfter {
    // The setting lasts as long as the object, so it must be a named variable; a temporary would
    // be gone before the command runs. The destructor removes the variable and does not bring back
    // an earlier value.
    explicit ProgressAfter(const char* ms) { qputenv("FENMARQ_PROGRESS_AFTER_MS", ms); }
    ~ProgressAfter() { qunsetenv("FENMARQ_PROGRESS_AFTER_MS"); }
};

// A result line has no event key, so the comparison is false for it.
bool is_progress(const QJsonObject& line) { return line.value(QStringLiteral("event")) == QStringLiteral("progress"); }

}  // namespace

// With --json a long document reports each step as a line of its own, before its result;
// the result lines are those of a run without progress.
TEST(BatchCommandProgress, ProgressEventsAreJsonLinesAndTheResultLinesStayAsTheyWere) {
    QTemporaryDir dir;
    const QStringList docs = {
        testsupport::write_docx(dir, QStringLiteral("论文.docx"), thesis_body(QStringLiteral("题目"))),
        testsupport::write_docx(dir, QStringLiteral("报告.docx"), thesis_body(QStringLiteral("报告")))};
    Outcome quick, slow;
    {
        // An hour, which no document here takes, so no step is reported. The braces end the
        // setting before the next block makes its own.
        ProgressAfter never("3600000");
        quick = batch(QStringList{QStringLiteral("--json"), QStringLiteral("--output-dir"), dir.filePath("quick")} + docs);
    }
    {
        // Zero milliseconds: every document counts as long from the start, so all of its steps are
        // reported, the first included.
        ProgressAfter at_once("0");
        // Saved in another folder than the quick run, so that both runs give their files the same
        // plain names.
        slow = batch(QStringList{QStringLiteral("--json"), QStringLiteral("--output-dir"), dir.filePath("slow")} + docs);
    }
    ASSERT_EQ(quick.status, cli::EXIT_ALL_OK) << quick.err.toStdString();
    ASSERT_EQ(slow.status, cli::EXIT_ALL_OK) << slow.err.toStdString();

    // Every line is one JSON object; a quick document writes nothing but its result.
    QList<QJsonObject> lines;
    for (const QString& line : slow.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(line.toUtf8(), &error);
        // Stops at the first line that is not valid JSON, since the walk below relies on each line
        // being an object.
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        ASSERT_TRUE(json.isObject()) << line.toStdString();
        lines << json.object();
    }
    EXPECT_EQ(quick.out.count(QStringLiteral("\"event\"")), 0) << quick.out.toStdString();

    // Per file: its steps from "open" to "save", numbered in order, then its result.
    int line = 0;
    for (const QString& doc : docs) {
        QStringList steps;
        // Takes the progress lines up to the first line that is something else, which must be this
        // file's result. The position carries over from file to file, so a line out of place fails
        // one of the checks.
        for (; line < lines.size() && is_progress(lines[line]); ++line) {
            const QJsonObject& event = lines[line];
            EXPECT_EQ(event.value(QStringLiteral("file")).toString(), doc);
            // Compared before the step is added: with two steps collected, the next event must
            // carry index 3.
            EXPECT_EQ(event.value(QStringLiteral("index")).toInt(), steps.size() + 1);
            EXPECT_FALSE(event.value(QStringLiteral("label")).toString().isEmpty());
            steps << event.value(QStringLiteral("step")).toString();
            // The whole default preset makes ten steps for this document, and the total must stay
            // the same from the first event to the last.
            EXPECT_EQ(event.value(QStringLiteral("count")).toInt(), 10) << steps.join(' ').toStdString();
        }
        ASSERT_FALSE(steps.isEmpty()) << doc.toStdString();
        EXPECT_EQ(steps.first(), QStringLiteral("open"));
        EXPECT_EQ(steps.last(), QStringLiteral("save"));
        EXPECT_TRUE(steps.contains(QStringLiteral("caption"))) << steps.join(' ').toStdString();
        // Guards the access on the next line in case the output ends after the progress lines
        // without a result.
        ASSERT_LT(line, lines.size());
        EXPECT_EQ(lines[line].value(QStringLiteral("file_path")).toString(), doc);
        ++line;
    }
    // Nothing may follow the last file's result.
    EXPECT_EQ(line, lines.size());

    // The result lines are those of the quick run, but for the folder they were saved in.
    const QList<QJsonObject> expected = quick.results(), got = slow.results();
    ASSERT_EQ(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i) {
        QJsonObject a = expected[i], b = got[i];
        // Takes the output paths out of both copies and compares just the file names, as the
        // folders differ on purpose. Everything still in the objects must then be equal.
        EXPECT_EQ(QFileInfo(a.take(QStringLiteral("output_path")).toString()).fileName(),
                  QFileInfo(b.take(QStringLiteral("output_path")).toString()).fileName());
        EXPECT_EQ(a, b) << QJsonDocument(b).toJson().toStdString();
    }
}

namespace {

// Takes what the command writes and sends it Ctrl+C when a text first appears in it.
class InterruptingOutput : public QIODevice {
public:
    // Opened on construction, because a QTextStream can write only to a device that is already
    // open.
    explicit InterruptingOutput(QByteArray trigger) : trigger_(std::move(trigger)) { open(QIODevice::WriteOnly); }
    QByteArray written;

protected:
    // The device is for writing only; -1 tells a reader that there is nothing to be had.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        written.append(data, size);
        // Searches all that was written so far and not just the new piece, so the trigger is found
        // even when it is split over two writes.
        if (!raised_ && written.contains(trigger_)) {
            // Set before the signal is raised. The trigger stays in the collected text, so without
            // the flag every later write would raise the signal again.
            raised_ = true;
            // raise returns only after the handler has run, so the request to stop is in place
            // before the command goes on with the step it has just announced.
            std::raise(SIGINT);
        }
        return size;
    }

private:
    QByteArray trigger_;
    bool raised_ = false;
};

// Does nothing, and serves as a marker: finding this very function installed after the run shows
// that the command put the earlier handler back.
void ignore_signal(int) {}

}  // namespace

// Ctrl+C during a step: the file stops before its next step, nothing is written for it,
// the files after it are not begun, and the run ends saying it was interrupted.
TEST(BatchCommandInterrupt, CtrlCStopsTheFileInProgressBetweenStepsAndTakesNoOther) {
    QTemporaryDir dir;
    const QString first = testsupport::write_docx(dir, QStringLiteral("论文.docx"), thesis_body(QStringLiteral("题目")));
    const QString second = testsupport::write_docx(dir, QStringLiteral("报告.docx"), thesis_body(QStringLiteral("报告")));
    const QByteArray original = read_all(first);
    const QString out_dir = dir.filePath(QStringLiteral("out"));
    // The handler in place before the run is put back after it.
    const auto before = std::signal(SIGINT, ignore_signal);

    ProgressAfter at_once("0");
    // The text of the progress event for the caption step, spelled as in the compact JSON line,
    // without spaces. The signal therefore comes as that step is announced for the first file.
    InterruptingOutput device("\"step\":\"caption\"");
    QString err_text;
    QTextStream out(&device), err(&err_text);
    const int status = cli::run_batch_command({QStringLiteral("--json"), QStringLiteral("--output-dir"), out_dir,
                                               QStringLiteral("--backup"), first, second},
                                              out, err);
    // The stream has a buffer of its own, so what is left in it must reach the device before the
    // written bytes are examined.
    out.flush();
    // signal returns the handler it replaces, so this one call both checks what the command left
    // behind and restores the handler that was there before the test.
    EXPECT_EQ(std::signal(SIGINT, before), ignore_signal) << "the command put its own handler back";

    EXPECT_EQ(status, cli::EXIT_INTERRUPTED);
    QList<QJsonObject> results;
    QStringList steps;
    for (const QByteArray& line : device.written.split('\n')) {
        // The output ends with a line feed, so the split gives an empty last piece.
        if (line.isEmpty()) continue;
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (is_progress(object)) {
            EXPECT_EQ(object.value(QStringLiteral("file")).toString(), first) << "the second file was not begun";
            steps << object.value(QStringLiteral("step")).toString();
        } else {
            results << object;
        }
    }
    // The step during which the signal came is the last one announced; the stop takes effect
    // before the next.
    EXPECT_EQ(steps.last(), QStringLiteral("caption")) << steps.join(' ').toStdString();
    // One result for two inputs: the interrupted file is reported, the one that was not begun is
    // not mentioned.
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].value(QStringLiteral("file_path")).toString(), first);
    EXPECT_FALSE(results[0].value(QStringLiteral("success")).toBool());
    EXPECT_EQ(results[0].value(QStringLiteral("error")).toString(), QStringLiteral("Cancelled: 已取消"));
    EXPECT_TRUE(results[0].value(QStringLiteral("output_path")).toString().isEmpty());
    EXPECT_TRUE(err_text.contains(QStringLiteral("论文.docx：已取消，未保存"))) << err_text.toStdString();
    // Holds whether the folder was created or not, as a missing folder lists as empty too.
    EXPECT_TRUE(entries(out_dir).isEmpty()) << entries(out_dir).join(' ').toStdString();
    EXPECT_EQ(read_all(first), original);
    // The backup asked for was made before the file began, and stays.
    const QStringList backups = backups_in(dir.path());
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(read_all(dir.filePath(backups[0] + QStringLiteral("/论文.docx"))), original);
    // Backups are made file by file as each one's turn comes, so the file that was not begun has
    // none.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(backups[0] + QStringLiteral("/报告.docx"))));
}
