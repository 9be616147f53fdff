// File intake and output naming: turns the files and folders a user picked or
// dropped into the documents that really open, with a reason for every path left
// out, and chooses the name a formatted copy is saved under. Stateless: every
// operation is a class-level function.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace core {

// Why a scan left a path out.
enum class SkipReason {
    NotFound,      // "路径不存在"
    NotDocx,       // "不支持的文件格式"
    Encrypted,     // "加密/损坏/无法读取（已加密或为旧版 .doc 格式）"
    Damaged,       // "加密/损坏/无法读取（…）": not a package, broken XML, too large, …
    NoPermission,  // "无权限访问": the file, or a folder on its way, may not be read
    BadName,       // a file or folder name that is not UTF-8
};

struct SkippedPath {
    QString path;
    SkipReason reason = SkipReason::Damaged;
    QString detail;  // the cause in a few words ("不是 ZIP 压缩包"), when there is one
};

// The reason as a user reads it in the list of files that were not imported:
// "不是 .docx 文档", "文档已加密…", "文档已损坏（…）", "没有读取权限", …
QString skip_reason_words(SkipReason reason, const QString& detail = {});

// What a scan found, each list in the order found. A skipped text is the path,
// " → " and the reason ("路径不存在", "不支持的文件格式", "加密/损坏/无法读取" with the
// specific cause in parentheses, "无权限访问", or a file name that is not UTF-8);
// `skipped_paths` says the same for each, one to one, with the reason as a value.
struct ScanResult {
    QStringList valid;
    QStringList skipped;
    QList<SkippedPath> skipped_paths;
};

class FileHandler {
public:
    // Lower-case extensions, leading dot included.
    static const QSet<QString> SUPPORTED_EXTENSIONS;

    // The extension of the file name (from its last dot, lower-cased) is supported.
    static bool is_supported(const QString& path);
    // The document library opens the file and lists its paragraphs; false on any failure.
    static bool is_valid_docx(const QString& path);
    // Why the file does not open as a document ("已加密或为旧版 .doc 格式", "不是 ZIP
    // 压缩包", "解压后过大", …), or "" when it opens.
    static QString docx_problem(const QString& path);
    // Checks each given path in order: a file on its own, a folder with everything
    // below it, sorted by path. A folder walk passes over hidden folders, the backup
    // folders of earlier runs, the folder `output_dir` (where results go) and, beside
    // a source, the formatted copies made of it ("x_formatted.docx" beside "x.docx"),
    // so that formatting a folder again formats the same files. Other files in a
    // folder are passed over silently; nothing is raised. Up to `jobs` documents are
    // opened at once (the lists are the same, in the same order).
    static ScanResult scan_files(const QStringList& paths, int jobs = 1, const QString& output_dir = {});
    // The first free name of stem + "_formatted" (then "_formatted_1", "_2", …) +
    // extension in `output_dir`, or in the source's folder when `output_dir` is empty.
    // Only chooses the name: creates nothing.
    static QString save_as_new(const QString& source_path, const QString& output_dir = {});
    // The same, treating the paths in `reserved` as taken too (names promised to
    // files of the same run that are not saved yet).
    static QString save_as_new(const QString& source_path, const QString& output_dir, const QSet<QString>& reserved);
};

}  // namespace core
