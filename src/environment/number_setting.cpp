/*
 * Reads whole-number settings under a rule and keeps a pending list of texts that could not be
 * used. Reading checks the text's form and range. A blank text gives the missing value, and an
 * unusable one gives the safe value. The unusable text is also recorded. Recording skips a problem
 * already pending for the same key and text, and writes the log line only on the first record. The
 * Take functions hand the list over and leave it empty.
 */
#include "environment/number_setting.h"

#include "environment/program_log.h"
#include "environment/settings.h"

namespace dumpvakt {

namespace {

// A function-local static list, shared by Record and TakeSettingProblems.
QList<SettingProblem>& Pending() {
    static QList<SettingProblem> problems;
    return problems;
}

// Plain decimal digits with an optional sign and blanks around them; nothing else is a number
// here ("0x10", "1e3", "30 dagar" are not).
bool ReadWholeNumber(const QString& text, qlonglong& value) {
    const QString t = text.trimmed();
    // A lone sign or an empty text leaves nothing to read, so i == size rejects both. For example,
    // " -5 " trims to "-5", i is 1, '5' passes, and the value is -5.
    qsizetype i = (t.startsWith(u'-') || t.startsWith(u'+')) ? 1 : 0;
    if (i == t.size()) return false;
    for (qsizetype j = i; j < t.size(); ++j)
        if (t[j] < u'0' || t[j] > u'9') return false;
    bool ok = false;
    // Digits alone can still overflow qlonglong; toLongLong then sets ok to false and the text is
    // rejected.
    value = t.toLongLong(&ok, 10);
    return ok;
}

void Record(const SettingProblem& problem) {
    // Keys compare without case and texts exactly, so "Keep=x" and "KEEP=x" are one problem while
    // pending.
    for (const SettingProblem& p : Pending())
        if (p.key.compare(problem.key, Qt::CaseInsensitive) == 0 && p.text == problem.text) return;
    Pending().append(problem);
    WriteLog(SettingProblemLine(problem));
}

}  // namespace

QString SettingProblemLine(const SettingProblem& problem) {
    return QStringLiteral("FEIL: innstillinga ") + problem.key + QStringLiteral("=«") + problem.text +
           QStringLiteral("» er ikkje eit tal som kan brukast; brukar ") + problem.used;
}

std::optional<int> UsableNumberSetting(const NumberSettingRule& rule, const QString& text) {
    // A blank text returns missingValue without any range check.
    if (text.trimmed().isEmpty()) return rule.missingValue;
    qlonglong value = 0;
    // The range is checked in qlonglong before the cast. With the default maximum, 3000000000 is
    // rejected instead of wrapping to a negative int.
    if (ReadWholeNumber(text, value) && value >= rule.minimum && value <= rule.maximum) return int(value);
    return std::nullopt;
}

QString UnusableSettingText(const NumberSettingRule& rule) {
    return rule.unusableText.isEmpty() ? QString::number(rule.unusableValue) : rule.unusableText;
}

int ReadNumberSetting(const NumberSettingRule& rule) {
    // A key that is absent reads as an empty text and so gets the missing value.
    const QString text = CurrentSettings().RawValue(rule.key).value_or(QString());
    if (const std::optional<int> value = UsableNumberSetting(rule, text)) return *value;
    Record({rule.key, text.trimmed(), UnusableSettingText(rule)});
    return rule.unusableValue;
}

QList<SettingProblem> TakeSettingProblems() {
    QList<SettingProblem> taken;
    // Swapping empties the pending list in one step, so the same problem can be recorded again
    // afterwards.
    taken.swap(Pending());
    return taken;
}

QStringList TakeSettingProblemLines() {
    QStringList lines;
    for (const SettingProblem& problem : TakeSettingProblems()) lines << SettingProblemLine(problem);
    return lines;
}

}  // namespace dumpvakt
