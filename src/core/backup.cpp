#include "core/backup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace core {

const QString BackupManager::BACKUP_DIR_PREFIX = QStringLiteral(".backup_");

namespace {

bool _copy_bytes(QFile& in, QFile& out) {
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) return out.flush();
        if (out.write(buffer, n) != n) return false;
    }
}

// Removes an earlier copy so that a new one can take its name; a read-only copy is
// made writable first (Windows refuses to delete it otherwise). Links are removed,
// never followed.
bool _make_room(const QString& path) {
    const QFileInfo existing(path);
    if (!existing.exists() && !existing.isSymLink()) return true;
    if (!existing.isSymLink() && !existing.isWritable())
        QFile::setPermissions(path, existing.permissions() | QFile::WriteOwner | QFile::WriteUser);
    return QFile::remove(path);
}

}  // namespace

std::optional<QString> BackupManager::create_backup(const QString& path, const QDateTime& run_started) {
    const QFileInfo source(path);
    if (!source.exists()) return std::nullopt;
    // Opening the source first means a folder or an unreadable file leaves no empty
    // backup folder behind.
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;

    const QDateTime when = run_started.isValid() ? run_started : QDateTime::currentDateTime();
    const QString stamp = when.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const QString folder = source.dir().filePath(BACKUP_DIR_PREFIX + stamp);
    // A folder made here and left empty by a failed copy is removed again (only when
    // empty: a copy of another file made in the same second keeps it).
    const bool made_here = !QFileInfo::exists(folder);
    const auto fail = [&]() -> std::optional<QString> {
        if (made_here) QDir().rmdir(folder);
        return std::nullopt;
    };
    if (!QDir().mkpath(folder)) return fail();
    const QString copy_path = QDir(folder).filePath(source.fileName());
    if (!_make_room(copy_path)) return fail();

    QFile out(copy_path);
    // Another file's failed copy may have removed the folder just made: made again once.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
        !(QDir().mkpath(folder) && out.open(QIODevice::WriteOnly | QIODevice::NewOnly)))
        return fail();
    // The time is set after the last byte is flushed, so closing does not change it.
    const bool copied = _copy_bytes(in, out) &&
                        out.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
    out.close();
    if (!copied || out.error() != QFileDevice::NoError ||
        !QFile::setPermissions(copy_path, source.permissions())) {
        QFile::remove(copy_path);
        return fail();
    }
    return copy_path;
}

QString BackupManager::no_backup_message(const QString& path) {
    return QStringLiteral("无法在 %1 中备份原文件，为免丢失原稿，未覆盖保存").arg(QFileInfo(path).absolutePath());
}

}  // namespace core
