// One file through the pipeline: what happens to the source and its backup when the
// result goes over the source or beside it.
#include "core/backup.h"
#include "core/pipeline.h"
#include "docx/errors.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
