/*
 * Connects the validation server's own MySQL connection and checks that the company named in the
 * settings has a row there, reporting each stage as a message with a busy or normal pointer.
 * ShowServerWindow calls the derived ShowWindow, which runs ShowStep. ShowStep calls
 * ConnectValidationServer, where TryConnect picks an endpoint, fills the connection options and
 * connects, and then ShowStep queries the company table. CloseServerWindow goes through HideWindow
 * to CloseStep, which closes the queries, drops the command and disconnects. busy_ mirrors what
 * the reporter was last told, so the pointer is switched only on a change and is reset on
 * destruction.
 */
#include "server/validation_server_window.h"

#include "database/program_exit.h"
#include "database/server_address.h"
#include "database/shared_database.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/reporter.h"
#include "environment/settings.h"
#include "server/validation_server_address.h"

namespace dumpvakt {

namespace {

// Gives the std::string that the connection's escape function and option fields take.
std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace

ValidationServerWindow::ValidationServerWindow() = default;

ValidationServerWindow::~ValidationServerWindow() {
    // Turns the busy pointer off if this object still holds it, so the reporter is not left busy
    // after the window is gone.
    if (busy_) CurrentReporter().SetBusy(false);
}

void ValidationServerWindow::ShowServerWindow() {
    if (!WindowShown()) ShowWindow();
}

void ValidationServerWindow::CloseServerWindow() {
    if (WindowShown()) HideWindow();
}

void ValidationServerWindow::SetServerMessage(const QString& text, bool busy) {
    WriteLog(text);
    // The reporter is told only when the busy state changes, so repeated busy messages do not
    // switch the pointer again.
    if (busy != busy_) {
        busy_ = busy;
        CurrentReporter().SetBusy(busy);
    }
    message_ = text;
    ShowMessageText(text);
}

void ValidationServerWindow::SetNormalPointer() {
    // Does nothing when the pointer is already normal, so it can be called at the end of every
    // path.
    if (!busy_) return;
    busy_ = false;
    CurrentReporter().SetBusy(false);
}

QString ValidationServerWindow::Quoted(const QString& value) {
    return u'\'' + QString::fromStdString(VindhaugConnection.Escape(Utf8(value))) + u'\'';
}

bool ValidationServerWindow::ConnectValidationServer() {
    // Showing the window runs its show step, which connects; when that attempt has just failed
    // (and asked whether to quit), it is not made, and asked, a second time.
    const bool showStepRuns = !WindowShown();
    ShowServerWindow();
    // When the show step ran, it has already tried to connect. If that left the connection down,
    // the failure is returned without a second attempt or a second quit question.
    if (showStepRuns && !VindhaugConnection.IsConnected()) return false;
    SetServerMessage(QStringLiteral("Koplar til tenar ..."), true);
    bool connected = false;
    try {
        // An open connection is kept, and TryConnect runs only when none is open. TryConnect
        // handles its own DatabaseError, and any std::exception that still escapes lands below,
        // where an open connection is dropped and the network message is shown.
        connected = VindhaugConnection.IsConnected() || TryConnect();
    } catch (const std::exception&) {
        connected = false;
        if (VindhaugConnection.IsConnected()) VindhaugConnection.Disconnect();
        CurrentReporter().ShowMessage(QStringLiteral("Feil i tilkobling til valideringssever ") +
                                      QString::fromStdString(VindhaugConnection.Options().host) +
                                      QStringLiteral(" (sjekk om nettverksforbindelsen er i orden)."));
    }
    // Restores the normal pointer whether connecting succeeded, failed or threw.
    SetNormalPointer();
    return connected;
}

bool ValidationServerWindow::TryConnect() {
    // The endpoint depends on the test argument, the local-IP choice, the validation server
    // settings and the SQL unit settings together.
    const std::optional<ValidationServerEndpoint> endpoint = ChooseValidationServer(
        TestArgumentGiven(ProgramArguments()), UseLocalIP(), ReadValidationServerSettings(), ReadSqlUnitSettings());
    if (!endpoint) {
        // No server is configured: there is nothing to connect to, and the network is not to blame.
        const QString message = QStringLiteral("Ingen valideringstenar er sett opp.");
        WriteLog(QStringLiteral("SQLUNIT: ") + message);
        CurrentReporter().ShowMessage(message);
        return false;
    }
    if (endpoint->FromSqlUnit) WriteLog(QStringLiteral("SQLUNIT: server=") + endpoint->Server);

    // Every option is overwritten on each attempt, so nothing from an earlier endpoint remains.
    const ServerAddress address = ParseServerAddress(endpoint->Server);
    MySqlConnectionOptions& options = VindhaugConnection.Options();
    options.host = Utf8(address.host);
    options.port = address.port;
    options.user = Utf8(endpoint->UserName);
    options.password = Utf8(endpoint->Password);
    options.database = Utf8(endpoint->Database);
    options.characterSet = "utf8mb4";

    WriteLog(QStringLiteral("SQLUNIT: kobler til database"));
    try {
        VindhaugConnection.Connect();
    } catch (const DatabaseError&) {
        const bool quit = CurrentReporter().AskYesNo(
            QStringLiteral("Tilkoplinga til valideringstenaren feila. Det er truleg ikkje nettverksforbindelse. "
                           "Vil du avslutte programmet?"),
            true);
        // Quitting marks the program as closing before requesting exit code 1. False is returned
        // either way, so callers take their failure path.
        if (quit) {
            SetProgramClosing();
            RequestProgramExit(1);
        }
        return false;
    }
    // A fresh command bound to this connection replaces any earlier one, which the unique_ptr
    // destroys.
    MyCommand1 = std::make_unique<SqlCommand>(VindhaugConnection);
    return true;
}

void ValidationServerWindow::ShowStep() {
    WriteLog(QStringLiteral("SQLUNIT: Opnar SQL-vindauge"));
    // Cleared first so that every early return leaves it false; only reaching the end sets it.
    ServerReady = false;
    const QString company = ReadSettingText(QStringLiteral("Firma_Navn"));
    SetServerMessage(QStringLiteral("Koplar til Vindhaug, vent litt ....."), true);

    if (!ConnectValidationServer()) {
        SetServerMessage(QStringLiteral("Kan ikkje kople til databasetenaren."), false);
        WriteLog(QStringLiteral("SQLUNIT: FEIL, KAN IKKE KOBLE TIL DATABASE"));
        return;
    }
    try {
        iQuery.SetConnection(&VindhaugConnection);
        // The company name goes through Quoted, which needs the connection made just above.
        iQuery.SetSQL(
            QStringLiteral("SELECT id, companyname, company_domain, inifile FROM company WHERE companyname=") +
            Quoted(company));
        iQuery.Open();
    } catch (const std::exception&) {
        WriteLog(QStringLiteral("FEIL: feil i henting av brukerdata"));
        SetServerMessage(QStringLiteral("Feil i henting av brukerdata"), false);
        return;
    }
    if (iQuery.IsEmpty()) {
        WriteLog(QStringLiteral("SQLUNIT: Finn ikkje ") + company + QStringLiteral(" på Vindhaugs server"));
        SetServerMessage(kNotRegisteredMessage, false);
        return;
    }
    ServerReady = true;
}

// Releases the queries and the command before Disconnect, and restores the normal pointer last in
// case a step left it busy.
void ValidationServerWindow::CloseStep() {
    iQuery.Close();
    ParameterTable.Close();
    MyCommand1.reset();
    VindhaugConnection.Disconnect();
    WriteLog(QStringLiteral("SQLUNIT: lukkar databasen"));
    SetNormalPointer();
}

HeadlessServerWindow::~HeadlessServerWindow() = default;

void HeadlessServerWindow::ShowWindow() {
    // Set before ShowStep, so the ConnectValidationServer call inside it sees the window as shown
    // and connects instead of showing it again.
    shown_ = true;
    ShowStep();
}

void HeadlessServerWindow::HideWindow() {
    shown_ = false;
    CloseStep();
}

}  // namespace dumpvakt
