/*
 * Shows what a formatting run would find in a few documents, as a table with a summary above it.
 * The constructor builds the widgets, reads the documents into preview_data_ and then calls
 * _refresh, in that order, because _refresh needs both the table and the records. From then on the
 * records stay fixed: a check box changes its flag and calls _refresh, which rebuilds the rows
 * from memory without opening a file again. The setters for the file total and the forced kind
 * likewise change only what is displayed.
 */
#include "ui/preview_dialog.h"

#include "ui/theme.h"

#include "core/document_index.h"
#include "docx/document.h"
#include "docx/errors.h"

#include <QBrush>
#include <QCheckBox>
#include <QColor>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <memory>

namespace ui {

namespace {

// Limit for the text column of the table; the records keep the full text.
constexpr int MAX_TEXT_CHARS = 60;

// Serves both as the text of the type cell and as the value add_row compares with to choose the
// colour.
const QString HEADING_TYPE = QStringLiteral("标题");
const QString CAPTION_TYPE = QStringLiteral("题注");

// The #names must match the object names set in _build_ui, or a rule silently stops applying. The
// confirm button has a transparent 2px border at rest so that focus merely recolours it and the
// button keeps its size.
const QString DIALOG_STYLE = QStringLiteral(R"QSS(
QDialog { background-color: #eef2f7; }
QFrame#previewCard { background-color: #ffffff; border: 1px solid #dbe4f0; border-radius: 16px; padding: 18px; }
QLabel#previewTitle { font-weight: 700; font-size: 18px; color: #0f172a; background: transparent; border: none; padding: 0px; }
QLabel#previewSummary, QLabel#previewKinds { color: #64748b; font-size: 13px; background: transparent; border: none; padding: 0px; }
QCheckBox { background: transparent; }
QTableWidget#previewTable {
    border: 1px solid #dbe4f0; border-radius: 14px; background-color: #ffffff; gridline-color: #edf2f7;
}
QTableWidget#previewTable:focus { border-color: #2563eb; }
QTableWidget#previewTable QHeaderView::section {
    background-color: #f8fafc; border: none; border-bottom: 1px solid #e2e8f0;
    padding: 10px 12px; font-weight: 600; color: #475569;
}
QTableWidget#previewTable::item { padding: 8px 10px; }
QPushButton#previewCancelButton {
    background-color: #ffffff; color: #334155; border: 1px solid #d8e1eb; border-radius: 10px;
    padding: 10px 28px; font-weight: 600;
}
QPushButton#previewCancelButton:hover { background-color: #f8fafc; border-color: #b8c5d6; }
QPushButton#previewCancelButton:focus { border-color: #2563eb; }
QPushButton#previewConfirmButton {
    background-color: #1d4ed8; color: #ffffff; border: 2px solid transparent; border-radius: 10px;
    padding: 8px 30px; font-weight: 700;
}
QPushButton#previewConfirmButton:focus { border-color: #93c5fd; }
QPushButton#previewConfirmButton:hover { background-color: #1e40af; }
)QSS");

// The second card is flatter than the first.
const QString OPTIONS_CARD_STYLE =
    QStringLiteral("QFrame#previewCard { border-radius: 14px; padding: 12px 16px; }");

// The first `n` characters of `text`; a character outside the Basic Multilingual Plane
// counts once and is never cut in half.
QString _first_chars(const QString& text, int n) {
    qsizetype end = 0;
    for (int chars = 0; end < text.size() && chars < n; ++chars) {
        // A high surrogate followed by a low one advances by two units but counts as one
        // character, so with n = 1 an emoji stored as a pair is returned whole. A lone surrogate
        // advances by one.
        end += (text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate()) ? 2 : 1;
    }
    return text.left(end);
}

// The part of the path after its last "/", or the whole path.
QString _short_name(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

// The caller hands the item to the table with setItem, which takes ownership of it.
QTableWidgetItem* _cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

}  // namespace

// Built on the first call and shared afterwards, which avoids depending on the initialisation
// order of globals in other source files.
const QMap<core::HeadingLevel, QString>& PreviewDialog::LEVEL_NAMES() {
    static const QMap<core::HeadingLevel, QString> names{
        {core::HeadingLevel::H1, QStringLiteral("一级标题")},
        {core::HeadingLevel::H2, QStringLiteral("二级标题")},
        {core::HeadingLevel::H3, QStringLiteral("三级标题")},
        {core::HeadingLevel::H4, QStringLiteral("四级标题")},
        {core::HeadingLevel::H5, QStringLiteral("五级标题")},
    };
    return names;
}

// The parameters have the same names as the members, so inside each initialiser's parentheses the
// parameter is meant. Of eight paths, mid() keeps the first five; a shorter list is kept whole.
// The apply flags must be set before _build_ui, which copies them into the check boxes.
PreviewDialog::PreviewDialog(const QStringList& file_paths, const core::HeadingConfig& heading_config,
                             const core::CaptionConfig& caption_config, bool apply_heading,
                             bool apply_caption, bool renumber_captions, QWidget* parent)
    : QDialog(parent),
      file_paths(file_paths.mid(0, MAX_FILES)),
      heading_config(heading_config),
      caption_config(caption_config),
      apply_heading(apply_heading),
      apply_caption(apply_caption),
      renumber_captions(renumber_captions) {
    _build_ui();
    _load_preview();
    _refresh();
}

void PreviewDialog::_build_ui() {
    setWindowTitle(QStringLiteral("格式预览"));
    setMinimumSize(800, 520);
    resize(900, 600);
    setStyleSheet(DIALOG_STYLE);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);

    auto* summary_card = new QFrame(this);
    summary_card->setObjectName(QStringLiteral("previewCard"));
    auto* summary_layout = new QVBoxLayout(summary_card);
    summary_layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("格式修改预览"), summary_card);
    title->setObjectName(QStringLiteral("previewTitle"));
    summary_label = new QLabel(summary_card);
    summary_label->setObjectName(QStringLiteral("previewSummary"));
    // The summary marks its counts with <b>, so the format is stated rather than left to
    // detection.
    summary_label->setTextFormat(Qt::RichText);
    summary_layout->addWidget(title);
    summary_layout->addWidget(summary_label);
    kind_label = new QLabel(summary_card);
    kind_label->setObjectName(QStringLiteral("previewKinds"));
    kind_label->setWordWrap(true);
    summary_layout->addWidget(kind_label);
    layout->addWidget(summary_card);

    auto* options_card = new QFrame(this);
    options_card->setObjectName(QStringLiteral("previewCard"));
    // The options card shares the object name previewCard with the summary card; its own sheet
    // takes precedence over the dialog's for the radius and padding, and the rest still comes from
    // the dialog.
    options_card->setStyleSheet(OPTIONS_CARD_STYLE);
    auto* options_layout = new QHBoxLayout(options_card);
    options_layout->setContentsMargins(0, 0, 0, 0);
    chk_heading = new QCheckBox(QStringLiteral("应用标题格式"), options_card);
    // Set before the toggled signals are connected below, so the initial state does not trigger
    // _refresh while the table does not exist yet.
    chk_heading->setChecked(apply_heading);
    chk_caption = new QCheckBox(QStringLiteral("应用题注格式"), options_card);
    chk_caption->setChecked(apply_caption);
    options_layout->addWidget(chk_heading);
    options_layout->addWidget(chk_caption);
    options_layout->addStretch();
    layout->addWidget(options_card);

    table = new QTableWidget(0, 4, this);
    table->setObjectName(QStringLiteral("previewTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("文件"), QStringLiteral("类型"),
                                      QStringLiteral("当前内容"), QStringLiteral("操作")});
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    table->horizontalHeader()->setStretchLastSection(true);
    // A long file name is shortened in its middle (the full path is the tool tip),
    // never wrapped or cut at its end.
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideMiddle);
    table->setColumnWidth(0, 220);
    table->setColumnWidth(1, 72);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The stretch factor gives the table the extra height when the dialog grows.
    layout->addWidget(table, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("previewCancelButton"));
    cancel->setCursor(Qt::PointingHandCursor);
    auto* confirm = new QPushButton(QStringLiteral("确认应用"), this);
    confirm->setObjectName(QStringLiteral("previewConfirmButton"));
    confirm->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    // The flag is stored first because _refresh reads the flag, not the check box.
    connect(chk_heading, &QCheckBox::toggled, this, [this](bool checked) {
        apply_heading = checked;
        _refresh();
    });
    connect(chk_caption, &QCheckBox::toggled, this, [this](bool checked) {
        apply_caption = checked;
        _refresh();
    });
}

// Runs synchronously inside the constructor, so the dialog appears only after the listed files
// have been read. A file that fails still gets a record, which keeps preview_data_ in step with
// file_paths.
void PreviewDialog::_load_preview() {
    preview_data_.clear();
    preview_data_.reserve(file_paths.size());
    for (const QString& path : file_paths) {
        FileRecord record;
        record.path = path;
        try {
            // Declared before the index built on it, so the document outlives the index; both are
            // released before the next file is opened.
            const std::unique_ptr<docx::Document> doc = docx::Document::open(path);
            // The steps' own reading of the document: what the preview lists is what
            // the heading and caption steps will touch.
            const core::DocumentIndex index(*doc);
            record.kind = index.kind();
            const core::HeadingDetection headings = index.headings();
            const core::CaptionDetection captions = index.captions();
            for (const auto& [level, items] : headings) {
                const QString action =
                    QStringLiteral("设置 ") + LEVEL_NAMES().value(level) + QStringLiteral(" 格式");
                for (const core::HeadingItem& item : items) {
                    record.headings.push_back({item.first, level, item.second, action});
                }
            }
            for (const auto& [kind, items] : captions.kinds) {
                // Renumbering changes just the wording here: "格式化 图题注" becomes "格式化 图题注 + 编号".
                const QString action = QStringLiteral("格式化 ") + kind + QStringLiteral("题注") +
                                       (renumber_captions ? QStringLiteral(" + 编号") : QString());
                for (const core::CaptionItem& item : items) {
                    record.captions.push_back({item.index, kind, item.text, action});
                }
            }
            // Captions inside text boxes are shown; the caption step leaves them as they stand.
            for (const auto& [kind, item] : captions.in_text_boxes)
                record.captions.push_back(
                    {item.index, kind, item.text, QStringLiteral("文本框中的") + kind + QStringLiteral("题注，保持原样")});
        } catch (const docx::DocxError& e) {
            record.error = e.message();
        } catch (const std::exception& e) {
            // what() returns plain bytes, which are read as UTF-8.
            record.error = QString::fromUtf8(e.what());
        }
        // Reading may fail after the kind or some entries were stored. Dropping them keeps the
        // rule that a record with an error has no content, and kind_text relies on the empty kind
        // to report the file as unreadable.
        if (record.error) {
            record.headings.clear();
            record.captions.clear();
            record.kind.reset();
        }
        preview_data_.push_back(std::move(record));
    }
}

void PreviewDialog::_refresh() {
    // The placeholder row below spans all columns; the span is removed first so that it cannot
    // carry over to a real row.
    table->clearSpans();
    table->setRowCount(0);

    int heading_count = 0;
    int caption_count = 0;
    const auto add_row = [this](const QString& path, const QString& type, const QString& text,
                                const QString& action) {
        const int row = table->rowCount();
        table->insertRow(row);
        QTableWidgetItem* file = _cell(_short_name(path));
        file->setToolTip(path);
        QTableWidgetItem* kind = _cell(type);
        // Dark blue and dark green on the light table; on the dark one their light
        // counterparts, which keep the contrast above 4.5:1.
        const bool dark = current_theme() == QLatin1String("dark");
        // The colours are picked when a row is built, and the row keeps them until the next
        // _refresh.
        const QColor heading_colour = dark ? QColor(0x9C, 0xCB, 0xFF) : QColor(Qt::darkBlue);
        const QColor caption_colour = dark ? QColor(0x86, 0xEF, 0xAC) : QColor(Qt::darkGreen);
        kind->setForeground(QBrush(type == HEADING_TYPE ? heading_colour : caption_colour));
        table->setItem(row, 0, file);
        table->setItem(row, 1, kind);
        table->setItem(row, 2, _cell(_first_chars(text, MAX_TEXT_CHARS)));
        table->setItem(row, 3, _cell(action));
    };
    for (const FileRecord& record : preview_data_) {
        // Counted before the check boxes are looked at, so the totals do not move with them: with
        // 3 headings, 2 captions and headings switched off, the table has 2 rows and the summary
        // still says 3 and 2. Captions in text boxes are included.
        heading_count += int(record.headings.size());
        caption_count += int(record.captions.size());
        // Headings and captions in the order they stand in the document.
        struct Row {
            int index;
            bool heading;
            const QString* text;
            const QString* action;
        };
        // The rows hold pointers into preview_data_, which does not change during this loop, so no
        // text is copied for sorting.
        std::vector<Row> rows;
        if (apply_heading)
            for (const HeadingEntry& e : record.headings) rows.push_back({e.index, true, &e.text, &e.action});
        if (apply_caption)
            for (const CaptionEntry& e : record.captions) rows.push_back({e.index, false, &e.text, &e.action});
        // The records are grouped by level and kind, so document order has to be restored here.
        // Headings are pushed first and the sort is stable, so on an equal index the heading
        // leads: headings at 0 and 7 with captions at 3 and 7 come out as heading 0, caption 3,
        // heading 7, caption 7.
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.index < b.index; });
        for (const Row& r : rows) add_row(record.path, r.heading ? HEADING_TYPE : CAPTION_TYPE, *r.text, *r.action);
    }

    // Reached when nothing was found, but also when both check boxes are off or no file could be
    // read.
    if (table->rowCount() == 0) {
        table->insertRow(0);
        QTableWidgetItem* none = _cell(QStringLiteral("未检测到需处理的内容（文档可能没有可识别的标题或题注）"));
        none->setTextAlignment(Qt::AlignCenter);
        table->setItem(0, 0, none);
        table->setSpan(0, 0, 1, table->columnCount());
    }

    // total_files_ is 0 until set_total_files is called, and then the number of files read is
    // shown alone. A total of 12 with 5 read gives "共 12 个文件，预览前 5 个"; a total of 3 with 3 read
    // gives "共 3 个文件".
    const QString files = total_files_ > file_paths.size()
                              ? QStringLiteral("共 %1 个文件，预览前 %2 个").arg(total_files_).arg(file_paths.size())
                              : QStringLiteral("共 %1 个文件").arg(file_paths.size());
    // Each arg() fills the lowest marker left, so the order of the calls matters. The text put in
    // first holds only digits and fixed words, and so adds no marker for the later calls to hit.
    summary_label->setText(QStringLiteral("%1  ·  检测到 <b>%2</b> 个标题  ·  <b>%3</b> 个题注")
                               .arg(files)
                               .arg(heading_count)
                               .arg(caption_count));
    kind_label->setText(kind_text());
}

// The summary line is written only in _refresh, so the table is rebuilt along with it.
void PreviewDialog::set_total_files(int total) {
    total_files_ = total;
    _refresh();
}

// The rows do not depend on the kind, so updating the label is enough.
void PreviewDialog::set_forced_kind(std::optional<core::DocumentKind> kind) {
    forced_kind_ = kind;
    kind_label->setText(kind_text());
}

QString PreviewDialog::kind_text() const {
    // One file's kind: what it was recognised as, and what it will be formatted as
    // when the run names a kind.
    const auto describe = [this](const FileRecord& record) -> QString {
        if (!record.kind) return QStringLiteral("无法读取");
        // When the forced kind equals the recognised one, the plain label below is enough. The
        // two-argument arg() fills both markers in one pass, so the first label is not searched
        // for markers again.
        if (forced_kind_ && *forced_kind_ != *record.kind)
            return QStringLiteral("%1（识别为%2，按所选类型处理）")
                .arg(core::kind_label(*forced_kind_), core::kind_label(*record.kind));
        return core::kind_label(*record.kind);
    };
    // A single file is described without its name. With no files the loop below adds nothing and
    // the bare prefix "文档类型：" is returned.
    if (preview_data_.size() == 1) return QStringLiteral("文档类型：") + describe(preview_data_.front());
    QStringList parts;
    for (const FileRecord& record : preview_data_) parts << _short_name(record.path) + QStringLiteral(" ") + describe(record);
    return QStringLiteral("文档类型：") + parts.join(QStringLiteral("；"));
}

}  // namespace ui
