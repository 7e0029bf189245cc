/*
 * Copies the documents of the "document" table to files in the chosen folder. The rows are listed
 * in the display's order. Each row with dataincluded 1 gets a file name and a packed creation
 * date, and its file is written only when it is missing or its date differs. The bytes come from
 * the blob table for that id. The button toggles between starting an export and setting stopped_,
 * which the row loop checks after each row. Results go into result_, and the bar, status and
 * captions reach the window through the change listener.
 */
#include "backup/document_export.h"

#include "backup/document_files.h"
#include "database/shared_database.h"
#include "environment/atomic_file.h"
#include "environment/reporter.h"

#include <QFileInfo>

namespace dumpvakt {

namespace {

const QString kDocumentTable = QStringLiteral("document");

// Empty text counts as no folder.
bool IsFolder(const QString& folder) { return !folder.isEmpty() && QFileInfo(folder).isDir(); }

// `dataincluded` as a whole number; 0 when it is not one.
qint64 DataIncluded(const TableQuery& query) {
    // Any exception reading the field gives 0, so the row is passed over without writing a file.
    try {
        return query.FieldByName(QStringLiteral("dataincluded")).AsInteger();
    } catch (const std::exception&) {
        return 0;
    }
}

// The stored creation date and time as the export reads it; nothing when it cannot be read.
std::optional<QDateTime> StoredCreated(const TableQuery& query) {
    // Nothing sends the row to the branch that repairs the date from `updated`.
    try {
        return query.FieldByName(QStringLiteral("document_created")).AsDateTime();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

DocumentExport::DocumentExport(BackupDisplay& display, RunLog& log, ChangeListener changed)
    : display_(display), log_(log), changed_(std::move(changed)) {}

// stopped_ is true between exports, because Finish sets it, so a click starts an export. During an
// export the click is let through by ProcessOneEvent and only sets the flag. The loop then ends
// after the current row, and Finish still runs.
void DocumentExport::ButtonClick() {
    if (stopped_) {
        SaveDocuments();
    } else {
        stopped_ = true;
        log_.Log(QStringLiteral("Avbryt lagring av dokument."));
    }
}

QString DocumentExport::ListStatement() const {
    QString order;
    switch (display_.order) {
    case DocumentOrder::kId:
        order = QStringLiteral("id");
        break;
    case DocumentOrder::kUpdated:
        order = QStringLiteral("updated");
        break;
    case DocumentOrder::kDocumentSize:
        order = QStringLiteral("document_size");
        break;
    }
    // Example: kUpdated with descending gives "... ORDER BY updated DESC".
    return QStringLiteral("SELECT id, dataincluded, document_created, document_name, updated FROM document ORDER BY ") +
           order + (display_.descending ? QStringLiteral(" DESC") : QString());
}

void DocumentExport::SaveDocuments() {
    // result_ is cleared so that LastResult describes only this call. When the folder is missing,
    // `ran` stays false, which the automatic run counts as a failure if the database has a
    // document table.
    stopped_ = false;
    result_ = Result{};
    const QString folder = display_.documentFolder;
    if (!IsFolder(folder)) {
        CurrentReporter().ShowMessage(QStringLiteral("Du må velge mappe som filene skal kopierast til."));
        stopped_ = true;
        return;
    }
    // `ran` is set before the table check, so a database without documents counts as exported.
    result_.ran = true;
    if (!ServerTableNames().contains(kDocumentTable)) {
        // A database without documents has nothing to export; that is not an error.
        log_.Log(QStringLiteral("Databasen har ingen document-tabell: ingen dokument å lagre."));
        stopped_ = true;
        return;
    }

    docQuery_.Close();
    docQuery_.SetSQL(ListStatement());
    log_.Log(QStringLiteral("Startar fillagring av dokument til ") + folder);
    // A list that cannot be opened is recorded in listFailed. The loop below runs only while the
    // query is open, so Finish follows at once.
    if (OpenTableQuery(docQuery_, kDocumentTable) != 0 || !docQuery_.IsOpen()) result_.listFailed = true;
    result_.rows = docQuery_.RecordCount();
    display_.barMaximum = result_.rows;
    display_.barPosition = 0;
    display_.barVisible = true;
    display_.documentCaption = kStopDocumentsCaption;
    Changed(kBarChanged | kButtonsChanged);

    const QString rowCount = QString::number(result_.rows);
    while (docQuery_.IsOpen() && !docQuery_.Eof() && !stopped_) {
        const qint64 id = docQuery_.FieldByName(QStringLiteral("id")).AsInteger();
        // The bar is set from the record number rather than stepped, so its maximum is the row
        // count read just before.
        display_.barPosition = docQuery_.RecNo();
        display_.statusLine = QString::number(docQuery_.RecNo()) + QStringLiteral(" av ") + rowCount +
                              QStringLiteral(" (") + QString::number(result_.changed) +
                              QStringLiteral(" endra)    dokument-ID: ") + QString::number(id);
        Changed(kBarChanged | kStatusChanged);

        // Only rows with dataincluded 1 are written; the others just move the bar.
        if (DataIncluded(docQuery_) == 1) {
            std::uint32_t created = 0;
            // The stored creation date names a document without a usable name: never the clock,
            // or every export at another minute would write the document once more.
            QDateTime storedCreated;
            // A null date gives today's packed date and a message for that row. storedCreated
            // stays a default QDateTime for the file name.
            if (docQuery_.FieldByName(QStringLiteral("document_created")).IsNull()) {
                CurrentReporter().ShowMessage(QStringLiteral(
                    "Dokumentet har ikkje dato for oppretting (document_created). Dagens dato vil bli brukt."));
                created = PackDosDateTime(QDateTime::currentDateTime());
            } else if (auto moment = StoredCreated(docQuery_)) {
                storedCreated = *moment;
                created = PackDocumentDate(storedCreated);
            } else {
                // An unreadable creation date is repaired from `updated`; a read-only list refuses
                // the change, and that error ends the export.
                docQuery_.Edit();
                docQuery_.SetFieldValue(QStringLiteral("document_created"),
                                        docQuery_.FieldByName(QStringLiteral("updated")).AsVariant());
                docQuery_.Post();
                storedCreated = StoredCreated(docQuery_).value_or(QDateTime());
                created = PackDocumentDate(storedCreated);
            }

            const QString fileName = DocumentFileName(
                folder, id, docQuery_.FieldByName(QStringLiteral("document_name")).AsText(), storedCreated);
            // No time means no file exists, so the document is written as new.
            const std::optional<std::uint32_t> fileTime = FilePackedTime(fileName);
            bool write = false;
            if (!fileTime) {
                log_.Log(QStringLiteral("Lagrar ny fil: ") + fileName);
                write = true;
            } else if (!FileDateUnchanged(*fileTime, created)) {
                log_.Log(QStringLiteral("Oppdaterar fila ") + fileName);
                write = true;
            }
            if (write) {
                QString reason;
                if (SaveDocumentToDisc(id, fileName, reason)) {
                    // The file gets the packed creation date, so the next export finds
                    // FileDateUnchanged and leaves it alone.
                    SetFilePackedTime(fileName, created);
                    ++result_.changed;
                } else {
                    // A failed document is counted and logged, and the loop goes on with the next
                    // row.
                    ++result_.failed;
                    log_.Log(QStringLiteral("FEIL: Dokument ") + QString::number(id) +
                             QStringLiteral(" vart ikkje lagra: ") + reason);
                }
            }
        }
        docQuery_.Next();
        // Letting one event through after Next lets a stop click take effect at the next loop
        // test.
        CurrentReporter().ProcessOneEvent();
    }
    Finish();
}

void DocumentExport::Finish() {
    log_.Log(QStringLiteral("Fillagring ferdig."));
    display_.documentCaption = kStartDocumentsCaption;
    display_.barVisible = false;
    display_.statusLine = kIdleStatusLine;
    stopped_ = true;
    Changed(kButtonsChanged | kBarChanged | kStatusChanged);
}

bool DocumentExport::SaveDocumentToDisc(qint64 id, const QString& fileName, QString& reason) {
    blobQuery_.Close();
    // The table depends on the id and on the document layout that SetDocumentLayout set for the
    // database.
    const QString table = BlobTableFor(id, SeparateBlobTable(), NumberedBlobTables());
    blobQuery_.SetSQL(QStringLiteral("SELECT id, document_data FROM ") + table + QStringLiteral(" WHERE id=") +
                      QString::number(id));
    if (OpenTableQuery(blobQuery_, kDocumentTable) != 0 || !blobQuery_.IsOpen()) {
        reason = QStringLiteral("tabellen ") + table + QStringLiteral(" kunne ikkje opnast");
        return false;
    }
    bool written = false;
    // Errors from reading the field or writing the file become `reason`, so one document's failure
    // does not end the export.
    try {
        if (blobQuery_.IsEmpty()) {
            reason = QStringLiteral("ingen rad med id ") + QString::number(id) + QStringLiteral(" i ") + table;
        } else {
            WriteFileAtomically(fileName, blobQuery_.FieldByName(QStringLiteral("document_data")).AsBytes());
            written = true;
        }
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    }
    // The blob query is closed again on every path after it was opened.
    blobQuery_.Close();
    return written;
}

}  // namespace dumpvakt
