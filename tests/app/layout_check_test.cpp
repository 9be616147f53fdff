// The window at the sizes users have: every workspace, every format tab (and the tabs
// inside them) and the dialogs, at the minimum size, a common laptop size and full HD,
// in the light and the dark theme, with the application's real style sheet. A state
// fails when a control of a panel lies outside the visible width of its scroll area
// (the user would have to scroll sideways to reach it) or when two visible controls
// overlap (a control covering its label).
//
// Set FENMARQ_SCREENSHOT_DIR to keep a picture of every state looked at.
#include "app/main_window.h"
#include "app/merge_page.h"
#include "support/test_support.h"
#include "ui/accessibility.h"
#include "ui/header_footer_settings.h"
#include "ui/heading_settings.h"
#include "ui/preview_dialog.h"
#include "ui/style.h"
#include "ui/theme.h"
#include "ui/toc_settings.h"
#include "support/widget_support.h"
#include "window_test_helpers.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QButtonGroup>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

struct ScreenSize {
    int width;
    int height;
};
constexpr ScreenSize SIZES[] = {{1000, 600}, {1100, 700}, {1366, 768}, {1920, 1080}};

bool is_control(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QLineEdit*>(w);
}

// Controls a user reads or works: visible, with a size, not a part of another control
// (the line edit inside a spin box), not inside a list or table, not a tab bar's button.
QList<QWidget*> controls_of(QWidget* root) {
    QList<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || !w->isVisible() || w->width() <= 0 || w->height() <= 0) continue;
        if (!is_control(w)) continue;
        bool inner = false;
        for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget()) {
            if (is_control(p) || qobject_cast<QAbstractItemView*>(p) || qobject_cast<QTabBar*>(p)) {
                inner = true;
                break;
            }
        }
        // Labels drawn over a list on purpose ("当前还没有导入文件").
        if (w->testAttribute(Qt::WA_TransparentForMouseEvents)) inner = true;
        if (!inner) out << w;
    }
    return out;
}

QString describe(const QWidget* w) {
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
    else if (auto* combo = qobject_cast<const QComboBox*>(w)) text = combo->currentText();
    QString name = w->objectName();
    if (name.isEmpty() && w->parentWidget()) name = w->parentWidget()->objectName();
    return QStringLiteral("%1[%2 \"%3\"]").arg(QString::fromLatin1(w->metaObject()->className()), name, text.left(20));
}

using testsupport::settle;

class LayoutChecker {
public:
    QStringList problems;
    QString screenshot_dir = qEnvironmentVariable("FENMARQ_SCREENSHOT_DIR");
    int shots = 0;

    // Checks what is shown in `top` now; `where` names the state in messages.
    void check(QWidget* top, const QString& where) {
        settle();
        _check_scroll_areas(top, where);
        _check_overlaps(top, where);
        _check_tab_bars(top, where);
        if (!screenshot_dir.isEmpty()) {
            QDir().mkpath(screenshot_dir);
            QString name = where;
            name.replace(QRegularExpression(QStringLiteral("[^\\w]+"), QRegularExpression::UseUnicodePropertiesOption), QStringLiteral("_"));
            top->grab().save(QStringLiteral("%1/%2_%3.png").arg(screenshot_dir).arg(shots++, 3, 10, QLatin1Char('0')).arg(name));
        }
    }

    // Visits every tab of every tab widget under `scope` (nested ones too) and checks
    // each state.
    void walk_tabs(QWidget* top, QWidget* scope, const QString& where) {
        QList<QTabWidget*> direct;
        for (QTabWidget* tabs : scope->findChildren<QTabWidget*>()) {
            if (!tabs->isVisible()) continue;
            bool nested = false;
            for (QWidget* p = tabs->parentWidget(); p && p != scope; p = p->parentWidget())
                if (qobject_cast<QTabWidget*>(p)) nested = true;
            if (!nested) direct << tabs;
        }
        if (direct.isEmpty()) {
            check(top, where);
            return;
        }
        for (QTabWidget* tabs : direct) {
            const int current = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                settle();
                walk_tabs(top, tabs->widget(i), where + QStringLiteral(" › ") + tabs->tabText(i));
            }
            tabs->setCurrentIndex(current);
        }
    }

private:
    void _add(const QString& text) {
        if (!problems.contains(text)) problems << text;
    }

    void _check_scroll_areas(QWidget* top, const QString& where) {
        for (QScrollArea* area : top->findChildren<QScrollArea*>()) {
            if (!area->isVisible() || !area->widget()) continue;
            QWidget* viewport = area->viewport();
            if (area->horizontalScrollBar()->maximum() > 0)
                _add(QStringLiteral("%1: %2 scrolls sideways (content %3 px in %4 px)")
                         .arg(where, area->objectName().isEmpty() ? describe(area->widget()) : area->objectName())
                         .arg(area->widget()->width())
                         .arg(viewport->width()));
            for (QWidget* w : controls_of(area->widget())) {
                const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
                if (r.left() < 0 || r.right() >= viewport->width())
                    _add(QStringLiteral("%1: %2 lies outside the visible width (%3..%4 of %5 px)")
                             .arg(where, describe(w))
                             .arg(r.left())
                             .arg(r.right())
                             .arg(viewport->width()));
            }
        }
    }

    // Controls are compared within the scroll area that holds them: one that is
    // scrolled out of view may lie under the window's other controls.
    void _check_overlaps(QWidget* top, const QString& where) {
        QList<QWidget*> controls = controls_of(top);
        // A scroll area squeezed under its neighbour hides its controls as surely.
        for (QScrollArea* area : top->findChildren<QScrollArea*>())
            if (area->isVisible() && area->width() > 0 && area->height() > 0) controls << area;
        QList<QRect> rects;
        QList<QWidget*> scopes;
        for (QWidget* w : controls) {
            QWidget* scope = top;
            for (QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget()) {
                if (auto* area = qobject_cast<QScrollArea*>(p)) {
                    scope = area;
                    break;
                }
            }
            scopes << scope;
            rects << QRect(w->mapTo(top, QPoint(0, 0)), w->size());
        }
        for (int i = 0; i < controls.size(); ++i) {
            for (int j = i + 1; j < controls.size(); ++j) {
                if (scopes[i] != scopes[j]) continue;
                const QRect overlap = rects[i].intersected(rects[j]);
                // One pixel of touching borders is no overlap.
                if (overlap.width() <= 1 || overlap.height() <= 1) continue;
                if (controls[i]->isAncestorOf(controls[j]) || controls[j]->isAncestorOf(controls[i])) continue;
                _add(QStringLiteral("%1: %2 overlaps %3").arg(where, describe(controls[i]), describe(controls[j])));
            }
        }
    }

    void _check_tab_bars(QWidget* top, const QString& where) {
        for (QTabBar* bar : top->findChildren<QTabBar*>()) {
            if (!bar->isVisible() || bar->count() == 0) continue;
            const QRect last = bar->tabRect(bar->count() - 1);
            const QRect first = bar->tabRect(0);
            if (first.left() < 0 || last.right() >= bar->width())
                _add(QStringLiteral("%1: the tabs of \"%2\"… need scroll arrows (%3 px in %4 px)")
                         .arg(where, bar->tabText(0))
                         .arg(last.right() - first.left())
                         .arg(bar->width()));
        }
    }
};

// A modal dialog that a control opens with exec(): checked while it is shown, then closed.
void check_modal_opened_by(LayoutChecker& checker, const std::function<void()>& open, const QString& where) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            seen = true;
            checker.check(modal, where);
            modal->close();
        }
    });
    open();
    EXPECT_TRUE(seen) << where.toStdString() << " opened no dialog";
}

QPushButton* rule_button(QWidget* panel) {
    for (QPushButton* button : panel->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("规则")) return button;
    ADD_FAILURE() << "no 规则 button";
    return nullptr;
}

using LayoutCheck = testsupport::ThemedTest;

TEST_F(LayoutCheck, EveryWorkspaceTabAndDialogFitsAtCommonScreenSizes) {
    LayoutChecker checker;
    apptest::WindowFixture fixture(resources_);
    app::MainWindow* window = fixture.window.get();
    // A long file name, so that elision is looked at too.
    QTemporaryDir dir;
    const QString long_name = testsupport::write_docx(
        dir, QStringLiteral("一篇题目很长很长的本科毕业论文终稿（第三次修改，请导师审阅）.docx"),
        apptest::para(QStringLiteral("第1章 绪论")) + apptest::para(QStringLiteral("正文。")));
    fixture.drop_files({long_name});

    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        window->_set_theme_mode(theme);
        for (const ScreenSize& size : SIZES) {
            window->resize(size.width, size.height);
            window->show();
            settle();
            const QString at = QStringLiteral("%1 %2×%3").arg(theme).arg(size.width).arg(size.height);
            for (int page = 0; page < window->workspace_stack->count(); ++page) {
                window->_switch_workspace(page);
                settle();
                const QString where = at + QStringLiteral(" › ") + window->workspace_title_label->text();
                checker.walk_tabs(window, window->workspace_stack->currentWidget(), where);
            }
            window->_switch_workspace(0);
        }
        // Dialogs are sized by themselves, not by the window.
        const QString at = theme + QStringLiteral(" ");
        ui::PreviewDialog preview({long_name}, core::HeadingConfig{}, core::CaptionConfig{}, true, true, true, window);
        ui::apply_runtime_theme(qApp, &preview, window->current_theme, false);
        preview.show();
        checker.check(&preview, at + QStringLiteral("格式预览"));
        preview.hide();
        window->format_tabs->setCurrentWidget(window->format_tabs->widget(1));
        settle();
        check_modal_opened_by(
            checker, [&] { rule_button(window->heading_settings)->click(); },
            at + QStringLiteral("标题 自动识别规则"));
        window->format_tabs->setCurrentIndex(4);
        settle();
        check_modal_opened_by(
            checker, [&] { window->toc_settings->rule_button->click(); }, at + QStringLiteral("目录自动识别规则"));
        window->format_tabs->setCurrentIndex(0);
    }
    window->hide();
    EXPECT_TRUE(checker.problems.isEmpty()) << checker.problems.join(QLatin1Char('\n')).toStdString();
}

}  // namespace

namespace {

TEST_F(LayoutCheck, EveryInputIsAnnouncedByItsLabel) {
    apptest::WindowFixture fixture(resources_);
    QWidget* root = fixture.window->centralWidget();
    QStringList unnamed;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!ui::is_named_input(w)) continue;
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(node, nullptr);
        if (node->text(QAccessible::Name).trimmed().isEmpty()) unnamed << describe(w);
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char('\n')).toStdString();

    // Labels name what stands beside them, a number and its unit as a pair.
    auto* heading = fixture.window->heading_settings;
    QStringList heading_names;
    for (QAbstractSpinBox* box : heading->findChildren<QAbstractSpinBox*>()) heading_names << box->accessibleName();
    EXPECT_TRUE(heading_names.contains(QStringLiteral("段前"))) << heading_names.join('|').toStdString();
    EXPECT_TRUE(heading_names.contains(QStringLiteral("段后")));
    QStringList units;
    for (QComboBox* box : heading->findChildren<QComboBox*>()) units << box->accessibleName();
    EXPECT_TRUE(units.contains(QStringLiteral("段前单位"))) << units.join('|').toStdString();
    EXPECT_TRUE(units.contains(QStringLiteral("字体")));
}

TEST_F(LayoutCheck, DisabledControlsLookDisabledAndKeepShowingTheirState) {
    apptest::WindowFixture fixture(resources_);
    app::MainWindow* window = fixture.window.get();
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        window->_set_theme_mode(theme);
        window->show();
        settle();
        // A ticked box that is switched off still shows its tick.
        QCheckBox* box = window->chk_renumber;
        box->setChecked(true);
        box->setEnabled(false);
        settle();
        const QImage ticked = box->grab().toImage();
        box->setChecked(false);
        settle();
        const QImage unticked = box->grab().toImage();
        EXPECT_NE(ticked, unticked) << theme.toStdString() << ": a disabled ticked box looks unticked";
        box->setEnabled(true);
        box->setChecked(true);
        // A disabled button does not look like the enabled one.
        QPushButton* preview = window->btn_preview;
        preview->setEnabled(true);
        settle();
        const QImage enabled = preview->grab().toImage();
        preview->setEnabled(false);
        settle();
        EXPECT_NE(preview->grab().toImage(), enabled) << theme.toStdString() << ": 预览 looks enabled while disabled";
    }
    window->hide();
}

}  // namespace

namespace {

double luminance(const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    double la = luminance(a), lb = luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

// Every text colour of the dark sheet (light text on coloured buttons and disabled
// texts aside) reads on the dark cards and inputs with at least WCAG AA's 4.5:1.
TEST(DarkTheme, ColouredTextsReadOnTheDarkCards) {
    const QString sheet = ui::get_stylesheet(QStringLiteral(FENMARQ_SOURCE_DIR "/resources"), QStringLiteral("dark"));
    const ui::ThemeTable dark = ui::theme_values(QStringLiteral("dark"));
    const QColor card(dark.value(QStringLiteral("card_background")));
    const QColor input(dark.value(QStringLiteral("input_background")));
    static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^}]*)\\}"));
    static const QRegularExpression background(QStringLiteral("background(?:-color)?:\\s*(#[0-9A-Fa-f]{6})\\b"));
    static const QRegularExpression colour(QStringLiteral("(?:^|[;\\s])color:\\s*(#[0-9A-Fa-f]{6}|#[0-9A-Fa-f]{3})\\b"));
    // The last rule for a selector wins (the dark overlay comes last).
    QMap<QString, std::pair<QColor, QString>> last;  // selector -> text colour, own background
    for (auto rules = rule.globalMatch(sheet); rules.hasNext();) {
        const auto r = rules.next();
        const QString selector = r.captured(1).trimmed();
        if (selector.contains(QLatin1String(":disabled")) || selector.contains(QLatin1String(":pressed"))) continue;
        const auto own_background = background.match(r.captured(2));
        for (auto colours = colour.globalMatch(r.captured(2)); colours.hasNext();)
            last[selector] = {QColor(colours.next().captured(1)),
                              own_background.hasMatch() ? own_background.captured(1) : QString()};
    }
    QStringList low;
    for (auto it = last.cbegin(); it != last.cend(); ++it) {
        const QString& selector = it.key();
        const QColor c = it.value().first;
        if (luminance(c) > 0.85) continue;  // white text stands on a coloured button
        double worst = std::min(contrast(c, card), contrast(c, input));
        if (!it.value().second.isEmpty())
            worst = contrast(c, QColor(it.value().second));
        else if (selector.contains(QLatin1String("Primary")))  // labels inside the light primary button
            worst = contrast(c, QColor(dark.value(QStringLiteral("primary_button"))));
        if (worst < 4.5) low << QStringLiteral("%1 { color: %2 } %3:1").arg(selector, c.name()).arg(worst, 0, 'f', 2);
    }
    EXPECT_TRUE(low.isEmpty()) << low.join(QLatin1Char('\n')).toStdString();
}

}  // namespace

namespace {

// The fields of the header and footer cards line up: one width for text fields,
// drop-downs and number boxes alike.
TEST_F(LayoutCheck, HeaderAndFooterFieldsShareOneWidth) {
    apptest::WindowFixture fixture(resources_);
    app::MainWindow* window = fixture.window.get();
    window->resize(1920, 1080);
    window->show();
    window->format_tabs->setCurrentIndex(5);
    settle();
    const QSet<QString> fields = {"页眉内容", "字体", "颜色", "下边框样式", "字号", "对齐方式", "距上边距",
                                  "页码格式", "页码起始值", "页码位置", "页码字体", "页码字号", "应用范围"};
    QMap<QString, int> widths;
    for (QWidget* w : window->header_footer_settings->findChildren<QWidget*>()) {
        if (!ui::is_named_input(w) || !w->isVisible() || !fields.contains(w->accessibleName())) continue;
        // The rule panels' own compact fields are named alike; only the cards' grids count.
        if (w->width() < 150) continue;
        widths.insert(w->accessibleName() + QLatin1Char('@') + QString::number(quintptr(w)), w->width());
    }
    ASSERT_GE(widths.size(), 12);
    QSet<int> distinct(widths.cbegin(), widths.cend());
    QStringList listed;
    for (auto it = widths.cbegin(); it != widths.cend(); ++it) listed << it.key().section('@', 0, 0) + "=" + QString::number(it.value());
    EXPECT_LE(*std::max_element(distinct.cbegin(), distinct.cend()) - *std::min_element(distinct.cbegin(), distinct.cend()), 1)
        << listed.join(' ').toStdString();
    window->hide();
}

}  // namespace

namespace {

// The merge workspace in every mode its tabs offer (the unified header and footer with
// all its content lines, each page-number and contents mode, each merge mode), at every
// size: the cards reflow, nothing scrolls sideways, nothing overlaps.
TEST_F(LayoutCheck, MergeWorkspaceHoldsInEveryModeAtEverySize) {
    LayoutChecker checker;
    apptest::WindowFixture fixture(resources_);
    app::MainWindow* window = fixture.window.get();
    app::MergePage* page = window->findChild<app::MergePage*>();
    ASSERT_NE(page, nullptr);
    page->chk_first_page_different->setChecked(true);
    page->chk_odd_even_different->setChecked(true);
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        window->_set_theme_mode(theme);
        for (const ScreenSize& size : SIZES) {
            window->resize(size.width, size.height);
            window->show();
            window->_switch_workspace(window->workspace_stack->indexOf(page));
            settle();
            const QString at = QStringLiteral("%1 %2×%3 › 文档合并").arg(theme).arg(size.width).arg(size.height);
            // The two cards stand side by side only where both fit.
            if (size.width >= 1366)
                EXPECT_FALSE(page->single_column()) << at.toStdString();
            else
                EXPECT_TRUE(page->single_column()) << at.toStdString();
            page->tabs->setCurrentIndex(0);
            for (int mode = 0; mode < page->merge_mode_combo->count(); ++mode) {
                page->merge_mode_combo->setCurrentIndex(mode);
                checker.check(window, at + QStringLiteral(" › ") + page->merge_mode_combo->currentText());
            }
            page->merge_mode_combo->setCurrentIndex(0);
            const QList<std::pair<int, QButtonGroup*>> groups{
                {1, page->header_footer_group}, {2, page->page_number_group}, {3, page->toc_group}};
            for (const auto& [tab, group] : groups) {
                page->tabs->setCurrentIndex(tab);
                const int chosen = group->checkedId();
                for (QAbstractButton* option : group->buttons()) {
                    option->click();
                    const QString where = at + QStringLiteral(" › ") + page->tabs->tabText(tab) + QStringLiteral(" › ") + option->text();
                    checker.check(window, where);
                    // Stacked, the options card may lie below the fold: its own picture.
                    if (!checker.screenshot_dir.isEmpty())
                        page->options_card->grab().save(QStringLiteral("%1/merge_options_%2.png")
                                                            .arg(checker.screenshot_dir)
                                                            .arg(checker.shots++, 3, 10, QLatin1Char('0')));
                }
                group->button(chosen)->click();
            }
            page->tabs->setCurrentIndex(0);
        }
    }
    window->hide();
    EXPECT_TRUE(checker.problems.isEmpty()) << checker.problems.join(QLatin1Char('\n')).toStdString();
}

}  // namespace

namespace {

// In the dark theme a radio button's ring stands out from the card (3:1, the contrast
// asked of a control's outline) and the chosen one is told from the others at a glance.
TEST_F(LayoutCheck, RadioButtonsReadInTheDarkTheme) {
    apptest::WindowFixture fixture(resources_);
    app::MainWindow* window = fixture.window.get();
    app::MergePage* page = window->findChild<app::MergePage*>();
    ASSERT_NE(page, nullptr);
    window->resize(1366, 768);
    window->show();
    window->_set_theme_mode(QStringLiteral("dark"));
    window->_switch_workspace(window->workspace_stack->indexOf(page));
    page->tabs->setCurrentIndex(1);
    settle();
    const QList<QAbstractButton*> options = page->header_footer_group->buttons();
    ASSERT_GE(options.size(), 2);
    QAbstractButton* chosen = page->header_footer_group->checkedButton();
    QAbstractButton* other = options.first() == chosen ? options.last() : options.first();
    // Drawn on the panel that holds them, as the user sees them.
    const auto drawn = [](QAbstractButton* b) { return b->parentWidget()->grab(b->geometry()).toImage(); };
    const QImage chosen_image = drawn(chosen);
    const QImage other_image = drawn(other);
    const QColor background = other_image.pixelColor(other_image.width() - 2, other_image.height() / 2);
    // The indicator is the square at the left, as high as the button.
    const auto strongest = [&](const QImage& image) {
        double best = 1;
        for (int x = 0; x < std::min(image.height(), image.width()); ++x)
            for (int y = 0; y < image.height(); ++y) best = std::max(best, contrast(image.pixelColor(x, y), background));
        return best;
    };
    EXPECT_GE(strongest(other_image), 3.0) << "the ring of an unchosen option hides on " << background.name().toStdString();
    EXPECT_GE(strongest(chosen_image), 3.0);
    // The chosen option's indicator differs from an unchosen one's.
    const int side = std::min(chosen_image.height(), 20);
    EXPECT_NE(chosen_image.copy(0, 0, side, chosen_image.height()), other_image.copy(0, 0, side, other_image.height()));
    window->hide();
}

}  // namespace
