// fenmarq-batch merge: the merge workspace without a window.
//
//   fenmarq-batch merge [--config FILE] [--json] -o OUT.docx FILE FILE...
//   fenmarq-batch merge --print-default-config
//
// The configuration is a JSON object holding MergeOptions fields by name (lengths as
// {"value": "1.27", "unit": "cm"}); an unknown key or a value of the wrong type is a
// usage error. Exit 0 on success, 1 when the merge failed (nothing written), 2 on
// usage errors.
#pragma once

#include "core/merge/merge_engine.h"

#include <QJsonObject>
#include <QStringList>
#include <QTextStream>

namespace cli {

// The options as a configuration object (without the file list).
QJsonObject merge_options_to_json(const core::merge::MergeOptions& options);
// Reads a configuration object over the defaults; on an unknown key or a wrong value
// returns false with the reason in `error`.
bool merge_options_from_json(const QJsonObject& json, core::merge::MergeOptions& options, QString& error);

// Runs "merge" with `args` (after the word "merge").
int run_merge_command(const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace cli
