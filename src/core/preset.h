// Batch presets: a FormatJob as JSON, for the batch command. Every configuration record
// has one field table (JSON name, member, type) that both reading and writing use, so
// the default preset is the records' defaults written out.
#pragma once

#include "core/pipeline.h"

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

// Reads a preset. A missing key keeps the value of `defaults` (inside a record too: an
// object changes only the fields it names); an unknown key or a value of the wrong type
// throws PresetError naming the key as a dotted path. An "enabled" key inside the
// contents, header-and-footer or cover configuration, which older presets hold, is
// accepted; false switches that step off.
FormatJob preset_from_json(const QJsonObject& json, const FormatJob& defaults);

// One configuration record as the preset writes it, and read over `config` the same
// way (`path` names the record in error messages).
QJsonObject config_to_json(const TocConfig& config);
QJsonObject config_to_json(const HeaderFooterConfig& config);
QJsonObject config_to_json(const CoverConfig& config);
void config_from_json(TocConfig& config, const QJsonValue& json, const QString& path);
void config_from_json(HeaderFooterConfig& config, const QJsonValue& json, const QString& path);
void config_from_json(CoverConfig& config, const QJsonValue& json, const QString& path);

// Writes every field and key of `job`.
QJsonObject preset_to_json(const FormatJob& job);

}  // namespace core
