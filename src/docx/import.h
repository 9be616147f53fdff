// Importing content from one document into another.
//
// Body content copied from a source document keeps its meaning in the target only if
// everything it refers to comes along: pictures and other media, hyperlink targets,
// charts and embedded objects (with their own relationships), headers and footers of
// copied section breaks, footnotes, endnotes, comments, list definitions and styles.
// An Importer brings them over under ids that are free in the target, so nothing in
// the result dangles or points at the target's own parts:
//   - parts are copied with their relationships; media with identical bytes are
//     stored once; a part name already taken gets a new one; content types follow;
//   - footnotes, endnotes and comments get new ids;
//   - list definitions (abstract and concrete) are copied under new ids, so a list
//     continues within its source document and restarts in the next one;
//   - a style the target lacks is copied with its basedOn/link/next chain; a style
//     the target already defines (same id) keeps the target's definition, unless the
//     source's look is kept (AppendOptions::keep_styles);
//   - bookmark ids and names and drawing object ids (wp:docPr) are made unique.
#pragma once

#include "docx/document.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <libxml/tree.h>
#include <memory>

namespace docx {

struct AppendOptions {
    // Header and footer references inside copied section breaks: imported (true) or
    // dropped (false; the sections then use the headers and footers before them).
    bool section_headers_footers = false;
    // Also copy the source body's final w:sectPr (see Appended::final_sectpr).
    bool final_sectpr = false;
    // Keep the source's look: a style the target defines differently (by id, or by
    // name under another id), or that differing document defaults would change, comes
    // in under a new id and name ("标题 1 (2)"), with the styles based on it; paragraphs
    // and tables without a style get the source's default one when it is not the
    // target's. Off: a style the target defines keeps the target's definition.
    bool keep_styles = false;
};

struct Appended {
    xmlNode* first = nullptr;         // the first element added (null when none)
    xmlNode* last = nullptr;          // the last element added
    xmlNode* final_sectpr = nullptr;  // an unlinked copy of the source's final w:sectPr,
                                      // owned by the target's main tree (with options)
};

class Importer {
public:
    explicit Importer(Document& target);
    ~Importer();
    Importer(const Importer&) = delete;
    Importer& operator=(const Importer&) = delete;

    // Copies every child of the source body (except its final w:sectPr) in order in
    // front of `before` (a child of the target body; null: in front of the target's
    // final w:sectPr, or at the end), bringing along what it refers to.
    Appended append_body(Document& source, const AppendOptions& options = {}, xmlNode* before = nullptr);

    // Imports one part of `source` (and the parts it relates to) into the target,
    // returns its name there. A media part whose bytes the target already holds is not
    // copied again: the existing part's name is returned.
    QString import_part(Document& source, const QString& part);

    struct State;

private:
    Document& target_;
    std::unique_ptr<State> s_;
};

}  // namespace docx
