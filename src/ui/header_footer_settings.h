// The header-and-footer settings panel: one page of four numbered cards (global
// switches, header, footer, page-number rules for front matter and body) that turns its
// controls into the header-and-footer record and back, and the one-line header text
// field that admits only the known variables. The panel opens with the record's defaults.
#pragma once

#include "core/header_footer_config.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <utility>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QSpinBox;

namespace ui {

class StyledComboBox;
class WordSizeComboBox;

// A header text field. Every token in braces that is not one of the known variables
// ("{页码}", "{总页数}", "{日期}") disappears as soon as its closing brace is typed.
class HeaderVariableLineEdit : public QLineEdit {
    Q_OBJECT
public:
    // The pattern of a variable token: braces around anything but braces.
    static const QRegularExpression& VARIABLE_RE();
    // The variables the engine turns into fields.
    static const QSet<QString>& VALID_VARIABLES();

    explicit HeaderVariableLineEdit(QWidget* parent = nullptr);

    // Empties the field; true when there was text to clear.
    bool clear_all();
    // Inserts a known variable that the text does not hold yet; "{页码}" and "{总页数}"
    // are rebuilt into the standard fragments at the end. True when the text changed.
    bool insert_variable(const QString& variable);
    // Replaces every variable by the standard "第{页码}页 / 共{总页数}页" at the end,
    // unless both page variables are already there. True when the text changed.
    bool insert_standard_template();

private:
    void _normalize();
    // Sets the text without normalising and puts the cursor at its end.
    void _set_text_at_end(const QString& text);

    bool normalizing_ = false;
};

class HeaderFooterSettings : public QWidget {
    Q_OBJECT
public:
    // Option lists (the merge workspace uses ALIGNMENTS, FONT_FAMILIES and
    // HEADER_BORDER_STYLES for its own header and footer controls).
    static const QStringList& FONT_FAMILIES();
    static const QStringList& COLORS();
    static const QStringList& ALIGNMENTS();
    static const QStringList& APPLY_RANGES();
    static const QStringList& HEADER_BORDER_STYLES();
    static const QStringList& PAGE_NUM_FORMATS();
    static const QStringList& PAGE_NUM_POSITIONS();
    // (variable, label) pairs; the labels are not shown.
    static const std::vector<std::pair<QString, QString>>& HEADER_VARIABLES();
    static const QStringList& HEADER_VARIABLE_MENU();
    static const QStringList& HEADER_STANDARD_VARIABLES();
    static const QString HEADER_STANDARD_TEMPLATE;
    static const QStringList& PREFACE_APPLY_RANGES();
    static const QStringList& BODY_APPLY_RANGES();
    static const QString SECTION_BORDER_COLOR;
    static constexpr int HEADER_LEFT_FIELD_WIDTH = 248;
    static constexpr int SECTION_RULE_FONT_WIDTH = 92;
    static constexpr int SECTION_RULE_SIZE_WIDTH = 48;

    explicit HeaderFooterSettings(QWidget* parent = nullptr);

    // The record as shown. The main switch is not part of it: it is the run's switch
    // for the header-and-footer step.
    core::HeaderFooterConfig config() const;
    void set_config(const core::HeaderFooterConfig& config);
    // Sets the main switch without its own toggle notification, updates the enabled
    // controls, records the state and emits enabled_changed.
    void set_enabled(bool enabled);
    bool is_enabled() const { return enabled_; }
    // Inserts a variable into the header text; a variable already there is refused
    // with a warning (and a message box when `show_warning`).
    bool insert_header_variable(const QString& variable, bool show_warning = true);

    // Controls, for the owner and for tests.
    QCheckBox* enable_check = nullptr;
    QCheckBox* first_page_check = nullptr;
    QCheckBox* odd_even_check = nullptr;
    StyledComboBox* apply_range_combo = nullptr;

    QCheckBox* header_enable_check = nullptr;
    HeaderVariableLineEdit* header_edit = nullptr;
    StyledComboBox* header_variable_combo = nullptr;
    QLabel* header_status_label = nullptr;
    StyledComboBox* header_font_combo = nullptr;
    WordSizeComboBox* header_size_combo = nullptr;
    StyledComboBox* header_color_combo = nullptr;
    StyledComboBox* header_align_combo = nullptr;
    StyledComboBox* header_border_combo = nullptr;
    QSpinBox* header_margin_spin = nullptr;
    QCheckBox* header_bold_check = nullptr;
    QCheckBox* header_italic_check = nullptr;

    QCheckBox* footer_enable_check = nullptr;
    StyledComboBox* footer_format_combo = nullptr;
    QSpinBox* footer_start_spin = nullptr;
    StyledComboBox* footer_position_combo = nullptr;
    StyledComboBox* footer_font_combo = nullptr;
    WordSizeComboBox* footer_size_combo = nullptr;
    QPlainTextEdit* footer_note_edit = nullptr;

    // One of the two page-number rule panels.
    struct RulePanel {
        StyledComboBox* format_combo = nullptr;
        QSpinBox* start_spin = nullptr;
        StyledComboBox* position_combo = nullptr;
        StyledComboBox* font_combo = nullptr;
        WordSizeComboBox* size_combo = nullptr;
        StyledComboBox* range_combo = nullptr;
    };
    QCheckBox* rules_enable_check = nullptr;
    RulePanel preface_rule;
    RulePanel body_rule;

signals:
    void enabled_changed();

private:
    QFrame* _build_global_card();
    QFrame* _build_header_card();
    QFrame* _build_footer_card();
    QFrame* _build_rules_card();
    QFrame* _build_rule_panel(const QString& title, RulePanel& panel,
                              const QStringList& ranges);

    void _on_main_switch_toggled(bool checked);
    void _apply_main_enabled();
    void _apply_header_enabled();
    void _apply_footer_enabled();
    void _apply_rules_enabled();

    void _on_variable_menu_activated(int index);
    void _update_variable_items();
    void _reset_variable_menu();
    void _set_status(const QString& text, const QString& kind);

    bool enabled_ = true;
    QLabel* apply_range_label_ = nullptr;
    QFrame* header_card_ = nullptr;
    QFrame* footer_card_ = nullptr;
    QFrame* rules_card_ = nullptr;
};

}  // namespace ui
