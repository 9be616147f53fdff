// The detection preview: before a batch run, lists the headings and captions that the
// run would touch in the first few listed documents, with the action it would take.
// Each document is opened read-only once, when the dialog is built; nothing is saved.
// The two check boxes only filter what the table shows. Both buttons just close the
// dialog ("取消" rejects, "确认应用" accepts). The summary names each document's kind.
#pragma once

#include "core/caption_config.h"
#include "core/document_kind.h"
#include "core/heading_config.h"

#include <QDialog>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QTableWidget;

namespace ui {

class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    // At most this many documents are read; later paths are left out.
    static constexpr int MAX_FILES = 5;
    // Heading level → display name ("一级标题" … "五级标题").
    static const QMap<core::HeadingLevel, QString>& LEVEL_NAMES();

    struct HeadingEntry {
        int index = 0;  // among the body's top-level paragraphs
        core::HeadingLevel level = core::HeadingLevel::H1;
        QString text;
        QString action;  // "设置 一级标题 格式"
    };
    struct CaptionEntry {
        int index = 0;
        QString kind;  // "图", "表", "公式"
        QString text;
        QString action;  // "格式化 图题注", followed by " + 编号" when renumbering
    };
    // What one document holds: headings grouped by level H1..H5, captions by kind
    // "图", "表", "公式", each group in document order. `error` is set, and both lists
    // are empty, when the document could not be opened or read.
    struct FileRecord {
        QString path;
        std::vector<HeadingEntry> headings;
        std::vector<CaptionEntry> captions;
        // The kind the document was recognised as; empty when it could not be read.
        std::optional<core::DocumentKind> kind;
        std::optional<QString> error;
    };

    // Reads the documents at once and fills the table. The configurations are kept for
    // the caller's sake; recognition does not depend on them.
    PreviewDialog(const QStringList& file_paths, const core::HeadingConfig& heading_config,
                  const core::CaptionConfig& caption_config, bool apply_heading = true,
                  bool apply_caption = true, bool renumber_captions = true,
                  QWidget* parent = nullptr);

    // One record per document read, in the order of the paths.
    const std::vector<FileRecord>& preview_data() const { return preview_data_; }

    // The kind the run will format every file as (empty: each as recognised); the
    // kind line names it beside what each file was recognised as.
    void set_forced_kind(std::optional<core::DocumentKind> kind);
    // How many files were imported, when the preview reads only the first MAX_FILES.
    void set_total_files(int total);
    // The kind line: "文档类型：公文" for one file, each file's name and kind for several.
    QString kind_text() const;

private:
    void _build_ui();
    void _load_preview();
    // Rebuilds the table from the loaded records and the two check boxes, and the
    // summary line from all records.
    void _refresh();

    QStringList file_paths;
    int total_files_ = 0;
    core::HeadingConfig heading_config;
    core::CaptionConfig caption_config;
    bool apply_heading;
    bool apply_caption;
    bool renumber_captions;
    std::vector<FileRecord> preview_data_;

    std::optional<core::DocumentKind> forced_kind_;

    QLabel* summary_label = nullptr;
    QLabel* kind_label = nullptr;
    QCheckBox* chk_heading = nullptr;
    QCheckBox* chk_caption = nullptr;
    QTableWidget* table = nullptr;
};

}  // namespace ui
