// Message boxes whose text can be long (the summary of a batch run over many files).
#pragma once

class QMessageBox;

namespace ui {

// Puts the box's text into a scroll area at most `max_height` pixels high, so that the
// box fits the screen and its buttons stay in view however long the text is. The
// text itself (QMessageBox::text) is unchanged.
void make_message_text_scroll(QMessageBox& box, int max_height);

}  // namespace ui
