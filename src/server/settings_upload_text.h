// How the settings upload reads a settings file, line by line, as text: a line that begins with
// "[" opens a category (the text up to a closing "]" at the very end, or "STANDARD" when there
// is none); a line with "=" after at least one character is a key (name before the first "=",
// value after it, neither trimmed); every other line is skipped.
//
// No password leaves the machine in the clear: a key whose name contains "password" or "passord"
// (in any case) is sent in scrambled form when it is stored plain. Values already scrambled, and
// all other keys, are sent as they are.
#pragma once

#include <QString>
#include <QStringView>

namespace dumpvakt {

struct SettingsUploadLine {
    enum Kind { kSkipped, kCategory, kKey };
    Kind kind = kSkipped;
    QString category;  // kCategory
    QString name;      // kKey
    QString value;     // kKey
};

SettingsUploadLine ClassifySettingsLine(QStringView line);

// Whether a key holds a password: its name contains "password" or "passord", in any case.
bool IsPasswordKey(QStringView name);
// Whether a value has the scramble's frame (leading and trailing marker).
bool HasScrambleFrame(QStringView value);
// The value as the upload sends it: a plain password scrambled, anything else unchanged.
QString UploadValue(QStringView name, const QString& value);
// A whole settings file's text with every plain password value scrambled; every other character,
// line end included, stays as it is.
QString ProtectPasswordsInSettingsText(const QString& text);

}  // namespace dumpvakt
