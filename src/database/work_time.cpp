/*
 * Turns clock times typed in loose forms into hours, separator and minutes, and joins such a time
 * with a date into a QDateTime. NormaliseTime pads bare digit runs. WorkdayEndAt tries two
 * formats.
 */
#include "database/work_time.h"

namespace dumpvakt {

namespace {
bool AllDigits(const QString& text) {
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}
}  // namespace

QString NormaliseTime(const QString& text, QChar separator) {
    const QString zeroMinutes = separator + QStringLiteral("00");
    if (text.isEmpty()) return QStringLiteral("00") + zeroMinutes;
    QString kept;
    for (QChar c : text)
        if ((c >= u'0' && c <= u'9') || c == separator) kept += c;
    // Any separator left in the text means no padding: "7:5" is returned as "7:5". A text with
    // nothing kept, such as "abc", passes the digit check and reaches the default case as "".
    if (!AllDigits(kept)) return kept;
    switch (kept.size()) {
    case 1: return u'0' + kept + zeroMinutes;
    case 2: return kept + zeroMinutes;
    // Three digits take one hour digit: "730" becomes "07:30".
    case 3: return u'0' + kept.left(1) + separator + kept.mid(1);
    case 4: return kept.left(2) + separator + kept.mid(2);
    default: return kept;
    }
}

QDateTime WorkdayEndAt(const QDate& workDate, const QString& endTime, QChar separator) {
    const QString text = workDate.toString(QStringLiteral("dd.MM.yyyy")) + u' ' + endTime;
    const QString hours = QStringLiteral("H") + separator + QStringLiteral("mm");
    // Seconds are tried first. "H" accepts one or two hour digits, so "7:30" and "16:30:00" are
    // both read.
    for (const QString& timeFormat : {hours + separator + QStringLiteral("ss"), hours}) {
        const QDateTime moment = QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy ") + timeFormat);
        if (moment.isValid()) return moment;
    }
    return QDateTime();
}

}  // namespace dumpvakt
