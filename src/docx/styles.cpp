#include "docx/styles.h"

#include "docx/document.h"
#include "docx/xml.h"

#include <QHash>

namespace docx {

namespace {

// Built-in style names that word processors store in lower case and show capitalised.
const QHash<QString, QString>& builtin_names() {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        const char* const names[] = {
            "Normal", "Title", "Subtitle", "Caption", "Header", "Footer", "Quote", "List",
            "List 2", "List 3", "List Bullet", "List Bullet 2", "List Bullet 3", "List Number",
            "List Number 2", "List Number 3", "List Continue", "List Continue 2", "List Continue 3",
            "List Paragraph", "No List", "Body Text", "TOC Heading"};
        for (const char* n : names) t.insert(QString::fromLatin1(n).toLower(), QString::fromLatin1(n));
        for (int i = 1; i <= 9; ++i) t.insert(QStringLiteral("heading %1").arg(i), QStringLiteral("Heading %1").arg(i));
        return t;
    }();
    return table;
}

}  // namespace

QString Styles::ui_name(const QString& stored) {
    auto it = builtin_names().constFind(stored.toLower());
    if (it != builtin_names().constEnd() && stored == stored.toLower()) return *it;
    return stored;
}

QString Styles::stored_name(const QString& ui) {
    auto it = builtin_names().constFind(ui.toLower());
    if (it != builtin_names().constEnd() && *it == ui) {
        // Word keeps "Normal" and "Title" capitalised, the others in lower case.
        if (ui == QLatin1String("Normal") || ui == QLatin1String("Title") || ui == QLatin1String("Subtitle") ||
            ui == QLatin1String("Quote") || ui == QLatin1String("List Paragraph") || ui == QLatin1String("No List") ||
            ui == QLatin1String("Body Text") || ui == QLatin1String("TOC Heading"))
            return ui;
        return ui.toLower();
    }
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
    return xml::attr_or(style, "styleId");
}

xmlNode* Styles::default_paragraph_style() const { return doc_->default_style(QStringLiteral("paragraph")); }
xmlNode* Styles::own_rpr(const xmlNode* style) { return xml::child(style, "rPr"); }
xmlNode* Styles::own_ppr(const xmlNode* style) { return xml::child(style, "pPr"); }

}  // namespace docx
