/*
 * Gives form inputs accessible names taken from the text around them. The layouts under a root are
 * walked from the innermost outwards, each label is paired with the inputs beside it, and name()
 * writes the text wherever an input has no name yet. Because a name once set is kept, the order of
 * the passes decides which label wins. Inputs still unnamed at the end take their placeholder or
 * tool tip.
 */
#include "ui/accessibility.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace ui {

namespace {

// Rich text yields an empty string, which name() treats as no label, so markup does not end up in
// a name. The loop removes repeated colons of both widths: "段前：:" becomes "段前".
QString label_name(const QLabel* label) {
    QString text = label->text().trimmed();
    if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(text)) return {};
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A))) text.chop(1);
    return text.trimmed();
}

// The inputs of a widget in layout order: the widget itself, or those inside it.
QList<QWidget*> inputs_in(QWidget* widget) {
    if (is_named_input(widget)) return {widget};
    QList<QWidget*> out;
    for (QWidget* child : widget->findChildren<QWidget*>())
        if (is_named_input(child)) out << child;
    return out;
}

// Nested layouts are searched recursively and a spacer yields an empty list. Null is accepted
// because a form row can lack a field.
QList<QWidget*> inputs_in(QLayoutItem* item) {
    if (!item) return {};
    if (QWidget* widget = item->widget()) return inputs_in(widget);
    QList<QWidget*> out;
    if (QLayout* layout = item->layout())
        for (int i = 0; i < layout->count(); ++i) out << inputs_in(layout->itemAt(i));
    return out;
}

// An input that has a name keeps it but still takes up a number: if the second of three is named
// already, the third gets "（3）".
void name(const QList<QWidget*>& inputs, const QString& text, QLabel* label) {
    if (inputs.isEmpty() || text.isEmpty()) return;
    if (label && !label->buddy()) label->setBuddy(inputs.first());
    const bool number_and_unit = inputs.size() == 2 && qobject_cast<QAbstractSpinBox*>(inputs[0]) &&
                                 qobject_cast<QComboBox*>(inputs[1]);
    for (int i = 0; i < inputs.size(); ++i) {
        if (!inputs[i]->accessibleName().isEmpty()) continue;
        QString name = text;
        if (i > 0) name += number_and_unit ? QStringLiteral("单位") : QStringLiteral("（%1）").arg(i + 1);
        inputs[i]->setAccessibleName(name);
    }
}

}  // namespace

bool is_named_input(const QWidget* widget) {
    if (qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
        qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget))
        return true;
    if (qobject_cast<const QLineEdit*>(widget)) {
        // The editor inside a spin box or an editable drop-down is named with its owner.
        const QWidget* parent = widget->parentWidget();
        return !(qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent));
    }
    return false;
}

// Counts the object itself and its parents, so a nested layout scores higher than the one holding
// it; null gives 0.
static int depth(const QObject* object) {
    int d = 0;
    for (; object; object = object->parent()) ++d;
    return d;
}

void name_inputs_from_labels(QWidget* root) {
    // Innermost layouts first: a row names its own input before a column title above
    // the row could claim it.
    QList<QLayout*> layouts = root->findChildren<QLayout*>();
    // The stable sort keeps layouts of equal depth in the order findChildren returned them.
    std::stable_sort(layouts.begin(), layouts.end(),
                     [](const QLayout* a, const QLayout* b) { return depth(a) > depth(b); });
    for (QLayout* layout : layouts) {
        if (auto* form = qobject_cast<QFormLayout*>(layout)) {
            for (int row = 0; row < form->rowCount(); ++row) {
                QLayoutItem* label_item = form->itemAt(row, QFormLayout::LabelRole);
                auto* label = label_item ? qobject_cast<QLabel*>(label_item->widget()) : nullptr;
                if (label) name(inputs_in(form->itemAt(row, QFormLayout::FieldRole)), label_name(label), label);
            }
            continue;
        }
        // A label names the inputs that follow it up to the next label.
        for (int i = 0; i < layout->count(); ++i) {
            auto* label = qobject_cast<QLabel*>(layout->itemAt(i)->widget());
            // A one-character word between two inputs ("至") names neither.
            if (!label || label_name(label).size() < 2) continue;
            QList<QWidget*> inputs;
            for (int j = i + 1; j < layout->count(); ++j) {
                if (qobject_cast<QLabel*>(layout->itemAt(j)->widget())) break;
                // This also collects inputs that an inner layout has already named; name() passes
                // over those.
                inputs << inputs_in(layout->itemAt(j));
            }
            name(inputs, label_name(label), label);
        }
    }
    // Inputs without a label: their hint text.
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // Runs after the label passes, so a hint cannot take the place of a label.
        if (!is_named_input(widget) || !widget->accessibleName().isEmpty()) continue;
        QString text;
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) text = edit->placeholderText();
        if (auto* edit = qobject_cast<QPlainTextEdit*>(widget); edit && text.isEmpty()) text = edit->placeholderText();
        if (text.isEmpty()) text = widget->toolTip();
        if (!text.isEmpty()) widget->setAccessibleName(text);
    }
}

}  // namespace ui
