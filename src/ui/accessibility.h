// Names for assistive technology: every input of a form is announced by the text of
// the label in front of it.
#pragma once

class QWidget;

namespace ui {

// Gives every input under `root` (drop-downs, number boxes, text fields) that has no
// accessible name yet the text of the label laid out before it, without the colon; the
// label's buddy becomes the input. A pair of number and unit is named "段前" and "段前单位";
// other inputs that share one label are numbered. An input without a label falls back to
// its placeholder text or tool tip.
void name_inputs_from_labels(QWidget* root);

// True for the widgets that take input and need a name of their own (not the line edit
// inside a spin box or an editable drop-down).
bool is_named_input(const QWidget* widget);

}  // namespace ui
