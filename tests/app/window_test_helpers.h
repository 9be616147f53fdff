// The main window driven as a user would, with its modal steps answered by the test:
// every message box and dialog is recorded instead of run, and answered by a scripted
// button; folder choices and program starts are recorded too.
#pragma once

#include "app/main_window.h"
#include "app/worker.h"
#include "support/test_support.h"
#include "ui/file_area.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace apptest {

struct ShownBox {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QStringList buttons;  // button texts in the box's order
};

struct Launch {
    QString program;
    QStringList arguments;
};

// One window with a private settings file, scripted answers and records.
class WindowFixture {
public:
    QTemporaryDir settings_dir;
    std::unique_ptr<app::MainWindow> window;
    std::vector<ShownBox> boxes;
    std::vector<QDialog*> dialogs_seen;  // non-message dialogs, valid only inside `on_dialog`
    std::vector<Launch> launches;
    QString directory_answer;
    bool launch_result = true;
    QString launch_error;
    // Which button to click in a message box, by its text or its standard role;
    // returns nullptr to close it without a click.
    std::function<QAbstractButton*(QMessageBox&)> answer = [](QMessageBox& box) -> QAbstractButton* {
        return box.button(QMessageBox::Yes) ? box.button(QMessageBox::Yes) : nullptr;
    };
    std::function<void(QDialog&)> on_dialog = [](QDialog&) {};

    explicit WindowFixture(const QString& resource_dir = QStringLiteral(FENMARQ_SOURCE_DIR "/resources")) {
        ui::set_theme_settings_file(settings_dir.filePath(QStringLiteral("settings.ini")));
        window = std::make_unique<app::MainWindow>(resource_dir);
        window->exec_dialog = [this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                ShownBox shown{box->icon(), box->windowTitle(), box->text(), {}};
                for (QAbstractButton* button : box->buttons()) shown.buttons << button->text();
                boxes.push_back(shown);
                if (QAbstractButton* button = answer(*box)) button->click();
                return box->result();
            }
            on_dialog(dialog);
            return dialog.result();  // rejected unless on_dialog accepted it
        };
        window->choose_directory = [this](const QString&) { return directory_answer; };
        window->launch = [this](const QString& program, const QStringList& arguments, QString* error) {
            launches.push_back({program, arguments});
            if (!launch_result && error) *error = launch_error;
            return launch_result;
        };
    }
    ~WindowFixture() {
        window.reset();
        ui::set_theme_settings_file({});
    }

    template <class T>
    T* child(const QString& name) const {
        T* w = window->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    std::vector<ShownBox> boxes_titled(const QString& title) const {
        std::vector<ShownBox> out;
        for (const ShownBox& box : boxes)
            if (box.title == title) out.push_back(box);
        return out;
    }

    // Drops local files on the file area as the desktop would.
    void drop_files(const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        QWidget* area = window->file_area;
        const QPoint pos = area->rect().center();
        QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &enter);
        QDropEvent drop(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &drop);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    // Clicks "开始处理" and waits until the run's end was handled.
    void run_batch(int timeout_ms = 120000) {
        QTest::mouseClick(window->btn_execute, Qt::LeftButton);
        ASSERT_TRUE(wait_until([this] { return !window->is_processing(); }, timeout_ms)) << "the run did not end";
    }

    static bool wait_until(const std::function<bool()>& done, int timeout_ms) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > timeout_ms) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        QCoreApplication::processEvents();
        return true;
    }
};

// Clicks a check box on its indicator, as a user would.
inline void click_check(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// A button of a message box by its text.
inline QAbstractButton* button_text(QMessageBox& box, const QString& text) {
    for (QAbstractButton* button : box.buttons())
        if (button->text() == text) return button;
    return nullptr;
}

inline QString para(const QString& text) {
    return QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">%1</w:t></w:r></w:p>").arg(text);
}

}  // namespace apptest
