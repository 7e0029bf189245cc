// A fresh program run for one test: the application-data folder, the user profile and the home
// folder point into a new temporary folder, the working folder is another folder inside it,
// and every program-wide value of the environment layer starts from scratch.
#pragma once

#include "environment/desktop_colours.h"
#include "environment/desktop_geometry.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/settings.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <memory>

namespace dumpvakt {

class FreshEnvironment : public ::testing::Test {
protected:
    FreshEnvironment()
        : appData_("APPDATA", temp_.folder() + "appdata"),
          profile_("USERPROFILE", temp_.folder() + "profile"),
          home_("HOME", temp_.folder() + "profile"),
          tempVar_("TEMP", std::nullopt),
          tmpdir_("TMPDIR", std::nullopt),
          oldWorkingFolder_(QDir::currentPath()) {
        std::filesystem::create_directories(temp_.path() / "profile");
        std::filesystem::create_directories(temp_.path() / "work");
        QDir::setCurrent(Folder("work"));
        ResetProgramState();
        ResetProgramLog();
        ResetSettings();
        SetDesktopGeometry(DesktopGeometry{{QRect(0, 0, 1920, 1080)}, QRect(0, 0, 1920, 1040)});
        DesktopBounds() = DesktopBoundsRecord{};
        UseDesktopColourSchemeB();
        SetProgramFilePath(Folder("bin") + QStringLiteral("/dumpvakt"));
    }
    ~FreshEnvironment() override {
        QDir::setCurrent(oldWorkingFolder_);
        ResetSettings();
        ResetProgramLog();
        ResetProgramState();
    }

    // A folder (or file) inside the test's temporary folder, as text without a trailing "/".
    QString Folder(const QString& relative = QString()) const {
        const QString root = QString::fromStdString(temp_.path().string());
        return relative.isEmpty() ? root : root + u'/' + relative;
    }
    QString EtcFolder() const { return Folder("appdata/Vindhaug/etc/"); }
    static QString ReadText(const QString& path) {
        return QString::fromStdString(testing::TempDir::ReadFile(path.toStdString()));
    }
    void Write(const QString& path, const QByteArray& bytes) const;

    testing::TempDir temp_;

private:
    testing::ScopedEnv appData_, profile_, home_, tempVar_, tmpdir_;
    QString oldWorkingFolder_;
};

inline void FreshEnvironment::Write(const QString& path, const QByteArray& bytes) const {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

}  // namespace dumpvakt
