/*
 * An editable font box that narrows its list to the names containing the typed text, with helpers
 * for choosing Latin fonts. Typing runs _filter, which rebuilds the items through _set_items and
 * opens the popup; the event filter sends keys typed in the open popup back to the line edit, so
 * typing can go on. fonts_ keeps the full list, which showPopup restores when the popup is opened
 * in the ordinary way.
 */
#include "ui/font_combo.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSet>
#include <QSignalBlocker>

#include "core/vocabulary.h"

namespace ui {

SearchableFontComboBox::SearchableFontComboBox(const QStringList& fonts, QWidget* parent)
    : QComboBox(parent), fonts_(fonts) {
    // Must come first: lineEdit() is null until the box is editable.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(14);
    addItems(fonts_);
    // textEdited fires for the user's edits only, never for the program's.
    connect(lineEdit(), &QLineEdit::textEdited, this, &SearchableFontComboBox::_filter);
    view()->setAttribute(Qt::WA_InputMethodEnabled);
    view()->installEventFilter(this);
}

bool SearchableFontComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view()) return QComboBox::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Enter:
        case Qt::Key_Return:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return false;  // the list's own navigation
        default:
            // The line edit changes its text and emits textEdited, which filters again.
            QCoreApplication::sendEvent(lineEdit(), event);
            return true;
        }
    case QEvent::InputMethod:
    case QEvent::InputMethodQuery:
        QCoreApplication::sendEvent(lineEdit(), event);
        return true;
    default:
        return false;
    }
}

void SearchableFontComboBox::_set_items(const QStringList& items, const QString& edit_text) {
    const int cursor = lineEdit()->cursorPosition();
    // Rebuilding would otherwise announce index changes the user never made.
    const QSignalBlocker blocker(this);
    clear();
    addItems(items);
    // Partial text such as "ari" gives index -1, which clears the edit field, so the text is set
    // afterwards.
    setCurrentIndex(findText(edit_text));
    setEditText(edit_text);
    lineEdit()->setCursorPosition(cursor);
}

void SearchableFontComboBox::_filter(const QString& text) {
    filtering_ = true;
    // " AR " finds "Arial"; blank text matches every font.
    const QString keyword = text.trimmed().toLower();
    QStringList matches;
    for (const QString& font : fonts_)
        if (font.toLower().contains(keyword)) matches << font;
    _set_items(matches, text);
    showPopup();
    filtering_ = false;
}

void SearchableFontComboBox::showPopup() {
    // During filtering the short list must stay.
    if (!filtering_ && count() != fonts_.size()) _set_items(fonts_, currentText());
    QComboBox::showPopup();
}

QStringList latin_font_choices() {
    QStringList fonts;
    QSet<QString> seen;
    const QStringList first = {core::LATIN_FONT_KEEP, QStringLiteral("Times New Roman"), QStringLiteral("Arial")};
    // The preferred names come first, and their repeats among the installed families are skipped.
    for (const QString& name : first + QFontDatabase::families())
        if (!seen.contains(name)) {
            seen.insert(name);
            fonts << name;
        }
    return fonts;
}

SearchableFontComboBox* new_latin_font_combo(QWidget* parent) {
    auto* box = new SearchableFontComboBox(latin_font_choices(), parent);
    box->setCurrentIndex(0);
    box->setToolTip(QStringLiteral("英文字母和数字使用的字体；“保持原样”不改变文中的西文字体。"));
    return box;
}

void show_latin_font(QComboBox* box, const QString& name) {
    const QString shown = name.trimmed().isEmpty() ? core::LATIN_FONT_KEEP : name;
    const int index = box->findText(shown);
    if (index >= 0) box->setCurrentIndex(index);
    // A font missing from the list is still shown by name.
    box->setEditText(shown);
}

}  // namespace ui
