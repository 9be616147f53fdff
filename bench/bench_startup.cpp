// Start-up of the window: processor time from process start to the first frame of the
// main window, nothing loaded. Run without arguments it starts itself REPEAT times (the
// first run warms the disk cache and is not counted) and prints the medians; with
// --once it measures one start and prints "cpu_ms wall_ms".
//
//   QT_QPA_PLATFORM=offscreen build-release/bench/bench_startup [--repeat N]
//   build-release/bench/bench_startup --once [FOLDER]   (one start, FOLDER listed as at "fenmarq FOLDER")
#include "app/main_window.h"
#include "app/startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTimer>
#include <QTranslator>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double process_cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Wall time since the process started, from the boot-time clock and the process's start tick.
double process_wall_ms() {
    FILE* stat = std::fopen("/proc/self/stat", "r");
    if (!stat) return 0;
    char buffer[2048] = {};
    const size_t length = std::fread(buffer, 1, sizeof buffer - 1, stat);
    std::fclose(stat);
    buffer[length] = '\0';
    const char* after_name = std::strrchr(buffer, ')');
    if (!after_name) return 0;
    // Field 22 (starttime) counted from the state field (3).
    unsigned long long start_ticks = 0;
    const char* cursor = after_name + 2;
    for (int field = 3; field < 22 && cursor; ++field) {
        cursor = std::strchr(cursor, ' ');
        if (cursor) ++cursor;
    }
    if (!cursor || std::sscanf(cursor, "%llu", &start_ticks) != 1) return 0;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (now.tv_sec + now.tv_nsec / 1e9) * 1e3 - start_ticks * 1e3 / sysconf(_SC_CLK_TCK);
}

// Notes the first paint of the window and ends the event loop once that frame is done.
class FirstFrame : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, [] {
                std::printf("%.1f %.1f\n", process_cpu_ms(), process_wall_ms());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};

int measure_once(int argc, char* argv[], const QStringList& paths) {
    QApplication application(argc, argv);
    QTranslator qt_texts;
    const QString resources = app::prepare_application(application, qt_texts, QStringLiteral(FENMARQ_RESOURCES));
    app::MainWindow window(resources);
    FirstFrame first_frame;
    window.installEventFilter(&first_frame);
    window.showMaximized();
    if (!paths.isEmpty()) QTimer::singleShot(0, &window, [&window, paths] { window.open_paths(paths); });
    return application.exec();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc >= 2 && std::strcmp(argv[1], "--once") == 0) {
        QStringList paths;
        for (int i = 2; i < argc; ++i) paths << QString::fromLocal8Bit(argv[i]);
        int qt_argc = 1;
        return measure_once(qt_argc, argv, paths);
    }
    int repeat = 9;
    if (argc >= 3 && std::strcmp(argv[1], "--repeat") == 0) repeat = std::max(1, std::atoi(argv[2]));

    QCoreApplication application(argc, argv);
    std::vector<double> cpu, wall;
    for (int run = 0; run <= repeat; ++run) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--once")});
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            std::fprintf(stderr, "start %d failed: %s\n", run, child.readAllStandardError().constData());
            return 1;
        }
        double cpu_ms = 0, wall_ms = 0;
        if (std::sscanf(child.readAllStandardOutput().constData(), "%lf %lf", &cpu_ms, &wall_ms) != 2) return 1;
        if (run == 0) continue;  // warms the disk cache
        cpu.push_back(cpu_ms);
        wall.push_back(wall_ms);
    }
    std::printf("start-up to first frame, median of %d: %.0f ms CPU, %.0f ms wall (min CPU %.0f, max %.0f)\n",
                repeat, median(cpu), median(wall), *std::min_element(cpu.begin(), cpu.end()),
                *std::max_element(cpu.begin(), cpu.end()));
    return 0;
}
