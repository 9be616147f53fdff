// Sizing helpers shared by the settings panels.
//
// A width that a panel gives a drop-down, text field or spin box is the width of the
// box's content in its own style sheet (min-width and max-width), as for the shared
// drop-down: the style adds padding and border around it, and every style pass (a
// theme change re-polishes each widget) applies it again, which a fixed widget size
// would not survive. A content height of 20 px makes a box 38 px high with the panels'
// 7 px vertical padding.
#pragma once

#include <QString>

class QComboBox;

namespace ui {

inline constexpr int BOX_CONTENT_HEIGHT = 20;

// "min-width: Wpx; max-width: Wpx; min-height: 20px; max-height: 20px;"
QString box_size_style(int width);

// Appends the given content width to a drop-down's own style.
void set_combo_width(QComboBox* combo, int width);

}  // namespace ui

#include <QLayout>
#include <QList>
#include <QRect>

namespace ui {

// A grid of rows and columns that gives up columns when its width is too small for
// them: with room for all columns it is the grid as built; otherwise its items flow,
// in reading order (row by row, or column by column), into as many equal columns as
// fit, down to one. Rows are as high as their highest item. So a panel scrolls only
// up and down, never sideways, and a control never covers its label.
class ReflowLayout : public QLayout {
public:
    enum class Order { RowMajor, ColumnMajor };

    ReflowLayout(int columns, int horizontal_spacing, int vertical_spacing, QWidget* parent = nullptr);
    ~ReflowLayout() override;

    void add_widget(QWidget* widget, int row, int column, int column_span = 1);
    void add_layout(QLayout* layout, int row, int column, int column_span = 1);
    // The order in which items flow when there are fewer columns (row by row by default).
    void set_order(Order order) { order_ = order; }

    // The number of columns used at the last geometry.
    int current_columns() const { return current_columns_; }
    // The gaps between two items side by side at the last geometry (for separators).
    const QList<QRect>& column_gaps() const { return gaps_; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    struct Cell {
        QLayoutItem* item;
        int row;
        int column;
        int span;
    };
    struct Placed {
        QLayoutItem* item;
        QRect rect;
    };
    int _columns_for(int width) const;
    // Lays the items out in `rect`; returns the height used.
    int _arrange(const QRect& rect, QList<Placed>* placed, QList<QRect>* gaps) const;

    QList<Cell> cells_;
    int columns_;
    int h_spacing_;
    int v_spacing_;
    Order order_ = Order::RowMajor;
    int current_columns_ = 0;
    QList<QRect> gaps_;
};

}  // namespace ui

namespace ui {

// Draws a thin vertical line in the middle of each gap between two items of `layout`
// that stand side by side, over `widget` (the widget that holds the layout). When the
// layout has reflowed into one column there is no line.
void paint_column_separators(QWidget* widget, ReflowLayout* layout);

}  // namespace ui
