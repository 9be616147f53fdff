// Sizing helpers shared by the settings panels.
//
// A width that a panel gives a drop-down, text field or spin box is the width of the
// box's content in its own style sheet (min-width and max-width), as for the shared
// drop-down: the style adds padding and border around it, and every style pass (a
// theme change re-polishes each widget) applies it again, which a fixed widget size
// would not survive. A content height of 20 px makes a box 38 px high with the panels'
// 7 px vertical padding.
#pragma once

#include <QString>

class QComboBox;

namespace ui {

inline constexpr int BOX_CONTENT_HEIGHT = 20;

// "min-width: Wpx; max-width: Wpx; min-height: 20px; max-height: 20px;"
QString box_size_style(int width);

// Appends the given content width to a drop-down's own style.
void set_combo_width(QComboBox* combo, int width);

}  // namespace ui
