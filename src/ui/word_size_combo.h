// Font-size drop-down: the 16 Chinese size names ("初号" … "八号") followed by the 22
// common numeric sizes; reads and writes sizes in points.
#pragma once

#include "ui/styled_combo.h"

namespace ui {

class WordSizeComboBox : public StyledComboBox {
    Q_OBJECT
public:
    // Filled with the 38 sizes; "初号" is current until a value is set.
    explicit WordSizeComboBox(QWidget* parent = nullptr);

    // Points of the current item; 12 when there is none.
    double value() const;
    // Selects the nearest size; of equally near items the earlier one, so a named size
    // wins over its numeric twin (12 → "小四", 10.25 → "五号"). Never adds an item.
    void set_value(double points);
};

}  // namespace ui
