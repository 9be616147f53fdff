// Helpers shared by the test programs.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>

namespace testsupport {

// ../shared beside the checkout (real documents, schemas, validate.py); "" when absent.
QString shared_dir();
// The real documents of ../shared/corpus (sorted); empty when the folder is absent.
QStringList corpus_files();
// Path of one corpus document, or "" when absent.
QString corpus_file(const QString& name);

// Builds a .docx in memory from a body fragment (the children of w:body, with the
// w:, r:, wp:, a:, pic: and mc: prefixes usable) plus optional extra parts
// (name → bytes). The package has a styles part with Normal, Heading 1-9, Caption,
// Title, toc 1-3, header, footer and the table styles Normal Table and Table Grid
// unless `extra_parts` replaces "word/styles.xml".
QByteArray make_docx(const QString& body_xml,
                     const std::map<QString, QByteArray>& extra_parts = {});
// Writes make_docx(...) into `dir` as `name` and returns the path.
QString write_docx(const QTemporaryDir& dir, const QString& name, const QString& body_xml,
                   const std::map<QString, QByteArray>& extra_parts = {});
// Writes a ZIP holding exactly the given entries (name → bytes, deflated).
QByteArray make_zip(const std::map<QString, QByteArray>& entries);
void write_file(const QString& path, const QByteArray& bytes);

// Runs ../shared/ooxml/validate.py OUT --baseline IN; returns its output and sets
// `ok` to whether it reported nothing new. Returns "skipped" with ok=true when the
// checker or python3-lxml is not available.
QString validate_against(const QString& out, const QString& baseline, bool* ok);

}  // namespace testsupport
