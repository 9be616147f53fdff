// What makes paragraphs a table of contents: a contents title ("目录", "目 录",
// "Contents", "CONTENTS") with entries in contents styles or under a contents field, or
// at least three hand-typed lines ending in a page number after it.
#pragma once

#include "core/recognise/roles.h"
#include "docx/document.h"
#include "docx/paragraph.h"

#include <QRegularExpression>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace core {

// "^(TOC|目录)\s*\d*", case-insensitive, matched against a style name.
const QRegularExpression& TOC_STYLE_RE();
// An entry line ending in a page number: group 1 the entry text, group 2 the number.
const QRegularExpression& PAGE_NUMBER_RE();
// The recognised table of contents, built before anything changes: entries, then the
// title, for style entries or a table-of-contents field; the title followed by its
// entries for a hand-typed one; empty when none is recognised.
std::vector<TocItem> _iter_toc_paragraphs(docx::Document& doc);
// The same recognition over the document's top-level paragraphs as the caller read
// them, one line each in document order.
std::vector<TocItem> _recognise_toc(docx::Document& doc, const std::vector<TocLine>& lines);
int _entry_level(const QString& style_name, const QString& text);
// (entry text, page number); the page number is empty when the text ends in none.
std::pair<QString, QString> _split_entry_page(const QString& text);
bool _is_toc_title(const QString& text);
bool _is_toc_style(const QString& style_name);
bool _is_toc_entry(const QString& style_name, const QString& text);
// A w:br of type "page" anywhere inside (the page-break-before property does not count).
bool _paragraph_has_page_break(const docx::Paragraph& paragraph);
// True when the body (tables and content controls included) holds a field whose
// instruction names `field_name` as its first word, in any letter case.
bool _document_has_field(docx::Document& doc, const QString& field_name);

// Unicode decimal digits (full-width and others) as ASCII, so that the text reads as a number.
QString ascii_digits(QString text);
// The first run of decimal digits as a number (INT_MAX when it overflows), if any.
std::optional<int> first_integer(const QString& text);

}  // namespace core
