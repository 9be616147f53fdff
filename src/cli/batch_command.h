// fenmarq-batch: the formatting pipeline without a window, for servers and scripts.
//
//   fenmarq-batch [--config FILE] [--kind auto|thesis|report|official]
//                 [--output-dir DIR [--backup] | --in-place | --check] [--jobs N] [--json] [--quiet] PATH...
//   fenmarq-batch --print-default-config [--kind KIND]
#pragma once

#include "core/pipeline.h"
#include "core/preset.h"

#include <QStringList>
#include <QTextStream>

namespace cli {

inline constexpr int EXIT_ALL_OK = 0;
inline constexpr int EXIT_SOME_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;
// Stopped by Ctrl+C (SIGINT): the file in progress was left unsaved, the rest untouched.
inline constexpr int EXIT_INTERRUPTED = 130;

// The default preset: every configuration as the settings panels open, and every step
// switched on, as the window opens.
core::FormatJob default_job();

// The preset --print-default-config prints: the default job for `kind` (nothing: each
// file as recognised). For official documents only what that run uses: the kind, the
// official step's switch and record, and where results go.
QJsonObject default_preset(std::optional<core::DocumentKind> kind);

// What the terminal says of a file once it is done: its kind ("公文") and, when the
// official step found departures from the official layout, their number. Empty for a
// file that failed (its error is said instead).
QString describe_result(const core::ProcessResult& r);

// A name or a message as it may be printed on one line: control characters (line
// feeds, carriage returns, escapes, bidirectional overrides …) are shown escaped, so a
// hostile file name cannot forge an output line.
QString printable(const QString& text);

// The .docx files that `paths` name, scanned as the batch command scans them (folders
// walked, the program's backups and outputs and `output_dir` passed over), each once,
// as absolute paths; every skipped path is written to `err` with its reason, and their
// number to `skipped_count` when given.
QStringList scan_documents(const QStringList& paths, int jobs, const QString& output_dir, QTextStream& err,
                           int* skipped_count = nullptr);

// True when `args` (without the program name) ask for nothing but a default
// configuration: "--print-default-config" (with or without "--kind KIND"), or
// "--print-default-config" after "merge". Such a run reads
// no file and needs no application object, so the program answers it before it starts
// one.
bool only_prints_default_config(const QStringList& args);

// Runs the command with `args` (without the program name); writes progress and
// results to `out`, problems to `err`; returns the exit status.
int run_batch_command(const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace cli
