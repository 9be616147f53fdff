/*
 * Maps each document kind to a display label and a stable key, and reads a key back by comparing
 * it with what kind_key gives, so the spellings live in one place.
 */
#include "core/document_kind.h"

namespace core {

QString kind_label(DocumentKind kind) {
    switch (kind) {
    case DocumentKind::THESIS: return QStringLiteral("论文");
    case DocumentKind::REPORT: return QStringLiteral("报告");
    case DocumentKind::OFFICIAL: return QStringLiteral("公文");
    // Leaves the switch for the fallback below, which a value outside the enumerators reaches too.
    case DocumentKind::OTHER: break;
    }
    return QStringLiteral("其他");
}

QString kind_key(DocumentKind kind) {
    switch (kind) {
    case DocumentKind::THESIS: return QStringLiteral("thesis");
    case DocumentKind::REPORT: return QStringLiteral("report");
    case DocumentKind::OFFICIAL: return QStringLiteral("official");
    case DocumentKind::OTHER: break;
    }
    return QStringLiteral("other");
}

std::optional<DocumentKind> kind_from_key(const QString& key) {
    // A new kind must be added to this list, or its key will not read back. The match is exact:
    // "thesis" gives THESIS, "Thesis" nothing.
    for (const DocumentKind kind :
         {DocumentKind::THESIS, DocumentKind::REPORT, DocumentKind::OFFICIAL, DocumentKind::OTHER})
        if (key == kind_key(kind)) return kind;
    return std::nullopt;
}

}  // namespace core
