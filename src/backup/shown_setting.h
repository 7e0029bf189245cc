// The keys of the nightly run as the backup settings window shows them and writes them back.
// A window has no cancel, so it writes what it shows when it closes; but a key whose control was
// not changed keeps its stored text exactly (a missing key stays missing, a text the run cannot
// use, "30 dagar", is not replaced by the window's reading of it). The notes say, in the
// window's language, how the run reads a stored or typed text it cannot use; they follow the
// very rules the run reads by (number_setting.h, switch_setting.h, run_report_mail.h).
#pragma once

#include "environment/number_setting.h"

#include <QString>

#include <optional>

namespace dumpvakt {

// One key of the standard section as it stood when the window showed it.
class ShownSetting {
public:
    ShownSetting() = default;
    // Reads `key` of the standard section; `shown` is what the control shows for it.
    ShownSetting(const QString& key, const QString& shown);

    const QString& Key() const { return key_; }
    const std::optional<QString>& Stored() const { return stored_; }

    // Writes `shownNow` to the key of the standard section when it differs from what was shown
    // at first; otherwise the stored text goes back as it stood.
    void Store(const QString& shownNow) const;

private:
    QString key_;
    std::optional<QString> stored_;
    QString shownAtFirst_;
};

// The raw text of `key` in the standard section; nothing when it is missing.
std::optional<QString> StoredSettingText(const QString& key);

// What a number field shows for a stored text: the text itself (blanks around it dropped), or the
// rule's default for a missing or blank one.
QString NumberFieldText(const NumberSettingRule& rule, const std::optional<QString>& stored);
// Empty when the run can use `text`; else "«T» er ikkje eit heilt tal frå A til B; køyringa
// brukar V."
QString NumberSettingNote(const NumberSettingRule& rule, const QString& text);
// Empty when `stored` reads as what it says; else "Den lagra verdien «T» er ikkje 0 eller 1;
// køyringa les han som av."
QString SwitchSettingNote(const std::optional<QString>& stored);
// Empty when every address of the list can be used; else the ones the run leaves out.
QString AddressListNote(const QString& text);

}  // namespace dumpvakt
