// The widget tests' entry: the offscreen platform with two monitors side by side (a 1920 x 1080
// primary and a 1280 x 1024 monitor to its right), the program's own application object, then
// GoogleTest.
#include "ui/dumpvakt_application.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    QTemporaryDir configFolder;
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    if (chosen.isEmpty() || chosen == "offscreen") {
        const QString configPath = configFolder.filePath(QStringLiteral("screens.json"));
        QFile config(configPath);
        if (config.open(QIODevice::WriteOnly)) {
            config.write(R"({"synchronousWindowSystemEvents": true, "windowFrameMargins": false, "screens": [
                {"name": "Primary", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
                {"name": "Right", "x": 1920, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
            ]})");
            config.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + configPath.toLocal8Bit());
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    dumpvakt::DumpvaktApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
