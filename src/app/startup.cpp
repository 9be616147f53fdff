#include "app/startup.h"

#include "app/main_window.h"
#include "ui/style.h"
#include "ui/theme.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

namespace app {

QString prepare_application(QApplication& application, QTranslator& qt_texts, const QString& resources) {
    QApplication::setApplicationName(QStringLiteral("Fenmarq"));
    QApplication::setApplicationDisplayName(MainWindow::APP_NAME);
    QApplication::setOrganizationName(QStringLiteral("Brisvale"));

    // Qt's own texts (standard buttons, dialogs) in Chinese, when the translation is installed.
    if (qt_texts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_texts);

    ui::capture_system_palette(&application);

    const QString resource_dir = resources.isEmpty() ? ui::default_resource_dir() : resources;
    const QString icon_path = resource_dir + QStringLiteral("/app-icon.png");
    if (QFileInfo::exists(icon_path)) QApplication::setWindowIcon(QIcon(icon_path));

    const QString theme = ui::get_saved_theme();
    // The application-wide sheet stays the light one; the dark look is made per window.
    ui::apply_application_theme(&application, QStringLiteral("light"),
                                ui::get_stylesheet(resource_dir, QStringLiteral("light")));
    application.setProperty(ui::THEME_PROPERTY, theme);
    return resource_dir;
}

}  // namespace app
