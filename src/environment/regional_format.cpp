/*
 * Formats dates and times with fixed Qt format strings instead of the system locale; NowText uses
 * the local clock.
 */
#include "environment/regional_format.h"

namespace dumpvakt {

namespace {
const QString kLongTimeFormat = QStringLiteral("HH:mm:ss");
const QString kDateTimeFormat = QStringLiteral("dd.MM.yyyy HH:mm:ss");
}  // namespace

QString DateTimeText(const QDateTime& moment) { return moment.toString(kDateTimeFormat); }

QString NowText() { return DateTimeText(QDateTime::currentDateTime()); }

QChar DetermineTimeSeparator() {
    return QTime::currentTime().toString(kLongTimeFormat).contains(u':') ? QChar(u':') : QChar(u'.');
}

}  // namespace dumpvakt
