/*
 * Builds a tabbed panel for figure, table and formula captions and converts between its controls
 * and a core::CaptionConfig. CaptionStyleGroup supplies the cards, rows and control makers; its
 * three subclasses put them together in their constructors and translate their own part of the
 * record. The fields common to the three records pass through read_base and write_base, which work
 * on the shared CaptionBaseControls struct. Once the panel has placed the groups in its tabs, it
 * fills them from a default record. The section check boxes travel a separate way: a toggle greys
 * the section's controls and climbs the parent chain to the panel, which emits enabled_changed,
 * while the record itself carries no enabled state.
 */
#include "ui/caption_settings.h"
#include "ui/unit_value_input.h"

#include "ui/panel_layout.h"

#include "core/vocabulary.h"
#include "ui/styled_combo.h"
#include "ui/word_size_combo.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Shown text only: QSpinBox::value() returns the bare number, so a suffix can be reworded without
// touching the records.
const QString PT_SUFFIX = POINT_SUFFIX;
const QString EIGHTH_PT_SUFFIX = QStringLiteral(" /8 磅");

// findText matches the whole text and is case-sensitive. A name the combo lacks gives -1 and
// leaves the earlier choice standing, so a record that is written and then read back can come out
// with the control's old text in that field.
void select_if_listed(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    if (index >= 0) combo->setCurrentIndex(index);
}

// The item whose number equals `value`; none → the combo stays as it is.
void select_line_spacing(QComboBox* combo, double value) {
    for (int i = 0; i < combo->count(); ++i) {
        // Compared as numbers, not as text, so that 1 finds "1.0" and 1.5 finds "1.5"; the small
        // tolerance absorbs rounding in a stored value.
        if (std::abs(combo->itemText(i).toDouble() - value) < 1e-9) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

// A border width in points shown in eighths of a point: the whole part of width × 8,
// kept inside the box's range.
int eighths(double points, const QSpinBox* spin) {
    const double scaled = points * 8;
    // This test has to come before the clamp: NaN compares false with both bounds, would pass
    // through std::clamp unchanged, and its conversion to int is undefined. Infinity also ends at
    // the minimum here, not at the maximum.
    if (!std::isfinite(scaled)) return spin->minimum();
    // With the 0 to 24 range of the border boxes, 0.5 pt gives 4, 0.3 pt gives 2.4 and so 2, and 5
    // pt gives 40, which is held at 24.
    return static_cast<int>(std::clamp(scaled, double(spin->minimum()), double(spin->maximum())));
}

// A template because the figure, table and formula records are filled alike: any type with these
// nine field names will do. A field added here must exist in all three records and needs its
// counterpart in write_base.
template <typename Record>
void read_base(const CaptionBaseControls& c, Record& r) {
    r.font_name = c.font->currentText();
    r.font_size = c.size->value();
    r.bold = c.bold->isChecked();
    r.italic = c.italic->isChecked();
    r.color_name = c.color->currentText();
    r.alignment = c.align->currentText();
    r.space_before = c.space_before->value();
    r.space_after = c.space_after->value();
    r.line_spacing = c.line_spacing->currentText().toDouble();
}

// The reverse of read_base. Values the controls cannot hold are not reported: an unlisted text or
// line spacing leaves the combo alone, and the two spacing boxes pull a number into their own
// range, so 80 becomes 60.
template <typename Record>
void write_base(const CaptionBaseControls& c, const Record& r) {
    select_if_listed(c.font, r.font_name);
    c.size->set_value(r.font_size);
    c.bold->setChecked(r.bold);
    c.italic->setChecked(r.italic);
    select_if_listed(c.color, r.color_name);
    select_if_listed(c.align, r.alignment);
    c.space_before->setValue(r.space_before);
    c.space_after->setValue(r.space_after);
    select_line_spacing(c.line_spacing, r.line_spacing);
}

}  // namespace

// ---- option lists ----------------------------------------------------------------

const QStringList& CaptionSettings::FONT_FAMILIES() { return core::COMMON_FONT_NAMES(); }
const QStringList& CaptionSettings::ALIGNMENTS() { return core::ALIGNMENT_NAMES(); }
const QStringList& CaptionSettings::COLORS() { return core::COLORS(); }

const QStringList& CaptionSettings::TABLE_ALIGNMENTS() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. These texts are also the values stored in the record, so rewording one means
    // that records holding the old text no longer select it.
    static const QStringList items = {QStringLiteral("居中"), QStringLiteral("左对齐"), QStringLiteral("右对齐")};
    return items;
}

const QStringList& CaptionSettings::WIDTH_MODES() {
    static const QStringList items = {QStringLiteral("自适应"), QStringLiteral("固定宽度")};
    return items;
}

const QStringList& CaptionSettings::BG_COLORS() {
    static const QStringList items = {QStringLiteral("白色"), QStringLiteral("浅灰"), QStringLiteral("浅蓝"),
                                      QStringLiteral("浅黄"), QStringLiteral("浅绿"), QStringLiteral("无")};
    return items;
}

const QStringList& CaptionSettings::CELL_V_ALIGNS() {
    static const QStringList items = {QStringLiteral("居中"), QStringLiteral("顶端对齐"),
                                      QStringLiteral("底端对齐")};
    return items;
}

const QStringList& CaptionSettings::TABLE_NUMBER_FORMATS() {
    static const QStringList items = {QStringLiteral("表X-X"), QStringLiteral("表X.X"), QStringLiteral("表一")};
    return items;
}

const QStringList& CaptionSettings::FORMULA_NUMBER_FORMATS() {
    static const QStringList items = {"(1)", "(2-1)", "(1.1)", "(1)"};
    return items;
}

const QStringList& CaptionSettings::FORMULA_MODES() {
    static const QStringList items = {QStringLiteral("独立公式"), QStringLiteral("行内公式")};
    return items;
}

const QStringList& CaptionSettings::LINE_SPACINGS() {
    // Each entry is both what the user sees and what read_base and select_line_spacing parse, so
    // it must stay a plain number with a decimal point; a text such as "1.5 倍" would parse as 0.
    static const QStringList items = {"1.0", "1.15", "1.25", "1.5", "1.75", "2.0"};
    return items;
}

// ---- cards and rows --------------------------------------------------------------

CaptionStyleGroup::CaptionStyleGroup(QWidget* parent) : QWidget(parent) {
    // Its height follows its width (the cards' columns reflow), so it takes the height
    // the scroll area gives it and keeps its cards at the top.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(12);
    // The cards stay at the top: a stretch below them (a top alignment of the whole
    // layout would hold it to its two-column height when the cards are one column).
    layout->addStretch(1);
}

// Builds one card: a title row with the enable box, then the given rows in a grid. The card is
// appended below the earlier ones, and its enable box joins enable_checks_, from which the group
// answers whether any or all of its sections are on.
QFrame* CaptionStyleGroup::_make_section_with_enable(const QString& title, const QList<QLayout*>& rows) {
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("sectionContainer"));
    // The object name in the selector keeps the border and background on the card itself. QLabel
    // derives from QFrame, so a bare QFrame rule would draw a box around every label inside.
    card->setStyleSheet(QStringLiteral(
        "QFrame#sectionContainer { background-color: #ffffff; border: 1px solid #C9D5E2; border-radius: 12px; }"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(21, 16, 21, 16);
    layout->setSpacing(12);

    auto* title_row = new QHBoxLayout;
    auto* title_label = new QLabel(title, card);
    title_label->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 14px; color: #1e293b;"));
    auto* enable = new QCheckBox(QStringLiteral("启用"), card);
    enable->setObjectName(QStringLiteral("sectionEnableCheck"));
    // Checked before the signal is connected, so building a card notifies nobody. The controls are
    // enabled from the start, which agrees with the ticked box.
    enable->setChecked(true);
    title_row->addWidget(title_label);
    title_row->addStretch(1);
    title_row->addWidget(enable);
    layout->addLayout(title_row);

    // The rows go into a widget of their own, apart from the title row. The toggle handler
    // disables the check boxes it finds under this widget; if the enable box were among them,
    // switching a section off would lock it off.
    auto* content = new QWidget(card);
    // Two columns where they fit, one where they do not.
    auto* grid = new ReflowLayout(2, 16, 12, content);
    grid->set_order(ReflowLayout::Order::ColumnMajor);
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i]) grid->add_layout(rows[i], i / 2, i % 2);
    }
    layout->addWidget(content);
    // The cast relies on the constructor having installed a QVBoxLayout. The last item is always
    // the stretch, so inserting at count() - 1 puts the card just above it: with two cards present
    // the count is 3 and the new card goes in at 2.
    auto* cards = static_cast<QVBoxLayout*>(this->layout());
    cards->insertWidget(cards->count() - 1, card);

    enable_checks_ << enable;
    // The controls are looked up at each toggle, so rows need no registration, but a control of a
    // kind other than these three base classes would stay usable in a section that is off.
    // Disabling keeps the values, and the get functions still read them; a caller that wants to
    // skip a section has to ask for the enabled state.
    connect(enable, &QCheckBox::toggled, this, [content](bool checked) {
        for (QComboBox* w : content->findChildren<QComboBox*>()) w->setEnabled(checked);
        for (QAbstractSpinBox* w : content->findChildren<QAbstractSpinBox*>()) w->setEnabled(checked);
        for (QCheckBox* w : content->findChildren<QCheckBox*>()) w->setEnabled(checked);
        // Climbs from the content through the card to the group and stops at the first one found;
        // the group then carries the notice on to the panel.
        for (QWidget* up = content->parentWidget(); up; up = up->parentWidget()) {
            if (auto* group = qobject_cast<CaptionStyleGroup*>(up)) {
                group->notify_enabled_changed();
                break;
            }
        }
    });
    return card;
}

// The label and the control have no parent yet. Qt gives them one when the row becomes part of a
// widget's layout, so a row that is made must also be placed, or its widgets are left without an
// owner.
QLayout* CaptionStyleGroup::_make_row(const QString& label_text, QWidget* control) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* label = new QLabel(label_text);
    // One fixed width for the labels makes the controls of a column start at the same place; the
    // stretch at the end takes the spare width so that the control stays beside its label.
    label->setFixedWidth(CaptionSettings::FIELD_LABEL_WIDTH);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(label);
    row->addWidget(control);
    row->addStretch(1);
    return row;
}

QLayout* CaptionStyleGroup::_make_check_row(QCheckBox* check) {
    auto* row = new QHBoxLayout;
    row->addWidget(check);
    row->addStretch(1);
    return row;
}

StyledComboBox* CaptionStyleGroup::_make_combo(const QStringList& items, const QString& current, bool four_visible) {
    auto* combo = new StyledComboBox;
    combo->addItems(items);
    // indexOf gives -1 for a text that is not in the list, and max turns that into 0, so an
    // unknown default selects the first item instead of leaving the combo blank. The items must be
    // added first, since an index has no effect on an empty combo.
    combo->setCurrentIndex(std::max(0, static_cast<int>(items.indexOf(current))));
    if (four_visible) combo->setMaxVisibleItems(4);
    return combo;
}

QSpinBox* CaptionStyleGroup::_make_spin(int maximum, const QString& suffix, int value) {
    auto* spin = new QSpinBox;
    // The range goes in before the value because setValue clamps to the range in force, and a new
    // QSpinBox allows just 0 to 99. The lower end is 0 for each box made here, so negative spacing
    // cannot be entered.
    spin->setRange(0, maximum);
    spin->setSuffix(suffix);
    spin->setValue(value);
    return spin;
}

QCheckBox* CaptionStyleGroup::_make_check(const QString& text, bool checked) {
    auto* check = new QCheckBox(text);
    check->setChecked(checked);
    return check;
}

// Creates the shared controls, stores their pointers in c and returns the rows that show them. The
// struct must be the group's own member, since read_base and write_base go through it later, and
// it must be filled before either of them is called.
QList<QLayout*> CaptionStyleGroup::_make_base_rows(CaptionBaseControls& c, const QString& font, double size) {
    c.font = _make_combo(CaptionSettings::FONT_FAMILIES(), font, true);
    c.size = new WordSizeComboBox;
    c.size->set_value(size);
    c.color = _make_combo(CaptionSettings::COLORS(), QStringLiteral("自动"), true);
    c.bold = _make_check(QStringLiteral("加粗"), false);
    c.italic = _make_check(QStringLiteral("斜体"), false);
    // Chinese theses and reports centre their captions.
    c.align = _make_combo(CaptionSettings::ALIGNMENTS(), QStringLiteral("居中"));
    c.space_before = _make_spin(60, PT_SUFFIX, 6);
    c.space_after = _make_spin(60, PT_SUFFIX, 6);
    // The style sheet's min-width and max-width measure the content without padding and border,
    // while setFixedSize sets the outer size, hence two different width constants. A single arg()
    // call replaces both %1 marks. The other number boxes made by _make_spin do not get this
    // styling.
    for (QSpinBox* spin : {c.space_before, c.space_after}) {
        spin->setFixedSize(CaptionSettings::CAPTION_CONTROL_WIDTH, CaptionSettings::CAPTION_CONTROL_HEIGHT);
        spin->setStyleSheet(QStringLiteral("QSpinBox { border: 1.5px solid #dbe3ee; border-radius: 8px;"
                                           " background-color: #fbfdff; color: #1e293b; font-size: 13px;"
                                           " padding-right: 32px; min-width: %1px; max-width: %1px; }"
                                           "QSpinBox:disabled { background-color: #f3f4f6;"
                                           " border-color: #e5e7eb; color: #9ca3af; }")
                                .arg(CaptionSettings::CAPTION_SPIN_CONTENT_WIDTH));
    }
    c.line_spacing = _make_combo(CaptionSettings::LINE_SPACINGS(), QStringLiteral("1.0"), true);
    // Two per line: the first column's rows at even places, the second's at odd ones.
    return {_make_row(QStringLiteral("字体:"), c.font),         _make_row(QStringLiteral("对齐:"), c.align),
            _make_row(QStringLiteral("字号:"), c.size),         _make_row(QStringLiteral("段前:"), c.space_before),
            _make_row(QStringLiteral("颜色:"), c.color),        _make_row(QStringLiteral("段后:"), c.space_after),
            _make_check_row(c.bold),                            _make_row(QStringLiteral("行距:"), c.line_spacing),
            _make_check_row(c.italic)};
}

void CaptionStyleGroup::set_all_enabled(bool enabled) {
    // setChecked emits toggled when the state really changes, so the sections that flip grey or
    // free their controls and notify the panel one by one, and those already in the wanted state
    // stay silent.
    for (QCheckBox* check : enable_checks_) check->setChecked(enabled);
}

bool CaptionStyleGroup::is_any_enabled() const {
    return std::any_of(enable_checks_.begin(), enable_checks_.end(), [](QCheckBox* c) { return c->isChecked(); });
}

bool CaptionStyleGroup::is_all_enabled() const {
    // all_of is true for an empty list, so without this test a group that has no sections would
    // count as fully enabled.
    return !enable_checks_.isEmpty() &&
           std::all_of(enable_checks_.begin(), enable_checks_.end(), [](QCheckBox* c) { return c->isChecked(); });
}

void CaptionStyleGroup::notify_enabled_changed() {
    // The group sits several levels below the panel, inside the scroll area and the tab widget, so
    // the whole parent chain is searched. A group used outside such a panel finds none, and the
    // notice ends here without effect.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* panel = qobject_cast<CaptionSettings*>(up)) {
            panel->notify_enabled_changed();
            return;
        }
    }
}

// ---- the three tabs --------------------------------------------------------------

FigureStyleGroup::FigureStyleGroup(QWidget* parent) : CaptionStyleGroup(parent) {
    _make_section_with_enable(QStringLiteral("基本配置"), _make_base_rows(base_, QStringLiteral("宋体"), 10));
}

core::CaptionStyle FigureStyleGroup::get_style() const {
    // Starts from a default record, so a field that read_base does not set keeps its default
    // value.
    core::CaptionStyle style;
    read_base(base_, style);
    return style;
}

void FigureStyleGroup::set_style(const core::CaptionStyle& style) { write_base(base_, style); }

// Adds five cards, in the order the user sees them. The table has two sets of font controls, the
// base rows and the caption's own font and size, which go to separate fields of the record.
TableStyleGroup::TableStyleGroup(QWidget* parent) : CaptionStyleGroup(parent) {
    _make_section_with_enable(QStringLiteral("基础样式"), _make_base_rows(base_, QStringLiteral("宋体"), 10));

    table_align_ = _make_combo(CaptionSettings::TABLE_ALIGNMENTS(), QStringLiteral("居中"));
    width_mode_ = _make_combo(CaptionSettings::WIDTH_MODES(), QStringLiteral("自适应"));
    repeat_header_ = _make_check(QStringLiteral("跨页重复表头"), true);
    // The caption gap belongs to this card and not to the caption card further down, so it is
    // greyed together with the table's alignment and width.
    caption_gap_ = _make_spin(60, PT_SUFFIX, 4);
    _make_section_with_enable(QStringLiteral("基本配置"),
                              {_make_row(QStringLiteral("表格对齐:"), table_align_),
                               _make_row(QStringLiteral("表格宽度:"), width_mode_), _make_check_row(repeat_header_),
                               _make_row(QStringLiteral("表题间距:"), caption_gap_)});

    // Border boxes count eighths of a point: the limit of 24 is 3 pt, and the starting values 8
    // and 4 are 1 pt and 0.5 pt.
    outer_border_ = _make_spin(24, EIGHTH_PT_SUFFIX, 8);
    inner_border_ = _make_spin(24, EIGHTH_PT_SUFFIX, 4);
    header_bg_ = _make_combo(CaptionSettings::BG_COLORS(), QStringLiteral("无"));
    content_bg_ = _make_combo(CaptionSettings::BG_COLORS(), QStringLiteral("白色"));
    _make_section_with_enable(QStringLiteral("边框底纹"),
                              {_make_row(QStringLiteral("外边框:"), outer_border_),
                               _make_row(QStringLiteral("内边框:"), inner_border_),
                               _make_row(QStringLiteral("表头底纹:"), header_bg_),
                               _make_row(QStringLiteral("内容底纹:"), content_bg_)});

    cell_h_align_ = _make_combo(CaptionSettings::ALIGNMENTS(), QStringLiteral("居中"), true);
    cell_v_align_ = _make_combo(CaptionSettings::CELL_V_ALIGNS(), QStringLiteral("居中"));
    cell_padding_ = _make_spin(20, PT_SUFFIX, 2);
    _make_section_with_enable(QStringLiteral("单元格"), {_make_row(QStringLiteral("水平对齐:"), cell_h_align_),
                                                         _make_row(QStringLiteral("垂直对齐:"), cell_v_align_),
                                                         _make_row(QStringLiteral("内边距:"), cell_padding_)});

    caption_font_ = _make_combo(CaptionSettings::FONT_FAMILIES(), QStringLiteral("宋体"));
    caption_size_ = new WordSizeComboBox;
    caption_size_->set_value(10);
    caption_bold_ = _make_check(QStringLiteral("表题加粗"), true);
    number_format_ = _make_combo(CaptionSettings::TABLE_NUMBER_FORMATS(), QStringLiteral("表X-X"));
    _make_section_with_enable(QStringLiteral("表题专属"),
                              {_make_row(QStringLiteral("表题字体:"), caption_font_),
                               _make_row(QStringLiteral("表题字号:"), caption_size_), _make_check_row(caption_bold_),
                               _make_row(QStringLiteral("编号格式:"), number_format_)});
}

core::TableConfig TableStyleGroup::get_config() const {
    core::TableConfig config;
    read_base(base_, config);
    config.table_align = table_align_->currentText();
    config.width_mode = width_mode_->currentText();
    config.repeat_header = repeat_header_->isChecked();
    // The divisor is a double on purpose: 4 / 8.0 is 0.5, whereas an integer division would turn
    // every width below 1 pt into 0.
    config.outer_border_width = outer_border_->value() / 8.0;
    config.inner_border_width = inner_border_->value() / 8.0;
    config.header_bg_color = header_bg_->currentText();
    config.content_bg_color = content_bg_->currentText();
    config.cell_h_align = cell_h_align_->currentText();
    config.cell_v_align = cell_v_align_->currentText();
    config.cell_padding = cell_padding_->value();
    config.caption_font_name = caption_font_->currentText();
    config.caption_font_size = caption_size_->value();
    config.caption_bold = caption_bold_->isChecked();
    config.caption_gap = caption_gap_->value();
    config.number_format = number_format_->currentText();
    return config;
}

// Must cover the same fields as get_config, or a loaded record would leave the previous value in a
// control and hand that back later.
void TableStyleGroup::set_config(const core::TableConfig& config) {
    write_base(base_, config);
    select_if_listed(table_align_, config.table_align);
    select_if_listed(width_mode_, config.width_mode);
    repeat_header_->setChecked(config.repeat_header);
    // Widths that came from these boxes return unchanged, since eighths are exact in binary: 0.375
    // × 8 is exactly 3. A width from elsewhere loses its fraction of an eighth on the next read.
    outer_border_->setValue(eighths(config.outer_border_width, outer_border_));
    inner_border_->setValue(eighths(config.inner_border_width, inner_border_));
    select_if_listed(header_bg_, config.header_bg_color);
    select_if_listed(content_bg_, config.content_bg_color);
    select_if_listed(cell_h_align_, config.cell_h_align);
    select_if_listed(cell_v_align_, config.cell_v_align);
    cell_padding_->setValue(config.cell_padding);
    select_if_listed(caption_font_, config.caption_font_name);
    caption_size_->set_value(config.caption_font_size);
    caption_bold_->setChecked(config.caption_bold);
    caption_gap_->setValue(config.caption_gap);
    select_if_listed(number_format_, config.number_format);
}

FormulaStyleGroup::FormulaStyleGroup(QWidget* parent) : CaptionStyleGroup(parent) {
    // The same base rows as for figures and tables, but starting from Times New Roman at 11; if
    // the shared font list lacked that name, _make_combo would fall back to its first font.
    _make_section_with_enable(QStringLiteral("基本配置"),
                              _make_base_rows(base_, QStringLiteral("Times New Roman"), 11));

    number_format_ = _make_combo(CaptionSettings::FORMULA_NUMBER_FORMATS(), QStringLiteral("(1)"));
    number_gap_ = _make_spin(60, PT_SUFFIX, 12);
    _make_section_with_enable(QStringLiteral("编号配置"), {_make_row(QStringLiteral("编号格式:"), number_format_),
                                                           _make_row(QStringLiteral("编号间距:"), number_gap_)});

    // Counts whole lines, from 0 to 6, unlike the point values of the other boxes in this group.
    blank_lines_ = _make_spin(6, QStringLiteral(" 行"), 1);
    formula_mode_ = _make_combo(CaptionSettings::FORMULA_MODES(), QStringLiteral("独立公式"));
    _make_section_with_enable(QStringLiteral("高级选项"), {_make_row(QStringLiteral("上下空行:"), blank_lines_),
                                                           _make_row(QStringLiteral("公式模式:"), formula_mode_)});
}

// The three base controls that are combos with text hand over that text as it stands, and the
// numbering format and formula mode do likewise, so the record holds display strings and not
// indexes.
core::FormulaConfig FormulaStyleGroup::get_config() const {
    core::FormulaConfig config;
    read_base(base_, config);
    config.number_format = number_format_->currentText();
    config.number_gap = number_gap_->value();
    config.blank_lines = blank_lines_->value();
    config.formula_mode = formula_mode_->currentText();
    return config;
}

void FormulaStyleGroup::set_config(const core::FormulaConfig& config) {
    write_base(base_, config);
    select_if_listed(number_format_, config.number_format);
    number_gap_->setValue(config.number_gap);
    blank_lines_->setValue(config.blank_lines);
    select_if_listed(formula_mode_, config.formula_mode);
}

// ---- the panel -------------------------------------------------------------------

CaptionSettings::CaptionSettings(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("secondaryTabs"));
    tabs_->setMinimumHeight(200);
    layout->addWidget(tabs_);

    figure_ = new FigureStyleGroup;
    table_ = new TableStyleGroup;
    formula_ = new FormulaStyleGroup;
    const QList<std::pair<CaptionStyleGroup*, QString>> tabs = {
        {figure_, QStringLiteral("图")}, {table_, QStringLiteral("表")}, {formula_, QStringLiteral("公式")}};
    for (const auto& [group, title] : tabs) {
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        // Lets the scroll area stretch the group to the width of its viewport; without it the
        // group would keep its own size and the cards could not reflow with the window.
        scroll->setWidgetResizable(true);
        scroll->setAlignment(Qt::AlignTop);
        tabs_->addTab(scroll, title);
        // The groups are created without a parent and pass to the scroll area here. This also
        // completes the parent chain that notify_enabled_changed climbs to reach the panel.
        scroll->setWidget(group);
    }
    // Needs all three groups to exist. From here on the defaults of the core record count, and the
    // starting values given in the group constructors survive where the record's text or line
    // spacing is not listed.
    set_config(core::CaptionConfig{});
}

core::CaptionConfig CaptionSettings::config() const {
    core::CaptionConfig config;
    config.figure = figure_->get_style();
    config.table = table_->get_config();
    config.formula = formula_->get_config();
    return config;
}

// Leaves the enable boxes as they are, so loading a record neither switches a section on or off
// nor emits enabled_changed.
void CaptionSettings::set_config(const core::CaptionConfig& config) {
    figure_->set_style(config.figure);
    table_->set_config(config.table);
    formula_->set_config(config.formula);
}

void CaptionSettings::set_all_enabled(bool enabled) {
    for (CaptionStyleGroup* group : _groups()) group->set_all_enabled(enabled);
    // Each section that flipped has already caused a signal through its group, so listeners can
    // hear several in one call: turning on all nine sections from off gives ten. This last one
    // comes when every group is in its final state, and also when nothing changed.
    emit enabled_changed();
}

// Read together with is_all_enabled this tells three states apart: with four of the table's five
// sections on, this is true and the other false; both are true when everything is on and both
// false when everything is off.
bool CaptionSettings::is_any_enabled() const {
    const QList<CaptionStyleGroup*> groups = _groups();
    return std::any_of(groups.begin(), groups.end(), [](CaptionStyleGroup* g) { return g->is_any_enabled(); });
}

bool CaptionSettings::is_all_enabled() const {
    const QList<CaptionStyleGroup*> groups = _groups();
    return std::all_of(groups.begin(), groups.end(), [](CaptionStyleGroup* g) { return g->is_all_enabled(); });
}

// Called by a group after one of its sections was toggled; it passes on no detail, so listeners
// have to query the state again.
void CaptionSettings::notify_enabled_changed() { emit enabled_changed(); }

}  // namespace ui
