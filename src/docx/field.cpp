/*
 * Reads, edits and writes fields, both the w:fldSimple form and the form spread over begin,
 * separate and end characters with w:instrText between them. Reader takes nodes one at a time and
 * hands back an instruction once it is complete, while fields() walks a tree and lists the fields
 * with their nodes and depth. remove_format_switch works on such a listed Field. The append and
 * add functions build new fields, and the last functions ask the word processor to refresh
 * results.
 */
#include "docx/field.h"

#include "docx/document.h"
#include "docx/xml.h"

#include <QRegularExpression>

namespace docx::field {

// A missing or unknown w:fldCharType gives None, which the readers pass over as if the character
// were not there.
CharType char_type(const xmlNode* n) {
    if (!xml::is(n, "fldChar")) return CharType::None;
    const auto type = xml::attr(n, "fldCharType");
    if (!type) return CharType::None;
    if (*type == QLatin1String("begin")) return CharType::Begin;
    if (*type == QLatin1String("separate")) return CharType::Separate;
    if (*type == QLatin1String("end")) return CharType::End;
    return CharType::None;
}

bool is_structure(const xmlNode* n) { return xml::is(n, "fldChar") || xml::is(n, "instrText") || xml::is(n, "fldSimple"); }

bool contains_field(const xmlNode* root) {
    bool found = false;
    xml::walk_content(root, [&](xmlNode* e) {
        // `found` is overwritten at every node, so the walk has to end at the first hit or a later
        // node would reset it.
        found = is_structure(e);
        return !found;
    });
    return found;
}

// The name is the first word: " PAGE \* MERGEFORMAT " gives "PAGE", and a blank instruction gives
// "".
QString name(const QString& instruction) {
    static const QRegularExpression first_word(QStringLiteral("^\\s*(\\S+)"), QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = first_word.match(instruction);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool is_named(const QString& instruction, const QString& field_name) {
    const QString n = name(instruction);
    // The emptiness test keeps a blank instruction from matching an empty `field_name`.
    return !n.isEmpty() && n.compare(field_name, Qt::CaseInsensitive) == 0;
}

// Nodes must arrive in document order. The stack of open fields lives in the Reader, so a field
// may begin in one paragraph and end in another. The returned pointer leads to done_, which a
// later call overwrites; copy the text to keep it.
const QString* Reader::feed(const xmlNode* n) {
    if (xml::is(n, "fldSimple")) {
        done_ = xml::attr_or(n, "instr");
        return &done_;
    }
    if (xml::is(n, "instrText")) {
        if (open_.empty()) {
            // An instruction outside any field: as good as a field of its own.
            done_ = xml::text_content(n);
            return &done_;
        }
        // Text goes to the innermost open field, so a field nested in another's instruction does
        // not mix its text into the outer one. After the separator comes the result, where
        // instruction text no longer belongs to this field.
        if (!open_.back().separated) open_.back().instruction += xml::text_content(n);
        return nullptr;
    }
    const CharType type = char_type(n);
    if (type == CharType::Begin) {
        open_.push_back({});
        return nullptr;
    }
    if (open_.empty() || type == CharType::None) return nullptr;
    // An instruction is complete at its separator, or at its end when there was none. Begin,
    // "PAGE", separate, end therefore reports "PAGE" at the separator and null at the end, so it
    // is reported once.
    const bool completes = !open_.back().separated;
    if (completes) done_ = open_.back().instruction;
    open_.back().separated = true;
    if (type == CharType::End) open_.pop_back();
    return completes ? &done_ : nullptr;
}

std::vector<Field> fields(const xmlNode* root) {
    std::vector<Field> out;
    // Indexes rather than pointers, because push_back on `out` may move the fields already stored.
    std::vector<std::size_t> open;  // indexes into `out` of the fields begun and not ended
    // The fields that enclose a simple field: its depth, and the simple fields nested
    // in its result.
    std::vector<const xmlNode*> simple_parents;
    // Depth counts the begun fields still open plus the w:fldSimple ancestors below `root`. A
    // field inside one simple field that stands in one open field gets 1 + 1 = 2.
    auto simple_depth = [&](const xmlNode* n) {
        int d = static_cast<int>(open.size());
        for (const xmlNode* p = n->parent; p && p != root; p = p->parent)
            if (xml::is(p, "fldSimple")) ++d;
        return d;
    };
    xml::walk_content(root, [&](xmlNode* n) {
        if (xml::is(n, "fldSimple")) {
            Field f;
            f.instruction = xml::attr_or(n, "instr");
            f.simple = true;
            f.depth = simple_depth(n);
            f.begin = n;
            out.push_back(std::move(f));
        } else if (xml::is(n, "instrText")) {
            if (!open.empty() && !out[open.back()].separate) out[open.back()].instruction += xml::text_content(n);
        } else {
            switch (char_type(n)) {
            case CharType::Begin: {
                Field f;
                // Taken before the field itself is pushed on `open`, so an outermost field has
                // depth 0.
                f.depth = simple_depth(n);
                f.begin = n;
                out.push_back(std::move(f));
                open.push_back(out.size() - 1);
                break;
            }
            case CharType::Separate:
                if (!open.empty() && !out[open.back()].separate) out[open.back()].separate = n;
                break;
            case CharType::End:
                // An end without a begin is ignored. A field whose end never comes stays in the
                // list, with no end node recorded for it.
                if (!open.empty()) {
                    out[open.back()].end = n;
                    open.pop_back();
                }
                break;
            case CharType::None:
                break;
            }
        }
        return true;
    });
    return out;
}

namespace {

// One format switch of a field instruction, with the white space before it.
const QRegularExpression& format_switch() {
    // The lookahead spares the two switches that concern the look of the result: "PAGE \* roman \*
    // MERGEFORMAT" becomes "PAGE \* MERGEFORMAT".
    static const QRegularExpression re(QStringLiteral("\\s*\\\\\\*\\s*(?!MERGEFORMAT\\b|CHARFORMAT\\b)[A-Za-z0-9]+"));
    return re;
}

// The instruction text `n` without its format switches; true when it had one.
bool strip_switch(xmlNode* n) {
    const QString text = xml::text_content(n);
    QString stripped = text;
    stripped.remove(format_switch());
    if (stripped == text) return false;
    while (xmlNode* c = n->children) {
        // xmlFreeNode does not detach a node from its parent, so unlinking first is what moves
        // n->children on and ends the loop.
        xmlUnlinkNode(c);
        xmlFreeNode(c);
    }
    const QByteArray utf8 = stripped.toUtf8();
    // This call takes raw text, so an ampersand in the instruction needs no escaping. The length
    // is in UTF-8 bytes, not characters.
    xmlNodeAddContentLen(n, reinterpret_cast<const xmlChar*>(utf8.constData()), static_cast<int>(utf8.size()));
    return true;
}

}  // namespace

bool remove_format_switch(const Field& field) {
    if (!field.begin) return false;
    if (field.simple) {
        QString instruction = xml::attr_or(field.begin, "instr");
        const qsizetype before = instruction.size();
        instruction.remove(format_switch());
        // Removal can only shorten the text, so an equal size means there was no switch and the
        // attribute is left alone.
        if (instruction.size() == before) return false;
        xml::set_attr(field.begin, "instr", instruction);
        return true;
    }
    // The instruction runs follow the begin character's run among its siblings.
    const xmlNode* stop = field.separate ? field.separate : field.end;
    bool changed = false;
    // The walk starts with the begin character's own run, which covers fields held in a single
    // run, and ends after the run holding `stop`. With neither separator nor end it goes on to the
    // last sibling.
    for (xmlNode* r = field.begin->parent; r; r = r->next) {
        bool last = false;
        for (xmlNode* c : xml::element_children(r)) {
            if (c == stop) last = true;
            else if (xml::is(c, "instrText") && strip_switch(c)) changed = true;
        }
        if (last) break;
    }
    return changed;
}

// `type` must not be None, which would be written as "end".
xmlNode* append_char(xmlNode* run, CharType type) {
    const char* value = type == CharType::Begin ? "begin" : type == CharType::Separate ? "separate" : "end";
    xmlNode* c = xml::append(run, "fldChar");
    xml::set_attr(c, "fldCharType", QString::fromLatin1(value));
    return c;
}

xmlNode* append_instruction(xmlNode* run, const QString& instruction) {
    xmlNode* instr = xml::append(run, "instrText");
    xml::set_attr_ns(instr, ns::XML, "space", QStringLiteral("preserve"));
    // The instruction is padded with a blank on both sides, "PAGE" becoming " PAGE ";
    // xml:space="preserve" keeps these blanks.
    const QByteArray utf8 = (QLatin1Char(' ') + instruction + QLatin1Char(' ')).toUtf8();
    xmlNodeAddContentLen(instr, reinterpret_cast<const xmlChar*>(utf8.constData()), static_cast<int>(utf8.size()));
    return instr;
}

// The runs come back in the order begin, instruction, separator, result, end, so the shown text is
// in runs[3].
std::vector<Run> add_field(Paragraph& paragraph, const QString& instruction, const QString& shown) {
    std::vector<Run> runs;
    runs.push_back(paragraph.add_run());
    append_char(runs.back().element(), CharType::Begin);
    runs.push_back(paragraph.add_run());
    append_instruction(runs.back().element(), instruction);
    runs.push_back(paragraph.add_run());
    append_char(runs.back().element(), CharType::Separate);
    runs.push_back(paragraph.add_run(shown));
    runs.push_back(paragraph.add_run());
    append_char(runs.back().element(), CharType::End);
    return runs;
}

// Puts the whole field into one run, for callers that have a parent node but no Paragraph.
Run add_field_run(xmlNode* parent, const QString& instruction, const QString& shown) {
    xmlNode* r = xml::append(parent, "r");
    append_char(r, CharType::Begin);
    append_instruction(r, instruction);
    append_char(r, CharType::Separate);
    const QByteArray utf8 = shown.toUtf8();
    xmlNode* t = xml::append(r, "t");
    // The emptiness test must come first, as front() and back() need at least one character.
    if (!shown.isEmpty() && (shown.front().isSpace() || shown.back().isSpace()))
        xml::set_attr_ns(t, ns::XML, "space", QStringLiteral("preserve"));
    xmlNodeAddContentLen(t, reinterpret_cast<const xmlChar*>(utf8.constData()), static_cast<int>(utf8.size()));
    append_char(r, CharType::End);
    return Run(r);
}

// Sets a document-wide request to refresh fields on opening, and creates the settings part if the
// package had none.
void update_on_open(Document& doc) {
    // Inserted at its place in the settings' schema order, not simply last.
    xml::set_child_val(doc.settings(), "updateFields", QStringLiteral("true"));
}

namespace {

void mark_dirty_one(xmlNode* n) {
    // The flag belongs on the begin character; the separator and end of the same field stay
    // unchanged.
    if (char_type(n) == CharType::Begin) xml::set_attr(n, "dirty", QStringLiteral("true"));
}

}  // namespace

void mark_dirty(xmlNode* root) {
    xml::walk_content(root, [](xmlNode* n) {
        mark_dirty_one(n);
        return true;
    });
}

// The predicate gets a zero-based index that counts direct w:p children alone: for paragraph,
// table, paragraph it sees 0 and 1. Returning false skips that paragraph, while tables and other
// blocks are searched without asking. It must hold a callable, since calling an empty
// std::function throws.
void mark_dirty_in_body(xmlNode* body, const std::function<bool(std::size_t, const xmlNode*)>& may_hold_field) {
    if (!body) return;
    std::size_t paragraph = 0;
    for (xmlNode* c = body->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        // The increment is part of the call's argument, so skipped paragraphs are counted too and
        // later indexes stay right.
        if (xml::is(c, "p") && !may_hold_field(paragraph++, c)) continue;
        // What mark_dirty(body) does for this child: the child itself, then what lies
        // below it unless it holds properties only.
        mark_dirty_one(c);
        if (!xml::is_properties(c)) mark_dirty(c);
    }
}

}  // namespace docx::field
