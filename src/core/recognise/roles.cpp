/*
 * Lays out one empty caption list per kind label when a CaptionDetection is built, so lookups by
 * label and the total need no further setup.
 */
#include "core/recognise/roles.h"

#include <stdexcept>
#include <utility>

namespace core {

const QStringList& CAPTION_PREFIXES() {
    static const QStringList prefixes{QStringLiteral("图"), QStringLiteral("表"), QStringLiteral("公式")};
    return prefixes;
}

CaptionDetection::CaptionDetection() {
    for (const QString& kind : CAPTION_PREFIXES()) kinds.emplace_back(kind, std::vector<CaptionItem>{});
}

const std::vector<CaptionItem>& CaptionDetection::at(const QString& kind) const {
    for (const auto& [label, items] : kinds)
        if (label == kind) return items;
    throw std::out_of_range("unknown caption kind: " + kind.toStdString());
}

std::vector<CaptionItem>& CaptionDetection::at(const QString& kind) {
    // Shares the const overload's search and its throw; the cast is allowed because this object
    // itself is not const.
    return const_cast<std::vector<CaptionItem>&>(std::as_const(*this).at(kind));
}

int CaptionDetection::total() const {
    int n = 0;
    for (const auto& entry : kinds) n += static_cast<int>(entry.second.size());
    return n;
}

}  // namespace core
