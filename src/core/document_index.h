// The document index: one reading of a document that gives every top-level body
// paragraph one role (cover line, contents title or entry, front- or back-matter title,
// heading, caption, reference entry, list item, body, other, blank), with what each
// role needs. Every step reads the roles from here, so that the steps agree on what a
// paragraph is: a contents line is never a heading, a caption never body text, an entry
// under 参考文献 never a heading.
//
// Roles are exclusive and given by one precedence: cover, contents, front/back-matter
// titles, headings, captions, reference entries, list items, body.
#pragma once

#include "core/document_kind.h"
#include "core/recognise/roles.h"
#include "docx/document.h"
#include "docx/paragraph.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace core {

enum class Role { BLANK, COVER_LINE, TOC_TITLE, TOC_ENTRY, MATTER_TITLE, HEADING, CAPTION, REFERENCE, LIST_ITEM, BODY, OTHER };

// What a cover line is: one of the four lines the cover step styles, a label：value
// line (学号：…, 导师：…) that keeps its layout, or any other line of the cover.
enum class CoverSlot { NONE, TITLE, SUBTITLE, UNIT, DATE, FIELD, OTHER };


// Where the elements of an official document stand, as positions among the top-level
// paragraphs (-1: not found). The index reads them for every document; only an official
// document, or one taken as one, has most of them.
struct OfficialLayout {
    int letterhead = -1;    // 发文机关标志: the organ's name, large, centred or red, at the top
    int issue_number = -1;  // 发文字号: "…〔2020〕5号"
    int signer = -1;        // the line with 签发人
    int title_first = -1;   // the title, which may run over several lines
    int title_last = -1;
    int addressee = -1;     // 主送机关: a line ending in "：" right after the title
    int body_first = -1;    // the text: from here up to (not including) body_end
    int body_end = -1;
    int attachment_first = -1;  // 附件说明 ("附件：1.…") and its further items
    int attachment_last = -1;
    int signature = -1;     // 发文机关署名, the line above the date
    int date = -1;          // 成文日期
    std::vector<int> imprint;  // 版记: 抄送：…, …印发
};

// How a heading was recognised, strongest first.
enum class HeadingSource { NONE, STYLE, OUTLINE, NUMBER, SIZE };

struct IndexedParagraph {
    docx::Paragraph paragraph;
    QString text;        // the trimmed paragraph text
    QString style_name;  // as docx::Paragraph::style_name reads it
    int section = 0;     // 0-based: the section the paragraph belongs to
    Role role = Role::BLANK;
    int level = 0;  // heading level 1–5; contents entry level 1–9
    HeadingSource heading_source = HeadingSource::NONE;
    CoverSlot cover_slot = CoverSlot::NONE;
    QString caption_kind;         // "图", "表", "公式"
    QString caption_number;       // the number as typed ("2-1"); empty when none or automatic
    QString caption_description;  // the text after the number
    bool caption_continued = false;  // a continued table's caption ("续表2-1"): it repeats a number, takes none
    // A label and number that read as a title ("图2-3 系统结构") but stand beside nothing
    // they could caption: no caption, and not body text either; the steps leave it alone.
    bool caption_like = false;
    QString chapter;              // the chapter label in force here ("" before the first; "A" in appendix A)
    QString toc_page;             // a contents entry's page text, if it shows one
    bool page_break = false;      // a page break inside, or page break before
    bool section_break = false;   // the paragraph closes a section
    bool picture = false;
    // A complex or simple field inside: a w:fldChar, w:instrText or w:fldSimple anywhere in
    // its content (marking fields for update passes over the paragraphs without one).
    bool field = false;
    bool numbered = false;        // automatic numbering, its own or its style's
    bool heading_style = false;   // its style is a heading style ("Heading 1", "标题 2", …)
    bool caption_style = false;   // its style is a caption style ("Caption", "题注", "图片标签", …)
    bool toc_style = false;       // its style is a contents style ("toc 1", "目录 2", …)
    bool body_style = false;      // its style may hold body text (no heading, caption, contents, title, note … style)
    bool run_page_break = false;  // a page-type break inside (its own page-break-before not counted)
    bool rendered_page_break = false;  // a w:lastRenderedPageBreak inside
    // Content that is not text and makes the paragraph more than its words: a picture, an
    // embedded object, a section break, a field, an equation, a symbol character, a note
    // or comment reference.
    bool kept_content = false;
    // No words anywhere inside: the text is empty or only spaces, tabs, no-break spaces and
    // ideographic spaces (a line break or U+2003 is more), and no text element elsewhere
    // inside (a content control, a tracked insertion, ruby) holds anything else, nor an
    // underlined blank (a fill-in line: 学号：____).
    bool wordless = false;
    // The document's title: one of the first centred large lines after the cover, before
    // any heading. No step changes it unless its style makes it a heading, and then it
    // keeps its alignment and is never made smaller.
    bool document_title = false;
    // The type size its paragraph style gives (with the document defaults), 0 when none.
    double style_size_pt = 0;
};

class DocumentIndex {
public:
    // Reads `doc` once; changes nothing.
    explicit DocumentIndex(docx::Document& doc);

    const std::vector<IndexedParagraph>& paragraphs() const { return items_; }
    std::size_t size() const { return items_.size(); }
    const IndexedParagraph& operator[](std::size_t i) const { return items_[i]; }

    // Positions of the paragraphs with `role`, in document order.
    std::vector<int> indices(Role role) const;
    // The headings per level in the form of the heading detector's result.
    HeadingDetection headings() const;
    // The captions per kind in the form of the caption detector's result; the captions
    // inside text boxes are listed apart (`CaptionDetection::in_text_boxes`), with the
    // position of the top-level paragraph that holds their text box.
    CaptionDetection captions() const;

    // Paragraphs 0 … cover_end()-1 are the cover's page (its blank lines too); 0 when
    // the document has no cover.
    int cover_end() const { return cover_end_; }
    bool has_cover() const { return cover_end_ > 0; }
    // The first chapter's heading (a numbered level-1 heading, never a front-matter
    // title); -1 when there is none.
    int first_chapter() const { return first_chapter_; }
    // True when what stands between the cover and the first chapter is what a thesis
    // puts there: a contents, an abstract, a declaration, a list of figures.
    bool has_front_matter() const { return front_matter_; }
    // Paragraphs that look like headings (a heading number and a title's length) but
    // were not recognised with confidence: their siblings disagree, they stand in a list,
    // their numbers do not begin at one. They keep their role outside the headings.
    int unsure_headings() const { return unsure_headings_; }
    // Paragraphs in a body style whose type is much larger than the body text's (a title
    // or a slogan set in a style of its own): not surely body text, so they keep their
    // role outside the body.
    int unsure_body() const { return unsure_body_; }

    // Where the front matter begins: the one answer every step reads. Paragraphs
    // 0 … front_start()-1 stand before the first front-matter title (摘要, Abstract, 目录,
    // a list of figures …), contents title or entry, or first chapter (one not ranked by
    // its type size alone): the cover, an inner title page, declarations (声明, 授权书:
    // signed forms that stand before the abstract) and other forms. Only the cover step
    // touches them: they have no role but cover line, blank or other. 0 when the document
    // has no such title (a letter, a notice), or when it stands first.
    int front_start() const { return front_start_; }
    // The kind of document. An official document is recognised by several of its
    // elements together, never by one alone; a regulation (its articles 第一条, 第二条,
    // 第三条, or the official type with a regulation's title) is laid out as one.
    DocumentKind kind() const { return kind_; }
    // Where the official document's elements stand (see OfficialLayout).
    const OfficialLayout& official() const { return official_; }

    // The top-level paragraphs as the contents recogniser reads them, from this reading.
    std::vector<TocLine> toc_lines() const;

    // True while the body of `doc` has the structure this index was read from.
    bool is_current(const docx::Document& doc) const;

    // Follows what the blank-paragraph cleaner did to `doc`: it removed the paragraphs
    // at `removed` (positions in this index, ascending; blank lines and lone page breaks
    // only) and trimmed blanks from the edges of others (`trimmed`), which leaves every
    // paragraph's trimmed text as it was. Returns false when that may have changed more
    // than the positions (a cover or a contents found or lost, sizes that rank headings);
    // the caller then reads the document again.
    bool follow_cleaning(docx::Document& doc, const std::vector<int>& removed, bool trimmed);

    // The differences between this reading and `other` (another reading of the same
    // document), one line each; empty when they agree. For checks that a kept index
    // still is what a new reading would give.
    QStringList differences(const DocumentIndex& other) const;

    // Front- and back-matter titles: 摘要, Abstract, 目录, 致谢, 参考文献, 附录, 声明, …
    // (spaces inside ignored, any letter case).
    static bool is_matter_title(const QString& text);
    static bool is_references_title(const QString& text);
    // Back-matter titles: 参考文献, 致谢, 附录…, 作者简介, 攻读…期间…; every other matter
    // title opens front matter.
    static bool is_back_matter_title(const QString& text);
    // A declaration or authorisation title ("声明", "原创性声明", "版权使用授权书"): a
    // signed form, which stands before the front matter.
    static bool is_declaration_title(const QString& text);
    // An appendix title ("附录A …", "附录 B", "附录一"): the appendix letter, else "".
    static QString appendix_letter(const QString& text, int ordinal);
    // A numbered line that reads like a sentence, not a title ("1. 数据采集：从传感器读取原始数据").
    static bool reads_like_sentence(const QString& text);
    // The caption kind of a style name ("图片标签" → "图", "表格标签" → "表"); "" when the
    // name names no kind (a plain "Caption").
    static QString caption_kind_of_style(const QString& style_name);
    static bool is_caption_style(const QString& style_name);
    static bool is_heading_style(const QString& style_name);
    // A caption recognised by its text: the label followed by white space, a colon or a
    // number ("图 系统结构", "表2-1 参数"); "图中可以看出…", "表明…" are not.
    static bool caption_by_text(const QString& text, QString* kind, QString* number, QString* description);
    // A caption's text reads as a title, not as a sentence that begins with a label and
    // number: it does not end in "。：；" and no verb or particle follows the number
    // ("图3.5是…", "如表2-1所示", "图2中可以看出…").
    static bool reads_as_caption_title(const QString& text);
    // A line of a list of figures or tables: leader dots or a tab, then a page number.
    static bool is_list_entry(const QString& text);

private:
    int find_cover_end() const;
    void read_cover();
    void read_contents(docx::Document& doc, const std::vector<TocLine>& lines);
    void read_headings_and_captions();
    void read_document_title();
    void read_references_and_lists();
    void keep_large_type_out_of_the_body();
    void read_chapters();
    bool contents_is_confident(int title) const;
    void read_front_start();
    void read_kind();
    void read_text_box_captions();
    // What stands beside the top-level paragraph at `i` (previous or next), passing over
    // at most one blank paragraph and an English caption line ("Fig. 2.1 …"): a picture
    // (paragraph, or table holding one) or a table.
    bool beside_picture(std::size_t i) const;
    bool beside_table(std::size_t i) const;

    std::vector<IndexedParagraph> items_;
    const xmlDoc* xml_ = nullptr;
    std::uintptr_t version_ = 0;
    int cover_end_ = 0;
    int first_chapter_ = -1;
    int front_start_ = 0;
    DocumentKind kind_ = DocumentKind::OTHER;
    OfficialLayout official_;
    bool front_matter_ = false;
    bool size_ranked_ = false;  // headings were ranked by font size, boldness and indent
    int unsure_headings_ = 0;
    int unsure_body_ = 0;
    std::vector<std::pair<QString, CaptionItem>> text_box_captions_;
    QHash<const xmlNode*, int> position_;  // top-level paragraph element → position, while reading
};

}  // namespace core
