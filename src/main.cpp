// Fenmarq: batch formatting of Chinese Word documents.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brisvale"));
    QApplication::setOrganizationName(QStringLiteral("Brisvale"));
    QApplication::setApplicationDisplayName(QStringLiteral("Fenmarq"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Fenmarq v2.1.0"));
    auto* label = new QLabel(QStringLiteral("Fenmarq 正在建设中"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(960, 640);
    window.show();
    return app.exec();
}
