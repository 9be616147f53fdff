#include "app/worker.h"

#include "core/memory.h"

#include <QDateTime>
#include <QFileInfo>

namespace app {

namespace {

// One backup folder beside each folder of sources for the whole run, named by the time
// the run was set up.
FormatJob _named_backups(FormatJob job) {
    if (!job.backup_time.isValid()) job.backup_time = QDateTime::currentDateTime();
    return job;
}

}  // namespace

FormatWorker::FormatWorker(QStringList file_paths, FormatJob job, QObject* parent)
    : QThread(parent), file_paths_(std::move(file_paths)), job_(_named_backups(std::move(job))) {
    qRegisterMetaType<core::ProcessResult>();
    qRegisterMetaType<QList<core::ProcessResult>>();
}

ProcessResult FormatWorker::_process_single(const QString& path, int current) {
    core::RunObserver observer;
    observer.stop = &stop_requested_;
    observer.step_started = [this, current](const core::StepStart& step) {
        emit step_started(current, step.index, step.count, step.key, step.label);
    };
    ProcessResult result = core::process_single(path, job_, {}, &observer);
    if (!result.success && !result.cancelled)
        emit error_occurred(QFileInfo(path).fileName() + QStringLiteral("：") +
                            (result.reason.isEmpty() ? result.error : result.reason));
    return result;
}

void FormatWorker::run() {
    QList<ProcessResult> results;
    const int total = static_cast<int>(file_paths_.size());
    for (int i = 0; i < total; ++i) {
        // A stop request takes effect between files, and between the steps of a file.
        if (stop_requested_.load()) break;
        const QString& path = file_paths_[i];
        const QString name = QFileInfo(path).fileName();
        emit progress(i + 1, total, name);
        ProcessResult result = _process_single(path, i + 1);
        results.append(result);
        QVariantMap info{{QStringLiteral("file"), name},
                         {QStringLiteral("success"), result.success},
                         {QStringLiteral("error"), result.error},
                         {QStringLiteral("reason"), result.reason.isEmpty() ? result.error : result.reason}};
        if (result.cancelled) info.insert(QStringLiteral("cancelled"), true);
        // A file that failed was formatted as nothing.
        if (result.success) info.insert(QStringLiteral("kind"), core::kind_key(result.kind));
        emit file_done(info);
    }
    // The window goes on running: what the documents held goes back to the system.
    core::release_unused_memory();
    emit finished(results);
}

}  // namespace app
