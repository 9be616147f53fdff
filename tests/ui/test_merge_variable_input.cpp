// The merge workspace's variable line: what typing and the menu leave in the line, and
// which warnings the status line shows.
#include "ui/merge_variable_input.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The members are initialised in the order they are declared, so `box` has to come first: the
// other three are looked up inside it. It owns them, and the raw pointers are valid only as long
// as it lives.
struct Input {
    std::unique_ptr<QWidget> box{ui::make_merge_variable_input(QStringLiteral("请输入"))};
    ui::MergeProtectedVariableLine* line = box->findChild<ui::MergeProtectedVariableLine*>(QStringLiteral("mergeVariableLine"));
    QComboBox* combo = box->findChild<QComboBox*>(QStringLiteral("mergeCombo"));
    // The box is never shown in these tests, so isVisible() would be false throughout; `warning`
    // therefore asks for visibility relative to the box.
    QLabel* status = box->findChild<QLabel*>(QStringLiteral("mergeVariableStatus"));

    void pick(const QString& item) {
        const int index = combo->findText(item);
        ASSERT_GE(index, 0);
        combo->setCurrentIndex(index);
        // Changing the index from code does not send `activated`, which Qt keeps for a choice made
        // by the user, so it is emitted by hand to run the menu's action.
        emit combo->activated(index);
    }
    // The warning the user sees ("" when the label is hidden).
    QString warning() const { return status->isVisibleTo(box.get()) ? status->text() : QString(); }
};

// Each step: type text (replacing the line when `replace`), or pick a menu item.
struct Step {
    // For Backspace the step's text is not used.
    enum Kind { Type, Replace, Menu, Backspace } kind;
    QString text;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    QString line;
    QString warning;
};

TEST(MergeVariableInput, TypingAndMenuLeaveTheExpectedText) {
    // The rows with two menu picks show the joining rule. 版权所有 plus {总页数} gives "版权所有 共{总页数}页";
    // {页码} then goes in front with " / " between them, so the page number leads whatever the order
    // of the picks.
    const Case cases[] = {
        {"unknown braces are filtered", {{Step::Type, "页脚{abc}"}}, "页脚", "已过滤无效变量"},
        {"empty braces are filtered", {{Step::Type, "a{}b"}}, "ab", "已过滤无效变量"},
        {"the date variable stays", {{Step::Type, "{日期} 报告"}}, "{日期} 报告", ""},
        {"a lone brace stays", {{Step::Type, "a{b"}}, "a{b", ""},
        {"page number from the menu", {{Step::Menu, "{页码}"}}, "第{页码}页", ""},
        {"both in order make the template", {{Step::Menu, "{页码}"}, {Step::Menu, "{总页数}"}}, "第{页码}页 / 共{总页数}页", ""},
        {"both in the other order", {{Step::Menu, "{总页数}"}, {Step::Menu, "{页码}"}}, "第{页码}页 / 共{总页数}页", ""},
        {"typing into the template restores it",
         {{Step::Menu, "{页码}"}, {Step::Menu, "{总页数}"}, {Step::Type, "x"}}, "第{页码}页 / 共{总页数}页", "已过滤无效变量"},
        {"count after text", {{Step::Replace, "版权所有"}, {Step::Menu, "{总页数}"}}, "版权所有 共{总页数}页", ""},
        {"then page number goes first",
         {{Step::Replace, "版权所有"}, {Step::Menu, "{总页数}"}, {Step::Menu, "{页码}"}}, "第{页码}页 / 版权所有 共{总页数}页", ""},
        {"a variable twice from the menu", {{Step::Replace, "{页码}"}, {Step::Menu, "{页码}"}}, "{页码}", "该变量已添加"},
        {"template around hand-typed text", {{Step::Replace, "摘要 {页码}"}, {Step::Menu, "全选"}}, "摘要 第{页码}页 / 共{总页数}页", ""},
        {"template when both present",
         {{Step::Replace, "{页码}{总页数}"}, {Step::Menu, "全选"}}, "{页码}{总页数}", "所有变量已添加"},
        {"clear on an empty line", {{Step::Menu, "清除"}}, "", "当前没有内容可清除"},
        {"clear on text", {{Step::Replace, "abc"}, {Step::Menu, "清除"}}, "", ""},
        {"unprotected duplicates stay", {{Step::Replace, "{页码}{页码}"}}, "{页码}{页码}", ""},
        {"the protected fragment cannot be broken", {{Step::Menu, "{页码}"}, {Step::Backspace, ""}}, "第{页码}页", "已过滤无效变量"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new line for each case, since protection and warnings left by one case would change
        // the next.
        Input in;
        for (const Step& s : k.steps) {
            switch (s.kind) {
            case Step::Type: in.line->insert(s.text); break;  // as typed at the cursor
            // Sets plain text without protection, which is why a doubled variable stays here,
            // while picking one that is already present from the menu gives a warning.
            case Step::Replace: in.line->setText(s.text); break;
            case Step::Menu: in.pick(s.text); break;
            case Step::Backspace:
                // Puts the cursor just after 第, inside the protected fragment, so Backspace would
                // delete its first character if the line did not restore it.
                in.line->setCursorPosition(1);
                QTest::keyClick(in.line, Qt::Key_Backspace);
                break;
            }
        }
        EXPECT_EQ(in.line->text(), k.line);
        EXPECT_EQ(in.warning(), k.warning);
        // The list goes back to its prompt after each action, so the same entry can be picked
        // again.
        EXPECT_EQ(in.combo->currentText(), QStringLiteral("插入变量"));
    }
}

TEST(MergeVariableInput, TextTypedInFrontOfAProtectedFragmentStays) {
    Input in;
    in.pick(QStringLiteral("{页码}"));
    in.line->setCursorPosition(0);
    in.line->insert(QStringLiteral("第 "));
    // The typed text begins with the same character as the fragment; it must be kept as text of
    // its own and not be taken for part of the fragment.
    EXPECT_EQ(in.line->text(), QStringLiteral("第 第{页码}页"));
    EXPECT_TRUE(in.line->is_protected());
    in.pick(QStringLiteral("清除"));
    // Clearing also ends the protection, not just the text.
    EXPECT_FALSE(in.line->is_protected());
}

}  // namespace
