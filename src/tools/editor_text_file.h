// Loading and saving the editor's text files. Loading reads the whole file and lets a
// byte-order mark decide the encoding (UTF-8, UTF-16 little- or big-endian). A file without one
// is read as UTF-8 when it is valid UTF-8, as the program's own log and settings files are, and
// otherwise as Windows-1252, the single-byte code page of the files the editor was made for (such
// a file with Norwegian letters is never valid UTF-8).
// Saving writes every line followed by CR LF in one of five encodings, replacing the file
// safely (temporary file, then rename).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace dumpvakt {

enum class TextEncoding {
    Ansi,              // "ANSI": Windows-1252, no mark
    Ascii,             // "ASCII": 7-bit, other characters become '?'
    Unicode,           // "Unicode": UTF-16 little-endian with its mark
    BigEndianUnicode,  // "Big Endian Unicode": UTF-16 big-endian with its mark
    Utf8,              // "UTF-8": with its mark
};

// The names offered in the save dialog, in the order of TextEncoding.
const QStringList& TextEncodingNames();

// The lines of a file's bytes: a line ends at CR LF, LF or CR; a line end at the very end does
// not start another line.
QStringList DecodeEditorText(const QByteArray& bytes);
QByteArray EncodeEditorText(const QStringList& lines, TextEncoding encoding);

// The editor's current file name, one text for the whole program ("nyfil.txt" at start): what
// the editor loads, shows in its header and saves to on close.
QString& EditorCurrentFileName();
inline const QString kEditorStartFileName = QStringLiteral("nyfil.txt");

// Reads the file's lines; an empty list when it cannot be read.
QStringList LoadEditorFile(const QString& path);
// Writes the lines. Throws FileError when the file cannot be written.
void SaveEditorFile(const QString& path, const QStringList& lines, TextEncoding encoding);

}  // namespace dumpvakt
