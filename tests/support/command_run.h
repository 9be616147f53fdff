// Runs the batch program's command line in process, as the tests of its commands do.
#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

struct CommandRun {
    int status = -1;
    QString out;
    QString err;
};

// `fenmarq-batch COMMAND ARGS…` ("merge", "template"; an empty command formats):
// the exit status and everything written to standard output and standard error.
CommandRun run_batch(const QString& command, const QStringList& args);

}  // namespace testsupport
