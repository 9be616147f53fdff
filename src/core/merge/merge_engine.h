// Document merge: joins two or more .docx documents, in the order given, into one new
// document, then reworks the result (merge mode, header and footer, page numbers,
// table of contents). Headless: the workspace calls it on a worker thread and the
// batch command calls it directly.
//
// The first document is the base of the result. The body of every later document is
// added behind it together with everything that body refers to (pictures, hyperlink
// targets, charts, notes, comments, lists, styles the base lacks), so nothing in the
// result dangles. No input file is ever changed; the result is written only as the
// last step, so a cancelled or failed run writes nothing.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

namespace core::merge {

// The choices of the merge workspace, in their order.
inline const QStringList& MERGE_MODES() {
    static const QStringList v{QStringLiteral("直接合并"), QStringLiteral("分页分隔合并"),
                               QStringLiteral("统一格式合并"), QStringLiteral("修订对比合并")};
    return v;
}
inline const QStringList& MERGE_PAGE_NUM_FORMATS() {
    static const QStringList v{QStringLiteral("1, 2, 3, ..."),  QStringLiteral("第 1 页"),
                               QStringLiteral("- 1 -"),         QStringLiteral("I, II, III, ..."),
                               QStringLiteral("i, ii, iii, ..."), QStringLiteral("A, B, C, ..."),
                               QStringLiteral("a, b, c, ..."),  QStringLiteral("一, 二, 三, ..."),
                               QStringLiteral("壹, 贰, 叁, ...")};
    return v;
}
inline const QStringList& MERGE_TOC_LEVELS() {
    static const QStringList v{QStringLiteral("1级"), QStringLiteral("1-2级"), QStringLiteral("1-3级"),
                               QStringLiteral("1-4级"), QStringLiteral("1-5级")};
    return v;
}
inline const QStringList& MERGE_UNITS() {
    static const QStringList v{QStringLiteral("cm"), QStringLiteral("磅"), QStringLiteral("mm")};
    return v;
}

// A length as the workspace's value-and-unit inputs hold it.
struct Length {
    QString value = QStringLiteral("1.27");
    QString unit = QStringLiteral("cm");
    bool operator==(const Length&) const = default;
};

// One merge run. Default-constructed = the workspace's initial state.
struct MergeOptions {
    QStringList files;
    QString merge_mode = QStringLiteral("直接合并");
    bool page_break = true;
    // Each document keeps its look: a later document's style that the result defines
    // differently is imported under a new name, and its page set-up comes with it.
    // Off, and in "统一格式合并": the first document's styles win.
    bool keep_format = true;
    int header_footer_mode = 2;  // 0 keep each document's own, 1 unified, 2 first document's, 3 none
    bool first_page_different = false;
    bool odd_even_different = false;
    QString header_text;
    QString header_first_text;
    QString header_even_text;
    QString footer_text;
    QString footer_first_text;
    QString footer_even_text;
    QString header_font = QStringLiteral("宋体");
    QString header_size = QStringLiteral("小五");
    QString header_alignment = QStringLiteral("居中");
    Length header_distance;
    QString footer_font = QStringLiteral("宋体");
    QString footer_size = QStringLiteral("小五");
    QString footer_alignment = QStringLiteral("居中");
    Length footer_distance;
    int page_number_mode = 1;  // 0 keep, 1 continuous, 2 per document, 3 front matter + body
    int toc_mode = 1;  // 1 a unified contents in place of the documents' own; 0, 2, 3 leave contents as they are
    QString toc_levels = QStringLiteral("1-3级");
    // The page-number tab: format and start of mode 1 (whole document) and 2 (each
    // document); mode 3 numbers the first document as front matter, the rest as body.
    QString page_number_format = QStringLiteral("1, 2, 3, ...");
    int page_number_start = 1;
    QString front_page_number_format = QStringLiteral("I, II, III, ...");
    QString front_page_number_start = QStringLiteral("I");
    QString body_page_number_format = QStringLiteral("1, 2, 3, ...");
    QString body_page_number_start = QStringLiteral("1");
    // The contents tab's title, and whether the body starts on a new page after the contents.
    QString toc_title = QStringLiteral("目录");
    bool toc_page_break = true;

    bool operator==(const MergeOptions&) const = default;
};

struct MergeResult {
    bool success = false;
    bool cancelled = false;
    QString output_path;
    QString error;      // "" on success; the error's message otherwise
    int documents = 0;  // documents merged
    int sections = 0;   // sections of the result
};

// Status texts of a run.
inline const QString STATUS_RUNNING = QStringLiteral("正在合并文档...");
inline const QString STATUS_CANCELLED = QStringLiteral("合并已取消");
inline const QString STATUS_FAILED = QStringLiteral("合并失败");

// Progress: (current, total) documents done; called on the calling thread.
using MergeProgress = std::function<void(int current, int total)>;

// Merges options.files into `output`. `cancel` is read between documents and before
// saving. Never throws: errors end in a result with success false and the message.
MergeResult merge_documents(const MergeOptions& options, const QString& output, const MergeProgress& progress,
                            const std::atomic_bool& cancel);

// ---- the pieces, for tests and for other features ---------------------------------

// "none", "page" or "section": the break put before each later document.
QString page_break_mode(const MergeOptions& options);
// Paragraph alignment (w:jc) for an alignment name; unknown names centre.
QString alignment_from_text(const QString& text);
// Points of a Chinese font-size name; unknown names give 9.
double word_size_points(const QString& name);
// Twentieths of a point of a length; text that is not a number gives 0.
int length_twips(const Length& length);
// The w:fmt value of a page-number format name ("decimal" when unknown).
QString page_number_fmt(const QString& name);
// A start value typed as a number or a Roman numeral ("I", "iv"); 1 when neither.
int page_number_start_value(const QString& text);
// The \o switch levels of a contents level name ("1-3级" → "1-3", "1级" → "1-1").
QString toc_level_range(const QString& name);

}  // namespace core::merge
