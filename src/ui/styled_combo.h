// The drop-down used across the settings panels: a non-editable combo box whose list
// pop-up is drawn by Qt (never the platform's native menu), is exactly as wide as the
// box, opens 4 px below it (above it near the bottom of the screen) and carries the
// rounded card look in both themes.
#pragma once

#include <QComboBox>
#include <optional>

namespace ui {

// The light look of a drop-down's pop-up window (the frame around its list), for the
// given pop-up: every drop-down's pop-up carries it, the shared one's and the plain ones'.
QString combo_popup_frame_style(const QWidget* popup);

class StyledComboBox : public QComboBox {
    Q_OBJECT
public:
    // Default height of the pop-up window, in pixels. It is the least height: a pop-up
    // grows to show every row the box allows (maxVisibleItems), up to the screen's height.
    static constexpr int POPUP_HEIGHT = 200;

    explicit StyledComboBox(QWidget* parent = nullptr);

    // The pop-up's height: the one set for this box, else POPUP_HEIGHT.
    int popup_height() const { return popup_height_.value_or(POPUP_HEIGHT); }
    void set_popup_height(int pixels) { popup_height_ = pixels; }

    void showPopup() override;

private:
    std::optional<int> popup_height_;
};

}  // namespace ui
