// Small helpers for the docx tests: a document built from a body fragment, the
// names of an element's children, and a save that is checked by the schema checker.
#pragma once

#include "docx/document.h"
#include "docx/xml.h"
#include "support/corpus_check.h"
#include "support/test_support.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace docxtest {

// A document opened from make_docx(body, extra_parts), with the folder it lives in.
struct Fixture {
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<docx::Document> doc;

    explicit Fixture(const QString& body, const std::map<QString, QByteArray>& extra_parts = {}) {
        path = testsupport::write_docx(dir, QStringLiteral("in.docx"), body, extra_parts);
        doc = docx::Document::open(path);
    }
    // Opens a real document (the caller skips when it is absent).
    static std::unique_ptr<Fixture> corpus(const QString& name) {
        const QString file = testsupport::corpus_file(name);
        if (file.isEmpty()) return nullptr;
        auto f = std::unique_ptr<Fixture>(new Fixture());
        f->path = file;
        f->doc = docx::Document::open(file);
        return f;
    }
    docx::Paragraph para(size_t i = 0) { return doc->paragraphs().at(i); }

    // Saves to the fixture's folder, checks the result against the input with the
    // schema checker, and returns the document opened again from the saved file.
    std::unique_ptr<docx::Document> save_and_check(const QString& name = QStringLiteral("out.docx")) {
        return testsupport::save_and_validate(*doc, dir.filePath(name), path);
    }

private:
    Fixture() = default;
};

// "w:b w:sz w14:ligatures": the qualified names of the element children of `n`.
inline QString child_names(const xmlNode* n) {
    QStringList out;
    for (xmlNode* c : docx::xml::element_children(n)) {
        const QString prefix = c->ns && c->ns->prefix ? QString::fromUtf8(reinterpret_cast<const char*>(c->ns->prefix)) + ':'
                                                      : QString();
        out << prefix + QString::fromUtf8(reinterpret_cast<const char*>(c->name));
    }
    return out.join(' ');
}

}  // namespace docxtest

