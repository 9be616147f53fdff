// Template application: gives a target document's headings, captions, contents entries
// and body paragraphs the formatting that the template data holds for their kind, and
// writes its header and footer through the header-and-footer engine. The pages before
// the front matter (cover, title page, declarations) are left as they are.
// It changes how paragraphs look, never their text, and adds or removes no paragraph
// (the header and footer engine owns the header, the footer and section numbering).
// Which paragraph is what comes from the document index.
#pragma once

#include "core/header_footer_config.h"
#include "core/template/template_data.h"
#include "docx/document.h"
#include "docx/paragraph.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace core::tmpl {

// What one application did, per kind of paragraph.
struct ApplyCounts {
    int headings = 0;
    int captions = 0;
    int toc = 0;
    int body = 0;
    int header_footer_sections = 0;
    // Paragraphs of a kind the template formats that were left as they were: on the
    // pages before the front matter (cover, title page, declarations), or captions
    // that read as sentences.
    int left_alone = 0;
    // The target reads as an official document (公文): a thesis template is not laid
    // over it, and nothing is changed.
    bool official = false;
    // The kinds of paragraph the target has and the template does not define ("三级标题",
    // "表题注", "目录", "正文", "页眉页脚"), in that order: they keep their look.
    QStringList undefined;
};

// Some key beginning with `prefix` has a value.
bool _has_style_values(const TemplateData& data, const QString& prefix);
// Points of a Chinese size name in the text, else its first number, else `fallback`.
double _size_number(const QString& text, double fallback);
// Points of a spacing ("0.5行" is half the font size; "12pt" 12).
double _spacing_pt(const QString& text, double font_size);
double _distance_mm(const QString& text, double fallback);
QString _combined_font_name(const QString& text);
// "左对齐", "居中"/"居中对齐", "右对齐", "两端对齐"; anything else leaves it.
void _set_alignment(docx::Paragraph& paragraph, const QString& text);
// Line spacing from a value text: multiples ("1.5 倍行距", "2", "单倍行距" = 1),
// exact points ("20pt", "固定值20磅") and at-least points ("最小值20磅"). False when
// the text says nothing usable.
bool _set_line_spacing(docx::Paragraph& paragraph, const QString& text);
// First-line indent from a value text: characters ("2字符" → w:firstLineChars 200 with
// the twips for `font_size` beside it), lines ("0.5行") or points; negative hangs.
void _set_first_line_indent(docx::Paragraph& paragraph, const QString& text, double font_size);


// The header-and-footer configuration the template data gives, empty when it has no
// header and no footer values. `body_section` is the section in which the first chapter
// begins (-1: none found); `front_matter` says the document has front matter before its
// first chapter. The front matter counts in Roman numerals (a Roman format the template
// names, else upper case), the body in the template's format unless that is Roman; with
// no front matter and the chapters in the first section, the whole document counts as
// body.
std::optional<HeaderFooterConfig> _header_footer_config(const TemplateData& data, int section_count,
                                                        int body_section = -1, bool front_matter = false);

// What the user is told about the paragraphs left as they were, and about the kinds the
// template does not define ("模板未定义三级标题，三级标题保持原样"); "" when none.
QString _left_alone_notice(const ApplyCounts& counts);

// Applies the template to an opened document.
ApplyCounts _apply_detected_styles(docx::Document& doc, const TemplateData& data);
// Opens `target`, applies, saves to `output`. Throws docx::DocxError on failure; the
// target is never written.
ApplyCounts apply_template_file(const QString& target, const QString& output, const TemplateData& data);

// The first free name beside `target` (or in `output_dir`): "name_formatted.ext",
// then "name_formatted_1.ext", …
QString _available_output_path(const QString& target, const QString& output_dir = {});

}  // namespace core::tmpl
