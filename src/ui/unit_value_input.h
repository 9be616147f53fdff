// A length input: a number box beside a unit list ("磅", "英寸", "厘米", "毫米", "字符",
// "行", "自动", …). The length itself is what counts: switching the unit converts the
// shown number so that the length stays the same (to the box's two decimals).
#pragma once

#include "core/vocabulary.h"

#include <QDoubleSpinBox>
#include <QStringList>
#include <QWidget>

class QComboBox;

namespace ui {

// Millimetres per unit; "行" is per widget (see set_line_height_mm), "自动" is 0 and
// any other unit text counts as millimetres.
using core::MM_PER_CHAR;
using core::MM_PER_CM;
using core::MM_PER_INCH;
using core::MM_PER_PT;

// The units a box writes after its number, the same on every tab.
inline const QString POINT_SUFFIX = QStringLiteral(" 磅");
inline const QString MM_SUFFIX = QStringLiteral(" 毫米");

// A number box for lengths that writes a number as a person would: "24", "1.5", "0.25"
// (not "24.00"), to its decimals; typing reads as in any number box.
class LengthSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    using QDoubleSpinBox::QDoubleSpinBox;
    QString textFromValue(double value) const override;
};

inline constexpr int CONTROL_WIDTH = 224;
inline constexpr int BODY_STYLE_CONTROL_HEIGHT = 38;
inline constexpr int BODY_STYLE_CONTROL_CONTENT_HEIGHT = 24;

class UnitValueInput : public QWidget {
    Q_OBJECT
public:
    UnitValueInput(const QStringList& units, const QString& default_unit, double default_mm = 0,
                   bool allow_auto = false, int control_width = CONTROL_WIDTH,
                   double unit_ratio = 0.2, QWidget* parent = nullptr);

    // The number box (object name "unitValueSpin": 0 … 999, two decimals, step 0.1).
    QDoubleSpinBox* value_spin() const { return value_spin_; }
    // The unit list (object name "unitValueCombo").
    QComboBox* unit_combo() const { return unit_combo_; }
    bool allow_auto() const { return allow_auto_; }

    // The shown number in millimetres (0 for "自动").
    double mm_value() const;
    // Shows a length given in millimetres in the current unit.
    void set_mm_value(double mm);
    // Makes `unit` current when the list offers it, converting the shown number;
    // otherwise nothing happens.
    void set_unit(const QString& unit);
    // Millimetres of one "行", at least 0.01.
    void set_line_height_mm(double mm);
    double line_height_mm() const { return line_height_mm_; }
    // Height of the widget and of both parts (38 px unless changed); the content
    // height of the parts follows it.
    void set_control_height(int height);

signals:
    // The shown number or the unit changed.
    void value_changed();

private:
    double _mm_per_unit(const QString& unit) const;
    double _to_mm(double value, const QString& unit) const;
    double _from_mm(double mm, const QString& unit) const;
    void _on_unit_changed(const QString& unit);
    void _apply_part_styles();

    QDoubleSpinBox* value_spin_;
    QComboBox* unit_combo_;
    QString last_unit_;
    double line_height_mm_ = core::DEFAULT_LINE_HEIGHT_MM;
    bool allow_auto_;
    int spin_width_;
    int combo_width_;
    int height_ = BODY_STYLE_CONTROL_HEIGHT;
};

}  // namespace ui
