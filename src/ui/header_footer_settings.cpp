/*
 * Builds a settings panel for page headers and footers as four cards and converts its controls to
 * and from a core::HeaderFooterConfig. The constructor builds the cards, which assign the control
 * pointers, then connects the signals and loads a default config. Combo boxes exchange their
 * displayed texts with the config, so loading looks each choice up by text. The header field
 * strips unknown {…} variables as its text changes, while a small menu inserts the page variables
 * and greys out those already present. The main switch is kept apart from the config, and below it
 * the header, footer and rules cards each have a switch for their own controls.
 */
#include "ui/header_footer_settings.h"
#include "ui/unit_value_input.h"

#include "core/vocabulary.h"
#include "ui/panel_layout.h"
#include "ui/styled_combo.h"
#include "ui/word_size_combo.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Together with LABEL_GAP this also sets the left inset of rows without a label: 96 + 12 = 108 px
// puts them under the controls of the labelled rows. Change the label width here and those rows
// follow.
constexpr int LABEL_WIDTH = 96;
constexpr int RULE_LABEL_WIDTH = 84;
constexpr int LABEL_GAP = 12;
constexpr int MAX_VISIBLE_ITEMS = 6;
constexpr int COMPACT_POPUP_HEIGHT = 126;
// Every field of the two-column cards is as wide as the header field (248 px on
// screen), so that the columns line up. The widths in the styles are of the content:
// the style adds borders (3 px) and padding (12 px on each side of a drop-down or text
// field; 12 px and 36 px for the spin box's text and step buttons).
constexpr int FIELD_CHROME = 27;
constexpr int SPIN_CHROME = 51;
constexpr int FIELD_OUTER_WIDTH = 248;
// The style adds the chrome outside the content width, so it is subtracted first: 248 - 51 = 197
// for spin boxes and 248 - 27 = 221 for the other fields. Both then come out 248 px wide on
// screen. A change of border or padding in box_style has to be matched in the chrome constants, or
// the columns drift apart.
constexpr int SPIN_WIDTH = FIELD_OUTER_WIDTH - SPIN_CHROME;
constexpr int FIELD_CONTENT_WIDTH = FIELD_OUTER_WIDTH - FIELD_CHROME;

// The constructor fills both %1 markers with SECTION_BORDER_COLOR through one arg() call. The
// selectors match by object name, so the setObjectName calls in the builders have to use exactly
// these names; a mismatch raises no error, the rule just stops applying. Any new percent sign
// followed by a digit would be taken for a marker.
const QString PANEL_STYLE = QStringLiteral(R"QSS(
QWidget#headerFooterSettings { background-color: #ffffff; }
QFrame#headerFooterSection {
    background-color: #ffffff; border: 1px solid %1; border-radius: 12px;
}
QFrame#sectionPageRulePanel {
    background-color: #ffffff; border: 1px solid %1; border-radius: 10px;
}
QLabel#headerFooterSectionTitle { font-size: 14px; font-weight: 700; color: #1e293b; }
QLabel#sectionPageRuleTitle { font-size: 13px; font-weight: 600; color: #1e293b; }
QLabel#headerFooterFieldLabel { font-size: 13px; color: #475569; }
QLabel#headerFooterFieldLabel:disabled { color: #9ca3af; }
)QSS");

// The panel's box look for spin boxes and text fields.
QString box_style(const char* type, int width, int padding_right) {
    // Chained arg() calls fill the lowest marker first: %1 is the widget type in all four rules,
    // %2 the right padding and %3 the size rule for the content width. The calls must therefore
    // stay in this order. The spin box passes 36 as right padding to leave room for its step
    // buttons, the line edit 12.
    return QStringLiteral(
               "%1 { border: 1.5px solid #dbe3ee; border-radius: 10px; padding: 7px %2px 7px 12px;"
               " background-color: #fbfdff; color: #1e293b; font-size: 13px; %3 }\n"
               "%1:hover { border-color: #93a6bc; }\n"
               "%1:focus { border-color: #2563eb; }\n"
               "%1:disabled { background-color: #f3f4f6; border-color: #e5e7eb; color: #9ca3af; }\n")
        .arg(QLatin1String(type))
        .arg(padding_right)
        .arg(box_size_style(width));
}

// The narrow font and size boxes of the rule panels; the style fixes their width.
void make_compact(StyledComboBox* combo, int width) {
    // Called after the combo was made at the normal field width, so the narrower width given here
    // is the one set last.
    combo->set_popup_height(COMPACT_POPUP_HEIGHT);
    set_combo_width(combo, width);
}

// The header field's border follows the status line, as the merge page's variable
// fields do; focus still shows.
const QString FIELD_STATUS_STYLE = QStringLiteral(
    "QLineEdit[status=\"warning\"] { border-color: #f59e0b; }\n"
    "QLineEdit[status=\"success\"] { border-color: #93c5fd; }\n"
    "QLineEdit[status]:focus { border-color: #2563eb; }\n");

const QString STATUS_STYLE = QStringLiteral(
    "QLabel#headerVariableStatus { font-size: 12px; color: #64748b; padding-left: 4px; }\n"
    "QLabel#headerVariableStatus[status=\"warning\"] { color: #b45309; }\n"
    "QLabel#headerVariableStatus[status=\"success\"] { color: #2563eb; }\n");

// The common start of the panel's text drop-downs: full field width and at most six visible rows.
// Items have to be added before setCurrentText, which can only select an item that is already
// there. Callers wanting another width set it again afterwards.
StyledComboBox* make_combo(const QStringList& items, const QString& current) {
    auto* combo = new StyledComboBox;
    set_combo_width(combo, FIELD_CONTENT_WIDTH);
    combo->addItems(items);
    combo->setCurrentText(current);
    combo->setMaxVisibleItems(MAX_VISIBLE_ITEMS);
    return combo;
}

WordSizeComboBox* make_size_combo(double points) {
    auto* combo = new WordSizeComboBox;
    set_combo_width(combo, FIELD_CONTENT_WIDTH);
    combo->set_value(points);
    combo->setMaxVisibleItems(MAX_VISIBLE_ITEMS);
    return combo;
}

// The range is set before the value because setValue clamps to the current range, and a new spin
// box only allows 0 to 99. In the other order a start value above 99 would be cut.
QSpinBox* make_spin(int minimum, int maximum, int value, const QString& suffix = {}) {
    auto* spin = new QSpinBox;
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    spin->setSuffix(suffix);
    spin->setStyleSheet(box_style("QSpinBox", SPIN_WIDTH, 36));
    return spin;
}

// The object name ties the label to the field-label rules in PANEL_STYLE, including the paler
// colour for disabled labels.
QLabel* field_label(const QString& text, int width) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("headerFooterFieldLabel"));
    label->setFixedWidth(width);
    return label;
}

// A label of fixed width, the control 12 px to its right, then a stretch.
QWidget* field_row(const QString& text, QWidget* control, int label_width = LABEL_WIDTH,
                   QLabel** label_out = nullptr) {
    // The row has no parent yet; it gets one when the caller's layout is placed on a widget. The
    // layout is installed on the row at once, so label and control become its children and are
    // deleted with it. A caller that has to disable the label itself asks for it through
    // label_out.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(LABEL_GAP);
    QLabel* label = field_label(text, label_width);
    layout->addWidget(label);
    layout->addWidget(control);
    layout->addStretch(1);
    if (label_out) *label_out = label;
    return row;
}

// Two columns where they fit, one where they do not.
ReflowLayout* make_grid() { return new ReflowLayout(2, 28, 14); }

// A card with its bold title; with `enable_check` the title row ends in a "启用" box.
QFrame* make_card(const QString& title, QVBoxLayout** body, QCheckBox** enable_check = nullptr) {
    // Returns the card and hands its vertical layout back through body, already holding the title
    // row, so whatever the caller adds lands below the title. The check box is created only when
    // the caller passes a pointer for it; the global card does not, as its main switch sits among
    // its own fields.
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("headerFooterSection"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(16);
    auto* title_row = new QHBoxLayout;
    auto* title_label = new QLabel(title);
    title_label->setObjectName(QStringLiteral("headerFooterSectionTitle"));
    title_row->addWidget(title_label);
    title_row->addStretch(1);
    // The box starts checked here, before the constructor connects its toggled signal, so building
    // a card triggers no enable pass.
    if (enable_check) {
        *enable_check = new QCheckBox(QStringLiteral("启用"));
        (*enable_check)->setChecked(true);
        title_row->addWidget(*enable_check);
    }
    layout->addLayout(title_row);
    *body = layout;
    return card;
}

// Selects the item with exactly the given text; keeps the current one when there is none.
void select_text(QComboBox* combo, const QString& text) {
    // findText gives -1 for a text that is not listed. Selecting index -1 would blank the box, so
    // the call is skipped and the earlier choice stays. Loading a config with an unknown font name
    // thus leaves the font shown before.
    const int index = combo->findText(text, Qt::MatchExactly);
    if (index >= 0) combo->setCurrentIndex(index);
}

// A spin box shows whole numbers; a value beyond its range shows as its bound.
int whole(double value) { return std::isfinite(value) ? qRound(std::clamp(value, -1e9, 1e9)) : 0; }

}  // namespace

// ---- option lists ------------------------------------------------------------------

const QStringList& HeaderFooterSettings::FONT_FAMILIES() { return core::COMMON_FONT_NAMES(); }
const QStringList& HeaderFooterSettings::COLORS() { return core::COLORS(); }

// These option texts are also the values that config() writes and set_config() looks up. Renaming
// one means that configs holding the old text no longer find their item. The list is a
// function-local static, built on the first call, so it is ready whenever other code asks for it.
const QStringList& HeaderFooterSettings::ALIGNMENTS() {
    static const QStringList items{"左对齐", "居中", "右对齐"};
    return items;
}

const QStringList& HeaderFooterSettings::APPLY_RANGES() {
    static const QStringList items{"整篇文档", "仅正文", "仅目录"};
    return items;
}

const QStringList& HeaderFooterSettings::HEADER_BORDER_STYLES() {
    static const QStringList items{"无", "单横线", "双横线"};
    return items;
}

const QStringList& HeaderFooterSettings::PAGE_NUM_FORMATS() {
    static const QStringList items{"阿拉伯数字", "阿拉伯数字（带短横线）", "小写字母", "大写字母",
                                   "罗马数字（小写）", "罗马数字（大写）", "中文数字", "中文数字（大写）"};
    return items;
}

const QStringList& HeaderFooterSettings::PAGE_NUM_POSITIONS() {
    static const QStringList items{"左对齐", "居中", "右对齐", "内侧", "外侧"};
    return items;
}

// The variables the header field accepts: VALID_VARIABLES is built from the first member of each
// pair, and any other {…} text is removed from the field. A new variable has to be added here
// before it can be typed or inserted.
const std::vector<std::pair<QString, QString>>& HeaderFooterSettings::HEADER_VARIABLES() {
    static const std::vector<std::pair<QString, QString>> items{
        {"{页码}", "页码"}, {"{总页数}", "总页数"}, {"{日期}", "日期"}};
    return items;
}

// The order and the texts matter to the code. Index 0 is the caption that _reset_variable_menu
// returns to, and the last two entries are recognised by their text in
// _on_variable_menu_activated. The two variables are recognised by item data instead, attached in
// _build_header_card.
const QStringList& HeaderFooterSettings::HEADER_VARIABLE_MENU() {
    static const QStringList items{"插入变量", "{页码}", "{总页数}", "全选", "清除"};
    return items;
}

// Each of these must also appear in HEADER_VARIABLE_MENU, since the header card finds the menu row
// by this text to attach the variable to it.
const QStringList& HeaderFooterSettings::HEADER_STANDARD_VARIABLES() {
    static const QStringList items{"{页码}", "{总页数}"};
    return items;
}

const QString HeaderFooterSettings::HEADER_STANDARD_TEMPLATE = QStringLiteral("第{页码}页 / 共{总页数}页");

const QStringList& HeaderFooterSettings::PREFACE_APPLY_RANGES() {
    static const QStringList items{"封面、目录、摘要等前置部分", "封面", "目录", "摘要", "自定义前置分节"};
    return items;
}

const QStringList& HeaderFooterSettings::BODY_APPLY_RANGES() {
    static const QStringList items{"正文及之后所有部分", "正文", "正文和参考文献", "自定义正文分节"};
    return items;
}

const QString HeaderFooterSettings::SECTION_BORDER_COLOR = QStringLiteral("#C9D5E2");

// ---- the header text field ---------------------------------------------------------

namespace {

const QString PAGE_VARIABLE = QStringLiteral("{页码}");
const QString TOTAL_VARIABLE = QStringLiteral("{总页数}");
const QString DATE_VARIABLE = QStringLiteral("{日期}");
// The two fragments joined by " / " spell out HEADER_STANDARD_TEMPLATE. Keep the three in step:
// insertion builds text from them, and later insertions take the same text out again before adding
// a new piece.
const QString PAGE_FRAGMENT = QStringLiteral("第{页码}页");
const QString TOTAL_FRAGMENT = QStringLiteral("共{总页数}页");

// Removes the standard page fragments, longest first.
QString without_standard_fragments(QString text) {
    // Were the short fragments removed first, the full template would no longer match and its " /
    // " would be left in the text.
    text.remove(HeaderFooterSettings::HEADER_STANDARD_TEMPLATE);
    text.remove(PAGE_FRAGMENT);
    text.remove(TOTAL_FRAGMENT);
    return text;
}

// "a" + " " + "b", trimmed; just the fragment when the text is empty.
QString joined(const QString& text, const QString& fragment) {
    return (text + QLatin1Char(' ') + fragment).trimmed();
}

}  // namespace

// Matches a closed pair of braces with no brace inside, including an empty "{}". An unclosed "{页码"
// does not match, which lets the user type a variable character by character; it is judged only
// once the closing brace arrives.
const QRegularExpression& HeaderVariableLineEdit::VARIABLE_RE() {
    static const QRegularExpression re(QStringLiteral("\\{[^{}]*\\}"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Collected once from HEADER_VARIABLES, with the braces included, so a match of VARIABLE_RE can be
// looked up as it is.
const QSet<QString>& HeaderVariableLineEdit::VALID_VARIABLES() {
    static const QSet<QString> set = [] {
        QSet<QString> out;
        for (const auto& [variable, label] : HeaderFooterSettings::HEADER_VARIABLES()) out.insert(variable);
        return out;
    }();
    return set;
}

// Cleaning hangs on textChanged rather than on key input, so typed, pasted and programmatically
// set text all pass through it. The flag keeps out the change signals that the field causes by its
// own setText calls; other listeners still receive those signals.
HeaderVariableLineEdit::HeaderVariableLineEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!normalizing_) _normalize();
    });
}

// Copies the text between unknown variables into cleaned and skips the variables themselves. With
// "A{x}B{页码}", the match {x} ends at 4, so "A" is copied and last becomes 4; {页码} is valid and
// passed over; the tail "B{页码}" is then appended, giving "AB{页码}".
void HeaderVariableLineEdit::_normalize() {
    const QString current = text();
    QString cleaned;
    qsizetype last = 0;
    for (auto it = VARIABLE_RE().globalMatch(current); it.hasNext();) {
        const auto match = it.next();
        if (VALID_VARIABLES().contains(match.captured(0))) continue;
        cleaned += current.mid(last, match.capturedStart(0) - last);
        last = match.capturedEnd(0);
    }
    // A match is at least two characters long, so last is still 0 only when nothing was removed.
    // Returning here leaves the cursor and the undo history alone during ordinary typing.
    if (last == 0) return;
    cleaned += current.mid(last);
    // Read before setText, which moves the cursor to the end. The old position is then limited to
    // the new, shorter length.
    const int cursor = cursorPosition();
    normalizing_ = true;
    setText(cleaned);
    setCursorPosition(std::min<int>(cursor, cleaned.size()));
    normalizing_ = false;
}

// Sets a text assembled by this class without running the clean-up on it, and leaves the cursor
// behind the added fragment. textChanged is still emitted, so the panel's menu follows the new
// text.
void HeaderVariableLineEdit::_set_text_at_end(const QString& value) {
    normalizing_ = true;
    setText(value);
    setCursorPosition(value.size());
    normalizing_ = false;
}

// Returns whether there was anything to clear; the panel turns false into a warning.
bool HeaderVariableLineEdit::clear_all() {
    if (text().isEmpty()) return false;
    clear();
    return true;
}

// Returns false and changes nothing for an unknown variable or one already in the text. The date
// goes in at the cursor, replacing a selection. A page variable is instead wrapped in its standard
// wording and put at the end: with "报告 第{页码}页", inserting {总页数} strips the old fragment down to
// "报告" and yields "报告 第{页码}页 / 共{总页数}页".
bool HeaderVariableLineEdit::insert_variable(const QString& variable) {
    if (!VALID_VARIABLES().contains(variable) || text().contains(variable)) return false;
    if (variable == DATE_VARIABLE) {
        insert(variable);
        return true;
    }
    const QString other = variable == PAGE_VARIABLE ? TOTAL_VARIABLE : PAGE_VARIABLE;
    // Has to be noted before the cleaning below, which removes the other variable too. If it was
    // present, the full template brings it back together with the new one.
    const bool other_present = text().contains(other);
    QString cleaned = without_standard_fragments(text());
    cleaned.remove(PAGE_VARIABLE);
    cleaned.remove(TOTAL_VARIABLE);
    cleaned.remove(QStringLiteral(" / "));
    cleaned = cleaned.trimmed();
    const QString fragment = other_present                 ? HeaderFooterSettings::HEADER_STANDARD_TEMPLATE
                             : variable == PAGE_VARIABLE ? PAGE_FRAGMENT
                                                         : TOTAL_FRAGMENT;
    _set_text_at_end(joined(cleaned, fragment));
    return true;
}

// Refuses only when both page variables are present; with one or none, the text is stripped of its
// variables and the full template is appended. For example, "报告{页码}" becomes "报告 第{页码}页 /
// 共{总页数}页".
bool HeaderVariableLineEdit::insert_standard_template() {
    if (text().contains(PAGE_VARIABLE) && text().contains(TOTAL_VARIABLE)) return false;
    // The standard fragments go whole, so that no "第页" is left behind of them.
    QString rest = without_standard_fragments(text());
    rest.remove(VARIABLE_RE());
    _set_text_at_end(joined(rest.trimmed(), HeaderFooterSettings::HEADER_STANDARD_TEMPLATE));
    return true;
}

// ---- the panel ---------------------------------------------------------------------

HeaderFooterSettings::HeaderFooterSettings(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("headerFooterSettings"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(PANEL_STYLE.arg(SECTION_BORDER_COLOR));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 16);
    layout->setSpacing(20);
    layout->addWidget(_build_global_card());
    layout->addWidget(header_card_ = _build_header_card());
    layout->addWidget(footer_card_ = _build_footer_card());
    layout->addWidget(rules_card_ = _build_rules_card());
    layout->addStretch(1);

    // The connections must follow the builders, which assign the control pointers used here, and
    // come before set_config, so that loading the defaults already drives the same slots as a
    // later change.
    connect(enable_check, &QCheckBox::toggled, this, &HeaderFooterSettings::_on_main_switch_toggled);
    connect(header_enable_check, &QCheckBox::toggled, this, &HeaderFooterSettings::_apply_header_enabled);
    connect(footer_enable_check, &QCheckBox::toggled, this, &HeaderFooterSettings::_apply_footer_enabled);
    connect(rules_enable_check, &QCheckBox::toggled, this, &HeaderFooterSettings::_apply_rules_enabled);
    connect(header_edit, &QLineEdit::textChanged, this, &HeaderFooterSettings::_update_variable_items);
    connect(header_variable_combo, &QComboBox::activated, this,
            &HeaderFooterSettings::_on_variable_menu_activated);
    set_config(core::HeaderFooterConfig{});
    _update_variable_items();
    _apply_main_enabled();
}

QFrame* HeaderFooterSettings::_build_global_card() {
    QVBoxLayout* body = nullptr;
    QFrame* card = make_card(QStringLiteral("1. 全局设置"), &body);
    auto* grid = make_grid();

    auto* checks = new QHBoxLayout;
    checks->setSpacing(24);
    enable_check = new QCheckBox(QStringLiteral("启用页眉页脚格式"));
    enable_check->setChecked(true);
    first_page_check = new QCheckBox(QStringLiteral("首页不同"));
    odd_even_check = new QCheckBox(QStringLiteral("奇偶页不同"));
    checks->addWidget(enable_check);
    checks->addWidget(first_page_check);
    checks->addWidget(odd_even_check);
    checks->addStretch(1);
    grid->add_layout(checks, 0, 0, 2);

    apply_range_combo = make_combo(APPLY_RANGES(), QStringLiteral("整篇文档"));
    // The label is kept as a member because the global card stays enabled when the main switch is
    // off, as the switch itself sits in it. The label therefore has to be disabled one by one,
    // along with its combo box.
    grid->add_widget(field_row(QStringLiteral("应用范围:"), apply_range_combo, LABEL_WIDTH, &apply_range_label_),
                    1, 0);
    body->addLayout(grid);
    return card;
}

QFrame* HeaderFooterSettings::_build_header_card() {
    QVBoxLayout* body = nullptr;
    QFrame* card = make_card(QStringLiteral("2. 页眉设置"), &body, &header_enable_check);
    auto* grid = make_grid();

    header_edit = new HeaderVariableLineEdit;
    header_edit->setPlaceholderText(QStringLiteral("输入页眉内容"));
    // The status rules are appended after the box rules: where two rules are equally specific the
    // later one wins, so a warning border holds while the mouse is over the field.
    header_edit->setStyleSheet(box_style("QLineEdit", FIELD_CONTENT_WIDTH, 12) + FIELD_STATUS_STYLE);
    grid->add_widget(field_row(QStringLiteral("页眉内容:"), header_edit), 0, 0);

    header_variable_combo = make_combo(HEADER_VARIABLE_MENU(), QStringLiteral("插入变量"));
    header_variable_combo->setObjectName(QStringLiteral("headerVariableCombo"));
    set_combo_width(header_variable_combo, 160);
    // Attaches the variable under the default role, Qt::UserRole, which _update_variable_items
    // reads as well. The caption and the two command entries get no data, and that is how the menu
    // handler tells a variable from a command.
    for (const QString& variable : HEADER_STANDARD_VARIABLES())
        header_variable_combo->setItemData(header_variable_combo->findText(variable), variable);
    grid->add_widget(header_variable_combo, 0, 1);

    header_status_label = new QLabel;
    header_status_label->setObjectName(QStringLiteral("headerVariableStatus"));
    header_status_label->setStyleSheet(STATUS_STYLE);
    header_status_label->setVisible(false);
    auto* status_row = new QHBoxLayout;
    // An inset of 96 + 12 = 108 px lines the message up with the header field rather than with its
    // label.
    status_row->setContentsMargins(LABEL_WIDTH + LABEL_GAP, 0, 0, 0);
    status_row->addWidget(header_status_label);
    grid->add_layout(status_row, 1, 0, 2);

    header_font_combo = make_combo(FONT_FAMILIES(), QStringLiteral("宋体"));
    set_combo_width(header_font_combo, FIELD_CONTENT_WIDTH);
    grid->add_widget(field_row(QStringLiteral("字体:"), header_font_combo), 2, 0);
    header_size_combo = make_size_combo(10);
    grid->add_widget(field_row(QStringLiteral("字号:"), header_size_combo), 2, 1);

    header_color_combo = make_combo(COLORS(), QStringLiteral("自动"));
    set_combo_width(header_color_combo, FIELD_CONTENT_WIDTH);
    grid->add_widget(field_row(QStringLiteral("颜色:"), header_color_combo), 3, 0);
    header_align_combo = make_combo(ALIGNMENTS(), QStringLiteral("居中"));
    grid->add_widget(field_row(QStringLiteral("对齐方式:"), header_align_combo), 3, 1);

    header_border_combo = make_combo(HEADER_BORDER_STYLES(), QStringLiteral("无"));
    set_combo_width(header_border_combo, FIELD_CONTENT_WIDTH);
    grid->add_widget(field_row(QStringLiteral("下边框样式:"), header_border_combo), 4, 0);
    header_margin_spin = make_spin(0, 100, 15, MM_SUFFIX);
    grid->add_widget(field_row(QStringLiteral("距上边距:"), header_margin_spin), 4, 1);

    auto* styles = new QHBoxLayout;
    styles->setContentsMargins(LABEL_WIDTH + LABEL_GAP, 0, 0, 0);
    styles->setSpacing(24);
    header_bold_check = new QCheckBox(QStringLiteral("加粗"));
    header_italic_check = new QCheckBox(QStringLiteral("斜体"));
    styles->addWidget(header_bold_check);
    styles->addWidget(header_italic_check);
    styles->addStretch(1);
    grid->add_layout(styles, 5, 0, 2);

    body->addLayout(grid);
    return card;
}

QFrame* HeaderFooterSettings::_build_footer_card() {
    QVBoxLayout* body = nullptr;
    QFrame* card = make_card(QStringLiteral("3. 页脚设置"), &body, &footer_enable_check);
    auto* grid = make_grid();

    footer_format_combo = make_combo(PAGE_NUM_FORMATS(), QStringLiteral("阿拉伯数字"));
    grid->add_widget(field_row(QStringLiteral("页码格式:"), footer_format_combo), 0, 0);
    footer_start_spin = make_spin(1, 9999, 1);
    grid->add_widget(field_row(QStringLiteral("页码起始值:"), footer_start_spin), 0, 1);

    footer_position_combo = make_combo(PAGE_NUM_POSITIONS(), QStringLiteral("居中"));
    grid->add_widget(field_row(QStringLiteral("页码位置:"), footer_position_combo), 1, 0);
    footer_font_combo = make_combo(FONT_FAMILIES(), QStringLiteral("宋体"));
    grid->add_widget(field_row(QStringLiteral("页码字体:"), footer_font_combo), 1, 1);

    footer_size_combo = make_size_combo(10);
    grid->add_widget(field_row(QStringLiteral("页码字号:"), footer_size_combo), 2, 0);

    footer_note_edit = new QPlainTextEdit;
    footer_note_edit->setPlaceholderText(QStringLiteral("输入页脚备注内容"));
    footer_note_edit->setFixedHeight(76);
    footer_note_edit->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { border: 1.5px solid #dbe3ee; border-radius: 10px; padding: 4px 8px;"
        " background-color: #fbfdff; color: #1e293b; font-size: 13px; }\n"
        "QPlainTextEdit:hover { border-color: #93a6bc; }\n"
        "QPlainTextEdit:focus { border-color: #2563eb; }\n"
        "QPlainTextEdit:disabled { background-color: #f3f4f6; border-color: #e5e7eb; color: #9ca3af; }\n"));
    auto* note_row = new QHBoxLayout;
    note_row->setSpacing(LABEL_GAP);
    auto* note_label = field_label(QStringLiteral("页脚备注:"), LABEL_WIDTH);
    // Top alignment keeps the label beside the first line of the tall note box instead of at its
    // middle. The box takes all remaining width, so the row is built by hand and not with
    // field_row, which ends in a stretch.
    note_row->addWidget(note_label, 0, Qt::AlignTop);
    note_row->addWidget(footer_note_edit, 1);
    grid->add_layout(note_row, 3, 0, 2);

    body->addLayout(grid);
    return card;
}

// Fills the given RulePanel with the controls it creates; the enable pass, config() and
// set_config() reach them through it. The ranges list must not be empty, because its first entry
// is the initial choice.
QFrame* HeaderFooterSettings::_build_rule_panel(const QString& title, RulePanel& panel,
                                                const QStringList& ranges) {
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("sectionPageRulePanel"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);
    auto* title_label = new QLabel(title);
    title_label->setObjectName(QStringLiteral("sectionPageRuleTitle"));
    layout->addWidget(title_label);

    panel.font_combo = make_combo(FONT_FAMILIES(), QStringLiteral("宋体"));
    make_compact(panel.font_combo, SECTION_RULE_FONT_WIDTH);
    panel.size_combo = make_size_combo(10);
    make_compact(panel.size_combo, SECTION_RULE_SIZE_WIDTH);
    panel.range_combo = make_combo(ranges, ranges.first());
    panel.range_combo->set_popup_height(COMPACT_POPUP_HEIGHT);
    panel.start_spin = make_spin(1, 9999, 1);
    panel.position_combo = make_combo(PAGE_NUM_POSITIONS(), QStringLiteral("居中"));
    // The empty text matches none of the formats. The config loaded at the end of the constructor
    // selects one if it names a listed format.
    panel.format_combo = make_combo(PAGE_NUM_FORMATS(), QString());

    // Font and size share one row, so they are wrapped in a single widget that field_row can take
    // as its control.
    auto* font_and_size = new QWidget;
    auto* pair = new QHBoxLayout(font_and_size);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(8);
    pair->addWidget(panel.font_combo);
    pair->addWidget(panel.size_combo);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(14);
    const std::pair<QString, QWidget*> rows[] = {
        {QStringLiteral("页码格式:"), panel.format_combo},
        {QStringLiteral("起始页码:"), panel.start_spin},
        {QStringLiteral("页码位置:"), panel.position_combo},
        {QStringLiteral("字体字号:"), font_and_size},
        {QStringLiteral("应用范围:"), panel.range_combo},
    };
    int row = 0;
    for (const auto& [text, control] : rows)
        grid->addWidget(field_row(text, control, RULE_LABEL_WIDTH), row++, 0);
    layout->addLayout(grid);
    return frame;
}

QFrame* HeaderFooterSettings::_build_rules_card() {
    QVBoxLayout* body = nullptr;
    QFrame* card = make_card(QStringLiteral("4. 分节页码规则"), &body, &rules_enable_check);
    // Side by side where they fit, one below the other where they do not.
    auto* panels = new ReflowLayout(2, 20, 16);
    panels->add_widget(_build_rule_panel(QStringLiteral("前置部分页码"), preface_rule, PREFACE_APPLY_RANGES()), 0, 0);
    panels->add_widget(_build_rule_panel(QStringLiteral("正文部分页码"), body_rule, BODY_APPLY_RANGES()), 0, 1);
    body->addLayout(panels);
    return card;
}

// ---- enabling ----------------------------------------------------------------------

void HeaderFooterSettings::_on_main_switch_toggled(bool checked) {
    enabled_ = checked;
    _apply_main_enabled();
    emit enabled_changed();
}

// The programmatic way to flip the main switch. The check box's signal is blocked so that
// _on_main_switch_toggled does not run as well and enabled_changed is emitted once. There is no
// comparison with the old state, so the signal is also emitted when the value stays the same.
void HeaderFooterSettings::set_enabled(bool enabled) {
    {
        const QSignalBlocker blocker(enable_check);
        enable_check->setChecked(enabled);
    }
    enabled_ = enabled;
    _apply_main_enabled();
    emit enabled_changed();
}

// Disabling a card disables everything inside it, so with the main switch off no pass over single
// controls is needed. When it is on, each card's own switch decides again: a header switched off
// earlier stays greyed out after the main switch returns. The main check box is left out of the
// list so that it can always be clicked.
void HeaderFooterSettings::_apply_main_enabled() {
    const bool on = enable_check->isChecked();
    for (QWidget* widget : std::initializer_list<QWidget*>{first_page_check, odd_even_check, apply_range_combo,
                                                           apply_range_label_, header_card_, footer_card_,
                                                           rules_card_})
        widget->setEnabled(on);
    if (!on) return;
    _apply_header_enabled();
    _apply_footer_enabled();
    _apply_rules_enabled();
}

// The card's own check box is not in the list, otherwise a header once switched off could not be
// switched on again here. If the card itself is disabled, Qt keeps its children disabled whatever
// is set on them.
void HeaderFooterSettings::_apply_header_enabled() {
    const bool on = header_enable_check->isChecked();
    for (QWidget* widget : std::initializer_list<QWidget*>{
             header_edit, header_variable_combo, header_font_combo, header_size_combo, header_color_combo,
             header_bold_check, header_italic_check, header_align_combo, header_border_combo,
             header_margin_spin})
        widget->setEnabled(on);
}

void HeaderFooterSettings::_apply_footer_enabled() {
    const bool on = footer_enable_check->isChecked();
    for (QWidget* widget : std::initializer_list<QWidget*>{footer_format_combo, footer_start_spin,
                                                           footer_position_combo, footer_font_combo,
                                                           footer_size_combo, footer_note_edit})
        widget->setEnabled(on);
}

void HeaderFooterSettings::_apply_rules_enabled() {
    const bool on = rules_enable_check->isChecked();
    for (const RulePanel* panel : {&preface_rule, &body_rule})
        for (QWidget* widget : std::initializer_list<QWidget*>{panel->format_combo, panel->start_spin,
                                                               panel->position_combo, panel->font_combo,
                                                               panel->size_combo, panel->range_combo})
            widget->setEnabled(on);
}

// ---- reading and writing -----------------------------------------------------------

core::HeaderFooterConfig HeaderFooterSettings::config() const {
    const auto rule = [](const RulePanel& panel) {
        core::SectionPageRule r;
        r.page_num_format = panel.format_combo->currentText();
        r.page_start = panel.start_spin->value();
        r.page_position = panel.position_combo->currentText();
        r.font_name = panel.font_combo->currentText();
        r.font_size = panel.size_combo->value();
        r.apply_range = panel.range_combo->currentText();
        return r;
    };
    core::HeaderFooterConfig config;
    config.first_page_different = first_page_check->isChecked();
    config.odd_even_different = odd_even_check->isChecked();
    config.apply_range = apply_range_combo->currentText();

    core::HeaderLineConfig& header = config.header;
    header.enabled = header_enable_check->isChecked();
    header.content = header_edit->text();
    header.font_name = header_font_combo->currentText();
    header.font_size = header_size_combo->value();
    header.color_name = header_color_combo->currentText();
    header.bold = header_bold_check->isChecked();
    header.italic = header_italic_check->isChecked();
    header.alignment = header_align_combo->currentText();
    header.border_style = header_border_combo->currentText();
    header.top_margin = header_margin_spin->value();

    core::FooterLineConfig& footer = config.footer;
    footer.enabled = footer_enable_check->isChecked();
    footer.page_num_format = footer_format_combo->currentText();
    footer.page_start = footer_start_spin->value();
    footer.page_position = footer_position_combo->currentText();
    footer.font_name = footer_font_combo->currentText();
    footer.font_size = footer_size_combo->value();
    footer.note = footer_note_edit->toPlainText();

    config.section_page_rules.enabled = rules_enable_check->isChecked();
    config.section_page_rules.preface = rule(preface_rule);
    config.section_page_rules.body = rule(body_rule);
    return config;
}

// Loads a config without touching the main switch. Unlisted option texts keep the choice shown
// before, and the header text is cleaned by the field's textChanged handler, so a following
// config() may differ from what was passed in.
void HeaderFooterSettings::set_config(const core::HeaderFooterConfig& config) {
    first_page_check->setChecked(config.first_page_different);
    odd_even_check->setChecked(config.odd_even_different);
    select_text(apply_range_combo, config.apply_range);

    const core::HeaderLineConfig& header = config.header;
    header_enable_check->setChecked(header.enabled);
    header_edit->setText(header.content);
    select_text(header_font_combo, header.font_name);
    header_size_combo->set_value(header.font_size);
    select_text(header_color_combo, header.color_name);
    header_bold_check->setChecked(header.bold);
    header_italic_check->setChecked(header.italic);
    select_text(header_align_combo, header.alignment);
    select_text(header_border_combo, header.border_style);
    // Rounds to a whole number and then lets the spin box clamp to its 0 to 100 range: 12.4 shows
    // as 12 and 250 as 100. NaN and infinities become 0. The limit of ±1e9 inside whole() keeps
    // the rounding within the range of int.
    header_margin_spin->setValue(whole(header.top_margin));

    const core::FooterLineConfig& footer = config.footer;
    footer_enable_check->setChecked(footer.enabled);
    select_text(footer_format_combo, footer.page_num_format);
    // setValue clamps to 1 to 9999, so a start page of 0 is loaded, and later read back, as 1.
    footer_start_spin->setValue(footer.page_start);
    select_text(footer_position_combo, footer.page_position);
    select_text(footer_font_combo, footer.font_name);
    footer_size_combo->set_value(footer.font_size);
    footer_note_edit->setPlainText(footer.note);

    rules_enable_check->setChecked(config.section_page_rules.enabled);
    const auto load_rule = [](RulePanel& panel, const core::SectionPageRule& rule) {
        select_text(panel.format_combo, rule.page_num_format);
        panel.start_spin->setValue(rule.page_start);
        select_text(panel.position_combo, rule.page_position);
        select_text(panel.font_combo, rule.font_name);
        panel.size_combo->set_value(rule.font_size);
        select_text(panel.range_combo, rule.apply_range);
    };
    load_rule(preface_rule, config.section_page_rules.preface);
    load_rule(body_rule, config.section_page_rules.body);
    // The check boxes emit toggled only when their state really changes, so a final pass brings
    // every control in line with the switches just loaded.
    _apply_main_enabled();
}

// ---- the variable menu and the status line -----------------------------------------

bool HeaderFooterSettings::insert_header_variable(const QString& variable, bool show_warning) {
    if (variable.isEmpty()) return false;
    // Testing for a duplicate here, ahead of insert_variable, gives it a message of its own. A
    // refusal by insert_variable further down can then only mean an unknown variable.
    if (header_edit->text().contains(variable)) {
        const QString message = QStringLiteral("该变量已存在，不能重复插入");
        // The status is set before the message box, which blocks until it is closed, so field and
        // label already show the warning behind it. The menu passes false for show_warning and
        // relies on the status line alone.
        _set_status(message, QStringLiteral("warning"));
        if (show_warning) QMessageBox::warning(this, QStringLiteral("提示"), message);
        _reset_variable_menu();
        return false;
    }
    // An unknown variable is refused without claiming success.
    if (!header_edit->insert_variable(variable)) return false;
    _set_status(QStringLiteral("变量已插入"), QStringLiteral("success"));
    _reset_variable_menu();
    _update_variable_items();
    return true;
}

// Runs on the activated signal, which is sent for a user's choice but not for setCurrentIndex. An
// entry with data is a variable; the others are told apart by text. Choosing the caption matches
// no branch and only resets the menu.
void HeaderFooterSettings::_on_variable_menu_activated(int index) {
    const QString variable = header_variable_combo->itemData(index).toString();
    const QString text = header_variable_combo->itemText(index);
    if (!variable.isEmpty()) {
        insert_header_variable(variable, false);
    } else if (text == QStringLiteral("全选")) {
        if (header_edit->insert_standard_template())
            _set_status({}, QStringLiteral("success"));
        else
            _set_status(QStringLiteral("所有变量已添加"), QStringLiteral("warning"));
    } else if (text == QStringLiteral("清除")) {
        if (header_edit->clear_all())
            _set_status({}, QStringLiteral("success"));
        else
            _set_status(QStringLiteral("当前没有内容可清除"), QStringLiteral("warning"));
    }
    _reset_variable_menu();
    _update_variable_items();
}

void HeaderFooterSettings::_reset_variable_menu() {
    // Returns the box to its caption, so that it works as a menu rather than holding a choice.
    // Blocking keeps this internal step from being reported as a change of the current item.
    const QSignalBlocker blocker(header_variable_combo);
    header_variable_combo->setCurrentIndex(0);
}

void HeaderFooterSettings::_update_variable_items() {
    // A QComboBox uses a QStandardItemModel unless given another model, and only that type lets
    // single rows be disabled. With any other model the rows simply stay selectable.
    auto* model = qobject_cast<QStandardItemModel*>(header_variable_combo->model());
    if (!model) return;
    const QString text = header_edit->text();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString variable = model->item(row)->data(Qt::UserRole).toString();
        // A variable can be chosen only while the text lacks it: "第{页码}页" greys out {页码} and
        // leaves {总页数} available. Rows without data are left enabled.
        if (!variable.isEmpty()) model->item(row)->setEnabled(!text.contains(variable));
    }
}

// Sets the same kind on the label and the header field, so the message and the field's border
// change colour together. The kind must be one that the style rules name, "warning" or "success".
// It stays in force until the next call.
void HeaderFooterSettings::_set_status(const QString& text, const QString& kind) {
    header_status_label->setText(text);
    for (QWidget* widget : std::initializer_list<QWidget*>{header_status_label, header_edit}) {
        widget->setProperty("status", kind);
        // Qt does not re-evaluate style sheet selectors when a dynamic property changes. Without
        // the unpolish and polish pair the old border and text colours would remain.
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
    // Only a warning with text is shown; a success message is stored in the label but stays
    // hidden, and the field's border alone signals it.
    header_status_label->setVisible(kind == QLatin1String("warning") && !text.isEmpty());
}

}  // namespace ui
