// A fresh program run for one widget test: the application-data folder, the profile and home
// folder point into a new temporary folder, the environment layer starts from scratch with a
// current settings file of its own in that folder, the real monitors are handed to the
// environment, and every window the test leaves open is closed afterwards.
#pragma once

#include "environment/desktop_colours.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/settings.h"
#include "temp_dir.h"
#include "ui/screen_layout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace dumpvakt {

class UiTest : public ::testing::Test {
protected:
    UiTest()
        : appData_("APPDATA", temp_.folder() + "appdata"),
          profile_("USERPROFILE", temp_.folder() + "profile"),
          home_("HOME", temp_.folder() + "profile") {
        ResetProgramState();
        ResetProgramLog();
        ResetSettings();
        PublishDesktopGeometry();
        UseDesktopColourSchemeB();
        settingsPath_ = QString::fromStdString(temp_.WriteFile("etc/test.ini", "").string());
        OpenSettingsFile(settingsPath_);
        // A window that waits for an answer nobody gives fails the test instead of hanging it.
        QObject::connect(&watchdog_, &QTimer::timeout, [] {
            QWidget* waiting = QApplication::activePopupWidget();
            if (!waiting) waiting = QApplication::activeModalWidget();
            if (!waiting) return;
            ADD_FAILURE() << "a window waited for an answer: " << waiting->objectName().toStdString();
            waiting->close();
        });
        watchdog_.start(10000);
    }
    ~UiTest() override {
        for (QWidget* window : QApplication::topLevelWidgets()) window->close();
        QApplication::processEvents();
        ResetSettings();
        ResetProgramLog();
        ResetProgramState();
    }

    const QString& SettingsFilePath() const { return settingsPath_; }

    // Runs `action` on the modal window (or pop-up) as soon as one is shown, for code that waits
    // in exec(). Gives up after two seconds.
    static void WhenModalShown(std::function<void(QWidget*)> action) {
        auto tries = std::make_shared<int>(0);
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [action, tries, weak = std::weak_ptr<std::function<void()>>(poll)] {
            QWidget* modal = QApplication::activePopupWidget();
            if (!modal) modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible()) {
                action(modal);
            } else if (++*tries < 400) {
                if (auto next = weak.lock()) QTimer::singleShot(5, [next] { (*next)(); });
            }
        };
        // The timer's copy keeps the poll alive while it runs.
        QTimer::singleShot(0, [poll] { (*poll)(); });
    }

    testing::TempDir temp_;

private:
    testing::ScopedEnv appData_, profile_, home_;
    QString settingsPath_;
    QTimer watchdog_;
};

}  // namespace dumpvakt
