// The window tests' entry for backup and restore: the offscreen platform with one 1920 x 1080
// monitor, the program's own application object (with its general error report), then GoogleTest.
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
                {"name": "Primary", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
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
