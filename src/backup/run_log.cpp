/*
 * Keeps the window's run log lines, tells a listener about each new one, and writes them to the
 * day's file, carrying an inner handler's saved lines into the outer handler's save.
 */
#include "backup/run_log.h"

#include "backup/file_name_component.h"
#include "environment/atomic_file.h"
#include "environment/regional_format.h"

namespace dumpvakt {

QString RunLogFileName(const QString& startFolder, const QString& database, const QDate& day) {
    const QString d = FileNameComponent(database);
    return startFolder + d + u'/' + d + u'_' + day.toString(QStringLiteral("dd.MM.yyyy")) +
           QStringLiteral("_qSQL-log.txt");
}

void RunLog::Log(const QString& text) {
    lines_ << NowText() + u' ' + text;
    if (listener_) listener_(lines_.last());
}

void RunLog::BeginHandler() {
    // Only the outermost handler's start forgets the lines of the last run.
    if (handlerDepth_++ == 0) savedThisRun_.clear();
}

void RunLog::EndHandler() {
    if (handlerDepth_ > 0) --handlerDepth_;
}

void RunLog::Save(const QString& fileName) {
    const QStringList all = savedThisRun_ + lines_;
    QByteArray bytes;
    for (const QString& line : all) bytes += line.toUtf8() + "\r\n";
    // A throw here skips the steps below, so the lines stay for another try.
    WriteFileAtomically(fileName, bytes);
    // An inner handler's save: the outer one writes these lines again.
    if (handlerDepth_ > 1)
        savedThisRun_ = all;
    else
        savedThisRun_.clear();
    Clear();
}

}  // namespace dumpvakt
