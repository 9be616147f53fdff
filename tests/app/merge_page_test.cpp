// The merge workspace driven as a user would: the file list, readiness, the options it
// hands to the engine, a merge on the worker thread, and the reset.
#include "app/merge_page.h"
#include "docx/document.h"
#include "support/corpus_check.h"
#include "window_test_helpers.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>

#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using apptest::para;
using apptest::WindowFixture;

// Drives the merge workspace inside a full window by clicking its buttons, then reads back the
// table, the labels and the message boxes. The fixture finds the page in the window that
// WindowFixture provides and answers the save dialog from a queue of prepared paths, so no test
// waits for a person. A test that merges queues a path, clicks start and calls finish() before it
// looks at boxes or files, because the run goes on after the click. Input documents and results
// share one temporary folder.
struct MergeFixture : WindowFixture {
    // The base part is constructed before this initialiser runs, so window already exists. The
    // pointer does not own the page, which belongs to the window's object tree. The object name
    // has to match, since the constructor uses the pointer at once.
    app::MergePage* page = window->findChild<app::MergePage*>(QStringLiteral("documentMergePage"));
    QTemporaryDir dir;
    QStringList save_answers;  // paths the save dialog answers with, in turn
    int save_dialogs = 0;

    MergeFixture() {
        // The lambda captures this, so the fixture must stay where it was constructed. With no
        // answer left it returns an empty path, which stands for a cancelled dialog. The counter
        // goes up in both cases, so a test can tell "asked and cancelled" from "not asked".
        page->choose_save_path = [this](const QString&) {
            ++save_dialogs;
            return save_answers.isEmpty() ? QString() : save_answers.takeFirst();
        };
    }
    QString doc(const QString& name, const QString& text) {
        return testsupport::write_docx(dir, name, para(text));
    }
    // The buttons sit in a widget placed in column 4 and are found by their caption; null means
    // the row has no such button. Tests fetch the button again for each click instead of keeping
    // it, so they do not depend on a row's widgets surviving a change of the list.
    QPushButton* row_button(int row, const QString& text) const {
        for (QPushButton* b : page->file_table->cellWidget(row, 4)->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
    QStringList names() const {
        QStringList out;
        for (int r = 0; r < page->file_table->rowCount(); ++r) out << page->file_table->item(r, 1)->text();
        return out;
    }
    // Allows a run 60 seconds. ASSERT_TRUE leaves only this function, so after a timeout the
    // failure is recorded and the calling test carries on with its next line.
    void finish() { ASSERT_TRUE(wait_until([this] { return !page->is_running(); }, 60000)); }
};

TEST(MergePage, AddingSortsOutDamagedFilesAndDuplicates) {
    MergeFixture f;
    QDir(f.dir.path()).mkdir(QStringLiteral("in"));
    const QString folder = f.dir.filePath(QStringLiteral("in"));
    testsupport::write_docx(f.dir, QStringLiteral("in/a.docx"), para(QStringLiteral("A")));
    testsupport::write_docx(f.dir, QStringLiteral("in/b.docx"), para(QStringLiteral("B")));
    // Has the right suffix but not the content, so the folder holds three candidates: two are
    // listed and one is skipped, which gives the numbers in the status text below.
    testsupport::write_file(folder + QStringLiteral("/broken.docx"), "not a document");
    f.page->choose_folder = [&] { return folder; };
    QTest::mouseClick(f.page->btn_add_folder, Qt::LeftButton);
    EXPECT_EQ(f.names(), (QStringList{QStringLiteral("a.docx"), QStringLiteral("b.docx")}));
    EXPECT_EQ(f.page->status_label->text(), QStringLiteral("已添加 2 个文档，跳过 1 个"));
    ASSERT_EQ(f.boxes_titled(QStringLiteral("部分文件未导入")).size(), 1u);
    EXPECT_TRUE(f.boxes_titled(QStringLiteral("部分文件未导入"))[0].text.contains(QStringLiteral("broken.docx")));
    // The right-hand number is the count of listed files; the left-hand one stays at 0 until
    // something runs.
    EXPECT_EQ(f.page->count_label->text(), QStringLiteral("0 / 2"));
    EXPECT_EQ(f.page->file_table->item(0, 3)->text(), QStringLiteral("●  就绪"));

    // a.docx is already in the list. A duplicate adds nothing and is not reported as skipped
    // either, so the status has no second half, unlike the one for the damaged file.
    f.page->choose_files = [&] { return QStringList{folder + QStringLiteral("/a.docx")}; };
    QTest::mouseClick(f.page->btn_add_files, Qt::LeftButton);
    EXPECT_EQ(f.page->status_label->text(), QStringLiteral("已添加 0 个文档"));
    EXPECT_EQ(f.page->file_table->rowCount(), 2);
}

TEST(MergePage, OrderButtonsMoveAndRemoveRows) {
    MergeFixture f;
    f.page->_merge_add_paths({f.doc("1.docx", "一"), f.doc("2.docx", "二"), f.doc("3.docx", "三")});
    // The ends of the list limit the moves: the first row cannot go up and the last of the three
    // cannot go down.
    EXPECT_FALSE(f.row_button(0, QStringLiteral("↑"))->isEnabled());
    EXPECT_TRUE(f.row_button(0, QStringLiteral("↓"))->isEnabled());
    EXPECT_FALSE(f.row_button(2, QStringLiteral("↓"))->isEnabled());
    QTest::mouseClick(f.row_button(0, QStringLiteral("↓")), Qt::LeftButton);
    EXPECT_EQ(f.names(), (QStringList{"2.docx", "1.docx", "3.docx"}));
    EXPECT_EQ(f.page->status_label->text(), QStringLiteral("已调整合并顺序"));
    // After the move, row 1 holds 1.docx. The name in the status shows that the button acts on the
    // row's present file, not on the one that stood there when the list was filled.
    QTest::mouseClick(f.row_button(1, QStringLiteral("删")), Qt::LeftButton);
    EXPECT_EQ(f.names(), (QStringList{"2.docx", "3.docx"}));
    EXPECT_EQ(f.page->status_label->text(), QStringLiteral("已移除：1.docx"));
    QTest::mouseClick(f.row_button(0, QStringLiteral("预览")), Qt::LeftButton);
    ASSERT_EQ(f.launches.size(), 1u);
    // Joining the arguments lets the check ignore whatever comes before the path; the path itself
    // has to be last.
    EXPECT_TRUE(f.launches[0].arguments.join(' ').endsWith(QStringLiteral("2.docx")));
}

TEST(MergePage, FileSizesReadAsAPersonWouldSayThem) {
    // One value for each unit: 512 is below 1024 and stays in bytes, 1536 / 1024 gives 1.5 with
    // one decimal, and 1048576 is 1024 * 1024, shown with two. The first element names std::pair
    // so that the type of the list can be deduced.
    for (auto [size, text] : {std::pair{512, "512 B"}, {1536, "1.5 KB"}, {1048576, "1.00 MB"}, {0, "0 B"}})
        EXPECT_EQ(app::MergePage::_format_file_size(size), QString::fromUtf8(text));
}

TEST(MergePage, StartNeedsTwoExistingFiles) {
    MergeFixture f;
    const QString a = f.doc("a.docx", "A");
    const QString b = f.doc("b.docx", "B");
    f.page->_merge_add_paths({a});
    QTest::mouseClick(f.page->btn_start, Qt::LeftButton);
    ASSERT_EQ(f.boxes_titled(QStringLiteral("提示")).size(), 1u);
    EXPECT_EQ(f.boxes_titled(QStringLiteral("提示"))[0].text, QStringLiteral("请至少添加 2 个 Word 文档再合并"));
    // The number of files is checked before the save dialog, so the user is not asked for a name
    // that cannot be used.
    EXPECT_EQ(f.save_dialogs, 0);
    f.page->_merge_add_paths({b});
    // Removed after it was listed, so the count of two is met and the page has to look at the disk
    // again at the click. The missing file is also marked in its own row.
    QFile::remove(b);
    QTest::mouseClick(f.page->btn_preview, Qt::LeftButton);
    ASSERT_EQ(f.boxes_titled(QStringLiteral("文件不存在")).size(), 1u);
    EXPECT_EQ(f.page->file_table->item(1, 3)->text(), QStringLiteral("文件不存在"));
    EXPECT_FALSE(f.page->is_running());
}

TEST(MergePage, StartSavesUnderTheChosenNameOnTheWorkerThread) {
    // An answer without a suffix gets ".docx" added, while "结果.DOCX" is kept as typed, so the test
    // for the suffix ignores case and does not produce "结果.DOCX.docx".
    struct Case {
        const char* answer;
        const char* saved;
    };
    for (const Case& k : {Case{"结果", "结果.docx"}, Case{"结果.DOCX", "结果.DOCX"}}) {
        SCOPED_TRACE(k.answer);
        MergeFixture f;
        f.page->_merge_add_paths({f.doc("a.docx", "甲"), f.doc("b.docx", "乙")});
        f.save_answers << f.dir.filePath(QString::fromUtf8(k.answer));
        QTest::mouseClick(f.page->btn_start, Qt::LeftButton);
        // While it runs, nothing can start another run or change the list.
        EXPECT_TRUE(f.page->is_running());
        // Checked before any waiting, so the page has to enter its running state within the click
        // itself. Cancel is the one control here that must be enabled.
        EXPECT_FALSE(f.page->btn_start->isEnabled());
        EXPECT_FALSE(f.page->btn_clear->isEnabled());
        EXPECT_FALSE(f.row_button(0, QStringLiteral("删"))->isEnabled());
        EXPECT_TRUE(f.page->btn_cancel->isEnabled());
        f.finish();
        const QString saved = f.dir.filePath(QString::fromUtf8(k.saved));
        ASSERT_TRUE(QFileInfo::exists(saved));
        ASSERT_EQ(f.boxes_titled(QStringLiteral("合并完成")).size(), 1u);
        // Just the beginning is compared, because lines about the applied options follow the path;
        // the next test checks those in full.
        EXPECT_TRUE(f.boxes_titled(QStringLiteral("合并完成"))[0].text.startsWith(
            QStringLiteral("已生成合并文档：\n") + QDir::toNativeSeparators(saved) + QStringLiteral("\n")));
        EXPECT_EQ(f.page->status_label->text(), QStringLiteral("合并完成"));
        EXPECT_EQ(f.page->percent_label->text(), QStringLiteral("100%"));
        EXPECT_TRUE(f.page->btn_start->isEnabled());
        auto doc = docx::Document::open(saved);
        // The end is compared rather than the whole, since the default options also generate a
        // table of contents, whose text would come before the two documents. 甲 before 乙 is the
        // order of the list.
        EXPECT_TRUE(testsupport::block_texts(*doc).join('|').endsWith(QStringLiteral("甲|乙")));
    }
}

TEST(MergePage, TheResultBoxSaysWhatWasAppliedAndOpensTheResultOrItsFolder) {
    // Each case runs a complete merge in a new window and differs in the button pressed in the
    // result box. A null applied leaves the text unchecked, and an empty launched means that
    // nothing may be opened.
    struct Case {
        const char* button;      // object name of the button the user clicks
        bool default_options;
        const char* applied;     // the lines after the path
        std::vector<const char*> launched;  // "file" or "folder", in order
    };
    const Case cases[] = {
        {"mergeOpenFileButton", true,
         "合并模式：直接合并，保留原文格式\n页眉页脚：仅保留第一个文档的页眉页脚\n页码：统一连续编号，从 1 开始\n"
         "目录：合并后自动生成统一目录（1-3级）",
         {"file"}},
        {"mergeOpenLocationButton", false,
         "合并模式：分页分隔合并\n页眉页脚：移除所有页眉页脚\n页码：按文档独立编号，每个文档从 1 开始\n"
         "目录：移除所有目录",
         {"folder"}},
        {"mergeCloseButton", true, nullptr, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.button);
        MergeFixture f;
        f.page->_merge_add_paths({f.doc("a.docx", "甲"), f.doc("b.docx", "乙")});
        if (!k.default_options) {
            f.page->chk_keep_format->setChecked(false);
            f.page->merge_mode_combo->setCurrentText(QStringLiteral("分页分隔合并"));
            // The ids match the lines expected above: header and footer 3 removes them, page
            // numbers 2 count each document from 1, and contents 2 removes them.
            f.page->header_footer_group->button(3)->click();
            f.page->page_number_group->button(2)->click();
            f.page->toc_group->button(2)->click();
        }
        const QString saved = f.dir.filePath(QStringLiteral("合并结果.docx"));
        f.save_answers << saved;
        const QString name = QString::fromUtf8(k.button);
        QStringList buttons;
        // Called while the box is open. The captions are collected here because the box need not
        // exist any more once finish() returns; the returned button is the one pressed.
        f.answer = [&](QMessageBox& box) -> QAbstractButton* {
            for (const char* n : {"mergeOpenFileButton", "mergeOpenLocationButton", "mergeCloseButton"})
                if (auto* b = box.findChild<QPushButton*>(QString::fromUtf8(n))) buttons << b->text();
            return box.findChild<QPushButton*>(name);
        };
        QTest::mouseClick(f.page->btn_start, Qt::LeftButton);
        f.finish();
        const auto done = f.boxes_titled(QStringLiteral("合并完成"));
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(buttons, (QStringList{QStringLiteral("打开文件"), QStringLiteral("文件所在位置"), QStringLiteral("关闭")}));
        if (k.applied) {
            EXPECT_EQ(done[0].text, QStringLiteral("已生成合并文档：\n") + QDir::toNativeSeparators(saved) +
                                        QStringLiteral("\n\n") + QString::fromUtf8(k.applied));
        }
        // Fatal on purpose: the loop below indexes launches by the expected count.
        ASSERT_EQ(f.launches.size(), k.launched.size());
        for (std::size_t i = 0; i < k.launched.size(); ++i) {
            // Wrapped in QByteArray to compare the characters; == on two char pointers would
            // compare addresses.
            const bool file = QByteArray(k.launched[i]) == "file";
            EXPECT_EQ(f.launches[i].arguments, QStringList{file ? saved : QFileInfo(saved).path()});
        }
    }
}

TEST(MergePage, StartAndPreviewStandOutsideTheTabsAndWorkFromEveryTab) {
    MergeFixture f;
    // The smallest size leaves the least room, so it is where the buttons would first be pushed
    // out of sight.
    f.window->resize(f.window->minimumSize());
    f.window->show();
    f.window->_switch_workspace(2);
    ASSERT_TRUE(f.page->isVisible());
    EXPECT_FALSE(f.page->tabs->isAncestorOf(f.page->btn_start));
    EXPECT_FALSE(f.page->tabs->isAncestorOf(f.page->btn_preview));
    // Two files take the click past the count check and as far as the save dialog. No answer is
    // queued, so each dialog comes back empty.
    f.page->_merge_add_paths({f.doc("a.docx", "甲"), f.doc("b.docx", "乙")});
    for (int tab = 0; tab < f.page->tabs->count(); ++tab) {
        SCOPED_TRACE(tab);
        f.page->tabs->setCurrentIndex(tab);
        // Lets the layout of the newly chosen tab take effect before the visible region is read.
        QCoreApplication::processEvents();
        for (QPushButton* b : {f.page->btn_start, f.page->btn_preview}) {
            EXPECT_TRUE(b->isVisible());
            // isVisible() stays true for a widget that is covered or clipped away; an empty
            // visible region shows that case.
            EXPECT_FALSE(b->visibleRegion().isEmpty()) << b->text().toStdString();
        }
        // The save dialog is asked for; cancelled, nothing runs.
        const int asked = f.save_dialogs;
        QTest::mouseClick(f.page->btn_start, Qt::LeftButton);
        EXPECT_EQ(f.save_dialogs, asked + 1);
        EXPECT_FALSE(f.page->is_running());
    }
}

TEST(MergePage, ADocumentThatCannotBeOpenedEndsInTheFailureBox) {
    MergeFixture f;
    const QString b = f.doc("b.docx", "B");
    f.page->_merge_add_paths({f.doc("a.docx", "A"), b});
    // Overwritten after listing, so the check made on adding has passed and the damage is met
    // during the run.
    testsupport::write_file(b, "damaged after listing");
    f.save_answers << f.dir.filePath(QStringLiteral("out.docx"));
    QTest::mouseClick(f.page->btn_start, Qt::LeftButton);
    f.finish();
    ASSERT_EQ(f.boxes_titled(QStringLiteral("合并失败")).size(), 1u);
    EXPECT_TRUE(f.boxes_titled(QStringLiteral("合并失败"))[0].text.startsWith(QStringLiteral("文档合并失败：")));
    EXPECT_EQ(f.page->status_label->text(), QStringLiteral("合并失败"));
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath(QStringLiteral("out.docx"))));
}

TEST(MergePage, HeaderFooterTabRebuildsItsLinesAndFollowsTheMode) {
    MergeFixture f;
    f.page->header_footer_group->button(1)->click();
    EXPECT_TRUE(f.page->header_panel->isEnabled());
    // Gives the variable lines below one box as "placeholder=text". The lines share one object
    // name across the page, so the parent of the box decides whether a line belongs to the header
    // or the footer.
    auto lines = [&](QVBoxLayout* box) {
        QStringList out;
        for (QLineEdit* l : f.page->findChildren<QLineEdit*>(QStringLiteral("mergeVariableLine")))
            if (box->parentWidget()->isAncestorOf(l)) out << l->placeholderText() + "=" + l->text();
        return out;
    };
    QLineEdit* general = f.page->findChildren<QLineEdit*>(QStringLiteral("mergeVariableLine")).front();
    // Typed in so that the rebuild can be seen: the lines expected below have nothing after "=",
    // so the old text is not carried over.
    general->setText(QStringLiteral("旧文字"));
    apptest::click_check(f.page->chk_first_page_different);
    QCoreApplication::processEvents();
    // Lines dropped with deleteLater() would still be found by findChildren(); this deletes them
    // now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(lines(f.page->header_content_box),
              (QStringList{"首页页眉内容=", "请输入页眉内容（支持变量：{页码}、{总页数}、{日期} 等）="}));
    apptest::click_check(f.page->chk_odd_even_different);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With both switches on, the general line gives way to one for odd and one for even pages, and
    // the first-page line stays in front.
    EXPECT_EQ(lines(f.page->footer_content_box), (QStringList{"首页页脚内容=", "奇数页页脚内容=", "偶数页页脚内容="}));

    // The lines go to the fields of their kind.
    const auto boxes = f.page->findChildren<QLineEdit*>(QStringLiteral("mergeVariableLine"));
    // Gives each line a short mark of its kind, e.g. "奇数页页眉内容" becomes "奇数页". The general field
    // header_text then carries the odd-page text.
    for (QLineEdit* l : boxes) l->setText(l->placeholderText().left(3));
    const core::merge::MergeOptions o = f.page->merge_options();
    EXPECT_EQ(o.header_first_text, QStringLiteral("首页页"));
    EXPECT_EQ(o.header_text, QStringLiteral("奇数页"));
    EXPECT_EQ(o.footer_even_text, QStringLiteral("偶数页"));
    EXPECT_TRUE(o.first_page_different);
    EXPECT_TRUE(o.odd_even_different);
    EXPECT_EQ(o.header_footer_mode, 1);

    // Removing headers and footers leaves nothing to edit, so panels and switches are disabled,
    // and the stack shows the page whose index equals the chosen id.
    f.page->header_footer_group->button(3)->click();
    EXPECT_FALSE(f.page->header_panel->isEnabled());
    EXPECT_FALSE(f.page->footer_panel->isEnabled());
    EXPECT_FALSE(f.page->chk_first_page_different->isEnabled());
    EXPECT_FALSE(f.page->chk_odd_even_different->isEnabled());
    EXPECT_EQ(f.page->header_footer_stack->currentIndex(), 3);
}

TEST(MergePage, OptionsStartAtTheEngineDefaultsAndResetKeepsThreeTabs) {
    MergeFixture f;
    core::merge::MergeOptions o = f.page->merge_options();
    // The file list is input rather than a setting; emptied, it leaves the comparison to the
    // options.
    o.files.clear();
    EXPECT_EQ(o, core::merge::MergeOptions{});

    f.page->_merge_add_paths({f.doc("a.docx", "A"), f.doc("b.docx", "B")});
    f.page->merge_mode_combo->setCurrentIndex(1);
    f.page->chk_page_break->setChecked(false);
    f.page->page_number_group->button(3)->click();
    f.page->toc_group->button(2)->click();
    // "目录与正文分页" reaches the merge.
    f.page->chk_toc_page_break->setChecked(false);
    EXPECT_FALSE(f.page->merge_options().toc_page_break);
    QTest::mouseClick(f.page->btn_reset, Qt::LeftButton);
    EXPECT_TRUE(f.page->merge_files.isEmpty());
    EXPECT_EQ(f.page->merge_mode_combo->currentText(), QStringLiteral("直接合并"));
    EXPECT_TRUE(f.page->chk_page_break->isChecked());
    // The ids clicked above survive the reset, while the file list, the merge mode and the page
    // break return to their starting state. The count goes back to dashes, not to "0 / 0".
    EXPECT_EQ(f.page->page_number_group->checkedId(), 3);
    EXPECT_EQ(f.page->toc_group->checkedId(), 2);
    EXPECT_EQ(f.page->status_label->text(), QStringLiteral("已重置文档合并设置"));
    EXPECT_EQ(f.page->count_label->text(), QStringLiteral("— / —"));
}

}  // namespace
