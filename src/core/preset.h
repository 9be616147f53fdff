// Batch presets: a FormatJob as JSON, for the batch command. Records are written
// field by field under their field names, configuration maps key by key.
#pragma once

#include "core/pipeline.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <stdexcept>

namespace core {

// A preset that cannot be read: names the key (as a dotted path) and what is wrong.
class PresetError : public std::runtime_error {
public:
    explicit PresetError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The keys a configuration map may hold, with a value of the right type for each:
// "toc", "header_footer" and "cover" → a complete map as a settings panel writes it.
using MapReferences = QHash<QString, QVariantMap>;

// Reads a preset. A missing key keeps the value of `defaults`; an unknown key or a
// value of the wrong type throws PresetError naming the key. Keys of a configuration
// map are checked against its reference map (when `references` has one), and their
// values against the type of the reference value.
FormatJob preset_from_json(const QJsonObject& json, const FormatJob& defaults,
                           const MapReferences& references = {});

// Writes every field and key of `job`.
QJsonObject preset_to_json(const FormatJob& job);

}  // namespace core
