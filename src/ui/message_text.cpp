#include "ui/message_text.h"

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace ui {

namespace {

// Width of the text column: wide enough for a file name and its output name.
constexpr int TEXT_WIDTH = 460;

}  // namespace

void make_message_text_scroll(QMessageBox& box, int max_height) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!grid || !label) return;
    const int index = grid->indexOf(label);
    if (index < 0) return;
    int row = 0, column = 0, row_span = 0, column_span = 0;
    grid->getItemPosition(index, &row, &column, &row_span, &column_span);
    delete grid->takeAt(index);

    auto* area = new QScrollArea(&box);
    area->setObjectName(QStringLiteral("messageTextScroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    area->setWidget(label);
    const int text_height = label->heightForWidth(TEXT_WIDTH);
    area->setMinimumWidth(TEXT_WIDTH + area->verticalScrollBar()->sizeHint().width());
    area->setFixedHeight(std::clamp(text_height > 0 ? text_height : label->sizeHint().height(), 40, max_height));
    grid->addWidget(area, row, column, row_span, column_span);
}

}  // namespace ui
