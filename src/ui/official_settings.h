// The "公文格式" settings panel: how a document recognised as an official document is
// laid out. One card per part of the document (page, letterhead, title, addressee, body
// text and its levels, attachment note, signature and date, imprint, page number), each
// font with the font a machine without it falls back to. config() gives the record as
// the controls show it, set_config() shows one; fields the panel has no control for
// (the bold of most fonts) keep the value of the record last shown.
//
// "应用" takes what is shown as the settings the panel returns to; "取消" undoes every
// change since then (the panel opens applied with the record's defaults). A page whose
// text block does not fit on A4 is refused: it is named in the hint line, 应用 is off,
// and is_valid() says why.
#pragma once

#include "core/official_config.h"

#include <QFrame>
#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace ui {

class SearchableFontComboBox;
class WordSizeComboBox;

// The controls of one font: the font, its fallback ("无" for none), the size and,
// where the panel offers it, bold.
struct OfficialFontFields {
    SearchableFontComboBox* font_combo = nullptr;
    SearchableFontComboBox* fallback_combo = nullptr;
    WordSizeComboBox* size_combo = nullptr;
    QCheckBox* bold_check = nullptr;  // null where bold is not offered

    // `base` with the shown font, fallback, size (and bold where offered).
    core::OfficialFont read(core::OfficialFont base) const;
    void show(const core::OfficialFont& font);
};

class OfficialSettings : public QWidget {
    Q_OBJECT
public:
    // The fonts the drop-downs list first (any other name may be typed).
    static const QStringList& FONT_FAMILIES();
    // What a fallback drop-down shows for "no fallback".
    static const QString NO_FALLBACK;
    // A4, in millimetres.
    static constexpr double PAPER_WIDTH_MM = 210;
    static constexpr double PAPER_HEIGHT_MM = 297;

    explicit OfficialSettings(QWidget* parent = nullptr);

    // The record as shown. The main switch is not part of it: it is the run's switch
    // for the official-document step.
    core::OfficialConfig config() const;
    // Shows a record (it is not applied until 应用).
    void set_config(const core::OfficialConfig& config);
    // The record last applied (the defaults until 应用 is clicked).
    const core::OfficialConfig& applied_config() const { return applied_; }
    // 应用: when the shown record is valid, it becomes the applied one and `applied` is
    // emitted; false otherwise.
    bool apply();
    // 取消: shows the applied record again.
    void cancel();
    // 恢复默认: shows the record's defaults (applied only by 应用).
    void reset_defaults();
    // Whether the shown page fits on A4; `why` gets the reason when it does not.
    bool is_valid(QString* why = nullptr) const;

    // Sets the main switch without its own toggle notification, enables or disables the
    // controls, records the state and emits enabled_changed.
    void set_enabled(bool enabled);
    bool is_enabled() const { return enabled_; }

    QCheckBox* enable_check = nullptr;

    QCheckBox* page_check = nullptr;
    QDoubleSpinBox* top_margin_spin = nullptr;
    QDoubleSpinBox* left_margin_spin = nullptr;
    QDoubleSpinBox* text_width_spin = nullptr;
    QDoubleSpinBox* text_height_spin = nullptr;
    QDoubleSpinBox* lines_spin = nullptr;
    QDoubleSpinBox* chars_spin = nullptr;
    QLabel* page_hint_label = nullptr;

    OfficialFontFields issue_number;
    QCheckBox* bracket_years_check = nullptr;
    QCheckBox* separator_line_check = nullptr;
    OfficialFontFields title;
    OfficialFontFields addressee;
    OfficialFontFields body;
    QDoubleSpinBox* first_line_indent_spin = nullptr;
    OfficialFontFields level1;
    OfficialFontFields level2;
    OfficialFontFields level3;
    OfficialFontFields level4;
    QDoubleSpinBox* attachment_indent_spin = nullptr;
    QDoubleSpinBox* date_right_indent_spin = nullptr;
    OfficialFontFields imprint;

    QCheckBox* page_number_check = nullptr;
    OfficialFontFields page_number;
    QDoubleSpinBox* page_number_gap_spin = nullptr;
    QCheckBox* page_number_outside_check = nullptr;

    QPushButton* apply_button = nullptr;
    QPushButton* cancel_button = nullptr;
    QPushButton* reset_button = nullptr;
    // Beside the buttons: why 应用 did not take effect (empty otherwise).
    QLabel* apply_status_label = nullptr;

signals:
    void enabled_changed();
    // 应用 was clicked with a valid record.
    void applied(const core::OfficialConfig& config);

private:
    QFrame* _build_page_card();
    QFrame* _build_letterhead_card();
    QFrame* _build_body_card();
    QFrame* _build_closing_card();
    QFrame* _build_page_number_card();
    void _on_main_switch_toggled(bool checked);
    void _apply_main_enabled();
    void _update_page_hint();
    void _update_sub_switches();

    bool enabled_ = true;
    core::OfficialConfig applied_;
    core::OfficialConfig shown_base_;  // the record last shown: fields without a control
    QList<QWidget*> cards_;
    QList<QWidget*> page_fields_;
    QList<QWidget*> page_number_fields_;
};

}  // namespace ui
