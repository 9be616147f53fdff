// Every drop-down of the window opens the same list: the same card, the same rows, as
// many rows as the box allows (never a sliver of a long list) and a vertical scroll bar
// whenever the list holds more rows than it shows. And every format tab stands on the
// same page colour.
#include "app/main_window.h"
#include "ui/style.h"
#include "ui/styled_combo.h"
#include "ui/theme.h"
#include "support/widget_support.h"
#include "window_test_helpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QSet>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTransform>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

using testsupport::settle;

// Brings the page that holds `w` to the front in every stack and tab widget above it.
void reveal(QWidget* w, QWidget* top) {
    for (QWidget* p = w; p && p != top; p = p->parentWidget()) {
        QWidget* parent = p->parentWidget();
        if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(p);
            else
                stack->setCurrentWidget(p);
        }
    }
    settle();
}

QString describe(const QComboBox* combo) {
    QString name = combo->accessibleName();
    if (name.isEmpty()) name = combo->objectName();
    return QStringLiteral("%1[%2 \"%3\"]").arg(QString::fromLatin1(combo->metaObject()->className()), name, combo->currentText());
}

// The colour most pixels of a row of `image` have.
QColor common_colour(const QImage& image, int y) {
    QHash<QRgb, int> seen;
    for (int x = 0; x < image.width(); ++x) ++seen[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value() > most) most = it.value(), best = it.key();
    return QColor::fromRgb(best);
}

QColor common_column_colour(const QImage& image, int x) {
    return common_colour(image.copy(x, 0, 1, image.height()).transformed(QTransform().rotate(90)), 0);
}

struct Look {
    int row_height = 0;
    QColor background;
    QColor frame;  // the pop-up's left edge, half-way down
};

using ComboPopups = testsupport::ThemedTest;

TEST_F(ComboPopups, EveryDropDownOpensTheSameScrollableList) {
    apptest::WindowFixture fixture(resources_);
    app::MainWindow* window = fixture.window.get();
    window->resize(1366, 768);
    window->show();
    settle();
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        window->_set_theme_mode(theme);
        settle();
        // The look of the shared drop-down is the one every other list must have.
        std::optional<Look> reference;
        QStringList problems;
        int opened = 0;
        QList<QComboBox*> combos = window->findChildren<QComboBox*>();
        // The shared drop-downs first, so that the reference is theirs.
        std::stable_partition(combos.begin(), combos.end(),
                              [](QComboBox* c) { return qobject_cast<ui::StyledComboBox*>(c) != nullptr; });
        QSet<QString> kinds;
        QSet<QString> kinds_shot;
        for (QComboBox* combo : combos) {
            reveal(combo, window);
            if (!combo->isVisible() || !combo->isEnabled() || combo->count() == 0) continue;
            combo->showPopup();
            settle();
            QAbstractItemView* view = combo->view();
            QWidget* popup = view->window();
            const QString where = theme + QStringLiteral(" ") + describe(combo);
            if (!popup->isVisible() || popup == window) {
                problems << where + QStringLiteral(": no pop-up list of its own");
                continue;
            }
            ++opened;
            kinds << QString::fromLatin1(combo->metaObject()->className()) + combo->objectName();
            const int row = view->visualRect(view->model()->index(0, 0, combo->rootModelIndex())).height();
            const int shown = row > 0 ? view->viewport()->height() / row : 0;
            // A sensible number of rows: eight when the list has them, unless the box
            // allows fewer (a longer list may show more where the screen has room).
            const int wanted = std::min({combo->count(), combo->maxVisibleItems(), 8});
            if (shown < wanted)
                problems << where + QStringLiteral(": shows %1 of %2 rows (it allows %3)").arg(shown).arg(combo->count()).arg(wanted);
            QScrollBar* bar = view->verticalScrollBar();
            if (combo->count() > shown) {
                if (!bar->isVisible())
                    problems << where + QStringLiteral(": %1 of %2 rows shown and no scroll bar").arg(shown).arg(combo->count());
                else if (!popup->rect().contains(QRect(bar->mapTo(popup, QPoint(0, 0)), bar->size())))
                    problems << where + QStringLiteral(": the scroll bar lies outside the pop-up");
            }
            const QImage image = popup->grab().toImage();
            // One picture of each kind of list, when pictures are asked for.
            const QString shots = qEnvironmentVariable("FENMARQ_SCREENSHOT_DIR");
            const QString kind = QString::fromLatin1(combo->metaObject()->className()).remove(QStringLiteral("ui::")) + combo->objectName();
            if (!shots.isEmpty() && !kinds_shot.contains(theme + kind)) {
                kinds_shot << theme + kind;
                image.save(QStringLiteral("%1/popup_%2_%3.png").arg(shots, theme, kind));
            }
            const Look look{row, common_colour(image, image.height() - 6), image.pixelColor(0, image.height() / 2)};
            if (!reference) reference = look;
            if (look.row_height != reference->row_height || look.background != reference->background ||
                look.frame != reference->frame)
                problems << where + QStringLiteral(": rows %1 px on %2 framed %3, where the shared drop-down has %4 px on %5 framed %6")
                                        .arg(look.row_height)
                                        .arg(look.background.name(), look.frame.name(), QString::number(reference->row_height),
                                             reference->background.name(), reference->frame.name());
            combo->hidePopup();
            settle();
        }
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        // The font-size lists, the unit lists and the plain lists were all looked at.
        EXPECT_TRUE(kinds.contains(QStringLiteral("ui::WordSizeComboBox"))) << QStringList(kinds.values()).join(' ').toStdString();
        EXPECT_TRUE(kinds.contains(QStringLiteral("QComboBoxunitValueCombo"))) << QStringList(kinds.values()).join(' ').toStdString();
        EXPECT_GT(opened, 20);
    }
    window->hide();
}

TEST_F(ComboPopups, EveryFormatTabStandsOnTheSamePage) {
    apptest::WindowFixture fixture(resources_);
    app::MainWindow* window = fixture.window.get();
    window->resize(1366, 768);
    window->show();
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        window->_set_theme_mode(theme);
        QStringList colours;
        for (int i = 0; i < window->format_tabs->count(); ++i) {
            window->format_tabs->setCurrentIndex(i);
            settle();
            const QImage image = window->format_tabs->currentWidget()->grab().toImage();
            // The page's left margin, beside every card and control.
            colours << window->format_tabs->tabText(i) + QLatin1Char('=') + common_column_colour(image, 3).name();
        }
        QSet<QString> distinct;
        for (const QString& c : colours) distinct << c.section('=', 1);
        EXPECT_EQ(distinct.size(), 1) << theme.toStdString() << ": " << colours.join(' ').toStdString();
    }
    window->format_tabs->setCurrentIndex(0);
    window->hide();
}

}  // namespace
