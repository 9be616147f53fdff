/*
 * Builds the heading settings panel and translates between its controls and a heading
 * configuration record. The constructor loads the record's default style into a group of controls
 * for each of five levels; after that, set_config pushes styles down into the groups and config
 * collects them back. A group keeps its own on/off flag, and when it flips, the group looks up its
 * parent chain for the panel, which then emits enabled_changed. Level numbers start at 1 while the
 * group array starts at 0, so the loops convert with i + 1.
 */
#include "ui/heading_settings.h"

#include "core/vocabulary.h"
#include "ui/font_combo.h"
#include "ui/panel_layout.h"
#include "ui/styled_combo.h"
#include "ui/unit_value_input.h"
#include "ui/word_size_combo.h"

#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {

namespace {

constexpr int SPACING_INPUT_HEIGHT = 39;
constexpr double SPACING_UNIT_RATIO = 0.28;
// Selected by its text, so it has to be spelled exactly like an entry of LINE_SPACINGS.
const QString DEFAULT_LINE_SPACING = QStringLiteral("1.5");

// A visible_items of 0 leaves the combo's own limit on the length of its list in place.
StyledComboBox* make_combo(const QStringList& items, int visible_items, QWidget* parent) {
    auto* combo = new StyledComboBox(parent);
    combo->addItems(items);
    if (visible_items > 0) combo->setMaxVisibleItems(visible_items);
    return combo;
}

// findText gives -1 for a text that is not offered; the combo then keeps its current choice, so an
// unknown font, colour or alignment in a record changes nothing on screen.
void select_if_listed(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    if (index >= 0) combo->setCurrentIndex(index);
}

// setStyleSheet replaces the whole sheet, so the existing one is read first and the width rule
// added behind it. Equal minimum and maximum pin the width.
void set_fixed_combo_width(StyledComboBox* combo, int width) {
    combo->setStyleSheet(combo->styleSheet() +
                         QStringLiteral("QComboBox { min-width: %1px; max-width: %1px; }").arg(width));
}

}  // namespace

const QStringList& HeadingSettings::LINE_SPACINGS() {
    static const QStringList spacings = {"1.0", "1.15", "1.25", "1.5", "1.75", "2.0", "2.5", "3.0"};
    return spacings;
}

// The spacing inputs start in "磅" and set_style switches back to it by name, so that entry has to
// stay in the list.
const QStringList& HeadingSettings::SPACING_UNITS() {
    static const QStringList units = {QStringLiteral("磅"),   QStringLiteral("英寸"), QStringLiteral("厘米"),
                                      QStringLiteral("毫米"), QStringLiteral("行"),   QStringLiteral("自动")};
    return units;
}

// ---- one level -------------------------------------------------------------------

HeadingStyleGroup::HeadingStyleGroup(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setAlignment(Qt::AlignTop);

    auto* title_row = new QHBoxLayout;
    auto* title_label = new QLabel(title_, this);
    title_label->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600; color: #333;"));
    enable_check_ = new QCheckBox(QStringLiteral("启用"), this);
    // Set before the toggled signal is connected, so building the group notifies nobody; enabled_
    // already starts as true to match.
    enable_check_->setChecked(true);
    title_row->addWidget(title_label);
    title_row->addStretch(1);
    title_row->addWidget(enable_check_);
    layout->addLayout(title_row);

    font_combo_ = make_combo(core::HEADING_FONT_FAMILIES(), 4, this);
    latin_font_combo_ = new_latin_font_combo(this);
    latin_font_combo_->setStyleSheet(
        QStringLiteral("QComboBox { min-width: %1px; max-width: %1px; }").arg(HeadingSettings::RIGHT_CONTROL_WIDTH));
    size_combo_ = new WordSizeComboBox(this);
    color_combo_ = make_combo(core::COLORS(), 4, this);
    bold_check_ = new QCheckBox(QStringLiteral("加粗"), this);
    bold_check_->setChecked(true);
    italic_check_ = new QCheckBox(QStringLiteral("斜体"), this);
    align_combo_ = make_combo(core::ALIGNMENT_NAMES(), 0, this);
    set_fixed_combo_width(align_combo_, HeadingSettings::RIGHT_CONTROL_WIDTH);
    // Both spacing inputs come from this one recipe, so they share the unit list, the starting
    // unit "磅" and the size.
    const auto make_spacing = [this] {
        auto* input = new UnitValueInput(HeadingSettings::SPACING_UNITS(), QStringLiteral("磅"), 0, true,
                                         HeadingSettings::RIGHT_VISUAL_CONTROL_WIDTH, SPACING_UNIT_RATIO, this);
        input->set_control_height(SPACING_INPUT_HEIGHT);
        return input;
    };
    space_before_ = make_spacing();
    space_after_ = make_spacing();
    line_spacing_combo_ = make_combo(HeadingSettings::LINE_SPACINGS(), 4, this);
    set_fixed_combo_width(line_spacing_combo_, HeadingSettings::RIGHT_CONTROL_WIDTH);
    line_spacing_combo_->setCurrentText(DEFAULT_LINE_SPACING);

    // Two columns where they fit, one below the other where they do not.
    auto* grid = new ReflowLayout(2, 16, 12);
    grid->set_order(ReflowLayout::Order::ColumnMajor);
    // The last two arguments are row and column: five entries go into column 0 and five into
    // column 1. _make_row also registers the label and control of its row for the enable switch.
    grid->add_layout(_make_row(QStringLiteral("字体:"), font_combo_), 0, 0);
    grid->add_layout(_make_row(QStringLiteral("字号:"), size_combo_), 1, 0);
    grid->add_layout(_make_row(QStringLiteral("颜色:"), color_combo_), 2, 0);
    grid->add_widget(bold_check_, 3, 0);
    grid->add_widget(italic_check_, 4, 0);
    grid->add_layout(_make_row(QStringLiteral("对齐:"), align_combo_), 0, 1);
    grid->add_layout(_make_row(QStringLiteral("段前:"), space_before_), 1, 1);
    grid->add_layout(_make_row(QStringLiteral("段后:"), space_after_), 2, 1);
    grid->add_layout(_make_row(QStringLiteral("行距:"), line_spacing_combo_), 3, 1);
    grid->add_layout(_make_row(QStringLiteral("西文字体:"), latin_font_combo_), 4, 1);
    layout->addLayout(grid);
    // The two check boxes have no label row, so _make_row never registered them and they are added
    // by hand. enable_check_ stays out of the list on purpose: greyed out with the rest, it could
    // not be used to switch the level on again.
    switched_ << bold_check_ << italic_check_;

    connect(enable_check_, &QCheckBox::toggled, this, &HeadingStyleGroup::_on_enable_toggled);
}

// Does more than lay out: label and control are appended to switched_, so whatever is built here
// follows the enable switch. The row has no parent yet; the caller has to put it into a layout.
QLayout* HeadingStyleGroup::_make_row(const QString& label_text, QWidget* control) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* label = new QLabel(label_text, this);
    label->setFixedWidth(HeadingSettings::FIELD_LABEL_WIDTH);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(label);
    row->addWidget(control);
    row->addStretch(1);
    switched_ << label << control;
    return row;
}

void HeadingStyleGroup::_on_enable_toggled(bool checked) {
    // Stored before the panel is told, because listeners of enabled_changed may ask is_enabled or
    // is_any_enabled at once and have to see the new state.
    enabled_ = checked;
    for (QWidget* widget : switched_) widget->setEnabled(checked);
    // The group is not a direct child of the panel: the scroll area and the tab widget lie between
    // them, so the search climbs until a HeadingSettings turns up. A group used outside such a
    // panel simply notifies nobody.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* panel = qobject_cast<HeadingSettings*>(up)) {
            panel->notify_enabled_changed();
            break;
        }
    }
}

// QCheckBox emits toggled only on a real change, so setting the present state again neither
// touches the controls nor notifies the panel.
void HeadingStyleGroup::set_enabled(bool enabled) { enable_check_->setChecked(enabled); }

core::HeadingStyle HeadingStyleGroup::get_style() const {
    core::HeadingStyle style;
    style.font_name = font_combo_->currentText();
    style.latin_font_name = latin_font_combo_->currentText().trimmed();
    // A blank field is stored as the LATIN_FONT_KEEP constant, so the record never carries an
    // empty Latin font name from here.
    if (style.latin_font_name.isEmpty()) style.latin_font_name = core::LATIN_FONT_KEEP;
    style.font_size = size_combo_->value();
    style.bold = bold_check_->isChecked();
    style.italic = italic_check_->isChecked();
    style.color_name = color_combo_->currentText();
    style.alignment = align_combo_->currentText();
    // The record holds points, so the millimetre value of the input is divided by the millimetres
    // in one point.
    style.space_before = space_before_->mm_value() / MM_PER_PT;
    style.space_after = space_after_->mm_value() / MM_PER_PT;
    style.line_spacing = line_spacing_combo_->currentText().toDouble();
    return style;
}

// Writes the style controls only; the enable switch keeps its state, so a style can be loaded into
// a level that is off.
void HeadingStyleGroup::set_style(const core::HeadingStyle& style) {
    select_if_listed(font_combo_, style.font_name);
    show_latin_font(latin_font_combo_, style.latin_font_name);
    size_combo_->set_value(style.font_size);
    select_if_listed(color_combo_, style.color_name);
    bold_check_->setChecked(style.bold);
    italic_check_->setChecked(style.italic);
    select_if_listed(align_combo_, style.alignment);
    for (auto [input, points] : {std::pair{space_before_, style.space_before}, {space_after_, style.space_after}}) {
        // The unit goes first so that the number which follows is entered as points, even if the
        // user had picked another unit before.
        input->set_unit(QStringLiteral("磅"));
        input->value_spin()->setValue(points);
    }
    // The nearest offered spacing, the first of equally near ones; none given → "1.5".
    if (!(style.line_spacing > 0)) {
        // The negated comparison also catches NaN, which a test for <= 0 would let through, along
        // with zero and negative values.
        line_spacing_combo_->setCurrentText(DEFAULT_LINE_SPACING);
        return;
    }
    int best = 0;
    double best_distance = std::numeric_limits<double>::infinity();
    for (int i = 0; i < line_spacing_combo_->count(); ++i) {
        const double distance = std::abs(line_spacing_combo_->itemText(i).toDouble() - style.line_spacing);
        // Strictly smaller, so a later tie does not displace the earlier entry: 2.25 lies 0.25
        // from both "2.0" and "2.5" and becomes "2.0". A value beyond the list ends at its edge,
        // 10 at "3.0". Reading the style back returns the offered value, not the one loaded.
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    line_spacing_combo_->setCurrentIndex(best);
}

// ---- the panel -------------------------------------------------------------------

HeadingSettings::HeadingSettings(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("secondaryTabs"));
    tabs_->setMinimumHeight(200);
    layout->addWidget(tabs_);

    const core::HeadingConfig defaults;
    const QStringList titles = {QStringLiteral("一级标题"), QStringLiteral("二级标题"), QStringLiteral("三级标题"),
                                QStringLiteral("四级标题"), QStringLiteral("五级标题")};
    for (int i = 0; i < 5; ++i) {
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setAlignment(Qt::AlignTop);
        auto* group = new HeadingStyleGroup(titles[i]);
        // Dereferenced without a check, so this relies on a default record having a style for all
        // five levels.
        group->set_style(*defaults.get_style(static_cast<core::HeadingLevel>(i + 1)));
        tabs_->addTab(scroll, titles[i]);
        // Scroll area and group are created without parents; addTab and setWidget take them over.
        // This also forms the parent chain that the group climbs to find the panel.
        scroll->setWidget(group);
        groups_[i] = group;
    }

    rules_button_ = new QPushButton(QStringLiteral("规则"), tabs_);
    rules_button_->setFlat(true);
    rules_button_->setCursor(Qt::PointingHandCursor);
    rules_button_->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; border: 2px solid transparent; border-radius: 6px;"
        " color: #2563EB; font-weight: 600; padding: 6px 8px; }"
        "QPushButton:hover { color: #1D4ED8; text-decoration: underline; }"
        "QPushButton:focus { border-color: #2563EB; }"));
    tabs_->setCornerWidget(rules_button_, Qt::TopRightCorner);
    connect(rules_button_, &QPushButton::clicked, this, &HeadingSettings::_show_rules);
}

core::HeadingConfig HeadingSettings::config() const {
    core::HeadingConfig config;
    for (int i = 0; i < 5; ++i) {
        const HeadingStyleGroup* g = groups_[i];
        // A level that is off is written as nullopt and its control values are left out, though
        // they stay on screen. With only the third switched off, level 3 is absent and the other
        // four carry their styles.
        config.set_style(static_cast<core::HeadingLevel>(i + 1),
                         g->is_enabled() ? std::optional(g->get_style()) : std::nullopt);
    }
    return config;
}

void HeadingSettings::set_config(const core::HeadingConfig& config) {
    for (int i = 0; i < 5; ++i) {
        // The enable switches are not touched. An absent level is therefore not switched off, and
        // a level that is off takes the new style but stays absent from config() until it is
        // switched on.
        if (const auto& style = config.get_style(static_cast<core::HeadingLevel>(i + 1))) groups_[i]->set_style(*style);
    }
}

void HeadingSettings::set_all_enabled(bool enabled) {
    for (HeadingStyleGroup* g : groups_) g->set_enabled(enabled);
    // Each group that really changed has already notified through its own toggle, so switching off
    // five active levels emits six times, and listeners see partly switched states in between.
    // This last emit comes even when nothing changed.
    emit enabled_changed();
}

bool HeadingSettings::is_any_enabled() const {
    return std::any_of(groups_.begin(), groups_.end(), [](const HeadingStyleGroup* g) { return g->is_enabled(); });
}

bool HeadingSettings::is_all_enabled() const {
    return std::all_of(groups_.begin(), groups_.end(), [](const HeadingStyleGroup* g) { return g->is_enabled(); });
}

void HeadingSettings::notify_enabled_changed() { emit enabled_changed(); }

// The explanation is fixed text that is not derived from the recognition code, so a change to the
// rules has to be written here by hand.
void HeadingSettings::_show_rules() {
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("自动识别规则"));
    dialog.setModal(true);
    dialog.setMinimumWidth(520);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto* heading = new QLabel(QStringLiteral("自动识别规则"), &dialog);
    heading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    layout->addWidget(heading);

    auto* summary = new QLabel(
        QStringLiteral("优先级：正则编号匹配 > 字号大小排序 > 加粗 > 缩进。支持一级到五级标题；"
                       "无编号时按字号从大到小均分 5 层，加粗提升一级；长段落或以句号结尾的段落按正文处理。"),
        &dialog);
    summary->setWordWrap(true);
    layout->addWidget(summary);

    const QStringList lines = {
        QStringLiteral("一级：第一章 / 第1章 / 一、 / 1. / 1、"),
        QStringLiteral("二级：（一） / 1.1 / 第一节 / 第1节"),
        QStringLiteral("三级：1.1.1 / ① / 1）"),
        QStringLiteral("四级：1.1.1.1 / a."),
        QStringLiteral("五级：1.1.1.1.1 / A."),
        QStringLiteral("无编号：按字号从大到小均分 5 层；同字号时优先看加粗，再看缩进。"),
    };
    auto* examples = new QLabel(lines.join(QLatin1Char('\n')), &dialog);
    // Plain text keeps the line breaks from the join and stops QLabel from guessing whether the
    // string is rich text.
    examples->setTextFormat(Qt::PlainText);
    examples->setWordWrap(true);
    examples->setStyleSheet(QStringLiteral(
        "QLabel { color: #555555; background-color: #F7F8FA; border: 1px solid #E5E7EB;"
        " border-radius: 8px; padding: 12px; }"));
    layout->addWidget(examples);

    auto* button_row = new QHBoxLayout;
    button_row->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("知道了"), &dialog);
    ok->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background-color: #1554E8; border: 2px solid transparent; border-radius: 8px;"
        " padding: 6px 16px; font-weight: 600; }"
        "QPushButton:hover { background-color: #0F46CB; }"
        "QPushButton:focus { border-color: #93C5FD; }"));
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    button_row->addWidget(ok);
    layout->addLayout(button_row);

    // Blocks until the dialog is closed; it lives on the stack and takes its child widgets with it
    // on return.
    dialog.exec();
}

}  // namespace ui
