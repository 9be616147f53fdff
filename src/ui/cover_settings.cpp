/*
 * Builds the panel where the cover's look is edited and converts between its controls and a
 * core::CoverConfig. set_config spreads a record over the controls and config() gathers a new one
 * from them, so the controls themselves hold the current settings between the two calls. The four
 * text lines each have a card that handles its own part of the record, while the panel handles the
 * flags and the page margins. The main switch takes a separate path: it greys out the rest and
 * emits enabled_changed, and neither set_config nor config() touches it. The constructor creates
 * the controls before it connects signals and loads the defaults.
 */
#include "ui/cover_settings.h"
#include "ui/unit_value_input.h"

#include "core/vocabulary.h"
#include "ui/panel_layout.h"
#include "ui/styled_combo.h"
#include "ui/word_size_combo.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <initializer_list>

namespace ui {

namespace {

// Shared by every field_row, so controls in one grid column start at the same x: 92 + 12 = 104 px
// from the row's left edge.
constexpr int LABEL_WIDTH = 92;
constexpr int LABEL_GAP = 12;

// The selectors match the object names set in make_card, card_title, field_row and
// TextStyleSection; a name changed in one place only loses its style without an error. The
// :disabled rule shows when a whole card is disabled by the main switch. A card's own switch
// leaves its title and labels dark, because it disables just the controls.
const QString PANEL_STYLE = QStringLiteral(R"QSS(
QFrame#coverSettingsFrame {
    background-color: #ffffff; border: 1px solid #C9D5E2; border-radius: 12px;
}
QLabel#coverSectionTitle { font-size: 14px; font-weight: 600; color: #1e293b; }
QLabel#coverFieldLabel { font-size: 13px; color: #475569; }
QLabel#coverFieldLabel:disabled, QLabel#coverSectionTitle:disabled { color: #9ca3af; }
)QSS");

// Returns the card without a parent and hands its layout back through `body`, which must not be
// null. The caller fills the layout and places the card in another one, which then gives it an
// owner.
QFrame* make_card(QVBoxLayout** body) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("coverSettingsFrame"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(21, 16, 21, 16);
    layout->setSpacing(12);
    *body = layout;
    return card;
}

QLabel* card_title(const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("coverSectionTitle"));
    return label;
}

// A label of 92 px, the controls 12 px to its right, then a stretch.
QWidget* field_row(const QString& text, std::initializer_list<QWidget*> controls) {
    // Adding the controls to this row's layout makes them children of the row, so they are shown,
    // disabled and destroyed along with it.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(LABEL_GAP);
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("coverFieldLabel"));
    label->setFixedWidth(LABEL_WIDTH);
    layout->addWidget(label);
    for (QWidget* control : controls) layout->addWidget(control);
    // Takes up the spare width, so the controls stay next to the label instead of spreading out.
    layout->addStretch(1);
    return row;
}

// A grid that gives up columns when the card is too narrow for them.
ReflowLayout* make_grid(int columns, int column_spacing, int row_spacing) {
    auto* grid = new ReflowLayout(columns, column_spacing, row_spacing);
    grid->set_order(ReflowLayout::Order::ColumnMajor);
    return grid;
}

StyledComboBox* make_combo(const QStringList& items) {
    auto* combo = new StyledComboBox;
    combo->addItems(items);
    return combo;
}

// The range and the single decimal limit what survives a round trip. A margin of 2.544 cm becomes
// 25.44 mm, is held as 25.4 and reads back as 2.54 cm; a margin of 9 cm becomes 90 mm, is cut to
// the maximum of 80 and reads back as 8 cm.
QDoubleSpinBox* make_spin(double maximum, double step, const QString& suffix) {
    auto* spin = new LengthSpinBox;
    // COVER_SPIN_STYLE selects by this name, so the two must change together.
    spin->setObjectName(QStringLiteral("coverValueSpin"));
    spin->setStyleSheet(CoverSettings::COVER_SPIN_STYLE);
    spin->setDecimals(1);
    spin->setRange(0, maximum);
    spin->setSingleStep(step);
    spin->setSuffix(suffix);
    return spin;
}

QDoubleSpinBox* make_spacing_spin() { return make_spin(120, 1, POINT_SUFFIX); }
// Margins are shown in millimetres like every other length of the window; the record
// keeps centimetres.
QDoubleSpinBox* make_margin_spin() { return make_spin(80, 1, MM_SUFFIX); }
// _set_page multiplies by this and config() divides by it; both must use the same factor or
// margins would drift with each load and read.
constexpr double MM_PER_CM_SHOWN = 10;

// A text that is not in the list leaves the current choice in place. config() then returns that
// earlier choice, not the text that was passed in.
void select_text(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text, Qt::MatchExactly);
    if (index >= 0) combo->setCurrentIndex(index);
}

QCheckBox* checked_box(const QString& text) {
    auto* box = new QCheckBox(text);
    box->setChecked(true);
    return box;
}

}  // namespace

// ---- option lists ------------------------------------------------------------------

const QStringList& CoverSettings::FONT_FAMILIES() { return core::COMMON_FONT_NAMES(); }
const QStringList& CoverSettings::ALIGNMENTS() { return core::ALIGNMENT_NAMES(); }
const QStringList& CoverSettings::COLORS() { return core::COLORS(); }

// These texts are also the values of the record's vertical_mode: config() writes the chosen one
// and _set_page looks it up by exact match. Rewording an item means records with the old text no
// longer select anything.
const QStringList& CoverSettings::LAYOUTS() {
    static const QStringList items{"整体居中", "整体置顶"};
    return items;
}

// Equal minimum and maximum widths fix the text area at 192 px; with 12 px of padding on the left
// and 40 px on the right, that makes 244 px inside the border.
const QString CoverSettings::COVER_SPIN_STYLE = QStringLiteral(
    "QDoubleSpinBox#coverValueSpin { border: 1.5px solid #dbe3ee; border-radius: 10px;"
    " padding: 7px 40px 7px 12px; background-color: #fbfdff; min-height: 20px;"
    " min-width: 192px; max-width: 192px; color: #1e293b; font-size: 13px; }\n"
    "QDoubleSpinBox#coverValueSpin:hover { border-color: #93a6bc; }\n"
    "QDoubleSpinBox#coverValueSpin:focus { border-color: #2563eb; }\n"
    "QDoubleSpinBox#coverValueSpin:disabled { background-color: #f3f4f6; border-color: #e5e7eb; color: #9ca3af; }\n");

// ---- one cover line ----------------------------------------------------------------

TextStyleSection::TextStyleSection(const QString& title, const core::CoverLineStyle& defaults, bool show_italic,
                                   bool show_color, QWidget* parent)
    : QFrame(parent), defaults_(defaults), show_italic_(show_italic), show_color_(show_color) {
    // The section is itself the card, so it repeats make_card's name and margins instead of
    // calling it. Keep the two in step, or the line cards will look different from the global and
    // page cards.
    setObjectName(QStringLiteral("coverSettingsFrame"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(21, 16, 21, 16);
    layout->setSpacing(12);

    enable_check = checked_box(QStringLiteral("启用"));
    auto* title_row = new QHBoxLayout;
    title_row->addWidget(card_title(title));
    title_row->addStretch(1);
    title_row->addWidget(enable_check);
    layout->addLayout(title_row);

    font_combo = make_combo(CoverSettings::FONT_FAMILIES());
    size_combo = new WordSizeComboBox;
    bold_check = new QCheckBox(QStringLiteral("加粗"));
    italic_check = new QCheckBox(QStringLiteral("斜体"));
    color_combo = make_combo(CoverSettings::COLORS());
    align_combo = make_combo(CoverSettings::ALIGNMENTS());
    before_spin = make_spacing_spin();
    after_spin = make_spacing_spin();

    auto* grid = make_grid(2, 28, 12);
    grid->add_widget(field_row(QStringLiteral("字体:"), {font_combo}), 0, 0);
    grid->add_widget(field_row(QStringLiteral("对齐:"), {align_combo}), 0, 1);
    grid->add_widget(field_row(QStringLiteral("字号:"), {size_combo}), 1, 0);
    grid->add_widget(field_row(QStringLiteral("段前:"), {before_spin}), 1, 1);
    grid->add_widget(field_row(QStringLiteral("字形:"), {bold_check, italic_check}), 2, 0);
    grid->add_widget(field_row(QStringLiteral("段后:"), {after_spin}), 2, 1);
    // Must follow the field_row call that gave the box a parent: making a parentless widget
    // visible would open it as a window of its own.
    italic_check->setVisible(show_italic_);
    if (show_color_) {
        grid->add_widget(field_row(QStringLiteral("颜色:"), {color_combo}), 3, 0);
    } else {
        // Kept (and switched with the card) but never shown.
        color_combo->setParent(this);
        // The explicit hide is needed: a child that was never hidden would appear, outside any
        // layout, when the card is first shown.
        color_combo->setVisible(false);
    }
    layout->addLayout(grid);

    // Connected once all controls exist, since _apply_enabled touches each of them.
    connect(enable_check, &QCheckBox::toggled, this, &TextStyleSection::_apply_enabled);
    set_config(defaults_);
}

// Reads the controls even when the card is switched off, so the choices are kept and only
// `enabled` tells the difference.
core::CoverLineStyle TextStyleSection::config() const {
    core::CoverLineStyle style;
    style.enabled = enable_check->isChecked();
    style.font_name = font_combo->currentText();
    style.font_size = size_combo->currentText();
    style.bold = bold_check->isChecked();
    // A card without the italic box reports false whatever set_config was given; the next line
    // does the same for colour, reporting "自动". A subtitle loaded as italic and red therefore
    // reads back upright and automatic.
    style.italic = show_italic_ && italic_check->isChecked();
    style.color_name = show_color_ ? color_combo->currentText() : QStringLiteral("自动");
    style.alignment = align_combo->currentText();
    style.space_before = before_spin->value();
    style.space_after = after_spin->value();
    return style;
}

void TextStyleSection::set_config(const core::CoverLineStyle& style) {
    enable_check->setChecked(style.enabled);
    select_text(font_combo, style.font_name);
    // The size goes in as the number that size_from_name returns, yet config() reads it back as
    // the text the box displays.
    size_combo->set_value(core::size_from_name(style.font_size));
    bold_check->setChecked(style.bold);
    italic_check->setChecked(style.italic);
    select_text(color_combo, style.color_name);
    select_text(align_combo, style.alignment);
    before_spin->setValue(style.space_before);
    after_spin->setValue(style.space_after);
    // Called directly because toggled fires only on a change: loading an enabled style into a card
    // that is already on would otherwise skip this step.
    _apply_enabled();
}

// Leaves enable_check out, otherwise a card that was switched off could not be switched on again.
void TextStyleSection::_apply_enabled() {
    const bool on = enable_check->isChecked();
    for (QWidget* widget : std::initializer_list<QWidget*>{font_combo, size_combo, bold_check, italic_check,
                                                           color_combo, align_combo, before_spin, after_spin})
        widget->setEnabled(on);
}

// ---- the panel ---------------------------------------------------------------------

CoverSettings::CoverSettings(QWidget* parent) : QWidget(parent) {
    setStyleSheet(PANEL_STYLE);

    const core::CoverConfig defaults;
    // Only the main title offers italic and colour; the three other lines pass false for both.
    title_section = new TextStyleSection(QStringLiteral("封面主标题"), defaults.title, true, true);
    subtitle_section = new TextStyleSection(QStringLiteral("封面副标题"), defaults.subtitle, false, false);
    unit_section = new TextStyleSection(QStringLiteral("封面落款/单位"), defaults.unit, false, false);
    date_section = new TextStyleSection(QStringLiteral("封面日期"), defaults.date, false, false);

    reset_button = new QPushButton(QStringLiteral("恢复默认样式"));
    reset_button->setCursor(Qt::PointingHandCursor);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 16);
    column->setSpacing(20);
    // Creates enable_check, so it has to run before the connect call below that uses it.
    column->addWidget(_build_global_card());
    for (TextStyleSection* section : {title_section, subtitle_section, unit_section, date_section})
        column->addWidget(section);
    // The page card is kept in a member because _apply_main_enabled disables it as a whole.
    column->addWidget(page_card_ = _build_page_card());
    column->addWidget(reset_button, 0, Qt::AlignLeft);
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // The content goes in last, once the scroll area is in place: it is styled once.
    scroll->setWidget(content);

    // The box was checked while it was being built, before this connection, so construction emits
    // no enabled_changed.
    connect(enable_check, &QCheckBox::toggled, this, &CoverSettings::_on_main_switch_toggled);
    connect(reset_button, &QPushButton::clicked, this, &CoverSettings::reset_defaults);
    set_config(defaults);
}

// The main switch sits in the same card as the five flags it controls. That is why
// _apply_main_enabled lists those flags one by one and does not disable the card.
QFrame* CoverSettings::_build_global_card() {
    QVBoxLayout* body = nullptr;
    QFrame* card = make_card(&body);
    body->addWidget(card_title(QStringLiteral("全局设置")));
    enable_check = checked_box(QStringLiteral("启用封面独立格式"));
    auto_detect_check = checked_box(QStringLiteral("自动识别第一页为封面"));
    exclude_header_footer_check = checked_box(QStringLiteral("排除页眉页脚"));
    exclude_toc_check = checked_box(QStringLiteral("排除目录"));
    exclude_heading_check = checked_box(QStringLiteral("不应用标题格式"));
    exclude_body_check = checked_box(QStringLiteral("不应用正文格式"));
    auto* grid = make_grid(3, 34, 14);
    grid->add_widget(enable_check, 0, 0);
    grid->add_widget(auto_detect_check, 0, 1);
    grid->add_widget(exclude_header_footer_check, 0, 2);
    grid->add_widget(exclude_toc_check, 1, 0);
    grid->add_widget(exclude_heading_check, 1, 1);
    grid->add_widget(exclude_body_check, 1, 2);
    body->addLayout(grid);
    return card;
}

QFrame* CoverSettings::_build_page_card() {
    QVBoxLayout* body = nullptr;
    QFrame* card = make_card(&body);
    body->addWidget(card_title(QStringLiteral("封面页面")));
    top_margin_spin = make_margin_spin();
    bottom_margin_spin = make_margin_spin();
    left_margin_spin = make_margin_spin();
    right_margin_spin = make_margin_spin();
    layout_combo = make_combo(LAYOUTS());
    auto* grid = make_grid(2, 28, 12);
    grid->add_widget(field_row(QStringLiteral("上边距:"), {top_margin_spin}), 0, 0);
    grid->add_widget(field_row(QStringLiteral("左边距:"), {left_margin_spin}), 0, 1);
    grid->add_widget(field_row(QStringLiteral("下边距:"), {bottom_margin_spin}), 1, 0);
    grid->add_widget(field_row(QStringLiteral("右边距:"), {right_margin_spin}), 1, 1);
    grid->add_widget(field_row(QStringLiteral("版式:"), {layout_combo}), 2, 0);
    body->addLayout(grid);
    return card;
}

// Handles a click on the box. set_enabled blocks the box's signal and takes the same three steps
// itself.
void CoverSettings::_on_main_switch_toggled(bool checked) {
    enabled_ = checked;
    _apply_main_enabled();
    emit enabled_changed();
}

void CoverSettings::set_enabled(bool enabled) {
    {
        // Without the blocker, a changed value would also run _on_main_switch_toggled, and
        // listeners would get enabled_changed twice. The braces end the blocking as soon as the
        // box is set.
        const QSignalBlocker blocker(enable_check);
        enable_check->setChecked(enabled);
    }
    enabled_ = enabled;
    _apply_main_enabled();
    // Emitted even if the value was already the same, unlike a click, which always changes it.
    emit enabled_changed();
}

// Works alongside each card's own switch, because Qt remembers a child's explicit disabling while
// its parent is disabled. Turn the date card off, then the main switch off and on: the card comes
// back, but its controls stay grey.
void CoverSettings::_apply_main_enabled() {
    for (QWidget* widget : std::initializer_list<QWidget*>{
             auto_detect_check, exclude_header_footer_check, exclude_toc_check, exclude_heading_check,
             exclude_body_check, title_section, subtitle_section, unit_section, date_section, page_card_,
             reset_button})
        widget->setEnabled(enabled_);
}

// Restores the four line cards and the page card. The main switch and the five flags of the global
// card keep their state.
void CoverSettings::reset_defaults() {
    for (TextStyleSection* section : {title_section, subtitle_section, unit_section, date_section})
        section->reset_defaults();
    _reset_page();
}

void CoverSettings::_reset_page() { _set_page(core::CoverPageConfig{}); }

// Turns the record's centimetres into the millimetres shown: 2.54 cm is set as 25.4. An unknown
// vertical_mode leaves the layout choice as it was.
void CoverSettings::_set_page(const core::CoverPageConfig& page) {
    top_margin_spin->setValue(page.top_margin_cm * MM_PER_CM_SHOWN);
    bottom_margin_spin->setValue(page.bottom_margin_cm * MM_PER_CM_SHOWN);
    left_margin_spin->setValue(page.left_margin_cm * MM_PER_CM_SHOWN);
    right_margin_spin->setValue(page.right_margin_cm * MM_PER_CM_SHOWN);
    select_text(layout_combo, page.vertical_mode);
}

// Includes cards that are switched off and controls greyed out by the main switch; the state of
// the main switch itself is not written.
core::CoverConfig CoverSettings::config() const {
    core::CoverConfig config;
    config.auto_detect_first_page = auto_detect_check->isChecked();
    config.exclude_header_footer = exclude_header_footer_check->isChecked();
    config.exclude_toc = exclude_toc_check->isChecked();
    config.exclude_heading = exclude_heading_check->isChecked();
    config.exclude_body = exclude_body_check->isChecked();
    config.title = title_section->config();
    config.subtitle = subtitle_section->config();
    config.unit = unit_section->config();
    config.date = date_section->config();
    // The reverse of _set_page: 25.4 mm shown is stored as 2.54 cm.
    config.page.top_margin_cm = top_margin_spin->value() / MM_PER_CM_SHOWN;
    config.page.bottom_margin_cm = bottom_margin_spin->value() / MM_PER_CM_SHOWN;
    config.page.left_margin_cm = left_margin_spin->value() / MM_PER_CM_SHOWN;
    config.page.right_margin_cm = right_margin_spin->value() / MM_PER_CM_SHOWN;
    config.page.vertical_mode = layout_combo->currentText();
    return config;
}

// Replaces the flags, lines and page without emitting enabled_changed, so a caller that also wants
// to change the main switch has to call set_enabled as well.
void CoverSettings::set_config(const core::CoverConfig& config) {
    const std::pair<QCheckBox*, bool> flags[] = {
        {auto_detect_check, config.auto_detect_first_page}, {exclude_header_footer_check, config.exclude_header_footer},
        {exclude_toc_check, config.exclude_toc},            {exclude_heading_check, config.exclude_heading},
        {exclude_body_check, config.exclude_body},
    };
    for (const auto& [box, on] : flags) box->setChecked(on);
    title_section->set_config(config.title);
    subtitle_section->set_config(config.subtitle);
    unit_section->set_config(config.unit);
    date_section->set_config(config.date);
    _set_page(config.page);
}

}  // namespace ui
