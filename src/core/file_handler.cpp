#include "core/file_handler.h"

#include "core/backup.h"
#include "docx/document.h"
#include "docx/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace core {

const QSet<QString> FileHandler::SUPPORTED_EXTENSIONS{QStringLiteral(".docx")};

namespace {

const QString SEPARATOR = QStringLiteral(" → ");
const QString ENCRYPTED = QStringLiteral("已加密或为旧版 .doc 格式");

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

// What a folder walk found: a file to look at, or a path left out with its reason.
struct Walked {
    QString path;
    QString skip_reason;  // empty: a file
    SkipReason reason = SkipReason::BadName;
};

// The program's own folders and hidden ones are not walked: backups of earlier runs,
// the output folder, ".git" and the like.
bool _passed_over_folder(const QFileInfo& dir, const QString& output_dir) {
    const QString name = dir.fileName();
    if (name.startsWith(u'.') || dir.isHidden()) return true;
    if (name.startsWith(BackupManager::BACKUP_DIR_PREFIX)) return true;
    return !output_dir.isEmpty() && dir.canonicalFilePath() == output_dir;
}

// "x_formatted.docx" or "x_formatted_3.docx" whose source "x.docx" lies beside it: a
// result of an earlier run, not a document to format again.
bool _is_output_beside_source(const QFileInfo& file, const QSet<QString>& names_lower) {
    static const QRegularExpression pattern(QStringLiteral("^(.*)_formatted(_[0-9]+)?$"));
    const QString name = file.fileName();
    const qsizetype dot = _extension_start(name);
    const QRegularExpressionMatch m = pattern.match(name.left(dot));
    return m.hasMatch() && names_lower.contains((m.captured(1) + name.mid(dot)).toLower());
}

#ifndef Q_OS_WIN
// A file name as it can be shown: valid UTF-8 decoded, every other byte as \xNN.
QString _shown_name(const QByteArray& raw) {
    QString out;
    const auto* b = reinterpret_cast<const unsigned char*>(raw.constData());
    const qsizetype n = raw.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = b[i];
        const int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) ok = (b[i + k] & 0xC0) == 0x80;
        const QString piece = ok ? QString::fromUtf8(raw.constData() + i, len) : QString();
        if (ok && !piece.contains(QChar::ReplacementCharacter)) {
            out += piece;
            i += len;
        } else {
            out += QStringLiteral("\\x") + QString::asprintf("%02X", c);
            ++i;
        }
    }
    return out;
}

// The names in `dir` that do not decode: Qt cannot open them by a QString path, so they
// are reported instead of vanishing from the walk. Folders and supported files only,
// as other files are passed over anyway.
void _undecodable_names(const QFileInfo& dir, std::vector<Walked>& out) {
    DIR* d = opendir(QFile::encodeName(dir.filePath()).constData());
    if (!d) return;
    std::vector<std::pair<QByteArray, bool>> names;  // name, is a folder
    while (const dirent* e = readdir(d)) {
        const QByteArray raw(e->d_name);
        if (raw == "." || raw == "..") continue;
        if (QFile::encodeName(QFile::decodeName(raw)) == raw) continue;
        struct stat st;
        const QByteArray full = QFile::encodeName(dir.filePath()) + '/' + raw;
        if (lstat(full.constData(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) names.emplace_back(raw, true);
        else if (S_ISREG(st.st_mode) && raw.toLower().endsWith(".docx")) names.emplace_back(raw, false);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const auto& [raw, folder] : names)
        out.push_back({dir.filePath() + u'/' + _shown_name(raw),
                       folder ? QStringLiteral("文件夹名不是 UTF-8 编码，其中的文件无法处理")
                              : QStringLiteral("文件名不是 UTF-8 编码，无法打开")});
}
#endif

// Appends the files below `dir` in path order compared name by name, which is the order
// of a walk that visits each folder's entries sorted by name; folders passed over (see
// _passed_over_folder) and formatted copies beside their sources are left out. Links and
// junctions to folders are not followed, so a link back up cannot loop. Returns false,
// keeping what was found before, at the first folder that may not be listed.
bool _collect_files(const QFileInfo& dir, const QString& output_dir, std::vector<Walked>& files) {
    if (!_can_list(dir)) return false;
    QFileInfoList entries = QDir(dir.filePath())
                                .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                   QDir::NoDotAndDotDot,
                                               QDir::NoSort);
    std::sort(entries.begin(), entries.end(), _name_less);
    QSet<QString> names_lower;
    for (const QFileInfo& entry : std::as_const(entries))
        if (entry.isFile()) names_lower.insert(entry.fileName().toLower());
    for (const QFileInfo& entry : std::as_const(entries)) {
        if (entry.isDir()) {
            const bool link = entry.isSymLink() || entry.isJunction();
            if (!link && !_passed_over_folder(entry, output_dir) && !_collect_files(entry, output_dir, files))
                return false;
        } else if (entry.isFile()) {
            if (!_is_output_beside_source(entry, names_lower)) files.push_back({entry.filePath(), {}});
        }
    }
#ifndef Q_OS_WIN
    _undecodable_names(dir, files);
#endif
    return true;
}

// A file or a folder of that name exists; a dangling link holds the name as well.
bool _name_taken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The cause of a refusal in a few words, for the scan's "加密/损坏/无法读取（…）".
QString _reason(const docx::DocxError& e) {
    const QString& m = e.message();
    if (dynamic_cast<const docx::EncryptedDocumentError*>(&e)) return ENCRYPTED;
    if (dynamic_cast<const docx::PartTooLargeError*>(&e))
        return m.startsWith(QStringLiteral("文档正文部分")) ? m : QStringLiteral("解压后过大");
    if (dynamic_cast<const docx::XmlError*>(&e))
        return m.contains(QLatin1String("DOCTYPE")) ? QStringLiteral("含文档类型声明，出于安全原因拒绝")
                                                    : QStringLiteral("XML 已损坏");
    if (m.contains(QLatin1String("ZIP")) || m.startsWith(QStringLiteral("文件为空")))
        return QStringLiteral("不是 ZIP 压缩包");
    if (m.contains(QStringLiteral("正文")) || m.contains(QLatin1String("[Content_Types].xml")))
        return QStringLiteral("缺少主文档部件");
    if (m.contains(QStringLiteral("已损坏"))) return QStringLiteral("压缩包已损坏");
    if (m.contains(QStringLiteral("无法读取文件"))) return QStringLiteral("无法读取文件");
    return m;
}

// A path that cannot be examined because a folder on its way may not be searched
// reads as missing to the file layer; it is a permission problem.
bool _blocked_by_permission(const QString& path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) != 0 && errno == EACCES;
#endif
}

// A file that exists but may not be read by this user.
bool _unreadable(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) return false;
    return file.error() == QFileDevice::PermissionsError || !QFileInfo(path).isReadable();
}


}  // namespace

QString skip_reason_words(SkipReason reason, const QString& detail) {
    switch (reason) {
    case SkipReason::NotFound: return QStringLiteral("文件不存在");
    case SkipReason::NotDocx: return QStringLiteral("不是 .docx 文档");
    case SkipReason::Encrypted:
        return QStringLiteral("文档已加密或为旧版 .doc 格式，请在 Word 中取消密码并另存为 .docx");
    case SkipReason::Damaged:
        return detail.isEmpty() ? QStringLiteral("文档已损坏，无法打开")
                                : QStringLiteral("文档已损坏，无法打开（%1）").arg(detail);
    case SkipReason::NoPermission: return QStringLiteral("没有读取权限");
    case SkipReason::BadName: return detail.isEmpty() ? QStringLiteral("文件名无法识别") : detail;
    }
    return detail;
}

bool FileHandler::is_supported(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return SUPPORTED_EXTENSIONS.contains(name.mid(_extension_start(name)).toLower());
}

bool FileHandler::is_valid_docx(const QString& path) { return docx_problem(path).isEmpty(); }

QString FileHandler::docx_problem(const QString& path) {
    try {
        const auto document = docx::Document::open(path);
        document->paragraphs();
        return {};
    } catch (const docx::DocxError& e) {
        return _reason(e);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("内存不足");
    } catch (...) {
        return QStringLiteral("无法读取");
    }
}

ScanResult FileHandler::scan_files(const QStringList& paths, int jobs, const QString& output_dir) {
    const QString excluded = output_dir.isEmpty() ? QString() : QFileInfo(output_dir).canonicalFilePath();
    // First what the paths hold, in order: documents still to be checked and the texts
    // of paths left out. Then the checks, which open every document, up to `jobs` at once.
    struct Found {
        QString document;  // to be checked, or
        QString skipped;   // the text of a path left out
        QString problem;   // why the document does not open; empty when it does
        SkippedPath why;   // the path left out, with its reason
    };
    std::vector<Found> found;
    const auto skip = [&found](const QString& path, const QString& text, SkipReason reason, const QString& detail = {}) {
        found.push_back({{}, path + SEPARATOR + text, {}, {path, reason, detail}});
    };
    const QString no_permission = QStringLiteral("无权限访问");
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.exists()) {
            if (_blocked_by_permission(path)) skip(path, no_permission, SkipReason::NoPermission);
            else skip(path, QStringLiteral("路径不存在"), SkipReason::NotFound);
        } else if (info.isFile()) {
            if (!is_supported(path))
                skip(path, QStringLiteral("不支持的文件格式"), SkipReason::NotDocx);
            else if (_unreadable(path))
                skip(path, no_permission, SkipReason::NoPermission);
            else
                found.push_back({path, {}, {}, {}});
        } else if (info.isDir()) {
            std::vector<Walked> files;
            const bool complete = _collect_files(info, excluded, files);
            for (const Walked& file : files) {
                if (!file.skip_reason.isEmpty()) skip(file.path, file.skip_reason, file.reason, file.skip_reason);
                else if (!is_supported(file.path)) continue;
                else if (_unreadable(file.path)) skip(file.path, no_permission, SkipReason::NoPermission);
                else found.push_back({file.path, {}, {}, {}});
            }
            if (!complete) skip(path, no_permission, SkipReason::NoPermission);
        }
    }

    std::atomic<size_t> next{0};
    const auto check = [&found, &next] {
        for (size_t i = next++; i < found.size(); i = next++)
            if (!found[i].document.isEmpty()) found[i].problem = docx_problem(found[i].document);
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < jobs; ++t) threads.emplace_back(check);
    check();
    for (std::thread& t : threads) t.join();

    ScanResult result;
    for (const Found& f : found) {
        if (f.document.isEmpty()) {
            result.skipped << f.skipped;
            result.skipped_paths << f.why;
        } else if (f.problem.isEmpty()) {
            result.valid << f.document;
        } else {
            result.skipped << f.document + SEPARATOR + QStringLiteral("加密/损坏/无法读取（%1）").arg(f.problem);
            result.skipped_paths << SkippedPath{f.document,
                                                f.problem == ENCRYPTED ? SkipReason::Encrypted : SkipReason::Damaged,
                                                f.problem};
        }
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
