// fenmarq-batch template: formats many documents after one template (a Word document
// or a rules text), as the template workspace does for one.
//
//   fenmarq-batch template --template T.docx|T.txt [--output-dir DIR | --in-place] [--jobs N] [--json] PATH...
//   fenmarq-batch template --template T.docx|T.txt --print-template-data
#pragma once

#include <QStringList>
#include <QTextStream>

namespace cli {

// Runs the subcommand with `args` (after "template"); returns the exit status of the
// batch command (0 all formatted, 1 some failed or skipped, 2 usage).
int run_template_command(const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace cli
