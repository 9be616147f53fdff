// An editable font drop-down whose list narrows, as the user types, to the fonts whose
// names contain the typed text (any letter case). The arrow always opens the full list.
// currentText() is whatever the edit field holds, which may be a name outside the list.
// Typing goes on while the narrowed list is open: keys other than list navigation, and
// input-method text, pass through to the edit field.
#pragma once

#include <QComboBox>
#include <QStringList>

namespace ui {

class SearchableFontComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit SearchableFontComboBox(const QStringList& fonts, QWidget* parent = nullptr);

    const QStringList& all_fonts() const { return fonts_; }

    void showPopup() override;

protected:
    // While the list is open it holds the keyboard; typing still goes to the edit field.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _filter(const QString& text);
    // Replaces the items without reporting a change of the current item, keeping the
    // edit field's text and cursor.
    void _set_items(const QStringList& items, const QString& edit_text);

    QStringList fonts_;
    bool filtering_ = false;
};

// The choices of a "西文字体" picker: "保持原样" first (the Latin font of the text stays
// as it is), then Times New Roman and Arial, then the system's font families, each
// name once.
QStringList latin_font_choices();

// A "西文字体" picker: an editable, searchable font list of latin_font_choices(),
// showing "保持原样".
SearchableFontComboBox* new_latin_font_combo(QWidget* parent = nullptr);

// Shows `name` in a font picker: its item when listed, else the typed name; an empty
// name shows "保持原样".
void show_latin_font(QComboBox* box, const QString& name);

}  // namespace ui
