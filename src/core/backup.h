// Backups made before a run touches a file: a copy under the file's own name in a
// folder ".backup_yyyyMMdd_HHmmss" (local time) beside it. A run names its folder by the
// time it started, so that all its copies beside one folder of sources share one backup
// folder however long it runs; copies made within the same second share the folder too.
// A later copy of the same file replaces the earlier one.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace core {

class BackupManager {
public:
    static const QString BACKUP_DIR_PREFIX;  // ".backup_"

    // Copies `path` into its backup folder, keeping its modification time and
    // permission bits, and returns the copy's path; nullopt when the source does not
    // exist or the copy could not be made. Never throws.
    // `run_started` names the folder (the time the run began); when not valid, the
    // current time does.
    static std::optional<QString> create_backup(const QString& path, const QDateTime& run_started = {});
    // Why a file that is to be saved over is not: its backup could not be made.
    static QString no_backup_message(const QString& path);
};

}  // namespace core
