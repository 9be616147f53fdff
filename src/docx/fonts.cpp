/*
 * Adds one w:font entry that gives a substitute name, in the first usable font table reached from
 * the main part's relationships, and reports false when nothing was added.
 */
#include "docx/fonts.h"

#include "docx/document.h"
#include "docx/package.h"
#include "docx/xml.h"

namespace docx {

bool name_font_alternative(Document& doc, const QString& font, const QString& alternative) {
    if (font.isEmpty() || alternative.isEmpty() || font == alternative) return false;
    Package& pkg = doc.package();
    for (const Relationship& r : pkg.relationships_of_type(doc.main_part(), QString::fromLatin1(reltype::FONT_TABLE))) {
        if (r.external) continue;
        const QString part = pkg.resolve_target(doc.main_part(), r.target);
        if (part.isEmpty() || !pkg.has_part(part)) continue;
        xmlDoc* table = pkg.xml(part);
        xmlNode* root = table ? xmlDocGetRootElement(table) : nullptr;
        if (!root || !xml::is(root, "fonts")) continue;
        // Names match by exact letters and case. A match ends the whole call, so no later font
        // table is tried either.
        for (xmlNode* f : xml::children(root, "font"))
            if (xml::attr_or(f, "name") == font) return false;
        xmlNode* entry = xml::append(root, "font");
        xml::set_attr(entry, "name", font);
        // The children are simply appended, so the order of these calls is the order the schema
        // wants inside w:font: altName, charset, family, pitch.
        xml::set_attr(xml::append(entry, "altName"), "val", alternative);
        // Chinese (GB 2312) character set: the face is looked for among Chinese fonts.
        xml::set_attr(xml::append(entry, "charset"), "val", QStringLiteral("86"));
        xml::set_attr(xml::append(entry, "family"), "val", QStringLiteral("auto"));
        xml::set_attr(xml::append(entry, "pitch"), "val", QStringLiteral("variable"));
        return true;
    }
    return false;
}

}  // namespace docx
