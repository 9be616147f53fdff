/*
 * Sizes panel boxes through style sheet text, lays panel items out in a grid that sheds columns as
 * it narrows, and paints lines between the columns. _columns_for picks the column count for a
 * width, and _arrange turns it into rectangles and a total height. heightForWidth and setGeometry
 * both go through _arrange, so the height reported to Qt agrees with the layout made later.
 * setGeometry also stores the gaps between neighbours, which the paint filter reads when the
 * widget next paints.
 */
#include "ui/panel_layout.h"

#include <QComboBox>

namespace ui {

// One arg() call fills both places of its marker, so width 120 gives "min-width: 120px; max-width:
// 120px;" and then both heights.
QString box_size_style(int width) {
    return QStringLiteral("min-width: %1px; max-width: %1px; min-height: %2px; max-height: %2px;")
        .arg(width)
        .arg(BOX_CONTENT_HEIGHT);
}

// The rule goes last because, between equally specific rules, the later one wins; a second call
// therefore overrides the first.
void set_combo_width(QComboBox* combo, int width) {
    combo->setStyleSheet(combo->styleSheet() +
                         QStringLiteral("\nQComboBox { min-width: %1px; max-width: %1px; }").arg(width));
}

}  // namespace ui

#include <QWidget>

#include <algorithm>
#include <map>

namespace ui {

ReflowLayout::ReflowLayout(int columns, int horizontal_spacing, int vertical_spacing, QWidget* parent)
    : QLayout(parent), columns_(std::max(1, columns)), h_spacing_(horizontal_spacing), v_spacing_(vertical_spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items. Deleting a widget's item leaves the widget itself to its parent.
ReflowLayout::~ReflowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void ReflowLayout::add_widget(QWidget* widget, int row, int column, int column_span) {
    addChildWidget(widget);
    auto* item = new QWidgetItem(widget);
    // With vertical alignment set, a widget keeps its hinted height and is centred in a taller row
    // instead of being stretched.
    item->setAlignment(Qt::AlignVCenter);
    cells_.append({item, row, column, std::max(1, column_span)});
    invalidate();
}

void ReflowLayout::add_layout(QLayout* layout, int row, int column, int column_span) {
    addChildLayout(layout);
    cells_.append({layout, row, column, std::max(1, column_span)});
    invalidate();
}

// An item added without a position starts a new row below the lowest one: with rows 0 and 2 in use
// it goes to row 3.
void ReflowLayout::addItem(QLayoutItem* item) {
    int row = 0;
    for (const Cell& cell : cells_) row = std::max(row, cell.row + 1);
    cells_.append({item, row, 0, 1});
    invalidate();
}

int ReflowLayout::count() const { return static_cast<int>(cells_.size()); }

QLayoutItem* ReflowLayout::itemAt(int index) const {
    return index >= 0 && index < cells_.size() ? cells_[index].item : nullptr;
}

QLayoutItem* ReflowLayout::takeAt(int index) {
    if (index < 0 || index >= cells_.size()) return nullptr;
    QLayoutItem* item = cells_.takeAt(index).item;
    invalidate();
    return item;
}

int ReflowLayout::_columns_for(int width) const {
    // Tries the widest grid first. At width 620 with spacing 20, two columns are (620 - 20) / 2 =
    // 300 wide, so a shown one-column item that needs 320 rules them out. One column is the
    // fallback and is not checked for fit.
    for (int k = columns_; k > 1; --k) {
        const int column_width = (width - (k - 1) * h_spacing_) / k;
        bool fits = column_width > 0;
        for (const Cell& cell : cells_) {
            if (cell.item->isEmpty()) continue;
            const int span = std::min(cell.span, k);
            if (cell.item->minimumSize().width() > column_width * span + h_spacing_ * (span - 1)) fits = false;
        }
        if (fits) return k;
    }
    return 1;
}

int ReflowLayout::_arrange(const QRect& rect, QList<Placed>* placed, QList<QRect>* gaps) const {
    const int k = _columns_for(rect.width());
    // Positions at k columns: the built grid, or the items in reading order.
    QList<Cell> grid;
    // Row and column as built hold only at the full column count; with fewer columns they serve
    // just as sort keys for the flow.
    if (k == columns_) {
        grid = cells_;
    } else {
        QList<Cell> order = cells_;
        std::stable_sort(order.begin(), order.end(), [this](const Cell& a, const Cell& b) {
            return order_ == Order::RowMajor ? std::pair(a.row, a.column) < std::pair(b.row, b.column)
                                             : std::pair(a.column, a.row) < std::pair(b.column, b.row);
        });
        int row = 0;
        int column = 0;
        for (const Cell& cell : order) {
            // A hidden item keeps its place in the list but uses up no column, so the items after
            // it close the gap.
            if (cell.item->isEmpty()) {
                grid.append({cell.item, row, column, 1});
                continue;
            }
            const int span = std::min(cell.span, k);
            // A span that does not fit in the rest of the row moves down: at k = 2, an item of
            // span 1 followed by one of span 2 gives rows 0 and 1.
            if (column + span > k) {
                ++row;
                column = 0;
            }
            grid.append({cell.item, row, column, span});
            column += span;
            if (column >= k) {
                ++row;
                column = 0;
            }
        }
    }
    const int column_width = std::max(0, (rect.width() - (k - 1) * h_spacing_) / k);
    const auto width_of = [&](int span) { return column_width * span + h_spacing_ * (span - 1); };
    // Rows with nothing shown get no entry, and so add neither height nor spacing. The map's key
    // order also gives the top-to-bottom order used below.
    std::map<int, int> row_heights;  // only rows with a shown item
    for (const Cell& cell : grid) {
        if (cell.item->isEmpty()) continue;
        const int w = width_of(cell.span);
        int h = cell.item->hasHeightForWidth() ? cell.item->heightForWidth(w) : cell.item->sizeHint().height();
        h = std::max(h, cell.item->minimumSize().height());
        row_heights[cell.row] = std::max(row_heights[cell.row], h);
    }
    std::map<int, int> row_tops;
    int y = rect.top();
    bool first = true;
    for (const auto& [row, height] : row_heights) {
        if (!first) y += v_spacing_;
        first = false;
        row_tops[row] = y;
        y += height;
    }
    for (const Cell& cell : grid) {
        if (cell.item->isEmpty() || !row_tops.count(cell.row)) continue;
        const QRect r(rect.left() + cell.column * (column_width + h_spacing_), row_tops[cell.row], width_of(cell.span),
                      row_heights[cell.row]);
        if (placed) placed->append({cell.item, r});
    }
    if (gaps && placed) {
        // QRect::right() is left + width - 1, hence the + 1: an item at 0 with width 300 and
        // spacing 20 has its neighbour at 299 + 1 + 20 = 320, and the gap starts at 300.
        for (const Placed& a : *placed)
            for (const Placed& b : *placed)
                if (a.rect.top() == b.rect.top() && b.rect.left() == a.rect.right() + 1 + h_spacing_)
                    gaps->append(QRect(a.rect.right() + 1, a.rect.top(), h_spacing_, a.rect.height()));
    }
    return first ? 0 : y - rect.top();
}

int ReflowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    QList<Placed> placed;
    return _arrange(QRect(0, 0, width - m.left() - m.right(), 0), &placed, nullptr) + m.top() + m.bottom();
}

// The widest single item is enough, since the grid can fall back to one column. The height holds
// just the margins because the real height depends on the width and comes from heightForWidth.
QSize ReflowLayout::minimumSize() const {
    int width = 0;
    for (const Cell& cell : cells_)
        if (!cell.item->isEmpty()) width = std::max(width, cell.item->minimumSize().width());
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), m.top() + m.bottom());
}

// Columns are equal, so the widest one-column hint counts for each of them: hints of 150 and 200
// in two columns with spacing 20 ask for 200 * 2 + 20 = 420.
QSize ReflowLayout::sizeHint() const {
    std::map<int, int> column_widths;
    for (const Cell& cell : cells_)
        if (!cell.item->isEmpty() && cell.span == 1)
            column_widths[cell.column] = std::max(column_widths[cell.column], cell.item->sizeHint().width());
    int width = 0;
    for (const auto& [column, w] : column_widths) width = std::max(width, w);
    width = width * columns_ + h_spacing_ * (columns_ - 1);
    const QMargins m = contentsMargins();
    width += m.left() + m.right();
    return QSize(width, heightForWidth(width));
}

void ReflowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    QList<Placed> placed;
    QList<QRect> gaps;
    _arrange(inner, &placed, &gaps);
    for (const Placed& p : placed) p.item->setGeometry(p.rect);
    current_columns_ = _columns_for(inner.width());
    gaps_ = gaps;
}

}  // namespace ui

#include <QEvent>
#include <QPainter>
#include <QPointer>

namespace ui {

namespace {

// The filter is a child of the widget and dies with it; the QPointer turns null if the layout goes
// first, which ends the drawing.
class SeparatorPainter : public QObject {
public:
    SeparatorPainter(QWidget* widget, ReflowLayout* layout) : QObject(widget), layout_(layout) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || busy_ || !layout_) return false;
        // The widget paints itself first (its styled background), the lines go on top.
        busy_ = true;
        // Called through QObject, where event() is public; in QWidget it is protected. busy_ lets
        // a paint event that arrives meanwhile pass through unfiltered.
        static_cast<QObject*>(watched)->event(event);
        busy_ = false;
        QPainter painter(static_cast<QWidget*>(watched));
        // A grey that reads on white and on the dark card alike.
        painter.setPen(QColor(148, 163, 184, 115));
        for (const QRect& gap : layout_->column_gaps()) {
            const int x = gap.left() + gap.width() / 2;
            painter.drawLine(x, gap.top(), x, gap.bottom());
        }
        // The event has been handled above; returning false would make the widget paint again over
        // the lines.
        return true;
    }

private:
    QPointer<ReflowLayout> layout_;
    bool busy_ = false;
};

}  // namespace

void paint_column_separators(QWidget* widget, ReflowLayout* layout) {
    widget->installEventFilter(new SeparatorPainter(widget, layout));
}

}  // namespace ui
