// The file-import area driven as a user would: buttons (with the file dialogs replaced
// by scripted answers), drops from the desktop and the clearing question.
#include "ui/file_area.h"

#include "support/test_support.h"

#include <QApplication>
#include <QDir>
#include <unistd.h>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using ui::FileArea;

namespace {

// The area with its two dialogs answered by the test.
class ScriptedFileArea : public FileArea {
public:
    // A test sets the answer before the click that asks for it. Left empty, either answer stands
    // for a cancelled dialog.
    QStringList chosen_files;
    QString chosen_folder;
    std::vector<QStringList> reports;  // each report of paths not added

protected:
    // These overrides keep modal dialogs from opening, which would block the test until someone
    // closed them.
    QStringList _choose_files() override { return chosen_files; }
    QString _choose_folder() override { return chosen_folder; }
    void _report_not_added(const QStringList& lines) override { reports.push_back(lines); }
};

// The text goes into the XML unescaped, so it must not contain characters such as & or <. The
// xml:space attribute keeps spaces at its ends.
QString para(const QString& text) {
    return QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">%1</w:t></w:r></w:p>").arg(text);
}

QString write_doc(const QTemporaryDir& dir, const QString& name) {
    return testsupport::write_docx(dir, name, para(QStringLiteral("第一章 绪论")));
}

// The bytes begin with the signature of a ZIP entry but have no central directory, so the file
// looks like a package at its start and fails when it is opened as one.
QString write_damaged(const QString& path) {
    testsupport::write_file(path, QByteArray("PK\x03\x04 this is not a whole package"));
    return path;
}

// A shown area together with a recorder of its files_changed signal. The area must be declared
// before `changed`, because members are built in that order and the spy connects to the area while
// it is being built.
struct Fixture {
    ScriptedFileArea area;
    QSignalSpy changed{&area, &FileArea::files_changed};

    // Children of a window that is not shown report isVisible() as false, so the visibility checks
    // need this.
    Fixture() { area.show(); }
    // Finds a widget below the area by type and object name, so a widget of another type under the
    // same name counts as missing. EXPECT_NE is used because the ASSERT macros cannot leave a
    // function that returns a value.
    template <class T>
    T* child(const char* name) {
        T* w = area.findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString hint() { return child<QLabel>("dropHint")->text(); }
    QString stats() { return child<QLabel>("fileStatsLabel")->text(); }
    QTableWidget* table() { return child<QTableWidget>("fileList"); }
    void click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
    void add_files(const QStringList& files) {
        area.chosen_files = files;
        click("btnAddFiles");
    }
    void add_folder(const QString& folder) {
        area.chosen_folder = folder;
        click("btnAddFolder");
    }
    // The result is empty both when nothing was emitted and when an empty list was, so a test that
    // expects an empty list has to check the number of signals as well.
    QStringList last_emitted() { return changed.isEmpty() ? QStringList{} : changed.last().at(0).toStringList(); }
};

// Drops the URLs on `target` the way the window delivers a drop: enter, then drop.
// Returns whether the drop was accepted.
bool drop_urls(QWidget* target, const QList<QUrl>& urls) {
    // The events hold only a pointer to this object, so it has to outlive both of them.
    QMimeData data;
    data.setUrls(urls);
    const QPoint pos = target->rect().center();
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // As in a real drag, a target that refuses the enter event is never sent the drop.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents();  // the scan runs once the drop has returned
    return drop.isAccepted();
}

// Answers the next message box with `button`, once it is shown, and keeps its title and
// text. Gives up after about two seconds so that a missing box fails instead of hanging.
struct BoxAnswer {
    bool seen = false;
    QString title;
    QString text;
};
// Call this before the click that opens the box: the box runs its own event loop, in which this
// timer fires, and the click returns only after the box is closed. Each try waits 10 ms and a miss
// sets up the next with one try fewer, so 200 retries last about two seconds.
void answer_next_box(QMessageBox::StandardButton button, std::shared_ptr<BoxAnswer> answer, int tries = 200) {
    // Captures by value, because this call has returned by the time the timer fires. The copied
    // shared pointer keeps the answer alive even if the test has already ended.
    QTimer::singleShot(10, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (tries > 0) answer_next_box(button, answer, tries - 1);
            return;
        }
        // The title and text are read before the click, which closes the box.
        answer->seen = true;
        answer->title = box->windowTitle();
        answer->text = box->text();
        QTest::mouseClick(box->button(button), Qt::LeftButton);
    });
}

TEST(FileArea, StartsEmptyWithTheInvitation) {
    Fixture f;
    EXPECT_EQ(f.hint(), "将 .docx 文件或文件夹拖到这里，也可以使用上方按钮导入");
    EXPECT_TRUE(f.child<QLabel>("emptyFileLabel")->isVisible());
    EXPECT_EQ(f.child<QLabel>("emptyFileLabel")->text(), "当前还没有导入文件");
    EXPECT_FALSE(f.child<QLabel>("fileStatsLabel")->isVisible());
    // The statistics text is already set to zero totals while its label is hidden.
    EXPECT_EQ(f.stats(), "共 0 个文件，总大小 0.00MB");
    EXPECT_EQ(f.child<QPushButton>("btnAddFiles")->text(), "▧ 添加文件");
    EXPECT_EQ(f.child<QPushButton>("btnAddFolder")->text(), "▣ 添加文件夹");
    EXPECT_EQ(f.child<QPushButton>("btnClearFiles")->text(), "× 清空列表");
    QTableWidget* table = f.table();
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "文件名");
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "大小");
    EXPECT_EQ(table->horizontalHeaderItem(2)->text(), "状态");
    EXPECT_TRUE(f.area.get_files().isEmpty());
}

TEST(FileArea, AddedFilesAreListedWithNameSizeStatusAndPathTips) {
    QTemporaryDir dir;
    Fixture f;
    const QString a = write_doc(dir, QStringLiteral("报告 一.docx"));
    const QString b = write_doc(dir, QStringLiteral("b.docx"));
    f.add_files({b, a});

    EXPECT_EQ(f.area.get_files(), (QStringList{b, a}));
    // Two files added in one go are expected to give one signal, not one for each file.
    ASSERT_EQ(f.changed.size(), 1);
    EXPECT_EQ(f.last_emitted(), (QStringList{b, a}));
    EXPECT_EQ(f.hint(), "成功添加 2 个文件 | 共 2 个文件");
    QTableWidget* table = f.table();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), "b.docx");
    EXPECT_EQ(table->item(1, 0)->text(), "报告 一.docx");
    for (int column = 0; column < 3; ++column) {
        // The full path is expected on each of the three columns, so it shows wherever the pointer
        // rests in the row.
        EXPECT_EQ(table->item(1, column)->toolTip(), a);
        EXPECT_FALSE(table->item(1, column)->flags() & Qt::ItemIsEditable);
    }
    EXPECT_EQ(table->item(1, 1)->text(), "0.00MB");  // a few kilobytes
    EXPECT_EQ(table->item(1, 2)->text(), "待处理");
    EXPECT_FALSE(f.child<QLabel>("emptyFileLabel")->isVisible());
    EXPECT_TRUE(f.child<QLabel>("fileStatsLabel")->isVisible());
    // Two decimals show 0.00 for anything below 0.005 MB, about 5242 bytes, and both small
    // documents together stay under that.
    EXPECT_EQ(f.stats(), "共 2 个文件，总大小 0.00MB");
}

TEST(FileArea, AddingTheSameFileTwiceReportsTheDuplicateAndEmitsTheUnchangedList) {
    QTemporaryDir dir;
    Fixture f;
    const QString a = write_doc(dir, QStringLiteral("a.docx"));
    f.add_files({a});
    f.add_files({a});

    // The hint counts what this addition skipped, then the size of the whole list, which is still
    // 1.
    EXPECT_EQ(f.hint(), "跳过 1 个重复文件 | 共 1 个文件");
    ASSERT_EQ(f.changed.size(), 2);
    EXPECT_EQ(f.last_emitted(), QStringList{a});
    EXPECT_EQ(f.table()->rowCount(), 1);
}

TEST(FileArea, DroppingAFolderAddsItsValidDocumentsAndCountsTheDamagedOne) {
    QTemporaryDir dir;
    // The space and the Chinese characters in the folder name have to survive the way through a
    // file URL and back.
    QDir(dir.path()).mkdir(QStringLiteral("论文 集"));
    const QString folder = dir.filePath(QStringLiteral("论文 集"));
    const QString a = write_doc(dir, QStringLiteral("论文 集/a.docx"));
    const QString b = write_doc(dir, QStringLiteral("论文 集/b.docx"));
    // Expected to be counted in the hint but missing from both the list and the signal.
    write_damaged(folder + QStringLiteral("/c.docx"));
    Fixture f;

    EXPECT_TRUE(drop_urls(&f.area, {QUrl::fromLocalFile(folder)}));
    EXPECT_EQ(f.hint(), "成功添加 2 个文件、跳过 1 个无效文件 | 共 2 个文件");
    EXPECT_EQ(f.area.get_files(), (QStringList{a, b}));
    EXPECT_EQ(f.last_emitted(), (QStringList{a, b}));
}

// The documents of a folder are read on a thread of their own: the window goes on
// painting (timers and posted work run) and says what it is doing, and paths that arrive
// meanwhile are added after the scan instead of starting a second one inside it.
TEST(FileArea, ReadingAFolderLeavesTheWindowLiveAndAddsPathsThatArriveMeanwhile) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    const QString a = write_doc(dir, QStringLiteral("folder/a.docx"));
    const QString b = write_doc(dir, QStringLiteral("folder/b.docx"));
    const QString late = write_doc(dir, QStringLiteral("late.docx"));
    Fixture f;

    QStringList hints_seen;
    bool ran_during_scan = false;
    // A zero timer fires as soon as events are processed. Nothing else here runs an event loop
    // before the flag is checked, so it can fire only from inside the add_paths call below. The
    // captured locals stay valid because that call has not returned yet.
    QTimer::singleShot(0, &f.area, [&] {
        ran_during_scan = true;
        hints_seen << f.hint();
        // This call arrives while the outer add_paths is still at work, so its path has to wait
        // until the folder has been read.
        f.area.add_paths({late});  // a drop that was queued before the scan began
    });
    f.area.add_paths({dir.filePath(QStringLiteral("folder"))});

    EXPECT_TRUE(ran_during_scan);
    EXPECT_EQ(hints_seen, QStringList{QStringLiteral("正在读取导入的文档…")});
    // The late file comes after both documents of the folder. The hint describes the last addition
    // alone: 1 file added, and 2 + 1 = 3 in the list.
    EXPECT_EQ(f.area.get_files(), (QStringList{a, b, late}));
    EXPECT_EQ(f.hint(), "成功添加 1 个文件 | 共 3 个文件");
}

TEST(FileArea, TheHintReportsEveryKindOfOutcomeInOrder) {
    QTemporaryDir dir;
    const QString a = write_doc(dir, QStringLiteral("a.docx"));
    const QString b = write_doc(dir, QStringLiteral("b.docx"));
    const QString bad = write_damaged(dir.filePath(QStringLiteral("bad.docx")));
    const QString missing = dir.filePath(QStringLiteral("gone.docx"));
    const QString text = dir.filePath(QStringLiteral("note.txt"));
    testsupport::write_file(text, "text");
    QDir(dir.path()).mkdir(QStringLiteral("nothing"));
    const QString empty_folder = dir.filePath(QStringLiteral("nothing"));

    struct Case {
        const char* name;
        QStringList before;
        QStringList added;
        QString hint;
    };
    // In the first case a is the duplicate, b is new, and the damaged, missing and text files make
    // 3 invalid ones, which leaves a and b, 2 files. A folder without documents counts as nothing
    // skipped: the hint returns to the invitation, or to the number of files already listed.
    const std::vector<Case> cases = {
        {"new, duplicate and invalid together", {a}, {a, b, bad, missing, text},
         QStringLiteral("成功添加 1 个文件、跳过 1 个重复文件、跳过 3 个无效文件 | 共 2 个文件")},
        {"only invalid", {}, {bad}, QStringLiteral("跳过 1 个无效文件 | 共 0 个文件")},
        {"a folder without documents, list empty", {}, {empty_folder},
         QStringLiteral("将 .docx 文件或文件夹拖到这里，也可以使用上方按钮导入")},
        {"a folder without documents, list not empty", {a, b}, {empty_folder},
         QStringLiteral("已导入 2 个文件，可继续添加或拖入更多文档")},
    };
    for (const Case& c : cases) {
        // A new area for each case keeps the list and the signal count of one case out of the
        // next.
        Fixture f;
        if (!c.before.isEmpty()) f.add_files(c.before);
        f.add_files(c.added);
        EXPECT_EQ(f.hint(), c.hint) << c.name;
        // One signal is expected for each addition, even one that brings nothing new: the tested
        // one alone, or 2 when the list was filled beforehand.
        EXPECT_EQ(f.changed.size(), c.before.isEmpty() ? 1 : 2) << c.name;
    }
}

// Every path an addition leaves out is named with its reason, once, after the list is
// updated; an addition that leaves nothing out reports nothing.
TEST(FileArea, EachPathLeftOutIsReportedWithItsReason) {
    QTemporaryDir dir;
    const QString a = write_doc(dir, QStringLiteral("a.docx"));
    const QString bad = write_damaged(dir.filePath(QStringLiteral("bad.docx")));
    const QString old = dir.filePath(QStringLiteral("old.docx"));
    // Eight leading bytes and 504 zeros make a file of 512 bytes. Despite its .docx name it is
    // expected to get a reason of its own, different from that of the damaged package.
    testsupport::write_file(old, QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0'));
    const QString text = dir.filePath(QStringLiteral("note.txt"));
    testsupport::write_file(text, "text");
    const QString missing = dir.filePath(QStringLiteral("gone.docx"));
    // The reports show paths with the separators of the platform, so the expected lines are
    // converted in the same way.
    const auto native = [](const QString& p) { return QDir::toNativeSeparators(p); };

    Fixture f;
    f.add_files({a});
    EXPECT_TRUE(f.area.reports.empty()) << "nothing left out, nothing to report";
    // One duplicate and four unusable files: the single report must have five lines in the order
    // the paths were passed, and the hint must split them into 1 and 4.
    f.add_files({a, bad, old, text, missing});
    ASSERT_EQ(f.area.reports.size(), 1u);
    EXPECT_EQ(f.area.reports[0],
              (QStringList{native(a) + QStringLiteral("：已在列表中"),
                           native(bad) + QStringLiteral("：文档已损坏，无法打开（压缩包已损坏）"),
                           native(old) + QStringLiteral("：文档已加密或为旧版 .doc 格式，请在 Word 中取消密码并另存为 .docx"),
                           native(text) + QStringLiteral("：不是 .docx 文档"),
                           native(missing) + QStringLiteral("：文件不存在")}))
        << f.area.reports[0].join('\n').toStdString();
    EXPECT_EQ(f.hint(), QStringLiteral("跳过 1 个重复文件、跳过 4 个无效文件 | 共 1 个文件"));
    EXPECT_EQ(f.child<QLabel>("dropHint")->toolTip(), f.area.reports[0].join('\n'))
        << "the reasons stay at hand under the hint";
}

TEST(FileArea, AFileThatMayNotBeReadIsNotCalledInvalid) {
    if (geteuid() == 0) GTEST_SKIP() << "as root, removing permissions does not stop reading";
    QTemporaryDir dir;
    const QString secret = write_doc(dir, QStringLiteral("secret.docx"));
    // Clears all permission bits, so that even the owner of the file cannot open it.
    ASSERT_TRUE(QFile::setPermissions(secret, {}));
    Fixture f;
    f.add_files({secret});
    // Restored before the checks, because a failing ASSERT below leaves the test at once.
    QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(f.hint(), QStringLiteral("跳过 1 个无权读取的文件 | 共 0 个文件"));
    ASSERT_EQ(f.area.reports.size(), 1u);
    EXPECT_EQ(f.area.reports[0], QStringList{QDir::toNativeSeparators(secret) + QStringLiteral("：没有读取权限")});
}

TEST(FileArea, StatisticsSumTheSizesOnDiskAndAFileThatDisappearedCountsZero) {
    QTemporaryDir dir;
    // Incompressible filler makes a document of about one and a half mebibytes.
    QByteArray filler(3 * 1024 * 1024 / 2, '\0');
    quint32 state = 12345;
    // The fixed seed gives the same bytes on each run. The generator relies on quint32 wrapping at
    // 32 bits, and the shift takes the top byte because the low bits of such a generator repeat
    // after short periods.
    for (char& c : filler) c = char((state = state * 1103515245u + 12345u) >> 24);
    const QString big = testsupport::write_docx(dir, QStringLiteral("big.docx"), para(QStringLiteral("正文")),
                                                {{QStringLiteral("word/media/filler.bin"), filler}});
    const QString small = write_doc(dir, QStringLiteral("small.docx"));
    const QString later = write_doc(dir, QStringLiteral("later.docx"));
    // Formats like the area does, in units of 1048576 bytes with two decimals: 1572864 bytes
    // become "1.50".
    const auto mib = [](qint64 bytes) { return QString::number(bytes / 1048576.0, 'f', 2); };
    const qint64 big_size = QFileInfo(big).size();
    // Confirms that compression left the document large enough for the size column to show more
    // than zero.
    ASSERT_GT(big_size, 1024 * 1024);

    Fixture f;
    f.add_files({big, small});
    EXPECT_EQ(f.table()->item(0, 1)->text(), mib(big_size) + "MB");
    EXPECT_EQ(f.stats(), QStringLiteral("共 2 个文件，总大小 %1MB").arg(mib(big_size + QFileInfo(small).size())));
    EXPECT_EQ(f.hint(), "成功添加 2 个文件 | 共 2 个文件");

    ASSERT_TRUE(QFile::remove(big));
    // Another addition brings the statistics up to date after the removal. The row of the big file
    // is expected to keep the size it was listed with, while the total takes sizes from disk:
    // three files are counted, but only the small and the later one add to the sum.
    f.add_files({later});
    ASSERT_EQ(f.table()->rowCount(), 3);
    EXPECT_EQ(f.table()->item(0, 0)->text(), "big.docx");  // the row stays
    EXPECT_EQ(f.table()->item(0, 1)->text(), mib(big_size) + "MB");
    EXPECT_EQ(f.stats(), QStringLiteral("共 3 个文件，总大小 %1MB")
                             .arg(mib(QFileInfo(small).size() + QFileInfo(later).size())));
}

TEST(FileArea, ClearingAsksFirstAndOnlyYesEmptiesTheList) {
    QTemporaryDir dir;
    const QString a = write_doc(dir, QStringLiteral("a.docx"));
    const QString b = write_doc(dir, QStringLiteral("b.docx"));
    Fixture f;
    f.add_files({a, b});
    // Forgets the signal from the addition, so that the counts below cover the clearing alone.
    f.changed.clear();

    auto no = std::make_shared<BoxAnswer>();
    answer_next_box(QMessageBox::No, no);
    f.click("btnClearFiles");
    // Without a box there are no texts to compare, so the test stops here.
    ASSERT_TRUE(no->seen);
    EXPECT_EQ(no->title, "确认清空");
    EXPECT_EQ(no->text, "确定要清空列表中的 <b>2</b> 个文件吗？<br><br>（文件本身不会被删除，仅移除导入列表）");
    EXPECT_EQ(f.area.get_files(), (QStringList{a, b}));
    EXPECT_EQ(f.table()->rowCount(), 2);
    // Answering No must neither change the list nor emit a signal.
    EXPECT_TRUE(f.changed.isEmpty());

    auto yes = std::make_shared<BoxAnswer>();
    answer_next_box(QMessageBox::Yes, yes);
    f.click("btnClearFiles");
    ASSERT_TRUE(yes->seen);
    EXPECT_TRUE(f.area.get_files().isEmpty());
    EXPECT_EQ(f.table()->rowCount(), 0);
    ASSERT_EQ(f.changed.size(), 1);
    EXPECT_TRUE(f.last_emitted().isEmpty());
    EXPECT_EQ(f.hint(), "将 .docx 文件或文件夹拖到这里，也可以使用上方按钮导入");
    EXPECT_TRUE(f.child<QLabel>("emptyFileLabel")->isVisible());
    EXPECT_FALSE(f.child<QLabel>("fileStatsLabel")->isVisible());
    EXPECT_EQ(f.stats(), "共 0 个文件，总大小 0.00MB");

    // The same files can be imported again afterwards.
    f.add_files({b});
    // If clearing had left the path behind, this file would be counted as a duplicate.
    EXPECT_EQ(f.hint(), "成功添加 1 个文件 | 共 1 个文件");
}

TEST(FileArea, ClearingAnEmptyListAsksNothing) {
    Fixture f;
    auto answer = std::make_shared<BoxAnswer>();
    // With 5 retries the timer fires at most six times, about 60 ms in all. The wait of 100 ms
    // below outlasts that, so a box that did open would have been seen, and no timer is left over
    // to answer a box in a later test.
    answer_next_box(QMessageBox::Yes, answer, 5);
    f.click("btnClearFiles");
    QTest::qWait(100);
    EXPECT_FALSE(answer->seen);
    EXPECT_TRUE(f.changed.isEmpty());
}

TEST(FileArea, CancelledDialogsAddNothingAndEmitNothing) {
    Fixture f;
    // Both dialogs return an empty answer when cancelled. Unlike an addition of only invalid
    // files, this must not emit a signal.
    f.add_files({});
    f.add_folder({});
    EXPECT_TRUE(f.changed.isEmpty());
    EXPECT_EQ(f.hint(), "将 .docx 文件或文件夹拖到这里，也可以使用上方按钮导入");
}

TEST(FileArea, AChosenFolderIsScannedLikeADroppedOne) {
    QTemporaryDir dir;
    // The chosen folder itself holds no document, only this subfolder, so finding the file shows
    // that the scan goes down into subfolders.
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    const QString a = write_doc(dir, QStringLiteral("sub/a.docx"));
    Fixture f;
    f.add_folder(dir.path());
    EXPECT_EQ(f.area.get_files(), QStringList{a});
    EXPECT_EQ(f.hint(), "成功添加 1 个文件 | 共 1 个文件");
}

TEST(FileArea, DropsTakeLocalFilesOnlyAndReachTheAreaOverTheTable) {
    QTemporaryDir dir;
    const QString a = write_doc(dir, QStringLiteral("a.docx"));
    Fixture f;

    // The window hands a drag to the innermost widget under the cursor that accepts
    // drops: over the table, and over the empty label lying on it, that is the area.
    const auto drop_target_over_table = [&f] {
        QWidget* viewport = f.table()->viewport();
        // childAt expects coordinates of the area and returns the innermost visible child there,
        // so the centre of the viewport is mapped first. The walk up the parents then stops at the
        // first widget that accepts drops, or at null if none does.
        QWidget* target = f.area.childAt(viewport->mapTo(&f.area, viewport->rect().center()));
        while (target && !target->acceptDrops()) target = target->parentWidget();
        return target;
    };
    EXPECT_EQ(drop_target_over_table(), &f.area);

    // Text without URLs is not taken at all.
    QMimeData text;
    // The text is a valid path to a document, so only the missing URL can be the reason for the
    // refusal.
    text.setText(a);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f.area, &enter);
    EXPECT_FALSE(enter.isAccepted());

    // Web addresses are passed over.
    EXPECT_FALSE(drop_urls(&f.area, {QUrl(QStringLiteral("https://example.com/a.docx"))}));
    EXPECT_TRUE(f.changed.isEmpty());

    // One local file among the URLs is enough for the drop to be accepted, and only that file may
    // reach the list.
    EXPECT_TRUE(drop_urls(&f.area, {QUrl(QStringLiteral("https://example.com/b.docx")), QUrl::fromLocalFile(a)}));
    EXPECT_EQ(f.area.get_files(), QStringList{a});
    // Checked again because the list now has a row and the empty label is hidden, so a different
    // widget lies under the same point.
    EXPECT_EQ(drop_target_over_table(), &f.area);
}

}  // namespace
