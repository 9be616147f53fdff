// Light, dark and "follow the desktop" themes.
//
// The application has one stylesheet, written for the light look. The dark look is made
// at run time: the application palette is rebuilt from a table of theme values, a fixed
// overlay stylesheet (DARK_OVERRIDES) is set on the window root and on dialogs, and the
// stylesheet that each widget's owner set is translated colour by colour. Small icons in
// labels and tabs turn soft blue. Widgets that appear later are themed when shown.
//
// The user's mode ("system", "light", "dark") lives in the settings store of the
// organization and application "Brisvale" under "themeMode" (older stores: "theme").
//
// Everything here runs on the interface thread.
#pragma once

#include <QMap>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QVariant>

#include <optional>

class QApplication;
class QIcon;
class QPixmap;
class QWidget;

namespace ui {

// The desktop's colour scheme as far as it is known. Qt 6.5 and later report it
// directly; with older Qt it is derived from the palette that the platform gives.
enum class ColorScheme { Unknown, Light, Dark };

// One theme: value key ("main_background", "text_primary", ...) → colour text.
using ThemeTable = QMap<QString, QString>;

extern const ThemeTable lightTheme;
extern const ThemeTable darkTheme;
// "light" → lightTheme, "dark" → darkTheme.
extern const QMap<QString, ThemeTable> THEMES;
// The overlay set on the window root and on dialogs in the dark theme.
extern const QString DARK_OVERRIDES;

// Names of the dynamic properties that carry theme state.
inline constexpr char THEME_PROPERTY[] = "theme";
inline constexpr char SYSTEM_PALETTE_PROPERTY[] = "_brisvaleSystemPalette";
inline constexpr char LIGHT_STYLESHEET_PROPERTY[] = "_brisvaleLightStyleSheet";
inline constexpr char DARK_STYLESHEET_PROPERTY[] = "_brisvaleDarkStyleSheet";
inline constexpr char OVERLAY_ROOT_PROPERTY[] = "_brisvaleThemeOverlayRoot";

// "dark" in any letter case gives "dark", anything else "light".
QString normalize_theme(const QVariant& value);
// "dark", "system" and "light" in any letter case are kept (lower case); anything
// else gives "system".
QString normalize_theme_mode(const QVariant& value);

// In every function below an application argument of nullptr means the running
// QApplication, if there is one.

// Keeps a copy of the desktop's palette on the application, once.
void capture_system_palette(QApplication* app = nullptr);
// Dark scheme → "dark", light → "light"; unknown → decided by the brightness of the
// captured desktop palette's window colour. "light" without an application.
QString theme_from_color_scheme(ColorScheme scheme, QApplication* app = nullptr);
// The desktop's current colour scheme (Unknown where Qt cannot report it).
ColorScheme platform_color_scheme(QApplication* app = nullptr);
// The theme of the desktop's current colour scheme; "light" without an application.
QString system_theme(QApplication* app = nullptr);
// "light" and "dark" are themes; "system" follows `scheme` when given, else the desktop.
QString resolve_theme(const QVariant& mode, QApplication* app = nullptr,
                      std::optional<ColorScheme> scheme = std::nullopt);

// Where the mode is kept: the per-user store of "Brisvale" by default, or the INI file
// `ini_path` when it is not empty (tests use a temporary one).
void set_theme_settings_file(const QString& ini_path);
QString get_saved_theme_mode();
// Writes the normalised mode to "themeMode" and flushes the store at once.
void save_theme_mode(const QVariant& mode);
// The saved mode resolved now.
QString get_saved_theme();
// Other values kept in the same store (the window's last settings): an invalid QVariant
// when `key` is absent; writing flushes the store at once.
QVariant saved_setting(const QString& key);
void save_setting(const QString& key, const QVariant& value);
// The application's "theme" property, normalised; "light" without an application.
QString current_theme();
// The table of `theme`, or of the current theme when `theme` is empty.
ThemeTable theme_values(const QString& theme = {});

// A widget's light stylesheet in the colours of `theme` (the current theme when
// empty): unchanged for the light theme, translated for the dark one.
QString themed_stylesheet(const QString& stylesheet, const QString& theme = {});

// Soft-blue version of a small icon; the alpha and the device pixel ratio are kept.
QPixmap soften_blue_pixmap(const QPixmap& pixmap);
QIcon soften_blue_icon(const QIcon& icon, int size = 32);

QPalette build_palette(const QString& theme);

// Themes `root` and every widget below it (hidden ones skipped with `visible_only`):
// widget stylesheets, tab icons and label pixmaps of at most 64 × 64 pixels. `theme`
// empty: the current one. What an owner set or cleared since the last pass (stylesheet,
// pixmap) is taken as the widget's new light look. The window root and dialogs (overlay
// roots) keep their own stylesheet too, with DARK_OVERRIDES after it in the dark theme.
void apply_widget_theme(QWidget* root, const QString& theme = {}, bool visible_only = false);
// Switches a window: application "theme" property and palette, the overlay on `root`,
// and the widgets under it. The application stylesheet is not touched.
void apply_runtime_theme(QApplication* app, QWidget* root, const QString& theme,
                         bool visible_only = true);
// Start-up: "theme" property, palette and the application stylesheet; installs the
// watcher that themes widgets when they are shown; themes every top-level widget.
void apply_application_theme(QApplication* app, const QString& theme,
                             const QString& stylesheet);

// Tells when the desktop's colour scheme changes. With Qt 6.5 or later it relays
// QStyleHints::colorSchemeChanged; with older Qt it watches the platform's theme and
// palette change events, re-reads the desktop palette and reports a change of its
// brightness (the palette captured on the application is refreshed as well).
class ColorSchemeWatcher : public QObject {
    Q_OBJECT
public:
    explicit ColorSchemeWatcher(QApplication* app);
    ColorScheme scheme() const { return scheme_; }

signals:
    void color_scheme_changed(ui::ColorScheme scheme);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _recheck_desktop_palette();

    QApplication* app_;
    ColorScheme scheme_ = ColorScheme::Unknown;
    bool recheck_pending_ = false;
};

// The application's one watcher, created on first use; nullptr without an application.
ColorSchemeWatcher* color_scheme_watcher(QApplication* app = nullptr);

}  // namespace ui
