/*
 * Takes the comparable content out of a document (media bytes, paragraph, table and block texts),
 * so that a test can hold the state before a change against the state after it. The loop gives
 * each check an input and an output path; a check can hand both to save_and_validate, which saves,
 * validates against the input and reads the result back from disk.
 */
#include "support/corpus_check.h"

#include "docx/paragraph.h"
#include "docx/table.h"
#include "docx/xml.h"
#include "support/test_support.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testsupport {

std::map<QString, QByteArray> media_parts(const docx::Document& doc) {
    std::map<QString, QByteArray> out;
    // The map orders the parts by name, so two documents compare equal whatever order their
    // packages list them in.
    for (const QString& name : doc.package().part_names())
        if (name.contains(QStringLiteral("/media/"))) out[name] = doc.package().part_data(name);
    return out;
}

QStringList paragraph_texts(docx::Document& doc) {
    QStringList out;
    for (const docx::Paragraph& p : doc.paragraphs()) out << p.text();
    return out;
}

QStringList table_texts(docx::Document& doc) {
    QStringList out;
    for (const docx::Table& t : doc.tables()) out << docx::xml::text_content(t.element());
    return out;
}

QStringList block_texts(const docx::Document& doc) {
    namespace x = docx::xml;
    QStringList out;
    for (xmlNode* block : doc.block_elements()) {
        QString text = x::text_content(block);
        // An empty paragraph that only ends a page or a section: page numbering may turn
        // the one into the other, or add one before a chapter.
        if (text.isEmpty() && x::is(block, "p") &&
            (x::child(x::child(block, "pPr"), "sectPr") || x::has_descendant(block, "br")))
            continue;
        out << text;
    }
    return out;
}

std::unique_ptr<docx::Document> save_and_validate(docx::Document& doc, const QString& out, const QString& in) {
    doc.save(out);
    bool ok = false;
    const QString report = validate_against(out, in, &ok);
    // ASSERT_TRUE needs a function returning void, so a failed validation is only recorded and the
    // saved file is still opened for the caller.
    EXPECT_TRUE(ok) << report.toStdString();
    return docx::Document::open(out);
}

void for_each_document(const QStringList& files,
                       const std::function<void(const QString& in, const QString& out)>& check) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& in : files) {
        const QString name = QFileInfo(in).fileName();
        SCOPED_TRACE(name.toStdString());
        // Only the file name is kept, so the inputs need distinct names or one output would
        // overwrite another.
        check(in, dir.filePath(name));
    }
}

}  // namespace testsupport
