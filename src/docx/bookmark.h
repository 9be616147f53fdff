// Bookmarks and the links that jump to them.
//
// A bookmark is a w:bookmarkStart / w:bookmarkEnd pair with the same w:id; its
// w:name is what links (w:hyperlink w:anchor) and page references (PAGEREF) name.
// Ids and names must be unique within the document's main part.
#pragma once

#include <QSet>
#include <QString>
#include <libxml/tree.h>

namespace docx::bookmark {

// Hands out bookmark ids and names that no bookmark below `root` (read once, when
// the allocator is made) uses, nor any that the allocator gave before.
class Allocator {
public:
    explicit Allocator(const xmlNode* root);
    int next_id() { return ++max_id_; }
    // `prefix` followed by a number ("_Toc1001"); a name a word processor keeps (at
    // most 40 characters, no spaces), unique case-insensitively.
    QString next_name(const QString& prefix);

private:
    int max_id_ = -1;
    long long counter_ = 0;
    QSet<QString> names_;  // lower case
};

// Puts a bookmark around the whole content of the paragraph element `p`: the start
// right after its properties, the end as its last child.
void wrap_paragraph(xmlNode* p, int id, const QString& name);

// Appends a link to the bookmark `anchor` (w:hyperlink w:anchor, kept in the
// history) as the last child of the paragraph element `p`; returns the link, into
// which the caller puts the runs it shows.
xmlNode* append_internal_link(xmlNode* p, const QString& anchor);

}  // namespace docx::bookmark
