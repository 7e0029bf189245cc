// How a stored document becomes a file in the document folder: its file name (the id, "_" and the
// cleaned document name), the blob table that holds its content, and its file date, which is the
// document's creation date in the MS-DOS packed form (local time, two-second steps). A file counts
// as unchanged when its packed time equals the document's or is exactly one hour (2048) later, as
// after a daylight-saving shift.
//
// A document name from the database becomes a file name only through the cleaning rule, and the
// result always stays inside the document folder: the separators are removed, and the id in front
// means the name can never be "." or "..".
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace dumpvakt {

// The name without ' " * / : < > ? \ | (and NUL). When nothing is left, the document is named
// from its own stored creation date and time `created`, so that its name is the same at every
// export: "FIL_" + dd_mmm_yyyy HH_mm with the Norwegian month abbreviation
// ("FIL_05_mai_2024 09_07"); "FIL" alone when it has none (`created` invalid); the id in front
// of the name keeps it apart from the other documents.
QString CleanDocumentName(const QString& name, const QDateTime& created);

// The longest file name the file systems take, in bytes.
inline constexpr int kMaxFileNameBytes = 255;

// folder + id + "_" + the cleaned name, shortened so that the file name and the temporary name it
// is written under stay within kMaxFileNameBytes: the name part before the extension is cut at a
// whole character (UTF-8), the id prefix and the extension stay.
QString DocumentFileName(const QString& folder, qint64 id, const QString& name, const QDateTime& created);
// `name` cut to at most `maxBytes` bytes of UTF-8 at a whole character, keeping its extension
// (the text from the last '.') when the extension is short enough to leave room for a stem.
QString ShortenFileName(const QString& name, int maxBytes);

// The table with the `document_data` of document `id`: "document" without separate blob tables;
// "document_blob" without numbered ones; otherwise "document_blob" below id 5000 and
// "document_blob_" + id / 5000 from there.
QString BlobTableFor(qint64 id, bool separateBlobTable, bool numberedBlobTables);

// The MS-DOS packed date and time of a local date and time: year - 1980 in bits 25-31, month in
// 21-24, day in 16-20, hour in 11-15, minute in 5-10, seconds / 2 in 0-4. 0 for a moment outside
// 1980 .. 2107 or an invalid one.
std::uint32_t PackDosDateTime(const QDateTime& moment);
// The local date and time of a packed value; invalid when the value is not a date.
QDateTime UnpackDosDateTime(std::uint32_t packed);

// The packed form of a document's date: a date before 1980 (or after 2107), which the packed form
// cannot hold, is taken as its first (last) moment, so the file gets a date that it keeps and a
// later export finds the file unchanged.
std::uint32_t PackDocumentDate(const QDateTime& moment);

// The one-hour rule: the file's packed time equals the document's or is exactly 2048 higher.
bool FileDateUnchanged(std::uint32_t filePacked, std::uint32_t documentPacked);

// The packed last-write time of a file; nothing when the file does not exist.
std::optional<std::uint32_t> FilePackedTime(const QString& path);
// Sets the file's last-write time to the packed moment; false when the value is not a date or the
// time cannot be set.
bool SetFilePackedTime(const QString& path, std::uint32_t packed);

}  // namespace dumpvakt
