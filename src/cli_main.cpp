// fenmarq-batch: formats documents from the command line with the window's pipeline.
#include "cli/batch_command.h"
#include "core/memory.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char* argv[]) {
    core::tune_memory_for_batches();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brisvale"));
    QCoreApplication::setApplicationName(QStringLiteral("Brisvale"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return cli::run_batch_command(QCoreApplication::arguments().mid(1), out, err);
}
