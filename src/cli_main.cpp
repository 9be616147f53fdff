// fenmarq-batch: formats documents from the command line with the window's pipeline.
#include "cli/batch_command.h"
#include "core/memory.h"

#include <QApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char* argv[]) {
    core::tune_memory_for_batches();
    // The settings panels describe the default preset; they are built off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brisvale"));
    QApplication::setApplicationName(QStringLiteral("Brisvale"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return cli::run_batch_command(QApplication::arguments().mid(1), out, err);
}
