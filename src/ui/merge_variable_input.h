// The variable line of the merge workspace: a one-line input for header and footer
// texts that knows the variables {页码} (page number), {总页数} (page count) and
// {日期} (date), with a menu that inserts them and a status line below it.
//
// Anything else in braces is removed as it is typed. Once a variable was inserted
// from the menu, the line protects the wording "第{页码}页" and "共{总页数}页" around it.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;

namespace ui {

// The menu items, in order.
const QStringList& MERGE_VARIABLES();
// The variables the line keeps, with their display names.
const QList<QPair<QString, QString>>& MERGE_VARIABLE_LABELS();
inline const QString MERGE_VARIABLE_TEMPLATE = QStringLiteral("第{页码}页 / 共{总页数}页");

class MergeProtectedVariableLine : public QLineEdit {
    Q_OBJECT
public:
    explicit MergeProtectedVariableLine(QWidget* parent = nullptr);

    // Inserts "{页码}" or "{总页数}" with its wording; false if it is not one of them or
    // the text already holds it.
    bool insert_variable(const QString& variable);
    // Puts the standard template into the line; false if both variables are present.
    bool insert_standard_template();
    // Empties the line and ends protection.
    void clear_all();
    void _set_status(const QString& message, const QString& status);
    bool is_protected() const { return _protected_enabled; }

    bool _normalizing = false;
    bool _protected_enabled = false;
    QLabel* _status_label = nullptr;

private:
    void _normalize_text();
    void _set_text_quietly(const QString& text);
};

// The compound input: the line ("mergeVariableLine") with its menu ("mergeCombo") in a
// row, and the status label ("mergeVariableStatus") below, in a widget named
// "mergeVariableInput".
QWidget* make_merge_variable_input(const QString& placeholder, QWidget* parent = nullptr);
// What the menu does with the item at `index` (connected to the combo's activated signal).
void insert_merge_variable(MergeProtectedVariableLine* line, QComboBox* combo, int index);
// Status of a line and its label; the label shows only warnings.
void set_merge_variable_line_status(MergeProtectedVariableLine* line, const QString& message, const QString& status);
// Fixes a combo's width, in its geometry and in its stylesheet.
void set_merge_combo_width(QComboBox* combo, int width);

}  // namespace ui
