// Clock times of the working day as the settings and the personnel table hold them: typed by
// people in many forms ("7", "1630", "16.30", "16:30"), normalised to hours, the time separator
// and minutes, and turned into the moment the working day ends.
#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>

namespace dumpvakt {

// The time text in the form HH<separator>mm where it can be read: an empty text gives "00:00";
// every character other than a digit or the separator is dropped; then 1 digit d gives "0d:00",
// 2 digits "dd:00", 3 digits "0d:dd", 4 digits "dd:dd" (":" standing for the separator). Any
// other rest ("16:30", "" from a text of letters) is returned as it is.
QString NormaliseTime(const QString& text, QChar separator);

// The moment `workDate` at `endTime`, read as the program writes date and time (dd.MM.yyyy and
// hours, separator, minutes, optionally separator and seconds); invalid when it cannot be read.
QDateTime WorkdayEndAt(const QDate& workDate, const QString& endTime, QChar separator);

}  // namespace dumpvakt
