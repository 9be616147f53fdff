// The body-style editor: three form tabs that build the range and style records of the
// body-text feature, and a preview side that shows a sample in the configured look and
// the body paragraphs recognised in one of the imported documents (also offered as a
// list for picking paragraphs). "应用" validates both records and hands them on;
// "取消" undoes the changes made since then. Documents are only read here: the
// preview document is opened in memory and never saved.
//
// Interface thread only.
#pragma once

#include "core/body_style_config.h"
#include "core/body_style_formatter.h"
#include "ui/unit_value_input.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTextEdit;

namespace ui {
class SearchableFontComboBox;
class StyledComboBox;
class WordSizeComboBox;
}  // namespace ui

namespace body_style {

// Size of every form control (38 px high), and of its inner content (24 px high).
inline constexpr int BODY_STYLE_CONTROL_WIDTH = 248;
using ui::BODY_STYLE_CONTROL_HEIGHT;
inline constexpr int BODY_STYLE_CONTROL_CONTENT_WIDTH = 226;
using ui::BODY_STYLE_CONTROL_CONTENT_HEIGHT;
// Share of a unit input's width given to its unit list.
inline constexpr double BODY_STYLE_UNIT_RATIO = 0.42;
inline constexpr int FORM_LABEL_WIDTH = 72;
// Default width of a whole-number box (224 px).
using ui::CONTROL_WIDTH;

// The fonts offered first, before the system's own families.
const QStringList& COMMON_FONT_NAMES();

class BodyStyleBatchEditor : public QWidget {
    Q_OBJECT
public:
    explicit BodyStyleBatchEditor(QWidget* parent = nullptr);
    ~BodyStyleBatchEditor() override;

    BodyRangeConfig get_range_config() const;
    // Also sets the height of one "行" of both spacing inputs from the chosen size and
    // line spacing, so that the millimetres read are those of the current look.
    BodyStyleConfig get_style_config();

    // Both records at once, as the other settings panels give theirs.
    BodyStepConfig config();
    // Shows both records in the controls (the preview is rebuilt once). A length keeps
    // the unit its input shows when the box's two decimals hold it there, else it is
    // shown in one that does; a line spacing the list lacks is added to it. Chosen
    // paragraphs are selected in the preview document's list; those it does not list
    // (no document yet, or another one) are kept and given back until the selection is
    // changed or another document is previewed. The excluded style names and the
    // quotation size, which no control shows, are carried through unchanged.
    void set_config(const BodyStepConfig& config);
    // What "取消" returns to: the records of the last "应用" (or of set_applied_config),
    // the defaults before either.
    const BodyStepConfig& applied_config() const { return applied_; }
    // Shows both records and makes them the ones "取消" returns to (settings restored at
    // start-up, a loaded preset, the defaults).
    void set_applied_config(const BodyStepConfig& config);

    // The documents offered for preview (full paths); keeps the current preview
    // document chosen when it is still listed, and reloads the preview.
    void set_source_files(const QStringList& paths);
    // Without files the source list is emptied; "应用" and "取消" work only with files.
    void set_has_files(bool has_files);

    // Rebuilds the preview (also after a change of theme).
    void _refresh_preview();

    // Current colours, "#rrggbb".
    QString color_hex() const { return color_hex_; }
    QString keyword_color_hex() const { return keyword_color_hex_; }
    QString quote_color_hex() const { return quote_color_hex_; }

    // ---- controls ----
    // "修改范围"
    QComboBox* range_combo = nullptr;
    QLabel* range_hint = nullptr;
    QSpinBox* page_start = nullptr;
    QSpinBox* page_end = nullptr;
    QLineEdit* exclude_edit = nullptr;
    // "基础样式"
    ui::SearchableFontComboBox* font_combo = nullptr;
    ui::SearchableFontComboBox* latin_font_combo = nullptr;  // "西文字体"
    ui::WordSizeComboBox* font_size = nullptr;
    ui::StyledComboBox* line_spacing = nullptr;
    ui::UnitValueInput* space_before = nullptr;
    ui::UnitValueInput* space_after = nullptr;
    ui::StyledComboBox* alignment = nullptr;
    QPushButton* color_btn = nullptr;
    // "特殊格式"
    QComboBox* indent_combo = nullptr;
    QComboBox* indent_scope = nullptr;
    ui::UnitValueInput* indent_mm = nullptr;
    QLineEdit* keyword_edit = nullptr;
    QCheckBox* keyword_bold = nullptr;
    QCheckBox* keyword_italic = nullptr;
    QCheckBox* keyword_underline = nullptr;
    QPushButton* keyword_color_btn = nullptr;
    QComboBox* list_mode = nullptr;
    QPushButton* quote_color_btn = nullptr;
    // Preview side
    QComboBox* preview_source_combo = nullptr;
    QLabel* preview_hint = nullptr;
    QListWidget* paragraph_selector = nullptr;
    QTextEdit* preview = nullptr;
    QLabel* zoom_label = nullptr;
    QSpinBox* zoom_spin = nullptr;
    // Buttons under both sides
    QPushButton* apply_btn = nullptr;
    QPushButton* reset_btn = nullptr;

signals:
    void apply_requested(const body_style::BodyRangeConfig& range_config,
                         const body_style::BodyStyleConfig& style_config);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Form and preview side by side when both fit at their smallest, else the preview
    // below the form.
    void _arrange_sides(int width);
    QWidget* _build_range_tab();
    QWidget* _build_basic_tab();
    QWidget* _build_special_tab();
    QGroupBox* _build_preview_group();
    QFormLayout* _new_form(QWidget* page);
    void _add_row(QFormLayout* form, const QString& label, QWidget* control);
    void _connect_live_updates();

    void _on_range_mode_changed();
    void _update_range_controls();
    void _on_selection_changed();
    void _choose_color(QString* target, const QString& title);
    void _load_preview_document();
    void _on_apply();
    void _on_reset();

    QBoxLayout* sides_ = nullptr;
    QWidget* form_tabs_ = nullptr;
    QWidget* preview_group_ = nullptr;
    QString color_hex_ = QStringLiteral("#000000");
    QString keyword_color_hex_ = QStringLiteral("#000000");
    QString quote_color_hex_ = QStringLiteral("#666666");
    // Carried from set_config to the records; see there.
    QStringList exclude_styles_;
    int quote_font_size_px_ = BodyStyleConfig{}.quote_font_size_px;
    QList<int> unlisted_selection_;
    BodyStepConfig applied_;
    // The units the lengths were shown in then (before, after, indent): "取消" shows them
    // so again.
    QStringList applied_units_;
    void _remember_applied(const BodyStepConfig& config);
    // The preview document and the body paragraphs found in it; the entries point
    // into the document, so they are dropped first.
    std::unique_ptr<docx::Document> preview_doc_;
    std::vector<BodyEntry> preview_entries_;

    QFormLayout* range_form_ = nullptr;
    QWidget* page_row_ = nullptr;
    QWidget* zoom_row_ = nullptr;
    // Set while several controls change together, so that the preview is built once.
    int refresh_blocked_ = 0;
};

}  // namespace body_style
