// The cover settings panel: global switches, one card per cover line (main title,
// subtitle, unit or signature line, date line), the cover page layout, and a button that
// restores the default styles. config() gives the cover record, with each line's size
// as the label that the size box shows ("二号", "10.5"); the panel opens with the
// record's defaults.
#pragma once

#include "core/cover_config.h"

#include <QFrame>
#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QPushButton;

namespace ui {

class StyledComboBox;
class WordSizeComboBox;

// The style of one cover line. Its defaults are loaded when it is built and again by
// reset_defaults; a card may hide its italic and colour controls, which then read as
// not italic and "自动".
class TextStyleSection : public QFrame {
    Q_OBJECT
public:
    TextStyleSection(const QString& title, const core::CoverLineStyle& defaults, bool show_italic, bool show_color,
                     QWidget* parent = nullptr);

    // The line's style as shown; a hidden italic or colour control reads as not
    // italic and "自动".
    core::CoverLineStyle config() const;
    // Shows a style; its size (a size name or a number of points) goes to the nearest
    // size the box offers.
    void set_config(const core::CoverLineStyle& style);
    void reset_defaults() { set_config(defaults_); }
    const core::CoverLineStyle& defaults() const { return defaults_; }

    QCheckBox* enable_check = nullptr;
    StyledComboBox* font_combo = nullptr;
    WordSizeComboBox* size_combo = nullptr;
    QCheckBox* bold_check = nullptr;
    QCheckBox* italic_check = nullptr;
    StyledComboBox* color_combo = nullptr;
    StyledComboBox* align_combo = nullptr;
    QDoubleSpinBox* before_spin = nullptr;
    QDoubleSpinBox* after_spin = nullptr;

private:
    void _apply_enabled();

    core::CoverLineStyle defaults_;
    bool show_italic_;
    bool show_color_;
};

class CoverSettings : public QWidget {
    Q_OBJECT
public:
    static const QStringList& FONT_FAMILIES();
    static const QStringList& ALIGNMENTS();
    static const QStringList& COLORS();
    static const QStringList& LAYOUTS();
    static constexpr int COVER_SPIN_WIDTH = 192;
    // The style of every number box (object name "coverValueSpin").
    static const QString COVER_SPIN_STYLE;

    explicit CoverSettings(QWidget* parent = nullptr);

    // The record as shown. The main switch is not part of it: it is the run's switch
    // for the cover step.
    core::CoverConfig config() const;
    void set_config(const core::CoverConfig& config);
    // Sets the main switch without its own toggle notification, enables or disables the
    // controls, records the state and emits enabled_changed.
    void set_enabled(bool enabled);
    bool is_enabled() const { return enabled_; }
    // The four line cards and the page layout back to their defaults; the global check
    // boxes keep their state.
    void reset_defaults();

    QCheckBox* enable_check = nullptr;
    QCheckBox* auto_detect_check = nullptr;
    QCheckBox* exclude_header_footer_check = nullptr;
    QCheckBox* exclude_toc_check = nullptr;
    QCheckBox* exclude_heading_check = nullptr;
    QCheckBox* exclude_body_check = nullptr;
    TextStyleSection* title_section = nullptr;
    TextStyleSection* subtitle_section = nullptr;
    TextStyleSection* unit_section = nullptr;
    TextStyleSection* date_section = nullptr;
    QDoubleSpinBox* top_margin_spin = nullptr;
    QDoubleSpinBox* bottom_margin_spin = nullptr;
    QDoubleSpinBox* left_margin_spin = nullptr;
    QDoubleSpinBox* right_margin_spin = nullptr;
    StyledComboBox* layout_combo = nullptr;
    QPushButton* reset_button = nullptr;

signals:
    void enabled_changed();

private:
    QFrame* _build_global_card();
    QFrame* _build_page_card();
    void _on_main_switch_toggled(bool checked);
    void _apply_main_enabled();
    void _reset_page();
    void _set_page(const core::CoverPageConfig& page);

    bool enabled_ = true;
    QFrame* page_card_ = nullptr;
};

}  // namespace ui
