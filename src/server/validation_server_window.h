// The server window as the program's logic sees it: the validation server's own connection
// (`VindhaugConnection`, independent of the shared connection and never connected implicitly),
// the company query `iQuery`, the user query `UserQuery`, the parameter table `ParameterTable`,
// the command `MyCommand1`, the flag `ServerReady`, and the steps that run on them: the connect,
// the show step (connect and find the company row of the setting "Firma_Navn") and the close
// step (disconnect).
//
// What a person sees is left to the derived class: the window (TSQLform) shows the messages in
// its label and runs the show and close steps from its own show and close; HeadlessServerWindow
// does the same without a display. Messages go to the program log, the busy pointer goes through
// the program's reporter, and every value put into a statement is escaped for this connection.
#pragma once

#include <QString>

#include <memory>

#include "dump/client/mysql_connection.h"
#include "database/sql_command.h"
#include "database/table_query.h"

namespace dumpvakt {

class ValidationServerWindow {
public:
    ValidationServerWindow();
    virtual ~ValidationServerWindow();
    ValidationServerWindow(const ValidationServerWindow&) = delete;
    ValidationServerWindow& operator=(const ValidationServerWindow&) = delete;

    MySqlConnection VindhaugConnection;
    TableQuery iQuery;
    TableQuery UserQuery;
    TableQuery ParameterTable;
    // Made anew at every connect.
    std::unique_ptr<SqlCommand> MyCommand1;
    // True from the moment the show step found the company row until the next show step.
    bool ServerReady = false;

    // Shows the window; the show step runs when it becomes visible (not when it already is).
    void ShowServerWindow();
    // Hides the window; the close step runs when it was visible.
    void CloseServerWindow();
    bool IsShown() const { return WindowShown(); }

    // Writes the text to the program log, sets the busy or the normal pointer and shows the text.
    void SetServerMessage(const QString& text, bool busy);
    // The normal pointer, the message staying as it is.
    void SetNormalPointer();
    const QString& MessageText() const { return message_; }

    // True when `VindhaugConnection` is connected afterwards.
    bool ConnectValidationServer();
    // The show step: connect, then find the company row; ServerReady tells whether it was found.
    void ShowStep();
    // The close step: queries closed, connection closed.
    void CloseStep();

    // `value` between single quotes, escaped for `VindhaugConnection` (which must be connected).
    QString Quoted(const QString& value);

    // Whether the object may be destroyed at this moment (a window needs its application).
    virtual bool CanBeFreedNow() const { return true; }

protected:
    // Makes the window visible and runs ShowStep when it was not.
    virtual void ShowWindow() = 0;
    // Hides the window and runs CloseStep when it was visible.
    virtual void HideWindow() = 0;
    virtual bool WindowShown() const = 0;
    // Puts the message where a person sees it and repaints at once.
    virtual void ShowMessageText(const QString& text) = 0;

private:
    bool TryConnect();

    QString message_;
    bool busy_ = false;
};

// The server window without a display: the unattended run and the tests use it.
class HeadlessServerWindow : public ValidationServerWindow {
public:
    ~HeadlessServerWindow() override;

protected:
    void ShowWindow() override;
    void HideWindow() override;
    bool WindowShown() const override { return shown_; }
    void ShowMessageText(const QString&) override {}

private:
    bool shown_ = false;
};

// Shown when the company is not on the validation server.
inline const QString kNotRegisteredMessage = QStringLiteral(
    "Du er ikkje registrert hos Vindhaug. Sjå www.vindhaug.no for informasjon om programma "
    "våre og prisane.");

}  // namespace dumpvakt
