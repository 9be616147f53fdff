/*
 * Fills a drop-down with the shared font-size vocabulary, points as item data, so value and
 * set_value deal in points and leave the shown names unread.
 */
#include "ui/word_size_combo.h"

#include "core/vocabulary.h"

namespace ui {

WordSizeComboBox::WordSizeComboBox(QWidget* parent) : StyledComboBox(parent) {
    for (const core::SizeEntry& entry : core::ALL_WORD_FONT_SIZES()) addItem(entry.name, entry.points);
}

double WordSizeComboBox::value() const {
    const QVariant data = currentData();
    return data.isValid() ? data.toDouble() : 12.0;
}

void WordSizeComboBox::set_value(double points) { setCurrentIndex(core::nearest_size_index(points)); }

}  // namespace ui
