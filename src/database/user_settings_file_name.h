// The name of the per-user settings file that a logon makes current (a name without a folder;
// the file lies in the settings folder).
//
//   server logon   Server + "_" + Database + "_" + ServerUser + ".ini"   ("db_fk_root.ini")
//   user logon     the e-mail address + ".ini"
//   ID-card logon  "kort_" + the first 16 lower-case hex digits of the SHA-256 of the card
//                  code's UTF-8 bytes + ".ini"
//
// A card code logs on without a password, so it never becomes a file name or a stored setting
// as it is. Typed text never leads out of the settings folder: "/", "\" and NUL in the typed
// part become "_", and so does a "." at its start (no hidden file, no "." or "..").
#pragma once

#include "database/logon_fields.h"

#include <QString>

namespace dumpvakt {

QString UserSettingsFileName(int method, const LogonFields& fields);

// The typed part of a file name made safe as described above.
QString CleanTypedFileName(QString typed);

}  // namespace dumpvakt
