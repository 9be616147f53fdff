// Fenmarq: batch formatting of Chinese Word documents.
#include "app/main_window.h"
#include "core/memory.h"
#include "ui/style.h"
#include "ui/theme.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#if defined(Q_OS_MACOS)
#include <mach-o/dyld.h>

#include <filesystem>
#include <string>

namespace {

// The Qt platform plug-ins shipped with the application: beside the program first, then
// in its "Resources" folder. Runs before any Qt object exists.
void use_bundled_platform_plugins() {
    char buffer[4096];
    uint32_t size = sizeof buffer;
    if (_NSGetExecutablePath(buffer, &size) != 0) return;
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::canonical(buffer, error).parent_path();
    if (error) return;
    for (const auto& candidate : {folder / "plugins" / "platforms", folder / "Resources" / "plugins" / "platforms"}) {
        if (std::filesystem::is_directory(candidate, error)) {
            qputenv("QT_QPA_PLATFORM_PLUGIN_PATH", QByteArray::fromStdString(candidate.string()));
            return;
        }
    }
}

}  // namespace
#endif

int main(int argc, char* argv[]) {
#if defined(Q_OS_MACOS)
    use_bundled_platform_plugins();
#endif
    core::tune_memory_for_batches();
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Fenmarq"));
    QApplication::setApplicationDisplayName(app::MainWindow::APP_NAME);
    QApplication::setOrganizationName(QStringLiteral("Brisvale"));

    // Qt's own texts (standard buttons, dialogs) in Chinese, when the translation is installed.
    QTranslator qt_texts;
    if (qt_texts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_texts);

    ui::capture_system_palette(&app);

    const QString resource_dir = ui::default_resource_dir();
    const QString icon_path = resource_dir + QStringLiteral("/app-icon.png");
    if (QFileInfo::exists(icon_path)) QApplication::setWindowIcon(QIcon(icon_path));

    const QString theme = ui::get_saved_theme();
    // The application-wide sheet stays the light one; the dark look is made per window.
    ui::apply_application_theme(&app, QStringLiteral("light"), ui::get_stylesheet(resource_dir, QStringLiteral("light")));
    app.setProperty(ui::THEME_PROPERTY, theme);

    app::MainWindow window(resource_dir);
    window.showMaximized();
    // "fenmarq FILE… | FOLDER…" (and files dropped on the desktop entry) start with
    // those documents listed.
    window.open_paths(QApplication::arguments().mid(1));
    return app.exec();
}
