/*
 * Writes alignment, spacing and line spacing to a paragraph through one writer, with alignment
 * names matched to enum values by their position in a shared name list.
 */
#include "core/paragraph_look.h"

#include "core/vocabulary.h"
#include "docx/units.h"

#include <string_view>
#include <vector>

namespace core {

std::optional<Alignment> _map_alignment(const QString& name) {
    // Same order and length as ALIGNMENT_NAMES: the index found there is used here unchecked, so 1
    // gives CENTER.
    static const std::vector<Alignment> values = {Alignment::LEFT, Alignment::CENTER, Alignment::RIGHT,
                                                  Alignment::JUSTIFY};
    const qsizetype i = ALIGNMENT_NAMES().indexOf(name);
    if (i < 0) return std::nullopt;
    return values[static_cast<size_t>(i)];
}

QString jc_value(Alignment a) {
    // One table: the jc values of the canonical names, in enumeration order.
    return *jc_for_alignment_name(ALIGNMENT_NAMES()[static_cast<int>(a)]);
}

void write_paragraph_look(docx::Paragraph paragraph, const QString& alignment, double space_before_pt,
                          double space_after_pt, double line_spacing) {
    docx::ParagraphWriter w(paragraph);
    // An unknown name leaves the alignment unset; the spacing is still written.
    if (const auto a = _map_alignment(alignment)) {
        // Named because the string_view below only points into its bytes.
        const QByteArray jc = jc_value(*a).toUtf8();
        w.set_alignment(std::string_view(jc.constData(), static_cast<std::size_t>(jc.size())));
    }
    w.set_space_before_twips(docx::units::pt_to_twips(space_before_pt));
    w.set_space_after_twips(docx::units::pt_to_twips(space_after_pt));
    w.set_line_spacing_multiple(line_spacing);
}

}  // namespace core
