/*
 * Builds the texts a restore shows and logs, and keeps the record of one run. The file check gives
 * its reasons as English strings. ManifestMismatch, UnreadableManifest and MissingEnd turn the
 * known ones into the shown wording; a reason they do not know passes through as it is, except in
 * ManifestMismatch, which returns an empty text. RestoreRunReport writes a start line when it is
 * built and keeps one Entry per file through Record. Finish then writes one line per file, a
 * summary, and a single message of refusals. The destructor calls Finish when the run did not.
 */
#include "backup/restore_run_report.h"

#include "environment/program_log.h"
#include "environment/reporter.h"

#include <QRegularExpression>

#include <exception>

namespace dumpvakt {

namespace {

const QString kLogPrefix = QStringLiteral("Gjenoppretting: ");
const QString kNotRun = QStringLiteral(" Fila er ikkje køyrd.");
const QString kHistoryHint = QStringLiteral(" Mappa Historikk/ kan ha ein eldre, heil kopi.");

// The singular is used only for exactly 1, so zero takes the plural: Plural(0, "fil", "filer")
// gives "0 filer".
QString Plural(int count, const char* one, const char* many) {
    return QString::number(count) + u' ' + QString::fromUtf8(count == 1 ? one : many);
}

// The file check's reasons for a file that differs from its manifest, in the words shown to a
// person. Empty when the reason is not one of them (the manifest itself cannot be read).
QString ManifestMismatch(const std::string& reason) {
    if (reason == "checksum differs from the manifest") return QStringLiteral("sjekksummen er ulik");
    if (reason == "missing") return QStringLiteral("fila manglar");
    if (reason == "not a regular file") return QStringLiteral("det er inga vanleg fil");
    // The two numbers are copied as digits. "size 10 bytes, the manifest lists 12" puts 10 and 12
    // into the shown text. The static regex is compiled only once.
    static const QRegularExpression size(QStringLiteral("^size (\\d+) bytes, the manifest lists (\\d+)$"));
    if (const auto m = size.match(QString::fromStdString(reason)); m.hasMatch())
        return QStringLiteral("storleiken er %1 byte, manifestet seier %2").arg(m.captured(1), m.captured(2));
    // An empty result is how callers tell an unreadable manifest apart from a file that differs
    // from its manifest.
    return QString();
}

// Why a folder's manifest cannot be read, in the words shown to a person; an unknown reason as it is.
QString UnreadableManifest(const std::string& reason) {
    const QString text = QString::fromUtf8(reason.c_str());
    static const QRegularExpression notManifest(QStringLiteral("^(.*) is not a manifest$"));
    if (const auto m = notManifest.match(text); m.hasMatch()) return m.captured(1) + QStringLiteral(" er ikkje eit manifest");
    // The first group is greedy, so the text is split at the last ": ". "cannot read a: b: c"
    // gives "a: b" and "c".
    static const QRegularExpression cannotRead(QStringLiteral("^cannot read (.*): (.*)$"));
    if (const auto m = cannotRead.match(text); m.hasMatch())
        return QStringLiteral("kan ikkje lese ") + m.captured(1) + QStringLiteral(": ") + m.captured(2);
    return text;
}

// What an incomplete file lacks, in the words shown to a person; an unknown reason as it is.
QString MissingEnd(const std::string& reason) {
    if (reason == "the file is empty") return QStringLiteral("fila er tom");
    if (reason == "the dump writer's closing lines are missing") return QStringLiteral("dei siste linjene frå backupen manglar");
    if (reason == "the dump's last line \"-- Dump completed\" is missing")
        return QStringLiteral("den siste linja \"-- Dump completed\" manglar");
    return QString::fromUtf8(reason.c_str());
}

}  // namespace

QString RestoreTablesQuestion(int tables, const QString& database, const QString& server, const QString& folder) {
    return QStringLiteral("Dette erstattar ") + Plural(tables, "tabell", "tabellar") + QStringLiteral(" i databasen ") +
           database + QStringLiteral(" på tenaren ") + server + QStringLiteral(" med filene i mappa ") + folder +
           QStringLiteral(". Vil du halde fram?");
}

QString RestoreAllDatabasesQuestion(int databases, const QString& server) {
    return QStringLiteral("Dette erstattar tabellane i ") + Plural(databases, "database", "databasar") +
           QStringLiteral(" på tenaren ") + server +
           QStringLiteral(" med filene i backupmappene deira. Vil du halde fram?");
}

QString DamagedFileText(const QString& file, const std::string& reason) {
    const QString mismatch = ManifestMismatch(reason);
    // Any reason that is not a known mismatch gets the unreadable-manifest refusal. That refusal
    // tells the person to move the manifest away, rather than pointing to the history folder.
    if (mismatch.isEmpty())
        // Nothing can vouch for the folder's files without a readable manifest.
        return QStringLiteral("Skadd fil: ") + file + QStringLiteral(" kan ikkje kontrollerast, for manifestet i mappa kan ikkje lesast (") +
               UnreadableManifest(reason) + QStringLiteral(").") + kNotRun +
               QStringLiteral(" Flytt manifestet bort om du vil køyre filene likevel.");
    return QStringLiteral("Skadd fil: ") + file + QStringLiteral(" stemmer ikkje med manifestet (") + mismatch +
           QStringLiteral(").") + kNotRun + kHistoryHint;
}

QString IncompleteFileText(const QString& file, const std::string& reason) {
    return QStringLiteral("Ufullstendig fil: ") + file + QStringLiteral(" er ikkje heil (") + MissingEnd(reason) +
           QStringLiteral(").") + kNotRun + kHistoryHint;
}

QString UnreadableManifestText(const std::string& reason) { return UnreadableManifest(reason); }

QString FileCheckText(const BackupFileCheck& check) {
    switch (check.state) {
    case BackupFileState::Good:
        return QString();
    case BackupFileState::Incomplete:
        // An incomplete file's reason is wrapped in "ikkje heil (...)". A damaged file falls back
        // to the unreadable-manifest wording when it is not a mismatch. An unreadable file leaves
        // the switch and shows its raw reason.
        return QStringLiteral("ikkje heil (") + MissingEnd(check.reason) + u')';
    case BackupFileState::Damaged:
        if (const QString mismatch = ManifestMismatch(check.reason); !mismatch.isEmpty()) return mismatch;
        return UnreadableManifest(check.reason);
    case BackupFileState::Unreadable:
        break;
    }
    return QString::fromUtf8(check.reason.c_str());
}

RestoreRunReport::RestoreRunReport(const QString& database, const QString& folder)
    : database_(database), folder_(folder) {
    // The start line is written when the report is built, so a run that reaches no file still
    // leaves one.
    WriteLog(kLogPrefix + QStringLiteral("databasen ") + database_ + QStringLiteral(" frå mappa ") + folder_);
}

RestoreRunReport::~RestoreRunReport() {
    // Finish sets finished_, so a run that already finished is not logged a second time.
    if (finished_) return;
    // A destructor is noexcept by default, so an exception from logging or showing the message
    // would call std::terminate if it escaped.
    try {
        Finish(false);
    } catch (...) {
        // Leaving by an error already on its way: the report must not replace it.
    }
}

// A linear search by file name. Replacing an entry in place keeps the file's first position, so a
// view script that is tried again stays where it was first met.
void RestoreRunReport::Record(Entry entry) {
    for (Entry& known : entries_)
        if (known.file == entry.file) {
            known = std::move(entry);
            return;
        }
    entries_.push_back(std::move(entry));
}

void RestoreRunReport::Restored(const QString& file, int rejected) {
    // A restored file has no refusal text, so it never appears in the closing message.
    Record({file, Outcome::Restored, rejected, {}, {}});
}

void RestoreRunReport::Damaged(const QString& file, const std::string& reason) {
    const QString mismatch = ManifestMismatch(reason);
    // When the manifest cannot be read, the log detail says so before giving the reason; a
    // mismatch is logged as it is.
    Record({file, Outcome::Damaged, 0,
            mismatch.isEmpty() ? QStringLiteral("manifestet kan ikkje lesast: ") + UnreadableManifest(reason) : mismatch,
            DamagedFileText(file, reason)});
}

void RestoreRunReport::Incomplete(const QString& file, const std::string& reason) {
    Record({file, Outcome::Incomplete, 0, MissingEnd(reason), IncompleteFileText(file, reason)});
}

void RestoreRunReport::Failed(const QString& file, const std::string& error) {
    // A failed file has no refusal text: it is logged, but left out of the message.
    Record({file, Outcome::Failed, 0, QString::fromUtf8(error.c_str()), {}});
}

void RestoreRunReport::Finish(bool stopped) {
    if (finished_) return;
    finished_ = true;
    int restored = 0, damaged = 0, incomplete = 0, rejected = 0;
    bool failed = false;
    QStringList refusals;
    for (const Entry& e : entries_) {
        switch (e.outcome) {
        case Outcome::Restored:
            ++restored;
            // Rejected statements are summed only from restored files.
            rejected += e.rejected;
            WriteLog(kLogPrefix + e.file + QStringLiteral(" køyrd") +
                     (e.rejected ? QStringLiteral(", ") + Plural(e.rejected, "setning", "setningar") +
                                       QStringLiteral(" avvist av tenaren")
                                 : QString()));
            break;
        case Outcome::Damaged:
            ++damaged;
            WriteLog(QStringLiteral("FEIL: ") + kLogPrefix + e.file + QStringLiteral(" ikkje køyrd, skadd: ") + e.detail);
            break;
        case Outcome::Incomplete:
            ++incomplete;
            WriteLog(QStringLiteral("FEIL: ") + kLogPrefix + e.file + QStringLiteral(" ikkje køyrd, ufullstendig: ") + e.detail);
            break;
        case Outcome::Failed:
            failed = true;
            WriteLog(QStringLiteral("FEIL: ") + kLogPrefix + e.file + QStringLiteral(" stogga køyringa: ") + e.detail);
            break;
        }
        if (!e.refusal.isEmpty()) refusals << e.refusal;
    }
    // For example, 3 files with 2 restored and 1 damaged give "... 2 av 3 filer køyrde, 1 skadde,
    // 0 ufullstendige, 0 setningar avvist".
    QString summary = kLogPrefix + QStringLiteral("databasen ") + database_ + QStringLiteral(" ferdig: ") +
                      QString::number(restored) + QStringLiteral(" av ") + Plural(int(entries_.size()), "fil", "filer") +
                      QStringLiteral(" køyrde, ") + QString::number(damaged) + QStringLiteral(" skadde, ") +
                      QString::number(incomplete) + QStringLiteral(" ufullstendige, ") +
                      Plural(rejected, "setning", "setningar") + QStringLiteral(" avvist");
    // A failure takes precedence over a stop in the summary's closing note.
    if (failed)
        summary += QStringLiteral(" (stogga av ein feil)");
    else if (stopped)
        summary += QStringLiteral(" (avbroten)");
    WriteLog(summary);
    // All refusals of the run go into one message, separated by blank lines, shown only after
    // every log line is written.
    if (!refusals.isEmpty()) CurrentReporter().ShowMessage(refusals.join(QStringLiteral("\n\n")));
}

}  // namespace dumpvakt
