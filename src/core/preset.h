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

namespace merge {
struct MergeOptions;
}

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
// accepted; false switches that step off. "kind" is one of kind_choices(); a preset
// without it, or without the official record, keeps the defaults for them.
FormatJob preset_from_json(const QJsonObject& json, const FormatJob& defaults);

// One configuration record as the preset writes it, and read over `config` the same
// way (`path` names the record in error messages).
QJsonObject config_to_json(const TocConfig& config);
QJsonObject config_to_json(const HeaderFooterConfig& config);
QJsonObject config_to_json(const CoverConfig& config);
QJsonObject config_to_json(const OfficialConfig& config);
void config_from_json(TocConfig& config, const QJsonValue& json, const QString& path);
void config_from_json(HeaderFooterConfig& config, const QJsonValue& json, const QString& path);
void config_from_json(CoverConfig& config, const QJsonValue& json, const QString& path);
// Also refuses what no page can hold (a text block and margins wider or taller than A4,
// a page number below the sheet, an indent as long as a line); on an error `config`
// is left as it was.
void config_from_json(OfficialConfig& config, const QJsonValue& json, const QString& path);

// The merge command's options (all but the file list), read and written the same way;
// an empty `path` names the keys alone.
QJsonObject config_to_json(const merge::MergeOptions& options);
void config_from_json(merge::MergeOptions& options, const QJsonValue& json, const QString& path);

// The kind a run is told to take every file for, as a preset and the command line name
// it: "auto" (each file as recognised: nothing), "thesis", "report" or "official".
// `ok` is false for anything else.
std::optional<DocumentKind> kind_from_choice(const QString& choice, bool* ok);
// Those names, for messages: "auto、thesis、report 或 official".
QString kind_choices();

// The job of the default preset: every step on, every record at its defaults, each
// file as it is recognised. A fresh window shows it, and the batch command runs and
// prints it when no preset is given.
FormatJob default_job();

// Writes every field and key of `job`.
QJsonObject preset_to_json(const FormatJob& job);

}  // namespace core
