/*
 * Builds the contents settings panel and carries a configuration record into and out of its
 * controls. The panel's set_config() keeps a copy of the record, fills the global controls and
 * passes the level styles to the pages; config() starts from that copy and overwrites the fields
 * that have a control, so the others survive the round trip. The level list decides how many pages
 * the tab widget holds, while the remaining pages stay alive with their values. The enable switch
 * takes a separate path, through enabled_ to the widgets in controlled_widgets_. Controls must be
 * built before signals are connected and a record is loaded.
 */
#include "ui/toc_settings.h"

#include "core/vocabulary.h"
#include "ui/panel_layout.h"
#include "ui/styled_combo.h"
#include "ui/unit_value_input.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace ui {

namespace {

constexpr int MAX_VISIBLE_ITEMS = 4;
constexpr int LABEL_GAP = 12;
constexpr int SETTING_LABEL_WIDTH = 100;
constexpr int ENABLE_LABEL_WIDTH = 110;
constexpr int TITLE_ALIGN_WIDTH = 180;
// The size styles receive the width less the chrome: 104 - 56 = 48 px for the number and 56 - 18 =
// 38 px for the unit.
constexpr int UNIT_SPIN_WIDTH = 104;
constexpr int UNIT_COMBO_WIDTH = 56;  // "字符" whole beside the arrow
// Takes the place of the 12 px that the input sets between its parts itself. The two boxes and the
// gap need 104 + 16 + 56 = 176 px, which fits into the 248 px control.
constexpr int UNIT_PART_GAP = 16;
// What the boxes' style adds around their text: borders, padding and the step buttons.
constexpr int UNIT_SPIN_CHROME = 56;
constexpr int UNIT_COMBO_CHROME = 18;

// Default lengths in millimetres: 0.5 line at 4.23 mm per line, 1 character.
constexpr double DEFAULT_SPACING_MM = 2.115;
constexpr double DEFAULT_NUMBER_SPACING_MM = 3.7;

// The single arg() call in the constructor fills both uses of %1 with the border colour. The rules
// select by object name, so renaming a widget without changing its selector here drops its
// styling.
const QString PANEL_STYLE = QStringLiteral(R"QSS(
QFrame#tocGlobalFrame, QFrame#tocLevelFrame {
    background-color: #ffffff; border: 1px solid %1; border-radius: 12px;
}
QFrame#tocSeparator { background-color: %1; border: none; }
QLabel#tocCardTitle { font-size: 14px; font-weight: 600; color: #1e293b; }
QLabel#tocTitleHeading, QLabel#tocColumnTitle { font-size: 13px; font-weight: 600; color: #1e293b; }
QLabel#tocFieldLabel { font-size: 13px; color: #475569; }
QLabel#tocTitleHeading:disabled, QLabel#tocFieldLabel:disabled { color: #9ca3af; }
QPushButton#tocRuleButton {
    background-color: transparent; border: 2px solid transparent; border-radius: 6px;
    color: #2563EB; font-weight: 600; padding: 6px 8px;
}
QPushButton#tocRuleButton:focus { border-color: #2563EB; }
QPushButton#tocRuleButton:hover { color: #1D4ED8; text-decoration: underline; }
QPushButton#tocRuleButton:disabled { color: #9ca3af; }
)QSS");

// The panel's rounded look for the two parts of a unit input.
const QString UNIT_SPIN_STYLE = QStringLiteral(
    "QDoubleSpinBox#tocUnitValueSpin { border: 1.5px solid #dbe3ee; border-radius: 10px;"
    " padding: 7px 40px 7px 12px; background-color: #fbfdff; color: #1e293b; font-size: 13px; %1 }\n"
    "QDoubleSpinBox#tocUnitValueSpin:hover { border-color: #93a6bc; }\n"
    "QDoubleSpinBox#tocUnitValueSpin:focus { border-color: #2563eb; }\n"
    "QDoubleSpinBox#tocUnitValueSpin:disabled { background-color: #f3f4f6; border-color: #e5e7eb; color: #9ca3af; }\n");
// %1 takes the text from box_size_style(). The selector must match the object name that
// make_unit_input() gives the unit list; the sheet for the number box follows the same rule.
const QString UNIT_COMBO_STYLE = QStringLiteral(
    "QComboBox#tocUnitValueCombo { border: 1.5px solid #dbe3ee; border-radius: 10px;"
    " padding: 7px 12px 7px 4px; background-color: #fbfdff; color: #1e293b; font-size: 13px; %1 }\n"
    "QComboBox#tocUnitValueCombo:hover { border-color: #93a6bc; }\n"
    "QComboBox#tocUnitValueCombo:focus { border-color: #2563eb; }\n"
    "QComboBox#tocUnitValueCombo:disabled { background-color: #f3f4f6; border-color: #e5e7eb; color: #9ca3af; }\n"
    "QComboBox#tocUnitValueCombo::drop-down { width: 11px; }\n"
    "QComboBox#tocUnitValueCombo::down-arrow { width: 12px; height: 12px; }\n");

// Creates the list without a parent; the row layout it is put into adopts it. The current text
// should be one of the items, because a list that cannot be edited ignores an unknown text and
// stays on its first item.
StyledComboBox* make_combo(const QStringList& items, const QString& current) {
    auto* combo = new StyledComboBox;
    combo->addItems(items);
    combo->setCurrentText(current);
    combo->setMaxVisibleItems(MAX_VISIBLE_ITEMS);
    return combo;
}

// The length is given in millimetres and the input converts it to the starting unit. The size part
// of the look is then replaced by this panel's own narrower boxes.
UnitValueInput* make_unit_input(const QStringList& units, const QString& unit, double mm, int width) {
    auto* input = new UnitValueInput(units, unit, mm, false, width, TocSettings::TOC_UNIT_RATIO);
    // The new names have to be set together with the sheets below, whose selectors use them. The
    // sheets that the input gave its boxes select the old names and are replaced as a whole by
    // setStyleSheet().
    input->value_spin()->setObjectName(QStringLiteral("tocUnitValueSpin"));
    input->unit_combo()->setObjectName(QStringLiteral("tocUnitValueCombo"));
    input->value_spin()->setStyleSheet(UNIT_SPIN_STYLE.arg(box_size_style(UNIT_SPIN_WIDTH - UNIT_SPIN_CHROME)));
    input->unit_combo()->setStyleSheet(UNIT_COMBO_STYLE.arg(box_size_style(UNIT_COMBO_WIDTH - UNIT_COMBO_CHROME)));
    // The guard covers an input without a layout, for which there is no spacing to set.
    if (input->layout()) input->layout()->setSpacing(UNIT_PART_GAP);
    return input;
}

// The fixed width makes the controls of rows with the same label width start at the same x
// position, whatever the length of the text.
QLabel* field_label(const QString& text, int width) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("tocFieldLabel"));
    label->setFixedWidth(width);
    return label;
}

// A row: the label of fixed width, the controls 12 px to its right, then a stretch.
QWidget* field_row(const QString& text, int label_width, std::initializer_list<QWidget*> controls) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(LABEL_GAP);
    layout->addWidget(field_label(text, label_width));
    // Adding a control to the layout makes the row its parent. Disabling the row therefore
    // disables its label and controls together, which _apply_enabled_state() relies on.
    for (QWidget* control : controls) layout->addWidget(control);
    layout->addStretch(1);
    return row;
}

// The object name picks the rule in PANEL_STYLE that styles the label, so it must be one of the
// names used there.
QLabel* titled(const QString& text, const char* object_name) {
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(object_name));
    return label;
}

// Selects the item with exactly the given text; keeps the current one when there is none.
void select_text(QComboBox* combo, const QString& text) {
    // findText() gives -1 for a text that is not listed. Passing that on would clear the
    // selection, and config() would then report an empty text.
    const int index = combo->findText(text, Qt::MatchExactly);
    if (index >= 0) combo->setCurrentIndex(index);
}

// The unit first, then the number, so that the number is shown in that unit.
void load_unit_input(UnitValueInput* input, double value, const QString& unit) {
    // A change of unit converts the number on show, so the other order would alter the loaded
    // value: with the input at "毫米", loading 2 "厘米" number first would put in 2 mm and then turn
    // it into 0.2 cm. Setting the number last overwrites whatever the conversion left.
    input->set_unit(unit);
    input->value_spin()->setValue(value);
}

}  // namespace

// ---- option lists ------------------------------------------------------------------

const QString TocSettings::TOC_BORDER_COLOR = QStringLiteral("#C9D5E2");

const QStringList& TocSettings::FONT_FAMILIES() { return core::COMMON_FONT_NAMES(); }

// The list is built on the first call and lives until the program ends, so callers may hold on to
// the reference. The other local lists here work the same way.
const QStringList& TocSettings::ALIGNMENTS() {
    static const QStringList items{"左对齐", "居中对齐", "右对齐", "两端对齐"};
    return items;
}

const QStringList& TocSettings::COLORS() { return core::COLORS(); }

const QStringList& TocSettings::LINE_SPACINGS() {
    static const QStringList items{"1.0倍行距",  "1.15倍行距", "1.25倍行距",
                                   "1.5倍行距", "1.75倍行距", "2.0倍行距"};
    return items;
}

// These texts double as keys: UnitValueInput looks up the length of a unit by its name and counts
// an unknown name as millimetres. A new unit needs an entry there too, and the same goes for
// SPACING_UNITS().
const QStringList& TocSettings::INDENT_UNITS() {
    static const QStringList items{"字符", "厘米", "毫米", "磅"};
    return items;
}

const QStringList& TocSettings::SPACING_UNITS() {
    static const QStringList items{"行", "厘米", "毫米", "磅"};
    return items;
}

// The whole text, sample characters included, is what config() stores. Rewording an item means
// that records holding the former text no longer match in select_text().
const QStringList& TocSettings::LEADER_STYLES() {
    static const QStringList items{"点线(......)", "实线(------)", "短划线(----)", "无"};
    return items;
}

const QStringList& TocSettings::NUMBER_STYLES() {
    static const QStringList items{"1.", "1)", "①", "一、", "（一）", "A.", "a.", "Ⅰ"};
    return items;
}

// Reverses a copy, made once on first use, so that the list shared through core keeps its own
// order.
const QStringList& TocSettings::SIZE_NAMES() {
    static const QStringList items = [] {
        QStringList names = core::WORD_SIZE_NAMES();
        std::reverse(names.begin(), names.end());
        return names;
    }();
    return items;
}

// _selected_level_count() reads the number out of these texts by removing "级", so an item must
// remain a plain number with that suffix. The highest count must not exceed the number of level
// pages.
const QStringList& TocSettings::LEVEL_COUNTS() {
    static const QStringList items{"1级", "2级", "3级", "4级", "5级"};
    return items;
}

// config() compares with "显示" and set_config() writes both texts as literals, so a change of
// wording has to be made in those places as well.
const QStringList& TocSettings::PAGE_NUM_CHOICES() {
    static const QStringList items{"显示", "不显示"};
    return items;
}

const QStringList& TocSettings::PAGE_NUM_ALIGNMENTS() {
    static const QStringList items{"左对齐", "居中对齐", "右对齐"};
    return items;
}

// ---- one level ---------------------------------------------------------------------

TocLevelSettings::TocLevelSettings(const QString& level_name, QWidget* parent)
    : QWidget(parent), level_name_(level_name) {
    // The picks made here are fallbacks. The set_config() call at the end of the constructor
    // replaces them with the defaults of the record, and a pick remains where the record names a
    // text that the list lacks.
    font_combo = make_combo(TocSettings::FONT_FAMILIES(), QStringLiteral("宋体"));
    size_combo = make_combo(TocSettings::SIZE_NAMES(), QStringLiteral("小四"));
    color_combo = make_combo(TocSettings::COLORS(), QStringLiteral("自动"));
    bold_check = new QCheckBox(QStringLiteral("加粗"));
    bold_check->setChecked(true);
    italic_check = new QCheckBox(QStringLiteral("斜体"));
    align_combo = make_combo(TocSettings::ALIGNMENTS(), QStringLiteral("两端对齐"));
    indent_input = make_unit_input(TocSettings::INDENT_UNITS(), QStringLiteral("字符"), 0,
                                   TocSettings::TOC_VALUE_CONTROL_WIDTH);
    // The length is in millimetres although the unit shown is "行"; the input divides it by its
    // line height. The number from the record replaces it at the end of the constructor.
    before_input = make_unit_input(TocSettings::SPACING_UNITS(), QStringLiteral("行"), DEFAULT_SPACING_MM,
                                   TocSettings::TOC_VALUE_CONTROL_WIDTH);
    after_input = make_unit_input(TocSettings::SPACING_UNITS(), QStringLiteral("行"), DEFAULT_SPACING_MM,
                                  TocSettings::TOC_VALUE_CONTROL_WIDTH);
    line_spacing_combo = make_combo(TocSettings::LINE_SPACINGS(), QStringLiteral("1.5倍行距"));
    leader_combo = make_combo(TocSettings::LEADER_STYLES(), QStringLiteral("点线(......)"));
    number_combo = make_combo(TocSettings::NUMBER_STYLES(), QStringLiteral("1."));
    number_spacing_input = make_unit_input(TocSettings::INDENT_UNITS(), QStringLiteral("字符"),
                                           DEFAULT_NUMBER_SPACING_MM,
                                           TocSettings::TOC_NUMBER_VALUE_CONTROL_WIDTH);

    // Makes one titled column and returns both the widget, which goes into the page layout, and
    // its inner layout, to which the rows are added. The layout belongs to the widget.
    const auto column = [](const QString& title) {
        auto* widget = new QWidget;
        auto* layout = new QVBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        layout->addWidget(titled(title, "tocColumnTitle"));
        return std::pair{widget, layout};
    };

    auto [text_column, text_layout] = column(QStringLiteral("1. 文字格式"));
    text_layout->addWidget(field_row(QStringLiteral("字体:"), 60, {font_combo}));
    text_layout->addWidget(field_row(QStringLiteral("字号:"), 60, {size_combo}));
    text_layout->addWidget(field_row(QStringLiteral("颜色:"), 60, {color_combo}));
    auto* styles = new QHBoxLayout;
    // The two check boxes have no label of their own. The left margin of 60 + 12 = 72 px stands in
    // for label and gap, so they line up with the lists above; it must follow the label width of
    // this column.
    styles->setContentsMargins(60 + LABEL_GAP, 0, 0, 0);
    styles->setSpacing(24);
    styles->addWidget(bold_check);
    styles->addWidget(italic_check);
    styles->addStretch(1);
    text_layout->addLayout(styles);
    text_layout->addStretch(1);

    auto [paragraph_column, paragraph_layout] = column(QStringLiteral("2. 段落格式"));
    paragraph_layout->addWidget(field_row(QStringLiteral("对齐方式:"), 72, {align_combo}));
    paragraph_layout->addWidget(field_row(QStringLiteral("左侧缩进:"), 72, {indent_input}));
    paragraph_layout->addWidget(field_row(QStringLiteral("段前:"), 72, {before_input}));
    paragraph_layout->addWidget(field_row(QStringLiteral("段后:"), 72, {after_input}));
    paragraph_layout->addWidget(field_row(QStringLiteral("行距:"), 72, {line_spacing_combo}));
    paragraph_layout->addStretch(1);

    auto [special_column, special_layout] = column(QStringLiteral("3. 核心专项设置"));
    special_layout->addWidget(field_row(QStringLiteral("前导符样式:"), 112, {leader_combo}));
    special_layout->addWidget(field_row(QStringLiteral("目录编码样式:"), 112, {number_combo}));
    special_layout->addWidget(field_row(QStringLiteral("编码与文字间距:"), 112, {number_spacing_input}));
    special_layout->addStretch(1);

    // Three columns side by side where they fit, fewer where they do not.
    auto* layout = new ReflowLayout(3, 20, 20, this);
    layout->setContentsMargins(4, 16, 4, 8);
    layout->add_widget(text_column, 0, 0);
    layout->add_widget(paragraph_column, 0, 1);
    layout->add_widget(special_column, 0, 2);
    paint_column_separators(this, layout);
    // Must come last, since it writes to the controls created above. It also fills loaded_, so
    // config() gives a full record even if no style is loaded later.
    set_config(core::TocLevelStyle{});
}

// Begins with the style last loaded and overwrites what the page shows. A loaded text that was not
// in its list is not handed back: the item that stayed selected takes its place.
core::TocLevelStyle TocLevelSettings::config() const {
    core::TocLevelStyle style = loaded_;
    style.font_name = font_combo->currentText();
    style.font_size = size_combo->currentText();
    style.color_name = color_combo->currentText();
    style.bold = bold_check->isChecked();
    style.italic = italic_check->isChecked();
    style.alignment = align_combo->currentText();
    // Number and unit are stored as a pair, just as shown, without conversion to millimetres. The
    // box holds two decimals, so a loaded 0.125 comes back rounded.
    style.indent = indent_input->value_spin()->value();
    style.indent_unit = indent_input->unit_combo()->currentText();
    style.space_before = before_input->value_spin()->value();
    style.space_before_unit = before_input->unit_combo()->currentText();
    style.space_after = after_input->value_spin()->value();
    style.space_after_unit = after_input->unit_combo()->currentText();
    style.line_spacing = line_spacing_combo->currentText();
    style.leader_style = leader_combo->currentText();
    style.number_style = number_combo->currentText();
    style.number_spacing = number_spacing_input->value_spin()->value();
    style.number_spacing_unit = number_spacing_input->unit_combo()->currentText();
    return style;
}

void TocLevelSettings::set_config(const core::TocLevelStyle& style) {
    // Kept whole for the fields that have no control here; config() builds on this copy.
    loaded_ = style;
    select_text(font_combo, style.font_name);
    select_text(size_combo, style.font_size);
    select_text(color_combo, style.color_name);
    bold_check->setChecked(style.bold);
    italic_check->setChecked(style.italic);
    select_text(align_combo, style.alignment);
    load_unit_input(indent_input, style.indent, style.indent_unit);
    load_unit_input(before_input, style.space_before, style.space_before_unit);
    load_unit_input(after_input, style.space_after, style.space_after_unit);
    select_text(line_spacing_combo, style.line_spacing);
    select_text(leader_combo, style.leader_style);
    select_text(number_combo, style.number_style);
    load_unit_input(number_spacing_input, style.number_spacing, style.number_spacing_unit);
}

// ---- the panel ---------------------------------------------------------------------

TocSettings::TocSettings(QWidget* parent) : QWidget(parent) {
    // The sheet on the panel also reaches its descendants, so the frames and labels built below
    // need nothing more than their object names.
    setStyleSheet(PANEL_STYLE.arg(TOC_BORDER_COLOR));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 16);
    column->setSpacing(20);
    // The global frame has to be built first: it assigns controlled_widgets_ as a whole, and the
    // level frame then appends itself. In the other order the level card would drop out of the
    // list and stay enabled when the switch is off.
    column->addWidget(_build_global_frame());
    column->addWidget(_build_level_frame());
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the view, which the reflowing cards need in order to
    // rearrange their columns.
    scroll->setWidgetResizable(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // The content goes in last, once the scroll area is in place: it is styled once.
    scroll->setWidget(content);

    // Connected after the builders have set their starting values, so that creating the panel does
    // not emit enabled_changed or rebuild the tabs before they exist.
    connect(enable_switch, &QCheckBox::toggled, this, &TocSettings::_on_enable_toggled);
    connect(level_combo, &QComboBox::currentTextChanged, this, &TocSettings::_sync_level_tabs);
    connect(rule_button, &QPushButton::clicked, this, &TocSettings::_show_rule_dialog);
    set_config(core::TocConfig{});
    // set_config() leaves the switch alone, so the starting state of enabled_ is applied to the
    // widgets separately.
    _apply_enabled_state();
}

// Creates the global controls and puts them in two columns, the general settings on the left and
// the look of the title paragraph on the right. It also starts the list of widgets that follow the
// switch.
QWidget* TocSettings::_build_global_frame() {
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("tocGlobalFrame"));

    enable_switch = new QCheckBox;
    enable_switch->setChecked(true);
    level_combo = make_combo(LEVEL_COUNTS(), QStringLiteral("3级"));
    page_num_combo = make_combo(PAGE_NUM_CHOICES(), QStringLiteral("显示"));
    page_align_combo = make_combo(PAGE_NUM_ALIGNMENTS(), QStringLiteral("右对齐"));
    title_font_combo = make_combo(FONT_FAMILIES(), QStringLiteral("黑体"));
    title_size_combo = make_combo(SIZE_NAMES(), QStringLiteral("小二"));
    title_align_combo = make_combo(ALIGNMENTS(), QStringLiteral("居中对齐"));
    set_combo_width(title_align_combo, TITLE_ALIGN_WIDTH);
    title_bold_check = new QCheckBox(QStringLiteral("加粗"));
    title_bold_check->setChecked(true);
    title_italic_check = new QCheckBox(QStringLiteral("斜体"));
    rule_button = new QPushButton(QStringLiteral("规则"));
    rule_button->setObjectName(QStringLiteral("tocRuleButton"));
    rule_button->setFlat(true);
    rule_button->setCursor(Qt::PointingHandCursor);

    auto* left = new QVBoxLayout;
    left->setSpacing(12);
    left->addWidget(titled(QStringLiteral("全局设置（影响所有目录级别）"), "tocCardTitle"));
    left->addWidget(field_row(QStringLiteral("启用目录格式:"), ENABLE_LABEL_WIDTH, {enable_switch}));
    // The rows are kept in variables because whole rows, not single controls, go into
    // controlled_widgets_. The row of the switch is left out on purpose, as a disabled switch
    // could not be turned on again.
    QWidget* level_row = field_row(QStringLiteral("显示目录层级:"), SETTING_LABEL_WIDTH, {level_combo});
    QWidget* page_row = field_row(QStringLiteral("是否显示页码:"), SETTING_LABEL_WIDTH, {page_num_combo});
    QWidget* align_row = field_row(QStringLiteral("页码对齐方式:"), SETTING_LABEL_WIDTH, {page_align_combo});
    left->addWidget(level_row);
    left->addWidget(page_row);
    left->addWidget(align_row);
    left->addStretch(1);

    auto* right = new QVBoxLayout;
    right->setSpacing(12);
    auto* heading_row = new QHBoxLayout;
    QLabel* heading = titled(QStringLiteral("目录标题格式（目录二字）"), "tocTitleHeading");
    heading_row->addWidget(heading);
    heading_row->addStretch(1);
    heading_row->addWidget(rule_button);
    right->addLayout(heading_row);
    QWidget* font_row = field_row(QStringLiteral("字体:"), SETTING_LABEL_WIDTH, {title_font_combo});
    QWidget* size_row = field_row(QStringLiteral("字号:"), SETTING_LABEL_WIDTH, {title_size_combo});
    QWidget* title_align_row = field_row(QStringLiteral("对齐方式:"), SETTING_LABEL_WIDTH,
                                         {title_align_combo, title_bold_check, title_italic_check});
    right->addWidget(font_row);
    right->addWidget(size_row);
    right->addWidget(title_align_row);
    right->addStretch(1);

    auto* grid = new ReflowLayout(2, 24, 16, frame);
    grid->setContentsMargins(20, 16, 20, 16);
    grid->add_layout(left, 0, 0);
    grid->add_layout(right, 0, 1);
    paint_column_separators(frame, grid);

    // An assignment, not an append: entries added earlier would be lost. A row stands for its
    // label and controls, while the heading and the rule button are listed singly because they
    // share a bare layout that has no enabled state.
    controlled_widgets_ = {rule_button, level_row, page_row, align_row, heading, font_row, size_row,
                           title_align_row};
    return frame;
}

// Creates the level pages once and for good, but leaves the tab widget empty. _sync_level_tabs()
// adds the pages when the first record is loaded.
QWidget* TocSettings::_build_level_frame() {
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("tocLevelFrame"));
    level_tabs = new QTabWidget;
    level_tabs->setObjectName(QStringLiteral("secondaryTabs"));
    // The frame is the first parent of the pages, so they have an owner even before they are put
    // into a tab. Index 0 holds level 1, hence i + 1 in the name.
    for (int i = 0; i < static_cast<int>(level_pages.size()); ++i)
        level_pages[i] = new TocLevelSettings(QStringLiteral("%1级").arg(i + 1), frame);

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(titled(QStringLiteral("分栏设置（设置各级目录条目格式）"), "tocCardTitle"));
    layout->addWidget(level_tabs);
    // Disabling the frame reaches the tab bar and the pages inside it, so the pages need no
    // entries of their own.
    controlled_widgets_.append(frame);
    return frame;
}

// Turns "3级" into 3 by removing the suffix from a copy of the text. A text that is not a number,
// such as an empty one, gives 3. The result stays within 1 to 5, so it can serve as a bound for
// level_pages and count - 1 is at least 0.
int TocSettings::_selected_level_count() const {
    bool ok = false;
    const int count = level_combo->currentText().remove(QStringLiteral("级")).trimmed().toInt(&ok);
    return ok ? std::clamp(count, 1, 5) : 3;
}

// Rebuilds the tabs from the level count. It runs when the list changes and again at the end of
// set_config(); running it twice gives the same tabs.
void TocSettings::_sync_level_tabs() {
    const int current = level_tabs->currentIndex();
    // clear() takes the pages out without deleting them, so their settings survive. It also loses
    // the current index, which is why that is read beforehand.
    level_tabs->clear();
    const int count = _selected_level_count();
    for (int i = 0; i < count; ++i) level_tabs->addTab(level_pages[i], QStringLiteral("目录%1级").arg(i + 1));
    // The pages of the levels not shown stay hidden (they would lie over the card).
    for (int i = count; i < static_cast<int>(level_pages.size()); ++i) level_pages[i]->hide();
    // Returns to the former tab or to the nearest one left: with index 4 open and the count
    // lowered to 3, index 2 is selected. On the first run the former index is -1 and becomes 0.
    level_tabs->setCurrentIndex(std::clamp(current, 0, count - 1));
}

// The path for a click on the switch. The state is stored and applied before the signal goes out,
// so a receiver that calls is_enabled() gets the new value.
void TocSettings::_on_enable_toggled(bool checked) {
    enabled_ = checked;
    _apply_enabled_state();
    emit enabled_changed();
}

void TocSettings::set_enabled(bool enabled) {
    {
        // Without the blocker a real change would also run _on_enable_toggled(), and
        // enabled_changed would be emitted twice. The inner braces end the block before the signal
        // below is sent.
        const QSignalBlocker blocker(enable_switch);
        enable_switch->setChecked(enabled);
    }
    enabled_ = enabled;
    _apply_enabled_state();
    // Sent even when the state was already the requested one, so receivers must cope with a
    // repeated notification.
    emit enabled_changed();
}

// Enabling a parent also enables its children again, except those that were disabled explicitly.
void TocSettings::_apply_enabled_state() {
    for (QWidget* widget : controlled_widgets_) widget->setEnabled(enabled_);
}

// Reads the global controls over the record last loaded and then asks the pages for their styles.
// The level count is stored as its text, such as "3级", not as a number.
core::TocConfig TocSettings::config() const {
    core::TocConfig config = loaded_;
    config.show_levels = level_combo->currentText();
    config.show_page_num = page_num_combo->currentText() == QStringLiteral("显示");
    config.page_num_align = page_align_combo->currentText();
    config.title.font_name = title_font_combo->currentText();
    config.title.font_size = title_size_combo->currentText();
    config.title.bold = title_bold_check->isChecked();
    config.title.italic = title_italic_check->isChecked();
    config.title.alignment = title_align_combo->currentText();
    // Runs over the hidden pages too: with 3 levels shown, the styles of levels 4 and 5 are still
    // written and reappear when the count is raised.
    for (std::size_t i = 0; i < level_pages.size(); ++i) config.levels[i] = level_pages[i]->config();
    return config;
}

void TocSettings::set_config(const core::TocConfig& config) {
    loaded_ = config;
    // When this changes the text, the connected slot rebuilds the tabs at once, before the pages
    // below are loaded. That does no harm, because the pages exist whether or not they have a tab.
    select_text(level_combo, config.show_levels);
    page_num_combo->setCurrentText(config.show_page_num ? QStringLiteral("显示") : QStringLiteral("不显示"));
    select_text(page_align_combo, config.page_num_align);
    select_text(title_font_combo, config.title.font_name);
    select_text(title_size_combo, config.title.font_size);
    select_text(title_align_combo, config.title.alignment);
    title_bold_check->setChecked(config.title.bold);
    title_italic_check->setChecked(config.title.italic);
    for (std::size_t i = 0; i < level_pages.size(); ++i) level_pages[i]->set_config(config.levels[i]);
    // The list sends no signal when its text stays the same. On the first call the tabs could then
    // remain empty, so they are rebuilt here in either case.
    _sync_level_tabs();
}

// Shows a fixed help text and waits until the dialog is closed. The dialog lives on the stack, and
// the labels and the button become its children through the layouts, so they are destroyed with it
// on return.
void TocSettings::_show_rule_dialog() {
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("目录自动识别规则"));
    dialog.setMinimumWidth(520);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto* heading = new QLabel(QStringLiteral("目录自动识别规则"));
    heading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    layout->addWidget(heading);
    auto* summary = new QLabel(QStringLiteral(
        "根据标题级别自动生成目录，支持多级目录识别。目录项根据文档中的标题样式自动提取，可设置显示级别和格式。"));
    summary->setWordWrap(true);
    layout->addWidget(summary);
    // One label holds the heading and the rules, joined by line breaks. The 5 levels named in the
    // text are typed by hand and must be kept in step with LEVEL_COUNTS() and level_pages.
    auto* rules = new QLabel(QStringList{QStringLiteral("识别规则："), QStringLiteral("1. 根据标题样式自动识别目录项"),
                                         QStringLiteral("2. 支持最多5级目录显示"),
                                         QStringLiteral("3. 页码自动关联对应标题位置"),
                                         QStringLiteral("4. 可自定义前导符样式和编码格式")}
                                 .join(QLatin1Char('\n')));
    rules->setWordWrap(true);
    rules->setStyleSheet(QStringLiteral("color: #555555; background-color: #F7F8FA; border: 1px solid #E5E7EB;"
                                        " border-radius: 8px; padding: 12px;"));
    layout->addWidget(rules);

    auto* button = new QPushButton(QStringLiteral("知道了"));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { color: #ffffff; background-color: #1554E8; border: 2px solid transparent; border-radius: 8px;"
        " padding: 6px 16px; font-weight: 600; }"
        "QPushButton:hover { background-color: #0F46CB; }"
        "QPushButton:focus { border-color: #93C5FD; }"));
    // accept() ends the exec() below; the result is not used, so closing the window has the same
    // effect.
    connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(button);
    layout->addLayout(buttons);
    dialog.exec();
}

}  // namespace ui
