// Fields: building, reading and marking them for update.
//
// A complex field is a run sequence  begin · instruction · separate · result · end
// (w:fldChar / w:instrText), which may span runs and paragraphs and may nest; a simple
// field is one w:fldSimple element whose w:instr holds the instruction and whose runs
// hold the result. Every engine builds and recognises fields through this file.
#pragma once

#include "docx/paragraph.h"
#include "docx/run.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <libxml/tree.h>
#include <vector>

namespace docx {
class Document;
}

namespace docx::field {

// ---- field characters -----------------------------------------------------------

enum class CharType { None, Begin, Separate, End };

// The w:fldCharType of a w:fldChar element; None for any other node and for an
// unknown type.
CharType char_type(const xmlNode* n);
inline bool is_char(const xmlNode* n, CharType type) { return type != CharType::None && char_type(n) == type; }
// True for the elements that make up field structure: w:fldChar, w:instrText and
// w:fldSimple.
bool is_structure(const xmlNode* n);
// True when a field (any of the elements above) occurs below `root`; property
// elements are not searched.
bool contains_field(const xmlNode* root);

// ---- instructions ---------------------------------------------------------------

// The field's name: the first word of its instruction, as written ("PAGE", "TOC", …);
// "" for a blank instruction.
QString name(const QString& instruction);
// True when the instruction's first word is `field_name`, in any letter case.
bool is_named(const QString& instruction, const QString& field_name);

// ---- reading --------------------------------------------------------------------

// One field found below a container, in the order the fields begin.
struct Field {
    // The instruction with its pieces joined (the w:instrText of every run up to the
    // separator, or w:fldSimple's w:instr), as written, spaces kept.
    QString instruction;
    bool simple = false;
    // 0 for a field that no other field encloses, 1 inside one other field, …
    int depth = 0;
    // The w:fldChar elements (null when absent: a field begun or ended outside the
    // container, or a field with no result); for a simple field, `begin` is the
    // w:fldSimple element and the others are null.
    xmlNode* begin = nullptr;
    xmlNode* separate = nullptr;
    xmlNode* end = nullptr;
};

// Every field below `root` (property elements not searched), in the order they
// begin. A field-character element out of turn (a separator or end with no field
// open, as when the field began in an earlier paragraph) is skipped; a field still
// open at the end of `root` is returned with `end` null.
std::vector<Field> fields(const xmlNode* root);

// Reads fields from elements given one at a time in document order: for callers that
// already walk the content for other reasons. `feed` returns the instruction of a
// field whose instruction became complete with this element (its separator or end,
// or a w:fldSimple), else nullptr.
class Reader {
public:
    const QString* feed(const xmlNode* n);
    // Fields open at this point (begun and not ended).
    int depth() const { return static_cast<int>(open_.size()); }
    // True between a field's begin and its separator (or end): the text read then is
    // instruction, not result.
    bool in_instruction() const { return !open_.empty() && !open_.back().separated; }

private:
    struct Open {
        QString instruction;
        bool separated = false;
    };
    std::vector<Open> open_;
    QString done_;
};

// ---- changing -------------------------------------------------------------------

// Takes the format switch ("\* ROMAN", "\* Arabic", "\* alphabetic", …) out of the
// field's instruction, so that the number shows in the format its section gives;
// "\* MERGEFORMAT" and "\* CHARFORMAT" stay. The instruction pieces of a complex
// field are read from the runs between its begin and its separator (or end). Returns
// true when a switch went.
bool remove_format_switch(const Field& field);

// ---- building -------------------------------------------------------------------

// Appends a w:fldChar of `type` to the run element `run`.
xmlNode* append_char(xmlNode* run, CharType type);
// Appends a w:instrText holding " instruction " (spaces kept) to the run element `run`.
xmlNode* append_instruction(xmlNode* run, const QString& instruction);
// Appends a complex field to the paragraph, one run per piece: begin, instruction,
// separate, a run showing `shown` (Paragraph::add_run), end. Returns the runs in that
// order, so that callers can format them.
std::vector<Run> add_field(Paragraph& paragraph, const QString& instruction, const QString& shown);
// Appends a complex field held in a single run (begin, instruction, separate, the
// text `shown`, end) as the last child of `parent` (a paragraph or a hyperlink).
Run add_field_run(xmlNode* parent, const QString& instruction, const QString& shown);

// ---- update on open -------------------------------------------------------------

// Asks the word processor to update every field when it opens the document
// (w:updateFields in the settings part, which is created when absent).
void update_on_open(Document& doc);
// Marks every complex field begun below `root` as stale (w:dirty on its begin
// character), so that a word processor recalculates it.
void mark_dirty(xmlNode* root);
// The same for the body `body`, passing over each top-level paragraph (w:p child of
// `body`) for which `may_hold_field(i, p)` is false, `i` being its position among those
// paragraphs (0-based, in document order): a caller that knows which paragraphs hold
// no field spares the walk through them. Every other child of `body` (tables, content
// controls, …) is searched as mark_dirty searches it.
void mark_dirty_in_body(xmlNode* body, const std::function<bool(std::size_t, const xmlNode*)>& may_hold_field);

}  // namespace docx::field
