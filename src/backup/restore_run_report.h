// What a restore run tells the person and the program log: the question before a run replaces
// live tables, the refusal texts for a damaged or incomplete script, and the record of one run.
//
// RestoreRunReport keeps each script's result as the run reaches it (a later result for the same
// file replaces an earlier one, so a view script tried again counts once, with its last try). At
// the end it writes the database, the folder, each file with its result and a summary to the
// program log, and shows every refused file of the run in one message, so that a damaged file
// never halts the run until someone clicks. A run ended by an error still gets its log lines: the
// record finishes itself when it goes out of scope unfinished.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "integrity/file_check.h"

namespace dumpvakt {

// "Dette erstattar N tabellar i databasen D på tenaren S med filene i mappa F. Vil du halde fram?"
QString RestoreTablesQuestion(int tables, const QString& database, const QString& server, const QString& folder);
// "Dette erstattar tabellane i N databasar på tenaren S med filene i backupmappene deira. Vil du halde fram?"
QString RestoreAllDatabasesQuestion(int databases, const QString& server);

// The refusal of a script that differs from its folder's manifest; `reason` is the file check's.
QString DamagedFileText(const QString& file, const std::string& reason);
// The refusal of a script without its end; `reason` is what the check found missing.
QString IncompleteFileText(const QString& file, const std::string& reason);
// Why a folder's manifest (or the history's folder) cannot be read, in a person's words ("X er
// ikkje eit manifest", "kan ikkje lese X: ..."); an unknown reason as it is.
QString UnreadableManifestText(const std::string& reason);
// Why a file does not verify, in a person's words ("sjekksummen er ulik", "ikkje heil (...)");
// empty for a good file.
QString FileCheckText(const BackupFileCheck& check);

class RestoreRunReport {
public:
    enum class Outcome { Restored, Damaged, Incomplete, Failed };

    RestoreRunReport(const QString& database, const QString& folder);
    ~RestoreRunReport();
    RestoreRunReport(const RestoreRunReport&) = delete;
    RestoreRunReport& operator=(const RestoreRunReport&) = delete;

    // A script run to its end; `rejected` statements the server refused in it.
    void Restored(const QString& file, int rejected);
    void Damaged(const QString& file, const std::string& reason);
    void Incomplete(const QString& file, const std::string& reason);
    // An error the script runner raised: the run ends at this file.
    void Failed(const QString& file, const std::string& error);

    // The log lines and, when files were refused, the one message. Once only.
    void Finish(bool stopped);

private:
    struct Entry {
        QString file;
        Outcome outcome;
        int rejected = 0;
        QString detail;   // the log's reason
        QString refusal;  // the message text for a refused file
    };
    void Record(Entry entry);

    QString database_;
    QString folder_;
    std::vector<Entry> entries_;
    bool finished_ = false;
};

}  // namespace dumpvakt
