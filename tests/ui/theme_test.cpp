// Theme modes, the dark translation of stylesheets, and switching a window's theme.
#include "ui/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace ui;

namespace {

// Checks the theme functions from the bottom up: names and saved modes first, then the desktop
// scheme, the translation of stylesheet text, palettes and icons, and last widget trees and whole
// windows switched to dark and back. The tests share one QApplication, whose properties and
// palette hold the current theme, so tests that change it hold a ThemeStateGuard. The saved mode
// lives in a settings file that a global environment redirects before the first test. Widget tests
// build their own small trees and play two parts in turn, the theming pass and the owner who sets
// a new sheet or picture between passes. Translated sheets are compared as text, softened pictures
// by pixels, and originals handed back by cache key.
QApplication* app() { return qobject_cast<QApplication*>(QCoreApplication::instance()); }

// Keeps the theme mode of this whole program in a temporary INI file, never in the
// user's own settings.
class IsolatedThemeSettings : public ::testing::Environment {
public:
    // The path is empty before SetUp and after TearDown, because it depends on the directory being
    // alive. Being static, it lets the settings tests find the file without a pointer to the
    // environment object.
    static QString file() { return dir_ ? dir_->filePath(QStringLiteral("theme.ini")) : QString(); }
    void SetUp() override {
        // The directory has to exist before the next line, or file() would return an empty path
        // and the redirection would name no file.
        dir_ = std::make_unique<QTemporaryDir>();
        set_theme_settings_file(file());
    }
    void TearDown() override {
        // The redirection is withdrawn before the directory is deleted, so the theme code is not
        // left pointing at a path that no longer exists.
        set_theme_settings_file({});
        dir_.reset();
    }

private:
    // Static because file() is static. Resetting the pointer destroys the QTemporaryDir, which
    // removes the directory and the INI file in it.
    static inline std::unique_ptr<QTemporaryDir> dir_;
};
// The variable exists only so that the registration runs during static initialisation, before the
// tests start. GoogleTest takes ownership of the environment and deletes it, so nothing here may
// do so.
[[maybe_unused]] const auto* const isolated_settings =
    ::testing::AddGlobalTestEnvironment(new IsolatedThemeSettings);

// Puts the application's theme state back after a test: the "theme" property, the
// captured desktop palette and the application palette.
class ThemeStateGuard {
public:
    // Needs a running QApplication, and has to be constructed before the test's first change,
    // since what it reads here is what comes back. AA_SetPalette tells a palette set by the
    // application from one that merely follows the desktop, which the colours alone cannot show.
    ThemeStateGuard()
        : theme_(app()->property(THEME_PROPERTY)),
          captured_(app()->property(SYSTEM_PALETTE_PROPERTY)),
          palette_set_(QCoreApplication::testAttribute(Qt::AA_SetPalette)),
          palette_(QGuiApplication::palette()) {}
    // A property that did not exist was read as an invalid QVariant, and writing that back removes
    // the dynamic property again. The application's stylesheet is not covered, so tests that could
    // alter it compare it themselves.
    ~ThemeStateGuard() {
        app()->setProperty(THEME_PROPERTY, theme_);
        app()->setProperty(SYSTEM_PALETTE_PROPERTY, captured_);
        if (palette_set_) {
            QApplication::setPalette(palette_);
        } else {
            // With a resolve mask of 0 no role counts as explicitly set, so this drops the
            // application's own palette instead of installing another one. Without this branch a
            // test could leave the application marked as having chosen its colours.
            QPalette unset;
            unset.setResolveMask(0);
            QApplication::setPalette(unset);
        }
    }

private:
    QVariant theme_;
    QVariant captured_;
    bool palette_set_;
    QPalette palette_;
};

// Only the Window role is set, in every colour group; the other roles keep their defaults. Stored
// under SYSTEM_PALETTE_PROPERTY, the result plays the part of a dark or light desktop.
QPalette palette_with_window(const char* colour) {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(QLatin1String(colour)));
    return palette;
}

// Two calls with the same arguments give equal pixels but different cache keys. A test that later
// compares keys must therefore keep the very pixmap it handed over.
QPixmap square(int size, const QColor& colour) {
    QPixmap pixmap(size, size);
    pixmap.fill(colour);
    return pixmap;
}

// QImage equality also compares the format, so both sides are brought to the same one before
// pixels are compared. This serves for softened pictures, which are new objects and cannot be
// matched by cache key.
QImage image_of(const QPixmap& pixmap) { return pixmap.toImage().convertToFormat(QImage::Format_ARGB32); }

// --- Mode and theme names -------------------------------------------------------------

TEST(ThemeNames, ThemeAndModeAreNormalised) {
    // Case is ignored but spaces are not trimmed, so " dark" counts as unknown. The two columns
    // differ for whatever is neither dark nor light: "blue" gives the theme "light", because a
    // theme must be concrete, but the mode "system", which leaves the choice to the desktop.
    const struct {
        QVariant value;
        const char* theme;
        const char* mode;
    } cases[] = {
        {QStringLiteral("dark"), "dark", "dark"},     {QStringLiteral("DARK"), "dark", "dark"},
        {QStringLiteral("Light"), "light", "light"},  {QStringLiteral("SYSTEM"), "light", "system"},
        {QStringLiteral("blue"), "light", "system"},  {QStringLiteral(" dark"), "light", "system"},
        {QString(), "light", "system"},                {QVariant(), "light", "system"},
        {QVariant(1), "light", "system"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalize_theme(c.value), QLatin1String(c.theme)) << c.value.toString().toStdString();
        EXPECT_EQ(normalize_theme_mode(c.value), QLatin1String(c.mode)) << c.value.toString().toStdString();
    }
}

// --- Settings store ---------------------------------------------------------------------

class ThemeSettings : public ::testing::Test {
protected:
    // Tests in this fixture start with no stored keys, whatever ran before them. Removing a file
    // that is not there merely returns false.
    void SetUp() override { QFile::remove(IsolatedThemeSettings::file()); }
    void TearDown() override { QFile::remove(IsolatedThemeSettings::file()); }
    // The local QSettings writes its pending values when it is destroyed at the end of the
    // function, so they are in the file before the caller reads the mode. Keys not named in the
    // map are left as they were.
    static void store(const std::map<QString, QString>& values) {
        QSettings settings(IsolatedThemeSettings::file(), QSettings::IniFormat);
        for (const auto& [key, value] : values) settings.setValue(key, value);
    }
};

TEST_F(ThemeSettings, SavedModeReadsNewKeyThenOldKey) {
    // When both keys are present, "themeMode" wins, even with "system" against an old "dark". The
    // fallbacks differ: an unknown value under "theme" gives "light", while an unknown value under
    // "themeMode", or no key at all, gives "system".
    const struct {
        std::map<QString, QString> stored;
        const char* mode;
    } cases[] = {
        {{}, "system"},
        {{{"theme", "dark"}}, "dark"},
        {{{"theme", "Dark"}}, "dark"},
        {{{"theme", "light"}}, "light"},
        {{{"theme", "sepia"}}, "light"},
        {{{"themeMode", "DARK"}}, "dark"},
        {{{"themeMode", "blue"}}, "system"},
        {{{"themeMode", "light"}, {"theme", "dark"}}, "light"},
        {{{"themeMode", "system"}, {"theme", "dark"}}, "system"},
    };
    for (const auto& c : cases) {
        // store() only adds or replaces keys, so without this a "theme" left by an earlier row
        // would still be present in a row that tests "themeMode" alone.
        QFile::remove(IsolatedThemeSettings::file());
        store(c.stored);
        EXPECT_EQ(get_saved_theme_mode(), QLatin1String(c.mode)) << c.stored.size() << " keys, want " << c.mode;
    }
}

TEST_F(ThemeSettings, SavingWritesTheNormalisedModeToDiskAtOnce) {
    save_theme_mode(QStringLiteral("DARK"));
    // Reads the raw key through a separate QSettings instead of get_saved_theme_mode(), which
    // normalises as it reads and would hide a "DARK" stored as it came.
    EXPECT_EQ(QSettings(IsolatedThemeSettings::file(), QSettings::IniFormat).value("themeMode").toString(),
              QStringLiteral("dark"));
    EXPECT_EQ(get_saved_theme(), QStringLiteral("dark"));

    // An unknown mode is not refused: it replaces the earlier "dark" with "system".
    save_theme_mode(QStringLiteral("blue"));
    EXPECT_EQ(QSettings(IsolatedThemeSettings::file(), QSettings::IniFormat).value("themeMode").toString(),
              QStringLiteral("system"));
}

// --- Desktop colour scheme --------------------------------------------------------------

TEST(SystemScheme, UnknownSchemeIsDecidedByTheCapturedWindowColour) {
    ThemeStateGuard guard;
    // The captured colour matters only for the system mode with an unknown scheme. #2B2B2B is
    // dark, so the first check gives "dark"; a reported Light then overrules it, and an explicit
    // "light" overrules a reported Dark.
    app()->setProperty(SYSTEM_PALETTE_PROPERTY, QVariant::fromValue(palette_with_window("#2B2B2B")));
    EXPECT_EQ(resolve_theme(QStringLiteral("system"), app(), ColorScheme::Unknown), QStringLiteral("dark"));
    EXPECT_EQ(resolve_theme(QStringLiteral("system"), app(), ColorScheme::Light), QStringLiteral("light"));
    EXPECT_EQ(resolve_theme(QStringLiteral("light"), app(), ColorScheme::Dark), QStringLiteral("light"));

    // The same order of precedence with a light desktop, so that neither result above can come
    // from a fixed default.
    app()->setProperty(SYSTEM_PALETTE_PROPERTY, QVariant::fromValue(palette_with_window("#F0F0F0")));
    EXPECT_EQ(resolve_theme(QStringLiteral("system"), app(), ColorScheme::Unknown), QStringLiteral("light"));
    EXPECT_EQ(resolve_theme(QStringLiteral("system"), app(), ColorScheme::Dark), QStringLiteral("dark"));
    EXPECT_EQ(resolve_theme(QStringLiteral("DARK"), app(), ColorScheme::Light), QStringLiteral("dark"));
}

TEST(SystemScheme, CaptureKeepsTheFirstPaletteAndNeverTakesTheApplicationsOwn) {
    ThemeStateGuard guard;
    // Writing an invalid QVariant removes the property, so the capture below finds nothing to keep
    // and has to take a palette.
    app()->setProperty(SYSTEM_PALETTE_PROPERTY, QVariant());
    // The application already runs with the dark palette; the desktop (offscreen) is light.
    QApplication::setPalette(build_palette(QStringLiteral("dark")));
    capture_system_palette(app());
    const QPalette captured = app()->property(SYSTEM_PALETTE_PROPERTY).value<QPalette>();
    // #1E1E1E is the window colour of the dark palette just installed. Finding it here would mean
    // the application had captured itself, and the system mode would then stay dark on a light
    // desktop.
    EXPECT_NE(captured.color(QPalette::Window), QColor(QStringLiteral("#1E1E1E")));
    EXPECT_EQ(theme_from_color_scheme(ColorScheme::Unknown, app()), QStringLiteral("light"));
    // The capture must also leave the application's palette in force; a caller already showing
    // dark would otherwise lose its colours.
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), QColor(QStringLiteral("#1E1E1E")));

    // Now a palette is already stored, and a second capture must leave it alone. The odd colour
    // out shows that: a fresh capture would bring back the light desktop's window colour.
    app()->setProperty(SYSTEM_PALETTE_PROPERTY, QVariant::fromValue(palette_with_window("#2B2B2B")));
    capture_system_palette(app());
    EXPECT_EQ(app()->property(SYSTEM_PALETTE_PROPERTY).value<QPalette>().color(QPalette::Window),
              QColor(QStringLiteral("#2B2B2B")));
}

TEST(SystemScheme, DesktopThemeEventWithAnUnchangedDesktopChangesNothing) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    GTEST_SKIP() << "Qt reports the colour scheme itself";
#else
    ThemeStateGuard guard;
    ColorSchemeWatcher* watcher = color_scheme_watcher(app());
    ASSERT_NE(watcher, nullptr);
    // Asking again returns the same watcher, so the spy below listens to the object that other
    // callers get as well.
    EXPECT_EQ(color_scheme_watcher(app()), watcher);
    // The spy is attached before the theme is applied, so a signal wrongly raised by the
    // application's own palette change is counted too.
    QSignalSpy changed(watcher, &ColorSchemeWatcher::color_scheme_changed);
    apply_runtime_theme(app(), nullptr, QStringLiteral("dark"));

    QWidget window;
    // sendEvent delivers the event at once, and processEvents then runs whatever its handling
    // posted for later. Checking the count before that could miss a late signal.
    QEvent theme_change(QEvent::ThemeChange);
    QCoreApplication::sendEvent(&window, &theme_change);
    QCoreApplication::processEvents();

    EXPECT_EQ(changed.count(), 0);
    // The desktop is still light although the application's palette is dark, so the scheme must
    // not be judged from the application's own window colour.
    EXPECT_EQ(watcher->scheme(), ColorScheme::Light);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), QColor(QStringLiteral("#1E1E1E")));
    EXPECT_EQ(theme_from_color_scheme(ColorScheme::Unknown, app()), QStringLiteral("light"));
#endif
}

// --- Stylesheet translation -------------------------------------------------------------

TEST(DarkTranslation, ColoursFollowTheirClassAndProperty) {
    // The last stop begins about 150 characters after the property name, with many colons and
    // commas between. A search that looked back only a short way, or stopped at the nearest colon,
    // would miss "background-color".
    const QString long_gradient =
        QStringLiteral("background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:1, "
                       "stop:0 #EEF2F7, stop:0.25 #F8FAFC, stop:0.5 #EEF2F7, stop:0.75 #F8FAFC, stop:1 #2563EB);");
    // The whole text is compared, so spacing, selectors and unknown colours have to survive
    // exactly. One light colour has several dark values: #2563EB becomes #303238 as a background,
    // #474A52 as a border and #9CCBFF as text, and a bare colour with no property is treated as
    // text. The focus exception covers borders only and ends with its own rule, as the pair of
    // QLineEdit rules shows. An alpha must be a known one: white at 0.96 and at 0.72 map to
    // different colours, while 0.5 is kept.
    const struct {
        QString light;
        QString dark;
    } cases[] = {
        // A primary colour: button background, button border or primary text.
        {"background-color: #2563EB;", "background-color: #303238;"},
        {"QPushButton:hover{background:#2563eb}", "QPushButton:hover{background:#303238}"},
        {"border: 1.5px solid #2563eb;", "border: 1.5px solid #474A52;"},
        {"border-bottom-color: #2563EB;", "border-bottom-color: #474A52;"},
        {"color: #2563eb;", "color: #9CCBFF;"},
        // ...except the edge of a focused control, which keeps the accent so that it shows.
        {"QLineEdit:focus { border-color: #2563eb; }", "QLineEdit:focus { border-color: #9CCBFF; }"},
        {"QPushButton#a:focus{border:2px solid #93C5FD}", "QPushButton#a:focus{border:2px solid #9CCBFF}"},
        {"QLineEdit:focus { border-color: #2563eb; } QLineEdit { border-color: #2563eb; }",
         "QLineEdit:focus { border-color: #9CCBFF; } QLineEdit { border-color: #474A52; }"},
        {"QLineEdit:focus { background-color: #2563eb; }", "QLineEdit:focus { background-color: #303238; }"},
        {"selection-color: #2563EB;", "selection-color: #9CCBFF;"},
        {"#2563EB", "#9CCBFF"},
        // White is kept as text and becomes the card colour elsewhere.
        {"color: #FFFFFF;", "color: #FFFFFF;"},
        {"color: #ffffff;", "color: #ffffff;"},
        {"background-color: #FFFFFF;", "background-color: #2B2D31;"},
        {"background: #fff;", "background: #2B2D31;"},
        // A colour in two classes takes the first: primary light background before border.
        {"border-color: #D3E2F8;", "border-color: #9CCBFF;"},
        {"background: #D3E2F8;", "background: rgba(120, 178, 235, 0.12);"},
        {"color: #e8f0fe;", "color: #9CCBFF;"},
        {"background-color: #EEF2F7;", "background-color: #1E1E1E;"},
        {"background-color: #F3F4F6;", "background-color: #303238;"},
        {"border: 1px solid #DBE3EE;", "border: 1px solid #3A3D45;"},
        {"color: #DBE3EE;", "color: #666B75;"},
        {"color: #333;", "color: #E8EAED;"},
        {"color: #0f172a; background: #64748B;", "color: #E8EAED; background: #AEB4C0;"},
        {"color: #666666;", "color: #666B75;"},
        // Colours of no class, and longer hexadecimal runs, are kept.
        {"color: #ABCDEF; background: #abcdef;", "color: #ABCDEF; background: #abcdef;"},
        {"background: #2563EBFF;", "background: #2563EBFF;"},
        // In a gradient the declaration's property counts, not "stop".
        {"background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2563eb, stop:1 #1d4ed8);",
         "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #303238, stop:1 #303238);"},
        {long_gradient,
         "background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:1, "
         "stop:0 #1E1E1E, stop:0.25 #303238, stop:0.5 #1E1E1E, stop:0.75 #303238, stop:1 #303238);"},
        // Translucent colours, with the alpha written in its three forms.
        {"background: rgba(255, 255, 255, 0.96);", "background: #2B2D31;"},
        {"background: RGBA(255,255,255,.96);", "background: #2B2D31;"},
        {"background: rgba(255, 255, 255, 96);", "background: #2B2D31;"},
        {"background: rgba(255, 255, 255, 0.72);", "background: #252629;"},
        {"border: 1px solid rgba(203, 213, 225, 0.7);", "border: 1px solid #3A3D45;"},
        {"color: rgba(51, 65, 85, 0.65);", "color: #AEB4C0;"},
        {"background: rgba(255, 255, 255, 0.5);", "background: rgba(255, 255, 255, 0.5);"},
    };
    for (const auto& c : cases) EXPECT_EQ(themed_stylesheet(c.light, "dark"), c.dark) << c.light.toStdString();
}

TEST(DarkTranslation, LightThemeAndEmptyTextAreUnchanged) {
    const QString sheet = QStringLiteral("QLabel { color: #2563eb; background: #ffffff; }");
    EXPECT_EQ(themed_stylesheet(sheet, "light"), sheet);
    // An unknown theme name acts as light, so the sheet comes back untouched.
    EXPECT_EQ(themed_stylesheet(sheet, "sepia"), sheet);
    EXPECT_EQ(themed_stylesheet(QString(), "dark"), QString());

    ThemeStateGuard guard;
    // Without a theme argument the functions follow this application property. Its value is
    // normalised on reading, so "Dark" works here too.
    app()->setProperty(THEME_PROPERTY, "Dark");
    EXPECT_EQ(current_theme(), QStringLiteral("dark"));
    EXPECT_EQ(themed_stylesheet(sheet), themed_stylesheet(sheet, "dark"));
    EXPECT_EQ(theme_values().value("card_background"), QStringLiteral("#2B2D31"));
}

TEST(DarkTranslation, TheOverlayUsesTheDarkValues) {
    EXPECT_TRUE(DARK_OVERRIDES.contains("QMainWindow, QDialog { background-color: #1E1E1E; }"));
    // The brace is joined to the name to form the start of a placeholder, which would still be in
    // the text had the colour not been filled in.
    EXPECT_FALSE(DARK_OVERRIDES.contains(QLatin1Char('{') + QStringLiteral("main_background")));
    // This catches a lost or surplus brace. It cannot catch an unfilled placeholder, which brings
    // one brace of each kind, hence the separate check above.
    EXPECT_EQ(DARK_OVERRIDES.count(QLatin1Char('{')), DARK_OVERRIDES.count(QLatin1Char('}')));
    // The light table has no such key, so code that serves both themes cannot count on finding it.
    EXPECT_FALSE(lightTheme.contains("button_background"));
    EXPECT_EQ(THEMES.value("dark").value("primary_button_text"), QStringLiteral("#202124"));
}

TEST(Palette, RolesComeFromTheThemeTable) {
    // The tooltip text shares the ordinary text colour, and highlighted text is white in both
    // themes, so it needs no column here.
    const struct {
        const char* theme;
        const char* window;
        const char* text;
        const char* base;
        const char* highlight;
        const char* disabled_text;
    } cases[] = {
        {"light", "#EEF2F7", "#1F2937", "#FBFDFF", "#1677FF", "#9CA3AF"},
        {"dark", "#1E1E1E", "#E8EAED", "#303238", "#9CCBFF", "#666B75"},
    };
    for (const auto& c : cases) {
        const QPalette palette = build_palette(c.theme);
        EXPECT_EQ(palette.color(QPalette::Window), QColor(c.window)) << c.theme;
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::Text), QColor(c.text)) << c.theme;
        EXPECT_EQ(palette.color(QPalette::ToolTipText), QColor(c.text)) << c.theme;
        EXPECT_EQ(palette.color(QPalette::Base), QColor(c.base)) << c.theme;
        EXPECT_EQ(palette.color(QPalette::Highlight), QColor(c.highlight)) << c.theme;
        EXPECT_EQ(palette.color(QPalette::HighlightedText), QColor(Qt::white)) << c.theme;
        // Colours read without a group come from the palette's current group, Active by default.
        // The disabled colour has to be asked for by its group.
        EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::ButtonText), QColor(c.disabled_text)) << c.theme;
    }
}

// --- Soft-blue icons --------------------------------------------------------------------

TEST(SoftBlue, PixelsFollowTheirBrightnessAndKeepAlphaAndScale) {
    QImage source(3, 1, QImage::Format_ARGB32);
    source.setPixel(0, 0, qRgba(255, 255, 255, 255));
    source.setPixel(1, 0, qRgba(100, 150, 200, 255));
    source.setPixel(2, 0, qRgba(0, 0, 0, 0));
    QPixmap pixmap = QPixmap::fromImage(source);
    // Pixels are still addressed in device pixels, so the three source positions hold after
    // softening. A lost ratio would show the picture at twice its size.
    pixmap.setDevicePixelRatio(2.0);

    const QPixmap soft = soften_blue_pixmap(pixmap);
    EXPECT_DOUBLE_EQ(soft.devicePixelRatio(), 2.0);
    const QImage out = image_of(soft);
    EXPECT_EQ(out.pixel(0, 0), qRgba(203, 239, 255, 255));  // luminance 255 → strength 247
    // The expected channels are strength − 44, strength − 8 and strength + 26: 192 gives 148, 184
    // and 218. For the white pixel above, 247 gives 203 and 239, and the blue sum of 273 is capped
    // at 255.
    EXPECT_EQ(out.pixel(1, 0), qRgba(148, 184, 218, 255));  // luminance 140 → strength 192
    // Only the alpha is compared, because the colour of a fully transparent pixel need not survive
    // conversion between image formats.
    EXPECT_EQ(qAlpha(out.pixel(2, 0)), 0);

    QImage black(1, 1, QImage::Format_ARGB32);
    black.setPixel(0, 0, qRgba(0, 0, 0, 255));
    // Black shows the lower bounds. Blue 151 fits a strength of 125 with the same offset of 26,
    // but red and green, which would then be 81 and 117, stand at 105 and 160.
    EXPECT_EQ(image_of(soften_blue_pixmap(QPixmap::fromImage(black))).pixel(0, 0), qRgba(105, 160, 151, 255));

    EXPECT_TRUE(soften_blue_pixmap(QPixmap()).isNull());
    EXPECT_TRUE(soften_blue_icon(QIcon()).isNull());
    // The softened icon must still scale down on request: made from a 64-pixel square, it delivers
    // 32 pixels when asked for 32.
    EXPECT_EQ(soften_blue_icon(QIcon(square(64, Qt::black))).pixmap(32, 32).width(), 32);
}

// --- Theming widget trees ---------------------------------------------------------------

TEST(WidgetTheming, OwnersNewStylesheetIsTakenAsLightByTheNextPass) {
    QWidget root;
    auto* label = new QLabel(&root);
    const QString first = QStringLiteral("QLabel { color: #1f2937; }");
    const QString second = QStringLiteral("QLabel { color: #64748b; background: #ffffff; }");
    label->setStyleSheet(first);

    apply_widget_theme(&root, "dark");
    EXPECT_EQ(label->styleSheet(), themed_stylesheet(first, "dark"));

    label->setStyleSheet(second);  // the owner, while dark is active
    // Nothing translates a sheet at the moment its owner sets it; it stays light until the next
    // pass.
    EXPECT_EQ(label->styleSheet(), second);
    // The pass finds a text that is not the translation it left behind, so it has to take it as a
    // new light source. Holding on to the remembered sheet would undo the owner's change.
    apply_widget_theme(&root, "dark");
    EXPECT_EQ(label->styleSheet(), QStringLiteral("QLabel { color: #AEB4C0; background: #2B2D31; }"));
    EXPECT_EQ(label->property(LIGHT_STYLESHEET_PROPERTY).toString(), second);

    // The owner sets the same light sheet again: recognised, shown translated.
    label->setStyleSheet(second);
    apply_widget_theme(&root, "dark");
    EXPECT_EQ(label->styleSheet(), themed_stylesheet(second, "dark"));

    // Going back to light restores the owner's latest sheet, not the first one remembered.
    apply_widget_theme(&root, "light");
    EXPECT_EQ(label->styleSheet(), second);
}

TEST(WidgetTheming, StylesheetClearedByItsOwnerStaysCleared) {
    QWidget root;
    auto* label = new QLabel(&root);
    label->setStyleSheet(QStringLiteral("QLabel { border: 1px solid #2563eb; }"));
    apply_widget_theme(&root, "dark");
    label->setStyleSheet(QString());

    // A light copy is still remembered from the dark pass. The empty sheet differs from the
    // translation that pass had set, so the copy must be dropped and not restored.
    apply_widget_theme(&root, "light");
    EXPECT_EQ(label->styleSheet(), QString());
    apply_widget_theme(&root, "dark");
    EXPECT_EQ(label->styleSheet(), QString());
}

TEST(WidgetTheming, SmallLabelPixmapsTurnSoftBlueAndLargeOnesStay) {
    QWidget root;
    auto* small = new QLabel(&root);
    auto* large = new QLabel(&root);
    const QPixmap small_pixmap = square(24, QColor("#1d4ed8"));
    const QPixmap large_pixmap = square(96, QColor("#1d4ed8"));
    small->setPixmap(small_pixmap);
    large->setPixmap(large_pixmap);

    apply_widget_theme(&root, "dark");
    EXPECT_EQ(image_of(small->pixmap()), image_of(soften_blue_pixmap(small_pixmap)));
    // An equal cache key means the large pixmap was not even replaced by an identical copy.
    EXPECT_EQ(large->pixmap().cacheKey(), large_pixmap.cacheKey());

    apply_widget_theme(&root, "light");
    // The original has to be kept and handed back, since softening discards the source colours and
    // cannot be reversed.
    EXPECT_EQ(small->pixmap().cacheKey(), small_pixmap.cacheKey());
    EXPECT_EQ(large->pixmap().cacheKey(), large_pixmap.cacheKey());
}

TEST(WidgetTheming, LabelKeepsAPixmapItsOwnerSetAfterTheming) {
    QWidget root;
    auto* label = new QLabel(&root);
    label->setPixmap(square(20, QColor("#1d4ed8")));
    apply_widget_theme(&root, "dark");

    const QPixmap replacement = square(20, QColor("#0f766e"));
    // The owner swaps the picture while dark is active, so the remembered original no longer
    // belongs to the one on show. The light pass must leave the replacement alone, and the next
    // dark pass must start from it.
    label->setPixmap(replacement);
    apply_widget_theme(&root, "light");
    EXPECT_EQ(label->pixmap().cacheKey(), replacement.cacheKey());
    apply_widget_theme(&root, "dark");
    EXPECT_EQ(image_of(label->pixmap()), image_of(soften_blue_pixmap(replacement)));
}

TEST(WidgetTheming, TabIconsTurnSoftBlueAndBackAndFollowTheirOwner) {
    QTabWidget tabs;
    const QIcon icon(square(64, QColor("#1d4ed8")));
    tabs.addTab(new QWidget, icon, QStringLiteral("封面格式"));
    tabs.addTab(new QWidget, QStringLiteral("正文格式"));

    apply_widget_theme(&tabs, "dark");
    EXPECT_EQ(image_of(tabs.tabIcon(0).pixmap(32, 32)), image_of(soften_blue_icon(icon).pixmap(32, 32)));
    // A tab without an icon must stay without one in both directions, not gain an empty
    // substitute.
    EXPECT_TRUE(tabs.tabIcon(1).isNull());

    apply_widget_theme(&tabs, "light");
    EXPECT_EQ(tabs.tabIcon(0).cacheKey(), icon.cacheKey());
    EXPECT_TRUE(tabs.tabIcon(1).isNull());

    // Icons that the owner gives later, to a new tab or in place of an old one, are kept.
    const QIcon replacement(square(64, QColor("#0f766e")));
    // Tab 0 already went through one round, so an original remembered then must not return in
    // place of this icon. The tab added below gets index 2 and has never been themed.
    tabs.setTabIcon(0, replacement);
    tabs.addTab(new QWidget, icon, QStringLiteral("题注格式"));
    apply_widget_theme(&tabs, "dark");
    EXPECT_EQ(image_of(tabs.tabIcon(0).pixmap(32, 32)), image_of(soften_blue_icon(replacement).pixmap(32, 32)));
    EXPECT_EQ(image_of(tabs.tabIcon(2).pixmap(32, 32)), image_of(soften_blue_icon(icon).pixmap(32, 32)));
    apply_widget_theme(&tabs, "light");
    EXPECT_EQ(tabs.tabIcon(0).cacheKey(), replacement.cacheKey());
    EXPECT_EQ(tabs.tabIcon(2).cacheKey(), icon.cacheKey());
}

TEST(WidgetTheming, VisibleOnlyPassesOverHiddenWidgets) {
    QWidget root;
    auto* shown = new QLabel(&root);
    auto* hidden = new QLabel(&root);
    const QString sheet = QStringLiteral("QLabel { color: #374151; }");
    shown->setStyleSheet(sheet);
    hidden->setStyleSheet(sheet);
    hidden->hide();
    // A child is visible only when its window is, so without this the "shown" label would be
    // passed over as well.
    root.show();

    apply_widget_theme(&root, "dark", true);
    EXPECT_EQ(shown->styleSheet(), themed_stylesheet(sheet, "dark"));
    EXPECT_EQ(hidden->styleSheet(), sheet);
}

// A small window in the shape of the real one: stylesheets set by owners on several
// levels, a tab widget with an icon, a small icon label, widgets without a sheet.
struct TestWindow {
    // The root owns the other widgets through the layouts and the tab widget, so the pointers
    // below must not be deleted and are valid only as long as this object.
    QWidget root;
    QLabel* icon = nullptr;
    QTabWidget* tabs = nullptr;
    QLabel* title = nullptr;

    TestWindow() {
        root.setObjectName(QStringLiteral("appRoot"));
        auto* layout = new QVBoxLayout(&root);
        // Created without a parent; adding it to the root's layout further down gives it one. Its
        // own children are adopted as they are added to the card's layout.
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("card"));
        card->setStyleSheet(QStringLiteral("QFrame#card { background: rgba(255, 255, 255, 0.96); border: 1px solid #dbe4f0; }"));
        auto* card_layout = new QVBoxLayout(card);
        icon = new QLabel;
        icon->setPixmap(square(24, QColor("#2563eb")));
        title = new QLabel(QStringLiteral("文件导入"));
        title->setStyleSheet(QStringLiteral("color: #0f172a; font-weight: 700;"));
        auto* button = new QPushButton(QStringLiteral("开始处理"));
        button->setStyleSheet(QStringLiteral(
            "QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2563eb, stop:1 #1d4ed8); "
            "color: #ffffff; } QPushButton:disabled { background: #d1d5db; }"));
        auto* combo = new QComboBox;
        combo->setStyleSheet(QStringLiteral("QComboBox { border: 1.5px solid #dbe3ee; background: #fbfdff; }"));
        card_layout->addWidget(icon);
        card_layout->addWidget(title);
        card_layout->addWidget(button);
        card_layout->addWidget(combo);
        tabs = new QTabWidget;
        tabs->addTab(new QLabel(QStringLiteral("标题")), QIcon(square(64, QColor("#1d4ed8"))), QStringLiteral("标题格式"));
        layout->addWidget(card);
        layout->addWidget(tabs);
        layout->addWidget(new QLabel(QStringLiteral("就绪")));
    }

    // findChildren returns descendants only, so the root is entered by hand. It also returns
    // widgets that Qt creates inside the combo box and tab widget, so a sheet left on one of those
    // shows up. A widget created between two snapshots makes them differ even if its sheet is
    // empty.
    std::map<QWidget*, QString> stylesheets() {
        std::map<QWidget*, QString> out{{&root, root.styleSheet()}};
        for (QWidget* widget : root.findChildren<QWidget*>()) out[widget] = widget->styleSheet();
        return out;
    }
};

TEST(RuntimeTheme, LightDarkLightEndsWithTheStylesheetsItStartedWith) {
    ThemeStateGuard guard;
    TestWindow window;
    window.root.show();
    // Taken after show(), so that anything showing the window brings about belongs to the
    // baseline.
    const auto before = window.stylesheets();
    const qint64 icon_key = window.icon->pixmap().cacheKey();
    const qint64 tab_key = window.tabs->tabIcon(0).cacheKey();
    const QString application_sheet = app()->styleSheet();

    // Applying light to a window that was never dark must not touch a single sheet.
    apply_runtime_theme(app(), &window.root, "light");
    EXPECT_EQ(window.stylesheets(), before);

    apply_runtime_theme(app(), &window.root, "DARK");
    EXPECT_EQ(current_theme(), QStringLiteral("dark"));
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), QColor(QStringLiteral("#1E1E1E")));
    // The root had no sheet of its own, so the overlay is the whole text. The property checked
    // next marks the widget that carries it.
    EXPECT_EQ(window.root.styleSheet(), DARK_OVERRIDES);
    EXPECT_TRUE(window.root.property(OVERLAY_ROOT_PROPERTY).toBool());
    EXPECT_EQ(window.title->styleSheet(), QStringLiteral("color: #E8EAED; font-weight: 700;"));
    EXPECT_NE(window.icon->pixmap().cacheKey(), icon_key);
    EXPECT_NE(window.tabs->tabIcon(0).cacheKey(), tab_key);
    // If updates were left switched off after the change, the window would stop repainting.
    EXPECT_TRUE(window.root.updatesEnabled());

    apply_runtime_theme(app(), &window.root, "light");
    EXPECT_EQ(window.stylesheets(), before);
    EXPECT_EQ(window.icon->pixmap().cacheKey(), icon_key);
    EXPECT_EQ(window.tabs->tabIcon(0).cacheKey(), tab_key);
    // Light installs the theme's own palette, not the desktop's; the guard takes it away again at
    // the end of the test.
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), QColor(QStringLiteral("#EEF2F7")));
    EXPECT_EQ(app()->styleSheet(), application_sheet);
}

TEST(RuntimeTheme, ShownDialogsGetTheOverlayAfterTheirOwnSheet) {
    ThemeStateGuard guard;
    const QString application_sheet = app()->styleSheet();
    apply_application_theme(app(), "light", application_sheet);
    // Counted after the first call, which may itself add the watcher. A second one would handle
    // every show event twice.
    const auto children = app()->children().size();
    apply_application_theme(app(), "light", application_sheet);
    EXPECT_EQ(app()->children().size(), children);  // the show watcher is installed once

    TestWindow window;
    window.root.show();
    apply_runtime_theme(app(), &window.root, "dark");

    // Created after the switch and never passed to a theme function, so showing it is what must
    // bring the dark theme. Being declared last, it is destroyed before the window and the guard.
    QDialog dialog;
    const QString own = QStringLiteral("QDialog { border: 1px solid #dbe4f0; }");
    dialog.setStyleSheet(own);
    auto* note = new QLabel(QStringLiteral("提示"), &dialog);
    note->setStyleSheet(QStringLiteral("color: #64748b;"));
    dialog.show();
    QCoreApplication::processEvents();

    EXPECT_TRUE(dialog.property(OVERLAY_ROOT_PROPERTY).toBool());
    // The overlay comes second because, between rules of equal weight, the later one wins in a
    // stylesheet. The dialog's own rules are translated first and kept in front of it.
    EXPECT_EQ(dialog.styleSheet(), themed_stylesheet(own, "dark") + QLatin1Char('\n') + DARK_OVERRIDES);
    EXPECT_EQ(note->styleSheet(), QStringLiteral("color: #AEB4C0;"));

    apply_runtime_theme(app(), &window.root, "light");
    // Showing the dialog again produces a new show event, now under light, after which both the
    // overlay and the translation must be gone.
    dialog.hide();
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.styleSheet(), own);
    EXPECT_EQ(note->styleSheet(), QStringLiteral("color: #64748b;"));
    // The guard does not restore the application's stylesheet, so a change left here would carry
    // over into later tests.
    EXPECT_EQ(app()->styleSheet(), application_sheet);
}

}  // namespace
