// The application stylesheet: image paths, the dark form, that Qt accepts it, that its
// rules reach the widgets they name, and that every image the interface names exists.
#include "ui/style.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Checks the text that get_stylesheet returns for the light and dark themes, then its effect on
// real widgets, and last that the image files can be loaded. image_urls pulls the image paths out
// of a sheet, both for the path tests and for the test that loads every image. StyledSample shows
// a small widget tree under a sheet and reads rendered pixels back, while QtMessages collects what
// Qt reports in the meantime. Images come from the source tree's resources directory, so no
// installed copy is needed.
const QString RESOURCES = QStringLiteral(FENMARQ_SOURCE_DIR "/resources");

QStringList image_urls(const QString& sheet) {
    // Matches only the quoted form url("..."), and group 1 is the path between the quotes. The
    // expression is static, so it is compiled once.
    static const QRegularExpression url(QStringLiteral("url\\(\"([^\"]*)\"\\)"));
    QStringList out;
    // Order and repeats are kept. The dark test relies on this when it counts how often one image
    // is used.
    for (auto it = url.globalMatch(sheet); it.hasNext();) out << it.next().captured(1);
    return out;
}

TEST(Stylesheet, ImagePathsUseForwardSlashesOnly) {
    // The same directory without and with a trailing separator. Both must give the same prefix,
    // with no "//" where the file name is joined on.
    for (const QString& dir : {QStringLiteral("C:\\Program Files\\Fenmarq\\resources"),
                               QStringLiteral("C:\\Program Files\\Fenmarq\\resources\\")}) {
        for (const char* theme : {"light", "dark"}) {
            const QString sheet = get_stylesheet(dir, theme);
            EXPECT_FALSE(sheet.contains(QLatin1Char('\\'))) << theme;
            const QStringList urls = image_urls(sheet);
            // Without this check the loop below would pass on a sheet in which no image was found
            // at all.
            ASSERT_FALSE(urls.isEmpty());
            for (const QString& url : urls)
                EXPECT_TRUE(url.startsWith(QLatin1String("C:/Program Files/Fenmarq/resources/")) &&
                            !url.contains(QLatin1String("//")))
                    << url.toStdString();
        }
    }
    const QString light = get_stylesheet(QStringLiteral("D:\\res"), "light");
    for (const char* file : {"checkmark.png", "checkmark_hover.png", "checkmark-disabled.svg", "arrow-up.svg", "arrow-down.svg"})
        EXPECT_TRUE(light.contains(QStringLiteral("url(\"D:/res/%1\")").arg(QLatin1String(file)))) << file;
}

TEST(Stylesheet, DarkIsTheTranslatedSheetWithDarkImagesAndTheOverlayLast) {
    const QString light = get_stylesheet(RESOURCES, "light");
    // The capital letter is deliberate: the theme name is matched without regard to case.
    const QString dark = get_stylesheet(RESOURCES, "Dark");
    ASSERT_TRUE(dark.endsWith(DARK_OVERRIDES));

    // Rebuilds the dark sheet step by step from the light one. The leading slash in each pattern
    // ties it to the start of a file name, and no replacement produces a name that a later pattern
    // would match again.
    QString expected = light;
    expected.replace(QLatin1String("/checkmark.png"), QLatin1String("/checkmark-dark.svg"))
        .replace(QLatin1String("/checkmark_hover.png"), QLatin1String("/checkmark-dark.svg"))
        .replace(QLatin1String("/checkmark-disabled.svg"), QLatin1String("/checkmark-disabled-dark.svg"))
        .replace(QLatin1String("/arrow-up.svg"), QLatin1String("/arrow-up-dark.svg"))
        .replace(QLatin1String("/arrow-down.svg"), QLatin1String("/arrow-down-dark.svg"));
    // The order matters: the images are swapped first, then the sheet is translated, and the
    // overlay is appended untranslated. Coming last, its rules win over earlier ones of equal
    // specificity.
    EXPECT_EQ(dark, themed_stylesheet(expected, "dark") + QLatin1Char('\n') + DARK_OVERRIDES);

    const QStringList dark_urls = image_urls(dark);
    // The plain and the hover check mark share one dark image, hence two uses.
    // checkmark-disabled-dark.svg does not contain the searched name and is not counted.
    EXPECT_EQ(dark_urls.filter(QStringLiteral("checkmark-dark.svg")).size(), 2);
    for (const QString& url : dark_urls) EXPECT_TRUE(url.contains(QLatin1String("-dark."))) << url.toStdString();
}

TEST(Stylesheet, EveryOtherThemeGivesTheLightSheet) {
    const QString light = get_stylesheet(RESOURCES, "light");
    EXPECT_FALSE(light.contains(DARK_OVERRIDES));
    // Leaving the theme out is the same as asking for "light".
    EXPECT_EQ(get_stylesheet(RESOURCES), light);
    for (const char* theme : {"LIGHT", "system", "", "blue"}) EXPECT_EQ(get_stylesheet(RESOURCES, theme), light) << theme;
    // An empty directory makes the sheet fall back to default_resource_dir().
    EXPECT_TRUE(get_stylesheet(QString(), "light").contains(default_resource_dir() + QStringLiteral("/checkmark.png")));
}

// Captures what Qt says while it parses and applies stylesheets.
class QtMessages {
public:
    // The message handler is global to the process. The previous one is kept here and put back by
    // the destructor, so later tests report as usual.
    QtMessages() { previous_ = qInstallMessageHandler(&QtMessages::record); }
    ~QtMessages() { qInstallMessageHandler(previous_); }
    // Qt takes a plain function as handler, which has no object to write to, so the list is
    // static. It outlives each capture and has to be cleared before a new one.
    static QStringList& messages() {
        static QStringList list;
        return list;
    }

private:
    static void record(QtMsgType, const QMessageLogContext&, const QString& message) {
        // The offscreen platform's own notice is not about the sheet.
        if (!message.contains(QLatin1String("propagateSizeHints"))) messages() << message;
    }
    QtMessageHandler previous_;
};

// A widget tree holding one of each kind of widget the sheet styles, under `sheet`.
struct StyledSample {
    // The widgets made in the constructor become children of root when the layout takes them, so
    // they are deleted along with it. The pointers below do not own anything.
    QWidget root;
    QPushButton* button = nullptr;
    QLabel* caption_icon = nullptr;
    QFrame* card = nullptr;

    explicit StyledSample(const QString& sheet) {
        root.setObjectName(QStringLiteral("appRoot"));
        auto* layout = new QVBoxLayout(&root);
        // The button has no text, so the pixel at its centre is pure background. The same holds
        // for the empty icon label and the card.
        button = new QPushButton;
        button->setFixedSize(60, 30);
        caption_icon = new QLabel;
        caption_icon->setObjectName(QStringLiteral("sectionIcon"));
        caption_icon->setProperty("badgeVariant", QStringLiteral("caption-icon"));
        card = new QFrame;
        card->setObjectName(QStringLiteral("card"));
        card->setFixedSize(60, 40);
        auto* execute = new QPushButton(QStringLiteral("开始处理"));
        execute->setObjectName(QStringLiteral("btnExecute"));
        auto* check = new QCheckBox(QStringLiteral("标题"));
        check->setChecked(true);
        auto* tabs = new QTabWidget;
        tabs->setObjectName(QStringLiteral("formatTabs"));
        tabs->addTab(new QWidget, QStringLiteral("正文格式"));
        auto* table = new QTableWidget(2, 2);
        auto* progress = new QProgressBar;
        progress->setValue(40);
        auto* muted = new QLabel(QStringLiteral("与源文件同目录"));
        muted->setProperty("muted", true);
        for (QWidget* widget : std::initializer_list<QWidget*>{
                 button, caption_icon, card, execute, check, tabs, table, progress, muted, new QComboBox,
                 new QLineEdit, new QSpinBox, new QDoubleSpinBox})
            layout->addWidget(widget);
        // The sheet is set once all object names and properties are in place. Selectors on a
        // dynamic property are not evaluated again by themselves when the property changes later.
        root.setStyleSheet(sheet);
        root.resize(400, 700);
        root.show();
    }

    static QColor centre(QWidget* widget) {
        // The middle is taken from the image's own size, which on a scaled display differs from
        // the widget's size.
        const QImage image = widget->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }
};

TEST(Stylesheet, QtAcceptsTheSheetsAndTheOverlay) {
    // The overlay is also parsed on its own, so it must be a valid sheet without the text before
    // it.
    for (const QString& sheet : {get_stylesheet(RESOURCES, "light"), get_stylesheet(RESOURCES, "dark"), DARK_OVERRIDES}) {
        // The capture must exist before the sample, because Qt already parses the sheet while the
        // sample is being built.
        QtMessages capture;
        QtMessages::messages().clear();
        StyledSample sample(sheet);
        // Grabbing makes Qt paint every visible widget, which brings out complaints that arise
        // only when a rule is applied.
        sample.root.grab();
        EXPECT_TRUE(QtMessages::messages().isEmpty()) << QtMessages::messages().join('\n').toStdString();
    }
}

TEST(Stylesheet, RulesReachTheWidgetsTheyName) {
    StyledSample light(get_stylesheet(RESOURCES, "light"));
    EXPECT_EQ(StyledSample::centre(light.button), QColor(QStringLiteral("#1d4ed8")));
    EXPECT_EQ(StyledSample::centre(light.caption_icon), QColor(QStringLiteral("#e7f8f5")));

    // Each sheet is set on its own root and not on the application, so both samples can be alive
    // at once without affecting each other.
    StyledSample dark(get_stylesheet(RESOURCES, "dark"));
    EXPECT_EQ(StyledSample::centre(dark.button), QColor(QStringLiteral("#303238")));
    EXPECT_EQ(StyledSample::centre(dark.card), QColor(QStringLiteral("#2B2D31")));
}

// Every image file that the interface loads by name.
TEST(Resources, EveryNamedImageExistsAndLoads) {
    const char* const named[] = {
        "app-icon.png",          "cover-format.png",      "format-heading.png",
        "format-body.png",       "format-caption.png",    "题目格式.png",
        "页眉页脚.png",          "file-import.svg",       "format-settings.svg",
        "process-options.svg",   "output-settings.svg",   "merge-basic-settings.png",
        "merge-page-number-settings.png", "core-operation.svg", "template-format-info.svg",
    };
    QStringList files;
    // The names are narrow literals and two of them are Chinese, so they are decoded as UTF-8
    // explicitly.
    for (const char* name : named) files << QDir(RESOURCES).filePath(QString::fromUtf8(name));
    // Adds the images that the two sheets refer to, so an image newly named in a sheet is covered
    // without touching the list above.
    for (const char* theme : {"light", "dark"}) files << image_urls(get_stylesheet(RESOURCES, theme));
    for (const QString& file : files) {
        // A QImageReader is used because it can say why reading failed; a null QImage alone
        // cannot.
        QImageReader reader(file);
        const QImage image = reader.read();
        EXPECT_FALSE(image.isNull()) << file.toStdString() << ": " << reader.errorString().toStdString();
        EXPECT_TRUE(image.hasAlphaChannel()) << file.toStdString();
    }
}

}  // namespace
