// The numeric settings the program reads beyond the documented ones (how many generations to
// keep, how many connections a run reads over, the time limits): one way to read them, so that a
// value nobody can use is never taken as a guess that does harm. A missing or empty value is the
// setting's default, silently. A value that is not a whole number in the setting's range (a typo,
// "30 dagar", a number too large for the program) gives the setting's safe value instead, and is
// recorded as a problem: the program log gets the line at once, and the run that is going on
// takes the pending problems (TakeSettingProblems) to write them to its own log and to end with
// status 2. A problem is pending once per key and text until it is taken.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

namespace dumpvakt {

struct NumberSettingRule {
    QString key;
    int minimum = 0;
    int maximum = std::numeric_limits<int>::max();
    int missingValue = 0;   // the value of a missing or empty setting
    int unusableValue = 0;  // the safe value for a text that cannot be used
    // How the safe value is named in the problem line; the number itself when empty.
    QString unusableText;
};

// A setting whose text could not be used.
struct SettingProblem {
    QString key;
    QString text;  // as it stood in the settings file
    QString used;  // what the program uses instead
};

// "FEIL: innstillinga K=«V» er ikkje eit tal som kan brukast; brukar V2"
QString SettingProblemLine(const SettingProblem& problem);

// Reads `rule.key` from the current section of the current settings file, as described above.
int ReadNumberSetting(const NumberSettingRule& rule);

// How `text` reads under `rule`, recording nothing: the number for a usable text, the missing
// value for a blank one, nothing for a text that cannot be used.
std::optional<int> UsableNumberSetting(const NumberSettingRule& rule, const QString& text);
// What the program uses instead of a text that cannot be used, in words ("1", "alle (...)").
QString UnusableSettingText(const NumberSettingRule& rule);

// The problems recorded since the last call, oldest first; the list is empty afterwards.
QList<SettingProblem> TakeSettingProblems();
// The same as run log lines.
QStringList TakeSettingProblemLines();

}  // namespace dumpvakt
