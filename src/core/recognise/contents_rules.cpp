/*
 * Recognises a document's table of contents and splits its lines into text, page number and level.
 * Both entry points, _iter_toc_paragraphs and _recognise_toc, end in recognise and differ only in
 * who reads the paragraphs into TocLine records. recognise first demands a contents title, then
 * accepts entries by style or a contents field, and falls back to hand-typed lines only when
 * neither exists. The small predicates and patterns below it make those decisions.
 */
#include "core/recognise/contents_rules.h"

#include "core/vocabulary.h"
#include "docx/field.h"
#include "docx/run_content.h"
#include "docx/xml.h"

#include <QHash>
#include <algorithm>
#include <climits>

namespace core {

namespace xml = docx::xml;

namespace {

// What the recogniser and the page lookup read of one top-level paragraph, read once.
struct ParagraphInfo {
    // Points into the caller's vector of lines, which must stay alive and unchanged while the
    // infos are in use.
    const TocLine* line;
    bool title = false;
    const docx::Paragraph& paragraph() const { return line->paragraph; }
    const QString& text() const { return line->text; }
    const QString& style() const { return line->style; }
    bool page_break() const { return line->page_break; }
};

// The text is trimmed here because recognise skips blank lines by testing for an empty string.
std::vector<TocLine> read_lines(docx::Document& doc) {
    std::vector<TocLine> out;
    for (const docx::Paragraph& p : doc.paragraphs())
        out.push_back({p, p.text().trimmed(), p.style_name(), _paragraph_has_page_break(p)});
    return out;
}

std::vector<ParagraphInfo> infos_of(const std::vector<TocLine>& lines) {
    std::vector<ParagraphInfo> out;
    out.reserve(lines.size());
    for (const TocLine& line : lines) out.push_back({&line, _is_toc_title(line.text)});
    return out;
}

std::vector<TocItem> recognise(const std::vector<ParagraphInfo>& paragraphs, docx::Document& doc) {
    const auto first_title =
        std::find_if(paragraphs.begin(), paragraphs.end(), [](const ParagraphInfo& p) { return p.title; });
    const bool has_title = first_title != paragraphs.end();
    // Without a title nothing is recognised, whatever the document holds.
    if (!has_title) return {};

    std::vector<TocItem> items;
    // A document uses few styles: each name is tested once.
    QHash<QString, bool> toc_style;
    // The entries are collected from the whole document, also before the title, because the style
    // alone marks them.
    auto is_toc_style = [&](const QString& name) {
        auto known = toc_style.constFind(name);
        if (known == toc_style.cend()) known = toc_style.insert(name, _is_toc_style(name));
        return *known;
    };
    for (const ParagraphInfo& p : paragraphs)
        if (is_toc_style(p.style()))
            items.push_back({TocItem::Kind::ENTRY, p.paragraph(), _entry_level(p.style(), p.text())});
    // The field search walks the body, so it runs only when no styled entry was found. With a
    // field but no styled entries the result is the title alone.
    if (!items.empty() || _document_has_field(doc, QStringLiteral("TOC"))) {
        items.push_back({TocItem::Kind::TITLE, first_title->paragraph(), 0});
        return items;
    }

    // A hand-typed table of contents. No paragraph has a table-of-contents style here,
    // so a title is never an entry and stops the scan of the title before it: every
    // paragraph is looked at by at most one scan.
    for (auto title = first_title; title != paragraphs.end(); ++title) {
        if (!title->title) continue;
        std::vector<TocItem> entries;
        // A paragraph with a page break ends the scan and is not taken as an entry itself.
        for (auto p = title + 1; p != paragraphs.end() && !p->page_break(); ++p) {
            if (p->text().isEmpty()) continue;
            if (!_is_toc_entry(p->style(), p->text())) break;
            entries.push_back({TocItem::Kind::ENTRY, p->paragraph(), _entry_level(p->style(), p->text())});
        }
        // Two lines that happen to end in numbers are not enough. The entries gathered so far are
        // then dropped and the next title gets its own scan.
        if (entries.size() >= 3) {
            items.push_back({TocItem::Kind::TITLE, title->paragraph(), 0});
            items.insert(items.end(), entries.begin(), entries.end());
            return items;
        }
    }
    return {};
}

}  // namespace

QString ascii_digits(QString text) {
    for (QChar& c : text)
        if (c.isDigit()) c = QLatin1Char(static_cast<char>('0' + c.digitValue()));
    return text;
}

std::optional<int> first_integer(const QString& text) {
    static const QRegularExpression digits = unicode_re(QStringLiteral("\\d+"));
    const QRegularExpressionMatch m = digits.match(text);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    const int value = ascii_digits(m.captured(0)).toInt(&ok);
    // The match holds digits only, so a failed conversion means the number is too large. INT_MAX
    // lets callers that clamp, such as _entry_level, still get their upper limit.
    return ok ? value : INT_MAX;
}

const QRegularExpression& TOC_STYLE_RE() {
    static const QRegularExpression re =
        unicode_re(QStringLiteral("^(TOC|目录)\\s*\\d*"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The page number must be set off by at least two dots or ellipses, a tab, or at least two blanks.
// "1.2 方法……12" splits into "1.2 方法" and "12", while "Chapter 3" with its single space does not
// match. Roman numerals count as page numbers too.
const QRegularExpression& PAGE_NUMBER_RE() {
    static const QRegularExpression re = unicode_re(
        QStringLiteral("^(.*?)(?:\\s*[\\.\\x{2026}]{2,}\\s*|\\t|\\s{2,})(\\d+|[ivxlcdmIVXLCDM]+)$"));
    return re;
}

bool _is_toc_title(const QString& text) { return is_toc_title_text(text); }

bool _is_toc_style(const QString& style_name) { return TOC_STYLE_RE().match(style_name).hasMatch(); }

bool _is_toc_entry(const QString& style_name, const QString& text) {
    const QString stripped = text.trimmed();
    if (stripped.isEmpty()) return false;
    // A contents style is enough by itself, so such a line counts even without a page number.
    if (_is_toc_style(style_name)) return true;
    return !_is_toc_title(stripped) && PAGE_NUMBER_RE().match(stripped).hasMatch();
}

bool _paragraph_has_page_break(const docx::Paragraph& paragraph) { return docx::breaks_page(paragraph.element()); }

bool _document_has_field(docx::Document& doc, const QString& field_name) {
    docx::field::Reader reader;
    bool found = false;
    xml::walk_content(doc.body(), [&](xmlNode* n) {
        // `found` is overwritten by each instruction the reader returns, so the callback returns
        // false as soon as one matches.
        if (const QString* instruction = reader.feed(n)) found = docx::field::is_named(*instruction, field_name);
        return !found;
    });
    return found;
}

// A number in the style name wins over the numbering in the text: "TOC 2" gives 2, and "TOC 9" is
// held to 5. Otherwise the dots are counted, so "2.3.1 数据" has two and gives level 3. Text without
// a leading number is level 1.
int _entry_level(const QString& style_name, const QString& text) {
    if (const auto n = first_integer(style_name)) return std::clamp(*n, 1, 5);
    static const QRegularExpression number = unicode_re(QStringLiteral("^(\\d+(?:\\.\\d+)*)"));
    const QRegularExpressionMatch m = number.match(text.trimmed());
    if (m.hasMatch()) return std::clamp(static_cast<int>(m.captured(1).count(QLatin1Char('.'))) + 1, 1, 5);
    return 1;
}

std::pair<QString, QString> _split_entry_page(const QString& text) {
    const QString stripped = text.trimmed();
    const QRegularExpressionMatch m = PAGE_NUMBER_RE().match(stripped);
    if (!m.hasMatch()) return {stripped, QString()};
    return {m.captured(1).trimmed(), m.captured(2).trimmed()};
}

// `lines` is a named local because the infos point into it until recognise returns.
std::vector<TocItem> _iter_toc_paragraphs(docx::Document& doc) {
    const std::vector<TocLine> lines = read_lines(doc);
    return recognise(infos_of(lines), doc);
}

// The caller's lines need trimmed text, as read_lines gives it: a line of spaces would not count
// as empty and would end the scan of a hand-typed table early.
std::vector<TocItem> _recognise_toc(docx::Document& doc, const std::vector<TocLine>& lines) {
    return recognise(infos_of(lines), doc);
}

}  // namespace core
