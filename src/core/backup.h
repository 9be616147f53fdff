// Backups made before a run touches a file: a copy under the file's own name in a
// folder ".backup_yyyyMMdd_HHmmss" (local time) beside it. Copies made within the same
// second share the folder; a later copy of the same file replaces the earlier one.
#pragma once

#include <QString>
#include <optional>

namespace core {

class BackupManager {
public:
    static const QString BACKUP_DIR_PREFIX;  // ".backup_"

    // Copies `path` into its backup folder, keeping its modification time and
    // permission bits, and returns the copy's path; nullopt when the source does not
    // exist or the copy could not be made. Never throws.
    static std::optional<QString> create_backup(const QString& path);
};

}  // namespace core
