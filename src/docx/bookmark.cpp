/*
 * Hands out bookmark ids and names that clash with none already in a tree, and builds the elements
 * that mark a paragraph and link to it.
 */
#include "docx/bookmark.h"

#include "docx/xml.h"

#include <algorithm>

namespace docx::bookmark {

Allocator::Allocator(const xmlNode* root) {
    // Bookmarks never stand inside property elements.
    xml::walk_content(root, [&](xmlNode* e) {
        const bool start = xml::is(e, "bookmarkStart");
        if (start || xml::is(e, "bookmarkEnd")) {
            // End marks count as well as start marks, so an end without its start still blocks its
            // id; with 0 and 4 found, next_id gives 5.
            if (auto id = xml::int_attr(e, "id")) max_id_ = std::max(max_id_, *id);
            if (start)
                if (auto name = xml::attr(e, "name")) names_.insert(name->toLower());
        }
        return true;
    });
}

QString Allocator::next_name(const QString& prefix) {
    QString name;
    do {
        // Cutting the prefix at 30 leaves ten characters for the number. If "_toc1" is taken, the
        // prefix "_Toc" moves on to "_Toc2".
        name = prefix.left(30) + QString::number(++counter_);
    } while (names_.contains(name.toLower()));
    names_.insert(name.toLower());
    return name;
}

void wrap_paragraph(xmlNode* p, int id, const QString& name) {
    xmlNode* start = xml::create(p, "bookmarkStart");
    xml::set_attr(start, "id", QString::number(id));
    xml::set_attr(start, "name", name);
    if (xmlNode* ppr = xml::properties_holder(p, "pPr")) xml::insert_after(ppr, start);
    else xml::prepend_node(p, start);
    xmlNode* end = xml::append(p, "bookmarkEnd");
    xml::set_attr(end, "id", QString::number(id));
}

xmlNode* append_internal_link(xmlNode* p, const QString& anchor) {
    xmlNode* link = xml::append(p, "hyperlink");
    xml::set_attr(link, "anchor", anchor);
    xml::set_attr(link, "history", QStringLiteral("1"));
    return link;
}

}  // namespace docx::bookmark
