// A fresh program run for a tools test: the environment of FreshEnvironment with an empty
// settings file of its own opened as the current one (so no first-run defaults), the program log
// switched on, a fresh print engine, and files handed to the desktop recorded instead of opened.
#pragma once

#include "database/shared_database.h"
#include "environment/program_log.h"
#include "environment/settings.h"
#include "environment/shell_open.h"
#include "environment_fixture.h"
#include "tools/print_engine.h"

namespace dumpvakt {

class ToolsTest : public FreshEnvironment {
protected:
    ToolsTest() {
        Write(EtcFolder() + QStringLiteral("vindhaug.ini"), QByteArray());
        LocateSettingsFile();
        SetLogToFile(true);
        ResetSharedDatabase();
        ResetPrintEngine();
        SetShellOpenHandler([this](const QString& target) { opened_.append(target); });
    }
    ~ToolsTest() override {
        SetShellOpenHandler(nullptr);
        ResetPrintEngine();
        ResetSharedDatabase();
    }

    bool LogHas(const QString& text) const {
        for (const QString& line : TheProgramLog().LogLines())
            if (line.endsWith(text)) return true;
        return false;
    }

    QStringList opened_;
};

}  // namespace dumpvakt
