// The file-processing workspace driven through the real window: module switches and
// their panels, the file list's effect on the page, the output folder, preview, the
// confirmation, a run with a damaged file, cancelling, the summary and its buttons.
#include "window_test_helpers.h"

#include "support/widget_support.h"

#include "app/kind_reader.h"

#include "docx/document.h"
#include "ui/body_style_editor.h"
#include "ui/caption_settings.h"
#include "ui/cover_settings.h"
#include "ui/heading_settings.h"
#include "ui/message_text.h"
#include "ui/official_settings.h"
#include "ui/styled_combo.h"
#include "ui/preview_dialog.h"
#include "ui/toc_settings.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTableWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

using apptest::button_text;
using apptest::click_check;
using apptest::para;
using apptest::ShownBox;
using apptest::WindowFixture;

namespace {

// Gives the heading, body and caption steps a paragraph each to look at: a numbered chapter line,
// a body line and a typed figure line without a picture. The chapter text is passed on as it
// comes, so a caller has to escape it first, as write_doc does.
QString heading_doc_body(const QString& chapter) {
    return para(QStringLiteral("第1章 ") + chapter) + para(QStringLiteral("正文内容，用于测试。")) +
           para(QStringLiteral("图1-1 示意图"));
}

// The file's name without its last suffix becomes the chapter text, so a.docx holds "第1章 a" and
// files in one test differ in content. It is escaped because it lands in XML, where a name with an
// ampersand or angle brackets would break the document.
QString write_doc(const QTemporaryDir& dir, const QString& name) {
    return testsupport::write_docx(dir, name, heading_doc_body(QFileInfo(name).completeBaseName().toHtmlEscaped()));
}

// Puts the label and the state of a switch into one string, with "(off)" added when it is
// unchecked, so that a single list comparison covers wording, order and state.
QStringList check_texts(const app::MainWindow& w) {
    QStringList out;
    for (QCheckBox* box : {w.chk_cover, w.chk_heading, w.chk_body_style, w.chk_caption, w.chk_renumber,
                           w.chk_preserve_page_breaks, w.chk_toc, w.chk_header_footer, w.chk_official, w.chk_save_new})
        out << box->text() + (box->isChecked() ? QString() : QStringLiteral("(off)"));
    return out;
}

}  // namespace

// ---- Page and switches ---------------------------------------------------------------------

TEST(FileProcessingPage, StartsIdleWithEveryModuleOn) {
    WindowFixture f;
    app::MainWindow& w = *f.window;
    EXPECT_EQ(check_texts(w),
              (QStringList{QStringLiteral("批量格式化封面格式"), QStringLiteral("批量格式化标题格式"),
                           QStringLiteral("批量格式化正文格式"), QStringLiteral("批量格式化题注格式"),
                           QStringLiteral("重新编号题注（保证连续不重复）"), QStringLiteral("保留章节分页符"),
                           QStringLiteral("批量格式化目录格式"), QStringLiteral("批量格式化页眉页脚"),
                           QStringLiteral("批量格式化公文格式"), QStringLiteral("另存为新文件（不覆盖原文件）")}));
    // The cleaner keeps every page break, so the page-break choice is shown made and
    // cannot be cleared; its tool tip says why.
    EXPECT_FALSE(w.chk_preserve_page_breaks->isEnabled());
    EXPECT_TRUE(w.chk_preserve_page_breaks->toolTip().contains(QStringLiteral("分页符始终保留")));
    QStringList tabs;
    for (int i = 0; i < w.format_tabs->count(); ++i) tabs << w.format_tabs->tabText(i);
    // The order matters to other tests too, which pick a tab by number: 0 for 封面格式, 1 for 标题格式 and
    // 3 for 题注格式.
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("封面格式"), QStringLiteral("标题格式"), QStringLiteral("正文格式"),
                                 QStringLiteral("题注格式"), QStringLiteral("目录格式"), QStringLiteral("页眉页脚"),
                                 QStringLiteral("公文格式")}));
    EXPECT_FALSE(w.format_tabs->tabIcon(0).isNull());  // icons come from the resources folder
    EXPECT_EQ(w.label_status->text(), QStringLiteral("就绪，请先导入 Word 文档开始处理。"));
    EXPECT_EQ(w.label_output_dir->text(), QStringLiteral("与源文件同目录"));
    EXPECT_FALSE(w.btn_preview->isEnabled());
    EXPECT_FALSE(w.btn_execute->isEnabled());
    // isHidden reads the widget's own state, which holds even when its window is not on screen;
    // isVisible would be false for any child of an unshown window.
    EXPECT_TRUE(w.btn_cancel->isHidden());
    EXPECT_TRUE(w.progress_bar->isHidden());
    EXPECT_TRUE(w.cover_settings->is_enabled());
    EXPECT_TRUE(w.toc_settings->is_enabled());
    EXPECT_TRUE(w.official_settings->is_enabled());
    EXPECT_EQ(w.document_kind_combo->currentText(), QStringLiteral("自动识别"));
    EXPECT_TRUE(w.heading_settings->isEnabled());
    EXPECT_TRUE(w.chk_renumber->isEnabled());
}

// Runs the link between the levels and the heading box both ways: the panel clears the box when
// its last level goes, and the box switches all levels together.
TEST(FileProcessingPage, HeadingLevelsAllOffUncheckTheHeadingBox) {
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    w.format_tabs->setCurrentIndex(1);
    const auto& groups = w.heading_settings->groups();
    // Indices 0 to 3 go off and index 4 stays on, so the box has to remain checked and the panel
    // usable.
    for (int i = 0; i < 4; ++i) click_check(groups[i]->enable_check());
    EXPECT_TRUE(w.chk_heading->isChecked()) << "one level is still on";
    EXPECT_TRUE(w.heading_settings->isEnabled());

    // Now no level is left, so the box unchecks itself and the panel is greyed. The way back is
    // through the box, since the levels sit in a disabled panel.
    click_check(groups[4]->enable_check());
    EXPECT_FALSE(w.chk_heading->isChecked());
    EXPECT_FALSE(w.heading_settings->isEnabled());

    click_check(w.chk_heading);
    EXPECT_TRUE(w.heading_settings->isEnabled());
    // Checking the box brings all levels back, not just the one that was switched off last.
    for (auto* group : groups) EXPECT_TRUE(group->is_enabled()) << group->title().toStdString();
    EXPECT_TRUE(w.heading_settings->is_all_enabled());

    // The box switches every level off and greys the panel.
    click_check(w.chk_heading);
    EXPECT_FALSE(w.heading_settings->is_any_enabled());
    EXPECT_FALSE(w.heading_settings->isEnabled());
}

TEST(FileProcessingPage, CaptionBoxDrivesRenumberingAndThePanel) {
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    // One click has three effects: renumbering can no longer be chosen, the panel is disabled and
    // its cards are switched off.
    click_check(w.chk_caption);
    EXPECT_FALSE(w.chk_renumber->isEnabled());
    EXPECT_FALSE(w.caption_settings->isEnabled());
    EXPECT_FALSE(w.caption_settings->is_any_enabled());

    click_check(w.chk_caption);
    EXPECT_TRUE(w.chk_renumber->isEnabled());
    EXPECT_TRUE(w.caption_settings->is_all_enabled());

    // Switching every card off inside the panel unchecks the box, and renumbering with it.
    w.format_tabs->setCurrentIndex(3);
    // Goes through the panel's own method rather than the box, so the box can change here only
    // because the panel reported its new state.
    w.caption_settings->set_all_enabled(false);
    EXPECT_FALSE(w.chk_caption->isChecked());
    EXPECT_FALSE(w.chk_renumber->isEnabled());
    EXPECT_FALSE(w.caption_settings->isEnabled());
}

TEST(FileProcessingPage, WholePanelsAndTheirBoxesStayInStep) {
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    // The spy is attached before the first click. A count of 0 beside a box that did change shows
    // that the box was set with its toggled signal held back; otherwise panel and box could set
    // each other off in turn.
    QSignalSpy cover_box_toggles(w.chk_cover, &QCheckBox::toggled);

    // The panel's own switch sets the box without running the box's handler.
    w.format_tabs->setCurrentIndex(0);
    click_check(w.cover_settings->enable_check);
    // is_enabled tells whether the panel's own switch is on, while isEnabled, asked of the body
    // editor below, is Qt's state of the widget. The two can differ.
    EXPECT_FALSE(w.cover_settings->is_enabled());
    EXPECT_FALSE(w.chk_cover->isChecked());
    EXPECT_EQ(cover_box_toggles.count(), 0);

    // The other direction: a click on the box has to reach the panel's switch, so the two agree
    // again.
    click_check(w.chk_cover);
    EXPECT_TRUE(w.cover_settings->is_enabled());

    click_check(w.chk_toc);
    EXPECT_FALSE(w.toc_settings->is_enabled());
    click_check(w.chk_header_footer);
    click_check(w.chk_body_style);
    EXPECT_FALSE(w.body_style_editor->isEnabled());
}

TEST(FileProcessingPage, ShortWindowScrollsTheLeftColumnInsteadOfSqueezingItsCards) {
    WindowFixture f;
    app::MainWindow& w = *f.window;
    auto* scroll = f.child<QScrollArea>(QStringLiteral("leftColumnScroll"));
    // QLabel is a QFrame as well, so it is the object name that narrows this search to the cards.
    const auto cards = scroll->widget()->findChildren<QFrame*>(QStringLiteral("card"));
    ASSERT_EQ(cards.size(), 3);
    const struct {
        QSize size;
        bool scrolls;
    } cases[] = {{QSize(1100, 700), true}, {QSize(1600, 1100), false}};
    // At 700 px the column is taller than its view and the scroll bar has a range; at 1100 px it
    // fits and the maximum is 0. A squeezed card would show up as a height below its
    // minimumSizeHint in either case.
    for (const auto& c : cases) {
        w.resize(c.size);
        w.show();
        // Layouts are worked out while events are handled, so sizes read before this could still
        // belong to the previous case.
        QCoreApplication::processEvents();
        EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, c.scrolls) << c.size.height();
        for (QFrame* card : cards)
            EXPECT_GE(card->height(), card->minimumSizeHint().height())
                << c.size.height() << " " << card->findChild<QLabel*>(QStringLiteral("sectionTitle"))->text().toStdString();
        // The column keeps to 292 to 316 px whether the window is 1100 or 1600 px wide; the extra
        // width goes elsewhere.
        EXPECT_LE(scroll->width(), 316);
        EXPECT_GE(scroll->width(), 292);
    }
}

// On the smallest screens the list of imported files still shows five whole rows (the
// left column scrolls for the rest), and on a laptop's 1366×768 too.
TEST(FileProcessingPage, TheFileListShowsFiveWholeRowsOnSmallScreens) {
    QTemporaryDir dir;
    WindowFixture f;
    app::MainWindow& w = *f.window;
    QStringList files;
    // Seven files, so that the list has more rows than the five it must show and the result
    // depends on its height, not on its row count.
    for (int i = 0; i < 7; ++i) files << write_doc(dir, QStringLiteral("%1.docx").arg(i));
    f.drop_files(files);
    auto* table = w.file_area->findChild<QTableWidget*>(QStringLiteral("fileList"));
    ASSERT_NE(table, nullptr);
    for (const QSize size : {QSize(1024, 640), QSize(1100, 700), QSize(1366, 768)}) {
        w.resize(size);
        w.show();
        QCoreApplication::processEvents();
        // A row counts when its whole rectangle lies inside the viewport, so one cut off at the
        // lower edge adds nothing. Column 0 can stand for the row because the cells of a row share
        // its height.
        int whole = 0;
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->viewport()->rect().contains(table->visualRect(table->model()->index(row, 0)))) ++whole;
        EXPECT_GE(whole, 5) << size.width() << "×" << size.height();
    }
}

// ---- Files, output folder, preview ------------------------------------------------------------

TEST(FileProcessingPage, ImportedFilesEnableTheButtonsAndTellTheBodyEditor) {
    QTemporaryDir dir;
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    // Both files arrive in a single drop, which is why the status line below names 2 files at
    // once.
    f.drop_files({write_doc(dir, QStringLiteral("a.docx")), write_doc(dir, QStringLiteral("b.docx"))});
    EXPECT_EQ(w.label_status->text(), QStringLiteral("已导入 2 个文件，可以先预览后再开始处理。"));
    EXPECT_TRUE(w.btn_preview->isEnabled());
    EXPECT_TRUE(w.btn_execute->isEnabled());
    // An empty source list would mean that the import had reached the page's buttons but not the
    // body editor.
    EXPECT_GT(w.body_style_editor->preview_source_combo->count(), 0);
}

TEST(FileProcessingPage, OutputFolderChoiceAndCancelResets) {
    QTemporaryDir out;
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    // The answer has to be in place before the click, because the click asks for the folder
    // straight away.
    f.directory_answer = out.path();
    QTest::mouseClick(w.btn_output_dir, Qt::LeftButton);
    EXPECT_EQ(w.output_dir, out.path());
    EXPECT_EQ(w.label_output_dir->text(), out.path());

    // An empty path is what Qt's folder dialog returns when it is cancelled. Cancelling goes back
    // to saving beside the source; it does not keep the folder chosen before.
    f.directory_answer.clear();
    QTest::mouseClick(w.btn_output_dir, Qt::LeftButton);
    EXPECT_TRUE(w.output_dir.isEmpty());
    EXPECT_EQ(w.label_output_dir->text(), QStringLiteral("与源文件同目录"));
}

TEST(FileProcessingPage, PreviewReadsOnlyTheFirstFiveFiles) {
    QTemporaryDir dir;
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    QStringList files;
    // Six files against a limit of five: the last one previewed must be files[4], f5.docx, while
    // the label still has to give the full count of 6.
    for (int i = 1; i <= 6; ++i) files << write_doc(dir, QStringLiteral("f%1.docx").arg(i));
    f.drop_files(files);

    // The checks sit inside a callback and would pass unnoticed if no dialog opened, so the number
    // of dialogs is counted and compared afterwards. A failing ASSERT in there leaves the
    // callback, not the test.
    int shown = 0;
    f.on_dialog = [&](QDialog& dialog) {
        auto* preview = qobject_cast<ui::PreviewDialog*>(&dialog);
        ASSERT_NE(preview, nullptr);
        ++shown;
        ASSERT_EQ(preview->preview_data().size(), 5u);
        EXPECT_EQ(preview->preview_data().back().path, files[4]);
        bool found = false;
        for (QLabel* label : preview->findChildren<QLabel*>())
            found = found || label->text().startsWith(QStringLiteral("共 6 个文件，预览前 5 个"));
        EXPECT_TRUE(found);
    };
    QTest::mouseClick(w.btn_preview, Qt::LeftButton);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(f.boxes.empty()) << "closing the preview starts nothing";

    // "确认应用" starts the run with the settings shown: the run's confirmation comes next.
    f.on_dialog = [&](QDialog& dialog) {
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("确认应用")) b->click();
    };
    // No ends this part at the confirmation. That single recorded box shows that the preview's
    // button led to the usual question instead of starting the run past it.
    f.answer = [](QMessageBox& box) { return box.button(QMessageBox::No); };
    QTest::mouseClick(w.btn_preview, Qt::LeftButton);
    ASSERT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.boxes[0].title, QStringLiteral("确认执行"));
}

// ---- Starting a run ------------------------------------------------------------------------

TEST(FileProcessingRun, ConfirmationAsksFirstAndNoStartsNothing) {
    // Two listed files and the answer No: the number in the question must match the list, and
    // nothing may be left behind afterwards.
    QTemporaryDir dir;
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    f.drop_files({write_doc(dir, QStringLiteral("a.docx")), write_doc(dir, QStringLiteral("b.docx"))});
    f.answer = [](QMessageBox& box) { return box.button(QMessageBox::No); };
    QTest::mouseClick(w.btn_execute, Qt::LeftButton);
    ASSERT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.boxes[0].title, QStringLiteral("确认执行"));
    EXPECT_EQ(f.boxes[0].icon, QMessageBox::Question);
    // The text is compared whole because it tells the user, before anything is written, that a
    // backup is made and that the result goes to a new file.
    // SavingOverTheSourceKeepsTheOriginalInTheBackup covers the other wording.
    EXPECT_EQ(f.boxes[0].text, QStringLiteral("即将对 <b>2</b> 个文档应用格式修改。<br><br>处理前会自动备份原文件，"
                                              "默认另存为新文件。<br><br>是否继续？"));
    // A null worker shows that none was created at all, which is more than none running at the
    // moment.
    EXPECT_EQ(w.worker, nullptr);
    EXPECT_FALSE(w.is_processing());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("a_formatted.docx"))));
}

// Tries a run in paragraph mode twice, first with no paragraph picked and then with one picked but
// two documents listed, and expects a refusal with its own wording each time.
TEST(FileProcessingRun, SelectedParagraphModeIsRefusedBeforeAnythingChanges) {
    QTemporaryDir dir;
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    f.drop_files({write_doc(dir, QStringLiteral("a.docx")), write_doc(dir, QStringLiteral("b.docx"))});
    body_style::BodyStyleBatchEditor* editor = w.body_style_editor;
    editor->range_combo->setCurrentText(QStringLiteral("选中段落"));

    // Nothing picked yet.
    f.run_batch();
    // An attempt adds two boxes and the refusal is the second of them, so it is at index 1 here
    // and at index 3 after the next attempt.
    ASSERT_EQ(f.boxes.size(), 2u);
    EXPECT_EQ(f.boxes[1].title, QStringLiteral("请选择段落"));
    EXPECT_EQ(f.boxes[1].text, QStringLiteral("当前设置为“选中段落”，但还没有选中任何正文段落。请在右侧段落列表中点选"
                                              "需要修改的段落，或切换为“全文正文”。"));

    // A paragraph picked, but two documents listed.
    ASSERT_GT(editor->paragraph_selector->count(), 0);
    editor->paragraph_selector->item(0)->setSelected(true);
    f.run_batch();
    ASSERT_EQ(f.boxes.size(), 4u);
    EXPECT_EQ(f.boxes[3].title, QStringLiteral("暂不支持"));
    EXPECT_EQ(f.boxes[3].text, QStringLiteral("“选中段落”目前只建议用于单个文档，因为段落选择来自当前预览文档。"
                                              "请先只保留一个文档，或切换为“全文正文”。"));
    // Two refusals later the page must look as it did before the first: no worker, no bar, no
    // cancel button, the import's status line, and a start button that can be used again.
    EXPECT_EQ(w.worker, nullptr);
    EXPECT_TRUE(w.btn_execute->isEnabled());
    EXPECT_TRUE(w.progress_bar->isHidden());
    EXPECT_TRUE(w.btn_cancel->isHidden());
    EXPECT_EQ(w.label_status->text(), QStringLiteral("已导入 2 个文件，可以先预览后再开始处理。"));
}

// ---- A run and its end -----------------------------------------------------------------------

TEST(FileProcessingRun, DamagedFileInTheMiddleIsReportedAndTheOthersAreSaved) {
    // Puts the damaged file between two good ones, so the test shows both that the failure is
    // reported and that the run goes on after it.
    QTemporaryDir dir;
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    const QStringList files = {write_doc(dir, QStringLiteral("a.docx")), write_doc(dir, QStringLiteral("b.docx")),
                               write_doc(dir, QStringLiteral("c.docx"))};
    f.drop_files(files);
    // The second file is damaged after it was listed.
    testsupport::write_file(files[1], "PK\x03\x04 this is no longer a document");

    QList<int> bar_values;
    QStringList statuses;
    // The bar is hidden again by the end of the run, so its values are gathered from its signal
    // while they change.
    QObject::connect(w.progress_bar, &QProgressBar::valueChanged, [&](int v) { bar_values << v; });
    QString escape_text;
    f.answer = [&](QMessageBox& box) -> QAbstractButton* {
        // The status line is read while a box is open. The error box for b.docx appears during the
        // second file, which is how "处理中 2/3：b.docx" gets into the list.
        statuses << w.label_status->text();
        if (QAbstractButton* yes = box.button(QMessageBox::Yes)) return yes;
        // Boxes without a Yes button overwrite this one after the other. The summary comes last,
        // so the text that remains is that of its Esc button.
        if (box.escapeButton()) escape_text = box.escapeButton()->text();
        return button_text(box, QStringLiteral("关闭"));
    };
    f.run_batch();
    EXPECT_EQ(escape_text, QStringLiteral("关闭")) << "Esc closes the summary";

    // The file list shows each file's outcome, a failure with its error as tool tip.
    auto* table = w.file_area->findChild<QTableWidget*>(QStringLiteral("fileList"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("成功"));
    EXPECT_EQ(table->item(1, 2)->text(), QStringLiteral("失败"));
    EXPECT_FALSE(table->item(1, 2)->toolTip().isEmpty());
    // Guards against a tool tip left over from the listing: being non-empty would not tell the
    // error from a path.
    EXPECT_NE(table->item(1, 2)->toolTip(), files[1]) << "the tool tip carries the error, not the path";
    EXPECT_EQ(table->item(2, 2)->text(), QStringLiteral("成功"));

    const auto errors = f.boxes_titled(QStringLiteral("错误"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(errors[0].text.startsWith(QStringLiteral("b.docx："))) << errors[0].text.toStdString();
    EXPECT_TRUE(statuses.contains(QStringLiteral("处理中 2/3：b.docx"))) << statuses.join('|').toStdString();
    // A share of the bar per file: a file's share is full when it is done.
    EXPECT_EQ(bar_values, (QList<int>{0, 100, 200, 300}));

    // A run with a failure says how many failed, with the warning sign.
    EXPECT_TRUE(f.boxes_titled(QStringLiteral("处理完成")).empty());
    const auto done = f.boxes_titled(QStringLiteral("处理完成，1 个文件失败"));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].icon, QMessageBox::Warning);
    // The captions are copied and sorted on both sides, so the comparison covers which buttons
    // there are and not where they stand.
    QStringList buttons = done[0].buttons;  // the platform arranges them by role
    buttons.sort();
    QStringList expected{QStringLiteral("文件所在位置"), QStringLiteral("打开文件"), QStringLiteral("关闭"),
                         QStringLiteral("打开备份文件夹")};
    expected.sort();
    EXPECT_EQ(buttons, expected);
    const QString& summary = done[0].text;
    EXPECT_TRUE(summary.startsWith(QStringLiteral("<b>处理完成！</b><br><br>✅ 成功：2 个文件<br>❌ 失败：1 个文件<br>")))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("<br>✅ a.docx → a_formatted.docx")));
    EXPECT_TRUE(summary.contains(QStringLiteral("<br>❌ b.docx：")));
    // The stored error begins with its type, as in "SaveError: ". That part must be cut off before
    // the text reaches the user, in the summary and in the error box alike.
    EXPECT_FALSE(summary.contains(QStringLiteral("Error:"))) << "the reason is in the user's words";
    EXPECT_FALSE(errors[0].text.contains(QStringLiteral("Error:"))) << errors[0].text.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("<br>✅ c.docx → c_formatted.docx")));
    EXPECT_TRUE(summary.contains(QStringLiteral("📝 修改正文：")));
    EXPECT_TRUE(summary.contains(QStringLiteral("页眉页脚：")));
    EXPECT_FALSE(summary.contains(QStringLiteral("标题："))) << "heading counts are not part of the summary";

    EXPECT_EQ(w.label_status->text(), QStringLiteral("处理完成，成功 2 / 3 个文件。"));
    EXPECT_EQ(w.results.size(), 3);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("a_formatted.docx"))));
    // The damaged file must not leave an output behind, while the files before and after it have
    // theirs.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("b_formatted.docx"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("c_formatted.docx"))));
    EXPECT_TRUE(w.btn_execute->isEnabled());
    EXPECT_TRUE(w.btn_preview->isEnabled());
    EXPECT_TRUE(w.btn_cancel->isHidden());
    EXPECT_TRUE(w.progress_bar->isHidden());
}

// A file that runs longer than a moment shows which step it is in, and the bar moves
// within the file's share. (The moment is set to nothing here, so any file is long.)
TEST(FileProcessingRun, ALongFileShowsTheStepItIsInAndTheBarMovesWithinIt) {
    qputenv("FENMARQ_PROGRESS_AFTER_MS", "0");
    // Takes the variable away in a destructor, so that an ASSERT that leaves the test early cannot
    // hand the setting on to later tests in the same process.
    struct Unset {
        ~Unset() { qunsetenv("FENMARQ_PROGRESS_AFTER_MS"); }
    } unset;
    QTemporaryDir dir;
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    f.drop_files({write_doc(dir, QStringLiteral("a.docx")), write_doc(dir, QStringLiteral("论文.docx"))});
    QList<int> bar_values;
    QStringList statuses;
    // Stores the status text together with the bar's value at the moment of each change, since the
    // step is named there for a short time and is gone when the run ends.
    QObject::connect(w.progress_bar, &QProgressBar::valueChanged, [&](int v) {
        bar_values << v;
        statuses << w.label_status->text();
    });
    f.run_batch();
    ASSERT_EQ(w.results.size(), 2);
    ASSERT_TRUE(w.results[1].success) << w.results[1].error.toStdString();

    // Matches a text such as "处理中 2/2：论文.docx（3/8：题注格式）" and captures the 3 and the 8. The caption
    // step is not the last one, so the first number must be the smaller.
    const QRegularExpression caption(QStringLiteral("^处理中 2/2：论文\\.docx（(\\d+)/(\\d+)：题注格式）$"));
    bool shown = false;
    for (const QString& status : statuses) {
        const QRegularExpressionMatch m = caption.match(status);
        if (!m.hasMatch()) continue;
        shown = true;
        EXPECT_LT(m.captured(1).toInt(), m.captured(2).toInt());
    }
    EXPECT_TRUE(shown) << statuses.join('|').toStdString();
    // The bar only goes forward, and within the second file it stands between the two
    // files' shares.
    for (int i = 1; i < bar_values.size(); ++i) EXPECT_GT(bar_values[i], bar_values[i - 1]) << i;
    // With two files the second one owns the stretch from 100 to 200. A value strictly between
    // them, such as 150, can come only from movement inside that file.
    EXPECT_TRUE(std::any_of(bar_values.begin(), bar_values.end(), [](int v) { return v > 100 && v < 200; }));
    EXPECT_EQ(bar_values.back(), 200);
    EXPECT_EQ(w.label_status->text(), QStringLiteral("处理完成，成功 2 / 2 个文件。"));
}

TEST(FileProcessingRun, SummaryShowsOnlyTheSwitchedOnCountsAndEscapesNames) {
    QTemporaryDir dir;
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    // The name holds characters that are markup in the rich-text summary. They have to be escaped
    // there, in the source's name and in the output's, or part of the name would vanish from the
    // text.
    f.drop_files({write_doc(dir, QStringLiteral("R&D <1>.docx"))});
    // Four counting modules are switched off. Their lines must be missing altogether, not present
    // with a zero.
    for (QCheckBox* box : {w.chk_cover, w.chk_body_style, w.chk_toc, w.chk_header_footer}) click_check(box);
    // For the summary, which has no Yes button, this gives a null pointer, so no button is picked
    // there.
    f.answer = [](QMessageBox& box) { return box.button(QMessageBox::Yes); };
    ASSERT_EQ(w.file_area->get_files().size(), 1);
    f.run_batch();
    const auto done = f.boxes_titled(QStringLiteral("处理完成"));
    ASSERT_EQ(done.size(), 1u);
    const QString& summary = done[0].text;
    for (const char* absent : {"封面格式：", "📝 修改正文：", "页眉页脚：", "目录格式：", "❌ 失败"})
        EXPECT_FALSE(summary.contains(QString::fromUtf8(absent))) << absent;
    EXPECT_TRUE(summary.contains(QStringLiteral("✅ R&amp;D &lt;1&gt;.docx → R&amp;D &lt;1&gt;_formatted.docx")))
        << summary.toStdString();
}

TEST(FileProcessingRun, EveryFileFailingEndsWithAPlainBox) {
    QTemporaryDir dir;
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    const QStringList files = {write_doc(dir, QStringLiteral("a.docx")), write_doc(dir, QStringLiteral("b.docx"))};
    f.drop_files(files);
    // Both files are overwritten after they were listed, so the failures come from the run and not
    // from the import.
    for (const QString& file : files) testsupport::write_file(file, "garbage");
    f.run_batch();
    // A box for each of the two files: the first failure does not end the run.
    EXPECT_EQ(f.boxes_titled(QStringLiteral("错误")).size(), 2u);
    const auto done = f.boxes_titled(QStringLiteral("处理完成，2 个文件失败"));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].icon, QMessageBox::Warning);
    // Nothing to open but the backups made before each file failed.
    EXPECT_EQ(done[0].buttons.size(), 2);
    EXPECT_TRUE(done[0].buttons.contains(QStringLiteral("打开备份文件夹")));
    EXPECT_FALSE(done[0].buttons.contains(QStringLiteral("打开文件")));
    EXPECT_TRUE(done[0].text.contains(QStringLiteral("✅ 成功：0 个文件<br>❌ 失败：2 个文件<br>")));
    EXPECT_EQ(w.label_status->text(), QStringLiteral("处理完成，成功 0 / 2 个文件。"));
    EXPECT_TRUE(f.launches.empty());
}

// A file that cannot be saved is reported in the user's words everywhere: the box
// during the run, the summary and the file list's tool tip.
TEST(FileProcessingRun, AFailedSaveIsReportedInTheUsersWords) {
    QTemporaryDir dir;
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    const QString a = write_doc(dir, QStringLiteral("a.docx"));
    f.drop_files({a});
    const QString gone = dir.filePath(QStringLiteral("已删除的输出"));
    // The folder is set directly and was at no time created, which gives the same state as one
    // deleted after it was chosen.
    w.output_dir = gone;  // chosen, then removed before the run
    f.run_batch();
    // One wording serves all the checks: as it is in the error box and the tool tip, escaped in
    // the summary, and with the error's type in front in the stored result.
    const QString words = QStringLiteral("保存位置不存在：") + gone;
    const auto errors = f.boxes_titled(QStringLiteral("错误"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, QStringLiteral("a.docx：") + words);
    const auto done = f.boxes_titled(QStringLiteral("处理完成，1 个文件失败"));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(done[0].text.contains(QStringLiteral("❌ a.docx：") + words.toHtmlEscaped())) << done[0].text.toStdString();
    auto* table = w.file_area->findChild<QTableWidget*>(QStringLiteral("fileList"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->item(0, 2)->toolTip(), words);
    EXPECT_EQ(w.results.value(0).error, QStringLiteral("SaveError: ") + words) << "the record keeps the error's type";
}

// The summary says where the run's backups are and opens that folder.
TEST(FileProcessingRun, TheSummarySaysWhereTheBackupsAreAndOpensThatFolder) {
    QTemporaryDir dir;
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    f.drop_files({write_doc(dir, QStringLiteral("a.docx")), write_doc(dir, QStringLiteral("b.docx"))});
    // Yes starts the run; the next box without a Yes button is the summary, where the backup
    // button is pressed instead of 关闭.
    f.answer = [](QMessageBox& box) -> QAbstractButton* {
        if (QAbstractButton* yes = box.button(QMessageBox::Yes)) return yes;
        return button_text(box, QStringLiteral("打开备份文件夹"));
    };
    f.run_batch();
    const QStringList folders = QDir(dir.path()).entryList({QStringLiteral(".backup_*")},
                                                           QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    // Two files were backed up, yet there is one folder, so a run gathers its backups in a single
    // place.
    ASSERT_EQ(folders.size(), 1);
    const QString folder = dir.filePath(folders[0]);
    const auto done = f.boxes_titled(QStringLiteral("处理完成"));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].text.contains(QStringLiteral("🗂 原文件已备份到：") + QDir::toNativeSeparators(folder)))
        << done[0].text.toStdString();
    ASSERT_EQ(f.launches.size(), 1u);
    // The opener gets the path in Qt's form with forward slashes, while the summary shows it with
    // the platform's separators. The folder travels as a single argument.
    EXPECT_EQ(f.launches[0].arguments, QStringList{folder});
}

TEST(FileProcessingRun, SummaryButtonsOpenTheFirstOutputWithArgumentLists) {
    QTemporaryDir dir;
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    // A name with spaces, quotes, a shell metacharacter and Chinese travels as one argument.
    const QString name = QStringLiteral("毕业 论文 \"终稿\" $(x)'s.docx");
    f.drop_files({write_doc(dir, name)});
    const QString output = dir.filePath(QStringLiteral("毕业 论文 \"终稿\" $(x)'s_formatted.docx"));

    // A case is a full run answered with another button. The order matters: 打开文件 comes first,
    // while the output still gets the plain _formatted name. The second run writes _formatted_1,
    // but only the folder is compared there, and that is the same for both.
    const struct {
        QString button;
        QStringList arguments;
    } cases[] = {
        {QStringLiteral("打开文件"), {output}},
        {QStringLiteral("文件所在位置"), {QFileInfo(output).path()}},
    };
    for (const auto& c : cases) {
        // Emptied before the run, so that a size of 1 means one launch by this run alone.
        f.launches.clear();
        f.answer = [&](QMessageBox& box) -> QAbstractButton* {
            if (QAbstractButton* yes = box.button(QMessageBox::Yes)) return yes;
            return button_text(box, c.button);
        };
        f.run_batch();
        ASSERT_EQ(f.launches.size(), 1u) << c.button.toStdString();
        // xdg-open is the opener of Linux desktops, so this expectation is tied to that platform.
        // The arguments are compared as a list, where a name split at a space or altered by
        // quoting would show.
        EXPECT_EQ(f.launches[0].program, QStringLiteral("xdg-open"));
        EXPECT_EQ(f.launches[0].arguments, c.arguments);
        // The next run writes _formatted_1; the first output stays where it is.
        EXPECT_TRUE(QFileInfo::exists(output));
    }

    // "关闭" opens nothing.
    f.launches.clear();
    // The third button: the run itself goes as before, and the empty list of launches shows that
    // closing the summary hands nothing to the desktop.
    f.answer = [](QMessageBox& box) -> QAbstractButton* {
        return box.button(QMessageBox::Yes) ? box.button(QMessageBox::Yes) : button_text(box, QStringLiteral("关闭"));
    };
    f.run_batch();
    EXPECT_TRUE(f.launches.empty());
}

TEST(FileProcessingRun, OpenFailuresAreShownInTheUsersWords) {
    QTemporaryDir dir;
    // The file has to exist. For a missing one the window reports that it is gone and does not get
    // as far as the opener, whose failure is wanted here.
    const QString file = write_doc(dir, QStringLiteral("x.docx"));
    WindowFixture f;
    // Makes the launch fail with a given reason. Those words must come after the colon in both
    // boxes, while the part before it tells which of the two actions failed.
    f.launch_result = false;
    f.launch_error = QStringLiteral("找不到程序");
    f.window->_open_file(file);
    f.window->_open_file_location(file);
    ASSERT_EQ(f.boxes.size(), 2u);
    EXPECT_EQ(f.boxes[0].title, QStringLiteral("打开失败"));
    EXPECT_EQ(f.boxes[0].text, QStringLiteral("无法打开文件：找不到程序"));
    EXPECT_EQ(f.boxes[1].text, QStringLiteral("无法打开文件所在位置：找不到程序"));
    // A bare file name opens the current folder.
    f.launches.clear();
    f.launch_result = true;
    // For a name without a folder part Qt gives "." as its path, and that dot, not an empty
    // argument, must reach the opener.
    f.window->_open_file_location(QStringLiteral("x.docx"));
    ASSERT_EQ(f.launches.size(), 1u);
    EXPECT_EQ(f.launches[0].arguments, QStringList{QStringLiteral(".")});
}

// What cannot be opened is said, never met with silence: a result gone since the run, a
// folder gone, an opener that is missing or that found no program for the file.
TEST(FileProcessingRun, WhatTheDesktopCannotOpenIsSaid) {
    QTemporaryDir dir;
    const QString file = write_doc(dir, QStringLiteral("x.docx"));
    const QString gone = dir.filePath(QStringLiteral("已删除/y_formatted.docx"));
    WindowFixture f;
    app::MainWindow& w = *f.window;

    // The two calls miss different things: here the folder exists and the file does not, below the
    // folder itself is absent. The second message therefore names the folder and not the file in
    // it.
    w._open_file(dir.filePath(QStringLiteral("y_formatted.docx")));
    w._open_file_location(gone);
    EXPECT_TRUE(f.launches.empty()) << "nothing is handed to the desktop";
    ASSERT_EQ(f.boxes.size(), 2u);
    EXPECT_EQ(f.boxes[0].text, QStringLiteral("无法打开文件：文件已不存在\n") +
                                   QDir::toNativeSeparators(dir.filePath(QStringLiteral("y_formatted.docx"))));
    EXPECT_EQ(f.boxes[1].text, QStringLiteral("无法打开文件所在位置：文件夹已不存在\n") +
                                   QDir::toNativeSeparators(dir.filePath(QStringLiteral("已删除"))));

    // The real opener: one that cannot start, one that ends saying it found no program.
    QString error;
    // Calls the real opener directly with a program that does not exist. Failing to start is known
    // at once, so it comes back as false with the reason in error.
    EXPECT_FALSE(w.start_opener(QStringLiteral("fenmarq-no-such-opener"), {file}, &error));
    EXPECT_EQ(error, QStringLiteral("找不到程序 fenmarq-no-such-opener"));
    f.boxes.clear();
    // A shell that exits with 4 plays an opener that starts and then fails. The argument after the
    // script becomes its $0 and the file its $1; the script ignores it, but the message has to
    // name it. Starting went well, so the call returns true and the failure arrives later as a
    // box, hence the wait.
    ASSERT_TRUE(w.start_opener(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 4"), QStringLiteral("sh"), file},
                               &error));
    ASSERT_TRUE(WindowFixture::wait_until([&] { return !f.boxes.empty(); }, 10000)) << "the failure is reported";
    EXPECT_EQ(f.boxes[0].title, QStringLiteral("打开失败"));
    EXPECT_EQ(f.boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(f.boxes[0].text, QStringLiteral("无法打开文件：系统没有可以打开此类文件的程序\n") + QDir::toNativeSeparators(file));
    f.boxes.clear();
    ASSERT_TRUE(w.start_opener(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 0"), QStringLiteral("sh"), file},
                               &error));
    // Something that must not happen cannot be waited for by condition, so the test allows 300 ms
    // in which the shell can end and a wrong report could turn up.
    QTest::qWait(300);
    EXPECT_TRUE(f.boxes.empty()) << "an opener that succeeded is not reported";
}

TEST(FileProcessingRun, SavingOverTheSourceKeepsTheOriginalInTheBackup) {
    // With "另存为新文件" off the source itself is rewritten, and the backup keeps the original.
    QTemporaryDir dir;
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    const QString file = write_doc(dir, QStringLiteral("a.docx"));
    // The bytes are read before the run because afterwards the same path holds the formatted
    // document.
    QFile source(file);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray original = source.readAll();
    source.close();
    f.drop_files({file});
    // The switch starts checked, so this click turns it off. From here on the result's path is the
    // source's own and no file with the _formatted suffix may appear.
    click_check(w.chk_save_new);
    f.run_batch();
    // The confirmation said so.
    const auto asked = f.boxes_titled(QStringLiteral("确认执行"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("覆盖原文件"))) << asked[0].text.toStdString();
    EXPECT_FALSE(asked[0].text.contains(QStringLiteral("另存为新文件")));
    ASSERT_EQ(w.results.size(), 1);
    EXPECT_TRUE(w.results[0].success);
    EXPECT_EQ(w.results[0].output_path, file);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("a_formatted.docx"))));
    const QStringList backups = QDir(dir.path()).entryList({QStringLiteral(".backup_*")}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(backups.size(), 1);
    QFile backup(dir.filePath(backups[0] + QStringLiteral("/a.docx")));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    // Equal bytes show that the copy was taken before the source was written over; a backup made
    // afterwards would hold the formatted version.
    EXPECT_EQ(backup.readAll(), original);
}

// ---- Cancelling ----------------------------------------------------------------------------

TEST(FileProcessingRun, CancelStopsTheFileInProgressAtItsNextStepAndLeavesTheRest) {
    const QString thesis = testsupport::corpus_file(QStringLiteral("thesis-zh-generated.docx"));
    if (thesis.isEmpty()) GTEST_SKIP() << "corpus not available";
    QTemporaryDir dir;
    QStringList files;
    for (int i = 1; i <= 40; ++i) {
        // The number is padded to two digits, 论文01 to 论文40, so that order by name and order by
        // number agree.
        const QString copy = dir.filePath(QStringLiteral("论文%1.docx").arg(i, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(QFile::copy(thesis, copy));
        files << copy;
    }
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    f.drop_files(files);
    ASSERT_EQ(w.file_area->get_files().size(), 40);

    QTest::mouseClick(w.btn_execute, Qt::LeftButton);  // "确认执行" answered Yes
    ASSERT_TRUE(w.is_processing());
    EXPECT_FALSE(w.btn_execute->isEnabled());
    EXPECT_FALSE(w.btn_preview->isEnabled());
    EXPECT_TRUE(w.btn_cancel->isVisible());
    EXPECT_TRUE(w.progress_bar->isVisible());
    // Forty files with a share of 100 each.
    EXPECT_EQ(w.progress_bar->maximum(), 4000);
    // The window keeps handling events while the worker runs: the bar moves.
    ASSERT_TRUE(WindowFixture::wait_until([&] { return w.progress_bar->value() >= 200; }, 120000));
    EXPECT_TRUE(w.is_processing());

    // The confirmation is already in the list, so the cancel box is recognised by the list growing
    // by one.
    const size_t boxes_before = f.boxes.size();
    QTest::mouseClick(w.btn_cancel, Qt::LeftButton);
    // Back from the click, the worker has ended: the file in progress stopped at its
    // next step, and one box says that the run was cancelled and what was done.
    EXPECT_TRUE(w.worker->isFinished());
    EXPECT_FALSE(w.is_processing());
    EXPECT_TRUE(w.btn_cancel->isHidden());
    EXPECT_TRUE(w.progress_bar->isHidden());
    EXPECT_TRUE(w.btn_execute->isEnabled());
    ASSERT_EQ(f.boxes.size(), boxes_before + 1);
    EXPECT_EQ(f.boxes.back().title, QStringLiteral("已取消"));
    // The file in progress (unless the click fell between two files) was stopped unsaved.
    int processed = 0, stopped = 0;
    // Sorts the results into two groups: a cancelled one must have left no output, and the others
    // must be successes. Files after the stop have no result at all, so the two groups together
    // are what the run touched.
    for (const core::ProcessResult& r : w.results) {
        if (r.cancelled) {
            ++stopped;
            EXPECT_FALSE(QFileInfo::exists(QFileInfo(r.file_path).path() + QStringLiteral("/") +
                                           QFileInfo(r.file_path).completeBaseName() + QStringLiteral("_formatted.docx")));
        } else {
            ++processed;
            EXPECT_TRUE(r.success) << r.error.toStdString();
        }
    }
    // Files are handled one after another, so no more than one can be in progress when the cancel
    // comes. If there is one, it is the last result.
    EXPECT_LE(stopped, 1);
    if (stopped == 1) {
        EXPECT_TRUE(w.results.back().cancelled);
        EXPECT_TRUE(f.boxes.back().text.contains(QStringLiteral("⏹ ") + QFileInfo(w.results.back().file_path).fileName() +
                                                 QStringLiteral("：已取消，未保存")));
    }
    EXPECT_TRUE(f.boxes_titled(QStringLiteral("错误")).empty()) << "a stopped file is not an error";
    EXPECT_GE(processed, 2);
    EXPECT_LT(processed, 40);
    EXPECT_TRUE(f.boxes.back().text.startsWith(
        QStringLiteral("<b>批量处理已取消</b><br><br>已处理 %1 / 40 个文件，其余文件未处理。").arg(processed)))
        << f.boxes.back().text.toStdString();
    EXPECT_TRUE(f.boxes_titled(QStringLiteral("处理完成")).empty()) << "a cancelled run is not reported as complete";
    // arg fills both places marked %1 with the same number, which fits because the files that were
    // processed all succeeded here.
    EXPECT_EQ(w.label_status->text(),
              QStringLiteral("处理已取消：已处理 %1 / 40 个文件，成功 %1 个。").arg(processed));
    auto* table = w.file_area->findChild<QTableWidget*>(QStringLiteral("fileList"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("成功"));
    EXPECT_EQ(table->item(39, 2)->text(), QStringLiteral("已跳过"));
    // Files run in list order, so the number processed is also the row of the stopped file. With 5
    // processed, rows 0 to 4 are done and row 5 is the one that was stopped.
    if (stopped == 1) {
        EXPECT_EQ(table->item(processed, 2)->text(), QStringLiteral("已取消"));
    }
    const QStringList outputs = QDir(dir.path()).entryList({QStringLiteral("*_formatted.docx")}, QDir::Files);
    EXPECT_EQ(outputs.size(), processed) << "files after the stop are left alone";
}

TEST(FileProcessingRun, ListClearedDuringARunThenExecuteWarns) {
    const QString thesis = testsupport::corpus_file(QStringLiteral("thesis-zh-generated.docx"));
    if (thesis.isEmpty()) GTEST_SKIP() << "corpus not available";
    QTemporaryDir dir;
    QStringList files;
    for (int i = 1; i <= 6; ++i) {
        files << dir.filePath(QStringLiteral("t%1.docx").arg(i));
        ASSERT_TRUE(QFile::copy(thesis, files.back()));
    }
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    f.drop_files(files);
    QTest::mouseClick(w.btn_execute, Qt::LeftButton);
    ASSERT_TRUE(w.is_processing());

    // The file area asks before clearing; the user answers Yes.
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
    });
    QTest::mouseClick(w.file_area->findChild<QPushButton*>(QStringLiteral("btnClearFiles")), Qt::LeftButton);
    ASSERT_TRUE(w.file_area->get_files().isEmpty());
    // Clearing the list must not touch the run, which goes on with the files it was started with;
    // the button stays off for as long as it lasts.
    EXPECT_FALSE(w.btn_execute->isEnabled());

    ASSERT_TRUE(WindowFixture::wait_until([&] { return !w.is_processing(); }, 120000));
    // The end of the run switches the button on although the list is now empty, so the click
    // itself must check the list and answer with a warning.
    EXPECT_TRUE(w.btn_execute->isEnabled());
    // The run has added boxes of its own by now, so the warning is found by comparing with the
    // size just before the click.
    const size_t before = f.boxes.size();
    QTest::mouseClick(w.btn_execute, Qt::LeftButton);
    ASSERT_EQ(f.boxes.size(), before + 1);
    EXPECT_EQ(f.boxes.back().title, QStringLiteral("提示"));
    EXPECT_EQ(f.boxes.back().text, QStringLiteral("请先导入文档"));
    EXPECT_EQ(f.boxes.back().icon, QMessageBox::Warning);
}

TEST(FileProcessingRun, FilesAddedDuringARunDoNotStartASecondOne) {
    QTemporaryDir dir;
    const QString thesis = testsupport::corpus_file(QStringLiteral("thesis-zh-generated.docx"));
    if (thesis.isEmpty()) GTEST_SKIP() << "corpus not available";
    QStringList files;
    for (int i = 1; i <= 6; ++i) {
        files << dir.filePath(QStringLiteral("t%1.docx").arg(i));
        ASSERT_TRUE(QFile::copy(thesis, files.back()));
    }
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    // Five files go into the run and the sixth is dropped while it is going. The 5 results at the
    // end show that the run keeps the list it was started with.
    f.drop_files(files.mid(0, 5));
    QTest::mouseClick(w.btn_execute, Qt::LeftButton);
    ASSERT_TRUE(w.is_processing());
    f.drop_files({files[5]});
    // An import switches these two buttons on when the page is idle. During a run it must leave
    // them off, or a second run could be started.
    EXPECT_FALSE(w.btn_execute->isEnabled());
    EXPECT_FALSE(w.btn_preview->isEnabled());
    ASSERT_TRUE(WindowFixture::wait_until([&] { return !w.is_processing(); }, 120000));
    EXPECT_EQ(w.results.size(), 5);
    EXPECT_TRUE(w.btn_execute->isEnabled());
}

TEST(FileProcessingRun, ClosingTheWindowDuringARunStopsItWithNothingHalfWritten) {
    const QString thesis = testsupport::corpus_file(QStringLiteral("thesis-zh-generated.docx"));
    if (thesis.isEmpty()) GTEST_SKIP() << "corpus not available";
    QTemporaryDir dir;
    QStringList files;
    for (int i = 1; i <= 30; ++i) {
        files << dir.filePath(QStringLiteral("t%1.docx").arg(i));
        ASSERT_TRUE(QFile::copy(thesis, files.back()));
    }
    // Held by pointer so that the test can destroy the fixture, and the window with it, in the
    // middle of the run.
    auto f = std::make_unique<WindowFixture>();
    f->window->show();
    f->drop_files(files);
    QTest::mouseClick(f->window->btn_execute, Qt::LeftButton);
    // Waits until the bar has left 0, so that the window is closed on a run that is under way.
    ASSERT_TRUE(WindowFixture::wait_until([&] { return f->window->progress_bar->value() >= 1; }, 120000));
    f->window->close();
    f.reset();  // the thread ends at the next step of the file in progress; nothing is left half-written
    const QStringList outputs = QDir(dir.path()).entryList({QStringLiteral("*_formatted.docx")}, QDir::Files);
    EXPECT_GE(outputs.size(), 1);
    // Fewer outputs than the 30 sources shows that closing cut the run short; a completed run
    // would prove nothing about stopping.
    EXPECT_LT(outputs.size(), 30);
    // Reading the saved files again is the check for half-written output: a document broken off in
    // the middle would not open.
    for (const QString& output : outputs) EXPECT_NE(docx::Document::open(dir.filePath(output)), nullptr) << output.toStdString();
}

// ---- The summary of a long run ---------------------------------------------------------------

TEST(RunSummary, ALongSummaryScrollsInsideABoxThatFitsTheScreen) {
    QStringList lines;
    // arg fills both places marked %1, so a line names a source and its output with the same
    // number. 117 lines are far more than 400 px can hold.
    for (int i = 1; i <= 117; ++i) lines << QStringLiteral("✅ 论文%1.docx → 论文%1_formatted.docx").arg(i);
    const QString text = QStringLiteral("<b>处理完成！</b><br><br>") + lines.join(QStringLiteral("<br>"));
    QMessageBox box(QMessageBox::Information, QStringLiteral("处理完成"), text, QMessageBox::NoButton);
    box.setTextFormat(Qt::RichText);
    QAbstractButton* close = box.addButton(QStringLiteral("关闭"), QMessageBox::AcceptRole);
    box.setEscapeButton(close);
    // Limits the text to a scrolling area. The check further down allows 400 + 160 = 560 px for
    // the whole box, the 160 being room for what surrounds the text.
    ui::make_message_text_scroll(box, 400);
    box.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(box.text(), text) << "the text itself is kept";
    EXPECT_LE(box.height(), 400 + 160) << "the box is as high as the screen allows, not as the text";
    auto* area = box.findChild<QScrollArea*>(QStringLiteral("messageTextScroll"));
    ASSERT_NE(area, nullptr);
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0) << "the rest of the text is reached by scrolling";
    EXPECT_TRUE(close->isVisible());
    // Maps the button's lower edge into the box's coordinates. An edge below the box's height
    // would mean that the button is cut off, although isVisible still says true.
    EXPECT_LE(close->mapTo(&box, QPoint(0, close->height())).y(), box.height());
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_FALSE(box.isVisible()) << "Esc closes the box";
    // Esc has to count as a press of 关闭, so that code asking for clickedButton gets the same
    // answer either way.
    EXPECT_EQ(box.clickedButton(), close);
}

// The summary box keeps its size rules in both themes: the dark look is put on after
// the box is shown, and the box must grow with it, its three buttons inside it.
class RunSummaryThemed : public testsupport::ThemedTest {};

TEST_F(RunSummaryThemed, TheButtonsStayInsideTheBoxInBothThemes) {
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        SCOPED_TRACE(theme.toStdString());
        // Folder and window are made anew for each theme, so the second round does not start from
        // outputs or styling of the first.
        QTemporaryDir dir;
        WindowFixture f;
        app::MainWindow& w = *f.window;
        w._set_theme_mode(theme);
        w.resize(1366, 768);
        w.show();
        f.drop_files({write_doc(dir, QStringLiteral("a.docx")), write_doc(dir, QStringLiteral("b.docx"))});
        QSize box_size;
        QStringList outside;
        QStringList seen;
        f.answer = [&](QMessageBox& box) -> QAbstractButton* {
            if (QAbstractButton* yes = box.button(QMessageBox::Yes)) return yes;
            // Boxes with another title, an error box for instance, are passed over. The empty
            // lists and sizes then make the checks after the run fail, since seen is filled from
            // the summary alone.
            if (box.windowTitle() != QStringLiteral("处理完成")) return nullptr;
            box.show();
            // Showing, styling and laying out can each post further events, so a single round
            // could measure a size that is still about to change.
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            box_size = box.size();
            if (!qEnvironmentVariableIsEmpty("FENMARQ_SCREENSHOT_DIR"))
                box.grab().save(qEnvironmentVariable("FENMARQ_SCREENSHOT_DIR") + QStringLiteral("/summary-%1.png").arg(theme));
            for (QAbstractButton* button : box.buttons()) {
                seen << button->text();
                // A button's own position is relative to its parent widget. Mapping its corner
                // into the box puts it in the same coordinates as box.rect().
                const QRect in_box(button->mapTo(&box, QPoint(0, 0)), button->size());
                if (!button->isVisible() || !box.rect().contains(in_box) || button->height() < 20)
                    outside << button->text();
            }
            box.hide();
            return nullptr;
        };
        f.run_batch();
        // Sorted because the platform decides the order of the buttons; the expected list is
        // written in sorted order. The comparison also proves that the callback saw the summary.
        seen.sort();
        EXPECT_EQ(seen, (QStringList{QStringLiteral("关闭"), QStringLiteral("打开备份文件夹"), QStringLiteral("打开文件"),
                                     QStringLiteral("文件所在位置")}));
        EXPECT_TRUE(outside.isEmpty()) << outside.join('|').toStdString() << " box " << box_size.width() << "x"
                                       << box_size.height();
        EXPECT_GE(box_size.height(), 150) << "the summary's lines and the buttons both show";
    }
}

// ---- Documents named on the command line ----------------------------------------------------

TEST(CommandLine, FilesAndFoldersGivenAtStartAreListed) {
    QTemporaryDir dir;
    const QString a = write_doc(dir, QStringLiteral("a.docx"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("章节")));
    const QString b = testsupport::write_docx(dir, QStringLiteral("章节/b.docx"), apptest::para(QStringLiteral("正文")));
    const QString dashed = testsupport::write_docx(dir, QStringLiteral("-draft.docx"), apptest::para(QStringLiteral("正文")));
    WindowFixture f;
    app::MainWindow& w = *f.window;
    // Options are not paths; a file manager's file:// address is; "--" ends the options.
    const QString old_cwd = QDir::currentPath();
    // The relative paths 章节 and -draft.docx have to resolve inside the temporary folder. The old
    // directory is put back before the next assertion, so a failure cannot leave later tests in a
    // folder that is gone.
    QDir::setCurrent(dir.path());
    // Five arguments give three files: --reverse is skipped as an option, the address becomes
    // a.docx, the folder brings in b.docx, and after "--" the leading dash of -draft.docx no
    // longer makes it an option.
    w.open_paths({QStringLiteral("--reverse"), QUrl::fromLocalFile(a).toString(), QStringLiteral("章节"),
                  QStringLiteral("--"), QStringLiteral("-draft.docx")});
    QDir::setCurrent(old_cwd);
    const QStringList listed = w.file_area->get_files();
    EXPECT_EQ(listed.size(), 3) << listed.join('|').toStdString();
    EXPECT_TRUE(listed.contains(QFileInfo(a).absoluteFilePath()));
    EXPECT_TRUE(listed.contains(QFileInfo(b).absoluteFilePath()));
    EXPECT_TRUE(listed.contains(QFileInfo(dashed).absoluteFilePath()));
    EXPECT_TRUE(w.btn_execute->isEnabled()) << "the page is ready to run";

    // An empty list adds nothing and does not clear what is already listed.
    w.open_paths({});
    EXPECT_EQ(w.file_area->get_files().size(), 3);
}

TEST(FileProcessingPage, ALongOutputFolderIsShortenedInTheMiddle) {
    QTemporaryDir out;
    const QString folder = out.filePath(QStringLiteral("一个非常非常长的输出文件夹名字用来检查路径显示是否会被截断/第二层也很长的文件夹/终稿"));
    ASSERT_TRUE(QDir().mkpath(folder));
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.resize(1100, 700);
    w.show();
    // Handles the pending layout first, so that the label has its real width when the path is
    // fitted into it.
    QCoreApplication::processEvents();
    f.directory_answer = folder;
    QTest::mouseClick(w.btn_output_dir, Qt::LeftButton);
    // The full path is kept for the run and for the tool tip; the shortening concerns the label's
    // text alone.
    EXPECT_EQ(w.output_dir, folder);
    const QString shown = w.label_output_dir->text();
    // U+2026 is the ellipsis. Together with an ending that is still intact it shows that the end
    // of the path was spared.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("终稿"))) << "the folder's own name stays readable";
    EXPECT_LE(w.label_output_dir->fontMetrics().horizontalAdvance(shown), w.label_output_dir->width());
    EXPECT_EQ(w.label_output_dir->toolTip(), QDir::toNativeSeparators(folder));
}

// ---- Document kinds and official documents ----------------------------------------------------

namespace {

// A notice with an issue number, a title, an addressee, a signature and a date.
QString write_notice(const QTemporaryDir& dir, const QString& name) {
    // The tests below count on this text being recognised as 公文, so leaving out or rewording a
    // paragraph can change their outcome.
    return testsupport::write_docx(
        dir, name,
        para(QStringLiteral("某市教育局〔2024〕5号")) + para(QStringLiteral("关于开展校园安全检查的通知")) +
            para(QStringLiteral("各区教育局：")) +
            para(QStringLiteral("为切实做好校园安全工作，现就开展安全检查有关事项通知如下。")) +
            para(QStringLiteral("某市教育局")) + para(QStringLiteral("2024年3月1日")));
}

// In this table column 2 holds a file's outcome and column 3 its kind, with the explanation as the
// cell's tool tip.
QTableWidget* file_table(const app::MainWindow& w) {
    return w.file_area->findChild<QTableWidget*>(QStringLiteral("fileList"));
}

}  // namespace

// Runs the same file once per choice and compares the job the worker was given with what the page
// showed, then does the same for the official panel's settings and its switch.
TEST(DocumentKind, TheKindChoiceAndTheOfficialSettingsReachTheRunsJob) {
    QTemporaryDir dir;
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    const QString file = write_doc(dir, QStringLiteral("a.docx"));
    f.drop_files({file});
    f.answer = [](QMessageBox& box) -> QAbstractButton* {
        return box.button(QMessageBox::Yes) ? box.button(QMessageBox::Yes) : button_text(box, QStringLiteral("关闭"));
    };
    auto* combo = f.child<ui::StyledComboBox>(QStringLiteral("documentKindCombo"));
    ASSERT_EQ(combo, w.document_kind_combo);
    EXPECT_EQ(combo->accessibleName(), QStringLiteral("文档类型"));
    EXPECT_EQ(combo->toolTip(), QStringLiteral("自动识别：按文档内容判断每个文件是论文、报告还是公文"));

    struct Case {
        const char* item;
        std::optional<core::DocumentKind> kind;
    };
    // nullopt stands for no imposed kind, so the file's content decides. It comes last, which also
    // shows that a kind chosen earlier does not linger.
    const Case cases[] = {
        {"论文", core::DocumentKind::THESIS},
        {"报告", core::DocumentKind::REPORT},
        {"公文", core::DocumentKind::OFFICIAL},
        {"自动识别", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString item = QString::fromUtf8(c.item);
        // findText gives -1 for an unknown name, which would leave the list without a current
        // item; the check that follows catches that.
        combo->setCurrentIndex(combo->findText(item));
        ASSERT_EQ(combo->currentText(), item);
        f.run_batch();
        ASSERT_NE(w.worker, nullptr);
        // The worker outlives its run, so the job can still be read here.
        EXPECT_EQ(w.worker->job().kind, c.kind) << c.item;
        ASSERT_EQ(w.results.size(), 1);
        ASSERT_TRUE(w.results[0].success) << w.results[0].error.toStdString();
        // The list shows what the file was formatted as, and how that was decided.
        const QTableWidgetItem* kind_cell = file_table(w)->item(0, 3);
        EXPECT_EQ(kind_cell->text(), core::kind_label(w.results[0].kind)) << c.item;
        // A chosen kind must appear in the cell under the item's own name. 自动识别 is not a kind, so
        // in that case the cell is compared with the result's kind alone.
        if (c.kind) {
            EXPECT_EQ(kind_cell->text(), item);
            EXPECT_TRUE(kind_cell->toolTip().startsWith(QStringLiteral("按所选文档类型处理为") + item))
                << kind_cell->toolTip().toStdString();
        } else {
            EXPECT_TRUE(kind_cell->toolTip().startsWith(QStringLiteral("自动识别为"))) << kind_cell->toolTip().toStdString();
        }
    }

    // The module switch and the panel's record go with the job.
    EXPECT_TRUE(w.worker->job().apply_official);
    // A panel nobody has touched must hand over the default record.
    EXPECT_EQ(w.worker->job().official_config, core::OfficialConfig{});
    w.format_tabs->setCurrentWidget(w.official_settings);
    w.official_settings->date_right_indent_spin->setValue(3);
    w.official_settings->page_number_check->setChecked(false);
    QTest::mouseClick(w.official_settings->apply_button, Qt::LeftButton);
    EXPECT_EQ(w.label_status->text(), QStringLiteral("公文格式设置已应用，点击“开始处理”后用于识别为公文的文档。"));
    f.run_batch();
    // A default record with the same two fields changed as on the panel, so the comparison also
    // fails when any other setting has moved.
    core::OfficialConfig expected;
    expected.date_right_indent_chars = 3;
    expected.page_number.enabled = false;
    EXPECT_EQ(w.worker->job().official_config, expected);

    // Box to panel first, then the panel's own switch back to the box, with a run in between to
    // show that the job follows.
    click_check(w.chk_official);
    EXPECT_FALSE(w.official_settings->is_enabled()) << "the panel follows its box";
    f.run_batch();
    EXPECT_FALSE(w.worker->job().apply_official);
    click_check(w.official_settings->enable_check);
    EXPECT_TRUE(w.chk_official->isChecked()) << "the box follows the panel's switch";
}

TEST(DocumentKind, APageThatDoesNotFitStopsTheRunBeforeAnythingIsWritten) {
    QTemporaryDir dir;
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    const QString file = write_notice(dir, QStringLiteral("通知.docx"));
    f.drop_files({file});
    // With 90 at the top, margin and text area together are higher than the page, which is what
    // the refusal says.
    w.official_settings->top_margin_spin->setValue(90);
    f.answer = [](QMessageBox& box) -> QAbstractButton* {
        // The refusal offers Ok and not 关闭, so that is the button to fall back on.
        return box.button(QMessageBox::Yes) ? box.button(QMessageBox::Yes) : box.button(QMessageBox::Ok);
    };
    QTest::mouseClick(w.btn_execute, Qt::LeftButton);
    const auto refused = f.boxes_titled(QStringLiteral("公文格式设置有误"));
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_TRUE(refused[0].text.contains(QStringLiteral("天头与版心高度之和超过"))) << refused[0].text.toStdString();
    EXPECT_EQ(w.worker, nullptr);
    EXPECT_FALSE(w.is_processing());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("通知_formatted.docx"))));

    // With the official step off the setting does not matter.
    click_check(w.chk_official);
    f.run_batch();
    ASSERT_EQ(w.results.size(), 1);
    EXPECT_TRUE(w.results[0].success) << w.results[0].error.toStdString();
}

TEST(DocumentKind, ThePreviewShowsEachFilesKindAndTheListKeepsIt) {
    QTemporaryDir dir;
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    const QStringList files = {write_notice(dir, QStringLiteral("通知.docx")), write_doc(dir, QStringLiteral("b.docx"))};
    f.drop_files(files);

    // Declared outside the callback so that the text can be compared after the dialog has closed;
    // both previews fill it in turn.
    QString kind_line;
    f.on_dialog = [&](QDialog& dialog) {
        auto* preview = qobject_cast<ui::PreviewDialog*>(&dialog);
        ASSERT_NE(preview, nullptr);
        kind_line = preview->kind_text();
        bool shown = false;
        // kind_text could be right without being on screen, so one of the dialog's labels must
        // carry the same text.
        for (QLabel* label : preview->findChildren<QLabel*>()) shown = shown || label->text() == kind_line;
        EXPECT_TRUE(shown) << "the kind line is on the dialog";
    };
    QTest::mouseClick(w.btn_preview, Qt::LeftButton);
    EXPECT_TRUE(kind_line.startsWith(QStringLiteral("文档类型：通知.docx 公文；b.docx "))) << kind_line.toStdString();
    EXPECT_EQ(file_table(w)->item(0, 3)->text(), QStringLiteral("公文"));
    EXPECT_EQ(file_table(w)->item(0, 3)->toolTip(), QStringLiteral("自动识别为公文"));
    // The kind of b.docx is left open on purpose in these checks; it just must not be taken for an
    // official document.
    EXPECT_NE(file_table(w)->item(1, 3)->text(), QStringLiteral("公文"));

    // A chosen kind is what the files will be formatted as; the preview names both.
    w.document_kind_combo->setCurrentIndex(w.document_kind_combo->findText(QStringLiteral("报告")));
    QTest::mouseClick(w.btn_preview, Qt::LeftButton);
    EXPECT_TRUE(kind_line.startsWith(QStringLiteral("文档类型：通知.docx 报告（识别为公文，按所选类型处理）")))
        << kind_line.toStdString();
    EXPECT_EQ(file_table(w)->item(0, 3)->text(), QStringLiteral("报告"));
    // With a kind chosen, the recognised one survives in the brackets, so the user can see that
    // the two disagree.
    EXPECT_EQ(file_table(w)->item(0, 3)->toolTip(), QStringLiteral("按所选文档类型处理为报告（自动识别为公文）"));
}

TEST(DocumentKind, TheSummaryCountsWhereOfficialDocumentsDepartFromTheLayout) {
    QTemporaryDir dir;
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    // 函.docx holds the same text as the notice and differs in name, which gives two official files
    // with a different one between them.
    const QStringList files = {write_notice(dir, QStringLiteral("通知.docx")), write_doc(dir, QStringLiteral("论文.docx")),
                               write_notice(dir, QStringLiteral("函.docx"))};
    f.drop_files(files);
    f.answer = [](QMessageBox& box) -> QAbstractButton* {
        return box.button(QMessageBox::Yes) ? box.button(QMessageBox::Yes) : button_text(box, QStringLiteral("关闭"));
    };
    f.run_batch();
    ASSERT_EQ(w.results.size(), 3);
    EXPECT_EQ(w.results[0].kind, core::DocumentKind::OFFICIAL);

    // The summary of results as the official step reports them: three findings in the
    // notice, none in the letter, whose texts are among the notices.
    QList<core::ProcessResult> reported = w.results;
    // The run was real, but its findings are replaced with fixed ones, so that the summary's
    // counts do not depend on what the checker finds in the sample text.
    reported[0].finding_count = 3;
    reported[0].notices = {QStringLiteral("正文字号为小四，已改为三号"), QStringLiteral("缺少成文日期"),
                           QStringLiteral("发文字号年份使用了[]，已改为〔〕")};
    reported[2].kind = core::DocumentKind::OFFICIAL;
    reported[2].finding_count = 0;
    reported[2].notices.clear();
    // Sends results through the worker's finished signal, so the window builds its summary as
    // after a run without running again. Boxes are emptied first to leave just this summary. The
    // lambda returns a value, where a fatal ASSERT cannot be used, so a missing box is noted by
    // EXPECT and gives an empty text.
    const auto summary_of = [&](const QList<core::ProcessResult>& results) {
        f.boxes.clear();
        emit w.worker->finished(results);
        const auto done = f.boxes_titled(QStringLiteral("处理完成"));
        EXPECT_EQ(done.size(), 1u);
        return done.empty() ? QString() : done[0].text;
    };
    const QString summary = summary_of(reported);
    // Two official files with 3 and 0 findings add up to 3.
    EXPECT_TRUE(summary.contains(QStringLiteral("公文：2 个文件，公文格式检查：3 处不合规范<br>"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("✅ 通知.docx → 通知_formatted.docx<br>📋 公文格式检查：3 处不合规范")))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("<br>⚠️ 发文字号年份使用了[]，已改为〔〕")));
    // A file without findings gets a line that says so, which tells it apart from a file that was
    // not checked.
    EXPECT_TRUE(summary.contains(QStringLiteral("✅ 函.docx → 函_formatted.docx<br>📋 公文格式检查：未发现不合规范之处")))
        << summary.toStdString();
    EXPECT_EQ(summary.count(QStringLiteral("📋")), 2) << "the thesis has no official check line";

    // Without the official step there is nothing to report.
    click_check(w.chk_official);
    // The same results go in again with their findings still set, so the lines can disappear only
    // because the switch is off.
    const QString without = summary_of(reported);
    EXPECT_FALSE(without.contains(QStringLiteral("公文格式检查"))) << without.toStdString();
}

TEST(DocumentKind, ImportedFilesGetTheirKindInTheBackgroundUnlessARunGaveIt) {
    QTemporaryDir dir;
    WindowFixture f;
    app::MainWindow& w = *f.window;
    w.show();
    const QStringList files = {write_notice(dir, QStringLiteral("通知.docx")), write_doc(dir, QStringLiteral("b.docx"))};
    f.drop_files(files);
    // Neither a preview nor a run is started: the kinds arrive by themselves some time after the
    // drop, so both cells are polled.
    ASSERT_TRUE(WindowFixture::wait_until(
        [&] { return !file_table(w)->item(0, 3)->text().isEmpty() && !file_table(w)->item(1, 3)->text().isEmpty(); },
        60000))
        << "the kinds were not read";
    EXPECT_EQ(file_table(w)->item(0, 3)->text(), QStringLiteral("公文"));
    EXPECT_EQ(file_table(w)->item(0, 3)->toolTip(), QStringLiteral("自动识别为公文"));
    EXPECT_NE(file_table(w)->item(1, 3)->text(), QStringLiteral("公文"));

    // What a run formatted a file as stays, whatever a later reading says.
    f.answer = [](QMessageBox& box) -> QAbstractButton* {
        return box.button(QMessageBox::Yes) ? box.button(QMessageBox::Yes) : button_text(box, QStringLiteral("关闭"));
    };
    w.document_kind_combo->setCurrentIndex(w.document_kind_combo->findText(QStringLiteral("报告")));
    f.run_batch();
    EXPECT_EQ(file_table(w)->item(0, 3)->text(), QStringLiteral("报告"));
    // Reads the files again. The notice was recognised as 公文 before, so a reading that overwrote
    // the cell would replace the run's 报告.
    w.kind_reader->enqueue(files);
    // Both conditions are needed: with an empty queue alone, the last file could still be in the
    // reader's hands.
    ASSERT_TRUE(WindowFixture::wait_until([&] { return w.kind_reader->pending().isEmpty() && w.kind_reader->isFinished(); },
                                          60000));
    // What a thread reports reaches the window as queued events. They are handled here, so that a
    // wrong overwrite would have happened before the cell is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(file_table(w)->item(0, 3)->text(), QStringLiteral("报告"));
    EXPECT_EQ(file_table(w)->item(0, 3)->toolTip(), QStringLiteral("按所选文档类型处理为报告"));
}
