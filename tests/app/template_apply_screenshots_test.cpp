// The template workspace as the user sees it in the window, in the light and the dark
// theme, at a common laptop size and at the window's minimum size.
//
// Set FENMARQ_SCREENSHOT_DIR to keep the pictures; without it the test is skipped.
#include "app/main_window.h"
#include "support/test_support.h"
#include "ui/style.h"
#include "ui/template_apply.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(TemplateApplyPage, Screenshots) {
    const QString out = qEnvironmentVariable("FENMARQ_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "FENMARQ_SCREENSHOT_DIR not set";
    const QString tpl = testsupport::corpus_file(QStringLiteral("thesis-template-zh.docx"));
    QTemporaryDir settings;
    ui::set_theme_settings_file(settings.filePath("s.ini"));
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        app::MainWindow window(QStringLiteral(FENMARQ_SOURCE_DIR "/resources"));
        auto* page = window.findChild<ui::TemplateApplyPage*>();
        ASSERT_NE(page, nullptr);
        page->exec_dialog = [](QDialog&) { return 0; };
        if (!tpl.isEmpty()) page->load_template_file(tpl);
        for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
            if (b->text() == QStringLiteral("模板设置")) b->click();
        EXPECT_EQ(window.findChild<QStackedWidget*>("workspaceStack")->currentWidget(), page);
        const QString resources = QStringLiteral(FENMARQ_SOURCE_DIR "/resources");
        ui::apply_application_theme(qApp, theme, ui::get_stylesheet(resources, QStringLiteral("light")));
        ui::apply_runtime_theme(qApp, &window, theme, false);
        for (const QSize size : {QSize(1366, 768), window.minimumSize()}) {
            window.resize(size);
            window.show();
            QTest::qWait(200);
            window.grab().save(QDir(out).filePath(QStringLiteral("template-%1-%2x%3.png").arg(theme).arg(size.width()).arg(size.height())));
        }
    }
}
