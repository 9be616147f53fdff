#include "ui/message_text.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace ui {

namespace {

// Width of the text column: wide enough for a file name and its output name.
constexpr int TEXT_WIDTH = 460;

const QString AREA_NAME = QStringLiteral("messageTextScroll");

// Moves the box's text label from the box's grid into the scroll area, which takes the
// label's place. False when the label is not in the grid (already in the area).
bool _wrap(QMessageBox& box, int max_height) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!grid || !label) return false;
    const int index = grid->indexOf(label);
    if (index < 0) return false;
    int row = 0, column = 0, row_span = 0, column_span = 0;
    grid->getItemPosition(index, &row, &column, &row_span, &column_span);
    delete grid->takeAt(index);

    auto* area = box.findChild<QScrollArea*>(AREA_NAME);
    if (!area) {
        area = new QScrollArea(&box);
        area->setObjectName(AREA_NAME);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        // The box took the label back; the area still names it as its own.
        area->takeWidget();
    }
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    area->setWidget(label);
    const int text_height = label->heightForWidth(TEXT_WIDTH);
    area->setMinimumWidth(TEXT_WIDTH + area->verticalScrollBar()->sizeHint().width());
    area->setFixedHeight(std::clamp(text_height > 0 ? text_height : label->sizeHint().height(), 40, max_height));
    grid->addWidget(area, row, column, row_span, column_span);
    return true;
}

// A change of style (the dark look is put on a dialog after it is shown) makes the box
// lay itself out anew, which takes the text label back out of the scroll area and sizes
// the box for a layout without it: the buttons end up cut off. The change is handled by
// the box first, then the label goes back into the area and the box takes the size its
// layout needs.
class RewrapOnStyleChange : public QObject {
public:
    RewrapOnStyleChange(QMessageBox& box, int max_height) : QObject(&box), box_(&box), max_height_(max_height) {
        box.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != box_ || busy_) return false;
        const QEvent::Type type = event->type();
        if (type != QEvent::StyleChange && type != QEvent::FontChange) return false;
        busy_ = true;
        QCoreApplication::sendEvent(box_, event);
        busy_ = false;
        if (_wrap(*box_, max_height_) && box_->isVisible()) {
            QLayout* layout = box_->layout();
            layout->activate();
            const int width = std::max(layout->totalMinimumSize().width(), layout->totalSizeHint().width());
            const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                           : layout->totalMinimumSize().height();
            box_->setFixedSize(width, std::max(height, layout->totalMinimumSize().height()));
        }
        return true;
    }

private:
    QPointer<QMessageBox> box_;
    int max_height_;
    bool busy_ = false;
};

}  // namespace

void make_message_text_scroll(QMessageBox& box, int max_height) {
    if (!_wrap(box, max_height)) return;
    new RewrapOnStyleChange(box, max_height);
}

}  // namespace ui
