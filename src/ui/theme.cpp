/*
 * Switches a running Qt application between a light and a dark look, starting from stylesheets
 * written for the light one. Each styled widget keeps its light stylesheet in a property, and the
 * dark form is computed from it by replacing colours according to the CSS property they stand in;
 * overlay roots also get a fixed block of dark rules. apply_application_theme and
 * apply_runtime_theme record the theme on the application, where current_theme() reads it, and
 * then walk the widgets. An event filter themes widgets shown later. The remaining functions store
 * the chosen mode and resolve "system" from the desktop's colour scheme or palette.
 */
#include "ui/theme.h"

#include "ui/styled_combo.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStyleHints>
#include <QTabWidget>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <utility>

namespace ui {

// The five button keys of the dark table (button_background, button_hover, button_border,
// primary_button, primary_button_text) have no entry here, so looking one up in the light table
// gives an empty string.
const ThemeTable lightTheme = {
    {"main_background", "#EEF2F7"},  {"sidebar_background", "#FFFFFF"},
    {"content_background", "#FFFFFF"}, {"card_background", "#FFFFFF"},
    {"input_background", "#FBFDFF"}, {"border", "#DBE4F0"},
    {"text_primary", "#1F2937"},     {"text_secondary", "#64748B"},
    {"text_disabled", "#9CA3AF"},    {"primary", "#1677FF"},
    {"primary_hover", "#1D4ED8"},    {"selected_background", "#E8F0FE"},
    {"scrollbar", "#CBD5E1"},        {"scrollbar_hover", "#94A3B8"},
};

// Values are pasted as text into stylesheets, so any form a stylesheet accepts works there, such
// as the rgba() of selected_background. Keys that build_palette reads must stay plain hexadecimal
// colours, because QColor does not parse the rgba() form.
const ThemeTable darkTheme = {
    {"main_background", "#1E1E1E"},
    {"sidebar_background", "#202124"},
    {"content_background", "#252629"},
    {"card_background", "#2B2D31"},
    {"input_background", "#303238"},
    {"border", "#3A3D45"},
    {"text_primary", "#E8EAED"},
    {"text_secondary", "#AEB4C0"},
    {"text_disabled", "#666B75"},
    {"primary", "#9CCBFF"},
    {"primary_hover", "#B9DCFF"},
    {"selected_background", "rgba(120, 178, 235, 0.12)"},
    {"button_background", "#303238"},
    {"button_hover", "#393C42"},
    {"button_border", "#474A52"},
    {"primary_button", "#E2E5E9"},
    {"primary_button_text", "#202124"},
    {"scrollbar", "#50535B"},
    {"scrollbar_hover", "#686C76"},
};

// The keys are the two results normalize_theme can give, so a lookup with a normalized name finds
// a table. This must stay below both tables: objects in one source file are initialized from top
// to bottom, and the map copies them.
const QMap<QString, ThemeTable> THEMES = {{"light", lightTheme}, {"dark", darkTheme}};

namespace {

// The overlay with "{key}" standing for the values of the dark table.
constexpr char DARK_OVERRIDES_TEMPLATE[] = R"(
QMainWindow, QDialog { background-color: {main_background}; }
QWidget#appRoot { background-color: {main_background}; }
QWidget#appContentShell, QWidget#workspaceStack, QWidget#fileProcessingPage, QWidget#contentArea, QWidget#documentMergePage, QWidget#templateDashboardPage { background-color: {content_background}; }
QWidget#appTitleBar { background-color: {content_background}; border-bottom: 1px solid {border}; }
QFrame#navigationPanel { background-color: {sidebar_background}; border-right: 1px solid {border}; }
QFrame#card, QFrame#sectionPanel, QFrame#coverSettingsFrame, QFrame#templateDashboardCard, QFrame#templatePickerPanel, QFrame#templateInfoBox, QFrame#templateSettingsPanel, QFrame#templatePreview, QFrame#mergeCard, QFrame#mergeInnerPanel, QGroupBox { background-color: {card_background}; border-color: {border}; }
QScrollArea, QScrollArea > QWidget > QWidget, QTabWidget::pane { background-color: {card_background}; border-color: {border}; }
QTabWidget#formatTabs QScrollArea > QWidget > QWidget { background-color: {card_background}; }
QComboBox, QLineEdit, QSpinBox, QDoubleSpinBox, QTextEdit, QListWidget, QTableWidget { background-color: {input_background}; color: {text_primary}; border-color: {border}; selection-background-color: {selected_background}; selection-color: {text_primary}; }
QComboBoxPrivateContainer { background-color: {input_background}; border-color: {border}; }
QComboBox QAbstractItemView { background-color: {input_background}; color: {text_primary}; selection-background-color: {selected_background}; selection-color: {primary}; }
QComboBox QAbstractItemView::item:selected { background-color: {selected_background}; color: {primary}; }
QComboBox QAbstractItemView::item:hover:!selected { background-color: {button_hover}; }
QComboBox QAbstractItemView::item:disabled { color: {text_disabled}; background-color: transparent; }
QHeaderView::section { background-color: {card_background}; color: {text_secondary}; border-color: {border}; }
QSpinBox::up-button, QSpinBox::down-button, QDoubleSpinBox::up-button, QDoubleSpinBox::down-button { background-color: {input_background}; border-color: {border}; }
QSpinBox::up-button:hover, QSpinBox::down-button:hover, QDoubleSpinBox::up-button:hover, QDoubleSpinBox::down-button:hover { background-color: {button_hover}; }
QLabel, QCheckBox, QRadioButton, QGroupBox { color: {text_primary}; }
QLabel:disabled, QCheckBox:disabled, QRadioButton:disabled, QComboBox:disabled, QLineEdit:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled, QPushButton:disabled { color: {text_disabled}; }
QComboBox:disabled, QLineEdit:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled, QPushButton:disabled { background-color: {content_background}; border-color: {border}; }
QPushButton#navigationButton { background-color: transparent; color: {text_secondary}; border: 2px solid transparent; }
QPushButton#navigationButton:hover, QPushButton#navigationButton:checked { background-color: {selected_background}; color: {primary}; border-color: transparent; }
QPushButton#templateSubButton:hover, QPushButton#templateSubButton[selected="true"], QTabBar::tab:selected, QTableWidget::item:selected, QListWidget::item:selected { background-color: {selected_background}; color: {primary}; }
QTabBar::tab { color: {text_secondary}; }
QTabWidget#formatTabs QTabBar::tab:selected, QTabWidget#secondaryTabs QTabBar::tab:selected, QTabWidget#mergeTabs QTabBar::tab:selected { background-color: {selected_background}; color: {primary}; border-bottom-color: {primary}; }
QPushButton#themeToggleButton { background-color: transparent; color: {text_primary}; border: 1px solid {button_border}; }
QPushButton#themeToggleButton:hover { background-color: {button_background}; border-color: #5A5E67; }
QMenu#themeMenu { background-color: {card_background}; color: {text_primary}; border: 1px solid {border}; }
QMenu#themeMenu::item:selected { background-color: {selected_background}; color: {primary}; }
QCheckBox::indicator { background-color: {input_background}; border-color: #6E879F; }
QRadioButton::indicator { width: 12px; height: 12px; border-radius: 8px; border: 2px solid #6E879F; background-color: {input_background}; }
QRadioButton::indicator:checked { border-color: {primary}; background-color: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 {primary}, stop: 0.5 {primary}, stop: 0.6 {input_background}, stop: 1 {input_background}); }
QRadioButton::indicator:disabled { border-color: {border}; background-color: {content_background}; }
QCheckBox::indicator:checked, QCheckBox::indicator:checked:hover { background-color: {input_background}; border-color: {primary}; }
QCheckBox::indicator:disabled, QCheckBox::indicator:checked:disabled { background-color: {content_background}; border-color: {border}; }
QPushButton { background-color: {button_background}; color: {text_primary}; border: 1px solid {button_border}; }
QPushButton:hover { background-color: {button_hover}; border-color: #5A5E67; }
QPushButton:pressed { background-color: #24262A; }
QPushButton#btnExecute, QPushButton#templateSelectButton, QPushButton#templateApplyPrimary, QPushButton#templateApplyAction, QPushButton#mergeStartButton { background-color: {primary_button}; border-color: {primary_button}; color: {primary_button_text}; }
QPushButton#btnExecute:hover, QPushButton#templateSelectButton:hover, QPushButton#templateApplyPrimary:hover, QPushButton#templateApplyAction:hover, QPushButton#mergeStartButton:hover { background-color: #F3F4F6; border-color: #F3F4F6; color: #17181A; }
QPushButton#btnExecute:disabled, QPushButton#templateSelectButton:disabled, QPushButton#templateApplyPrimary:disabled, QPushButton#templateApplyAction:disabled, QPushButton#mergeStartButton:disabled { background-color: #34373D; color: {text_disabled}; border-color: {border}; }
QLabel#templateActionTitlePrimary { color: {primary_button_text}; }
QLabel#templateActionNotePrimary { color: #4B5058; }
QLabel#sectionIcon, QLabel#mergeHeaderIcon, QLabel#templateDashboardBadge, QLabel#templateFileBadge { background-color: {button_background}; color: {primary}; border-color: {button_border}; }
QLabel#dropHint, QFrame#mergeDropArea { background-color: {input_background}; color: {text_secondary}; border-color: {border}; }
QWidget#statusBar, QFrame#mergeStatusBar { background-color: {content_background}; border-color: {border}; }
QFrame#mergeModeConfigPanel, QFrame#mergePageModePanel { background-color: {card_background}; border-color: {border}; }
QLabel#mergeNote, QLabel#templateTableHeader { background-color: {input_background}; color: {text_secondary}; border-color: {border}; }
QProgressBar { background-color: #373A41; color: {text_secondary}; }
QLabel#templateInfoTitle, QLabel#templateBlockTitle { color: {text_primary}; }
QPushButton#btnAddFiles, QPushButton#btnAddFolder, QPushButton#btnClearFiles, QPushButton#btnOutputDir, QPushButton#btnPreview, QPushButton#mergeOutlineButton, QPushButton#mergePreviewButton, QPushButton#mergeResetButton, QPushButton#templateOutlineButton, QPushButton#templateApplySecondary { background-color: {button_background}; color: {text_primary}; border-color: {button_border}; }
QPushButton#btnAddFiles:disabled, QPushButton#btnAddFolder:disabled, QPushButton#btnClearFiles:disabled, QPushButton#btnOutputDir:disabled, QPushButton#btnPreview:disabled, QPushButton#mergeOutlineButton:disabled, QPushButton#mergePreviewButton:disabled, QPushButton#mergeResetButton:disabled, QPushButton#templateOutlineButton:disabled, QPushButton#templateApplySecondary:disabled { background-color: {content_background}; color: {text_disabled}; border-color: {border}; }
QScrollBar::handle:vertical, QScrollBar::handle:horizontal { background-color: {scrollbar}; }
QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover { background-color: {scrollbar_hover}; }
QToolTip { background-color: {input_background}; color: {text_primary}; border: 1px solid {border}; }
QPushButton:focus, QToolButton:focus, QComboBox:focus, QLineEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QTextEdit:focus, QListWidget:focus, QTableWidget:focus, QTreeWidget:focus, QTabBar::tab:focus { border-color: {primary}; }
QPushButton#navigationButton:focus, QPushButton#themeToggleButton:focus { border-color: {primary}; }
QPushButton#btnExecute:focus, QPushButton#templateSelectButton:focus, QPushButton#templateApplyPrimary:focus, QPushButton#templateApplyAction:focus, QPushButton#mergeStartButton:focus { border-color: #3B82F6; }
QPushButton#btnAddFiles:focus, QPushButton#btnAddFolder:focus, QPushButton#btnClearFiles:focus, QPushButton#btnOutputDir:focus, QPushButton#btnPreview:focus, QPushButton#mergeOutlineButton:focus, QPushButton#mergePreviewButton:focus, QPushButton#mergeResetButton:focus, QPushButton#templateOutlineButton:focus, QPushButton#templateApplySecondary:focus { border-color: {primary}; }
QTabWidget#formatTabs QTabBar::tab:focus, QTabWidget#secondaryTabs QTabBar::tab:focus, QTabWidget#mergeTabs QTabBar::tab:focus { border-color: {primary}; }
QCheckBox:focus, QRadioButton:focus { color: {primary}; }
QCheckBox::indicator:focus { background-color: #3A5A7D; }
)";

// Replaces each "{key}" with its value. The braces are part of the searched text, so "{primary}"
// does not touch "{primary_hover}", and a rule's own "{ " with a space after it matches no key. A
// placeholder without an entry in `values` would stay in the stylesheet as written.
QString fill_template(const char* text, const ThemeTable& values) {
    QString out = QString::fromLatin1(text).trimmed();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        out.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    return out;
}

}  // namespace

// Built once at start-up, after darkTheme and the template text above it. Comparisons in
// _is_with_overlay rely on this exact text, so it must not change while the program runs.
const QString DARK_OVERRIDES = fill_template(DARK_OVERRIDES_TEMPLATE, darkTheme);

namespace {

// Lets callers pass null for "the running application". The result is still null when no
// application exists or when it is not a QApplication, so callers check it again.
QApplication* _app_or_running(QApplication* app) {
    return app ? app : qobject_cast<QApplication*>(QCoreApplication::instance());
}

// Set while this module changes the application palette, so that the change is not
// mistaken for one made by the desktop.
int palette_change_depth = 0;

// ApplicationPaletteChange is delivered inside setPalette, so raising the counter around the call
// is enough for ColorSchemeWatcher::eventFilter to ignore it. A counter rather than a flag keeps
// the guard up if a change made here leads to another one before it returns.
void _set_application_palette(const QPalette& palette) {
    ++palette_change_depth;
    QApplication::setPalette(palette);
    --palette_change_depth;
}

// The palette the desktop gives, even while the application runs with its own: the
// application palette is reset for a moment and restored at once.
QPalette _desktop_palette() {
    // Without a palette of its own the application already shows the desktop's, so the swap below
    // and its change events can be skipped.
    if (!QCoreApplication::testAttribute(Qt::AA_SetPalette)) return QGuiApplication::palette();
    const QPalette own = QGuiApplication::palette();
    QPalette unset;
    // An empty resolve mask marks no role as chosen by the application, so Qt fills every role
    // from the desktop's palette.
    unset.setResolveMask(0);
    _set_application_palette(unset);
    const QPalette desktop = QGuiApplication::palette();
    _set_application_palette(own);
    return desktop;
}

// Judges a palette by the weighted brightness of its window colour, from 0 to 255. For example
// #EEF2F7 gives about 241 and counts as light, while #1E1E1E gives 30 and counts as dark; exactly
// 128 is light.
QString _theme_of_palette(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    const double luminance = 0.299 * window.red() + 0.587 * window.green() + 0.114 * window.blue();
    return luminance < 128 ? QStringLiteral("dark") : QStringLiteral("light");
}

// The path is returned by reference so that set_theme_settings_file can write to it. Empty means
// that the platform's own per-user store is used.
QString& _settings_file() {
    static QString path;
    return path;
}

// Opened anew for each access, so a path set by set_theme_settings_file takes effect from the next
// read or write on.
QSettings _settings_store() {
    if (!_settings_file().isEmpty()) return QSettings(_settings_file(), QSettings::IniFormat);
    return QSettings(QStringLiteral("Brisvale"), QStringLiteral("Brisvale"));
}

// --- Stylesheet translation ------------------------------------------------------

using ColourClass = QSet<QString>;

// Entries in these sets must be upper case, because _dark_colour looks colours up in upper case. A
// colour may stand in two sets; then the order of the tests in _dark_colour decides, so #D3E2F8 is
// treated as a light accent background before it could count as a border.
const ColourClass PRIMARY_COLOURS = {
    "#1677FF", "#0F46CB", "#4B8CF7", "#2563EB", "#0F5BD8", "#93BBFD", "#3B82F6",
    "#1E40AF", "#1D4ED8", "#1554E8", "#1565E8", "#0F67EF", "#93C5FD", "#60A5FA"};
const ColourClass PRIMARY_LIGHT_BACKGROUNDS = {
    "#E8F2FF", "#EAF4FF", "#DBEAFE", "#D0DEF3", "#EAF2FF",
    "#EDF5FF", "#F1F7FF", "#D3E2F8", "#EFF6FF", "#E8F0FE"};
const ColourClass MAIN_BACKGROUNDS = {"#EEF2F7"};
const ColourClass INPUT_BACKGROUNDS = {
    "#F3F4F6", "#F1F5F9", "#F8FAFC", "#F7F7F7", "#F7FAFF",
    "#FBFDFF", "#F5F8FD", "#F7FBFF", "#F8FBFF", "#F7F8FA"};
const ColourClass BORDER_COLOURS = {
    "#E0E7F2", "#E1E7F0", "#D3E2F8", "#DCE5F2", "#E2E8F0", "#E5EAF2", "#D8E1EB", "#93A6BC",
    "#D6E4F5", "#D1D5DB", "#D8E2EE", "#BFD3EB", "#D3D3D3", "#C9D5E2", "#D0DEF3", "#DBE3EE",
    "#E5EDF6", "#E5E7EB", "#B8C5D6", "#E2E8F3", "#B8CAEA", "#DAE3EF", "#DBE4F0", "#CBD5E1",
    "#D4E0F0", "#CBD8EC", "#D8E1ED", "#EDF2F7", "#BFDBFE"};
const ColourClass PRIMARY_TEXT = {"#0F172A", "#333",    "#333333", "#374151", "#111827",
                                  "#334155", "#000000", "#1E293B", "#1F2937"};
const ColourClass SECONDARY_TEXT = {"#64748B", "#7284A3", "#51657D", "#94A3B8", "#304663",
                                    "#33517A", "#526989", "#555555", "#7184A3", "#7387A5",
                                    "#6B7280", "#475569", "#315997"};
const ColourClass DISABLED_TEXT = {"#D3D3D3", "#666666", "#9CA3AF"};

// Light translucent colours and the dark value that replaces each. The alpha may be
// written "0.96", ".96" or "96".
const QList<std::pair<QRegularExpression, QString>>& _translucent_rules() {
    // Compiled on the first call and kept, since every stylesheet translation runs through all the
    // patterns.
    static const QList<std::pair<QRegularExpression, QString>> rules = [] {
        const struct {
            const char* rgb;
            const char* alpha;
            const char* key;
        } table[] = {
            {"255,255,255", "96", "card_background"},  {"255,255,255", "72", "content_background"},
            {"203,213,225", "7", "border"},            {"232,240,252", "9", "selected_background"},
            {"100,116,139", "65", "text_secondary"},  {"51,65,85", "65", "text_secondary"},
            {"191,211,235", "55", "border"},
        };
        QList<std::pair<QRegularExpression, QString>> out;
        for (const auto& row : table) {
            const QStringList channels = QString::fromLatin1(row.rgb).split(QLatin1Char(','));
            // The optional "0" and "." before the alpha digits accept the three spellings: for the
            // alpha "96" the pattern matches 0.96, .96 and 96. Spaces may surround each number,
            // but further digits do not match, so "0.70" is not taken by the row with alpha "7".
            const QString pattern = QStringLiteral("rgba\\(\\s*%1\\s*,\\s*%2\\s*,\\s*%3\\s*,\\s*0?\\.?%4\\s*\\)")
                                        .arg(channels[0], channels[1], channels[2],
                                             QString::fromLatin1(row.alpha));
            // The dark value is fixed when the rule is built. None of the replacements is itself
            // matched by a rule, so the order of the rules does not affect the result.
            out.append({QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption),
                        darkTheme.value(QString::fromLatin1(row.key))});
        }
        return out;
    }();
    return rules;
}

bool _is_name_char(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('-');
}

bool _is_delimiter(QChar c) {
    return c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}');
}

// The property whose value holds the colour at `pos`: the first "name:" after the last
// ";", "{" or "}" before it, in lower case; "" when there is none. The search looks
// back 120 characters, and further (to the start of the declaration, at most 2000
// characters) when a long value such as a gradient began before that.
QString _property_before(const QString& text, qsizetype pos) {
    // The short window keeps the usual lookup cheap, as it runs once for each hexadecimal colour
    // in a stylesheet.
    qsizetype start = std::max<qsizetype>(0, pos - 120);
    qsizetype i = pos;
    while (i > start && !_is_delimiter(text[i - 1])) --i;
    // Reaching the window's edge means that no delimiter was found, so the declaration began
    // earlier. Scanning from the edge could start inside a gradient and take "stop" of "stop:0
    // #FFFFFF" for the property; going back further finds "background" first.
    if (i == start && start > 0) {
        const qsizetype limit = std::max<qsizetype>(0, pos - 2000);
        while (i > limit && !_is_delimiter(text[i - 1])) --i;
    }
    // Scans forward from the start of the declaration. In "border: 1px solid #DBE4F0" the first
    // word, "border", is followed by a colon and is returned, so the later words are not examined.
    // A word without a colon, such as one left over from a selector, is passed over.
    while (i < pos) {
        if (!_is_name_char(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < pos && _is_name_char(text[end])) ++end;
        qsizetype after = end;
        while (after < pos && text[after].isSpace()) ++after;
        // Spaces between the name and the colon are allowed. The result is in lower case because
        // _dark_colour compares it with lower-case names.
        if (after < pos && text[after] == QLatin1Char(':')) return text.mid(i, end - i).toLower();
        i = end;
    }
    // Reached for a colour with no "name:" before it. With an empty property _dark_colour treats
    // it as neither text, border nor background and uses its general mapping.
    return {};
}

// The dark replacement of one light hexadecimal colour (as written) in `property`.
QString _dark_colour(const QString& written, const QString& property, const ThemeTable& dark) {
    // The key serves only for the lookups; a colour that matches nothing is returned in its
    // original spelling.
    QString key = written.toUpper();
    // "#ABC" is the colour "#AABBCC".
    if (key.size() == 4)
        key = QStringLiteral("#%1%1%2%2%3%3").arg(key[1]).arg(key[2]).arg(key[3]);
    // Background and text need the exact property name, while any name containing "border" counts
    // as a border. So "selection-background-color" is none of the three: #1677FF there becomes the
    // accent colour, not the button background it would become in "background-color".
    const bool is_background =
        property == QLatin1String("background") || property == QLatin1String("background-color");
    const bool is_border = property.contains(QLatin1String("border"));
    const bool is_color = property == QLatin1String("color");
    // Tries the expanded form and the written one, so that a set may list a short colour such as
    // "#333" either way.
    const auto is = [&](const ColourClass& cls) {
        return cls.contains(key) || cls.contains(written.toUpper());
    };
    // Status texts (warning, success, error, the teal badge) in the light theme's dark
    // shades read poorly on the dark cards; their light shades keep 4.5:1 or more.
    if (is_color) {
        static const QMap<QString, QString> STATUS_TEXT = {
            {QStringLiteral("#B45309"), QStringLiteral("#FBBF24")}, {QStringLiteral("#0F766E"), QStringLiteral("#5EEAD4")},
            {QStringLiteral("#15803D"), QStringLiteral("#4ADE80")}, {QStringLiteral("#DC2626"), QStringLiteral("#F87171")},
            {QStringLiteral("#EF4444"), QStringLiteral("#F87171")},
        };
        // Tested before the colour classes and only for text, so the same shade used as a
        // background or a border keeps to the general rules below.
        if (const auto it = STATUS_TEXT.constFind(key); it != STATUS_TEXT.cend()) return it.value();
    }
    // Their pale backgrounds (the danger hover, the teal badge) become dark tints.
    if (is_background) {
        static const QMap<QString, QString> STATUS_BACKGROUNDS = {
            {QStringLiteral("#FEF2F2"), QStringLiteral("#3B2527")}, {QStringLiteral("#E7F8F5"), QStringLiteral("#1E3733")},
        };
        if (const auto it = STATUS_BACKGROUNDS.constFind(key); it != STATUS_BACKGROUNDS.cend()) return it.value();
    }
    // One accent colour has three replacements. #1677FF becomes #303238 as a background, #474A52
    // as a border and #9CCBFF as text or in any other property, so that filled buttons turn
    // neutral while accented text stays blue.
    if (is(PRIMARY_COLOURS)) {
        if (is_background) return dark["button_background"];
        if (is_border) return dark["button_border"];
        return dark["primary"];
    }
    // A pale accent used as text or as a border would lose its meaning as the faint selection
    // tint, so there it becomes the full accent colour.
    if (is(PRIMARY_LIGHT_BACKGROUNDS))
        return (is_color || is_border) ? dark["primary"] : dark["selected_background"];
    if (is(MAIN_BACKGROUNDS)) return dark["main_background"];
    // White text is kept, since the card colour would make it vanish on dark surfaces. White
    // anywhere else becomes the card colour, whichever surface it was written for; surfaces that
    // need another shade get it from the overlay by object name.
    if (key == QLatin1String("#FFFFFF")) return is_color ? written : dark["card_background"];
    if (is(INPUT_BACKGROUNDS)) return dark["input_background"];
    // This must come before the disabled-text test: #D3D3D3 is in both sets, and as a border it
    // should take the border colour. As text both tests give the same result.
    if (is(BORDER_COLOURS)) return is_color ? dark["text_disabled"] : dark["border"];
    if (is(PRIMARY_TEXT)) return dark["text_primary"];
    if (is(SECONDARY_TEXT)) return dark["text_secondary"];
    if (is(DISABLED_TEXT)) return dark["text_disabled"];
    // Colours outside the tables, including eight-digit ones with an alpha part, pass through
    // unchanged.
    return written;
}

// Whether the colour at `pos` stands in a rule for a focused control ("...:focus { ... }").
bool _in_focus_rule(const QString& text, qsizetype pos) {
    // The nearest "{" must have no "}" between it and `pos`, or the position lies outside any
    // rule. A stylesheet that is only a list of declarations has no brace and therefore no focus
    // rule.
    const qsizetype open = text.lastIndexOf(QLatin1Char('{'), pos);
    if (open < 0 || text.lastIndexOf(QLatin1Char('}'), pos) > open) return false;
    // The selector is the text between the end of the previous rule and the "{". For the first
    // rule there is no "}" and the index is -1, so the selector starts at character 0.
    const qsizetype close = text.lastIndexOf(QLatin1Char('}'), open);
    return QStringView(text).mid(close + 1, open - close - 1).contains(QLatin1String(":focus"));
}

// Copies the text in pieces and replaces the colours between them, so "color: #0F172A; border: 1px
// solid #DBE4F0" becomes "color: #E8EAED; border: 1px solid #3A3D45". Properties are looked up in
// `light`, not in the growing output, so the match positions stay valid. The input must be the
// light form.
QString _translate_to_dark(const QString& light) {
    static const QRegularExpression hex(QStringLiteral("#[0-9A-Fa-f]{3,8}"));
    QString out;
    out.reserve(light.size() + light.size() / 8);
    qsizetype copied = 0;
    for (auto it = hex.globalMatch(light); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(light).mid(copied, m.capturedStart() - copied);
        const QString property = _property_before(light, m.capturedStart());
        // A focus edge keeps the accent: the dark buttons' border colour would hide it.
        if (property.contains(QLatin1String("border")) && PRIMARY_COLOURS.contains(m.captured().toUpper()) &&
            _in_focus_rule(light, m.capturedStart()))
            out += darkTheme["primary"];
        else
            out += _dark_colour(m.captured(), property, darkTheme);
        copied = m.capturedEnd();
    }
    out += QStringView(light).mid(copied);
    // Runs on the finished text, after the hexadecimal colours. The only rgba() value which that
    // step can insert is the dark selection colour, and no rule matches it.
    for (const auto& [pattern, replacement] : _translucent_rules()) out.replace(pattern, replacement);
    return out;
}

// --- Widget theming ----------------------------------------------------------------

QString _with_overlay(const QString& own, bool overlay_root, bool dark) {
    // The overlay comes after the widget's own rules because, between selectors of equal weight,
    // the later rule wins in a stylesheet. In the light theme an overlay root shows just its own
    // stylesheet.
    if (!overlay_root || !dark) return own;
    if (own.isEmpty()) return DARK_OVERRIDES;
    return own + QLatin1Char('\n') + DARK_OVERRIDES;
}

// Whether `sheet` is _with_overlay(own, true, true), without building that text.
bool _is_with_overlay(const QString& sheet, const QString& own) {
    // The length is compared first, which rejects most texts at once and also makes reading the
    // character at own.size() valid.
    if (own.isEmpty()) return sheet == DARK_OVERRIDES;
    return sheet.size() == own.size() + 1 + DARK_OVERRIDES.size() && sheet.startsWith(own) &&
           sheet.endsWith(DARK_OVERRIDES) && sheet[own.size()] == QLatin1Char('\n');
}

// Shows the widget's own stylesheet in its light or dark form. A stylesheet that is none
// of the forms shown for the stored one was set (or cleared) by the widget's owner and
// becomes the new light stylesheet. An overlay root shows the overlay after its own.
void _theme_stylesheet(QWidget* widget, bool dark) {
    // The mark is set by _set_overlay_root and stays on the widget in both themes, so a later call
    // from apply_widget_theme handles the root correctly without knowing that it is one.
    const bool overlay_root = widget->property(OVERLAY_ROOT_PROPERTY).toBool();
    const QString current = widget->styleSheet();
    QString light = widget->property(LIGHT_STYLESHEET_PROPERTY).toString();
    QString translated = widget->property(DARK_STYLESHEET_PROPERTY).toString();
    bool store = false;
    // A light stylesheet may be stored without its translation; it is completed here, because the
    // comparison below needs both forms.
    if (!light.isEmpty() && translated.isEmpty()) {
        translated = _translate_to_dark(light);
        store = true;
    }
    // A dark overlay root without a stylesheet of its own shows just the overlay. The last test
    // recognizes that text, which would otherwise be stored as the widget's light stylesheet and
    // translated again at every switch.
    if (current != light && current != translated && !_is_with_overlay(current, translated)) {
        light = current;
        translated = _translate_to_dark(light);
        store = true;
    }
    if (store) {
        // An invalid QVariant removes the dynamic property, so a widget whose stylesheet was
        // cleared by its owner ends with nothing stored, like one that was never styled.
        widget->setProperty(LIGHT_STYLESHEET_PROPERTY, light.isEmpty() ? QVariant() : QVariant(light));
        widget->setProperty(DARK_STYLESHEET_PROPERTY, light.isEmpty() ? QVariant() : QVariant(translated));
    }
    const QString wanted = _with_overlay(dark ? translated : light, overlay_root, dark);
    // Setting a stylesheet makes Qt restyle the widget and its children, even when the text is the
    // same. Skipping equal text keeps repeated passes over a large window cheap.
    if (wanted != current) widget->setStyleSheet(wanted);
}

// The direct child of `parent` of type T (the caches below carry no meta-object).
template <typename T>
T* _own_child(const QObject* parent) {
    // dynamic_cast is used because findChild needs the Q_OBJECT macro to tell such a class from
    // other QObjects.
    for (QObject* child : parent->children())
        if (auto* found = dynamic_cast<T*>(child)) return found;
    return nullptr;
}

// The light icons of one tab widget's tabs (by page) and their soft-blue forms. An icon
// is taken when its tab is first seen with one, and again when the owner replaces it.
class TabIconCache : public QObject {
public:
    using QObject::QObject;
    // The page identifies the tab, since tab indexes change when tabs are moved, inserted or
    // removed. The QPointer becomes null when the page is deleted, and the entry is dropped on the
    // next pass.
    struct Entry {
        QPointer<QWidget> page;
        QIcon light;
        QIcon soft;
    };
    QList<Entry> entries;
};

void _theme_tab_icons(QTabWidget* tabs, bool dark) {
    auto* cache = _own_child<TabIconCache>(tabs);
    // The tab widget owns its cache as a child object, so the cache is destroyed with it.
    if (!cache) cache = new TabIconCache(tabs);
    auto& entries = cache->entries;
    entries.removeIf([](const TabIconCache::Entry& entry) { return entry.page.isNull(); });
    for (int i = 0; i < tabs->count(); ++i) {
        QWidget* page = tabs->widget(i);
        const QIcon shown = tabs->tabIcon(i);
        auto entry = std::find_if(entries.begin(), entries.end(),
                                  [page](const TabIconCache::Entry& e) { return e.page == page; });
        // Cache keys tell whether the tab still shows one of the two icons held here. Any other
        // key means that the owner has set a new icon.
        const bool known = entry != entries.end() && (shown.cacheKey() == entry->light.cacheKey() ||
                                                      shown.cacheKey() == entry->soft.cacheKey());
        if (!known) {
            // An outdated entry goes even when the tab has no icon now, so an icon the owner
            // removed is not put back at the next switch.
            if (entry != entries.end()) entries.erase(entry);
            if (shown.isNull()) continue;
            entries.append({page, shown, soften_blue_icon(shown, 32)});
            // Appending can move the list's storage, so the iterator is taken again.
            entry = entries.end() - 1;
        }
        const QIcon& wanted = dark ? entry->soft : entry->light;
        if (shown.cacheKey() != wanted.cacheKey()) tabs->setTabIcon(i, wanted);
    }
}

// The light small pixmap of one label as first seen, and its soft-blue form.
class LabelPixmapCache : public QObject {
public:
    using QObject::QObject;
    QPixmap light;
    QPixmap soft;
};

void _theme_label_pixmap(QLabel* label, bool dark) {
    auto* cache = _own_child<LabelPixmapCache>(label);
    const QPixmap shown = label->pixmap();
    // A pixmap that is neither of the cached ones was set by the label's owner since.
    if (cache && shown.cacheKey() != cache->light.cacheKey() && shown.cacheKey() != cache->soft.cacheKey()) {
        // Deleting the cache also takes it out of the label's children, so _own_child will not
        // find it again.
        delete cache;
        cache = nullptr;
    }
    if (!cache) {
        // Only pictures of at most 64 by 64 pixels are recoloured; larger ones are left as they
        // are in both themes. A label whose pixmap was cleared also ends here, after its old cache
        // has been deleted.
        if (shown.isNull() || shown.width() > 64 || shown.height() > 64) return;
        cache = new LabelPixmapCache(label);
        cache->light = shown;
        cache->soft = soften_blue_pixmap(shown);
    }
    const QPixmap& wanted = dark ? cache->soft : cache->light;
    if (shown.cacheKey() != wanted.cacheKey()) label->setPixmap(wanted);
}

void _set_overlay_root(QWidget* widget, bool dark) {
    // The mark must be set first, because _theme_stylesheet reads it to decide whether the overlay
    // is added.
    widget->setProperty(OVERLAY_ROOT_PROPERTY, true);
    _theme_stylesheet(widget, dark);
}

// Themes widgets when they are shown (dialogs, pop-ups, pages that were hidden during a
// switch), at the next turn of the event loop. Several widgets shown in one turn are
// handled together, and a widget whose ancestor is handled too is covered by it.
class ThemeEventFilter : public QObject {
public:
    using QObject::QObject;

    // Installed on the application, so it sees the events of every object in the interface thread.
    // It only observes: the result is false in all cases, and each event goes on to its receiver.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Every drop-down's pop-up takes the frame of the shared drop-down's, in the
        // current theme, when the box is first polished: before the pop-up is sized, so
        // that the frame never takes room from the rows.
        if (event->type() == QEvent::Polish) {
            auto* combo = qobject_cast<QComboBox*>(watched);
            // The shared drop-down styles its pop-up itself when it opens.
            if (combo && !qobject_cast<StyledComboBox*>(combo)) {
                // The view's parent is the frame that holds the drop-down list. A frame that
                // already has a stylesheet is left alone, which keeps an owner's style and also
                // makes a repeated polish harmless.
                QWidget* popup = combo->view() ? combo->view()->parentWidget() : nullptr;
                if (popup && popup != combo && popup->styleSheet().isEmpty()) {
                    popup->setStyleSheet(combo_popup_frame_style(popup));
                    // The pop-up is still hidden at this point, so visible_only must be false or
                    // nothing would be themed.
                    apply_widget_theme(popup, current_theme(), false);
                }
            }
        }
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            // The pointers are guarded because a widget may be deleted between its show event and
            // the timer; such entries are skipped in _theme_pending.
            pending_.append(static_cast<QWidget*>(watched));
            if (!scheduled_) {
                scheduled_ = true;
                QTimer::singleShot(0, this, [this] { _theme_pending(); });
            }
        }
        return false;
    }

private:
    void _theme_pending() {
        // The flag is cleared and the list emptied before any theming, so widgets that are shown
        // as a result of it are gathered for another turn instead of being lost.
        scheduled_ = false;
        const QList<QPointer<QWidget>> shown = std::exchange(pending_, {});
        // A set drops duplicates, for a widget shown twice in one turn, and makes the ancestor
        // test below quick.
        QSet<QWidget*> roots;
        for (const auto& widget : shown)
            if (widget) roots.insert(widget);
        const bool dark = current_theme() == QLatin1String("dark");
        // Every dialog is marked before the covered ones are sorted out, because a covered dialog
        // gets no call of its own below and would otherwise miss the overlay.
        for (QWidget* widget : std::as_const(roots)) {
            if (qobject_cast<QDialog*>(widget)) _set_overlay_root(widget, dark);
        }
        for (QWidget* widget : std::as_const(roots)) {
            bool covered = false;
            // Walks up until an ancestor from the same turn is found. When a dialog and ten of its
            // children are shown together, only the dialog is passed on, and the walk through its
            // descendants reaches the ten.
            for (QWidget* up = widget->parentWidget(); up && !covered; up = up->parentWidget())
                covered = roots.contains(up);
            if (!covered) apply_widget_theme(widget, current_theme(), false);
        }
    }

    QList<QPointer<QWidget>> pending_;
    bool scheduled_ = false;
};

}  // namespace

// Anything but "dark" in some letter case gives "light", including an invalid value, whose text is
// empty.
QString normalize_theme(const QVariant& value) {
    return value.toString().compare(QLatin1String("dark"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("dark")
               : QStringLiteral("light");
}

// Unlike normalize_theme this keeps a third answer: an empty or unknown value means "system", not
// "light".
QString normalize_theme_mode(const QVariant& value) {
    const QString mode = value.toString().toLower();
    if (mode == QLatin1String("dark") || mode == QLatin1String("light")) return mode;
    return QStringLiteral("system");
}

void capture_system_palette(QApplication* app) {
    app = _app_or_running(app);
    // The first capture is kept, so calling this again costs nothing. Before Qt 6.5
    // ColorSchemeWatcher replaces the stored palette when the desktop's changes.
    if (!app || app->property(SYSTEM_PALETTE_PROPERTY).isValid()) return;
    app->setProperty(SYSTEM_PALETTE_PROPERTY, QVariant::fromValue(_desktop_palette()));
}

// A definite scheme decides at once; only Unknown falls back to the brightness of the desktop's
// palette. Without an application the result is "light" whatever the scheme.
QString theme_from_color_scheme(ColorScheme scheme, QApplication* app) {
    app = _app_or_running(app);
    if (!app) return QStringLiteral("light");
    if (scheme == ColorScheme::Dark) return QStringLiteral("dark");
    if (scheme == ColorScheme::Light) return QStringLiteral("light");
    capture_system_palette(app);
    const QVariant captured = app->property(SYSTEM_PALETTE_PROPERTY);
    return _theme_of_palette(captured.canConvert<QPalette>() ? captured.value<QPalette>()
                                                             : QGuiApplication::palette());
}

ColorScheme platform_color_scheme(QApplication* app) {
    app = _app_or_running(app);
    if (!app) return ColorScheme::Unknown;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    switch (app->styleHints()->colorScheme()) {
    case Qt::ColorScheme::Dark: return ColorScheme::Dark;
    case Qt::ColorScheme::Light: return ColorScheme::Light;
    default: return ColorScheme::Unknown;
    }
#else
    return ColorScheme::Unknown;
#endif
}

QString system_theme(QApplication* app) {
    app = _app_or_running(app);
    if (!app) return QStringLiteral("light");
    return theme_from_color_scheme(platform_color_scheme(app), app);
}

// An explicit "dark" or "light" wins over everything. For "system" a given scheme is used instead
// of asking the platform, so a caller can pass on the value it got from color_scheme_changed; a
// given Unknown still falls back to the palette.
QString resolve_theme(const QVariant& mode, QApplication* app, std::optional<ColorScheme> scheme) {
    const QString normalized = normalize_theme_mode(mode);
    if (normalized != QLatin1String("system")) return normalized;
    return scheme ? theme_from_color_scheme(*scheme, app) : system_theme(app);
}

void set_theme_settings_file(const QString& ini_path) { _settings_file() = ini_path; }

QString get_saved_theme_mode() {
    const QSettings settings = _settings_store();
    // "themeMode" takes precedence, and it is the key save_theme_mode writes. "theme" is read only
    // in its absence and knows just two values, so an unknown text there gives "light", while an
    // unknown "themeMode" gives "system".
    if (settings.contains(QStringLiteral("themeMode")))
        return normalize_theme_mode(settings.value(QStringLiteral("themeMode")));
    if (settings.contains(QStringLiteral("theme")))
        return normalize_theme(settings.value(QStringLiteral("theme")));
    return QStringLiteral("system");
}

void save_theme_mode(const QVariant& mode) {
    QSettings settings = _settings_store();
    settings.setValue(QStringLiteral("themeMode"), normalize_theme_mode(mode));
    // Writes the value out at once instead of leaving it to a later moment.
    settings.sync();
}

QString get_saved_theme() { return resolve_theme(get_saved_theme_mode()); }

// A key that was never saved gives an invalid QVariant.
QVariant saved_setting(const QString& key) { return _settings_store().value(key); }

void save_setting(const QString& key, const QVariant& value) {
    QSettings settings = _settings_store();
    settings.setValue(key, value);
    settings.sync();
}

QString current_theme() {
    const QCoreApplication* app = QCoreApplication::instance();
    // Before the first theme is applied the property does not exist, and the invalid value it
    // yields normalizes to "light".
    return app ? normalize_theme(app->property(THEME_PROPERTY)) : QStringLiteral("light");
}

ThemeTable theme_values(const QString& theme) {
    return THEMES.value(theme.isEmpty() ? current_theme() : normalize_theme(theme));
}

// Expects the light form and returns it unchanged for the light theme. The overlay is not added
// here; it belongs to overlay roots alone.
QString themed_stylesheet(const QString& stylesheet, const QString& theme) {
    const QString effective = theme.isEmpty() ? current_theme() : normalize_theme(theme);
    if (effective != QLatin1String("dark") || stylesheet.isEmpty()) return stylesheet;
    return _translate_to_dark(stylesheet);
}

// Recolours every visible pixel to a pale blue whose strength follows its brightness and keeps its
// alpha, so the shape and its smooth edges survive. The given pixmap is not changed.
QPixmap soften_blue_pixmap(const QPixmap& pixmap) {
    if (pixmap.isNull()) return {};
    // In this format the colour channels are not multiplied by alpha, so they can be replaced
    // without adjusting them to it.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            const int alpha = qAlpha(px);
            if (alpha == 0) continue;
            // Integer arithmetic keeps the integer parts exact (white has luminance 255).
            const int luminance = (299 * qRed(px) + 587 * qGreen(px) + 114 * qBlue(px)) / 1000;
            // Strength runs from 125 for black to 247 for white. Black becomes (105, 160, 151),
            // held up by the lower limits for red and green; #1677FF has luminance 105 and
            // strength 175 and becomes (131, 167, 201); white becomes (203, 239, 255), with blue
            // cut off at 255.
            const int strength = std::min(255, 125 + 48 * luminance / 100);
            line[x] = qRgba(std::max(105, strength - 44), std::max(160, strength - 8),
                            std::min(255, strength + 26), alpha);
        }
    }
    QPixmap out = QPixmap::fromImage(image);
    // Keeps the picture at the same logical size on high-density screens.
    out.setDevicePixelRatio(pixmap.devicePixelRatio());
    return out;
}

// The result is built from a single rendering at the given size, so other sizes or states the
// original icon may hold are not carried over.
QIcon soften_blue_icon(const QIcon& icon, int size) {
    if (icon.isNull()) return {};
    return QIcon(soften_blue_pixmap(icon.pixmap(size, size)));
}

// Use only keys that both tables have and whose values are plain hexadecimal colours here; a
// missing or unreadable value would give an invalid colour.
QPalette build_palette(const QString& theme) {
    const ThemeTable values = THEMES.value(normalize_theme(theme));
    const auto colour = [&](const char* key) { return QColor(values.value(QLatin1String(key))); };
    QPalette palette;
    palette.setColor(QPalette::Window, colour("main_background"));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
        palette.setColor(role, colour("text_primary"));
    palette.setColor(QPalette::Base, colour("input_background"));
    palette.setColor(QPalette::ToolTipBase, colour("input_background"));
    palette.setColor(QPalette::AlternateBase, colour("card_background"));
    palette.setColor(QPalette::Button, colour("card_background"));
    palette.setColor(QPalette::Highlight, colour("primary"));
    palette.setColor(QPalette::HighlightedText, QColor(QStringLiteral("#FFFFFF")));
    // A role set without a group applies to all groups, including Disabled, so these exceptions
    // must come after the general text colours.
    for (const auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        palette.setColor(QPalette::Disabled, role, colour("text_disabled"));
    return palette;
}

// Themes `root` and everything below it. With visible_only, hidden widgets keep their old look,
// and ThemeEventFilter brings them up to date when they are shown, which makes a switch faster in
// a window with many hidden pages.
void apply_widget_theme(QWidget* root, const QString& theme, bool visible_only) {
    if (!root) return;
    const bool dark = (theme.isEmpty() ? current_theme() : normalize_theme(theme)) == QLatin1String("dark");
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // findChildren goes through all levels but leaves out the object it starts from.
    widgets.prepend(root);
    for (QWidget* widget : std::as_const(widgets)) {
        if (visible_only && !widget->isVisible()) continue;
        _theme_stylesheet(widget, dark);
        if (auto* tabs = qobject_cast<QTabWidget*>(widget))
            _theme_tab_icons(tabs, dark);
        else if (auto* label = qobject_cast<QLabel*>(widget))
            _theme_label_pixmap(label, dark);
    }
}

void apply_runtime_theme(QApplication* app, QWidget* root, const QString& theme, bool visible_only) {
    app = _app_or_running(app);
    const QString normalized = normalize_theme(theme);
    if (app) {
        // Recorded before the palette changes, because code that runs in response to that change
        // may ask current_theme().
        app->setProperty(THEME_PROPERTY, normalized);
        _set_application_palette(build_palette(normalized));
    }
    if (!root) return;
    const bool dark = normalized == QLatin1String("dark");
    // Restores painting when the function ends, by whatever path, and asks for one repaint. A root
    // whose updates were already off stays that way.
    struct UpdatesSuspended {
        QWidget* widget;
        bool was_enabled;
        ~UpdatesSuspended() {
            widget->setUpdatesEnabled(was_enabled);
            widget->update();
        }
    } suspended{root, root->updatesEnabled()};
    root->setUpdatesEnabled(false);
    // Themes the root even if it is hidden, which the visible_only walk below would skip.
    _set_overlay_root(root, dark);
    apply_widget_theme(root, normalized, visible_only);
}

void apply_application_theme(QApplication* app, const QString& theme, const QString& stylesheet) {
    app = _app_or_running(app);
    if (!app) return;
    const QString normalized = normalize_theme(theme);
    app->setProperty(THEME_PROPERTY, normalized);
    _set_application_palette(build_palette(normalized));
    // A new application stylesheet restyles every widget, so an equal one is not set again. The
    // text is used as given, without translation.
    if (app->styleSheet() != stylesheet) app->setStyleSheet(stylesheet);
    // The filter is found again among the application's children, so repeated calls do not install
    // a second one.
    if (!_own_child<ThemeEventFilter>(app))
        app->installEventFilter(new ThemeEventFilter(app));
    // Hidden widgets are included here, so each window that already exists is in the right theme
    // when it first appears.
    for (QWidget* widget : QApplication::topLevelWidgets()) apply_widget_theme(widget, normalized, false);
}

// --- Desktop colour scheme ----------------------------------------------------------

ColorSchemeWatcher::ColorSchemeWatcher(QApplication* app) : QObject(app), app_(app) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    scheme_ = platform_color_scheme(app);
    // The scheme is read again through platform_color_scheme, which turns Qt's type into this
    // module's own.
    connect(app->styleHints(), &QStyleHints::colorSchemeChanged, this, [this](Qt::ColorScheme) {
        scheme_ = platform_color_scheme(app_);
        emit color_scheme_changed(scheme_);
    });
#else
    // This Qt sends no signal for a new colour scheme, so the starting value comes from the
    // palette, and the event filter watches for later changes.
    capture_system_palette(app);
    scheme_ = theme_from_color_scheme(ColorScheme::Unknown, app) == QLatin1String("dark")
                  ? ColorScheme::Dark
                  : ColorScheme::Light;
    app->installEventFilter(this);
#endif
}

// Installed only with Qt before 6.5. A palette change counts only when it reaches the application
// itself and was not caused by _set_application_palette. Several events in one turn lead to a
// single recheck, and none of them is held back.
bool ColorSchemeWatcher::eventFilter(QObject* watched, QEvent* event) {
    const bool desktop_changed =
        event->type() == QEvent::ThemeChange ||
        (event->type() == QEvent::ApplicationPaletteChange && watched == app_ && palette_change_depth == 0);
    if (desktop_changed && !recheck_pending_) {
        recheck_pending_ = true;
        QTimer::singleShot(0, this, [this] { _recheck_desktop_palette(); });
    }
    return false;
}

void ColorSchemeWatcher::_recheck_desktop_palette() {
    recheck_pending_ = false;
    // Reading the desktop's palette swaps the application palette for a moment. The counter raised
    // during the swap stops those changes from requesting another recheck, which would otherwise
    // repeat without end.
    const QPalette desktop = _desktop_palette();
    // Stored even if the scheme turns out to be the same, so that theme_from_color_scheme judges
    // by the latest palette.
    app_->setProperty(SYSTEM_PALETTE_PROPERTY, QVariant::fromValue(desktop));
    const ColorScheme scheme =
        _theme_of_palette(desktop) == QLatin1String("dark") ? ColorScheme::Dark : ColorScheme::Light;
    if (scheme == scheme_) return;
    scheme_ = scheme;
    emit color_scheme_changed(scheme_);
}

// Gives one watcher per application: the first call creates it and later calls find it among the
// application's children, which also own it. The result is null when there is no QApplication.
ColorSchemeWatcher* color_scheme_watcher(QApplication* app) {
    app = _app_or_running(app);
    if (!app) return nullptr;
    auto* watcher = app->findChild<ColorSchemeWatcher*>(QString(), Qt::FindDirectChildrenOnly);
    return watcher ? watcher : new ColorSchemeWatcher(app);
}

}  // namespace ui
