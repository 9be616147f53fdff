// File intake (what a scan keeps and why it leaves the rest out), the names of
// formatted copies, and the backups made before a run.
#include "core/backup.h"
#include "core/file_handler.h"
#include "docx/package.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

using core::BackupManager;
using core::FileHandler;

namespace {

const QString BODY = QStringLiteral("<w:p><w:r><w:t>正文</w:t></w:r></w:p>");

// A valid document at `dir`/`relative`, creating the folders on the way.
QString put_docx(const QTemporaryDir& dir, const QString& relative) {
    QDir().mkpath(QFileInfo(dir.filePath(relative)).path());
    return testsupport::write_docx(dir, relative, BODY);
}

QString put_file(const QTemporaryDir& dir, const QString& relative, const QByteArray& bytes = "x") {
    const QString path = dir.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    testsupport::write_file(path, bytes);
    return path;
}

QString skipped(const QString& path, const char* reason) {
    return path + QStringLiteral(" → ") + QString::fromUtf8(reason);
}

QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void set_mtime(const QString& path, const QDateTime& when) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Caps the size of files this process writes while it lives (writes beyond it fail
// with EFBIG instead of raising SIGXFSZ).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

QStringList backup_folders(const QString& dir) {
    return QDir(dir).entryList({BackupManager::BACKUP_DIR_PREFIX + QStringLiteral("*")},
                               QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

// ---- extensions and validity -------------------------------------------------------

TEST(FileHandlerIntake, ExtensionIsTheFileNamesLastDotPartInAnyCase) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"/d/a.docx", true},       {"/d/b.DOCX", true},       {"/d/c.DocX", true},
        {"/d/报告.docx", true},    {"/d/c.doc", false},       {"/d/a.docx.bak", false},
        {"/d/a.docm", false},      {"/d/README", false},      {"/d.docx/notes", false},
        {"/d/a.", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(FileHandler::is_supported(QString::fromUtf8(path)), expected) << path;
}

TEST(FileHandlerIntake, OnlyPackagesThatOpenAsDocumentsAreValid) {
    QTemporaryDir dir;
    EXPECT_TRUE(FileHandler::is_valid_docx(put_docx(dir, "good.docx")));
    // Word's lock file: a few bytes holding the owner's name, not a package.
    EXPECT_FALSE(FileHandler::is_valid_docx(put_file(dir, "~$good.docx", QByteArray("\x05user", 5))));
    EXPECT_FALSE(FileHandler::is_valid_docx(put_file(dir, "empty.docx", QByteArray())));
    EXPECT_FALSE(FileHandler::is_valid_docx(put_file(
        dir, "nomain.docx", testsupport::make_zip({{QStringLiteral("readme.txt"), "no document part"}}))));
    EXPECT_FALSE(FileHandler::is_valid_docx(testsupport::write_docx(
        dir, "badxml.docx", BODY, {{QStringLiteral("word/document.xml"), "<w:document><w:body>"}})));
    // An OLE compound file, as Word writes an encrypted document.
    EXPECT_FALSE(FileHandler::is_valid_docx(
        put_file(dir, "encrypted.docx", QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0'))));
    EXPECT_FALSE(FileHandler::is_valid_docx(dir.filePath("missing.docx")));
    QDir().mkpath(dir.filePath("folder.docx"));
    EXPECT_FALSE(FileHandler::is_valid_docx(dir.filePath("folder.docx")));
}

// ---- scanning ----------------------------------------------------------------------

TEST(FileHandlerScan, FolderKeepsDocumentsReportsBrokenOnesAndPassesOverOtherFiles) {
    QTemporaryDir dir;
    const QString a = put_docx(dir, "in/a.docx");
    const QString b = put_docx(dir, "in/b.DOCX");
    put_file(dir, "in/c.doc");
    const QString lock = put_file(dir, "in/~$a.docx", QByteArray("\x05user", 5));

    const core::ScanResult r = FileHandler::scan_files({dir.filePath("in")});
    EXPECT_EQ(r.valid, (QStringList{a, b}));
    EXPECT_EQ(r.skipped, (QStringList{skipped(lock, "加密/损坏/无法读取（不是 ZIP 压缩包）")}));
}

TEST(FileHandlerScan, GivenPathsAreCheckedInOrderWithAReasonEach) {
    QTemporaryDir dir;
    const QString good = put_docx(dir, "good.docx");
    const QString report = put_file(dir, "report.doc");
    const QString broken = put_file(dir, "broken.docx", "not a zip");
    const QString missing = dir.filePath("missing.docx");

    const core::ScanResult r = FileHandler::scan_files({missing, good, report, broken, good});
    // Duplicates are left for the caller to remove.
    EXPECT_EQ(r.valid, (QStringList{good, good}));
    EXPECT_EQ(r.skipped, (QStringList{skipped(missing, "路径不存在"), skipped(report, "不支持的文件格式"),
                                      skipped(broken, "加密/损坏/无法读取（不是 ZIP 压缩包）")}));
}

// A document whose main part is too large to work on is skipped with its size and the
// limit, not as a damaged file.
TEST(FileHandlerScan, MainPartTooLargeIsSkippedWithItsSize) {
    struct Restore {
        docx::PackageLimits old = docx::Package::limits();
        ~Restore() { docx::Package::set_limits(old); }
    } restore;
    docx::PackageLimits limits = restore.old;
    limits.max_main_part_size = 1 << 20;
    docx::Package::set_limits(limits);

    QTemporaryDir dir;
    QString body;
    for (int i = 0; i < 30000; ++i) body += "<w:p><w:r><w:t>正文正文正文正文正文正文正文正文</w:t></w:r></w:p>";
    const QString big = testsupport::write_docx(dir, "big.docx", body);
    const core::ScanResult r = FileHandler::scan_files({big});
    EXPECT_TRUE(r.valid.isEmpty());
    EXPECT_EQ(r.skipped, (QStringList{skipped(big, "加密/损坏/无法读取（文档正文部分 3 MB，超过可处理的 1 MB）")}));
}

TEST(FileHandlerScan, SingleUnsupportedFileIsReported) {
    QTemporaryDir dir;
    const QString report = put_file(dir, "report.doc");
    const core::ScanResult r = FileHandler::scan_files({report});
    EXPECT_TRUE(r.valid.isEmpty());
    EXPECT_EQ(r.skipped, (QStringList{report + QStringLiteral(" → 不支持的文件格式")}));
}

// A folder formatted before holds the backups and results of that run: a second scan
// lists the same documents as the first, never the program's own files.
TEST(FileHandlerScan, FolderProcessedBeforeListsOnlyItsOwnDocuments) {
    QTemporaryDir dir;
    put_docx(dir, "thesis/.backup_20240315_142530/x.docx");
    const QString source = put_docx(dir, "thesis/x.docx");
    put_docx(dir, "thesis/x_formatted.docx");
    put_docx(dir, "thesis/x_formatted_2.docx");
    put_docx(dir, "thesis/out/x_formatted.docx");    // the chosen output folder
    put_docx(dir, "thesis/.git/x.docx");              // a hidden folder
    // A result whose source is not beside it is a document like any other.
    const QString lone = put_docx(dir, "thesis/z_formatted.docx");
    const QString other = put_docx(dir, "thesis/backup_20240315/y.docx");  // not the program's: walked

    const core::ScanResult r = FileHandler::scan_files({dir.filePath("thesis")}, 1, dir.filePath("thesis/out"));
    EXPECT_EQ(r.valid, (QStringList{other, source, lone}));
    EXPECT_TRUE(r.skipped.isEmpty()) << r.skipped.join('\n').toStdString();
    // Named on its own, a file is taken whatever its name; without an output folder
    // the folder "out" is an ordinary one.
    EXPECT_EQ(FileHandler::scan_files({dir.filePath("thesis/x_formatted.docx")}).valid.size(), 1);
    EXPECT_EQ(FileHandler::scan_files({dir.filePath("thesis")}).valid.size(), 4);
}

// A file that does not open says why, after the Part's general text.
TEST(FileHandlerScan, RefusedDocumentsSayWhy) {
    QTemporaryDir dir;
    QByteArray dtd = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x \"x\">]><w:document "
                     "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body/></w:document>";
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"encrypted.docx", QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0'), "已加密或为旧版 .doc 格式"},
        {"text.docx", "just text", "不是 ZIP 压缩包"},
        {"nomain.docx", testsupport::make_zip({{QStringLiteral("[Content_Types].xml"), "<Types/>"}}), "缺少主文档部件"},
        {"dtd.docx", testsupport::make_docx(BODY, {{QStringLiteral("word/document.xml"), dtd}}), "含文档类型声明，出于安全原因拒绝"},
        {"badxml.docx", testsupport::make_docx(BODY, {{QStringLiteral("word/document.xml"), "<w:document><w:body>"}}),
         "XML 已损坏"},
    };
    QStringList expected;
    for (const Case& c : cases) {
        const QString path = put_file(dir, QStringLiteral("in/") + QString::fromLatin1(c.name), c.bytes);
        expected << skipped(path, "加密/损坏/无法读取（") + QString::fromUtf8(c.reason) + QStringLiteral("）");
        EXPECT_EQ(FileHandler::docx_problem(path), QString::fromUtf8(c.reason));
    }
    std::sort(expected.begin(), expected.end());
    QStringList got = FileHandler::scan_files({dir.filePath("in")}).skipped;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
}

// Each path left out carries its reason as a value, and the words a user reads for it
// name the real problem: a file that may not be read is not called damaged.
TEST(FileHandlerScan, EachRefusalHasItsReasonAndItsOwnWords) {
    QTemporaryDir dir;
    const QString good = put_docx(dir, "good.docx");
    struct Case {
        QString path;
        core::SkipReason reason;
        const char* words;  // what the user reads
    };
    const Case cases[] = {
        {dir.filePath("missing.docx"), core::SkipReason::NotFound, "文件不存在"},
        {put_file(dir, "report.doc"), core::SkipReason::NotDocx, "不是 .docx 文档"},
        {put_file(dir, "locked.docx", QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0')),
         core::SkipReason::Encrypted, "文档已加密或为旧版 .doc 格式，请在 Word 中取消密码并另存为 .docx"},
        {put_file(dir, "broken.docx", "not a zip"), core::SkipReason::Damaged, "文档已损坏，无法打开（不是 ZIP 压缩包）"},
    };
    QStringList given{good};
    for (const Case& c : cases) given << c.path;
    const core::ScanResult r = FileHandler::scan_files(given);
    EXPECT_EQ(r.valid, QStringList{good});
    ASSERT_EQ(r.skipped_paths.size(), std::size(cases));
    ASSERT_EQ(r.skipped.size(), r.skipped_paths.size()) << "the texts and the values say the same, one to one";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const core::SkippedPath& got = r.skipped_paths[qsizetype(i)];
        EXPECT_EQ(got.path, cases[i].path);
        EXPECT_EQ(got.reason, cases[i].reason) << cases[i].words;
        EXPECT_EQ(core::skip_reason_words(got.reason, got.detail), QString::fromUtf8(cases[i].words));
        EXPECT_TRUE(r.skipped[qsizetype(i)].startsWith(cases[i].path + QStringLiteral(" → ")));
    }
    EXPECT_EQ(core::skip_reason_words(core::SkipReason::NoPermission), QStringLiteral("没有读取权限"));
}

TEST(FileHandlerScan, AFileThatMayNotBeReadIsAPermissionProblem) {
    if (geteuid() == 0) GTEST_SKIP() << "as root, removing permissions does not stop reading";
    QTemporaryDir dir;
    const QString file = put_docx(dir, "secret.docx");
    const QString inside = put_docx(dir, "closed/inner.docx");
    ASSERT_TRUE(QFile::setPermissions(file, {}));
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("closed"), {}));
    const core::ScanResult r = FileHandler::scan_files({file, inside});
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(dir.filePath("closed"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(r.valid.isEmpty());
    EXPECT_EQ(r.skipped, (QStringList{skipped(file, "无权限访问"), skipped(inside, "无权限访问")}));
    ASSERT_EQ(r.skipped_paths.size(), 2);
    for (const core::SkippedPath& s : r.skipped_paths) EXPECT_EQ(s.reason, core::SkipReason::NoPermission);
}

// A name that is not UTF-8 cannot be opened through Qt's paths; it used to vanish from
// the scan without a word. It is now named (its odd bytes escaped) with a reason.
TEST(FileHandlerScan, NamesThatAreNotUtf8AreReportedNotDropped) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows file names are UTF-16";
#else
    QTemporaryDir dir;
    const QString good = put_docx(dir, "in/good.docx");
    const QByteArray folder = QFile::encodeName(dir.filePath("in"));
    const QByteArray bad_file = folder + "/caf\xE9.docx";  // Latin-1, as an old archive leaves it
    testsupport::write_file(QFile::decodeName(folder) + "/tmp.docx", testsupport::make_docx(BODY));
    ASSERT_EQ(::rename((folder + "/tmp.docx").constData(), bad_file.constData()), 0);
    ASSERT_EQ(::mkdir((folder + "/\xB2\xE2\xCA\xD4").constData(), 0755), 0);  // GBK for 测试
    testsupport::write_file(QFile::decodeName(folder) + "/notes.txt", "x");
    ASSERT_EQ(::rename((folder + "/notes.txt").constData(), (folder + "/n\xFFte.txt").constData()), 0);

    const core::ScanResult r = FileHandler::scan_files({dir.filePath("in")});
    EXPECT_EQ(r.valid, (QStringList{good}));
    const QString base = dir.filePath("in") + QStringLiteral("/");
    EXPECT_EQ(r.skipped, (QStringList{base + QStringLiteral("caf\\xE9.docx → 文件名不是 UTF-8 编码，无法打开"),
                                      base + QStringLiteral("\\xB2\\xE2\\xCA\\xD4 → 文件夹名不是 UTF-8 编码，其中的文件无法处理")}))
        << r.skipped.join('\n').toStdString();
#endif
}

TEST(FileHandlerScan, FolderFilesAreSortedByPathComponentThenCodePoint) {
    QTemporaryDir dir;
    // Compared whole, "a-b.docx" < "a.docx" < "a/z.docx" ('-' < '.' < '/'); compared
    // name by name the folder "a" comes first. A full-width bracket (U+FF08) sorts
    // before an emoji (U+1F600), although its UTF-16 unit is the larger one. The hidden
    // folder ".h" is passed over.
    const QStringList names = {QStringLiteral("（注）.docx"), QStringLiteral("😀.docx"), QStringLiteral("a.docx"),
                               QStringLiteral("a/z.docx"), QStringLiteral("a-b.docx"), QStringLiteral("a/.h/k.docx")};
    for (const QString& name : names) put_docx(dir, QStringLiteral("root/") + name);

    const QStringList expected_names = {
        QStringLiteral("a/z.docx"),       QStringLiteral("a-b.docx"),
        QStringLiteral("a.docx"),      QStringLiteral("（注）.docx"), QStringLiteral("😀.docx")};
    QStringList expected;
    for (const QString& name : expected_names) expected << dir.filePath(QStringLiteral("root/") + name);
    EXPECT_EQ(FileHandler::scan_files({dir.filePath("root")}).valid, expected);
}

TEST(FileHandlerScan, CaseDecidesTheOrderOnlyWhereTheFileSystemHonoursIt) {
    QTemporaryDir dir;
    const QString upper = put_docx(dir, "root/B.docx");
    const QString lower = put_docx(dir, "root/a.docx");
#ifdef Q_OS_WIN
    const QStringList expected = {lower, upper};
#else
    const QStringList expected = {upper, lower};
#endif
    EXPECT_EQ(FileHandler::scan_files({dir.filePath("root")}).valid, expected);
}

TEST(FileHandlerScan, LinkToAFolderIsNotFollowed) {
    QTemporaryDir dir;
    const QString inside = put_docx(dir, "root/a.docx");
    put_docx(dir, "elsewhere/b.docx");
    // A link back to the folder itself would otherwise never end.
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), dir.filePath("root/link")));
    ASSERT_TRUE(QFile::link(dir.filePath("root"), dir.filePath("root/loop")));
    EXPECT_EQ(FileHandler::scan_files({dir.filePath("root")}).valid, (QStringList{inside}));
}

TEST(FileHandlerScan, FolderThatMayNotBeListedIsReportedAndEndsItsWalk) {
    if (geteuid() == 0) GTEST_SKIP() << "as root, removing a folder's permissions does not stop reading it";
    struct Case {
        const char* locked;      // relative to the scanned folder
        const char* found_first; // a file sorted before the locked folder, or ""
    };
    // Files sorted before the locked folder were already found; the rest are not.
    const std::vector<Case> cases = {{".", ""}, {"m", "a.docx"}};
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString root = dir.filePath("root");
        put_docx(dir, "root/a.docx");
        put_docx(dir, "root/m/b.docx");
        put_docx(dir, "root/z.docx");
        const QString other = put_docx(dir, "other.docx");
        const QString locked = QDir(root).filePath(QString::fromLatin1(c.locked));
        ASSERT_TRUE(QFile::setPermissions(locked, {}));
        const core::ScanResult r = FileHandler::scan_files({root, other});
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QStringList expected;
        if (*c.found_first) expected << QDir(root).filePath(QString::fromLatin1(c.found_first));
        expected << other;  // the next given path is still checked
        EXPECT_EQ(r.valid, expected) << c.locked;
        EXPECT_EQ(r.skipped, (QStringList{skipped(root, "无权限访问")})) << c.locked;
    }
}

TEST(FileHandlerScan, RealDocumentsFromOtherProgramsAreAllValid) {
    const QStringList corpus = testsupport::corpus_files();
    if (corpus.isEmpty()) GTEST_SKIP() << "no ../shared/corpus beside the checkout";
    const core::ScanResult r = FileHandler::scan_files({QFileInfo(corpus.first()).path()});
    EXPECT_EQ(r.valid, corpus);  // README.md there is passed over silently
    EXPECT_TRUE(r.skipped.isEmpty()) << r.skipped.join(u'\n').toStdString();
}

// ---- output names ------------------------------------------------------------------

TEST(FileHandlerOutputName, FirstFreeNameBuiltFromTheStem) {
    struct Case {
        const char* source;
        QStringList existing;  // names in the folder; a trailing '/' makes a folder
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"x.docx", {}, "x_formatted.docx"},
        {"x.docx", {QStringLiteral("x_formatted.docx"), QStringLiteral("x_formatted_1.docx")}, "x_formatted_2.docx"},
        {"x.docx", {QStringLiteral("x_formatted_1.docx")}, "x_formatted.docx"},
        {"x.docx", {QStringLiteral("x_formatted.docx/")}, "x_formatted_1.docx"},
        {"Report.DOCX", {}, "Report_formatted.DOCX"},
        {"a.b.docx", {}, "a.b_formatted.docx"},
        {"README", {}, "README_formatted"},
        {"报告%1.docx", {QStringLiteral("报告%1_formatted.docx")}, "报告%1_formatted_1.docx"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        for (const QString& name : c.existing) {
            if (name.endsWith(u'/'))
                QDir().mkpath(dir.filePath(name));
            else
                put_file(dir, name);
        }
        const QString source = dir.filePath(QString::fromUtf8(c.source));
        EXPECT_EQ(FileHandler::save_as_new(source), dir.filePath(QString::fromUtf8(c.expected))) << c.source;
        // Only the name is chosen: nothing new appears in the folder.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), c.existing.size());
    }
}

TEST(FileHandlerOutputName, DanglingLinkHoldsItsName) {
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::link(dir.filePath("gone.docx"), dir.filePath("x_formatted.docx")));
    EXPECT_EQ(FileHandler::save_as_new(dir.filePath("x.docx")), dir.filePath("x_formatted_1.docx"));
}

TEST(FileHandlerOutputName, OutputFolderWhenGivenElseTheSourcesFolder) {
    QTemporaryDir dir;
    const QString source = put_docx(dir, "src/x.docx");
    put_file(dir, "src/x_formatted.docx");
    put_file(dir, "out/x_formatted.docx");
    put_file(dir, "out/x_formatted_1.docx");

    EXPECT_EQ(FileHandler::save_as_new(source), dir.filePath("src/x_formatted_1.docx"));
    EXPECT_EQ(FileHandler::save_as_new(source, QString()), dir.filePath("src/x_formatted_1.docx"));
    EXPECT_EQ(FileHandler::save_as_new(source, dir.filePath("out")), dir.filePath("out/x_formatted_2.docx"));
    // A folder that does not exist yet is named, not created.
    EXPECT_EQ(FileHandler::save_as_new(source, dir.filePath("new")), dir.filePath("new/x_formatted.docx"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("new")));
}

// ---- backups -----------------------------------------------------------------------

TEST(BackupManagerTest, CopyLandsInATimeStampedFolderBesideTheSourceWithItsTimeAndPermissions) {
    QTemporaryDir dir;
    const QString source = put_docx(dir, "thesis/论文.docx");
    const QDateTime mtime(QDate(2020, 1, 2), QTime(3, 4, 5, 678));
    set_mtime(source, mtime);
    const QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(source, perms));

    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const std::optional<QString> copy = BackupManager::create_backup(source);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    ASSERT_TRUE(copy.has_value());

    const QFileInfo info(*copy);
    EXPECT_EQ(info.fileName(), QStringLiteral("论文.docx"));
    EXPECT_EQ(QFileInfo(info.path()).path(), dir.filePath("thesis"));
    const QString folder = info.dir().dirName();
    const QRegularExpression form(QStringLiteral("^\\.backup_(\\d{8}_\\d{6})$"));
    const auto m = form.match(folder);
    ASSERT_TRUE(m.hasMatch()) << folder.toStdString();
    const QDateTime stamp = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd_HHmmss"));
    EXPECT_TRUE(stamp >= before && stamp <= after) << folder.toStdString();

    EXPECT_EQ(read_all(*copy), read_all(source));
    EXPECT_EQ(info.lastModified(), mtime);
    const QFile::Permissions owner_group_other = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                 QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                 QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(info.permissions() & owner_group_other, perms);
}

TEST(BackupManagerTest, BackupsWithinOneSecondShareTheFolderAndTheLaterCopyWins) {
    QTemporaryDir dir;
    const QString source = dir.filePath("x.docx");
    // A read-only source gives a read-only copy, which the second backup must still replace.
    const auto write_read_only = [&source](const QByteArray& bytes) {
        QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner);
        testsupport::write_file(source, bytes);
        QFile::setPermissions(source, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    };
    std::optional<QString> first, second;
    for (int attempt = 0; attempt < 3; ++attempt) {  // a second may tick over in between
        write_read_only("first");
        first = BackupManager::create_backup(source);
        write_read_only("second");
        second = BackupManager::create_backup(source);
        if (first && second && QFileInfo(*first).path() == QFileInfo(*second).path()) break;
    }
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(read_all(*second), QByteArray("second"));
    EXPECT_EQ(QDir(QFileInfo(*second).path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A run names its backup folder once: copies made later in the run, in other seconds,
// still go into it.
TEST(BackupManagerTest, TheRunsStartNamesTheFolderOfEveryCopy) {
    QTemporaryDir dir;
    const QString a = put_docx(dir, "thesis/a.docx");
    const QString b = put_docx(dir, "thesis/b.docx");
    const QDateTime run_started(QDate(2024, 3, 15), QTime(14, 25, 30));
    const std::optional<QString> first = BackupManager::create_backup(a, run_started);
    const std::optional<QString> second = BackupManager::create_backup(b, run_started);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, dir.filePath("thesis/.backup_20240315_142530/a.docx"));
    EXPECT_EQ(*second, dir.filePath("thesis/.backup_20240315_142530/b.docx"));
    EXPECT_EQ(backup_folders(dir.filePath("thesis")), QStringList{QStringLiteral(".backup_20240315_142530")});
}

TEST(BackupManagerTest, NothingToCopyGivesNullAndNoFolder) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("folder.docx"));
    QStringList paths = {dir.filePath("missing.docx"), dir.filePath("folder.docx")};
    if (geteuid() != 0) {  // as root, removing a file's permissions does not stop reading it
        paths << put_file(dir, "locked.docx");
        ASSERT_TRUE(QFile::setPermissions(paths.last(), {}));
    }
    for (const QString& path : std::as_const(paths)) {
        EXPECT_FALSE(BackupManager::create_backup(path).has_value()) << path.toStdString();
        EXPECT_TRUE(backup_folders(dir.path()).isEmpty()) << path.toStdString();
    }
}

TEST(BackupManagerTest, FolderThatCannotBeMadeGivesNull) {
    QTemporaryDir dir;
    const QString source = put_file(dir, "x.docx");
    // Files stand where the backup folders of the next seconds would go.
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = -1; s < 5; ++s)
        put_file(dir, BackupManager::BACKUP_DIR_PREFIX + now.addSecs(s).toString(QStringLiteral("yyyyMMdd_HHmmss")));
    EXPECT_FALSE(BackupManager::create_backup(source).has_value());
}

// A copy that fails after its folder was made (here: the file size limit stops the
// write, as a full disk would) leaves no empty backup folder behind.
TEST(BackupManagerTest, FailedCopyLeavesNoEmptyFolder) {
    QTemporaryDir dir;
    const QString source = put_file(dir, "big.docx", QByteArray(256 * 1024, 'x'));
    const QString other = put_file(dir, "small.docx", "small");
    std::optional<QString> small_copy, big_copy;
    {
        FileSizeLimit limit(64 * 1024);
        big_copy = BackupManager::create_backup(source);
    }
    EXPECT_FALSE(big_copy.has_value());
    EXPECT_TRUE(backup_folders(dir.path()).isEmpty()) << backup_folders(dir.path()).join(' ').toStdString();
    // A folder that already holds another file's copy stays.
    small_copy = BackupManager::create_backup(other);
    ASSERT_TRUE(small_copy.has_value());
    {
        FileSizeLimit limit(64 * 1024);
        big_copy = BackupManager::create_backup(source);
    }
    if (!big_copy) {
        EXPECT_TRUE(QFileInfo::exists(*small_copy));
    }
}
