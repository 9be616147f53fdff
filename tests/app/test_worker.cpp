// The batch-format worker: what a run reports, in which order and on which thread,
// what it leaves on disk, how a damaged file or a stop request shapes the run.
#include "app/worker.h"
#include "core/backup.h"
#include "docx/document.h"
#include "docx/xml.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using app::FormatWorker;
using core::FormatJob;
using core::ProcessResult;
namespace xml = docx::xml;

namespace {

// The text goes into the XML as it stands, so it must hold no markup characters such as < or &.
// Both placeholders are filled in one arg call, so a %1 inside the text is not replaced in turn.
QString para(const QString& text, const QString& style = {}) {
    // Without a style no w:pPr is written at all, which leaves the paragraph to the document's
    // default style.
    const QString ppr = style.isEmpty() ? QString() : QStringLiteral("<w:pPr><w:pStyle w:val=\"%1\"/></w:pPr>").arg(style);
    return QStringLiteral("<w:p>%1<w:r><w:t xml:space=\"preserve\">%2</w:t></w:r></w:p>").arg(ppr, text);
}

// Body text with a blank paragraph in the middle and a page field; no heading, no caption.
QString plain_body() {
    // Four paragraphs: text, blank, a complete PAGE field with its cached result 1, text. Later
    // tests count on this: one blank for the clean step to remove, one field that can be marked,
    // and three paragraphs that count as body text.
    return para(QStringLiteral("本文研究了中文文本分类方法。")) + QStringLiteral("<w:p/>") +
           QStringLiteral("<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> "
                          "PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
                          "<w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>") +
           para(QStringLiteral("实验结果表明该方法有效。"));
}

// Headings and body text, no caption.
QString thesis_body() {
    // Adds two styled headings before the four paragraphs of plain_body, six in all. There is
    // still no caption, so a run with the caption step on gives NOTICE_NO_CAPTION.
    return para(QStringLiteral("第1章 绪论"), QStringLiteral("Heading1")) +
           para(QStringLiteral("1.1 研究背景"), QStringLiteral("Heading2")) + plain_body();
}

// Everything one run reported, in the order it arrived on the test thread.
struct RunReport {
    // Each row is {current, total, file name}, with current counted from 1.
    QList<QVariantList> progress;
    QList<QVariantMap> file_done;
    QStringList errors;
    // One entry per emission of the signal, each holding that run's results. The outer list lets a
    // test tell a single finish with no results from no finish at all.
    QList<QList<ProcessResult>> finished;
    // Starts true and is only ever and-ed, so a single delivery on another thread leaves it false
    // for the rest of the run.
    bool all_on_test_thread = true;
};

// Runs the worker to its end; connections made before the call see the run too.
RunReport run_worker(FormatWorker& worker) {
    RunReport run;
    QThread* const test_thread = QThread::currentThread();
    const auto on_test_thread = [&] { run.all_on_test_thread &= QThread::currentThread() == test_thread; };
    // Belongs to the test thread, so signals emitted by the worker thread are queued to it instead
    // of running the lambdas over there. It also ends with this function and takes the connections
    // with it, so none of the lambdas can outlive the locals they capture by reference.
    QObject receiver;
    QObject::connect(&worker, &FormatWorker::progress, &receiver, [&](int current, int total, const QString& name) {
        on_test_thread();
        run.progress.append({current, total, name});
    });
    QObject::connect(&worker, &FormatWorker::file_done, &receiver, [&](const QVariantMap& info) {
        on_test_thread();
        run.file_done.append(info);
    });
    QObject::connect(&worker, &FormatWorker::error_occurred, &receiver, [&](const QString& text) {
        on_test_thread();
        run.errors.append(text);
    });
    QObject::connect(&worker, &FormatWorker::finished, &receiver, [&](const QList<ProcessResult>& results) {
        on_test_thread();
        run.finished.append(results);
    });
    // The class is named because FormatWorker has a finished signal of its own, which carries the
    // results. This one is QThread's, emitted as the thread ends.
    QSignalSpy thread_ended(&worker, &QThread::finished);
    worker.start();
    // QThread::wait returns only after the thread has emitted finished(). Waiting on the
    // spy first would miss a finished() that came before the wait began, which a run
    // over no files can do.
    EXPECT_TRUE(worker.wait(60000));
    // The count is read before any event is processed, so it rests on the spy recording the signal
    // directly on the emitting thread.
    EXPECT_EQ(thread_ended.count(), 1);
    // The test thread was blocked in wait and ran no event loop, so this call is what delivers the
    // queued reports, in the order they were emitted. Without it the report would come back empty.
    QCoreApplication::processEvents();  // anything still queued
    return run;
}

QString base(const QString& path) { return QFileInfo(path).fileName(); }

std::unique_ptr<docx::Document> open(const QString& path) { return docx::Document::open(path); }

// A field can be marked for refresh in two ways: a dirty attribute on one of its fldChar elements,
// or updateFields set to true in the document settings. Either one counts, and for dirty its mere
// presence is enough, whatever its value.
bool fields_marked(docx::Document& doc) {
    bool dirty = false;
    for (xmlNode* f : xml::descendants(doc.body(), "fldChar"))
        dirty |= xml::attr(f, "dirty").has_value();
    return dirty || xml::child_val(doc.settings(), "updateFields") == QStringLiteral("true");
}

// Returns the names, not the paths, of the backup folders beside the file that hold a copy under
// the same file name. A backup folder made for other files of the same run is left out, so an
// empty list means that this file was not backed up.
QStringList backups_of(const QString& path) {
    const QFileInfo source(path);
    QStringList copies;
    for (const QString& folder : source.dir().entryList({core::BackupManager::BACKUP_DIR_PREFIX + QStringLiteral("*")},
                                                         QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (QFileInfo::exists(source.dir().filePath(folder + QLatin1Char('/') + source.fileName())))
            copies << folder;
    return copies;
}

}  // namespace

// A run over no files still has to report its end, since a listener waits for finished to know
// that the run is over.
TEST(FormatWorkerRun, EmptyListReportsNoProgressAndOneEmptyFinish) {
    FormatWorker worker({}, FormatJob{});
    const RunReport run = run_worker(worker);
    EXPECT_TRUE(run.progress.isEmpty());
    EXPECT_TRUE(run.file_done.isEmpty());
    ASSERT_EQ(run.finished.size(), 1);
    EXPECT_TRUE(run.finished[0].isEmpty());
}

// A step that finds nothing to format leaves a notice, not a failure: the file is saved all the
// same and no error is emitted. The list comparison also fixes the order, heading before caption,
// as the steps run.
TEST(FormatWorkerRun, DocumentWithoutHeadingsIsSavedWithItsNoticesInPipelineOrder) {
    QTemporaryDir dir;
    const QString path = testsupport::write_docx(dir, QStringLiteral("报告.docx"), plain_body());
    FormatWorker worker({path}, FormatJob{});  // headings and captions on, as by default
    const RunReport run = run_worker(worker);

    ASSERT_EQ(run.finished.size(), 1);
    ASSERT_EQ(run.finished[0].size(), 1);
    const ProcessResult& r = run.finished[0][0];
    EXPECT_TRUE(r.success) << r.error.toStdString();
    EXPECT_EQ(r.file_path, path);
    EXPECT_EQ(r.output_path, dir.filePath(QStringLiteral("报告_formatted.docx")));
    EXPECT_TRUE(QFileInfo::exists(r.output_path));
    EXPECT_EQ(r.heading_count, 0);
    EXPECT_EQ(r.notices, (QStringList{core::NOTICE_NO_HEADING, core::NOTICE_NO_CAPTION}));
    EXPECT_TRUE(run.errors.isEmpty());
    EXPECT_TRUE(run.all_on_test_thread);
}

// The bad file stands in the middle so that the test shows both sides: the result before it is
// kept, and the file after it is still opened, formatted and saved.
TEST(FormatWorkerRun, DamagedFileBetweenTwoGoodOnesFailsAloneAndTheRunGoesOn) {
    QTemporaryDir dir;
    const QString first = testsupport::write_docx(dir, QStringLiteral("甲.docx"), thesis_body());
    const QString damaged = dir.filePath(QStringLiteral("损坏.docx"));
    // Starts with the signature of a ZIP entry but has none of the archive behind it, so it fails
    // when opened as a package.
    testsupport::write_file(damaged, "PK\x03\x04 this is not a complete package");
    const QString last = testsupport::write_docx(dir, QStringLiteral("丙.docx"), thesis_body());

    FormatWorker worker({first, damaged, last}, FormatJob{});
    const RunReport run = run_worker(worker);
    EXPECT_TRUE(run.all_on_test_thread);

    ASSERT_EQ(run.progress.size(), 3);
    // Positions count from 1 and the damaged file takes its turn like the others: {1, 3, 甲.docx},
    // {2, 3, 损坏.docx}, {3, 3, 丙.docx}.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(run.progress[i], (QVariantList{i + 1, 3, base(QStringList{first, damaged, last}[i])}));

    ASSERT_EQ(run.finished.size(), 1);
    const QList<ProcessResult>& results = run.finished[0];
    ASSERT_EQ(results.size(), 3);
    EXPECT_TRUE(results[0].success);
    EXPECT_TRUE(results[2].success);
    EXPECT_GT(results[2].heading_count, 0);

    const ProcessResult& bad = results[1];
    EXPECT_FALSE(bad.success);
    EXPECT_TRUE(bad.output_path.isEmpty());
    // "TypeName: message", the type being the library's error type.
    EXPECT_TRUE(bad.error.startsWith(QStringLiteral("PackageError: "))) << bad.error.toStdString();
    EXPECT_GT(bad.error.size(), QStringLiteral("PackageError: ").size());
    EXPECT_EQ(bad.heading_count, 0);
    // The fallback of -1 makes a missing key fail the test: even a failed result must carry a
    // total, and it must be 0.
    EXPECT_EQ(bad.caption_detail.value(QStringLiteral("total"), -1), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("损坏_formatted.docx"))));
    EXPECT_EQ(backups_of(damaged).size(), 1);  // the backup made before opening stays

    // The user reads the reason without the error's type name.
    EXPECT_EQ(QStringLiteral("PackageError: ") + bad.reason, bad.error);
    // One message for three files, made of the file name, a full-width colon and the reason.
    EXPECT_EQ(run.errors, QStringList{QStringLiteral("损坏.docx：") + bad.reason});
    ASSERT_EQ(run.file_done.size(), 3);
    // Comparing the whole map shows that a failed file carries these four keys and no others, so a
    // listener finds no kind there, unlike for the file that succeeded.
    EXPECT_EQ(run.file_done[1], (QVariantMap{{QStringLiteral("file"), QStringLiteral("损坏.docx")},
                                             {QStringLiteral("success"), false},
                                             {QStringLiteral("error"), bad.error},
                                             {QStringLiteral("reason"), bad.reason}}));
    EXPECT_EQ(run.file_done[2].value(QStringLiteral("success")), true);
    EXPECT_EQ(run.file_done[2].value(QStringLiteral("error")), QString());
    EXPECT_EQ(run.file_done[2].value(QStringLiteral("kind")), core::kind_key(results[2].kind));
}

// Backup, blank-line cleaning and saving do not depend on a format step being on; marking the
// fields does. The two rows differ in the heading step alone, so the mark can be put down to it.
TEST(FormatWorkerRun, WithEveryEngineOffTheFileIsStillBackedUpCleanedAndSavedButNoFieldIsMarked) {
    struct Case {
        const char* what;
        bool apply_heading;
        bool marked;
    };
    for (const Case& c : {Case{"all engines off", false, false}, Case{"headings on", true, true}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = testsupport::write_docx(dir, QStringLiteral("a.docx"), thesis_body());
        FormatJob job;
        // Captions stay off in both rows; the next line then sets the heading step from the row.
        job.apply_heading = job.apply_caption = false;
        job.apply_heading = c.apply_heading;
        FormatWorker worker({path}, job);
        const RunReport run = run_worker(worker);
        ASSERT_EQ(run.finished.size(), 1);
        ASSERT_EQ(run.finished[0].size(), 1);
        const ProcessResult& r = run.finished[0][0];
        ASSERT_TRUE(r.success) << r.error.toStdString();
        if (!c.apply_heading) {
            EXPECT_TRUE(r.notices.isEmpty());
        }

        EXPECT_EQ(backups_of(path).size(), 1);
        // The source can still serve as the measure after the run, because the result went to a
        // file of its own.
        auto source = open(path);
        auto saved = open(r.output_path);
        // The blank paragraph between the two body paragraphs is gone, the rest is there.
        EXPECT_EQ(saved->paragraphs().size() + 1, source->paragraphs().size());
        EXPECT_EQ(fields_marked(*saved), c.marked);
    }
}

// The first file finishes, the second is cancelled while in progress, and the last three are not
// begun, which shows in their having neither a result nor a backup.
TEST(FormatWorkerRun, StopRequestedDuringTheSecondOfFiveFilesEndsTheRunThere) {
    QTemporaryDir dir;
    QStringList files;
    for (int i = 1; i <= 5; ++i)
        files << testsupport::write_docx(dir, QStringLiteral("f%1.docx").arg(i), thesis_body());
    QFile f2(files[1]);
    ASSERT_TRUE(f2.open(QIODevice::ReadOnly));
    const QByteArray second = f2.readAll();
    // Closed here because the same QFile is opened again after the run to compare the bytes.
    f2.close();
    FormatWorker worker(files, FormatJob{});
    // Asked on the worker's own thread just as the second file starts, so that the
    // request arrives while that file is in progress whatever the machine's speed.
    QObject::connect(
        &worker, &FormatWorker::progress, &worker,
        [&](int current) {
            // Runs on the worker's thread through the direct connection. A queued one would wait
            // for the test thread, which is blocked until the run is over, and the stop would come
            // too late.
            if (current == 2) worker.request_stop();
        },
        Qt::DirectConnection);
    const RunReport run = run_worker(worker);

    EXPECT_EQ(run.progress.size(), 2);
    // The cancelled file is still reported as done, so a listener gets one file_done for each
    // progress it saw.
    EXPECT_EQ(run.file_done.size(), 2);
    ASSERT_EQ(run.finished.size(), 1);
    ASSERT_EQ(run.finished[0].size(), 2);
    EXPECT_TRUE(run.finished[0][0].success);
    // The file in progress stopped before its next step: not saved, not a failure.
    const ProcessResult& stopped = run.finished[0][1];
    EXPECT_EQ(stopped.file_path, files[1]);
    EXPECT_FALSE(stopped.success);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_TRUE(run.file_done[1].value(QStringLiteral("cancelled")).toBool());
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.join(' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("f2_formatted.docx"))));
    ASSERT_TRUE(f2.open(QIODevice::ReadOnly));
    EXPECT_EQ(f2.readAll(), second);
    // The list counts from 0 and the names from 1: indexes 2 to 4 are f3 to f5.
    for (int i = 2; i < 5; ++i) {
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("f%1_formatted.docx").arg(i + 1))));
        EXPECT_TRUE(backups_of(files[i]).isEmpty());
    }
}

// Each step of a file is reported with the file's position; a stop asked during a step
// ends the file before the next one.
TEST(FormatWorkerRun, StepsAreReportedPerFileAndAStopTakesEffectAtTheNextStep) {
    QTemporaryDir dir;
    const QStringList files = {testsupport::write_docx(dir, QStringLiteral("a.docx"), thesis_body()),
                               testsupport::write_docx(dir, QStringLiteral("b.docx"), thesis_body())};
    FormatWorker worker(files, FormatJob{});
    QList<QVariantList> steps;
    QObject receiver;
    // Queued to the test thread like the reports in run_worker, so these rows arrive when that
    // function processes events and are complete once it returns.
    QObject::connect(&worker, &FormatWorker::step_started, &receiver,
                     [&](int current, int index, int count, const QString& key, const QString& label) {
                         steps.append({current, index, count, key, label});
                     });
    QObject::connect(
        &worker, &FormatWorker::step_started, &worker,
        [&](int current, int, int, const QString& key) {
            // Asked as the third of six steps is announced, so caption is the last step seen for
            // the second file and clean is not started.
            if (current == 2 && key == QLatin1String("caption")) worker.request_stop();
        },
        Qt::DirectConnection);
    const RunReport run = run_worker(worker);

    // Six rows for the first file and three for the second, nine in all. The two format steps that
    // are on by default add to the open, clean, fields and save that frame them.
    const QList<QVariantList> expected = {
        {1, 1, 6, "open", "读取文档"},  {1, 2, 6, "heading", "标题格式"}, {1, 3, 6, "caption", "题注格式"},
        {1, 4, 6, "clean", "清理空行"}, {1, 5, 6, "fields", "更新域"},    {1, 6, 6, "save", "保存文档"},
        {2, 1, 6, "open", "读取文档"},  {2, 2, 6, "heading", "标题格式"}, {2, 3, 6, "caption", "题注格式"},
    };
    ASSERT_EQ(steps.size(), expected.size());
    // Compared as text, column by column, so that a mismatch names its row and column.
    for (int i = 0; i < steps.size(); ++i)
        for (int k = 0; k < 5; ++k) EXPECT_EQ(steps[i][k].toString(), expected[i][k].toString()) << i << "/" << k;
    ASSERT_EQ(run.finished.size(), 1);
    ASSERT_EQ(run.finished[0].size(), 2);
    EXPECT_TRUE(run.finished[0][0].success);
    EXPECT_TRUE(run.finished[0][1].cancelled);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("b_formatted.docx"))));
    EXPECT_EQ(backups_of(files[1]).size(), 1);  // the backup made before the file began stays
}

// Saving is the last step, so heading and caption have already run when it fails. What they
// noticed is still worth telling, but counts would claim changes that reached no file.
TEST(FormatWorkerRun, FileThatCannotBeSavedKeepsItsNoticesButNoCounts) {
    QTemporaryDir dir;
    const QString path = testsupport::write_docx(dir, QStringLiteral("a.docx"), thesis_body());
    FormatJob job;
    // The folder is not created beforehand, and a save into a missing folder is refused, not made
    // good by creating it.
    job.output_dir = dir.filePath(QStringLiteral("没有这个文件夹"));
    FormatWorker worker({path}, job);
    const RunReport run = run_worker(worker);
    ASSERT_EQ(run.finished.size(), 1);
    ASSERT_EQ(run.finished[0].size(), 1);
    const ProcessResult& r = run.finished[0][0];
    EXPECT_FALSE(r.success);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("SaveError: "))) << r.error.toStdString();
    EXPECT_EQ(r.heading_count, 0);  // the headings were formatted, but nothing was saved
    EXPECT_EQ(r.notices, QStringList{core::NOTICE_NO_CAPTION});
    EXPECT_TRUE(r.output_path.isEmpty());
    EXPECT_EQ(run.errors, QStringList{QStringLiteral("a.docx：") + r.reason});
    EXPECT_TRUE(r.reason.startsWith(QStringLiteral("保存位置不存在："))) << r.reason.toStdString();
}

// A run that goes on past the turn of a second still keeps all its backups in one
// folder beside the sources, named by the time the run was set up.
TEST(FormatWorkerRun, ARunCrossingASecondKeepsOneBackupFolder) {
    QTemporaryDir dir;
    const QString a = testsupport::write_docx(dir, QStringLiteral("a.docx"), thesis_body());
    const QString b = testsupport::write_docx(dir, QStringLiteral("b.docx"), thesis_body());
    // Taken before the worker is built, as the backup folder must be named by a time no later than
    // this second.
    const QDateTime set_up = QDateTime::currentDateTime();
    FormatWorker worker({a, b}, FormatJob{});
    // The run starts in a later second than it was set up in.
    while (QDateTime::currentDateTime().toSecsSinceEpoch() == set_up.toSecsSinceEpoch()) QThread::msleep(20);
    const RunReport run = run_worker(worker);
    ASSERT_EQ(run.finished.size(), 1);
    const QStringList folders = QDir(dir.path()).entryList({core::BackupManager::BACKUP_DIR_PREFIX + QStringLiteral("*")},
                                                           QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 1) << folders.join(' ').toStdString();
    const QString folder = dir.filePath(folders[0]);
    EXPECT_EQ(run.finished[0][0].backup_path, QDir(folder).filePath(QStringLiteral("a.docx")));
    EXPECT_EQ(run.finished[0][1].backup_path, QDir(folder).filePath(QStringLiteral("b.docx")));
    // Cuts the prefix off and reads the rest as a time. If set up at 10:00:05, the run starts at
    // 10:00:06 or later, and the folder name must still end in 100005.
    const QDateTime named = QDateTime::fromString(folders[0].mid(core::BackupManager::BACKUP_DIR_PREFIX.size()),
                                                  QStringLiteral("yyyyMMdd_HHmmss"));
    EXPECT_LE(named.toSecsSinceEpoch(), set_up.toSecsSinceEpoch()) << "named by the time the run was set up";
}

// ---- the body-style step ---------------------------------------------------------------

TEST(FormatPipelineBody, BodyWithoutTextIsANoticeAndOtherRefusalsFailTheFile) {
    // Having no body text is a property of the document, so it is a notice and the file is saved.
    // A setting that cannot be applied fails the file instead.
    struct Case {
        const char* what;
        QString body;
        QString alignment;
        bool success;
        bool notice;
    };
    const QString headings_only = para(QStringLiteral("第1章 绪论"), QStringLiteral("Heading1")) +
                                  para(QStringLiteral("1.1 背景"), QStringLiteral("Heading2"));
    // The third row has both troubles at once, and the missing body text wins: the unknown
    // alignment is not held against a file with nothing to align.
    const Case cases[] = {
        {"body text", thesis_body(), QStringLiteral("两端对齐"), true, false},
        {"no body text", headings_only, QStringLiteral("两端对齐"), true, true},
        {"no body text, alignment unknown", headings_only, QStringLiteral("斜对齐"), true, true},
        {"body text, alignment unknown", thesis_body(), QStringLiteral("斜对齐"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = testsupport::write_docx(dir, QStringLiteral("a.docx"), c.body);
        FormatJob job;
        // With the other two steps off, every notice and error seen here comes from the body step.
        job.apply_heading = job.apply_caption = false;
        job.apply_body_style = true;
        job.body_range_config = body_style::BodyRangeConfig{};
        body_style::BodyStyleConfig style;
        style.alignment = c.alignment;
        job.body_style_config = style;
        // Calls the pipeline directly, as neither threads nor signals matter to these cases.
        const ProcessResult r = core::process_single(path, job);
        EXPECT_EQ(r.success, c.success) << r.error.toStdString();
        EXPECT_EQ(r.notices, c.notice ? QStringList{core::NOTICE_NO_BODY} : QStringList{});
        if (c.success && !c.notice) {
            EXPECT_EQ(r.body_count, 3);  // the three body paragraphs; the blank one is not body text
        }
        if (!c.success) {
            EXPECT_EQ(r.error, QStringLiteral("BodyStyleError: 对齐方式无效：斜对齐"));
            EXPECT_EQ(r.body_count, 0);
        }
    }
}
