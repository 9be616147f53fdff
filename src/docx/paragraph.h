// A paragraph (w:p): a thin proxy over its element; cheap to copy, owns nothing.
#pragma once

#include "docx/run.h"
#include "docx/xml.h"

#include <QString>
#include <libxml/tree.h>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace docx {

class Document;

class Paragraph {
public:
    Paragraph() = default;
    Paragraph(xmlNode* p, Document* doc) : p_(p), doc_(doc) {}
    xmlNode* element() const { return p_; }
    Document* document() const { return doc_; }
    bool valid() const { return p_ != nullptr; }
    bool operator==(const Paragraph& o) const { return p_ == o.p_; }

    // Text of the direct runs and of the runs in hyperlinks, in order: w:tab → tab,
    // line breaks → line feed, page/column breaks → nothing (see Run::text).
    QString text() const;

    // The direct runs (w:r children of w:p; not those in hyperlinks).
    std::vector<Run> runs() const;
    // Appends a run with `text` (line feed → w:br, tab → w:tab).
    Run add_run(const QString& text = {});
    // Removes a run of this paragraph.
    void remove_run(Run run);

    // The paragraph properties element; created (first child) when absent.
    xmlNode* ppr();
    xmlNode* ppr_if_any() const;
    // The properties the paragraph shows, for reading: its own, or those it keeps
    // inside mc:AlternateContent (which ppr_if_any does not give, so nothing writes there).
    const xmlNode* shown_ppr() const;

    // The style name ("Heading 1", "Normal", "toc 1", …): the paragraph's own style,
    // else the document's default paragraph style. "" when the document defines none.
    QString style_name() const;
    // The style id written in w:pStyle, if any.
    std::optional<QString> style_id() const;
    // Sets the paragraph style by name. Throws StyleNotFoundError when the document
    // has no paragraph style of that name.
    void set_style(const QString& name);

    // Alignment: the w:jc value ("left", "center", "right", "both", …) or nullopt.
    std::optional<QString> alignment() const;
    // Sets w:jc; nullopt removes it.
    void set_alignment(const std::optional<QString>& jc);

    // Spacing before/after in points (w:spacing w:before / w:after). Writing points
    // drops the line-based and automatic forms, which would win; negative is 0.
    std::optional<double> space_before_pt() const;
    std::optional<double> space_after_pt() const;
    void set_space_before_pt(double pt);
    void set_space_after_pt(double pt);
    // Line spacing as a multiple of single (w:line / 240 with w:lineRule "auto" or no
    // rule); nullopt when unset or given as exact / at-least points.
    std::optional<double> line_spacing_multiple() const;
    void set_line_spacing_multiple(double multiple);
    // Line spacing as fixed points (w:lineRule "exact") or a minimum ("atLeast").
    void set_line_spacing_pt(double pt, bool at_least = false);

    // Indents in points (w:ind): first line (negative when hanging), left, right.
    std::optional<double> first_line_indent_pt() const;
    void set_first_line_indent_pt(double pt);  // negative → hanging
    void set_hanging_indent_pt(double pt);
    std::optional<double> left_indent_pt() const;
    void set_left_indent_pt(double pt);
    std::optional<double> right_indent_pt() const;
    void set_right_indent_pt(double pt);
    // Attribute-level access to w:ind (twips / hundredths of a character).
    std::optional<int> ind_attr(const char* local) const;
    void set_ind_attr(const char* local, int value);
    // Several attributes of w:ind at once, in order (the element is found once).
    void set_ind_attrs(std::initializer_list<std::pair<const char*, int>> values);
    void remove_ind_attr(const char* local);
    // Character indents with their twips (ParagraphWriter::set_first_line_chars).
    void set_first_line_chars(int hundredths, double font_pt);

    // Outline level written on the paragraph itself (w:outlineLvl, 0-based).
    std::optional<int> outline_level() const;
    void set_outline_level(std::optional<int> level);

    // The paragraph's own tab stops.
    void clear_tab_stops();
    // Adds a tab stop at `pos_twips` (in position order, replacing a stop at the same
    // position); `align` "left"/"center"/"right"/"decimal",
    // `leader` "none"/"dot"/"hyphen"/"underscore"/"middleDot"/"heavy".
    void add_tab_stop(int pos_twips, const QString& align = QStringLiteral("left"),
                      const QString& leader = QStringLiteral("none"));

    // The outline level the paragraph shows: its own w:outlineLvl, else the first one
    // found along its style's basedOn chain. Level 9 (body text) reads as none.
    std::optional<int> effective_outline_level() const;

    // Removes list numbering (w:numPr) from the paragraph's properties.
    void remove_numbering();
    bool has_numbering() const;
    // True when the paragraph is numbered automatically: its own w:numPr with a list
    // (w:numId other than 0), else a w:numPr along its style's basedOn chain. A w:numPr
    // of its own with w:numId 0 switches a style's numbering off.
    bool has_effective_numbering() const;
    // The style's part of that answer: a w:numPr with a list along the basedOn chain of
    // the paragraph's style (its own w:numPr not looked at).
    bool style_has_numbering() const;

    // True when an element w:`local` occurs anywhere below the paragraph.
    bool contains(const char* local) const;
    // Page breaks: w:br w:type="page" anywhere below, or w:pageBreakBefore on.
    bool has_page_break() const;
    bool page_break_before() const;
    // True when the paragraph holds a picture, chart or other drawing (w:drawing,
    // w:pict, w:object).
    bool has_drawing() const;
    // True when the paragraph carries a section break (w:pPr/w:sectPr).
    bool has_section_break() const;

private:
    xmlNode* p_ = nullptr;
    Document* doc_ = nullptr;
};

// A paragraph's properties opened for several writes: w:pPr is found (or created) and
// put in schema order once, and w:spacing and w:ind are found once, so that a step that
// writes many properties into every paragraph searches each element once. Each write
// gives what the Paragraph setter of the same name gives, attribute order included.
class ParagraphWriter {
public:
    // Creates w:pPr when the paragraph has none.
    explicit ParagraphWriter(const Paragraph& paragraph);
    xmlNode* ppr() const { return ppr_.element(); }

    // w:jc, the value as written ("both", "center", …).
    void set_alignment(std::string_view jc);
    // Spacing in twips (negative is 0); drops the line-based and automatic forms.
    void set_space_before_twips(int twips);
    void set_space_after_twips(int twips);
    void set_line_spacing_multiple(double multiple);
    // w:ind attributes, in order; removing creates no w:ind.
    void set_ind_attrs(std::initializer_list<std::pair<const char*, int>> values);
    void remove_ind_attrs(std::initializer_list<const char*> locals);
    // Indents given in characters (`hundredths` of a character) for text of `font_pt`
    // points: written as characters (w:firstLineChars, w:hangingChars, w:leftChars),
    // which Word reads, and as the same length in twips (w:firstLine, w:hanging,
    // w:left: one character is one em of the size), which readers that do not know
    // characters show. A first-line indent takes the place of a hanging one and the
    // other way round.
    void set_first_line_chars(int hundredths, double font_pt);
    void set_hanging_chars(int hundredths, double font_pt);
    void set_left_chars(int hundredths, double font_pt);

private:
    xmlNode* spacing();
    xml::PropertyWriter ppr_;
    xmlNode* spacing_ = nullptr;
};

// The texts of `paragraphs` (Paragraph::text), in the same order: for a caller that
// reads them more than once and would otherwise gather and decode each again.
std::vector<QString> texts_of(const std::vector<Paragraph>& paragraphs);

}  // namespace docx
