// The batch-format worker: one run of the file-processing workspace on its own thread.
#pragma once

#include "core/pipeline.h"

#include <QList>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <atomic>

Q_DECLARE_METATYPE(core::ProcessResult)

namespace app {

using core::FormatJob;
using core::ProcessResult;

class FormatWorker : public QThread {
    Q_OBJECT
public:
    // The files in processing order and the run's configurations and switches, fixed
    // for the life of the worker.
    FormatWorker(QStringList file_paths, FormatJob job, QObject* parent = nullptr);

    const QStringList& file_paths() const { return file_paths_; }
    const FormatJob& job() const { return job_; }

    // Asks the run to stop before the next step of the file in progress (which is then
    // left unsaved and reported as cancelled) and before the next file; callable from
    // any thread.
    void request_stop() { stop_requested_.store(true); }
    bool stop_requested() const { return stop_requested_.load(); }

signals:
    // Before each file: position from 1, the number of files, the file's base name.
    void progress(int current, int total, const QString& file_name);
    // As each step of the file at position `current` begins: its position from 1 among
    // `step_count` steps, its key and the name the user knows it by ("题注格式").
    void step_started(int current, int step_index, int step_count, const QString& step_key,
                      const QString& step_label);
    // After each file: "file" (base name), "success" (flag), "error" (text), "reason"
    // (the failure in the user's words), for a file stopped between steps "cancelled"
    // (true; nothing saved) and, for a file that succeeded, "kind" (the key of the kind it was formatted as).
    void file_done(const QVariantMap& info);
    // Once, at the end of the run (also after a stop), with the results of the files
    // that were processed. It hides QThread's own parameterless `finished`, which
    // still fires when the thread ends (reach it as &QThread::finished).
    void finished(const QList<core::ProcessResult>& results);
    // When a file fails: base name, "：", then the failure in the user's words
    // ("没有写入权限：…"), without the error type's name. A file stopped on request is
    // not a failure and says nothing here.
    void error_occurred(const QString& message);

protected:
    void run() override;

private:
    ProcessResult _process_single(const QString& path, int current);

    const QStringList file_paths_;
    const FormatJob job_;
    std::atomic<bool> stop_requested_{false};
};

}  // namespace app
