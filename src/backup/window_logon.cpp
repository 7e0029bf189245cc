#include "backup/window_logon.h"

#include "database/program_exit.h"
#include "database/shared_database.h"
#include "environment/program_state.h"

namespace dumpvakt {

namespace {

LogonWindowFunction& TheLogonWindow() {
    static LogonWindowFunction window;
    return window;
}

CloudUserLookupFunction& TheCloudUserLookup() {
    static CloudUserLookupFunction lookup;
    return lookup;
}

bool ConnectedByLogon(const QString& title) {
    const int method = TheLogonWindow() ? TheLogonWindow()(title, 0) : 0;
    if (ProgramExitRequested()) return false;
    if (method == 1 && ConnectDatabase()) return true;
    if (ProgramExitRequested()) return false;
    // A cancelled logon has set the program-ending flag: nothing is looked up for a person who
    // asked to leave, and a connect would do nothing.
    if (ProgramClosing()) return false;
    const LogonUserRecord& user = LogonUser();
    const bool found =
        TheCloudUserLookup() && TheCloudUserLookup()(user.Email, user.Password, user.CardCode);
    if (ProgramExitRequested()) return false;
    return found && ConnectDatabase();
}

}  // namespace

void SetLogonWindow(LogonWindowFunction logonWindow) { TheLogonWindow() = std::move(logonWindow); }

void SetCloudUserLookup(CloudUserLookupFunction lookup) { TheCloudUserLookup() = std::move(lookup); }

bool LogonWhenNotConnected(const QString& title) {
    if (ConnectionState() == 1) return true;
    if (!ConnectedByLogon(title)) {
        // A person who cancelled the logon has already asked to leave, with status 0.
        if (!ProgramExitRequested()) RequestProgramExit(1);
        return false;
    }
    FetchUserData();
    return !ProgramExitRequested();
}

}  // namespace dumpvakt
