// fenmarq-batch: the formatting pipeline without a window, for servers and scripts.
//
//   fenmarq-batch [--config FILE] [--output-dir DIR [--backup] | --in-place] [--jobs N] [--json] [--quiet] PATH...
//   fenmarq-batch --print-default-config
#pragma once

#include "core/pipeline.h"
#include "core/preset.h"

#include <QStringList>
#include <QTextStream>

namespace cli {

inline constexpr int EXIT_ALL_OK = 0;
inline constexpr int EXIT_SOME_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

// What the settings panels produce when nothing has been changed, as a job, and the
// complete configuration maps that preset keys are checked against.
struct PanelDefaults {
    core::FormatJob job;
    core::MapReferences references;
};
PanelDefaults panel_defaults();

// Runs the command with `args` (without the program name); writes progress and
// results to `out`, problems to `err`; returns the exit status.
int run_batch_command(const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace cli
