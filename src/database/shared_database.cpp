/*
 * Builds the program's one person record, schedule, connection and verification on first use, and
 * forwards each free function to them. The first build also registers a program-closing listener,
 * once per process, that fixes the working day's end. ResetSharedDatabase destroys the instance.
 * The next call builds a fresh one without registering the listener again.
 */
#include "database/shared_database.h"

#include <memory>

#include "database/user_verification.h"
#include "database/work_time.h"
#include "environment/program_state.h"
#include "environment/system_identity.h"

namespace dumpvakt {

namespace {

// Members are built in declaration order, so user and schedule must stand before the connection
// and the verification, which are built from references to them; reordering would hand those
// references unconstructed objects.
struct SharedDatabase {
    LogonUserRecord user;
    WorkScheduleRecord schedule;
    DatabaseConnection connection{user};
    UserVerification verification{connection, user, schedule};
};

std::unique_ptr<SharedDatabase>& Instance() {
    static std::unique_ptr<SharedDatabase> instance;
    return instance;
}

SharedDatabase& Shared() {
    auto& instance = Instance();
    if (!instance) {
        instance = std::make_unique<SharedDatabase>();
        // Once per process: the exit's presence statement needs the working day's end as the
        // settings give it, read before the program-ending flag empties them.
        static const bool listening = [] {
            AddProgramClosingListener([] {
                // The listener looks the instance up each time it fires, so after a reset it acts
                // on whatever instance exists then, or does nothing when none does.
                if (Instance()) Instance()->verification.FixWorkdayEnd();
            });
            return true;
        }();
        (void)listening;
    }
    return *instance;
}

DatabaseConnection& Connection() { return Shared().connection; }

}  // namespace

QString& DbServer() { return Connection().Parameters().Server; }
QString& DbDatabase() { return Connection().Parameters().Database; }
QString& DbUser() { return Connection().Parameters().User; }
QString& DbPassword() { return Connection().Parameters().Password; }
QString& InternalIP() { return Connection().Parameters().InternalIP; }
bool& UseLocalIP() { return Connection().Parameters().UseLocalIP; }
bool& SaveLogonData() { return Connection().Parameters().SaveLogonData; }

qint32 ConnectionState() { return Connection().ConnectionState(); }
MySqlConnection* SharedConnection() { return Connection().Connection(); }
SqlCommand* SharedCommand() { return Connection().Command(); }
const QStringList& ServerTableNames() { return Connection().ServerTableNames(); }
bool SeparateBlobTable() { return Connection().SeparateBlobTable(); }
bool NumberedBlobTables() { return Connection().NumberedBlobTables(); }
void SetDocumentLayout(bool separateBlobTable, bool numberedBlobTables) {
    Connection().SetDocumentLayout(separateBlobTable, numberedBlobTables);
}

void PrepareConnection() { Connection().Prepare(); }
bool ConnectDatabase() { return Connection().Connect(); }
bool DisconnectDatabase() { return Connection().Disconnect(); }
bool RunSQL(const QString& statement) { return Connection().RunSQL(statement); }
int OpenTableQuery(TableQuery& query, const QString& table) { return Connection().OpenTableQuery(query, table); }
bool HasTableRight(const QString& name, QChar letter) { return Connection().HasTableRight(name, letter); }
bool IsSystemAdministrator() { return Connection().IsSystemAdministrator(); }
bool CanWriteTable(const QString& table) { return Connection().CanWriteTable(table); }
void DetectDocumentLayout() { Connection().DetectDocumentLayout(); }
// The working day's end is taken from the verification at the moment of finishing and handed to
// the connection for its exit statements.
void FinishConnection() { Connection().Finish(Shared().verification.WorkdayEnd()); }

LogonUserRecord& LogonUser() { return Shared().user; }
WorkScheduleRecord& WorkSchedule() { return Shared().schedule; }

bool FetchUserData() {
    LogonUserRecord& user = Shared().user;
    // The program's current user name seeds the look-up, so the verification searches for that
    // person.
    user.UserName = CurrentUserName();
    const bool found = Shared().verification.FetchUserData();
    // Whether or not the person was found, the program's user name afterwards is whatever the
    // record holds.
    LogonUserName() = user.UserName;
    return found;
}

void RequireAdministrator() { Shared().verification.RequireAdministrator(); }
QString WorkdayEndTime() { return Shared().verification.WorkdayEndTime(); }
QDateTime WorkdayEnd() { return Shared().verification.WorkdayEnd(); }
// The two-argument call resolves to the other NormaliseTime overload, not to this one-argument
// function, so there is no recursion.
QString NormaliseTime(const QString& text) { return NormaliseTime(text, TimeSeparator()); }

// Only the instance is destroyed; the closing listener stays registered and finds no instance
// until the next call builds one.
void ResetSharedDatabase() { Instance().reset(); }

}  // namespace dumpvakt
