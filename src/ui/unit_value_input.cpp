/*
 * Pairs a number box with a unit list and keeps the length the same when the unit changes.
 * Conversions go through millimetres: _mm_per_unit() gives the factor, and _to_mm() and _from_mm()
 * apply it. last_unit_ remembers the unit in which the current number was entered, because the
 * list already shows the new one when its signal arrives.
 */
#include "ui/unit_value_input.h"

#include <QLocale>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <algorithm>

namespace ui {

namespace {

// The unit without a length: its factor is 0, and the number box is disabled while it is selected.
const QString AUTO_UNIT = QStringLiteral("自动");

// Space that the boxes' frames, padding and buttons take beyond their text area.
constexpr int SPIN_CHROME_WIDTH = 56;
constexpr int COMBO_CHROME_WIDTH = 20;
constexpr int PART_SPACING = 12;

}  // namespace

QString LengthSpinBox::textFromValue(double value) const {
    QLocale shown = locale();
    shown.setNumberOptions(shown.numberOptions() | QLocale::OmitGroupSeparator);
    QString text = shown.toString(value, 'f', decimals());
    const QString point = shown.decimalPoint();
    // Zeros are cut only behind a decimal point: "2.50" becomes "2.5" and "3.00" becomes "3",
    // while "100" without decimals must stay whole.
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(point)) text.chop(point.size());
    }
    return text;
}

UnitValueInput::UnitValueInput(const QStringList& units, const QString& default_unit, double default_mm,
                               bool allow_auto, int control_width, double unit_ratio, QWidget* parent)
    : QWidget(parent), allow_auto_(allow_auto) {
    // For a width of 248 and a ratio of 0.28, the unit part is 69 px and the number part 248 - 69
    // - 12 = 167 px, which leaves text areas of 49 and 111 px. The lower bound of 0 keeps a narrow
    // control from asking for negative widths.
    const int unit_part = static_cast<int>(control_width * unit_ratio);
    const int number_part = control_width - unit_part - PART_SPACING;
    spin_width_ = std::max(0, number_part - SPIN_CHROME_WIDTH);
    combo_width_ = std::max(0, unit_part - COMBO_CHROME_WIDTH);
    setFixedSize(control_width, height_);

    value_spin_ = new LengthSpinBox(this);
    value_spin_->setObjectName(QStringLiteral("unitValueSpin"));
    value_spin_->setRange(0, 999);
    value_spin_->setDecimals(2);
    value_spin_->setSingleStep(0.1);

    unit_combo_ = new QComboBox(this);
    unit_combo_->setObjectName(QStringLiteral("unitValueCombo"));
    unit_combo_->addItems(units);
    unit_combo_->setCurrentText(default_unit);
    _apply_part_styles();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(PART_SPACING);
    layout->addWidget(value_spin_);
    layout->addWidget(unit_combo_);
    layout->addStretch(1);

    // Read back from the list, since default_unit may not be among the units.
    last_unit_ = unit_combo_->currentText();
    value_spin_->setEnabled(last_unit_ != AUTO_UNIT);
    value_spin_->setValue(_from_mm(default_mm, last_unit_));

    // Connected last, so setting the starting number and unit sends no value_changed.
    connect(value_spin_, &QDoubleSpinBox::valueChanged, this, &UnitValueInput::value_changed);
    connect(unit_combo_, &QComboBox::currentTextChanged, this, &UnitValueInput::_on_unit_changed);
}

// Units are matched by their exact text. The factor for "行" is not fixed but follows
// set_line_height_mm().
double UnitValueInput::_mm_per_unit(const QString& unit) const {
    if (unit == QStringLiteral("磅")) return MM_PER_PT;
    if (unit == QStringLiteral("英寸")) return MM_PER_INCH;
    if (unit == QStringLiteral("厘米")) return MM_PER_CM;
    if (unit == QStringLiteral("字符")) return MM_PER_CHAR;
    if (unit == QStringLiteral("行")) return line_height_mm_;
    if (unit == AUTO_UNIT) return 0;
    return 1;  // "毫米" and any other text
}

double UnitValueInput::_to_mm(double value, const QString& unit) const { return value * _mm_per_unit(unit); }

double UnitValueInput::_from_mm(double mm, const QString& unit) const {
    const double per_unit = _mm_per_unit(unit);
    // Guards the division for the automatic unit, whose factor is 0.
    return per_unit == 0 ? 0 : mm / per_unit;
}

double UnitValueInput::mm_value() const { return _to_mm(value_spin_->value(), unit_combo_->currentText()); }

void UnitValueInput::set_mm_value(double mm) { value_spin_->setValue(_from_mm(mm, unit_combo_->currentText())); }

// An unknown unit is ignored. A real change goes through _on_unit_changed() and converts the
// number, so a number meant for the new unit must be set afterwards.
void UnitValueInput::set_unit(const QString& unit) {
    if (unit_combo_->findText(unit) >= 0) unit_combo_->setCurrentText(unit);
}

// The lower bound keeps the divisor in _from_mm() above 0. The number on show is left as it is;
// later conversions use the new height.
void UnitValueInput::set_line_height_mm(double mm) { line_height_mm_ = std::max(0.01, mm); }

void UnitValueInput::set_control_height(int height) {
    height_ = height;
    setFixedHeight(height_);
    _apply_part_styles();
}

void UnitValueInput::_on_unit_changed(const QString& unit) {
    // Uses the old unit for the old number: 2 "厘米" gives 20 mm and is shown as 20 after a switch
    // to "毫米". After the automatic unit the length is 0, so the earlier number does not come back.
    const double mm = _to_mm(value_spin_->value(), last_unit_);
    {
        // One change of unit reports one value_changed, emitted below.
        const QSignalBlocker blocker(value_spin_);
        const bool automatic = unit == AUTO_UNIT;
        value_spin_->setEnabled(!automatic);
        value_spin_->setValue(automatic ? 0 : _from_mm(mm, unit));
    }
    // Updated after the conversion, which still needed the former unit.
    last_unit_ = unit;
    emit value_changed();
}

// Reads height_, so set_control_height() must store the new height first. The selectors use the
// names set in the constructor; a box renamed from outside needs a sheet of its own.
void UnitValueInput::_apply_part_styles() {
    // Frames, padding and borders take the rest of the height around the content.
    const int content = height_ - (BODY_STYLE_CONTROL_HEIGHT - BODY_STYLE_CONTROL_CONTENT_HEIGHT);
    value_spin_->setFixedHeight(height_);
    unit_combo_->setFixedHeight(height_);
    value_spin_->setStyleSheet(
        QStringLiteral("QDoubleSpinBox#unitValueSpin { min-width: %1px; max-width: %1px;"
                       " min-height: %2px; max-height: %2px; }")
            .arg(spin_width_)
            .arg(content));
    unit_combo_->setStyleSheet(
        QStringLiteral("QComboBox#unitValueCombo { min-width: %1px; max-width: %1px;"
                       " min-height: %2px; max-height: %2px; padding-left: 4px; padding-right: 12px; }"
                       "QComboBox#unitValueCombo::drop-down { width: 11px; }"
                       "QComboBox#unitValueCombo::down-arrow { width: 12px; height: 12px; }")
            .arg(combo_width_)
            .arg(content));
}

}  // namespace ui
