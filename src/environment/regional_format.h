// The program's regional formats. The program speaks Norwegian, so dates and times are always
// written in the Norwegian forms, whatever the system's locale: short date dd.MM.yyyy, long
// time HH:mm:ss, and "now" as short date, a blank and long time (15.04.2024 10:23:45).
#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>

namespace dumpvakt {

// The date and time as the program writes them: "dd.MM.yyyy HH:mm:ss".
QString DateTimeText(const QDateTime& moment);

// The current local date and time in that form.
QString NowText();

// The clock-time separator: ':' when a time written in the long time format contains ':',
// otherwise '.'.
QChar DetermineTimeSeparator();

}  // namespace dumpvakt
