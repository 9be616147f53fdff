// Errors of the WordprocessingML library. Every error carries a type name and a
// message; the batch shows them as "TypeName: message".
#pragma once

#include <QString>
#include <exception>
#include <string>

namespace docx {

class DocxError : public std::exception {
public:
    explicit DocxError(QString message);
    virtual QString type_name() const { return QStringLiteral("DocxError"); }
    const QString& message() const { return message_; }
    // "TypeName: message"
    QString display() const { return type_name() + QStringLiteral(": ") + message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

#define FENMARQ_DOCX_ERROR(Name)                                                  \
    class Name : public DocxError {                                               \
    public:                                                                       \
        using DocxError::DocxError;                                               \
        QString type_name() const override { return QStringLiteral(#Name); }      \
    };

// The file is not a readable WordprocessingML package (not a ZIP, damaged, no main part).
FENMARQ_DOCX_ERROR(PackageError)
// The file is encrypted (an OLE compound file, or a ZIP with encrypted entries).
FENMARQ_DOCX_ERROR(EncryptedDocumentError)
// A part, or the package as a whole, is larger than the library accepts.
FENMARQ_DOCX_ERROR(PartTooLargeError)
// An XML part is not well-formed or declares a document type.
FENMARQ_DOCX_ERROR(XmlError)
// A paragraph style was asked for by a name the document does not define.
FENMARQ_DOCX_ERROR(StyleNotFoundError)
// The document could not be written.
FENMARQ_DOCX_ERROR(SaveError)

#undef FENMARQ_DOCX_ERROR

}  // namespace docx
