// Helpers for the tests that run engines over real documents: what a document holds
// that formatting must keep (texts, media), a save checked by the schema checker, and
// the loop over the corpus.
#pragma once

#include "docx/document.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

namespace testsupport {

// Every part in a media folder ("word/media/image1.png"), name → bytes.
std::map<QString, QByteArray> media_parts(const docx::Document& doc);
// The text of each top-level paragraph of the body, in order.
QStringList paragraph_texts(docx::Document& doc);
// The text of each top-level table of the body, in order.
QStringList table_texts(docx::Document& doc);
// The text of each element of the body but its final section properties (paragraphs,
// tables, content controls), in order; empty paragraphs that only end a page or a
// section are left out.
QStringList block_texts(const docx::Document& doc);

// Saves `doc` as `out`, records a test failure with the checker's report when the saved
// file has a schema or package problem that `in` had not, and returns the saved
// document opened again.
std::unique_ptr<docx::Document> save_and_validate(docx::Document& doc, const QString& out, const QString& in);

// Calls `check(in, out)` for each of `files` under a trace that names it; `out` is a
// path with the same file name in a temporary folder that lasts for the whole loop.
void for_each_document(const QStringList& files,
                       const std::function<void(const QString& in, const QString& out)>& check);

}  // namespace testsupport
