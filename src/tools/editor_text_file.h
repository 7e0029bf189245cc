// Loading and saving the editor's text files. Loading reads the whole file and lets a
// byte-order mark decide the encoding (UTF-8, UTF-16 little- or big-endian). A file without one
// is read as UTF-8 when it is valid UTF-8, as the program's own log and settings files are, and
// otherwise as Windows-1252, the single-byte code page of the files the editor was made for (such
// a file with Norwegian letters is never valid UTF-8).
// Saving writes every line followed by a line end in one of the encodings, replacing the file
// safely (temporary file, then rename). The editor saves a file in the encoding it was read in
// (a byte-order mark kept or left out as it was) and with its own line ends, so that showing
// and saving a file never changes its letters.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace dumpvakt {

enum class TextEncoding {
    Ansi,              // "ANSI": Windows-1252, no mark
    Ascii,             // "ASCII": 7-bit, other characters become '?'
    Unicode,           // "Unicode": UTF-16 little-endian with its mark
    BigEndianUnicode,  // "Big Endian Unicode": UTF-16 big-endian with its mark
    Utf8,              // "UTF-8": with its mark
    Utf8WithoutMark,   // UTF-8 without a mark, as a file without one was read; "UTF-8" in the list
};

// The names offered in the save dialog, in the order of TextEncoding (UTF-8 without a mark is
// offered as "UTF-8").
const QStringList& TextEncodingNames();
// The place of an encoding in TextEncodingNames.
int TextEncodingListIndex(TextEncoding encoding);
// The encoding chosen at `index` of the list; "UTF-8" keeps `current` when that is UTF-8 too, so
// a file read without a mark is saved without one.
TextEncoding TextEncodingFromList(int index, TextEncoding current);

// A file's text as the editor reads it, with what it takes to write the file back the same way.
struct EditorFileText {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Utf8WithoutMark;
    bool crlf = true;  // lines end in CR LF; false when the file ends its lines with LF alone
};

// The lines of a file's bytes: a line ends at CR LF, LF or CR; a line end at the very end does
// not start another line.
QStringList DecodeEditorText(const QByteArray& bytes);
// The lines together with the encoding that read them: the byte-order mark's, else UTF-8
// without a mark when the bytes are valid UTF-8, else ANSI (Windows-1252).
EditorFileText ReadEditorText(const QByteArray& bytes);
QByteArray EncodeEditorText(const QStringList& lines, TextEncoding encoding, bool crlf = true);

// The editor's current file name, one text for the whole program ("nyfil.txt" at start): what
// the editor loads, shows in its header and saves to on close.
QString& EditorCurrentFileName();
inline const QString kEditorStartFileName = QStringLiteral("nyfil.txt");

// Reads the file's lines; an empty list when it cannot be read.
QStringList LoadEditorFile(const QString& path);
// Reads the file; nothing when it cannot be read.
std::optional<EditorFileText> ReadEditorFile(const QString& path);
// Writes the lines. Throws FileError when the file cannot be written.
void SaveEditorFile(const QString& path, const QStringList& lines, TextEncoding encoding, bool crlf = true);

}  // namespace dumpvakt
