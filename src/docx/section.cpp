#include "docx/section.h"

#include "docx/document.h"
#include "docx/xml.h"

#include <utility>

namespace docx {

namespace {

const char* kind_value(HeaderFooterKind kind) {
    switch (kind) {
    case HeaderFooterKind::First: return "first";
    case HeaderFooterKind::Even: return "even";
    case HeaderFooterKind::Default: break;
    }
    return "default";
}

// The w:headerReference / w:footerReference of `kind` in a section, or null.
xmlNode* reference(const xmlNode* sectpr, HeaderFooterKind kind, bool header) {
    const char* local = header ? "headerReference" : "footerReference";
    const QString want = QString::fromLatin1(kind_value(kind));
    for (xmlNode* ref : xml::children(sectpr, local))
        if (xml::attr_or(ref, "type", QStringLiteral("default")) == want) return ref;
    return nullptr;
}

}  // namespace

// ---- HeaderFooter ------------------------------------------------------------------

xmlNode* HeaderFooter::section_element(int index) const {
    // The section's own w:sectPr stands for it while no section break has come, gone or
    // moved since it was read, and while the body still ends in its own w:sectPr:
    // content added after that one would make sections() end the list in a new one
    // (which it adds to the body), and a body's own last w:sectPr is then no longer it.
    if (index == section_ && sectpr_ && version_ == xml::sections_version(doc_->xml())) {
        const xmlNode* last = doc_->final_sectpr();
        if (last && (sectpr_->parent != doc_->body() || sectpr_ == last)) return sectpr_;
    }
    return doc_->sections()[static_cast<size_t>(index)].element();
}

bool HeaderFooter::is_linked_to_previous() const { return reference(section_element(section_), kind_, header_) == nullptr; }

QString HeaderFooter::part_name() const {
    // Only a section that has no reference of its own sends the search to earlier ones.
    for (int i = section_; i >= 0; --i) {
        if (xmlNode* ref = reference(section_element(i), kind_, header_)) {
            const auto rid = xml::attr_ns(ref, ns::R, "id");
            // Only a part that really is a header (footer) is used as one.
            const QString part = rid ? doc_->header_footer_part_for_rid(*rid, header_) : QString();
            if (!part.isEmpty()) return part;
        }
    }
    return {};
}

xmlNode* HeaderFooter::element_if_any() const {
    const QString part = part_name();
    if (part.isEmpty()) return nullptr;
    return xmlDocGetRootElement(doc_->part_xml(part));
}

xmlNode* HeaderFooter::element() {
    if (xmlNode* root = element_if_any()) return root;
    // Nothing in effect: the first section gets a new part, which every later
    // section without one of its own inherits.
    if (section_ == 0) return create_own();
    return HeaderFooter(doc_, 0, kind_, header_).create_own();
}

xmlNode* HeaderFooter::create_own() {
    xmlNode* sectpr = section_element(section_);
    if (xmlNode* old = reference(sectpr, kind_, header_)) xml::remove(old);
    const auto [part, rid] = doc_->create_header_footer_part(header_);
    xmlNode* ref = xml::create(sectpr, header_ ? "headerReference" : "footerReference");
    xml::set_attr(ref, "type", QString::fromLatin1(kind_value(kind_)));
    xml::set_attr_ns(ref, ns::R, "id", rid);
    xml::insert_in_order(sectpr, ref);
    return xmlDocGetRootElement(doc_->part_xml(part));
}

std::vector<Paragraph> HeaderFooter::paragraphs() {
    std::vector<Paragraph> out;
    for (xmlNode* p : xml::children(element(), "p")) out.emplace_back(p, doc_);
    return out;
}

Paragraph HeaderFooter::add_paragraph(const QString& text) {
    Paragraph p(xml::append(element(), "p"), doc_);
    if (!text.isEmpty()) p.add_run(text);
    return p;
}

// ---- Section -----------------------------------------------------------------------

Section::Section(xmlNode* sectpr, Document* doc, int index)
    : s_(sectpr), doc_(doc), index_(index), version_(doc ? xml::sections_version(doc->xml()) : 0) {}

Section first_section(Document& doc) {
    // The first break collect_section_breaks finds. A body without its
    // own last w:sectPr goes through sections(), which adds one.
    if (doc.body() && doc.final_sectpr()) {
        std::vector<xmlNode*> first;
        collect_section_breaks(doc.body(), first, 1);
        if (!first.empty()) return Section(first.front(), &doc, 0);
    }
    return doc.sections().front();
}

std::optional<int> Section::margin(const char* local) const { return xml::int_attr(xml::child(s_, "pgMar"), local); }

void Section::complete_margins() {
    // w:pgMar needs all seven attributes. A section that had none was laid out with
    // the word processor's defaults: 2.54 cm top and bottom, 3.17 cm left and right,
    // 1.27 cm for the header and footer, no gutter.
    static constexpr std::pair<const char*, int> defaults[] = {{"top", 1440},  {"right", 1800}, {"bottom", 1440},
                                                               {"left", 1800}, {"header", 720}, {"footer", 720},
                                                               {"gutter", 0}};
    xmlNode* mar = xml::get_or_insert(s_, "pgMar");
    for (const auto& [name, value] : defaults)
        if (!xml::attr(mar, name)) xml::set_attr(mar, name, QString::number(value));
}

void Section::set_margin(const char* local, int twips) {
    if (!xml::child(s_, "pgMar")) complete_margins();
    xml::set_attr(xml::child(s_, "pgMar"), local, QString::number(twips));
}

std::optional<int> Section::page_width() const { return xml::int_attr(xml::child(s_, "pgSz"), "w"); }
std::optional<int> Section::page_height() const { return xml::int_attr(xml::child(s_, "pgSz"), "h"); }

bool Section::different_first_page() const { return xml::on_off(s_, "titlePg").value_or(false); }

void Section::set_different_first_page(bool on) {
    if (on) {
        xmlNode* t = xml::get_or_insert(s_, "titlePg");
        xml::remove_attr(t, "val");
    } else {
        xml::remove_children(s_, "titlePg");
    }
}

std::optional<int> Section::page_number_start() const { return xml::int_attr(xml::child(s_, "pgNumType"), "start"); }

std::optional<QString> Section::page_number_format() const { return xml::attr(xml::child(s_, "pgNumType"), "fmt"); }

void Section::set_page_number_start(std::optional<int> start) {
    if (start) xml::set_attr(xml::get_or_insert(s_, "pgNumType"), "start", QString::number(*start));
    else if (xmlNode* n = xml::child(s_, "pgNumType")) xml::remove_attr(n, "start");
}

void Section::set_page_number_format(std::optional<QString> fmt) {
    if (fmt) xml::set_attr(xml::get_or_insert(s_, "pgNumType"), "fmt", *fmt);
    else if (xmlNode* n = xml::child(s_, "pgNumType")) xml::remove_attr(n, "fmt");
}

std::optional<QString> Section::vertical_alignment() const { return xml::child_val(s_, "vAlign"); }

void Section::set_vertical_alignment(const std::optional<QString>& v) {
    if (v) xml::set_child_val(s_, "vAlign", *v);
    else xml::remove_children(s_, "vAlign");
}

std::optional<QString> Section::start_type() const { return xml::child_val(s_, "type"); }

void Section::set_start_type(const std::optional<QString>& type) {
    if (type) xml::set_child_val(s_, "type", *type);
    else xml::remove_children(s_, "type");
}

}  // namespace docx
