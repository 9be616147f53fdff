// Test entry: one application object for the whole program, then GoogleTest. Programs
// that test widgets get a QApplication (on the offscreen platform unless the caller
// chose another); the others a QCoreApplication, so they load no GUI library.
#ifdef FENMARQ_TEST_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif
#include <gtest/gtest.h>

int main(int argc, char** argv) {
#ifdef FENMARQ_TEST_WIDGETS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
