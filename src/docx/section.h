// Sections (w:sectPr) with their page set-up and their headers and footers.
#pragma once

#include "docx/paragraph.h"

#include <QString>
#include <cstdint>
#include <libxml/tree.h>
#include <optional>
#include <vector>

namespace docx {

class Document;

enum class HeaderFooterKind { Default, First, Even };

// The header or footer of one kind that is in effect for a section. A section
// without a reference of its own uses the nearest earlier section's; when no
// earlier section has one either, the header/footer is "linked" and has no part
// until content is asked for, which creates an empty part for the first section.
class HeaderFooter {
public:
    HeaderFooter(Document* doc, int section_index, HeaderFooterKind kind, bool header)
        : doc_(doc), section_(section_index), kind_(kind), header_(header) {}
    // The same, for the section whose w:sectPr was `sectpr` while the document's
    // sections stood at `sections_version` (see xml::sections_version): while they still
    // do, the section is taken from there rather than from a new list of the sections.
    HeaderFooter(Document* doc, int section_index, HeaderFooterKind kind, bool header, xmlNode* sectpr,
                 std::uintptr_t sections_version)
        : doc_(doc), section_(section_index), kind_(kind), header_(header), sectpr_(sectpr),
          version_(sections_version) {}
    bool is_header() const { return header_; }
    HeaderFooterKind kind() const { return kind_; }
    // True when the section has no reference of this kind of its own.
    bool is_linked_to_previous() const;
    // The part name of the definition in effect, or "" when there is none.
    QString part_name() const;
    // The root element (w:hdr / w:ftr) of the definition in effect; created as
    // described above when none exists.
    xmlNode* element();
    // The root element if a definition exists, else null (creates nothing).
    xmlNode* element_if_any() const;
    std::vector<Paragraph> paragraphs();
    Paragraph add_paragraph(const QString& text = {});
    // Gives the section a new empty part of its own (replacing any own reference).
    xmlNode* create_own();

private:
    // The w:sectPr of the section `index` (0 … section_): its own when that is known to
    // be current, else from the document's list.
    xmlNode* section_element(int index) const;

    Document* doc_;
    int section_;
    HeaderFooterKind kind_;
    bool header_;
    xmlNode* sectpr_ = nullptr;
    std::uintptr_t version_ = 0;
};

class Section {
public:
    // `sectpr` must be the w:sectPr of the document's section `index` as the sections
    // stand now.
    Section(xmlNode* sectpr, Document* doc, int index);
    xmlNode* element() const { return s_; }
    int index() const { return index_; }

    // Page margins and distances in twips (w:pgMar); nullopt when not written. A new
    // w:pgMar is written with all its attributes (the others at the usual defaults).
    std::optional<int> margin(const char* local) const;  // "top", "bottom", "left", "right", "header", "footer", "gutter"
    void set_margin(const char* local, int twips);
    // Gives w:pgMar every attribute it lacks (creating it when absent), with the values
    // a word processor lays out an A4 section without margins with: top and bottom
    // 1440, left and right 1800, header and footer 720, no gutter. Present values stay.
    void complete_margins();
    std::optional<int> header_distance() const { return margin("header"); }
    std::optional<int> footer_distance() const { return margin("footer"); }
    void set_header_distance(int twips) { set_margin("header", twips); }
    void set_footer_distance(int twips) { set_margin("footer", twips); }
    // Page size in twips (w:pgSz w:w / w:h).
    std::optional<int> page_width() const;
    std::optional<int> page_height() const;

    // Different first page (w:titlePg).
    bool different_first_page() const;
    void set_different_first_page(bool on);

    // Page numbering (w:pgNumType): start number and format ("decimal", "upperRoman", …).
    std::optional<int> page_number_start() const;
    std::optional<QString> page_number_format() const;
    void set_page_number_start(std::optional<int> start);
    void set_page_number_format(std::optional<QString> fmt);

    // Vertical alignment of the page (w:vAlign: "top", "center", "both", "bottom").
    std::optional<QString> vertical_alignment() const;
    void set_vertical_alignment(const std::optional<QString>& v);

    // Section start type (w:type: "nextPage", "continuous", "evenPage", "oddPage", …);
    // nullopt means the default, a new page.
    std::optional<QString> start_type() const;
    void set_start_type(const std::optional<QString>& type);

    HeaderFooter header(HeaderFooterKind kind = HeaderFooterKind::Default) const {
        return HeaderFooter(doc_, index_, kind, true, s_, version_);
    }
    HeaderFooter footer(HeaderFooterKind kind = HeaderFooterKind::Default) const {
        return HeaderFooter(doc_, index_, kind, false, s_, version_);
    }

private:
    xmlNode* s_;
    Document* doc_;
    int index_;
    std::uintptr_t version_ = 0;  // xml::sections_version when the section was read
};

// The document's first section, found by reading the body only as far as its first
// section break (the whole body when it has none). The same as doc.sections().front(),
// which also gives the body a last w:sectPr when it has none.
Section first_section(Document& doc);

}  // namespace docx
