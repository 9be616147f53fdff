#include "core/fields.h"

#include "core/document_index.h"
#include "docx/field.h"

namespace core {

void mark_fields_for_update(docx::Document& doc, const DocumentIndex* index) {
    docx::field::update_on_open(doc);
    if (!index || !index->is_current(doc)) {
        docx::field::mark_dirty(doc.body());
        return;
    }
    // While the reading is current no field has arrived since (see xml::body_version):
    // a paragraph it found none in holds none. One that is not where the reading put
    // it is searched all the same.
    docx::field::mark_dirty_in_body(doc.body(), [index](std::size_t i, const xmlNode* p) {
        if (i >= index->size()) return true;
        const IndexedParagraph& item = (*index)[i];
        return item.field || item.paragraph.element() != p;
    });
}

}  // namespace core
