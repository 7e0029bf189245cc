/*
 * Derives a stored document's file name, blob table and packed file date, and reads and sets a
 * file's modification time in that packed form. DocumentFileName cleans the name, then shortens it
 * to the bytes left after the id prefix and the temporary suffix. A document's date goes through
 * PackDocumentDate and is compared with FilePackedTime's value by FileDateUnchanged.
 * SetFilePackedTime unpacks a packed date again to set a file's modification time.
 */
#include "backup/document_files.h"

#include "environment/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>

#include <cerrno>

namespace dumpvakt {

namespace {

// Indexed by month - 1; QDate months run 1 to 12, so a valid date never leaves the table.
const char* const kMonthAbbreviations[] = {"jan", "feb", "mar", "apr", "mai", "jun",
                                           "jul", "aug", "sep", "okt", "nov", "des"};

// True for each character dropped from a document name; removing '/' and '\\' keeps the name a
// single path component.
bool RemovedFromName(QChar c) {
    switch (c.unicode()) {
    case u'\'':
    case u'"':
    case u'*':
    case u'/':
    case u':':
    case u'<':
    case u'>':
    case u'?':
    case u'\\':
    case u'|':
    case u'\0':
        return true;
    default:
        return false;
    }
}

}  // namespace

QString CleanDocumentName(const QString& name, const QDateTime& created) {
    QString cleaned;
    cleaned.reserve(name.size());
    for (QChar c : name)
        if (!RemovedFromName(c)) cleaned += c;
    if (!cleaned.isEmpty()) return cleaned;
    if (!created.isValid()) return QStringLiteral("FIL");
    const QDate day = created.date();
    const QTime time = created.time();
    return QStringLiteral("FIL_%1_%2_%3 %4_%5")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(kMonthAbbreviations[day.month() - 1]))
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString ShortenFileName(const QString& name, int maxBytes) {
    if (name.toUtf8().size() <= maxBytes) return name;
    QString extension;
    // dot > 0 leaves out a leading dot, so ".profile" is cut as one whole stem rather than as an
    // empty stem with an extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) {
        extension = name.mid(dot);
        // An "extension" that would leave no room for the name itself is part of the name.
        if (extension.toUtf8().size() > maxBytes / 2) extension.clear();
    }
    // Worked case: "report.pdf" with maxBytes 8 keeps ".pdf" (4 bytes, not above 8 / 2), leaves a
    // budget of 4 and returns "repo.pdf".
    const QString stem = extension.isEmpty() ? name : name.left(dot);
    int budget = maxBytes - int(extension.toUtf8().size());
    QString kept;
    for (qsizetype i = 0; i < stem.size();) {
        // One character: a surrogate pair stays whole.
        const qsizetype length = stem[i].isHighSurrogate() && i + 1 < stem.size() ? 2 : 1;
        const int bytes = int(QStringView(stem).sliced(i, length).toUtf8().size());
        if (bytes > budget) break;
        budget -= bytes;
        kept += QStringView(stem).sliced(i, length);
        i += length;
    }
    return kept + extension;
}

QString DocumentFileName(const QString& folder, qint64 id, const QString& name, const QDateTime& created) {
    const QString prefix = QString::number(id) + u'_';
    // The prefix holds only digits and '_', so its character count equals its byte count; the room
    // also keeps space for the temporary suffix.
    const int room = kMaxFileNameBytes - kAtomicTemporarySuffixBytes - int(prefix.size());
    return folder + prefix + ShortenFileName(CleanDocumentName(name, created), room);
}

QString BlobTableFor(qint64 id, bool separateBlobTable, bool numberedBlobTables) {
    if (!separateBlobTable) return QStringLiteral("document");
    // With numbered tables each table holds 5000 ids: id 4999 maps to "document_blob", 5000 to
    // "document_blob_1", 12345 to "document_blob_2".
    if (!numberedBlobTables || id < 5000) return QStringLiteral("document_blob");
    return QStringLiteral("document_blob_") + QString::number(id / 5000);
}

std::uint32_t PackDosDateTime(const QDateTime& moment) {
    if (!moment.isValid()) return 0;
    const QDateTime local = moment.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // Worked value: 5 May 2024 09:07:31 packs year 44, month 5, day 5, hour 9, minute 7 and 15 (31
    // / 2), so the odd second is lost.
    if (d.year() < 1980 || d.year() > 2107) return 0;
    return (std::uint32_t(d.year() - 1980) << 25) | (std::uint32_t(d.month()) << 21) |
           (std::uint32_t(d.day()) << 16) | (std::uint32_t(t.hour()) << 11) | (std::uint32_t(t.minute()) << 5) |
           std::uint32_t(t.second() / 2);
}

QDateTime UnpackDosDateTime(std::uint32_t packed) {
    const QDate d(int(packed >> 25) + 1980, int((packed >> 21) & 0xF), int((packed >> 16) & 0x1F));
    const QTime t(int((packed >> 11) & 0x1F), int((packed >> 5) & 0x3F), int(packed & 0x1F) * 2);
    // Month 0, day 0 or a seconds field above 29 gives an invalid date or time, which is how a
    // packed 0 comes back invalid.
    if (!d.isValid() || !t.isValid()) return {};
    return QDateTime(d, t);
}

std::uint32_t PackDocumentDate(const QDateTime& moment) {
    if (!moment.isValid()) return 0;
    const QDateTime local = moment.toLocalTime();
    // Clamping keeps the result non-zero for any valid date, since 0 would unpack as invalid and
    // SetFilePackedTime would then set nothing.
    if (local.date().year() < 1980) return PackDosDateTime(QDateTime(QDate(1980, 1, 1), QTime(0, 0)));
    if (local.date().year() > 2107) return PackDosDateTime(QDateTime(QDate(2107, 12, 31), QTime(23, 59, 58)));
    return PackDosDateTime(local);
}

bool FileDateUnchanged(std::uint32_t filePacked, std::uint32_t documentPacked) {
    // 2048 is one step in the hour field (bit 11), so a file that reads one hour later in local
    // time still counts as unchanged.
    return filePacked == documentPacked || filePacked == documentPacked + 2048;
}

std::optional<std::uint32_t> FilePackedTime(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return PackDosDateTime(QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec));
}

bool SetFilePackedTime(const QString& path, std::uint32_t packed) {
    const QDateTime moment = UnpackDosDateTime(packed);
    if (!moment.isValid()) return false;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays
    times[1].tv_sec = moment.toSecsSinceEpoch();
    times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

}  // namespace dumpvakt
