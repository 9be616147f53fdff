// Every control that takes the keyboard focus shows that it has it, in both themes, and
// nothing moves when the focus comes or goes.
#include "window_test_helpers.h"

#include "support/widget_support.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QRadioButton>
#include <QScrollArea>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QTabWidget>

using apptest::WindowFixture;

namespace {

class FocusMark : public testsupport::ThemedTest {};

// The kind of control, as the style sheet tells them apart: the class, and for push
// buttons the object name (primary, secondary, link-like, rail and title-bar buttons
// each have their own rules).
QString kind_of(QWidget* w) {
    if (qobject_cast<QTabBar*>(w)) return QStringLiteral("tab bar");
    if (qobject_cast<QCheckBox*>(w)) return QStringLiteral("check box");
    if (qobject_cast<QRadioButton*>(w)) return QStringLiteral("radio button");
    if (qobject_cast<QComboBox*>(w)) return QStringLiteral("drop-down");
    if (qobject_cast<QAbstractSpinBox*>(w)) return QStringLiteral("spin box");
    if (qobject_cast<QLineEdit*>(w)) return QStringLiteral("line edit");
    if (qobject_cast<QAbstractItemView*>(w)) return QStringLiteral("list or table");
    if (auto* button = qobject_cast<QPushButton*>(w))
        return QStringLiteral("push button ") +
               (!button->objectName().isEmpty() ? button->objectName()
                : button->isFlat()              ? QStringLiteral("(flat link)")
                                                : QStringLiteral("(plain)"));
    return QString::fromLatin1(w->metaObject()->className());
}

// Whether the text cursor or a selection is drawn inside the control when it has the
// focus; the mark is then looked for on its edge only.
bool has_text_inside(QWidget* w) {
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w)) return true;
    if (qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) return true;
    auto* combo = qobject_cast<QComboBox*>(w);
    return combo && combo->isEditable();
}

// Pixels that differ clearly between two pictures of the same control, in the band of
// `band` pixels along the edge (the whole picture when band is 0).
int clearly_different_pixels(const QImage& a, const QImage& b, int band) {
    if (a.size() != b.size()) return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (band > 0 && x >= band && y >= band && x < a.width() - band && y < a.height() - band) continue;
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            const int diff = std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                       std::abs(p.blue() - q.blue())});
            if (diff >= 48) ++count;
        }
    return count;
}

// The focusable controls shown on the current workspace, in the window's focus chain,
// at most `per_kind` of each kind.
QMap<QString, QList<QWidget*>> focusable_by_kind(QWidget* window, int per_kind) {
    QMap<QString, QList<QWidget*>> kinds;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
        if (w->width() < 4 || w->height() < 4) continue;
        // A tab widget hands the focus to its tab bar; a page's scroll area is no control.
        if (w->focusProxy() || qobject_cast<QScrollArea*>(w)) continue;
        QList<QWidget*>& list = kinds[kind_of(w)];
        if (list.size() < per_kind) list << w;
    }
    return kinds;
}

}  // namespace

// Each kind of control, grabbed with and without the keyboard focus, looks clearly
// different (a focus ring, not only a text cursor) and keeps its size, on every
// workspace and in both themes.
TEST_F(FocusMark, EveryFocusableControlShowsTheFocusAndKeepsItsSize) {
    const QString shots = qEnvironmentVariable("FENMARQ_FOCUS_SHOTS");  // a folder to look at the pictures in
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        WindowFixture f;
        app::MainWindow& w = *f.window;
        w._set_theme_mode(theme);
        w.resize(1366, 768);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        // A file in the list: its rows show and "开始处理" is enabled.
        QTemporaryDir dir;
        f.drop_files({testsupport::write_docx(dir, QStringLiteral("a.docx"), apptest::para(QStringLiteral("正文")))});
        QMap<QString, int> checked;  // controls looked at, by kind
        const auto check_shown_controls = [&](const QString& view) {
            const auto kinds = focusable_by_kind(&w, 2);
            for (auto it = kinds.begin(); it != kinds.end(); ++it) {
                for (QWidget* control : it.value()) {
                    if (checked[it.key()] >= 2) break;
                    ++checked[it.key()];
                    const std::string where = (theme + QStringLiteral(", ") + view + QStringLiteral(", ") + it.key() +
                                               QStringLiteral(" \"") + control->objectName() + QStringLiteral("\""))
                                                  .toStdString();
                    w.setFocus(Qt::OtherFocusReason);
                    control->clearFocus();
                    testsupport::settle();
                    ASSERT_FALSE(control->hasFocus()) << where;
                    const QSize size_before = control->size();
                    const QSize hint_before = control->sizeHint();
                    const QImage unfocused = control->grab().toImage();
                    control->setFocus(Qt::TabFocusReason);
                    testsupport::settle();
                    ASSERT_TRUE(control->hasFocus()) << where;
                    const QImage focused = control->grab().toImage();
                    EXPECT_EQ(control->size(), size_before) << where;
                    EXPECT_EQ(control->sizeHint(), hint_before) << where << ": the focus changes the size";
                    const int band = has_text_inside(control) ? 3 : 0;
                    EXPECT_GE(clearly_different_pixels(unfocused, focused, band), 12)
                        << where << ": no visible focus mark";
                    if (!shots.isEmpty()) {
                        const QString stem = QDir(shots).filePath(
                            theme + QLatin1Char('-') + QString(it.key()).replace(QLatin1Char(' '), QLatin1Char('_')) +
                            QLatin1Char('-') + QString::number(checked[it.key()]));
                        unfocused.save(stem + QStringLiteral("-off.png"));
                        focused.save(stem + QStringLiteral("-on.png"));
                    }
                }
            }
        };
        for (int page = 0; page < 3; ++page) {
            w.navigation_group->button(page)->click();
            testsupport::settle();
            check_shown_controls(QStringLiteral("page %1").arg(page));
        }
        // The format settings' tabs hold controls of their own (the "规则" links among them).
        w.navigation_group->button(0)->click();
        auto* format_tabs = w.findChild<QTabWidget*>(QStringLiteral("formatTabs"));
        ASSERT_NE(format_tabs, nullptr);
        for (int tab = 0; tab < format_tabs->count(); ++tab) {
            format_tabs->setCurrentIndex(tab);
            testsupport::settle();
            check_shown_controls(QStringLiteral("format tab ") + format_tabs->tabText(tab));
        }
        const QStringList kinds_seen = checked.keys();
        // The walk met the kinds of control the window is made of.
        for (const char* kind : {"tab bar", "check box", "drop-down", "spin box", "line edit",
                                 "list or table", "push button navigationButton", "push button themeToggleButton",
                                 "push button btnExecute", "push button (flat link)"})
            EXPECT_TRUE(kinds_seen.contains(QString::fromLatin1(kind))) << theme.toStdString() << ": " << kind;
    }
}
