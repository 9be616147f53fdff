/*
 * Provides a one-line text field that accepts only known page and date variables, together with a
 * drop-down that inserts them and a status line below. Typing goes through textChanged into
 * _normalize_text, which strips unknown tokens and repairs damaged page fragments. Menu choices go
 * through insert_merge_variable, which calls the field and reports the outcome. Two flags steer
 * this: _normalizing keeps the field's own writes from being normalised again, and
 * _protected_enabled, set by the insert methods, turns the repair on until both page variables are
 * gone.
 */
#include "ui/merge_variable_input.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>

namespace ui {

namespace {

const QString PAGE = QStringLiteral("{页码}");
const QString PAGES = QStringLiteral("{总页数}");
const QString DATE = QStringLiteral("{日期}");
// Each fragment contains its own variable, so a line rebuilt from it still passes the contains
// checks that keep protection on.
const QString PAGE_FRAGMENT = QStringLiteral("第{页码}页");
const QString PAGES_FRAGMENT = QStringLiteral("共{总页数}页");

// Needs a closing brace, so a half-typed "{页" is left alone, and excludes inner braces, so in
// "{a{页码}" only "{页码}" matches.
const QRegularExpression& variable_re() {
    static const QRegularExpression re(QStringLiteral("\\{[^{}]*\\}"));
    return re;
}

// Removes every brace pair that is not a known variable.
QString filter_unknown(const QString& text) {
    QString out;
    qsizetype at = 0;
    // `at` marks the end of the previous match, and the text between matches is copied as it is:
    // "a{x}b{页码}" gives "a", drops "{x}", then adds "b" and "{页码}".
    auto it = variable_re().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        if (m.captured() == PAGE || m.captured() == PAGES || m.captured() == DATE) out += m.captured();
        at = m.capturedEnd();
    }
    return out + text.mid(at);
}

// Keeps the first occurrence of `what`, deletes the later ones.
QString keep_first(const QString& text, const QString& what) {
    // For example, "第{页码}页{页码}" becomes "第{页码}页".
    const qsizetype first = text.indexOf(what);
    if (first < 0) return text;
    QString rest = text.mid(first + what.size());
    rest.remove(what);
    return text.left(first + what.size()) + rest;
}

// Qt does not re-evaluate style sheet rules that select on a dynamic property when it changes;
// unpolish and polish force that, so this has to follow each change of "status".
void repolish(QWidget* w) {
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

}  // namespace

// insert_merge_variable compares these texts, so a renamed entry has to be changed there too. The
// first entry is the prompt, to which the menu returns after each choice.
const QStringList& MERGE_VARIABLES() {
    static const QStringList v{QStringLiteral("插入变量"), PAGE, PAGES, QStringLiteral("全选"), QStringLiteral("清除")};
    return v;
}

const QList<QPair<QString, QString>>& MERGE_VARIABLE_LABELS() {
    static const QList<QPair<QString, QString>> v{{PAGE, QStringLiteral("页码")}, {PAGES, QStringLiteral("总页数")}};
    return v;
}

MergeProtectedVariableLine::MergeProtectedVariableLine(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!_normalizing) _normalize_text();
    });
}

// setText emits textChanged before it returns, so raising the flag around the call is enough to
// keep the handler out.
void MergeProtectedVariableLine::_set_text_quietly(const QString& text) {
    _normalizing = true;
    setText(text);
    _normalizing = false;
}

void MergeProtectedVariableLine::_normalize_text() {
    const QString original = text();
    QString result = filter_unknown(original);
    if (_protected_enabled) {
        // Duplicates go first, so the checks below deal with at most one of each variable.
        result = keep_first(keep_first(result, PAGE), PAGES);
        const bool page = result.contains(PAGE), pages = result.contains(PAGES);
        // With both variables present the whole line becomes the template. With one, the line is
        // replaced only when its fragment is broken: "第{页码}" after a deleted "页" turns back into
        // "第{页码}页".
        if (page && pages) result = MERGE_VARIABLE_TEMPLATE;
        else if (page && !result.contains(PAGE_FRAGMENT)) result = PAGE_FRAGMENT;
        else if (pages && !result.contains(PAGES_FRAGMENT)) result = PAGES_FRAGMENT;
    }
    // Damaging a token itself, as in "{页码", makes it vanish from these checks. Once neither
    // variable is left the repair stops, so the user can delete the remainder freely.
    if (!result.contains(PAGE) && !result.contains(PAGES)) _protected_enabled = false;
    if (result != original) {
        // Taken before the text is replaced, because setText moves the cursor to the end, and
        // capped because the result may be shorter.
        const int cursor = std::min<int>(cursorPosition(), static_cast<int>(result.size()));
        _set_text_quietly(result);
        setCursorPosition(cursor);
        _set_status(QStringLiteral("已过滤无效变量"), QStringLiteral("warning"));
    } else if (!_protected_enabled) {
        // Reached only when the text needed no change; while protection is on, the status is left
        // as it was.
        _set_status(QString(), QStringLiteral("success"));
    }
}

bool MergeProtectedVariableLine::insert_variable(const QString& variable) {
    if (variable != PAGE && variable != PAGES) return false;
    const QString t = text().trimmed();
    if (t.contains(variable)) return false;
    QString result;
    if (variable == PAGE) {
        // The page number belongs in front of the total, so an existing " / " is removed before a
        // new one is written: "共{总页数}页" becomes "第{页码}页 / 共{总页数}页". Other text stays in front:
        // "标题" becomes "标题 第{页码}页".
        if (t.isEmpty()) result = PAGE_FRAGMENT;
        else if (t.contains(PAGES)) result = PAGE_FRAGMENT + QStringLiteral(" / ") + QString(t).remove(QStringLiteral(" / ")).trimmed();
        else result = t + QLatin1Char(' ') + PAGE_FRAGMENT;
    } else {
        if (t.isEmpty()) result = PAGES_FRAGMENT;
        else if (t.contains(PAGE))
            result = t.contains(QStringLiteral(" / ")) ? t + QLatin1Char(' ') + PAGES_FRAGMENT
                                                      : t + QStringLiteral(" / ") + PAGES_FRAGMENT;
        else result = t + QLatin1Char(' ') + PAGES_FRAGMENT;
    }
    // Written without normalising, which under protection would reduce a line holding both
    // variables to the bare template.
    _set_text_quietly(result);
    setCursorPosition(static_cast<int>(result.size()));
    _protected_enabled = true;
    return true;
}

bool MergeProtectedVariableLine::insert_standard_template() {
    if (text().contains(PAGE) && text().contains(PAGES)) return false;
    QString rest = text();
    // Takes out every token in braces, the date included, so "标题 {日期}" ends up as "标题", a space
    // and the template.
    rest.remove(variable_re());
    rest = rest.trimmed();
    const QString result = rest.isEmpty() ? MERGE_VARIABLE_TEMPLATE : rest + QLatin1Char(' ') + MERGE_VARIABLE_TEMPLATE;
    _set_text_quietly(result);
    setCursorPosition(static_cast<int>(result.size()));
    _protected_enabled = true;
    return true;
}

void MergeProtectedVariableLine::clear_all() {
    _set_text_quietly(QString());
    // Reset by hand, because the quiet write above skips _normalize_text, which otherwise ends
    // protection.
    _protected_enabled = false;
}

void MergeProtectedVariableLine::_set_status(const QString& message, const QString& status) {
    setProperty("status", status);
    repolish(this);
    // The label is attached by make_merge_variable_input; a field created on its own only carries
    // the property.
    if (_status_label) {
        _status_label->setText(message);
        _status_label->setProperty("status", status);
        repolish(_status_label);
        _status_label->setVisible(!message.isEmpty());
    }
}

void set_merge_variable_line_status(MergeProtectedVariableLine* line, const QString& message, const QString& status) {
    line->setProperty("status", status);
    repolish(line);
    if (QLabel* label = line->_status_label) {
        label->setText(message);
        label->setProperty("status", status);
        repolish(label);
        // Stricter than the field's own _set_status: the label shows for warnings only, so a
        // success message would stay hidden.
        label->setVisible(!message.isEmpty() && status == QLatin1String("warning"));
    }
}

// The rule selects by object name, so the name has to be set before this call. The earlier sheet
// is kept in front of it.
void set_merge_combo_width(QComboBox* combo, int width) {
    combo->setFixedWidth(width);
    combo->setStyleSheet(combo->styleSheet() +
                         QStringLiteral("\nQComboBox#%1 { min-width: %2px; max-width: %2px; }")
                             .arg(combo->objectName())
                             .arg(width));
}

void insert_merge_variable(MergeProtectedVariableLine* line, QComboBox* combo, int index) {
    const QString item = combo->itemText(index);
    auto report = [&](bool worked, const QString& warning) {
        set_merge_variable_line_status(line, worked ? QString() : warning,
                                       worked ? QStringLiteral("success") : QStringLiteral("warning"));
    };
    if (item == PAGE || item == PAGES) {
        report(line->insert_variable(item), QStringLiteral("该变量已添加"));
    } else if (item == QStringLiteral("全选")) {
        report(line->insert_standard_template(), QStringLiteral("所有变量已添加"));
    } else if (item == QStringLiteral("清除")) {
        // Remembered before clearing, since afterwards the text is empty either way and the report
        // could not tell the cases apart.
        const bool had = !line->text().isEmpty();
        if (had) line->clear_all();
        report(had, QStringLiteral("当前没有内容可清除"));
    }
    // Back to the prompt, so the same entry can be picked again. A change made in code does not
    // emit activated, so this does not call the function again.
    combo->setCurrentIndex(0);
}

QWidget* make_merge_variable_input(const QString& placeholder, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("mergeVariableInput"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    auto* line = new MergeProtectedVariableLine(box);
    line->setObjectName(QStringLiteral("mergeVariableLine"));
    line->setPlaceholderText(placeholder);
    // The line shares its row with the menu inside a settings panel of a small window:
    // it stretches, but never forces the panel wider than the tab.
    line->setStyleSheet(QStringLiteral("QLineEdit#mergeVariableLine { min-width: 100px; }"));
    line->setMinimumWidth(100);
    line->setToolTip(placeholder);
    auto* combo = new QComboBox(box);
    combo->setObjectName(QStringLiteral("mergeCombo"));
    combo->addItems(MERGE_VARIABLES());
    set_merge_combo_width(combo, 128);
    row->addWidget(line, 1);
    row->addWidget(combo);
    layout->addLayout(row);
    auto* status = new QLabel(box);
    status->setObjectName(QStringLiteral("mergeVariableStatus"));
    status->setStyleSheet(QStringLiteral(
        "QLabel#mergeVariableStatus { font-size: 12px; color: #64748b; padding-left: 4px; }"
        "QLabel#mergeVariableStatus[status=\"warning\"] { color: #b45309; }"
        "QLabel#mergeVariableStatus[status=\"success\"] { color: #2563eb; }"));
    status->hide();
    line->_status_label = status;
    layout->addWidget(status);
    // The field is the context object, so the connection ends with it. activated fires on a user's
    // choice only, even when the index stays the same.
    QObject::connect(combo, &QComboBox::activated, line, [line, combo](int index) { insert_merge_variable(line, combo, index); });
    return box;
}

}  // namespace ui
