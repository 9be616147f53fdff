#include "core/file_handler.h"

#include "docx/document.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace core {

const QSet<QString> FileHandler::SUPPORTED_EXTENSIONS{QStringLiteral(".docx")};

namespace {

const QString SEPARATOR = QStringLiteral(" → ");

// Where the extension of a file name starts (its last dot), or the name's length
// when it has no dot.
qsizetype _extension_start(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name.size() : dot;
}

// A UTF-16 unit mapped so that comparing the keys orders text by code point
// (surrogates, which stand for code points above U+FFFF, move after U+E000…U+FFFF);
// folded to lower case where the file system ignores case.
char32_t _sort_key(QChar c) {
#ifdef Q_OS_WIN
    c = c.toLower();
#endif
    const char16_t u = c.unicode();
    if (u >= 0xE000) return u - 0x800;
    if (u >= 0xD800) return u + 0x2000;
    return u;
}

bool _name_less(const QFileInfo& a, const QFileInfo& b) {
    const QString x = a.fileName(), y = b.fileName();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                        [](QChar l, QChar r) { return _sort_key(l) < _sort_key(r); });
}

bool _can_list(const QFileInfo& dir) {
#ifdef Q_OS_WIN
    return dir.isReadable();
#else
    return dir.isReadable() && dir.isExecutable();  // entries can be named and examined
#endif
}

// Appends the files below `dir`, hidden ones included, in path order compared name by
// name, which is the order of a walk that visits each folder's entries sorted by name.
// Links and junctions to folders are not followed, so a link back up cannot loop.
// Returns false, keeping what was found before, at the first folder that may not be
// listed.
bool _collect_files(const QFileInfo& dir, QStringList& files) {
    if (!_can_list(dir)) return false;
    QFileInfoList entries = QDir(dir.filePath())
                                .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                   QDir::NoDotAndDotDot,
                                               QDir::NoSort);
    std::sort(entries.begin(), entries.end(), _name_less);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            const bool link = entry.isSymLink() || entry.isJunction();
            if (!link && !_collect_files(entry, files)) return false;
        } else if (entry.isFile()) {
            files << entry.filePath();
        }
    }
    return true;
}

// A file or a folder of that name exists; a dangling link holds the name as well.
bool _name_taken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

}  // namespace

bool FileHandler::is_supported(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return SUPPORTED_EXTENSIONS.contains(name.mid(_extension_start(name)).toLower());
}

bool FileHandler::is_valid_docx(const QString& path) {
    try {
        const auto document = docx::Document::open(path);
        document->paragraphs();
        return true;
    } catch (...) {
        return false;
    }
}

ScanResult FileHandler::scan_files(const QStringList& paths, int jobs) {
    // First what the paths hold, in order: documents still to be checked and the texts
    // of paths left out. Then the checks, which open every document, up to `jobs` at once.
    struct Found {
        QString document;  // to be checked, or
        QString skipped;   // the text of a path left out
        bool valid = false;
    };
    std::vector<Found> found;
    const auto skip = [&found](const QString& path, const QString& reason) {
        found.push_back({{}, path + SEPARATOR + reason});
    };
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.exists()) {
            skip(path, QStringLiteral("路径不存在"));
        } else if (info.isFile()) {
            if (is_supported(path))
                found.push_back({path, {}});
            else
                skip(path, QStringLiteral("不支持的文件格式"));
        } else if (info.isDir()) {
            QStringList files;
            const bool complete = _collect_files(info, files);
            for (const QString& file : std::as_const(files))
                if (is_supported(file)) found.push_back({file, {}});
            if (!complete) skip(path, QStringLiteral("无权限访问"));
        }
    }

    std::atomic<size_t> next{0};
    const auto check = [&found, &next] {
        for (size_t i = next++; i < found.size(); i = next++)
            if (!found[i].document.isEmpty()) found[i].valid = is_valid_docx(found[i].document);
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < jobs; ++t) threads.emplace_back(check);
    check();
    for (std::thread& t : threads) t.join();

    ScanResult result;
    for (const Found& f : found) {
        if (f.document.isEmpty())
            result.skipped << f.skipped;
        else if (f.valid)
            result.valid << f.document;
        else
            result.skipped << f.document + SEPARATOR + QStringLiteral("加密/损坏/无法读取");
    }
    return result;
}

QString FileHandler::save_as_new(const QString& source_path, const QString& output_dir) {
    return save_as_new(source_path, output_dir, {});
}

QString FileHandler::save_as_new(const QString& source_path, const QString& output_dir, const QSet<QString>& reserved) {
    const QFileInfo source(source_path);
    const QDir folder(output_dir.isEmpty() ? source.path() : output_dir);
    const QString name = source.fileName();
    const qsizetype dot = _extension_start(name);
    const QString stem = name.left(dot);
    const QString extension = name.mid(dot);

    QString candidate = folder.filePath(stem + QStringLiteral("_formatted") + extension);
    for (int n = 1; _name_taken(candidate) || reserved.contains(candidate); ++n)
        candidate = folder.filePath(stem + QStringLiteral("_formatted_") + QString::number(n) + extension);
    return candidate;
}

}  // namespace core
