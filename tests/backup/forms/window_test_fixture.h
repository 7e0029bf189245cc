// What the backup and restore window tests share: a fresh program run with the application-data
// and home folders in a new temporary folder and a settings file of its own, every window closed
// afterwards; a left click that reaches widgets reacting to the mouse; and a way to act on a
// window that waits in its own event loop (a menu, a file dialog) as soon as it is shown.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMouseEvent>
#include <QTimer>

#include <functional>
#include <memory>

#include "backup/window_logon.h"
#include "database/program_exit.h"
#include "database/shared_database.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/settings.h"
#include "temp_dir.h"
#include "ui/screen_layout.h"

namespace dumpvakt::testing {

// A left click in the middle of the widget (the frame's pictures, link labels, menu lines).
inline void Click(QWidget* widget) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// Runs `action` on the first visible top-level window of type W as soon as one is shown, for code
// that waits in that window's own event loop. Gives up after two seconds.
template <typename W>
void WhenShown(std::function<void(W*)> action) {
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [action, tries, weak = std::weak_ptr<std::function<void()>>(poll)] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<W*>(widget); window && window->isVisible()) {
                action(window);
                return;
            }
        }
        if (++*tries < 400)
            if (auto next = weak.lock()) QTimer::singleShot(5, [next] { (*next)(); });
    };
    // The timer's copy keeps the poll alive while it runs.
    QTimer::singleShot(0, [poll] { (*poll)(); });
}

// The ticks of a check list, in list order.
inline QList<bool> Ticks(const QListWidget* list) {
    QList<bool> ticks;
    for (int i = 0; i < list->count(); ++i) ticks << (list->item(i)->checkState() == Qt::Checked);
    return ticks;
}

class WindowTest : public ::testing::Test {
protected:
    WindowTest() : appData_("APPDATA", temp_.folder() + "appdata"), home_("HOME", temp_.folder() + "home") {
        Fresh();
        PublishDesktopGeometry();
        SetLogToFile(true);
        OpenSettingsFile(QString::fromStdString(temp_.WriteFile("appdata/Vindhaug/etc/test.ini", "").string()));
    }
    ~WindowTest() override {
        for (QWidget* window : QApplication::topLevelWidgets()) window->close();
        QApplication::processEvents();
        Fresh();
    }
    static void Fresh() {
        SetLogonWindow(nullptr);
        SetCloudUserLookup(nullptr);
        ResetSharedDatabase();
        ResetProgramExit();
        ResetSettings();
        ResetProgramLog();
        ResetProgramState();
    }
    // A folder inside the test's temporary folder, ending in "/", created.
    QString Folder(const QString& relative) const {
        const QString path = QString::fromStdString(temp_.folder()) + relative + u'/';
        QDir().mkpath(path);
        return path;
    }

    TempDir temp_;
    ScopedEnv appData_, home_;
};

}  // namespace dumpvakt::testing
