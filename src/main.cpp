// Fenmarq: batch formatting of Chinese Word documents.
#include "app/main_window.h"
#include "app/startup.h"
#include "core/memory.h"

#include <QApplication>
#include <QTimer>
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
    QTranslator qt_texts;
    const QString resource_dir = app::prepare_application(app, qt_texts);

    app::MainWindow window(resource_dir);
    window.showMaximized();
    // "fenmarq FILE… | FOLDER…" (and files dropped on the desktop entry) start with
    // those documents listed, read once the window runs: it paints meanwhile, and
    // closing it during the reading ends the program.
    const QStringList paths = QApplication::arguments().mid(1);
    if (!paths.isEmpty()) QTimer::singleShot(0, &window, [&window, paths] { window.open_paths(paths); });
    return app.exec();
}
