// The run log of the backup window: the lines a table backup and a document export write while
// they run ("now text", the date and time as the program writes them), shown in the window and
// saved to one file per database and day under the start folder:
// S + D + "/" + D + "_" + dd.MM.yyyy + "_qSQL-log.txt".
//
// Saving replaces that file with the lines and empties the log. The start/stop button saves the
// log at the end of its handler, and a press during a run runs a whole handler inside the first
// one (the stop request saves at once). Such an inner save keeps its lines as the start of the
// run: the outer handler's save writes them again in front of the lines that followed, so the
// day's file always holds the whole run. The outermost save starts the next run afresh. The file
// is UTF-8 with CR LF line ends, written to a temporary name and renamed into place.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace dumpvakt {

// The run log file for database `database` under the start folder `startFolder` on `day`.
QString RunLogFileName(const QString& startFolder, const QString& database, const QDate& day);

class RunLog {
public:
    using LineListener = std::function<void(const QString& line)>;

    // Called with every line as it is added (the window shows it).
    void SetLineListener(LineListener listener) { listener_ = std::move(listener); }

    // Adds "now text".
    void Log(const QString& text);
    const QStringList& Lines() const { return lines_; }
    // What the next Save would write: the lines an inner save of this run wrote, then the rest.
    QStringList PendingLines() const { return savedThisRun_ + lines_; }
    // Empties the shown lines (ClearLog).
    void Clear() { lines_.clear(); }

    // Marks the start and the end of one start/stop handler; handlers nest.
    void BeginHandler();
    void EndHandler();

    // Writes the lines (after those an inner save of the same run wrote) over `fileName`, then
    // empties the shown lines. Throws FileError; the lines are then kept.
    void Save(const QString& fileName);

private:
    QStringList lines_;
    QStringList savedThisRun_;
    int handlerDepth_ = 0;
    LineListener listener_;
};

// BeginHandler for the life of the object, EndHandler after it.
class RunLogHandlerScope {
public:
    explicit RunLogHandlerScope(RunLog& log) : log_(log) { log_.BeginHandler(); }
    ~RunLogHandlerScope() { log_.EndHandler(); }
    RunLogHandlerScope(const RunLogHandlerScope&) = delete;
    RunLogHandlerScope& operator=(const RunLogHandlerScope&) = delete;

private:
    RunLog& log_;
};

}  // namespace dumpvakt
