#include "docx/styles.h"

#include "docx/document.h"
#include "docx/xml.h"

#include <QHash>

namespace docx {

namespace {

// Built-in style names, keyed by their lower-case form, with the form shown. Word
// writes the first group in lower case ("heading 1", "caption") and the others as
// shown; other writers sometimes put the second group in lower case as well.
struct BuiltIn {
    QString shown;
    bool stored_lower;
};

const QHash<QString, BuiltIn>& builtin_names() {
    static const QHash<QString, BuiltIn> table = [] {
        QHash<QString, BuiltIn> t;
        for (const char* n : {"Caption", "Header", "Footer"})
            t.insert(QString::fromLatin1(n).toLower(), {QString::fromLatin1(n), true});
        for (int i = 1; i <= 9; ++i) t.insert(QStringLiteral("heading %1").arg(i), {QStringLiteral("Heading %1").arg(i), true});
        const char* const as_shown[] = {
            "Normal", "Title", "Subtitle", "Quote", "List", "List 2", "List 3", "List Bullet", "List Bullet 2",
            "List Bullet 3", "List Number", "List Number 2", "List Number 3", "List Continue", "List Continue 2",
            "List Continue 3", "List Paragraph", "No List", "Body Text", "TOC Heading"};
        for (const char* n : as_shown) t.insert(QString::fromLatin1(n).toLower(), {QString::fromLatin1(n), false});
        return t;
    }();
    return table;
}

}  // namespace

QString Styles::ui_name(const QString& stored) {
    // Only the all-lower-case form is capitalised; any other spelling is the writer's own.
    if (stored != stored.toLower()) return stored;
    auto it = builtin_names().constFind(stored);
    return it == builtin_names().constEnd() ? stored : it->shown;
}

QString Styles::stored_name(const QString& ui) {
    auto it = builtin_names().constFind(ui.toLower());
    if (it != builtin_names().constEnd() && it->shown == ui && it->stored_lower) return ui.toLower();
    return ui;
}

xmlNode* Styles::element() const { return doc_->styles_element(); }
xmlNode* Styles::by_id(const QString& id) const { return doc_->style_by_id(id); }
xmlNode* Styles::by_name(const QString& name, const QString& type) const { return doc_->style_by_name(name, type); }

std::optional<QString> Styles::id_of(const QString& name, const QString& type) const {
    xmlNode* s = by_name(name, type);
    if (!s) return std::nullopt;
    return xml::attr(s, "styleId");
}

QString Styles::name_of(const xmlNode* style) {
    if (auto name = xml::child_val(style, "name")) return ui_name(*name);
    return {};  // a style without a name reads as none, never as its id
}

xmlNode* Styles::default_paragraph_style() const { return doc_->default_style(QStringLiteral("paragraph")); }
xmlNode* Styles::own_rpr(const xmlNode* style) { return xml::child(style, "rPr"); }
xmlNode* Styles::own_ppr(const xmlNode* style) { return xml::child(style, "pPr"); }

}  // namespace docx
