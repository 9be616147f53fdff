/*
 * Writes heading looks straight onto paragraphs and their runs. Two paths lead to the same writer,
 * _apply_style: run takes the headings, levels and flags from a document index, while
 * format_single takes paragraph positions per level from its caller. Both look the style up by
 * level and pass over levels without one. Only run fills in outline levels and reports notices.
 */
#include "core/heading_formatter.h"

#include "core/document_index.h"
#include "core/step.h"
#include "core/vocabulary.h"
#include "docx/units.h"
#include "docx/xml.h"

#include <algorithm>

namespace core {

namespace {

const std::vector<HeadingLevel>& all_levels() {
    static const std::vector<HeadingLevel> levels = {HeadingLevel::H1, HeadingLevel::H2, HeadingLevel::H3,
                                                     HeadingLevel::H4, HeadingLevel::H5};
    return levels;
}

// Numbers outside 1 to 5 go to the nearest level: 0 gives H1, 7 gives H5.
HeadingLevel level_from_number(int n) { return static_cast<HeadingLevel>(std::clamp(n, 1, 5)); }

}  // namespace

const QHash<QString, std::optional<Rgb>>& HeadingFormatter::COLOR_MAP() { return core::COLOR_MAP(); }

void HeadingFormatter::_apply_style(docx::Paragraph paragraph, const HeadingStyle& style) {
    // With both flags off, the paragraph mark is not touched and a large title can shrink to the
    // style's size.
    _apply_style(paragraph, style, false, false);
}

void HeadingFormatter::_apply_style(docx::Paragraph paragraph, const HeadingStyle& style, bool numbered,
                                    bool document_title) {
    double font_size = style.font_size;
    // A title whose largest size is 26 stays at 26 under a 22 pt style; with no size found, 0
    // loses to the style's.
    if (document_title) font_size = std::max(font_size, recognise::max_font_size(paragraph).value_or(0));
    write_paragraph_look(paragraph, document_title ? QString() : style.alignment, style.space_before,
                         style.space_after, style.line_spacing);

    const std::optional<ColorSetting> color = color_setting_for_name(style.color_name);
    // What apply_run_font and apply_run_size write, converted once for the paragraph.
    const QByteArray font = style.font_name.toUtf8();
    // The view borrows the bytes of `font`, which must outlive every set_fonts call below.
    const std::string_view font_view(font.constData(), static_cast<std::size_t>(font.size()));
    // Half points keep sizes such as 10.5 pt whole (21); the floor of 1 keeps a zero or negative
    // size from being written.
    const int size = std::max(docx::units::pt_to_half_points(font_size), 1);
    if (numbered) {
        docx::RunWriter mark = docx::RunWriter::paragraph_mark(paragraph.ppr());
        mark.set_fonts(font_view);
        mark.set_size_half_points(size);
        mark.set_bold(style.bold);
    }
    // Only runs directly under the paragraph are visited; those nested in a hyperlink, for
    // example, keep their look.
    for (xmlNode* c = paragraph.element()->children; c; c = c->next) {
        if (!docx::xml::is(c, "r")) continue;
        const docx::Run r(c);
        docx::RunWriter run{r};
        run.set_fonts(font_view);
        apply_run_latin_font(run, style.latin_font_name);
        run.set_size_half_points(size);
        run.set_bold(style.bold);
        run.set_italic(style.italic);
        if (color) apply_run_color(run, r, paragraph.document(), *color);
    }
}

int HeadingFormatter::format_single(docx::Document& doc, const HeadingConfig& config,
                                    const HeadingIndices& indices) {
    // The caller's indices are positions in this list.
    return format_in(doc.paragraphs(), config, indices);
}

int HeadingFormatter::format_in(const std::vector<docx::Paragraph>& paragraphs, const HeadingConfig& config,
                                const HeadingIndices& indices) {
    int formatted = 0;
    for (HeadingLevel level : all_levels()) {
        const std::optional<HeadingStyle>& style = config.get_style(level);
        const auto it = indices.find(level);
        if (!style || it == indices.end()) continue;
        for (int index : it->second) {
            // Skipped indices, negative ones included, are not counted; an index given twice is
            // formatted and counted twice.
            if (index < 0 || index >= static_cast<int>(paragraphs.size())) continue;
            _apply_style(paragraphs[static_cast<size_t>(index)], *style);
            ++formatted;
        }
    }
    return formatted;
}

StepResult HeadingFormatter::run(docx::Document& doc, const DocumentIndex& index, const HeadingConfig& config) {
    (void)doc;  // the index holds the document's paragraphs
    StepResult result;
    for (const IndexedParagraph& item : index.paragraphs()) {
        if (item.role != Role::HEADING) continue;
        const HeadingLevel level = level_from_number(item.level);
        const std::optional<HeadingStyle>& style = config.get_style(level);
        if (!style) continue;
        docx::Paragraph paragraph = item.paragraph;
        // An outline level already in effect wins, even if it differs from the index's level;
        // otherwise H3, for example, gets 2.
        if (!paragraph.effective_outline_level()) paragraph.set_outline_level(static_cast<int>(level) - 1);
        _apply_style(paragraph, *style, item.numbered, item.document_title);
        ++result.count;
    }
    if (result.count == 0) result.notices << NOTICE_NO_HEADING;
    if (index.unsure_headings() > 0)
        result.notices << QStringLiteral("%1 个疑似标题的段落未能确认，已保持原样").arg(index.unsure_headings());
    return result;
}

int HeadingFormatter::format_document(docx::Document& doc, const HeadingConfig& config) {
    // The index is read afresh for this call, and the notices of run are dropped.
    const DocumentIndex index(doc);
    return run(doc, index, config).count;
}

}  // namespace core
