/*
 * Gives widget tests a finished layout and a known look: settle drains pending events, and
 * ThemedTest changes the application-wide style sheet around each test.
 */
#include "support/widget_support.h"

#include "ui/style.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

namespace testsupport {

void settle() {
    // Handling one layout request can post another, so a single round may not be enough.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

void ThemedTest::SetUp() {
    resources_ = QStringLiteral(FENMARQ_SOURCE_DIR "/resources");
    // Must be read before the theme is applied, or TearDown would put the light sheet back.
    previous_sheet_ = qApp->styleSheet();
    ui::apply_application_theme(qApp, QStringLiteral("light"), ui::get_stylesheet(resources_, QStringLiteral("light")));
}

void ThemedTest::TearDown() { qApp->setStyleSheet(previous_sheet_); }

}  // namespace testsupport
