// The program's one server window, reached through one global reference: created on first need
// (by the installed factory, or without a display when none is installed), kept until its owner
// frees it, and the global reference cleared then. The window layer installs the factory that
// makes TSQLform; the unattended run and the tests get HeadlessServerWindow.
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "server/validation_server_window.h"

namespace dumpvakt {

using ServerWindowFactory = std::function<std::unique_ptr<ValidationServerWindow>()>;

// Installs the maker of the server window and hands back the one it replaces (an empty factory
// goes back to the headless window).
ServerWindowFactory SetServerWindowFactory(ServerWindowFactory factory);

// The global reference: the server window, or null when none exists.
ValidationServerWindow* ServerWindowInstance();
// The server window, created (not shown) when none exists.
ValidationServerWindow& CreateServerWindow();
// Frees the server window, if any, and clears the global reference.
void FreeServerWindow();

// Creates the server window when there is none and shows it (the show step runs when it becomes
// visible).
ValidationServerWindow& ShowServerWindow();
// The message on the server window (only logged when there is none).
void SetServerMessage(const QString& text, bool busy);
// Connects the server window's connection; true when connected afterwards.
bool ConnectValidationServer();
// Whether the server window exists and its show step found the company row.
bool ServerReady();

}  // namespace dumpvakt
