/*
 * Runs a batch command against in-memory text streams and returns its exit status together with
 * the two captured texts.
 */
#include "support/command_run.h"

#include "cli/batch_command.h"

#include <QTextStream>

namespace testsupport {

CommandRun run_batch(const QString& command, const QStringList& args) {
    CommandRun r;
    QTextStream out(&r.out), err(&r.err);
    r.status = cli::run_batch_command(command.isEmpty() ? args : QStringList{command} + args, out, err);
    out.flush();
    err.flush();
    return r;
}

}  // namespace testsupport
