#include "ui/panel_layout.h"

#include <QComboBox>

namespace ui {

QString box_size_style(int width) {
    return QStringLiteral("min-width: %1px; max-width: %1px; min-height: %2px; max-height: %2px;")
        .arg(width)
        .arg(BOX_CONTENT_HEIGHT);
}

void set_combo_width(QComboBox* combo, int width) {
    combo->setStyleSheet(combo->styleSheet() +
                         QStringLiteral("\nQComboBox { min-width: %1px; max-width: %1px; }").arg(width));
}

}  // namespace ui
