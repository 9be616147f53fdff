// The template workspace driven as a user would: loading templates and targets, the
// information card, readiness messages, apply twice, restart. (Pictures of the page in
// the main window are taken by the window's tests.)
#include "ui/template_apply.h"
#include "support/test_support.h"

#include <QScrollArea>
#include <QToolButton>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Drives the template page through its public widgets and load functions, with PageFixture
// supplying the temporary files, the page and a record of its message boxes. The fixture replaces
// the page's hooks for dialogs and for opening documents, so nothing waits for a user. Loading a
// template is finished when load_template_file returns, whereas formatting runs on a thread and
// reports through formatting_finished, for which click_and_wait waits. A formatting run needs a
// template and a target document, and the tests load them in that order.
const char RULES[] = "一级标题：字体=黑体；字号=三号；加粗=是；段前距=24pt\n正文：字体=宋体；字号=小四；首行缩进=2字符\n"
                     "页眉：字体=宋体；字号=小五；内容=某某大学学位论文\n";

struct PageFixture {
    // Declared before the page, so it is destroyed after it: the files still exist while the page
    // is being torn down.
    QTemporaryDir dir;
    ui::TemplateApplyPage page{nullptr, QStringLiteral(FENMARQ_SOURCE_DIR "/resources")};
    std::vector<std::pair<QString, QString>> boxes;  // title, text

    PageFixture() {
        // Stands in for running a dialog modally, which would block the test. Message boxes are
        // noted with title and text, and 0 is returned, the code of a rejected dialog.
        page.exec_dialog = [this](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d)) boxes.emplace_back(box->windowTitle(), box->text());
            return 0;
        };
        // Reports success without opening anything on the desktop.
        page.open_url = [](const QUrl&) { return true; };
    }
    // Returns the full path, so a call can be passed straight to a load function. Using a name
    // again changes the file on disk.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        testsupport::write_file(path, bytes);
        return path;
    }
    QString card_value(const QString& key) const {
        for (QLabel* l : page.information_card->findChildren<QLabel*>())
            if (l->property("templateKey").toString() == key) return l->text();
        return QStringLiteral("<none>");
    }
    // Clicks and waits for the formatting thread to report.
    bool click_and_wait(QPushButton* button) {
        // The spy is connected before the click, so a report that comes early cannot be missed.
        QSignalSpy spy(&page, &ui::TemplateApplyPage::formatting_finished);
        button->click();
        // False can mean two things: no report within 30 seconds, or a report of failure. Tests
        // that expect false therefore check the status text as well.
        if (!spy.wait(30000)) return false;
        return spy.front().front().toBool();
    }
};

}  // namespace

TEST(TemplateApplyPage, LoadingTemplatesShowsTheirValuesAndStatus) {
    PageFixture f;
    const QString rules = f.write("rules.txt", QByteArray(RULES));
    f.page.load_template_file(rules);
    EXPECT_TRUE(f.page.template_status->text().startsWith("读取完成：文件大小 "));
    EXPECT_EQ(f.page.template_status->property("status").toString(), "normal");
    EXPECT_EQ(f.page.template_path_field->text(), rules);
    // The card joins several rules into one value: 字体=黑体 and 加粗=是 for the first heading level give
    // "黑体 Bold".
    EXPECT_EQ(f.card_value("heading.1.font"), "黑体 Bold");
    EXPECT_EQ(f.card_value("header.content"), "某某大学学位论文");

    // The same file again: a notice, the data kept.
    f.page.load_template_file(rules);
    ASSERT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.boxes[0].second, "文件已导入，无需重复选择");
    EXPECT_EQ(f.page.template_status->text(), "文件已导入，无需重复选择");
    // The repeated choice replaces the status line but leaves the data that was read before.
    EXPECT_FALSE(f.page.template_data.isEmpty());

    // Changed on disk: it loads again.
    f.write("rules.txt", QByteArray("正文：字体=楷体\n"));
    f.page.load_template_file(rules);
    EXPECT_EQ(f.card_value("body.font"), "楷体");
    // The new rules say nothing about headings, so the old value must go: a template replaces the
    // one before and is not merged into it.
    EXPECT_EQ(f.card_value("heading.1.font"), "");

    // Nothing recognised: a warning and no data; a broken document: an error.
    f.page.load_template_file(f.write("empty.txt", QByteArray("没有规则\n")));
    EXPECT_EQ(f.page.template_status->text(), "当前模板未检测到可识别格式信息");
    EXPECT_EQ(f.page.template_status->property("status").toString(), "warning");
    // The file was readable but held no rules. That is a warning, not an error, yet the earlier
    // template's data is dropped all the same.
    EXPECT_TRUE(f.page.template_data.isEmpty());
    f.page.load_template_file(f.write("broken.docx", QByteArray("no zip")));
    EXPECT_EQ(f.page.template_status->text(), "模板读取失败：模板文档无法打开：不是有效的 .docx 文件（不是 ZIP 压缩包）");
    EXPECT_EQ(f.page.template_status->property("status").toString(), "error");
    // A failed read leaves no file identity behind.
    EXPECT_FALSE(f.page.template_file_identity.has_value());
}

// A template that cannot be read says why, in the status line and in a box.
TEST(TemplateApplyPage, ATemplateThatCannotBeReadSaysWhy) {
    PageFixture f;
    struct Case {
        const char* name;
        QString path;
        const char* why;
    };
    // Four different causes. The path for "gone" is never written, and the "encoding" bytes begin
    // with 0xFF, which occurs in neither UTF-8 nor GB18030.
    const Case cases[] = {
        {"damaged", f.write("坏模板.docx", QByteArray("no zip")), "模板文档无法打开：不是有效的 .docx 文件（不是 ZIP 压缩包）"},
        {"old format", f.write("模板.doc", QByteArray("x")), "不支持的模板文件格式"},
        {"gone", f.dir.filePath("不存在.txt"), "文件不存在"},
        {"encoding", f.write("乱码.txt", QByteArray("\xff\xfe\xfd\x80\x81")), "模板文本既不是 UTF-8 也不是 GB18030 编码"},
    };
    for (const Case& c : cases) {
        // One page serves all the cases, so the boxes are cleared to make the count below apply to
        // this case alone.
        f.boxes.clear();
        f.page.load_template_file(c.path);
        EXPECT_EQ(f.page.template_status->text(), QStringLiteral("模板读取失败：") + QString::fromUtf8(c.why)) << c.name;
        ASSERT_EQ(f.boxes.size(), 1u) << c.name;
        EXPECT_EQ(f.boxes[0].first, "模板读取失败");
        // The box adds the file name, without its directory, and puts the reason on a second line.
        // The status line gives only the reason.
        EXPECT_EQ(f.boxes[0].second, QStringLiteral("无法读取模板 %1：\n%2").arg(QFileInfo(c.path).fileName(),
                                                                             QString::fromUtf8(c.why)))
            << c.name;
    }
}

TEST(TemplateApplyPage, FileStatusTexts) {
    QTemporaryDir dir;
    const QString small = dir.filePath("a.txt"), large = dir.filePath("b.txt");
    // The sizes fall on exact one-decimal values: 2048 / 1024 is 2.0 KB, and 1572864 / 1048576 is
    // 1.5 MB.
    testsupport::write_file(small, QByteArray(2048, 'x'));
    testsupport::write_file(large, QByteArray(1572864, 'x'));
    EXPECT_EQ(ui::TemplateApplyPage::_file_status(small), "读取完成：文件大小 2.0 KB");
    EXPECT_EQ(ui::TemplateApplyPage::_file_status(large), "读取完成：文件大小 1.5 MB");
    // A file whose size cannot be found still gets the plain text, without a size.
    EXPECT_EQ(ui::TemplateApplyPage::_file_status(dir.filePath("none")), "读取完成");
}

TEST(TemplateApplyPage, ReadinessApplyTwiceAndRestart) {
    PageFixture f;
    // With neither file chosen, the template is asked for first. The document is only mentioned
    // once a template is there.
    f.page.apply_button->click();
    EXPECT_EQ(f.page.action_status->text(), "请先选择并成功解析模板");
    f.page.load_template_file(f.write("rules.txt", QByteArray(RULES)));
    f.page.apply_button->click();
    EXPECT_EQ(f.page.action_status->text(), "请先选择需要排版的 Word 文档");

    f.page.load_document_file(f.write("broken.docx", QByteArray("no zip")));
    // Guards the back() below, which must not be called on an empty vector.
    ASSERT_FALSE(f.boxes.empty());
    EXPECT_EQ(f.boxes.back().second, "文档已损坏或格式不受支持");
    // A document that cannot be opened is not taken over, so its path does not appear in the
    // field.
    EXPECT_TRUE(f.page.document_path_field->text().isEmpty());
    EXPECT_EQ(f.page.document_status->property("status").toString(), "error");

    const QString target = f.write("报告.docx", testsupport::make_docx(
        "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>第1章 绪论</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>正文段落，说明研究内容。</w:t></w:r></w:p>"));
    f.page.load_document_file(target);
    EXPECT_TRUE(f.page.document_status->text().startsWith("读取完成"));
    ASSERT_TRUE(f.click_and_wait(f.page.apply_button));
    EXPECT_EQ(f.page.action_status->text(), "已生成排版文档：报告_formatted.docx");
    ASSERT_TRUE(f.click_and_wait(f.page.apply_button));
    // The second run finds 报告_formatted.docx already there and writes beside it with a counter, so
    // an earlier result is not overwritten.
    EXPECT_EQ(f.page.action_status->text(), "已生成排版文档：报告_formatted_1.docx");
    EXPECT_TRUE(QFileInfo::exists(f.dir.filePath("报告_formatted_1.docx")));

    ASSERT_TRUE(f.click_and_wait(f.page.preview_button));
    EXPECT_EQ(f.page.action_status->text(), "已打开排版预览文档");
    // The preview is named after the target but goes to the system's temporary directory, not next
    // to the target as an applied result does.
    EXPECT_TRUE(QFileInfo::exists(QDir(QDir::tempPath()).filePath("报告_template_preview.docx")));

    // A desktop that cannot open the preview is said to, with where the preview lies.
    f.page.open_url = [](const QUrl&) { return false; };
    f.boxes.clear();
    // formatting_finished still reports true: it tells whether the document was made, not whether
    // the desktop could open it.
    ASSERT_TRUE(f.click_and_wait(f.page.preview_button));
    EXPECT_EQ(f.page.action_status->text(), "预览文档已生成，但系统无法打开它");
    ASSERT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.boxes[0].first, "打开失败");
    // The path is shown with the platform's own separators, so the expected text is converted in
    // the same way.
    EXPECT_TRUE(f.boxes[0].second.endsWith(QDir::toNativeSeparators(QDir(QDir::tempPath()).filePath("报告_template_preview.docx"))));

    f.page.restart_button->click();
    EXPECT_EQ(f.page.action_status->text(), "ⓘ  已清空已选文件与解析信息");
    EXPECT_TRUE(f.page.template_data.isEmpty());
    EXPECT_TRUE(f.page.template_path_field->text().isEmpty());
    EXPECT_TRUE(f.page.document_path_field->text().isEmpty());
    EXPECT_EQ(f.card_value("heading.1.font"), "");
}

TEST(TemplateApplyPage, FailedFormattingSaysSo) {
    PageFixture f;
    f.page.load_template_file(f.write("rules.txt", QByteArray(RULES)));
    const QString target = f.write("t.docx", testsupport::make_docx("<w:p><w:r><w:t>正文。</w:t></w:r></w:p>"));
    // The document must be intact at this point, because loading checks it. The damage that
    // follows is met only by the formatting run.
    f.page.load_document_file(target);
    // The document is damaged after it was chosen.
    testsupport::write_file(target, QByteArray("gone"));
    EXPECT_FALSE(f.click_and_wait(f.page.apply_button));
    // Tells a reported failure from a timeout, since click_and_wait returns false for both.
    EXPECT_EQ(f.page.action_status->text(), "文档排版失败，请检查目标文档是否可正常打开");
}

TEST(TemplateApplyPage, SaysHowManyParagraphsWereLeftAsTheyWere) {
    PageFixture f;
    f.page.load_template_file(f.write("rules.txt", QByteArray(RULES)));
    // Page breaks set the declaration, the abstract and the first chapter apart, as in a real
    // thesis.
    const QString br = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
    // A declaration before the abstract stays as it is; the status says how much did.
    const QString target = f.write("论文.docx", testsupport::make_docx(
        "<w:p><w:r><w:t>学位论文独创性声明</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>本人声明所呈交的学位论文是我个人在导师指导下进行的研究工作。</w:t></w:r></w:p>" + br +
        "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>摘要</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>本文研究了图像识别的方法。</w:t></w:r></w:p>" + br +
        "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>第1章 绪论</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>正文段落，说明研究内容。</w:t></w:r></w:p>"));
    f.page.load_document_file(target);
    ASSERT_TRUE(f.click_and_wait(f.page.apply_button));
    const QString status = f.page.action_status->text();
    // The note about untouched paragraphs follows the file name after "；". Only its start and end
    // are compared, so the test does not depend on the exact count.
    EXPECT_TRUE(status.startsWith("已生成排版文档：论文_formatted.docx；")) << status.toStdString();
    EXPECT_TRUE(status.endsWith("已保持原样")) << status.toStdString();
}

// "⌃" folds the information card's boxes away and "⌄" brings them back; a template
// loaded meanwhile keeps the card folded.
TEST(TemplateApplyPage, TheInformationCardFoldsAndUnfolds) {
    PageFixture f;
    f.page.resize(1000, 700);
    // isVisible() is true only when all parents are shown too, so the page itself has to be on
    // screen.
    f.page.show();
    const auto boxes_shown = [&] {
        return f.page.information_card->findChild<QScrollArea*>(QStringLiteral("templateInfoScroll"))->isVisible();
    };
    ASSERT_TRUE(boxes_shown());
    EXPECT_EQ(f.page.information_toggle->text(), QStringLiteral("⌃"));
    // The accessible name tells what a click will do: 收起 while the card is open, 展开 once it is
    // folded.
    EXPECT_EQ(f.page.information_toggle->accessibleName(), QStringLiteral("收起模板格式信息"));
    const int open_height = f.page.information_card->height();

    f.page.information_toggle->click();
    // Layout changes arrive as posted events, so they are processed before visibility and height
    // are looked at.
    QCoreApplication::processEvents();
    EXPECT_FALSE(boxes_shown());
    EXPECT_EQ(f.page.information_toggle->text(), QStringLiteral("⌄"));
    EXPECT_EQ(f.page.information_toggle->accessibleName(), QStringLiteral("展开模板格式信息"));
    f.page.load_template_file(f.write("rules.txt", QByteArray(RULES)));
    QCoreApplication::processEvents();
    EXPECT_FALSE(boxes_shown());
    // Checked after the template has loaded: filling in the values must not give the folded card
    // its full height back.
    EXPECT_LT(f.page.information_card->height(), open_height);

    f.page.information_toggle->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes_shown());
    // The values read while the card was folded are on it once it opens.
    EXPECT_EQ(f.card_value("heading.1.font"), "黑体 Bold");
}

// "下载排版后文档" after an apply saves the document the apply wrote, where the user
// chooses; it formats anew only when there is no such result (another template chosen).
TEST(TemplateApplyPage, ExportAfterApplySavesThatResultInsteadOfASecondCopy) {
    PageFixture f;
    QStringList proposed;
    QString answer;
    // Replaces the save dialog: it notes each path that the page proposes and returns the prepared
    // answer. An empty answer stands for cancelling.
    f.page.choose_save_path = [&](const QString& p) {
        proposed << p;
        return answer;
    };
    f.page.load_template_file(f.write("rules.txt", QByteArray(RULES)));
    f.page.load_document_file(f.write("报告.docx", testsupport::make_docx(
        "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>第1章 绪论</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>正文段落，说明研究内容。</w:t></w:r></w:p>")));
    ASSERT_TRUE(f.click_and_wait(f.page.apply_button));
    const QString result = f.dir.filePath("报告_formatted.docx");
    QFile made(result);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    // Kept for comparing later: an export of the same result must match these bytes exactly.
    const QByteArray bytes = made.readAll();

    // Accepting the proposal: the result is where it is, and no second copy is made.
    answer = QString();
    // Cancelled on purpose, just to learn the proposed path, which then serves as the answer for
    // the second click.
    f.page.export_button->click();
    ASSERT_EQ(proposed.size(), 1);
    EXPECT_EQ(QFileInfo(proposed[0]).absoluteFilePath(), QFileInfo(result).absoluteFilePath());
    answer = proposed[0];
    // Created after the apply, so it counts only formatting set off by exporting. These exports
    // are clicked directly because no formatting_finished signal is expected.
    QSignalSpy formatting(&f.page, &ui::TemplateApplyPage::formatting_finished);
    f.page.export_button->click();
    EXPECT_EQ(f.page.action_status->text(), "已导出排版文档：报告_formatted.docx");
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath("报告_formatted_1.docx")));

    // Elsewhere (no extension typed): the same document is saved there.
    ASSERT_TRUE(QDir(f.dir.path()).mkdir("导出"));
    // The answer has no extension, and the page adds .docx: 成品 is saved as 成品.docx.
    answer = f.dir.filePath("导出/成品");
    f.page.export_button->click();
    EXPECT_EQ(f.page.action_status->text(), "已导出排版文档：成品.docx");
    QFile saved(f.dir.filePath("导出/成品.docx"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), bytes);
    EXPECT_EQ(formatting.count(), 0);  // nothing was formatted again

    // Another template: the earlier result is not this template's; export formats anew.
    f.page.load_template_file(f.write("rules2.txt", QByteArray("正文：字体=楷体；字号=五号\n")));
    answer = QString();
    f.page.export_button->click();
    // With no result for this template, the proposal is a name for a new document.
    // 报告_formatted.docx is taken, so the counter gives _1.
    EXPECT_TRUE(proposed.back().endsWith("报告_formatted_1.docx")) << proposed.back().toStdString();
    answer = f.dir.filePath("新模板.docx");
    // This export has to format first, so the test waits for the thread here, unlike the exports
    // above.
    ASSERT_TRUE(f.click_and_wait(f.page.export_button));
    EXPECT_TRUE(f.page.action_status->text().startsWith("已导出排版文档：新模板.docx")) << f.page.action_status->text().toStdString();
    QFile fresh(answer);
    ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
    EXPECT_NE(fresh.readAll(), bytes);
}

// The template is read away from the interface thread; meanwhile the page says so and
// takes no clicks, and afterwards it shows what was read.
TEST(TemplateApplyPage, TemplateLoadsBesideTheInterfaceWithTheControlsHeld) {
    PageFixture f;
    // The defaults are the opposite of what is expected wherever that matters, so a loader or a
    // look at the page that never ran makes the checks fail.
    struct Seen {
        bool called = false;
        bool on_interface_thread = true;
        bool loading = false;
        QString status;
        bool any_enabled = true;
    } seen;
    f.page.template_loader = [&](const QString& path) {
        seen.called = true;
        seen.on_interface_thread = QThread::currentThread() == qApp->thread();
        // Looks at the page from the interface thread while the loading waits.
        QMetaObject::invokeMethod(
            &f.page,
            [&] {
                // Runs on the interface thread while the loader is held until it returns.
                // load_template_file must therefore go on handling events while it waits, or the
                // two threads would wait for each other forever.
                seen.loading = f.page.is_loading();
                seen.status = f.page.template_status->text();
                // Starts from false because the loop ORs the buttons together: one enabled button
                // is enough to make it true.
                seen.any_enabled = false;
                for (QPushButton* b : {f.page.template_button, f.page.document_button, f.page.apply_button,
                                       f.page.preview_button, f.page.export_button, f.page.restart_button})
                    seen.any_enabled = seen.any_enabled || b->isEnabled();
            },
            Qt::BlockingQueuedConnection);
        // After the look at the page the real loading takes place, so the card later shows values
        // from the file.
        return core::tmpl::load_template(path);
    };
    f.page.load_template_file(f.write("rules.txt", QByteArray(RULES)));
    ASSERT_TRUE(seen.called);
    EXPECT_FALSE(seen.on_interface_thread);
    EXPECT_TRUE(seen.loading);
    EXPECT_EQ(seen.status, "正在读取模板…");
    EXPECT_FALSE(seen.any_enabled);
    // Loaded: the values on the card, the status, the controls usable again.
    EXPECT_FALSE(f.page.is_loading());
    EXPECT_EQ(f.card_value("heading.1.font"), "黑体 Bold");
    EXPECT_TRUE(f.page.template_status->text().startsWith("读取完成：文件大小 "));
    for (QPushButton* b : {f.page.template_button, f.page.document_button, f.page.apply_button, f.page.restart_button})
        EXPECT_TRUE(b->isEnabled());

    // A failure on the loading thread is told as before, in Chinese.
    f.page.template_loader = [](const QString&) -> core::tmpl::TemplateData {
        // Thrown on the loading thread. The page has to carry it over to the interface thread, as
        // an exception that leaves a thread's function would end the program.
        throw core::tmpl::TemplateError(QStringLiteral("模板文档无法打开：文件已损坏"));
    };
    // The file itself is valid, so the failure can only come from the replaced loader.
    f.page.load_template_file(f.write("other.txt", QByteArray("正文：字体=楷体\n")));
    EXPECT_EQ(f.page.template_status->text(), "模板读取失败：模板文档无法打开：文件已损坏");
    EXPECT_EQ(f.page.template_status->property("status").toString(), "error");
    EXPECT_TRUE(f.page.template_data.isEmpty());
    // The controls must be released after a failure as well, or the user could not choose another
    // template.
    EXPECT_TRUE(f.page.template_button->isEnabled());
}
