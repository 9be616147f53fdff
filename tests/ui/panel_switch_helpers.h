// The main switch of a panel that is switched on and off as a whole, tied to the
// workspace's check box the way the file-processing page ties them: the box calls
// set_enabled, and enabled_changed copies is_enabled() back into the box with its
// signals blocked. Neither side may hear its own change come back.
#pragma once

#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace uitest {

// Clicks a check box on its indicator, at its left end: a box that a grid stretches
// is not toggled by a click on the empty space right of its text.
inline void click_check(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

template <class Panel>
void expect_switch_in_step_with_workspace_box(Panel& panel, QCheckBox* panel_switch) {
    QCheckBox workspace_box(QStringLiteral("批量格式化"));
    workspace_box.setChecked(true);
    QObject::connect(&workspace_box, &QCheckBox::toggled, &panel, [&panel](bool on) { panel.set_enabled(on); });
    QObject::connect(&panel, &Panel::enabled_changed, &workspace_box, [&panel, &workspace_box] {
        const QSignalBlocker blocker(&workspace_box);
        workspace_box.setChecked(panel.is_enabled());
    });
    QSignalSpy panel_changes(&panel, &Panel::enabled_changed);
    QSignalSpy box_toggles(&workspace_box, &QCheckBox::toggled);
    QSignalSpy switch_toggles(panel_switch, &QCheckBox::toggled);
    workspace_box.show();

    // The workspace box switches the panel off: one change each, the panel's own
    // switch follows without a toggle of its own.
    click_check(&workspace_box);
    EXPECT_FALSE(panel.is_enabled());
    EXPECT_FALSE(panel_switch->isChecked());
    EXPECT_EQ(panel_changes.count(), 1);
    EXPECT_EQ(box_toggles.count(), 1);
    EXPECT_EQ(switch_toggles.count(), 0);

    // The panel's own switch turns it back on: the workspace box follows silently.
    click_check(panel_switch);
    EXPECT_TRUE(panel.is_enabled());
    EXPECT_TRUE(workspace_box.isChecked());
    EXPECT_EQ(panel_changes.count(), 2);
    EXPECT_EQ(box_toggles.count(), 1);
    EXPECT_EQ(switch_toggles.count(), 1);

    // set_enabled with the state it already has still reports, once.
    panel.set_enabled(true);
    EXPECT_EQ(panel_changes.count(), 3);
    EXPECT_EQ(box_toggles.count(), 1);
    EXPECT_EQ(switch_toggles.count(), 1);
}

}  // namespace uitest
