// fenmarq-batch: formats documents from the command line with the window's pipeline.
#include "cli/batch_command.h"
#include "core/memory.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char* argv[]) {
    // Printing a default configuration reads no file and starts nothing: it is answered
    // before the application object (locale set-up, event dispatcher) is built. The
    // arguments are decoded as the application object decodes them.
    {
        QStringList args;
        for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
        if (cli::only_prints_default_config(args)) {
            QTextStream out(stdout);
            QTextStream err(stderr);
            return cli::run_batch_command(args, out, err);
        }
    }
    core::tune_memory_for_batches();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brisvale"));
    QCoreApplication::setApplicationName(QStringLiteral("Brisvale"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return cli::run_batch_command(QCoreApplication::arguments().mid(1), out, err);
}
