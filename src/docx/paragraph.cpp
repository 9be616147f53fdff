/*
 * Reads and edits the properties, text and runs of a paragraph element directly in the libxml2
 * tree, so a change is there for the next read. Style, alignment, spacing, outline and numbering
 * are read through shown_ppr(), while indents, removals and the section break go through
 * ppr_if_any(), which creates nothing. Writes go through ppr() or a ParagraphWriter, and either
 * may create w:pPr. A ParagraphWriter keeps the nodes it has found, so it suits a short burst of
 * writes. Where the paragraph itself says nothing, the effective outline and numbering queries
 * follow the style's basedOn chain through the document, and need one to do so.
 */
#include "docx/paragraph.h"

#include "docx/run_content.h"

#include "docx/document.h"
#include "docx/errors.h"
#include "docx/units.h"
#include "docx/xml.h"

#include <algorithm>
#include <cmath>

namespace docx {

QString Paragraph::text() const {
    if (!p_) return {};
    // The text of every run is gathered as UTF-8 and decoded once, in a buffer each
    // thread keeps: paragraph after paragraph, it has room already.
    static thread_local std::string utf8;
    // The buffer still holds the previous paragraph's bytes. clear() drops them but keeps the
    // capacity, which is the point of reusing it.
    utf8.clear();
    // Runs are taken at two depths only: children of the paragraph and children of a hyperlink. A
    // run wrapped in some other element adds nothing.
    for (xmlNode* c = p_->children; c; c = c->next) {
        if (xml::is(c, "r")) {
            Run(c).append_text_utf8(utf8);
        } else if (xml::is(c, "hyperlink")) {
            for (xmlNode* r = c->children; r; r = r->next)
                if (xml::is(r, "r")) Run(r).append_text_utf8(utf8);
        }
    }
    // Decoding has to come before the swap below, which empties the buffer once its capacity is
    // above 1 MiB (1 << 20 bytes).
    QString text = xml::decode(utf8);
    // One giant paragraph should not keep its buffer for the rest of the thread.
    if (utf8.capacity() > (std::size_t{1} << 20)) std::string().swap(utf8);
    return text;
}

// An empty paragraph still gets its empty string, so texts[i] belongs to paragraphs[i].
std::vector<QString> texts_of(const std::vector<Paragraph>& paragraphs) {
    std::vector<QString> texts;
    texts.reserve(paragraphs.size());
    for (const Paragraph& p : paragraphs) texts.push_back(p.text());
    return texts;
}

std::vector<Run> Paragraph::runs() const {
    std::vector<Run> out;
    for (xmlNode* c = p_ ? p_->children : nullptr; c; c = c->next)
        if (xml::is(c, "r")) out.emplace_back(c);
    return out;
}

Run Paragraph::add_run(const QString& text) {
    // With empty text the run is still created and returned, so a caller can format or fill it
    // later.
    Run run(xml::append(p_, "r"));
    if (!text.isEmpty()) run.set_text(text);
    return run;
}

void Paragraph::remove_run(Run run) {
    // A run inside a hyperlink has the hyperlink as its parent, not the paragraph, so it is left
    // alone, as is a run of another paragraph.
    if (run.element() && run.element()->parent == p_) xml::remove(run.element());
}

// May create w:pPr, so code that only looks or removes uses ppr_if_any() instead and leaves no
// empty element behind.
xmlNode* Paragraph::ppr() { return xml::properties_for_writing(p_, "pPr"); }
xmlNode* Paragraph::ppr_if_any() const { return xml::child(p_, "pPr"); }
const xmlNode* Paragraph::shown_ppr() const { return xml::properties_for_reading(p_, "pPr"); }

std::optional<QString> Paragraph::style_id() const { return xml::child_val(shown_ppr(), "pStyle"); }

QString Paragraph::style_name() const {
    if (!doc_) return {};
    // A missing style id is passed on as nullopt, which lets the document answer with its default
    // paragraph style.
    return doc_->paragraph_style_name(style_id());
}

void Paragraph::set_style(const QString& name) {
    // A paragraph without a document ends in the same exception as an unknown name. The throw
    // comes before the first write, so the paragraph is unchanged then.
    xmlNode* style = doc_ ? doc_->style_by_name(name, QStringLiteral("paragraph")) : nullptr;
    if (!style)
        throw StyleNotFoundError(QStringLiteral("文档中没有名为“%1”的段落样式").arg(name));
    // The default paragraph style is written by leaving w:pStyle out.
    if (style == doc_->default_style(QStringLiteral("paragraph"))) {
        if (xmlNode* p = ppr_if_any()) xml::remove_children(p, "pStyle");
        return;
    }
    // w:pStyle refers to a style by its id, which may differ from its name: a style named "heading
    // 1" can have the id "1".
    xml::set_child_val(ppr(), "pStyle", xml::attr_or(style, "styleId"));
}

std::optional<QString> Paragraph::alignment() const { return xml::child_val(shown_ppr(), "jc"); }

void Paragraph::set_alignment(const std::optional<QString>& jc) {
    if (jc) {
        // Kept in a local because the string_view passed on only borrows these bytes.
        const QByteArray utf8 = jc->toUtf8();
        ParagraphWriter(*this).set_alignment(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    } else if (xmlNode* p = ppr_if_any()) {
        xml::remove_children(p, "jc");
    }
}

namespace {

// Gives nullopt when the attribute is not there, which differs from a written 0. A twip is a
// twentieth of a point, so 240 reads as 12 pt.
std::optional<double> spacing_pt(const xmlNode* ppr, const char* local) {
    auto v = xml::int_attr(xml::child(ppr, "spacing"), local);
    if (!v) return std::nullopt;
    return units::twips_to_pt(*v);
}

}  // namespace

std::optional<double> Paragraph::space_before_pt() const { return spacing_pt(shown_ppr(), "before"); }
std::optional<double> Paragraph::space_after_pt() const { return spacing_pt(shown_ppr(), "after"); }

void Paragraph::set_space_before_pt(double pt) { ParagraphWriter(*this).set_space_before_twips(units::pt_to_twips(pt)); }

void Paragraph::set_space_after_pt(double pt) { ParagraphWriter(*this).set_space_after_twips(units::pt_to_twips(pt)); }

std::optional<double> Paragraph::line_spacing_multiple() const {
    xmlNode* s = xml::child(shown_ppr(), "spacing");
    auto line = xml::int_attr(s, "line");
    if (!line) return std::nullopt;
    const QString rule = xml::attr_or(s, "lineRule", QStringLiteral("auto"));
    // Under another rule w:line is a length in twips rather than a share of a line, so it has no
    // multiple. Under "auto", 480 / 240 gives 2.
    if (rule != QLatin1String("auto")) return std::nullopt;
    return *line / units::LINE_UNITS;
}

void Paragraph::set_line_spacing_multiple(double multiple) { ParagraphWriter(*this).set_line_spacing_multiple(multiple); }

void Paragraph::set_line_spacing_pt(double pt, bool at_least) {
    // w:line and w:lineRule are written as a pair, since the rule sets the unit: 20 pt is stored
    // as 400, which under "auto" would mean 400/240 of a line.
    xmlNode* s = xml::get_or_insert(ppr(), "spacing");
    xml::set_attr(s, "line", QString::number(units::pt_to_twips(pt)));
    xml::set_attr(s, "lineRule", at_least ? QStringLiteral("atLeast") : QStringLiteral("exact"));
}

// Reads the paragraph's own w:pPr, unlike the spacing and alignment getters, which use
// shown_ppr(). The indent getters below inherit this.
std::optional<int> Paragraph::ind_attr(const char* local) const {
    return xml::int_attr(xml::child(ppr_if_any(), "ind"), local);
}

void Paragraph::set_ind_attr(const char* local, int value) { set_ind_attrs({{local, value}}); }

void Paragraph::set_ind_attrs(std::initializer_list<std::pair<const char*, int>> values) {
    ParagraphWriter(*this).set_ind_attrs(values);
}

void Paragraph::remove_ind_attr(const char* local) {
    if (xmlNode* ind = xml::child(ppr_if_any(), "ind")) xml::remove_attr(ind, local);
}

namespace {

// Every paragraph's properties are written in this order.
const schema::Positions& paragraph_properties_order() {
    // Built on the first call and then shared. Initialisation of a local static is thread-safe,
    // and the reference stays valid for later writers.
    static const schema::Positions order("pPr");
    return order;
}

}  // namespace

ParagraphWriter::ParagraphWriter(const Paragraph& paragraph)
    : ppr_(xml::properties_for_writing(paragraph.element(), "pPr"), paragraph_properties_order()) {}

void ParagraphWriter::set_alignment(std::string_view jc) { ppr_.set_child_val("jc", jc); }

// Finds or creates w:spacing at the first spacing write and remembers the node. That element must
// not be removed by other means while the writer is still in use, or the stored pointer dangles.
xmlNode* ParagraphWriter::spacing() {
    if (!spacing_) spacing_ = ppr_.get_or_insert("spacing");
    return spacing_;
}

void ParagraphWriter::set_space_before_twips(int twips) {
    xmlNode* s = spacing();
    // Space before and after cannot be negative in the file format: less than nothing
    // is written as nothing.
    xml::set_int_attr(s, "before", std::max(0, twips));
    // Line-based and automatic spacing would win over the space just written.
    xml::remove_attr(s, "beforeLines");
    xml::remove_attr(s, "beforeAutospacing");
}

// Mirrors the space before: -40 twips are written as 0, and the line-based and automatic forms go
// so that the twips count.
void ParagraphWriter::set_space_after_twips(int twips) {
    xmlNode* s = spacing();
    xml::set_int_attr(s, "after", std::max(0, twips));
    xml::remove_attr(s, "afterLines");
    xml::remove_attr(s, "afterAutospacing");
}

void ParagraphWriter::set_line_spacing_multiple(double multiple) {
    xmlNode* s = spacing();
    // Rounded to the nearest unit: 1.5 becomes 360, and 1.08 gives 259.2, stored as 259.
    xml::set_int_attr(s, "line", static_cast<int>(std::lround(multiple * units::LINE_UNITS)));
    // Replaces a fixed-point rule left from before. Under "exact", the 360 just written would mean
    // 18 pt instead of one and a half lines.
    xml::set_attr(s, "lineRule", std::string_view("auto"));
}

// Attributes not named here keep their values, so callers first remove those that would compete
// with the new ones.
void ParagraphWriter::set_ind_attrs(std::initializer_list<std::pair<const char*, int>> values) {
    xmlNode* ind = ppr_.get_or_insert("ind");
    for (const auto& [local, value] : values) xml::set_int_attr(ind, local, value);
}

void ParagraphWriter::remove_ind_attrs(std::initializer_list<const char*> locals) {
    if (xmlNode* ind = ppr_.find("ind"))
        for (const char* local : locals) xml::remove_attr(ind, local);
}

namespace {

// `hundredths` of a character at `font_pt` points, in twips: one character is one em.
int chars_to_twips(int hundredths, double font_pt) {
    // Two characters (200) at 10.5 pt are 2 * 10.5 * 20 = 420 twips.
    return static_cast<int>(std::lround(hundredths / 100.0 * font_pt * units::TWIPS_PER_PT));
}

}  // namespace

void ParagraphWriter::set_first_line_chars(int hundredths, double font_pt) {
    // A hanging indent left in place would override the first-line one, and first_line_indent_pt()
    // too looks at w:hanging first.
    remove_ind_attrs({"hanging", "hangingChars"});
    // Both forms describe the same length: 200 at 12 pt writes w:firstLineChars 200 and
    // w:firstLine 480.
    set_ind_attrs({{"firstLineChars", hundredths}, {"firstLine", chars_to_twips(hundredths, font_pt)}});
}

void ParagraphWriter::set_hanging_chars(int hundredths, double font_pt) {
    remove_ind_attrs({"firstLine", "firstLineChars"});
    set_ind_attrs({{"hangingChars", hundredths}, {"hanging", chars_to_twips(hundredths, font_pt)}});
}

void ParagraphWriter::set_left_chars(int hundredths, double font_pt) {
    // "start" is another name for the left indent. Dropping it leaves one value for the edge.
    remove_ind_attrs({"start", "startChars"});
    set_ind_attrs({{"leftChars", hundredths}, {"left", chars_to_twips(hundredths, font_pt)}});
}

void Paragraph::set_first_line_chars(int hundredths, double font_pt) {
    ParagraphWriter(*this).set_first_line_chars(hundredths, font_pt);
}

std::optional<double> Paragraph::first_line_indent_pt() const {
    // Hanging is checked first and returned negative: w:hanging 420 reads as -21. Indents written
    // only in characters are not converted and give nullopt.
    if (auto hanging = ind_attr("hanging")) return -units::twips_to_pt(*hanging);
    if (auto first = ind_attr("firstLine")) return units::twips_to_pt(*first);
    return std::nullopt;
}

void Paragraph::set_first_line_indent_pt(double pt) {
    if (pt < 0) {
        // The sign picks the attribute: -21 is passed on as a hanging indent of 21, since
        // w:hanging holds a positive distance.
        set_hanging_indent_pt(-pt);
        return;
    }
    // Character-based indents would win over the points just written.
    for (const char* a : {"hanging", "hangingChars", "firstLineChars"}) remove_ind_attr(a);
    // Zero is written out as w:firstLine 0 rather than by removing the attribute.
    set_ind_attr("firstLine", units::pt_to_twips(pt));
}

void Paragraph::set_hanging_indent_pt(double pt) {
    // The first-line forms exclude a hanging indent, and w:hangingChars would win over the points
    // written next.
    for (const char* a : {"firstLine", "firstLineChars", "hangingChars"}) remove_ind_attr(a);
    set_ind_attr("hanging", units::pt_to_twips(pt));
}

std::optional<double> Paragraph::left_indent_pt() const {
    auto v = ind_attr("left");
    // The same edge may be stored under either name. "left" is preferred, which agrees with the
    // setter, as that writes "left" and removes "start".
    if (!v) v = ind_attr("start");
    if (!v) return std::nullopt;
    return units::twips_to_pt(*v);
}

void Paragraph::set_left_indent_pt(double pt) {
    for (const char* a : {"leftChars", "startChars", "start"}) remove_ind_attr(a);
    set_ind_attr("left", units::pt_to_twips(pt));
}

std::optional<double> Paragraph::right_indent_pt() const {
    auto v = ind_attr("right");
    if (!v) v = ind_attr("end");
    if (!v) return std::nullopt;
    return units::twips_to_pt(*v);
}

void Paragraph::set_right_indent_pt(double pt) {
    // As for the left indent: the character forms would override the points, and "end" is the
    // other name for this edge.
    for (const char* a : {"rightChars", "endChars", "end"}) remove_ind_attr(a);
    set_ind_attr("right", units::pt_to_twips(pt));
}

std::optional<int> Paragraph::outline_level() const {
    // The stored number comes back unfiltered, 9 included. effective_outline_level() is the one
    // that limits it to 0 to 8.
    return xml::int_attr(xml::child(shown_ppr(), "outlineLvl"), "val");
}

void Paragraph::set_outline_level(std::optional<int> level) {
    if (level) xml::set_child_val(ppr(), "outlineLvl", QString::number(*level));
    else if (xmlNode* p = ppr_if_any()) xml::remove_children(p, "outlineLvl");
}

void Paragraph::clear_tab_stops() {
    if (xmlNode* p = ppr_if_any()) xml::remove_children(p, "tabs");
}

void Paragraph::add_tab_stop(int pos_twips, const QString& align, const QString& leader) {
    xmlNode* tabs = xml::get_or_insert(ppr(), "tabs");
    // The new stop is not yet linked under w:tabs, so the loop below does not meet it and cannot
    // remove it as a duplicate of itself.
    xmlNode* tab = xml::create(tabs, "tab");
    xml::set_attr(tab, "val", align);
    if (leader != QLatin1String("none")) xml::set_attr(tab, "leader", leader);
    xml::set_attr(tab, "pos", QString::number(pos_twips));
    // Tab stops stand in the order of their positions; a new stop replaces one at
    // the same position.
    xmlNode* next = nullptr;
    // With stops at 720, 1440 and 2880, adding 1440 removes the old 1440 and picks 2880 as the
    // successor, so the new stop goes between 720 and 2880. A stop without a position counts as 0.
    for (xmlNode* t : xml::children(tabs, "tab")) {
        const int at = xml::int_attr(t, "pos").value_or(0);
        if (at == pos_twips) xml::remove(t);
        else if (at > pos_twips && !next) next = t;
    }
    if (next) xml::insert_before(next, tab);
    else xml::append_node(tabs, tab);
}

void Paragraph::remove_numbering() {
    // Removal only takes away the paragraph's own say: numbering from its style counts again in
    // has_effective_numbering().
    if (xmlNode* p = ppr_if_any()) xml::remove_children(p, "numPr");
}

// True for a w:numPr with w:numId 0 as well, although that one switches numbering off.
bool Paragraph::has_numbering() const { return xml::child(shown_ppr(), "numPr") != nullptr; }

namespace {

// The first w:pPr child `local` along the basedOn chain of the paragraph style `id`
// (a loop in the chain ends the walk).
xmlNode* style_chain_ppr_child(const Document* doc, const std::optional<QString>& id, const char* local) {
    if (!doc) return nullptr;
    // A paragraph that names no style starts from the default paragraph style.
    xmlNode* style = id ? doc->style_by_id(*id) : doc->default_style(QStringLiteral("paragraph"));
    // At most 32 styles are visited, so two styles based on each other cannot keep the walk going.
    for (int depth = 0; style && depth < 32; ++depth) {
        if (xmlNode* found = xml::child(xml::child(style, "pPr"), local)) return found;
        const auto based = xml::child_val(style, "basedOn");
        style = based ? doc->style_by_id(*based) : nullptr;
    }
    return nullptr;
}

}  // namespace

std::optional<int> Paragraph::effective_outline_level() const {
    // The properties are found once for the paragraph's own level and its style.
    const xmlNode* ppr = shown_ppr();
    // An own level stops the search even when it is out of range: an own 9 over a style with level
    // 0 gives none, because the range check comes after the choice.
    std::optional<int> level = xml::int_attr(xml::child(ppr, "outlineLvl"), "val");
    if (!level && doc_)
        level = xml::int_attr(style_chain_ppr_child(doc_, xml::child_val(ppr, "pStyle"), "outlineLvl"), "val");
    if (level && (*level < 0 || *level > 8)) return std::nullopt;
    return level;
}

bool Paragraph::has_effective_numbering() const {
    const xmlNode* ppr = shown_ppr();
    if (xmlNode* own = xml::child(ppr, "numPr")) {
        // An own list id decides alone: 0 answers false even when the style has a list.
        const auto num = xml::int_attr(xml::child(own, "numId"), "val");
        if (num) return *num != 0;
        // A w:numPr with only a level keeps the style's list.
    }
    return style_has_numbering();
}

bool Paragraph::style_has_numbering() const {
    if (!doc_) return false;
    xmlNode* styled = style_chain_ppr_child(doc_, style_id(), "numPr");
    // The walk stops at the nearest w:numPr in the chain. If that one has no w:numId the answer is
    // false, and styles further up are not asked.
    if (!styled) return false;
    const auto num = xml::int_attr(xml::child(styled, "numId"), "val");
    return num && *num != 0;
}

bool Paragraph::contains(const char* local) const { return xml::has_descendant(p_, local); }

bool Paragraph::page_break_before() const { return xml::on_off(shown_ppr(), "pageBreakBefore").value_or(false); }

bool Paragraph::has_page_break() const { return breaks_page(p_, {.page_break_before = true}); }

bool Paragraph::has_drawing() const {
    bool found = false;
    xml::walk_content(p_, [&](xmlNode* e) {
        // Each call overwrites found, so the callback returns false at the first hit to end the
        // walk. Otherwise the next element could reset it.
        found = xml::is(e, "drawing") || xml::is(e, "pict") || xml::is(e, "object");
        return !found;
    });
    return found;
}

bool Paragraph::has_section_break() const { return xml::child(ppr_if_any(), "sectPr") != nullptr; }

}  // namespace docx
