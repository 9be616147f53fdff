// Helpers for widget tests that act as a user would: choosing an item of a drop-down
// through its pop-up, typing into a number box.
#pragma once

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace uitest {

// Opens the drop-down's pop-up, moves to the item with `text` and presses Enter.
inline void choose(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << "no item " << text.toStdString();
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(view->isVisible()) << "the pop-up did not open";
    view->setCurrentIndex(view->model()->index(index, combo->modelColumn(), view->rootIndex()));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_FALSE(view->isVisible()) << "the pop-up stayed open";
    ASSERT_EQ(combo->currentText(), text);
}

// Replaces the text of a spin box as a user would (select all, type, Enter).
inline void type_into(QAbstractSpinBox* spin, const QString& text) {
    spin->setFocus();
    QLineEdit* edit = spin->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    spin->selectAll();  // the number, without prefix or suffix
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Enter);
}

// Enters text through the input method, the way Chinese text reaches a field.
inline void type_text(QLineEdit* edit, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(edit, &event);
}

}  // namespace uitest
