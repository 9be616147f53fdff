// The caption settings: three tabs "图", "表" and "公式", each a group of cards with a
// "启用" switch in the title row. A switched-off card only greys its controls out;
// get_config still reads them. The workspace's caption switch follows is_any_enabled().
#pragma once

#include "core/caption_config.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QFrame;
class QGridLayout;
class QLayout;
class QSpinBox;
class QTabWidget;

namespace ui {

class StyledComboBox;
class WordSizeComboBox;

// The nine controls that every tab shares: font, size, colour, bold and italic in the
// first column; alignment, space before and after and line spacing in the second.
struct CaptionBaseControls {
    StyledComboBox* font = nullptr;
    WordSizeComboBox* size = nullptr;
    StyledComboBox* color = nullptr;
    QCheckBox* bold = nullptr;
    QCheckBox* italic = nullptr;
    StyledComboBox* align = nullptr;
    QSpinBox* space_before = nullptr;
    QSpinBox* space_after = nullptr;
    StyledComboBox* line_spacing = nullptr;
};

// One tab: a column of cards. Cards report their switch through the group to the panel.
class CaptionStyleGroup : public QWidget {
    Q_OBJECT
public:
    explicit CaptionStyleGroup(QWidget* parent = nullptr);

    void set_all_enabled(bool enabled);
    bool is_any_enabled() const;
    // False for a group without cards.
    bool is_all_enabled() const;
    // The "启用" boxes of the cards, in order.
    const QList<QCheckBox*>& enable_checks() const { return enable_checks_; }
    // Passes a card's switch on to the panel that holds this group.
    void notify_enabled_changed();

protected:
    // A card: its title, the "启用" box and `rows` placed two per line in a grid.
    QFrame* _make_section_with_enable(const QString& title, const QList<QLayout*>& rows);
    // A row: the label at a fixed width, the control 12 px to its right, a stretch.
    QLayout* _make_row(const QString& label, QWidget* control);
    // A row holding only a check box.
    QLayout* _make_check_row(QCheckBox* check);
    // The nine shared controls and their rows in the figure tab's order.
    QList<QLayout*> _make_base_rows(CaptionBaseControls& c, const QString& font, double size);
    StyledComboBox* _make_combo(const QStringList& items, const QString& current, bool four_visible = false);
    QSpinBox* _make_spin(int maximum, const QString& suffix, int value);
    QCheckBox* _make_check(const QString& text, bool checked);

private:
    QList<QCheckBox*> enable_checks_;
};

class FigureStyleGroup : public CaptionStyleGroup {
    Q_OBJECT
public:
    explicit FigureStyleGroup(QWidget* parent = nullptr);
    core::CaptionStyle get_style() const;
    void set_style(const core::CaptionStyle& style);
    const CaptionBaseControls& base() const { return base_; }

private:
    CaptionBaseControls base_;
};

class TableStyleGroup : public CaptionStyleGroup {
    Q_OBJECT
public:
    explicit TableStyleGroup(QWidget* parent = nullptr);
    core::TableConfig get_config() const;
    void set_config(const core::TableConfig& config);

    const CaptionBaseControls& base() const { return base_; }
    StyledComboBox* table_align_combo() const { return table_align_; }
    StyledComboBox* width_mode_combo() const { return width_mode_; }
    QCheckBox* repeat_header_check() const { return repeat_header_; }
    QSpinBox* caption_gap_spin() const { return caption_gap_; }
    QSpinBox* outer_border_spin() const { return outer_border_; }
    QSpinBox* inner_border_spin() const { return inner_border_; }
    StyledComboBox* header_bg_combo() const { return header_bg_; }
    StyledComboBox* content_bg_combo() const { return content_bg_; }
    StyledComboBox* cell_h_align_combo() const { return cell_h_align_; }
    StyledComboBox* cell_v_align_combo() const { return cell_v_align_; }
    QSpinBox* cell_padding_spin() const { return cell_padding_; }
    StyledComboBox* caption_font_combo() const { return caption_font_; }
    WordSizeComboBox* caption_size_combo() const { return caption_size_; }
    QCheckBox* caption_bold_check() const { return caption_bold_; }
    StyledComboBox* number_format_combo() const { return number_format_; }

private:
    CaptionBaseControls base_;
    StyledComboBox* table_align_;
    StyledComboBox* width_mode_;
    QCheckBox* repeat_header_;
    QSpinBox* caption_gap_;
    QSpinBox* outer_border_;
    QSpinBox* inner_border_;
    StyledComboBox* header_bg_;
    StyledComboBox* content_bg_;
    StyledComboBox* cell_h_align_;
    StyledComboBox* cell_v_align_;
    QSpinBox* cell_padding_;
    StyledComboBox* caption_font_;
    WordSizeComboBox* caption_size_;
    QCheckBox* caption_bold_;
    StyledComboBox* number_format_;
};

class FormulaStyleGroup : public CaptionStyleGroup {
    Q_OBJECT
public:
    explicit FormulaStyleGroup(QWidget* parent = nullptr);
    core::FormulaConfig get_config() const;
    void set_config(const core::FormulaConfig& config);

    const CaptionBaseControls& base() const { return base_; }
    StyledComboBox* number_format_combo() const { return number_format_; }
    QSpinBox* number_gap_spin() const { return number_gap_; }
    QSpinBox* blank_lines_spin() const { return blank_lines_; }
    StyledComboBox* formula_mode_combo() const { return formula_mode_; }

private:
    CaptionBaseControls base_;
    StyledComboBox* number_format_;
    QSpinBox* number_gap_;
    QSpinBox* blank_lines_;
    StyledComboBox* formula_mode_;
};

class CaptionSettings : public QWidget {
    Q_OBJECT
public:
    static constexpr int FIELD_LABEL_WIDTH = 96;
    // Fixed size of the space-before and space-after spin boxes, and the width that
    // their style gives the text area.
    static constexpr int CAPTION_CONTROL_WIDTH = 258;
    static constexpr int CAPTION_CONTROL_HEIGHT = 41;
    static constexpr int CAPTION_SPIN_CONTENT_WIDTH = 202;

    static const QStringList& FONT_FAMILIES();
    static const QStringList& ALIGNMENTS();
    static const QStringList& COLORS();
    static const QStringList& TABLE_ALIGNMENTS();
    static const QStringList& WIDTH_MODES();
    static const QStringList& BG_COLORS();
    static const QStringList& CELL_V_ALIGNS();
    static const QStringList& TABLE_NUMBER_FORMATS();
    // Four items; the first and the last are both "(1)".
    static const QStringList& FORMULA_NUMBER_FORMATS();
    static const QStringList& FORMULA_MODES();
    static const QStringList& LINE_SPACINGS();

    explicit CaptionSettings(QWidget* parent = nullptr);

    // A fresh record built from the controls of all three tabs, switched-off cards
    // included. The panel opens with the record's defaults.
    core::CaptionConfig config() const;
    core::CaptionConfig get_config() const { return config(); }
    void set_config(const core::CaptionConfig& config);

    // Checks or unchecks every card's "启用" box, then emits enabled_changed.
    void set_all_enabled(bool enabled);
    bool is_any_enabled() const;
    bool is_all_enabled() const;
    void notify_enabled_changed();

    QTabWidget* tabs() const { return tabs_; }
    FigureStyleGroup* figure_group() const { return figure_; }
    TableStyleGroup* table_group() const { return table_; }
    FormulaStyleGroup* formula_group() const { return formula_; }

signals:
    // A card's switch changed, or set_all_enabled ran.
    void enabled_changed();

private:
    QList<CaptionStyleGroup*> _groups() const { return {figure_, table_, formula_}; }

    QTabWidget* tabs_;
    FigureStyleGroup* figure_;
    TableStyleGroup* table_;
    FormulaStyleGroup* formula_;
};

}  // namespace ui
