#include "core/caption_formatter.h"

#include "core/document_index.h"
#include "core/fields.h"
#include "core/paragraph_look.h"
#include "core/step.h"
#include "core/vocabulary.h"
#include "docx/errors.h"
#include "docx/run.h"
#include "docx/styles.h"
#include "docx/field.h"
#include "docx/units.h"
#include "docx/xml.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace core {

namespace x = docx::xml;

// ---- patterns ---------------------------------------------------------------------
// Each thread keeps its own compiled copy: the batch worker and the interface thread
// may match at the same time.

namespace {

}  // namespace

// ---- rewriting part of a paragraph's text -------------------------------------------

namespace {

// One character or string of the paragraph's text and the element that holds it.
// `node` is a text element of a direct run (w:t, w:tab, w:br, w:cr, w:noBreakHyphen),
// or null for text that stands outside the direct runs (hyperlinks, insertions,
// simple fields, content controls), which the engine does not edit.
struct TextPiece {
    xmlNode* node = nullptr;
    qsizetype start = 0;
    QString text;
    qsizetype end() const { return start + text.size(); }
};

// A complex field of the direct runs: its field characters and instructions, and the
// text offsets at which it begins and ends. A field begun in an earlier paragraph
// begins "before" the text; one that does not end here ends "after" it.
struct FieldSpan {
    std::vector<xmlNode*> nodes;
    qsizetype begin = 0;
    qsizetype end = std::numeric_limits<qsizetype>::max();
};

struct TextMap {
    std::vector<TextPiece> pieces;
    std::vector<FieldSpan> fields;
};

// Text of content outside the direct runs, read as the paragraph text reads it.
QString container_text(const xmlNode* n) {
    QString s;
    for (xmlNode* c : x::element_children(n)) {
        if (x::is(c, "r"))
            s += docx::Run(c).text();
        else if (!x::is(c, "del") && !x::is(c, "moveFrom") && !x::is(c, "pPr") && !x::is(c, "rPr"))
            s += container_text(c);
    }
    return s;
}

// Maps the paragraph's text onto its elements. Returns nullopt when the map does not
// reproduce the text the document library reads, so that nothing is edited on a guess.
std::optional<TextMap> map_text(const docx::Paragraph& paragraph) {
    TextMap map;
    qsizetype offset = 0;
    int depth = 0;
    auto add = [&](xmlNode* node, const QString& text) {
        if (text.isEmpty()) return;
        map.pieces.push_back({node, offset, text});
        offset += text.size();
    };
    for (xmlNode* child : x::element_children(paragraph.element())) {
        if (!x::is(child, "r")) {
            add(nullptr, container_text(child));
            continue;
        }
        const qsizetype run_start = offset;
        for (xmlNode* c : x::element_children(child)) {
            if (x::is(c, "t")) {
                add(c, x::text_content(c));
            } else if (x::is(c, "tab")) {
                add(c, QStringLiteral("\t"));
            } else if (x::is(c, "br")) {
                const auto type = x::attr(c, "type");
                if (!type || *type == QStringLiteral("textWrapping")) add(c, QStringLiteral("\n"));
            } else if (x::is(c, "cr")) {
                add(c, QStringLiteral("\n"));
            } else if (x::is(c, "noBreakHyphen")) {
                add(c, QStringLiteral("-"));
            } else if (x::is(c, "fldChar")) {
                const docx::field::CharType type = docx::field::char_type(c);
                if (type == docx::field::CharType::Begin) {
                    if (depth++ == 0) map.fields.push_back({{}, offset});
                } else if (depth == 0) {
                    // The field began in an earlier paragraph.
                    map.fields.push_back({{}, -1});
                    if (type != docx::field::CharType::End) depth = 1;
                }
                map.fields.back().nodes.push_back(c);
                if (type == docx::field::CharType::End && --depth <= 0) {
                    depth = 0;
                    map.fields.back().end = offset;
                }
            } else if ((x::is(c, "instrText") || x::is(c, "delInstrText")) && depth > 0) {
                map.fields.back().nodes.push_back(c);
            }
        }
        QString run_text;
        for (auto it = map.pieces.rbegin(); it != map.pieces.rend() && it->start >= run_start; ++it)
            run_text.prepend(it->text);
        if (run_text != docx::Run(child).text()) return std::nullopt;
    }
    QString whole;
    for (const TextPiece& piece : map.pieces) whole += piece.text;
    if (whole != paragraph.text()) return std::nullopt;
    return map;
}

// Puts `text` in place of the text element `node` (nothing when empty), written the
// way the document library writes run text.
void replace_text_element(xmlNode* node, const QString& text) {
    if (!text.isEmpty()) {
        docx::Run scratch(x::create(node, "r"));
        scratch.set_text(text);
        for (xmlNode* c : x::element_children(scratch.element())) {
            if (!x::is(c, "rPr")) x::insert_before(node, x::deep_copy(c, node->doc));
        }
        x::remove(scratch.element());
    }
    x::remove(node);
}

// Replaces the characters [from, to) of the paragraph's text with `replacement`,
// keeping every other character, element and run property where it is. Returns false,
// changing nothing, when a character of the range stands outside the direct runs or a
// field shows any of it: a number that a field (SEQ, STYLEREF, …) shows stays the
// field's, and fields are never removed.
bool replace_text_range(const docx::Paragraph& paragraph, qsizetype from, qsizetype to,
                        const QString& replacement) {
    const auto map = map_text(paragraph);
    if (!map || from >= to) return false;

    std::vector<const TextPiece*> hit;
    for (const TextPiece& piece : map->pieces) {
        if (piece.end() <= from || piece.start >= to) continue;
        const bool partial = piece.start < from || piece.end() > to;
        if (!piece.node || (partial && !x::is(piece.node, "t"))) return false;
        hit.push_back(&piece);
    }
    if (hit.empty() || hit.front()->start > from) return false;

    for (const FieldSpan& field : map->fields) {
        if (field.begin == field.end || field.end <= from || field.begin >= to) continue;
        return false;
    }

    const TextPiece& first = *hit.front();
    QString first_text = first.text.left(from - first.start) + replacement;
    if (first.end() > to) first_text += first.text.mid(to - first.start);
    for (std::size_t i = 1; i < hit.size(); ++i) {
        const TextPiece& piece = *hit[i];
        replace_text_element(piece.node, piece.end() > to ? piece.text.mid(to - piece.start) : QString());
    }
    replace_text_element(first.node, first_text);
    return true;
}

// A typed caption number read into its parts: "2.3" → {"2", "3"}, "A-1" → {"A", "1"}; the
// key compares numbers whatever their separators and digit widths ("２-３" is "2.3").
struct NumberParts {
    std::vector<std::pair<qsizetype, qsizetype>> spans;  // start and length of each part
    QString key;
};

NumberParts parts_of(const QString& number) {
    NumberParts out;
    qsizetype i = 0;
    while (i < number.size()) {
        const QChar c = number.at(i);
        if (!c.isDigit() && !c.isLetter()) {
            ++i;
            continue;
        }
        const bool digits = c.isDigit();
        qsizetype j = i;
        while (j < number.size() && (digits ? number.at(j).isDigit() : number.at(j).isLetter())) ++j;
        QString part;
        if (digits) {
            long long value = 0;
            for (qsizetype k = i; k < j; ++k) value = value * 10 + number.at(k).digitValue();
            part = QString::number(value);
        } else {
            part = number.mid(i, j - i).toUpper();
        }
        if (!out.key.isEmpty()) out.key += QLatin1Char('|');
        out.key += part;
        out.spans.emplace_back(i, j - i);
        i = j;
    }
    return out;
}

// The typed reference to a caption in running text: "图2.3", "如图 2.3 所示", "见表3-1",
// "续表A-2". Group 1 is the label, group 2 the number.
const QRegularExpression& REFERENCE_RE() {
    static thread_local const QRegularExpression re = unicode_re(
        R"((图|表)\s*((?:[A-Z]|\d+)(?:[\.．\-－–—]\d+)+|\d+)(?![\d\.．\-－–—]\d))");
    return re;
}

// The English line of a bilingual caption, with its number in group 1.
const QRegularExpression& ENGLISH_LINE_RE() {
    static thread_local const QRegularExpression re = unicode_re(
        R"(^\s*(?:Fig\.?|Figure|Table)\s*((?:[A-Z]|\d+)(?:[\.．\-－–—]\d+)*))", QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The text that replaces the number at [from, from + old_number.size()) so that it reads
// `new_number`: part by part when both have as many parts (each separator stays as
// typed), else the whole number. Appends (position, length, text) edits.
void number_edits(const QString& old_number, qsizetype from, const QString& new_number,
                  std::vector<std::tuple<qsizetype, qsizetype, QString>>& edits) {
    const NumberParts a = parts_of(old_number);
    const NumberParts b = parts_of(new_number);
    if (a.key == b.key) return;
    if (a.spans.size() == b.spans.size()) {
        // A part whose value stays keeps its characters ("２" stays for 2).
        const QStringList old_values = a.key.split(QLatin1Char('|'));
        const QStringList new_values = b.key.split(QLatin1Char('|'));
        for (std::size_t k = 0; k < a.spans.size(); ++k) {
            const QString new_part = new_number.mid(b.spans[k].first, b.spans[k].second);
            if (old_values[static_cast<qsizetype>(k)] != new_values[static_cast<qsizetype>(k)])
                edits.emplace_back(from + a.spans[k].first, a.spans[k].second, new_part);
        }
    } else {
        edits.emplace_back(from, old_number.size(), new_number);
    }
}

// Applies edits to the paragraph's text, last first so that earlier positions stay
// where they are; an edit the text map refuses (a field shows it, it stands in a
// hyperlink) is passed over. Returns the number of edits made.
int apply_edits(const docx::Paragraph& paragraph, std::vector<std::tuple<qsizetype, qsizetype, QString>> edits) {
    std::sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return std::get<0>(a) > std::get<0>(b); });
    int made = 0;
    for (const auto& [at, length, text] : edits)
        if (replace_text_range(paragraph, at, at + length, text)) ++made;
    return made;
}

qsizetype leading_space(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    return i;
}

// Gives one caption its new number. The part of the text before the description (label,
// old number, the white space between) becomes the label and the new number; the
// description stays where it stands. A caption found by its label alone gains the number
// only when it plainly is one, the label followed by white space or a colon ('图 系统结构',
// '图：系统结构'); a word that merely begins with the label ('表明…', '图书馆') and a bare
// label (a heading '公式') keep their text.
CaptionItem rewrite_caption(const std::vector<docx::Paragraph>& paragraphs, const QString& kind,
                            const CaptionItem& item, const QString& number) {
    CaptionItem kept{item.index, item.text, number, item.description};
    if (item.index < 0 || item.index >= static_cast<int>(paragraphs.size())) return kept;
    const docx::Paragraph& paragraph = paragraphs[item.index];
    const QString full = paragraph.text();
    const QString text = full.trimmed();
    kept.text = text;
    if (text != item.text || !text.startsWith(kind)) return kept;

    QString description;
    qsizetype prefix_length = 0;
    if (!item.number.isEmpty()) {
        // Only the number's characters change: the label, the spaces and the description
        // stay as typed.
        const auto m = recognise::caption_re().match(text);
        if (!m.hasMatch()) return kept;
        std::vector<std::tuple<qsizetype, qsizetype, QString>> edits;
        number_edits(m.captured(2), leading_space(full) + m.capturedStart(2), number, edits);
        if (edits.empty() || apply_edits(paragraph, edits) != static_cast<int>(edits.size())) return kept;
        return CaptionItem{item.index, paragraph.text().trimmed(), number, m.captured(3).trimmed()};
    } else {
        const QString rest = text.mid(kind.size());
        const bool plain_caption = !rest.isEmpty() && (rest.at(0).isSpace() || rest.at(0) == QLatin1Char(':') ||
                                                       rest.at(0) == QChar(0xFF1A));
        if (!plain_caption) return kept;
        description = rest.trimmed();
        prefix_length = text.size() - description.size();
    }

    const QString prefix = kind + number + (description.isEmpty() ? QString() : QStringLiteral("  "));
    const qsizetype lead = leading_space(full);
    if (!replace_text_range(paragraph, lead, lead + prefix_length, prefix)) return kept;
    return CaptionItem{item.index, prefix + description, number, description};
}

std::optional<QString> fill_for(const QString& name, const QString& fallback) {
    const auto& colors = TABLE_BG_COLORS();
    const auto it = colors.constFind(name);
    return it == colors.constEnd() ? std::optional<QString>(fallback) : *it;
}

}  // namespace

// ---- detection --------------------------------------------------------------------

namespace {

// Whether a caption's number is the document's own: shown by automatic numbering (its
// own or its style's), which no text rewrite can reach and none may take away.
bool numbered_automatically(const DocumentIndex& index, int at) {
    return at >= 0 && at < static_cast<int>(index.size()) && index[static_cast<std::size_t>(at)].numbered;
}

// The document's own form of caption numbers, read from the numbers its captions type:
// with the chapter and a dot ("图2.3") or a dash ("图2-3"), or counted through the
// document without a chapter ("图5"). Documents without typed numbers take the dash.
struct NumberForm {
    bool per_chapter = true;
    QChar separator = QLatin1Char('-');
};

NumberForm number_form(const DocumentIndex& index) {
    int dots = 0, dashes = 0, flat = 0;
    for (const IndexedParagraph& item : index.paragraphs()) {
        if (item.role != Role::CAPTION || item.caption_number.isEmpty() || item.caption_continued || item.numbered)
            continue;
        const NumberParts parts = parts_of(item.caption_number);
        if (parts.spans.size() < 2) {
            ++flat;
            continue;
        }
        const QChar sep = item.caption_number.at(parts.spans[0].first + parts.spans[0].second);
        if (sep == QLatin1Char('.') || sep == QChar(u'．')) ++dots;
        else ++dashes;
    }
    NumberForm form;
    if (dots + dashes == 0 && flat > 0) form.per_chapter = false;
    if (dots > dashes) form.separator = QLatin1Char('.');
    return form;
}

// Numbers the captions per kind and chapter in the document's own form. Every caption
// takes its place in the count; only a number typed as plain text is rewritten (a field
// or automatic numbering keeps showing its own), and with it every typed reference to
// it ("如图2.3所示") and the English line under it, by one mapping from old to new
// numbers applied once to each place. A chapter's captions of a kind whose numbers are
// not unique (two typed with one number, or a number that a line beside nothing or a
// caption in a text box also shows) keep their numbers; `left` names them.
CaptionDetection renumber_with(const std::vector<docx::Paragraph>& paragraphs, const DocumentIndex& index,
                               const CaptionDetection& detected, docx::Document* doc = nullptr,
                               QStringList* left = nullptr) {
    const NumberForm form = number_form(index);
    CaptionDetection result;
    result.in_text_boxes = detected.in_text_boxes;
    auto item_at = [&](int i) -> const IndexedParagraph* {
        return i >= 0 && i < static_cast<int>(index.size()) ? &index[static_cast<std::size_t>(i)] : nullptr;
    };
    // Numbers shown outside the count, per kind: numbered titles beside nothing, captions
    // in text boxes.
    QHash<QString, QSet<QString>> outside;
    for (const IndexedParagraph& item : index.paragraphs())
        if (item.caption_like) {
            QString kind, number;
            if (DocumentIndex::caption_by_text(item.text, &kind, &number, nullptr) && !number.isEmpty())
                outside[kind].insert(parts_of(number).key);
        }
    for (const auto& [kind, item] : detected.in_text_boxes)
        if (!item.number.isEmpty()) outside[kind].insert(parts_of(item.number).key);

    QHash<QString, QHash<QString, QString>> mapping;  // kind → old key → new number
    for (const auto& [kind, items] : detected.kinds) {
        std::vector<CaptionItem>& out = result.at(kind);
        // New numbers, and the group (chapter) each caption is counted in.
        std::vector<QString> numbers(items.size()), groups(items.size());
        QHash<QString, int> per_chapter;
        int without_chapter = 0;
        QHash<QString, int> old_keys;  // typed numbers of the kind, counted
        for (std::size_t k = 0; k < items.size(); ++k) {
            const CaptionItem& item = items[k];
            const IndexedParagraph* indexed = item_at(item.index);
            if (indexed && indexed->caption_continued) continue;
            if (!item.number.isEmpty()) ++old_keys[parts_of(item.number).key];
            QString chapter = form.per_chapter && indexed ? indexed->chapter : QString();
            if (chapter.isEmpty() && form.per_chapter) chapter = recognise::chapter_from_old_number(item.number);
            groups[k] = chapter;
            const int n = chapter.isEmpty() ? ++without_chapter : ++per_chapter[chapter];
            numbers[k] = chapter.isEmpty() ? QString::number(n) : chapter + form.separator + QString::number(n);
        }
        // Groups where a number would change and some number is not unique.
        QSet<QString> ambiguous, changing;
        for (std::size_t k = 0; k < items.size(); ++k) {
            const CaptionItem& item = items[k];
            const IndexedParagraph* indexed = item_at(item.index);
            if (indexed && indexed->caption_continued) continue;
            const QString old_key = parts_of(item.number).key;
            const QString new_key = parts_of(numbers[k]).key;
            if (item.number.isEmpty() || old_key != new_key) changing.insert(groups[k]);
            if (!item.number.isEmpty() &&
                (old_keys.value(old_key) > 1 || outside.value(kind).contains(old_key)))
                ambiguous.insert(groups[k]);
            if (old_key != new_key && outside.value(kind).contains(new_key)) ambiguous.insert(groups[k]);
        }
        for (std::size_t k = 0; k < items.size(); ++k) {
            const CaptionItem& item = items[k];
            const IndexedParagraph* indexed = item_at(item.index);
            if (indexed && indexed->caption_continued) {
                out.push_back(item);  // renumbered with the references below
                continue;
            }
            if (ambiguous.contains(groups[k]) && changing.contains(groups[k])) {
                if (left) *left << item.text.left(12);
                out.push_back(item);
                continue;
            }
            const QString& number = numbers[k];
            if (numbered_automatically(index, item.index)) {
                out.push_back(CaptionItem{item.index, item.text, number, item.description});
                continue;
            }
            if (!item.number.isEmpty() && parts_of(item.number).key == parts_of(number).key) {
                out.push_back(item);  // already right: nothing changes
                continue;
            }
            CaptionItem done = rewrite_caption(paragraphs, kind, item, number);
            if (!item.number.isEmpty() && done.text != item.text) mapping[kind].insert(parts_of(item.number).key, number);
            out.push_back(done);
        }
    }
    if (mapping.isEmpty() || !doc) return result;

    // The English line under each renumbered caption, and the continued tables' captions.
    QSet<const xmlNode*> captions;
    for (const IndexedParagraph& item : index.paragraphs())
        if (item.role == Role::CAPTION) captions.insert(item.paragraph.element());
    for (auto& [kind, items] : result.kinds) {
        for (CaptionItem& item : items) {
            const IndexedParagraph* indexed = item_at(item.index);
            if (!indexed) continue;
            const docx::Paragraph& paragraph = paragraphs[static_cast<std::size_t>(item.index)];
            const QString old_number = indexed->caption_number;
            if (old_number.isEmpty()) continue;
            const auto found = mapping.value(kind).constFind(parts_of(old_number).key);
            if (found == mapping.value(kind).constEnd()) continue;
            if (indexed->caption_continued) {
                const QString text = paragraph.text();
                const auto m = REFERENCE_RE().match(text);
                if (!m.hasMatch()) continue;
                std::vector<std::tuple<qsizetype, qsizetype, QString>> edits;
                number_edits(m.captured(2), m.capturedStart(2), *found, edits);
                if (apply_edits(paragraph, edits) > 0) {
                    item.text = paragraph.text().trimmed();
                    item.number = *found;
                }
                continue;
            }
            // The English line directly under the caption.
            const xmlNode* next = paragraph.element()->next;
            while (next && (next->type != XML_ELEMENT_NODE || (!x::is(next, "p") && !x::is(next, "tbl") && !x::is(next, "sdt"))))
                next = next->next;
            if (!next || !x::is(next, "p") || captions.contains(next)) continue;
            const docx::Paragraph english(const_cast<xmlNode*>(next), doc);
            const QString text = english.text();
            const auto m = ENGLISH_LINE_RE().match(text);
            if (!m.hasMatch() || parts_of(m.captured(1)).key != parts_of(old_number).key) continue;
            std::vector<std::tuple<qsizetype, qsizetype, QString>> edits;
            number_edits(m.captured(1), m.capturedStart(1), *found, edits);
            apply_edits(english, edits);
        }
    }

    // Typed references in every other paragraph of the body (tables and text boxes too),
    // the lists of figures and contents aside.
    std::vector<xmlNode*> all;
    x::walk_content(doc->body(), [&](xmlNode* e) {
        if (x::is(e, "p")) all.push_back(e);
        return true;
    });
    QHash<const xmlNode*, const IndexedParagraph*> indexed_of;
    for (const IndexedParagraph& item : index.paragraphs()) indexed_of.insert(item.paragraph.element(), &item);
    for (xmlNode* p : all) {
        if (captions.contains(p)) continue;
        if (const IndexedParagraph* item = indexed_of.value(p); item && (item->role == Role::TOC_ENTRY || item->toc_style))
            continue;
        const docx::Paragraph paragraph(p, doc);
        const QString text = paragraph.text();
        if (!text.contains(QChar(u'图')) && !text.contains(QChar(u'表'))) continue;
        if (DocumentIndex::is_list_entry(text.trimmed())) continue;
        std::vector<std::tuple<qsizetype, qsizetype, QString>> edits;
        for (auto it = REFERENCE_RE().globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const auto kind_map = mapping.constFind(m.captured(1));
            if (kind_map == mapping.constEnd()) continue;
            const auto found = kind_map->constFind(parts_of(m.captured(2)).key);
            if (found == kind_map->constEnd()) continue;
            number_edits(m.captured(2), m.capturedStart(2), *found, edits);
        }
        if (!edits.empty()) apply_edits(paragraph, edits);
    }
    return result;
}

}  // namespace

CaptionDetection CaptionFormatter::detect_captions(docx::Document& doc) { return DocumentIndex(doc).captions(); }

// ---- chapters ---------------------------------------------------------------------

std::vector<QString> CaptionFormatter::_build_chapter_index(docx::Document& doc) {
    const DocumentIndex index(doc);
    std::vector<QString> chapters;
    chapters.reserve(index.size());
    for (const IndexedParagraph& item : index.paragraphs()) chapters.push_back(item.chapter);
    return chapters;
}

// ---- renumbering ------------------------------------------------------------------

CaptionDetection CaptionFormatter::renumber_captions(docx::Document& doc, const CaptionDetection& detected) {
    const DocumentIndex index(doc);
    const auto paragraphs = doc.paragraphs();
    return renumber_with(paragraphs, index, detected, &doc);
}

// ---- styling ----------------------------------------------------------------------

void CaptionFormatter::_apply_style(docx::Paragraph paragraph, const CaptionStyle& style) {
    write_paragraph_look(paragraph, style.alignment, style.space_before, style.space_after, style.line_spacing);

    const std::optional<ColorSetting> color = color_setting_for_name(style.color_name);
    // What apply_run_font and apply_run_size write, converted once for the paragraph.
    const QByteArray font = style.font_name.toUtf8();
    const std::string_view font_view(font.constData(), static_cast<std::size_t>(font.size()));
    const int size = std::max(docx::units::pt_to_half_points(style.font_size), 1);
    for (xmlNode* c = paragraph.element()->children; c; c = c->next) {
        if (!x::is(c, "r")) continue;
        const docx::Run r(c);
        docx::RunWriter run{r};
        // A Chinese font sets the East Asian font only: Latin text keeps its font.
        run.set_fonts(font_view);
        run.set_size_half_points(size);
        run.set_bold(style.bold);
        run.set_italic(style.italic);
        if (color) apply_run_color(run, r, paragraph.document(), *color);
    }
}

StepResult CaptionFormatter::run(docx::Document& doc, const DocumentIndex& index, const CaptionConfig& config,
                                 bool renumber) {
    // Renumbering changes only the captions' own text, so the index's paragraphs stay
    // valid for the styling after it.
    std::vector<docx::Paragraph> paragraphs;
    paragraphs.reserve(index.size());
    for (const IndexedParagraph& item : index.paragraphs()) paragraphs.push_back(item.paragraph);
    CaptionDetection detected = index.captions();
    QStringList left;
    if (renumber) detected = renumber_with(paragraphs, index, detected, &doc, &left);

    bool fields = false;
    for (const auto& [kind, items] : detected.kinds) {
        const CaptionStyle style = config.get_style(kind);
        for (const CaptionItem& item : items) {
            if (item.index < 0 || item.index >= static_cast<int>(paragraphs.size())) continue;
            _apply_style(paragraphs[static_cast<std::size_t>(item.index)], style);
            fields = fields || index[static_cast<std::size_t>(item.index)].field;
        }
    }
    for (const docx::Table& table : _captioned_tables(doc, index)) {
        if (_is_borderless_table(table)) continue;
        _apply_table_style(table, config.get_table_config(), _is_three_line_table(table));
    }
    // Numbers shown by fields are brought up to date when the document is next opened.
    if (fields && renumber) mark_fields_for_update(doc, &index);

    const int figures = static_cast<int>(detected.at(QStringLiteral("图")).size());
    const int tables = static_cast<int>(detected.at(QStringLiteral("表")).size());
    const int formulas = static_cast<int>(detected.at(QStringLiteral("公式")).size());
    StepResult result;
    result.count = figures + tables + formulas;
    result.details = CaptionCounts{{QStringLiteral("figures"), figures},
                                   {QStringLiteral("tables"), tables},
                                   {QStringLiteral("formulas"), formulas},
                                   {QStringLiteral("total"), result.count}};
    if (result.count == 0) result.notices << NOTICE_NO_CAPTION;
    if (!left.isEmpty())
        result.notices << QStringLiteral("%1 个题注的编号重复或与其他编号相同，重新编号会使文中引用含义不明，已保持原编号：%2")
                              .arg(left.size())
                              .arg(left.join(QStringLiteral("、")));
    int like = 0;
    for (const IndexedParagraph& item : index.paragraphs()) like += item.caption_like ? 1 : 0;
    if (like > 0)
        result.notices << QStringLiteral("%1 个形似题注的段落旁没有图片或表格，未识别为题注，已保持原样").arg(like);
    return result;
}

CaptionCounts CaptionFormatter::format_document(docx::Document& doc, const CaptionConfig& config, bool renumber) {
    const DocumentIndex index(doc);
    return run(doc, index, config, renumber).details;
}

// ---- tables -----------------------------------------------------------------------

void CaptionFormatter::_format_tables(docx::Document& doc, const std::vector<CaptionItem>& table_items,
                                      const TableConfig& config) {
    if (table_items.empty()) return;
    for (const docx::Table& table : doc.tables()) _apply_table_style(table, config, false);
}

namespace {

// The element beside `node` in the body (previous or next), passing over what shows
// nothing (bookmarks, proofing marks) and blank paragraphs without a picture.
const xmlNode* neighbour(const xmlNode* node, bool forward, const QHash<const xmlNode*, int>& position,
                         const DocumentIndex& index) {
    for (const xmlNode* n = forward ? node->next : node->prev; n; n = forward ? n->next : n->prev) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (x::is(n, "tbl") || x::is(n, "sdt") || x::is(n, "sectPr")) return n;
        if (!x::is(n, "p")) continue;
        const auto it = position.constFind(n);
        if (it == position.constEnd()) return n;
        const IndexedParagraph& item = index[static_cast<std::size_t>(*it)];
        if (item.role == Role::BLANK && !item.picture && !item.section_break) continue;
        return n;
    }
    return nullptr;
}

bool is_table_caption(const xmlNode* n, const QHash<const xmlNode*, int>& position, const DocumentIndex& index) {
    if (!n) return false;
    const auto it = position.constFind(n);
    if (it == position.constEnd()) return false;
    const IndexedParagraph& item = index[static_cast<std::size_t>(*it)];
    return item.role == Role::CAPTION && item.caption_kind == QStringLiteral("表");
}

// Border edges of a w:tblBorders or w:tcBorders element that show a line, by local
// name; an edge written with "none" or "nil" is switched off.
void read_edges(const xmlNode* borders, QHash<QString, bool>& edges) {
    for (xmlNode* edge : x::element_children(borders)) {
        const QString val = x::attr_or(edge, "val");
        const QString name = QString::fromUtf8(x::local_name(edge).data(), static_cast<qsizetype>(x::local_name(edge).size()));
        edges[name] = !val.isEmpty() && val != QStringLiteral("none") && val != QStringLiteral("nil");
    }
}

// How a table is drawn: the table-level edges (the style chain, then the table's own
// w:tblBorders), whether any cell (or the style's conditional formats) draws a vertical
// or any visible edge, and whether anything about borders is written at all.
struct TableDrawing {
    QHash<QString, bool> edges;  // top, left/start, bottom, right/end, insideH, insideV
    bool cell_vertical = false;
    bool cell_visible = false;
    bool cell_top = false;
    bool cell_bottom = false;
    bool any_border_written = false;
};

TableDrawing drawing_of(const docx::Table& table) {
    TableDrawing d;
    const xmlNode* tblpr = x::child(table.element(), "tblPr");
    auto read_cell_borders = [&](const xmlNode* tcborders, bool first_row, bool last_row) {
        if (!tcborders) return;
        QHash<QString, bool> edges;
        read_edges(tcborders, edges);
        if (!edges.isEmpty()) d.any_border_written = true;
        for (auto it = edges.constBegin(); it != edges.constEnd(); ++it) {
            if (!it.value()) continue;
            d.cell_visible = true;
            const QString& side = it.key();
            if (side == QStringLiteral("left") || side == QStringLiteral("right") || side == QStringLiteral("start") ||
                side == QStringLiteral("end") || side == QStringLiteral("insideV"))
                d.cell_vertical = true;
            if (side == QStringLiteral("top") && first_row) d.cell_top = true;
            if (side == QStringLiteral("bottom") && last_row) d.cell_bottom = true;
        }
    };
    // The style chain, farthest first, so that nearer styles override.
    std::vector<const xmlNode*> chain;
    if (docx::Document* doc = table.document(); doc && tblpr) {
        const docx::Styles styles = doc->styles();
        QString id = x::attr_or(x::child(tblpr, "tblStyle"), "val");
        QSet<QString> seen;
        while (!id.isEmpty() && !seen.contains(id)) {
            seen.insert(id);
            const xmlNode* style = styles.by_id(id);
            if (!style) break;
            chain.insert(chain.begin(), style);
            id = x::attr_or(x::child(style, "basedOn"), "val");
        }
    }
    for (const xmlNode* style : chain) {
        if (const xmlNode* borders = x::child(x::child(style, "tblPr"), "tblBorders")) {
            read_edges(borders, d.edges);
            d.any_border_written = true;
        }
        read_cell_borders(x::child(x::child(style, "tcPr"), "tcBorders"), false, false);
        for (xmlNode* conditional : x::children(style, "tblStylePr")) {
            const QString type = x::attr_or(conditional, "type");
            read_cell_borders(x::child(x::child(conditional, "tcPr"), "tcBorders"), type == QStringLiteral("firstRow"),
                              type == QStringLiteral("lastRow"));
        }
    }
    if (const xmlNode* borders = x::child(tblpr, "tblBorders")) {
        read_edges(borders, d.edges);
        d.any_border_written = true;
    }
    const auto rows = table.rows();
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (const docx::Cell& cell : rows[r].own_cells())
            read_cell_borders(x::child(x::child(cell.element(), "tcPr"), "tcBorders"), r == 0, r + 1 == rows.size());
    return d;
}

bool edge(const TableDrawing& d, const char* a, const char* b = nullptr) {
    return d.edges.value(QString::fromLatin1(a), false) || (b && d.edges.value(QString::fromLatin1(b), false));
}

}  // namespace

std::vector<docx::Table> CaptionFormatter::_captioned_tables(docx::Document& doc, const DocumentIndex& index) {
    // Only a table beside a table caption can be named by one. While the index is
    // current, its captions lead to those tables without a walk through the whole body.
    std::vector<int> table_captions;
    for (std::size_t i = 0; i < index.size(); ++i)
        if (index[i].role == Role::CAPTION && index[i].caption_kind == QStringLiteral("表"))
            table_captions.push_back(static_cast<int>(i));
    if (table_captions.empty()) return {};
    QHash<const xmlNode*, int> position;
    position.reserve(static_cast<qsizetype>(index.size()));
    for (std::size_t i = 0; i < index.size(); ++i) position.insert(index[i].paragraph.element(), static_cast<int>(i));
    std::vector<docx::Table> tables;
    if (index.is_current(doc)) {
        // In document order: the table before a caption comes before the one after it,
        // which comes no later than the table before the next caption.
        for (const int i : table_captions) {
            const xmlNode* caption = index[static_cast<std::size_t>(i)].paragraph.element();
            for (const bool forward : {false, true}) {
                const xmlNode* n = neighbour(caption, forward, position, index);
                if (n && x::is(n, "tbl") && (tables.empty() || tables.back().element() != n))
                    tables.emplace_back(const_cast<xmlNode*>(n), &doc);
            }
        }
    } else {
        tables = doc.tables();
    }
    std::vector<docx::Table> out;
    for (const docx::Table& table : tables) {
        const xmlNode* before = neighbour(table.element(), false, position, index);
        const xmlNode* after = neighbour(table.element(), true, position, index);
        // A caption between two tables names the one after it, as table captions stand
        // above their tables.
        const bool named_before = is_table_caption(before, position, index);
        bool named_after = is_table_caption(after, position, index);
        if (named_after) {
            const xmlNode* beyond = neighbour(after, true, position, index);
            if (beyond && x::is(beyond, "tbl")) named_after = false;
        }
        if (!named_before && !named_after) continue;
        // Outside the cover: the caption beside it lies past the cover's page.
        const xmlNode* caption = named_before ? before : after;
        if (position.value(caption) < index.cover_end()) continue;
        out.push_back(table);
    }
    return out;
}

bool CaptionFormatter::_is_three_line_table(const docx::Table& table) {
    const TableDrawing d = drawing_of(table);
    const bool vertical = edge(d, "left", "start") || edge(d, "right", "end") || edge(d, "insideV") || d.cell_vertical;
    const bool top = edge(d, "top") || d.cell_top;
    const bool bottom = edge(d, "bottom") || d.cell_bottom;
    return top && bottom && !vertical && !edge(d, "insideH");
}

bool CaptionFormatter::_is_borderless_table(const docx::Table& table) {
    const TableDrawing d = drawing_of(table);
    if (!d.any_border_written || d.cell_visible) return false;
    for (auto it = d.edges.constBegin(); it != d.edges.constEnd(); ++it)
        if (it.value()) return false;
    return true;
}

void CaptionFormatter::_apply_table_style(docx::Table table, const TableConfig& config) {
    _apply_table_style(table, config, false);
}

namespace {

constexpr const char* MARGIN_SIDES[] = {"top", "left", "bottom", "right"};

// Whether `mar` (a cell's w:tcMar, or null) is what the table step writes: the four
// edges in order, each `margin` twips, and nothing else.
bool holds_margins(const xmlNode* mar, std::string_view margin) {
    if (!mar || mar->properties || mar->nsDef) return false;
    const xmlNode* edge = mar->children;
    for (const char* side : MARGIN_SIDES) {
        if (!edge || edge->ns != mar->ns || !x::is(edge, side) ||
            !x::has_exactly(edge, {{"w", margin}, {"type", std::string_view("dxa")}}))
            return false;
        edge = edge->next;
    }
    return edge == nullptr;
}

}  // namespace

void CaptionFormatter::_apply_table_style(docx::Table table, const TableConfig& config, bool keep_borders) {
    static const QHash<QString, QString> table_jc = alignment_map({"居中", "左对齐", "右对齐"});
    if (const auto jc = table_jc.constFind(config.table_align); jc != table_jc.constEnd())
        table.set_alignment(*jc);

    xmlNode* width = x::replace_child(table.tblpr(), "tblW");
    const bool automatic = config.width_mode == QStringLiteral("自适应");
    x::set_attr(width, "w", automatic ? QStringLiteral("0") : QStringLiteral("5000"));
    x::set_attr(width, "type", automatic ? QStringLiteral("auto") : QStringLiteral("pct"));

    const auto rows = table.rows();
    if (config.repeat_header && !rows.empty()) {
        docx::Row header = rows.front();
        x::set_attr(x::replace_child(header.trpr(), "tblHeader"), "val", QStringLiteral("true"));
    }

    if (!keep_borders) _set_table_borders(table, config);

    const auto header_fill = fill_for(config.header_bg_color, HEADER_BG_DEFAULT);
    const auto content_fill = fill_for(config.content_bg_color, CONTENT_BG_DEFAULT);
    const auto cell_alignment = _map_alignment(config.cell_h_align);
    const QString v_align = config.cell_v_align == QStringLiteral("顶端对齐")   ? QStringLiteral("top")
                            : config.cell_v_align == QStringLiteral("底端对齐") ? QStringLiteral("bottom")
                                                                                : QStringLiteral("center");
    const QString margin = QString::number(config.cell_padding * 20);
    // The values every cell gets, converted to UTF-8 once per table.
    const QByteArray margin_utf8 = margin.toUtf8();
    const QByteArray v_align_utf8 = v_align.toUtf8();
    const QByteArray header_fill_utf8 = header_fill ? header_fill->toUtf8() : QByteArray();
    const QByteArray content_fill_utf8 = content_fill ? content_fill->toUtf8() : QByteArray();
    const auto view = [](const QByteArray& b) { return std::string_view(b.constData(), static_cast<std::size_t>(b.size())); };
    const QByteArray cell_jc_utf8 = cell_alignment ? jc_value(*cell_alignment).toUtf8() : QByteArray();

    // A cell spanning several grid columns, or merged down from an earlier row, is
    // formatted once, as a cell of the row where it begins.
    QSet<const xmlNode*> done;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const bool header = r == 0 && config.repeat_header;
        const auto& fill = header ? header_fill : content_fill;
        const QByteArray& fill_utf8 = header ? header_fill_utf8 : content_fill_utf8;
        for (docx::Cell cell : rows[r].cells()) {
            if (done.contains(cell.element())) continue;
            done.insert(cell.element());
            // The cell's properties are put in order once for every write below.
            x::PropertyWriter tcpr(cell.tcpr());
            // A cell formatted before already holds what is written below: each
            // property is rebuilt only where the cell's differs, and the cell ends up
            // the same as when it is rebuilt.
            if (fill && !keep_borders) {
                const xmlNode* old = tcpr.sole_in_place("shd");
                if (!x::has_exactly(old, {{"val", "clear"}, {"color", "auto"}, {"fill", view(fill_utf8)}})) {
                    xmlNode* shd = tcpr.replace_child("shd");
                    x::set_attr(shd, "val", std::string_view("clear"));
                    x::set_attr(shd, "color", std::string_view("auto"));
                    x::set_attr(shd, "fill", view(fill_utf8));
                }
            }
            if (config.cell_padding != 0 && !holds_margins(tcpr.sole_in_place("tcMar"), view(margin_utf8))) {
                // A new w:tcMar: each edge follows the one before it.
                xmlNode* mar = tcpr.replace_child("tcMar");
                for (const char* side : MARGIN_SIDES) {
                    xmlNode* edge = x::append(mar, side);
                    x::set_attr(edge, "w", view(margin_utf8));
                    x::set_attr(edge, "type", std::string_view("dxa"));
                }
            }
            if (cell_alignment) {
                for (const docx::Paragraph& paragraph : cell.paragraphs())
                    docx::ParagraphWriter(paragraph).set_alignment(view(cell_jc_utf8));
            }
            if (!x::has_exactly(tcpr.sole_in_place("vAlign"), {{"val", view(v_align_utf8)}}))
                x::set_attr(tcpr.replace_child("vAlign"), "val", view(v_align_utf8));
        }
    }
}

void CaptionFormatter::_set_table_borders(docx::Table table, const TableConfig& config) {
    // Eighths of a point; a border width below zero is written as no width.
    auto eighths = [](double points) { return QString::number(docx::units::pt_to_eighth_points(points)); };
    const QString outer = eighths(config.outer_border_width);
    const QString inner = eighths(config.inner_border_width);
    xmlNode* borders = x::replace_child(table.tblpr(), "tblBorders");
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        xmlNode* edge = x::get_or_insert(borders, side);
        const bool inside = side[0] == 'i';
        x::set_attr(edge, "val", std::string_view("single"));
        x::set_attr(edge, "sz", inside ? inner : outer);
        x::set_attr(edge, "space", std::string_view("0"));
        x::set_attr(edge, "color", std::string_view("000000"));
    }
}

}  // namespace core
