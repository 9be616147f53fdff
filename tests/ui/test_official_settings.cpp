// The official-document settings panel: a fresh panel gives the record's defaults, every
// field of a record comes back through the panel, edits made with the controls reach the
// record, 应用 and 取消, a page that does not fit on A4, and the switches.
#include "ui/font_combo.h"
#include "ui/official_settings.h"
#include "ui/word_size_combo.h"
#include "ui_test_helpers.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace ui;
using uitest::choose;
using uitest::type_into;

namespace {

// An empty fallback means that there is none; the panel shows it as NO_FALLBACK. The size is kept
// as text, so it can be a Word size name or a number.
core::OfficialFont font(const char* name, const char* fallback, const char* size, bool bold = false) {
    return {QString::fromUtf8(name), QString::fromUtf8(fallback), QString::fromUtf8(size), bold};
}

// A record in which every field differs from the defaults.
core::OfficialConfig changed() {
    core::OfficialConfig c;
    // The values are given by position, so they depend on the order in which the structure
    // declares its fields. They must also lie within what the controls accept, or the record could
    // not come back unchanged.
    c.page = {false, 30, 25, 150, 220, 20, 26};
    c.issue_number = font("楷体", "", "小三");
    c.bracket_years = false;
    c.add_separator_line = false;
    c.title = font("黑体", "宋体", "一号");
    c.addressee = font("宋体", "仿宋", "四号");
    c.body = font("华文仿宋", "", "16");
    c.first_line_indent_chars = 2.5;
    c.level1 = font("宋体", "黑体", "小三");
    c.level2 = font("黑体", "楷体", "四号");
    // The only font here with bold set, as level 3 is the only one with a control for it.
    c.level3 = font("楷体", "仿宋", "三号", true);
    c.level4 = font("微软雅黑", "", "小四");
    c.attachment_indent_chars = 3;
    c.date_right_indent_chars = 5;
    c.imprint = font("黑体", "", "五号");
    c.page_number = {false, font("Times New Roman", "宋体", "小四"), 5.5, false};
    return c;
}

// The panel is shown at a generous size so that mouse clicks reach controls far down the page. It
// is a member and so already constructed when the constructor body runs.
struct Shown {
    Shown() {
        panel.resize(1000, 1600);
        panel.show();
    }
    OfficialSettings panel;
};

}  // namespace

TEST(OfficialSettingsPanel, FreshPanelShowsAndAppliesTheDefaults) {
    OfficialSettings panel;
    EXPECT_EQ(panel.config(), core::OfficialConfig{});
    // Before anything has been applied, the applied record is the default one, which is also what
    // cancelling returns to.
    EXPECT_EQ(panel.applied_config(), core::OfficialConfig{});
    EXPECT_EQ(panel.title.font_combo->currentText(), "方正小标宋简体");
    EXPECT_EQ(panel.title.size_combo->currentText(), "二号");
    EXPECT_EQ(panel.level1.fallback_combo->currentText(), OfficialSettings::NO_FALLBACK);
    // The lower and right margins are not fields but what is left of the A4 sheet: 297 - 37 - 225
    // = 35 mm below and 210 - 28 - 156 = 26 mm on the right.
    EXPECT_TRUE(panel.page_hint_label->text().contains("下白边 35 毫米，右白边 26 毫米"))
        << panel.page_hint_label->text().toStdString();
    EXPECT_TRUE(panel.is_valid());
}

TEST(OfficialSettingsPanel, EveryFieldOfARecordComesBack) {
    OfficialSettings panel;
    // Because every field differs from its default, one that the panel forgets to write or to read
    // shows up in the comparison.
    const core::OfficialConfig record = changed();
    panel.set_config(record);
    EXPECT_EQ(panel.config(), record);
    // A size the list holds under a number stays that number.
    EXPECT_EQ(panel.body.size_combo->currentText(), "16");
    // Back to the defaults through the same path.
    panel.set_config(core::OfficialConfig{});
    // Going back checks the other direction: switches turned off by the first record have to come
    // on again, and fallbacks have to be emptied.
    EXPECT_EQ(panel.config(), core::OfficialConfig{});
}

TEST(OfficialSettingsPanel, BoldWithoutAControlKeepsTheShownRecordsValue) {
    // Only level 3 offers bold; a record that makes another font bold keeps it.
    OfficialSettings panel;
    // Title and level 1 have no bold box, so the panel has to remember their value from the record
    // it was given; reading the controls alone would lose it.
    core::OfficialConfig record;
    record.title.bold = true;
    record.level1.bold = true;
    panel.set_config(record);
    EXPECT_EQ(panel.level1.bold_check, nullptr);
    ASSERT_NE(panel.level3.bold_check, nullptr);
    const core::OfficialConfig shown = panel.config();
    EXPECT_TRUE(shown.title.bold);
    EXPECT_TRUE(shown.level1.bold);
    // The remembered values must not spill over to the level whose bold does come from a control.
    EXPECT_FALSE(shown.level3.bold);
}

TEST(OfficialSettingsPanel, EditsWithTheControlsReachTheRecord) {
    Shown s;
    OfficialSettings& p = s.panel;
    choose(p.body.size_combo, "小三");
    // Choosing the placeholder entry must give an empty fallback in the record, not the
    // placeholder's text.
    choose(p.level2.fallback_combo, OfficialSettings::NO_FALLBACK);
    // A font that is not listed may be typed.
    p.title.font_combo->lineEdit()->setText("方正小标宋_GBK");
    type_into(p.top_margin_spin, "35");
    type_into(p.lines_spin, "23");
    type_into(p.date_right_indent_spin, "3");
    // Clicks near the left edge, on the box itself. A check box may be stretched far wider than
    // its text, and a click in the empty part, where the centre can lie, does not toggle it.
    QTest::mouseClick(p.level3.bold_check, Qt::LeftButton, {}, QPoint(8, p.level3.bold_check->height() / 2));
    QTest::mouseClick(p.bracket_years_check, Qt::LeftButton, {}, QPoint(8, p.bracket_years_check->height() / 2));

    // Built from the defaults with only the edited fields changed, so the comparison also shows
    // that no other field moved.
    core::OfficialConfig expected;
    expected.body.font_size = "小三";
    expected.level2.fallback.clear();
    expected.title.font_name = "方正小标宋_GBK";
    expected.page.top_margin_mm = 35;
    expected.page.lines_per_page = 23;
    expected.date_right_indent_chars = 3;
    expected.level3.bold = true;
    expected.bracket_years = false;
    EXPECT_EQ(p.config(), expected);
}

TEST(OfficialSettingsPanel, ApplyKeepsWhatIsShownAndCancelReturnsToIt) {
    Shown s;
    OfficialSettings& p = s.panel;
    // Counts the applied records, since cancelling and resetting must change the controls without
    // sending one.
    QSignalSpy applied(&p, &OfficialSettings::applied);

    // Cancelling before any 应用 returns to the defaults.
    choose(p.imprint.size_combo, "三号");
    type_into(p.attachment_indent_spin, "4");
    QTest::mouseClick(p.cancel_button, Qt::LeftButton);
    EXPECT_EQ(p.config(), core::OfficialConfig{});
    EXPECT_EQ(applied.count(), 0);

    // 应用 makes the shown record the one cancelling returns to.
    choose(p.imprint.size_combo, "三号");
    QTest::mouseClick(p.apply_button, Qt::LeftButton);
    // An ASSERT, because the next check reads the first recorded signal.
    ASSERT_EQ(applied.count(), 1);
    core::OfficialConfig after_apply;
    after_apply.imprint.font_size = "三号";
    // The signal carries the record itself, so a receiver need not ask the panel for it.
    EXPECT_EQ(applied.at(0).at(0).value<core::OfficialConfig>(), after_apply);
    EXPECT_EQ(p.applied_config(), after_apply);

    choose(p.title.size_combo, "小二");
    // Switching this off greys the page-number fields, so cancelling has to restore the greying as
    // well as the value.
    p.page_number_check->setChecked(false);
    QTest::mouseClick(p.cancel_button, Qt::LeftButton);
    EXPECT_EQ(p.config(), after_apply);
    EXPECT_TRUE(p.page_number.font_combo->isEnabled()) << "the restored page-number switch enables its fields";

    // 恢复默认 shows the defaults but applies nothing.
    QTest::mouseClick(p.reset_button, Qt::LeftButton);
    EXPECT_EQ(p.config(), core::OfficialConfig{});
    EXPECT_EQ(p.applied_config(), after_apply);
}

TEST(OfficialSettingsPanel, ATextBlockThatDoesNotFitOnA4IsRefused) {
    struct Case {
        const char* name;
        double top, height, left, width;
        const char* reason;
    };
    // Each row breaks one direction only. 80 + 225 = 305 mm is more than the 297 mm height of A4,
    // while 28 + 156 = 184 mm fits its width; in the second row 60 + 156 = 216 mm is more than 210
    // mm, while 37 + 225 = 262 mm fits.
    const Case cases[] = {
        {"too high", 80, 225, 28, 156, "天头与版心高度之和超过"},
        {"too wide", 37, 225, 60, 156, "订口与版心宽度之和超过"},
    };
    for (const Case& c : cases) {
        Shown s;
        OfficialSettings& p = s.panel;
        QSignalSpy applied(&p, &OfficialSettings::applied);
        p.top_margin_spin->setValue(c.top);
        p.text_height_spin->setValue(c.height);
        p.left_margin_spin->setValue(c.left);
        p.text_width_spin->setValue(c.width);
        QString why;
        // The reason is handed back through the optional pointer; calls without it just get the
        // answer.
        EXPECT_FALSE(p.is_valid(&why)) << c.name;
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.reason))) << c.name << ": " << why.toStdString();
        EXPECT_FALSE(p.apply_button->isEnabled()) << c.name;
        EXPECT_TRUE(p.page_hint_label->text().contains("版心超出 A4 纸张")) << c.name;
        // Calls apply directly, past the disabled button: the refusal must sit in the method too,
        // with no signal sent and the applied record unchanged.
        EXPECT_FALSE(p.apply()) << c.name;
        EXPECT_EQ(applied.count(), 0) << c.name;
        EXPECT_EQ(p.applied_config(), core::OfficialConfig{}) << c.name;

        // Back within the page: 应用 works again.
        p.top_margin_spin->setValue(37);
        // Height and width were ordinary in both rows, so putting the two margins back is enough
        // to make the page valid again.
        p.left_margin_spin->setValue(28);
        EXPECT_TRUE(p.apply_button->isEnabled()) << c.name;
        EXPECT_TRUE(p.apply()) << c.name;
    }
}

TEST(OfficialSettingsPanel, AnEmptyFontNameIsRefused) {
    OfficialSettings panel;
    // Blanks alone count as an empty name.
    panel.body.font_combo->setEditText("  ");
    QString why;
    EXPECT_FALSE(panel.is_valid(&why));
    EXPECT_EQ(why, "正文字体未填写");
    EXPECT_FALSE(panel.apply());
    // The status line is the reason from is_valid with "，未应用" added.
    EXPECT_EQ(panel.apply_status_label->text(), "正文字体未填写，未应用");
    EXPECT_EQ(panel.applied_config(), core::OfficialConfig{});
    panel.body.font_combo->setEditText("仿宋");
    EXPECT_TRUE(panel.apply());
    // A successful apply clears the earlier message, so no stale refusal stays on screen.
    EXPECT_EQ(panel.apply_status_label->text(), "");
    EXPECT_EQ(panel.applied_config().body.font_name, "仿宋");
}

TEST(OfficialSettingsPanel, SwitchesGreyWhatTheyTurnOff) {
    Shown s;
    OfficialSettings& p = s.panel;
    QSignalSpy changed(&p, &OfficialSettings::enabled_changed);

    // The page and page-number switches grey their own fields only.
    p.page_check->setChecked(false);
    EXPECT_FALSE(p.top_margin_spin->isEnabled());
    EXPECT_FALSE(p.chars_spin->isEnabled());
    EXPECT_TRUE(p.title.font_combo->isEnabled());
    p.page_number_check->setChecked(false);
    EXPECT_FALSE(p.page_number_gap_spin->isEnabled());
    EXPECT_FALSE(p.page_number.size_combo->isEnabled());
    EXPECT_TRUE(p.date_right_indent_spin->isEnabled());

    // The main switch greys everything but itself, and says so.
    QTest::mouseClick(p.enable_check, Qt::LeftButton, {}, QPoint(8, p.enable_check->height() / 2));
    EXPECT_FALSE(p.is_enabled());
    // A count of one also shows that the two sub-switches above did not report: the signal is for
    // the main switch alone.
    EXPECT_EQ(changed.count(), 1);
    for (QWidget* w : std::initializer_list<QWidget*>{p.title.font_combo, p.body.size_combo, p.apply_button,
                                                      p.cancel_button, p.reset_button, p.bracket_years_check})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_TRUE(p.enable_check->isEnabled());

    // Switched on from outside: the sub-switches still hold their fields off.
    p.set_enabled(true);
    EXPECT_TRUE(p.enable_check->isChecked());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(p.title.font_combo->isEnabled());
    // A page field is usable only when both the main switch and its own sub-switch are on. Turning
    // the main switch on must not simply enable everything below it.
    EXPECT_FALSE(p.top_margin_spin->isEnabled());
    EXPECT_FALSE(p.page_number_gap_spin->isEnabled());
    // The main switch is not part of the record.
    core::OfficialConfig expected;
    // Only the two sub-switches differ from the defaults, although the main switch went off and on
    // in between.
    expected.page.enabled = false;
    expected.page_number.enabled = false;
    EXPECT_EQ(p.config(), expected);
}

TEST(OfficialSettingsPanel, FontsAreAnnouncedWithWhatTheyAreFor) {
    OfficialSettings panel;
    // The accessible names are made of the role and the kind of field, so a screen reader can tell
    // the many similar boxes apart.
    EXPECT_EQ(panel.level2.font_combo->accessibleName(), "二级层次字体");
    EXPECT_EQ(panel.level2.fallback_combo->accessibleName(), "二级层次备用字体");
    EXPECT_EQ(panel.imprint.size_combo->accessibleName(), "版记字号");
}
