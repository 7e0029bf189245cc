// Small text files that the program writes and reads line by line (the program log's clearing,
// the settings exchange's and the print preview's own files). Each function returns the
// system's error number of its operation, 0 for success; on an error the open, create and close
// functions show a message titled "FEIL" through the program's reporter (and still return the
// number). They never throw.
//
// Lines are written as UTF-8 ending in CR LF; reading accepts LF alone too, and a file that is
// not valid UTF-8 is read as Windows-1252, line by line.
#pragma once

#include <QByteArray>
#include <QString>

namespace dumpvakt {

// The handle of one open text file; closed when the handle goes.
class TextFile {
public:
    TextFile() = default;
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // The next line without its line end; false at the end of the file or on an error.
    bool ReadLine(QString& line);

private:
    friend int OpenTextForRead(TextFile&, const QString&);
    friend int OpenTextForAppend(TextFile&, const QString&);
    friend int CreateTextFile(TextFile&, const QString&);
    friend int CloseTextFile(TextFile&);
    friend int WriteTextLine(TextFile&, const QString&);
    int Open(const QString& fileName, int flags);
    int Close();

    int fd_ = -1;
    QByteArray buffer_;  // read ahead, not yet returned as lines
    bool endOfFile_ = false;
};

// Opens an existing file for reading from the start.
// Message: "Feil under åpning av F  (FEILNR.: N)".
int OpenTextForRead(TextFile& file, const QString& fileName);
// Opens an existing file for writing at its end. Message: "Feil under åpning av F  (N)".
int OpenTextForAppend(TextFile& file, const QString& fileName);
// Creates the file, or empties an existing one, for writing.
// Message: "Feil under oppretting av ny fil: F  (N)".
int CreateTextFile(TextFile& file, const QString& fileName);
// Closes the file. Message: "Feil under lukking av fil".
int CloseTextFile(TextFile& file);
// Writes the text and a line end; no message.
int WriteTextLine(TextFile& file, const QString& text);
// Appends one line to the file, creating it when missing; the result of the close, or of the
// open when that failed.
int AppendLineToFile(const QString& fileName, const QString& text);

}  // namespace dumpvakt
