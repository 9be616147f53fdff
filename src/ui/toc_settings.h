// The table-of-contents settings panel: a global card (switch, level count, page
// numbers, look of the title paragraph) and one tab per shown level with the look of
// that level's entries. config() gives the contents record: sizes as names ("小四")
// and lengths as the shown number with its unit (0.5 "行"). The panel opens with the
// record's defaults.
#pragma once

#include "core/toc_config.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>

class QCheckBox;
class QPushButton;
class QTabWidget;

namespace ui {

class StyledComboBox;
class UnitValueInput;

// The look of the entries of one level, in three columns: text, paragraph, and the
// leader and numbering settings.
class TocLevelSettings : public QWidget {
    Q_OBJECT
public:
    explicit TocLevelSettings(const QString& level_name, QWidget* parent = nullptr);

    const QString& level_name() const { return level_name_; }
    // The level's style as shown; what the page does not show comes from the style
    // last loaded.
    core::TocLevelStyle config() const;
    // Shows a level's style; a text that its list lacks keeps the current item.
    void set_config(const core::TocLevelStyle& style);

    StyledComboBox* font_combo = nullptr;
    StyledComboBox* size_combo = nullptr;
    StyledComboBox* color_combo = nullptr;
    QCheckBox* bold_check = nullptr;
    QCheckBox* italic_check = nullptr;
    StyledComboBox* align_combo = nullptr;
    UnitValueInput* indent_input = nullptr;
    UnitValueInput* before_input = nullptr;
    UnitValueInput* after_input = nullptr;
    StyledComboBox* line_spacing_combo = nullptr;
    StyledComboBox* leader_combo = nullptr;
    StyledComboBox* number_combo = nullptr;
    UnitValueInput* number_spacing_input = nullptr;

private:
    QString level_name_;
    core::TocLevelStyle loaded_;
};

class TocSettings : public QWidget {
    Q_OBJECT
public:
    // Option lists, in the order shown.
    static const QStringList& FONT_FAMILIES();
    static const QStringList& ALIGNMENTS();
    static const QStringList& COLORS();
    static const QStringList& LINE_SPACINGS();
    static const QStringList& INDENT_UNITS();
    static const QStringList& SPACING_UNITS();
    static const QStringList& LEADER_STYLES();
    static const QStringList& NUMBER_STYLES();
    // The 16 Chinese size names, smallest first ("八号" … "初号").
    static const QStringList& SIZE_NAMES();
    static const QStringList& LEVEL_COUNTS();
    static const QStringList& PAGE_NUM_CHOICES();
    static const QStringList& PAGE_NUM_ALIGNMENTS();

    // Width of each unit input and the share of it that the unit list takes.
    static constexpr int TOC_VALUE_CONTROL_WIDTH = 248;
    static constexpr int TOC_NUMBER_VALUE_CONTROL_WIDTH = 248;
    static constexpr double TOC_UNIT_RATIO = 0.28;
    // Frame borders and column separators.
    static const QString TOC_BORDER_COLOR;

    explicit TocSettings(QWidget* parent = nullptr);

    // The contents record as shown (all five levels, whatever the level count). The
    // switch is not part of it: it is the run's switch for the contents step.
    core::TocConfig config() const;
    void set_config(const core::TocConfig& config);
    // Sets the state and the check box without the box's own notification, updates the
    // controlled widgets and emits enabled_changed.
    void set_enabled(bool enabled);
    bool is_enabled() const { return enabled_; }

    QCheckBox* enable_switch = nullptr;
    StyledComboBox* level_combo = nullptr;
    StyledComboBox* page_num_combo = nullptr;
    StyledComboBox* page_align_combo = nullptr;
    StyledComboBox* title_font_combo = nullptr;
    StyledComboBox* title_size_combo = nullptr;
    StyledComboBox* title_align_combo = nullptr;
    QCheckBox* title_bold_check = nullptr;
    QCheckBox* title_italic_check = nullptr;
    QPushButton* rule_button = nullptr;
    QTabWidget* level_tabs = nullptr;
    std::array<TocLevelSettings*, 5> level_pages{};

signals:
    void enabled_changed();

private:
    QWidget* _build_global_frame();
    QWidget* _build_level_frame();
    int _selected_level_count() const;
    void _sync_level_tabs();
    void _on_enable_toggled(bool checked);
    void _apply_enabled_state();
    void _show_rule_dialog();

    bool enabled_ = true;
    QList<QWidget*> controlled_widgets_;
    core::TocConfig loaded_;
};

}  // namespace ui
