// The application stylesheet: a light, card-based look addressed through object names
// and a few dynamic properties that the workspaces set:
//   QLabel  muted="true"          a quiet status line
//   QLabel  role="footer"         the status line of a status bar
//   QLabel  badgeVariant="heading-icon" | "caption-icon"   section icon badges
//   QLabel, QLineEdit  status="normal" | "warning" | "error" | "success"
//   QPushButton#templateSubButton  selected="true"
//   QLabel#templateStep, QLabel#templateStepText  active="true"   the current step
#pragma once

#include <QString>

namespace ui {

// The folder "resources" beside the application.
QString default_resource_dir();

// The stylesheet text. `resource_dir` holds the check-mark and arrow images (the
// default folder when empty). `theme` "dark" in any letter case gives the translated
// sheet followed by the dark overlay; anything else the light sheet.
QString get_stylesheet(const QString& resource_dir = {}, const QString& theme = QStringLiteral("light"));

}  // namespace ui
