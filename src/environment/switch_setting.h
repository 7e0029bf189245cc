// The yes/no settings whose missing value is not simply "no" (a switch that is on until somebody
// turns it off), read one way wherever they are read. A missing or blank value is the switch's
// default; a whole number is on unless it is 0; any other text ("ja", "nei", "true") is a value
// nobody can read as a number and counts as off, as every yes/no setting does (settings_file.h).
// The text itself is never changed by reading it.
#pragma once

#include <QString>

#include <optional>

namespace dumpvakt {

struct SwitchSettingRule {
    QString key;
    bool missingValue = false;  // the value of a missing or blank setting
};

// How `stored` (the raw text, nothing when the key is missing) reads under `rule`.
bool SwitchSettingValue(const SwitchSettingRule& rule, const std::optional<QString>& stored);
// Whether `stored` reads as what it says: missing, blank or a whole number.
bool SwitchSettingReadable(const std::optional<QString>& stored);
// Reads `rule.key` from the current section of the current settings file.
bool ReadSwitchSetting(const SwitchSettingRule& rule);

}  // namespace dumpvakt
