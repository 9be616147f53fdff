// One file through the pipeline: what happens to the source and its backup when the
// result goes over the source or beside it.
#include "core/backup.h"
#include "core/pipeline.h"
#include "docx/document.h"
#include "docx/errors.h"
#include "docx/package.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <unistd.h>

namespace {

const QString BODY = QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>第1章 绪论</w:t></w:r></w:p>"
                                    "<w:p><w:r><w:t xml:space=\"preserve\">正文  内容。</w:t></w:r></w:p>");

QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList backup_folders(const QString& dir) {
    return QDir(dir).entryList({core::BackupManager::BACKUP_DIR_PREFIX + QStringLiteral("*")},
                               QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Files stand where the backup folders of the next seconds would go, so no backup can
// be made beside `dir`'s files while the test runs.
void block_backups(const QString& dir) {
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = -1; s < 10; ++s)
        testsupport::write_file(
            QDir(dir).filePath(core::BackupManager::BACKUP_DIR_PREFIX + now.addSecs(s).toString(QStringLiteral("yyyyMMdd_HHmmss"))),
            "x");
}

}  // namespace

// Saving over the source used to go on when the backup failed, leaving no copy of the
// original, with success reported. In place, no backup now means no save.
TEST(PipelineBackup, InPlaceWithoutABackupFailsAndLeavesTheSourceAlone) {
    QTemporaryDir dir;
    const QString source = testsupport::write_docx(dir, QStringLiteral("论文.docx"), BODY);
    const QByteArray original = read_all(source);
    block_backups(dir.path());
    core::FormatJob job;
    job.save_as_new = false;
    const core::ProcessResult r = core::process_single(source, job);
    EXPECT_FALSE(r.success);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("SaveError: "))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QStringLiteral("备份"))) << r.error.toStdString();
    EXPECT_EQ(read_all(source), original);
    EXPECT_TRUE(r.output_path.isEmpty());
}

// Saved as a new file the source stays as it was: a failed backup is a notice, and a
// run that asks for no backup makes none.
TEST(PipelineBackup, NewFileGoesOnWithoutABackupAndMakesNoneWhenNotAsked) {
    {
        QTemporaryDir dir;
        const QString source = testsupport::write_docx(dir, QStringLiteral("论文.docx"), BODY);
        block_backups(dir.path());
        const core::ProcessResult r = core::process_single(source, core::FormatJob{});
        ASSERT_TRUE(r.success) << r.error.toStdString();
        EXPECT_TRUE(r.notices.contains(core::NOTICE_NO_BACKUP)) << r.notices.join(' ').toStdString();
        EXPECT_TRUE(QFileInfo::exists(r.output_path));
    }
    {
        QTemporaryDir dir;
        const QString source = testsupport::write_docx(dir, QStringLiteral("论文.docx"), BODY);
        core::FormatJob job;
        job.backup = false;
        const core::ProcessResult r = core::process_single(source, job);
        ASSERT_TRUE(r.success) << r.error.toStdString();
        EXPECT_TRUE(backup_folders(dir.path()).isEmpty());
        EXPECT_FALSE(r.notices.contains(core::NOTICE_NO_BACKUP));
        // Over the source a backup is made whatever the switch says.
        job.save_as_new = false;
        const core::ProcessResult in_place = core::process_single(source, job);
        ASSERT_TRUE(in_place.success) << in_place.error.toStdString();
        EXPECT_EQ(backup_folders(dir.path()).size(), 1);
    }
}

// A failure is told in the user's words: the library's own message without the error
// type's name; anything else says that processing failed.
TEST(PipelineFailure, TheReasonIsInTheUsersWords) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        QString words;
    };
    const Case cases[] = {
        {"write permission", std::make_exception_ptr(docx::SaveError(QStringLiteral("没有写入权限：/srv/论文"))),
         QStringLiteral("没有写入权限：/srv/论文")},
        {"damaged", std::make_exception_ptr(docx::PackageError(QStringLiteral("不是有效的 .docx 文件（不是 ZIP 压缩包）"))),
         QStringLiteral("不是有效的 .docx 文件（不是 ZIP 压缩包）")},
        {"memory", std::make_exception_ptr(std::bad_alloc()), QStringLiteral("内存不足，无法处理该文件")},
        {"other", std::make_exception_ptr(std::out_of_range("index 7")), QStringLiteral("处理时出错：index 7")},
        {"unknown", std::make_exception_ptr(42), QStringLiteral("处理时出现未知错误")},
    };
    for (const Case& c : cases) EXPECT_EQ(core::failure_in_words(c.failure), c.words) << c.name;
}

TEST(PipelineFailure, ADamagedFileKeepsItsErrorTypeAndGetsWordsWithoutIt) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("坏.docx"));
    testsupport::write_file(source, "not a zip");
    const core::ProcessResult r = core::process_single(source, core::FormatJob{});
    EXPECT_FALSE(r.success);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("PackageError: "))) << r.error.toStdString();
    EXPECT_EQ(QStringLiteral("PackageError: ") + r.reason, r.error);
}

// A folder this user may not write to is named as a permission problem.
TEST(PipelineFailure, SavingIntoAFolderThatMayNotBeWrittenSaysSo) {
    if (geteuid() == 0) GTEST_SKIP() << "as root, removing permissions does not stop writing";
    QTemporaryDir dir;
    const QString source = testsupport::write_docx(dir, QStringLiteral("论文.docx"), BODY);
    const QString locked = dir.filePath(QStringLiteral("只读"));
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    core::FormatJob job;
    job.output_dir = locked;
    const core::ProcessResult r = core::process_single(source, job);
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.reason, QStringLiteral("没有写入权限：") + QDir::toNativeSeparators(locked));
}

// A source this user may not read is a permission problem, not a damaged document.
TEST(PipelineFailure, ASourceThatMayNotBeReadSaysSo) {
    if (geteuid() == 0) GTEST_SKIP() << "as root, removing permissions does not stop reading";
    QTemporaryDir dir;
    const QString source = testsupport::write_docx(dir, QStringLiteral("论文.docx"), BODY);
    ASSERT_TRUE(QFile::setPermissions(source, QFile::WriteOwner));
    const core::ProcessResult r = core::process_single(source, core::FormatJob{});
    QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.reason, QStringLiteral("没有读取权限：") + QDir::toNativeSeparators(source));
}

// ---- Steps as they begin, and stopping between them ---------------------------------------

namespace {

// A document with a cover line, a heading, a caption and a blank paragraph: every step
// has something to do.
const QString FULL_BODY =
    QStringLiteral("<w:p><w:r><w:t>硕士学位论文</w:t></w:r></w:p>"
                   "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>"
                   "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>第1章 绪论</w:t></w:r></w:p>"
                   "<w:p><w:r><w:t xml:space=\"preserve\">本文研究了  文本分类。</w:t></w:r></w:p><w:p/>"
                   "<w:p><w:r><w:t>图1-1 系统结构</w:t></w:r></w:p>"
                   "<w:p><w:r><w:t>实验结果。</w:t></w:r></w:p>");

core::FormatJob all_on() {
    core::FormatJob job;
    job.body_range_config = body_style::BodyRangeConfig{};
    job.body_style_config = body_style::BodyStyleConfig{};
    job.apply_heading = job.apply_body_style = job.apply_caption = true;
    job.apply_header_footer = job.apply_toc = job.apply_cover = true;
    return job;
}

core::FormatJob all_off() {
    core::FormatJob job;
    job.apply_heading = job.apply_caption = false;
    return job;
}

// The steps a run reported, each checked against its position and the count it gave.
QStringList reported_steps(const QList<core::StepStart>& steps) {
    QStringList keys;
    for (const core::StepStart& step : steps) keys << step.key;
    return keys;
}

QStringList files_in(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

// The observer hears of every switched-on step in the fixed order, reading first and
// saving last, numbered from 1 with the count of steps the document goes through.
TEST(PipelineProgress, ObserverHearsTheSwitchedOnStepsInOrder) {
    struct Case {
        const char* name;
        core::FormatJob job;
        QStringList keys;
    };
    core::FormatJob check = all_on();
    check.check_only = true;
    core::FormatJob official;
    official.kind = core::DocumentKind::OFFICIAL;
    core::FormatJob official_off = official;
    official_off.apply_official = false;
    core::FormatJob toc_only = all_off();
    toc_only.apply_toc = true;
    const QList<Case> cases = {
        {"worker defaults", core::FormatJob{}, {"open", "heading", "caption", "clean", "fields", "save"}},
        {"all on", all_on(),
         {"open", "body_style", "heading", "caption", "header_footer", "clean", "toc", "fields", "cover", "save"}},
        {"all off", all_off(), {"open", "clean", "save"}},
        {"contents only marks fields", toc_only, {"open", "clean", "toc", "fields", "save"}},
        {"check saves nothing",
         check,
         {"open", "body_style", "heading", "caption", "header_footer", "clean", "toc", "fields", "cover"}},
        {"official document", official, {"open", "official", "save"}},
        {"official document left alone", official_off, {"open", "save"}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString source = testsupport::write_docx(dir, QStringLiteral("论文.docx"), FULL_BODY);
        QList<core::StepStart> steps;
        core::RunObserver observer;
        observer.step_started = [&](const core::StepStart& step) { steps << step; };
        const core::ProcessResult r = core::process_single(source, c.job, {}, &observer);
        ASSERT_TRUE(r.success) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ(reported_steps(steps), c.keys) << c.name << ": " << reported_steps(steps).join(' ').toStdString();
        for (int i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i].index, i + 1) << c.name;
            EXPECT_FALSE(steps[i].label.isEmpty()) << c.name;
        }
        // Once the document is read, the count is the number of steps it goes through.
        for (int i = 1; i < steps.size(); ++i) EXPECT_EQ(steps[i].count, steps.size()) << c.name;
        // The engine steps alone, as the planning gives them.
        QStringList planned;
        for (const core::StepStart& step : core::planned_steps(c.job, r.kind)) planned << step.key;
        QStringList engines = c.keys;
        engines.removeAll(QStringLiteral("open"));
        engines.removeAll(QStringLiteral("save"));
        EXPECT_EQ(planned, engines) << c.name;
    }
}

TEST(PipelineProgress, StepsCarryTheNamesTheUserKnows) {
    QStringList labels;
    for (const core::StepStart& step : core::planned_steps(all_on(), core::DocumentKind::THESIS)) labels << step.label;
    EXPECT_EQ(labels, (QStringList{"正文格式", "标题格式", "题注格式", "页眉页脚", "清理空行", "目录格式", "更新域",
                                   "封面格式"}));
}

// Watching a run changes nothing in what it writes.
TEST(PipelineProgress, AnObservedRunWritesWhatAnUnobservedOneWrites) {
    QTemporaryDir dir;
    const QString source = testsupport::write_docx(dir, QStringLiteral("论文.docx"), FULL_BODY);
    std::atomic<bool> never{false};
    core::RunObserver observer;
    observer.stop = &never;
    int heard = 0;
    observer.step_started = [&](const core::StepStart&) { ++heard; };
    const core::ProcessResult plain = core::process_single(source, all_on(), dir.filePath(QStringLiteral("a.docx")));
    const core::ProcessResult watched =
        core::process_single(source, all_on(), dir.filePath(QStringLiteral("b.docx")), &observer);
    ASSERT_TRUE(plain.success && watched.success) << plain.error.toStdString() << watched.error.toStdString();
    EXPECT_EQ(heard, 10);
    EXPECT_EQ(watched.notices, plain.notices);
    EXPECT_EQ(watched.body_count, plain.body_count);
    EXPECT_EQ(watched.cover_count, plain.cover_count);
    const auto a = docx::Package::open(plain.output_path);
    const auto b = docx::Package::open(watched.output_path);
    for (const QString& part : a->part_names()) EXPECT_EQ(a->part_data(part), b->part_data(part)) << part.toStdString();
}

// A stop asked while a step runs takes effect before the next one: nothing is written,
// the source stays byte for byte, the backup already made stays, and the result says
// the file was cancelled. Asked while saving, the save completes.
TEST(PipelineCancel, StopAskedDuringAStepLeavesNoOutputAndTheSourceAsItWas) {
    struct Case {
        const char* during;
        bool in_place;
        QStringList steps_run;
    };
    const QList<Case> cases = {
        {"open", false, {"open"}},
        {"caption", false, {"open", "body_style", "heading", "caption"}},
        {"cover", false, {"open", "body_style", "heading", "caption", "header_footer", "clean", "toc", "fields", "cover"}},
        {"caption", true, {"open", "body_style", "heading", "caption"}},
        {"cover", true, {"open", "body_style", "heading", "caption", "header_footer", "clean", "toc", "fields", "cover"}},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.during) + (c.in_place ? " in place" : " as new file");
        QTemporaryDir dir;
        const QString source = testsupport::write_docx(dir, QStringLiteral("论文.docx"), FULL_BODY);
        const QByteArray original = read_all(source);
        core::FormatJob job = all_on();
        job.save_as_new = !c.in_place;
        std::atomic<bool> stop{false};
        QStringList heard;
        core::RunObserver observer;
        observer.stop = &stop;
        observer.step_started = [&](const core::StepStart& step) {
            heard << step.key;
            if (step.key == QLatin1String(c.during)) stop = true;
        };
        const core::ProcessResult r = core::process_single(source, job, {}, &observer);
        EXPECT_FALSE(r.success) << name;
        EXPECT_TRUE(r.cancelled) << name;
        EXPECT_EQ(r.error, core::CANCELLED_ERROR) << name;
        EXPECT_EQ(r.reason, QStringLiteral("已取消")) << name;
        EXPECT_TRUE(r.output_path.isEmpty()) << name;
        EXPECT_EQ(heard, c.steps_run) << name << ": " << heard.join(' ').toStdString();
        EXPECT_EQ(read_all(source), original) << name;
        // Beside the source: the source and no output, no half-written file.
        EXPECT_EQ(files_in(dir.path()), QStringList{QStringLiteral("论文.docx")}) << name;
        // The backup made before anything else stays, a copy of the source.
        ASSERT_FALSE(r.backup_path.isEmpty()) << name;
        EXPECT_EQ(read_all(r.backup_path), original) << name;
        EXPECT_EQ(r.heading_count, 0) << name;
    }
}

TEST(PipelineCancel, StopAskedWhileSavingLetsTheSaveComplete) {
    QTemporaryDir dir;
    const QString source = testsupport::write_docx(dir, QStringLiteral("论文.docx"), FULL_BODY);
    std::atomic<bool> stop{false};
    core::RunObserver observer;
    observer.stop = &stop;
    observer.step_started = [&](const core::StepStart& step) {
        if (step.key == QLatin1String("save")) stop = true;
    };
    const core::ProcessResult r = core::process_single(source, all_on(), {}, &observer);
    ASSERT_TRUE(r.success) << r.error.toStdString();
    EXPECT_FALSE(r.cancelled);
    EXPECT_TRUE(QFileInfo::exists(r.output_path));
}

// A stop asked before the file begins stops it before it is read.
TEST(PipelineCancel, StopAlreadyAskedReadsNothing) {
    QTemporaryDir dir;
    const QString source = testsupport::write_docx(dir, QStringLiteral("论文.docx"), FULL_BODY);
    std::atomic<bool> stop{true};
    bool heard = false;
    core::RunObserver observer;
    observer.stop = &stop;
    observer.step_started = [&](const core::StepStart&) { heard = true; };
    const core::ProcessResult r = core::process_single(source, core::FormatJob{}, {}, &observer);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(heard);
    EXPECT_EQ(files_in(dir.path()), QStringList{QStringLiteral("论文.docx")});
}
