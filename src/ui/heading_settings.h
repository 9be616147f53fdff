// The "标题格式" settings tab: one tab per heading level (font, size, colour, bold,
// italic, alignment, spacing before and after, line spacing) with a per-level "启用"
// switch, and a "规则" link that explains how headings are recognised. It builds a
// HeadingConfig in which every switched-off level is absent.
#pragma once

#include "core/heading_config.h"

#include <QStringList>
#include <QWidget>
#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace ui {

class SearchableFontComboBox;
class StyledComboBox;
class UnitValueInput;
class WordSizeComboBox;

// The controls of one heading level.
class HeadingStyleGroup : public QWidget {
    Q_OBJECT
public:
    explicit HeadingStyleGroup(const QString& title, QWidget* parent = nullptr);

    QString title() const { return title_; }
    bool is_enabled() const { return enabled_; }
    // Sets the "启用" box; a change takes the same path as the user's click.
    void set_enabled(bool enabled);
    core::HeadingStyle get_style() const;
    void set_style(const core::HeadingStyle& style);

    QCheckBox* enable_check() const { return enable_check_; }
    StyledComboBox* font_combo() const { return font_combo_; }
    SearchableFontComboBox* latin_font_combo() const { return latin_font_combo_; }
    WordSizeComboBox* size_combo() const { return size_combo_; }
    StyledComboBox* color_combo() const { return color_combo_; }
    QCheckBox* bold_check() const { return bold_check_; }
    QCheckBox* italic_check() const { return italic_check_; }
    StyledComboBox* align_combo() const { return align_combo_; }
    UnitValueInput* space_before_input() const { return space_before_; }
    UnitValueInput* space_after_input() const { return space_after_; }
    StyledComboBox* line_spacing_combo() const { return line_spacing_combo_; }

private:
    void _on_enable_toggled(bool checked);
    QLayout* _make_row(const QString& label, QWidget* control);

    QString title_;
    bool enabled_ = true;
    QCheckBox* enable_check_;
    StyledComboBox* font_combo_;
    SearchableFontComboBox* latin_font_combo_;  // "西文字体"
    WordSizeComboBox* size_combo_;
    StyledComboBox* color_combo_;
    QCheckBox* bold_check_;
    QCheckBox* italic_check_;
    StyledComboBox* align_combo_;
    UnitValueInput* space_before_;
    UnitValueInput* space_after_;
    StyledComboBox* line_spacing_combo_;
    // Everything that the "启用" switch greys out: the controls and their labels.
    QList<QWidget*> switched_;
};

class HeadingSettings : public QWidget {
    Q_OBJECT
public:
    static constexpr int FIELD_LABEL_WIDTH = 92;
    // Width of the alignment and line-spacing drop-downs.
    static constexpr int RIGHT_CONTROL_WIDTH = 220;
    // Width of the spacing inputs.
    static constexpr int RIGHT_VISUAL_CONTROL_WIDTH = 259;
    // "1.0" … "3.0".
    static const QStringList& LINE_SPACINGS();
    // "磅", "英寸", "厘米", "毫米", "行", "自动".
    static const QStringList& SPACING_UNITS();

    explicit HeadingSettings(QWidget* parent = nullptr);

    // A fresh record each time; a switched-off level is absent. The panel opens with the
    // record's defaults.
    core::HeadingConfig config() const;
    core::HeadingConfig get_config() const { return config(); }
    // Writes each present level's style into its group (an absent one is passed over).
    void set_config(const core::HeadingConfig& config);

    void set_all_enabled(bool enabled);
    bool is_any_enabled() const;
    bool is_all_enabled() const;
    void notify_enabled_changed();

    // The groups of "一级标题" … "五级标题" in order.
    const std::array<HeadingStyleGroup*, 5>& groups() const { return groups_; }
    HeadingStyleGroup* group(core::HeadingLevel level) const { return groups_[static_cast<int>(level) - 1]; }
    QTabWidget* tabs() const { return tabs_; }
    QPushButton* rules_button() const { return rules_button_; }

signals:
    // The set of switched-on levels may have changed.
    void enabled_changed();

private:
    void _show_rules();

    QTabWidget* tabs_;
    QPushButton* rules_button_;
    std::array<HeadingStyleGroup*, 5> groups_{};
};

}  // namespace ui
