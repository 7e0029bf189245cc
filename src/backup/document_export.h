// The document export of the backup window: writes the content of every stored document
// (`document` rows with `dataincluded` 1) as a file in the document folder, named from its id and
// cleaned name and dated with its creation date (document_files.h). Only documents whose file is
// missing or differs in date are written, so a repeated export is incremental; the list query
// reads no content, and each document's content is fetched by its own one-row query just before
// it is written.
//
// A document file is written to a temporary name in the same folder and renamed into place, and
// its date is set only after that succeeded: a failed rewrite keeps the previous file with its old
// date, so a stale file never looks current. A failed content write is told in the run log with
// the document id and the reason and is not counted as changed.
//
// The export runs on the user-interface thread and lets one pending event through after each row
// (CurrentReporter().ProcessOneEvent()), which is how a stop request (ButtonClick while it runs)
// reaches it. An error that cannot be handled per document (a creation date that cannot be
// repaired because the list is read-only) ends the export and reaches the caller.
#pragma once

#include <QString>

#include <functional>

#include "backup/backup_display.h"
#include "backup/run_log.h"
#include "database/table_query.h"

namespace dumpvakt {

class DocumentExport {
public:
    using ChangeListener = std::function<void(unsigned changes)>;

    // What the last export did.
    struct Result {
        bool ran = false;          // the list was read (or there was no document table)
        int rows = 0;              // rows of the list
        int changed = 0;           // documents written
        int failed = 0;            // documents whose content could not be written
        bool listFailed = false;   // the list could not be opened
    };

    DocumentExport(BackupDisplay& display, RunLog& log, ChangeListener changed);

    // True while no export runs (DocumentSaveStopped).
    bool Stopped() const { return stopped_; }
    // A database switch returns the export to idle.
    void SetStopped(bool stopped) { stopped_ = stopped; }

    // The button (Button4Click): starts an export when none runs, else asks the running one to stop.
    void ButtonClick();
    // One export (SaveDocuments).
    void SaveDocuments();
    // Writes the content of document `id` to `fileName` (temporary name, then renamed); false with
    // the reason when any step fails. The file's date is the caller's to set.
    bool SaveDocumentToDisc(qint64 id, const QString& fileName, QString& reason);

    const Result& LastResult() const { return result_; }
    // The list query, open after an export.
    TableQuery& DocQuery() { return docQuery_; }

private:
    QString ListStatement() const;
    void Changed(unsigned changes) const {
        if (changed_) changed_(changes);
    }
    void Finish();

    BackupDisplay& display_;
    RunLog& log_;
    ChangeListener changed_;
    bool stopped_ = true;
    Result result_;
    TableQuery docQuery_;
    TableQuery blobQuery_;
};

}  // namespace dumpvakt
