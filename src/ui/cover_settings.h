// The cover settings panel: global switches, one card per cover line (main title,
// subtitle, unit or signature line, date line), the cover page layout, and a button that
// restores the default styles. get_config() gives the cover configuration map, with each
// line's size as the label that the size box shows ("二号", "10.5").
#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>
#include <QVariantMap>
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
    TextStyleSection(const QString& title, const QVariantMap& defaults, bool show_italic, bool show_color,
                     QWidget* parent = nullptr);

    QVariantMap get_config() const;
    // Loads a style: `enabled`, `font_name`, `font_size_pt` (points, nearest size),
    // `bold`, `italic`, `color_name`, `alignment`, `space_before`, `space_after`; a
    // missing key takes "宋体", 12 pt, not bold, not italic, "自动", "居中", 0, 0.
    void set_config(const QVariantMap& style);
    void reset_defaults() { set_config(defaults_); }
    const QVariantMap& defaults() const { return defaults_; }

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

    QVariantMap defaults_;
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

    QVariantMap get_config() const;
    // Loads a map of the shape get_config() gives; a line's size may be given as
    // `font_size_pt` (points) or as `font_size` (a size name or a number). Missing keys
    // take the panel's defaults.
    void set_config(const QVariantMap& config);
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

    bool enabled_ = true;
    QFrame* page_card_ = nullptr;
};

}  // namespace ui
