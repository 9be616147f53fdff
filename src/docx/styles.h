// The styles part: styles by name and id, the default paragraph style.
#pragma once

#include <QString>
#include <libxml/tree.h>
#include <optional>

namespace docx {

class Document;

class Styles {
public:
    explicit Styles(const Document* doc) : doc_(doc) {}

    // The root w:styles element, or null when the package has no styles part.
    xmlNode* element() const;

    // A style's name as the library reads it: built-in names capitalised
    // ("heading 1" → "Heading 1", "caption" → "Caption"), others as stored.
    static QString ui_name(const QString& stored_name);
    // The stored form of a name (inverse of ui_name: "Heading 1" → "heading 1").
    static QString stored_name(const QString& ui_name);

    // The w:style element with this w:styleId (any type), or null.
    xmlNode* by_id(const QString& id) const;
    // The w:style element of `type` ("paragraph", "character", "table", "numbering")
    // whose name (in either form) is `name`, or null.
    xmlNode* by_name(const QString& name, const QString& type = QStringLiteral("paragraph")) const;
    bool has_paragraph_style(const QString& name) const { return by_name(name) != nullptr; }
    // The id of the paragraph style named `name`, or nullopt.
    std::optional<QString> id_of(const QString& name, const QString& type = QStringLiteral("paragraph")) const;
    // The name (ui form) of a style element; "" when it has none.
    static QString name_of(const xmlNode* style);

    // The default paragraph style (w:default="1"), or null.
    xmlNode* default_paragraph_style() const;
    // The run properties written on the style itself (w:style/w:rPr), or null.
    static xmlNode* own_rpr(const xmlNode* style);
    static xmlNode* own_ppr(const xmlNode* style);

private:
    const Document* doc_;
};

}  // namespace docx
