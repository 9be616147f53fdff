#include "ui/styled_combo.h"

#include "ui/theme.h"

#include <QLayout>
#include <QListView>
#include <QScreen>

#include <algorithm>

namespace ui {

namespace {

QString list_view_style(int padding) {
    return QStringLiteral(
               "QListView { background-color: #fbfdff; color: #1e293b; border: none;"
               " padding: %1px; margin: 0px; outline: 0; font-size: 13px; }"
               "QListView::item { padding: 8px 12px; border-radius: 8px; margin: 4px; min-height: 20px; }"
               "QListView::item:selected { background-color: #edf5ff; color: #2563eb; }"
               "QListView::item:hover:!selected { background-color: #f8fafc; }"
               // Items that cannot be chosen look so.
               "QListView::item:disabled { color: #9ca3af; background-color: transparent; }"
               // A long list shows where it stands.
               "QScrollBar:vertical { background-color: transparent; width: 6px; margin: 2px 0px; border: none; }"
               "QScrollBar::handle:vertical { background-color: #cbd5e1; border-radius: 3px; min-height: 24px; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(padding);
}

const QString BOX_STYLE = QStringLiteral(
    "QComboBox { combobox-popup: 0; border: 1.5px solid #dbe3ee; border-radius: 10px;"
    " padding: 7px 12px; background-color: #fbfdff; min-height: 20px;"
    " min-width: 220px; max-width: 220px; color: #1e293b; font-size: 13px; }"
    "QComboBox:hover { border-color: #93a6bc; }"
    "QComboBox:focus { border-color: #2563eb; }"
    // The application's greyed look: a box's own style would otherwise hide it.
    "QComboBox:disabled { background-color: #f3f4f6; border-color: #e5e7eb; color: #9ca3af; }"
    // No cap on the list's height: the pop-up shows the rows the box allows.
    "QComboBox QAbstractItemView { min-height: 0px; padding: 0px;"
    " margin: 0px; border: none; background: transparent; }");

}  // namespace

QString combo_popup_frame_style(const QWidget* popup) {
    // The selector names the pop-up's own class so that the look does not cascade into
    // the list inside it.
    return QStringLiteral("%1 { background-color: #fbfdff; border: 1.5px solid #dbe3ee; border-radius: 12px; }")
        .arg(QLatin1String(popup->metaObject()->className()));
}

StyledComboBox::StyledComboBox(QWidget* parent) : QComboBox(parent) {
    auto* list = new QListView(this);
    list->setSpacing(0);
    list->setUniformItemSizes(true);
    setView(list);
    setMaxVisibleItems(8);
    // The list and its frame take their look when the pop-up opens (showPopup): a
    // style of their own from the start would be applied again at every move of the
    // box while the window is built.
    setStyleSheet(BOX_STYLE);
}

void StyledComboBox::showPopup() {
    // The look is set before the base class sizes the pop-up, so that it measures the
    // rows as they are drawn and shows as many as the box allows, with a scroll bar
    // when there are more.
    if (QWidget* container = view()->parentWidget()) {
        container->setStyleSheet(themed_stylesheet(combo_popup_frame_style(container)));
    }
    view()->setStyleSheet(themed_stylesheet(list_view_style(6)));
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QComboBox::showPopup();
    QWidget* popup = view()->parentWidget();
    if (!popup || !popup->isVisible()) return;
    // The set height is the least: a short height never hides rows that the box
    // allows to be seen (a 126 px pop-up would show two and a half).
    int height = std::max(popup_height(), popup->height());
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
    if (screen.isValid()) height = std::min(height, screen.height());
    popup->setFixedSize(width(), height);
    // The list takes the pop-up's new size now, so that its scroll bar lies inside it.
    if (popup->layout()) popup->layout()->activate();
    if (view()->currentIndex().isValid()) view()->scrollTo(view()->currentIndex());
    QPoint at = mapToGlobal(QPoint(0, this->height() + 4));
    // Near the bottom of the screen the list opens above the box instead.
    if (screen.isValid() && at.y() + height > screen.bottom() + 1) {
        const QPoint above = mapToGlobal(QPoint(0, -4 - height));
        at = above.y() >= screen.top() ? above : QPoint(at.x(), screen.bottom() + 1 - height);
    }
    popup->move(at);
}

}  // namespace ui
