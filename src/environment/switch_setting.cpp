/*
 * Reads yes/no settings by one rule: ReadSwitchSetting fetches the raw text of the key, and
 * SwitchSettingValue turns that text into on or off.
 */
#include "environment/switch_setting.h"

#include "environment/settings.h"
#include "environment/settings_file.h"

namespace dumpvakt {

namespace {
bool Blank(const std::optional<QString>& stored) { return !stored || stored->trimmed().isEmpty(); }
}  // namespace

bool SwitchSettingValue(const SwitchSettingRule& rule, const std::optional<QString>& stored) {
    // Text made only of spaces counts as missing, so "  " gives the rule's default.
    if (Blank(stored)) return rule.missingValue;
    const std::optional<int> number = ParseWholeNumber(*stored);
    return number && *number != 0;
}

bool SwitchSettingReadable(const std::optional<QString>& stored) {
    return Blank(stored) || ParseWholeNumber(*stored).has_value();
}

bool ReadSwitchSetting(const SwitchSettingRule& rule) {
    return SwitchSettingValue(rule, CurrentSettings().RawValue(rule.key));
}

}  // namespace dumpvakt
