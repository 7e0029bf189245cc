/*
 * Keeps each setting's stored text as it stood, so a window writes back only what was changed. It
 * also builds the notes, in the window's language, that say how the run reads a text it cannot
 * use. ShownSetting reads the raw value when it is built and compares it when Store is called. The
 * notes apply the same usability checks the run uses and quote the offending text through Quoted.
 */
#include "backup/shown_setting.h"

#include "backup/run_report_mail.h"
#include "environment/settings.h"
#include "environment/switch_setting.h"

#include <limits>

namespace dumpvakt {

namespace {

// A stored or typed text in a note, «quoted», cut short so that a long one cannot push the
// window's controls apart.
QString Quoted(const QString& text) {
    constexpr int kLongest = 30;
    const QString t = text.trimmed();
    // With kLongest at 30, a 40-character text keeps its first 29 characters plus an ellipsis, 30
    // in all; blanks at either end are dropped first.
    return QStringLiteral("«") + (t.size() > kLongest ? t.left(kLongest - 1) + QChar(0x2026) : t) + QStringLiteral("»");
}

}  // namespace

ShownSetting::ShownSetting(const QString& key, const QString& shown)
    : key_(key), stored_(StoredSettingText(key)), shownAtFirst_(shown) {}

void ShownSetting::Store(const QString& shownNow) const {
    UseStandardSection();
    // An unchanged control writes the stored text back as it was; when the key was missing,
    // nothing is written, so it stays missing.
    if (shownNow != shownAtFirst_)
        WriteSettingText(key_, shownNow);
    else if (stored_)
        WriteSettingText(key_, *stored_);
}

std::optional<QString> StoredSettingText(const QString& key) {
    UseStandardSection();
    return CurrentSettings().RawValue(key);
}

QString NumberFieldText(const NumberSettingRule& rule, const std::optional<QString>& stored) {
    if (!stored || stored->trimmed().isEmpty()) return QString::number(rule.missingValue);
    return stored->trimmed();
}

QString NumberSettingNote(const NumberSettingRule& rule, const QString& text) {
    if (UsableNumberSetting(rule, text)) return QString();
    // A maximum of INT_MAX means there is no upper bound, so the note gives only the lower one.
    const QString range = rule.maximum == std::numeric_limits<int>::max()
                              ? QStringLiteral("frå %1 og oppover").arg(rule.minimum)
                              : QStringLiteral("frå %1 til %2").arg(rule.minimum).arg(rule.maximum);
    return Quoted(text) + QStringLiteral(" er ikkje eit heilt tal ") + range +
           QStringLiteral("; køyringa brukar ") + UnusableSettingText(rule) + u'.';
}

QString SwitchSettingNote(const std::optional<QString>& stored) {
    if (SwitchSettingReadable(stored)) return QString();
    return QStringLiteral("Den lagra verdien ") + Quoted(*stored) +
           QStringLiteral(" er ikkje 0 eller 1; køyringa les han som av.");
}

QString AddressListNote(const QString& text) {
    QStringList unusable;
    for (const QString& address : ReportRecipients(text, QString()))
        if (!IsPlainMailAddress(address)) unusable << Quoted(address);
    if (unusable.isEmpty()) return QString();
    constexpr int kNamed = 3;
    QString named = unusable.mid(0, kNamed).join(QStringLiteral(", "));
    // With five unusable addresses, three are named and the note ends with " og 2 til".
    if (unusable.size() > kNamed) named += QStringLiteral(" og %1 til").arg(unusable.size() - kNamed);
    return QStringLiteral("Køyringa hoppar over det som ikkje er ei e-postadresse: ") + named + u'.';
}

}  // namespace dumpvakt
