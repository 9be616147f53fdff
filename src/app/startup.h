// What the program does between creating the application object and building the main
// window: names, Qt's own texts in Chinese, the desktop palette, the icon and the
// application style sheet. The program and the start-up benchmark share it.
#pragma once

#include <QString>

class QApplication;
class QTranslator;

namespace app {

// Prepares `application` and returns the resource folder the window loads from: `resources`
// when given, else the one beside the program or in its installation. `qt_texts` must live
// as long as the application.
QString prepare_application(QApplication& application, QTranslator& qt_texts, const QString& resources = {});

}  // namespace app
