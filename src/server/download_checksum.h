// The check that a program fetched from the download server is the one the server publishes: its
// SHA-256 must equal the checksum in the file name + ".sha256" beside it on the server (the
// output of sha256sum, or the 64 hexadecimal digits alone). A program that fails the check, or
// whose checksum cannot be had, is never started.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace dumpvakt {

enum class ChecksumCheck {
    Matches,
    Differs,   // the file is not the one published (or cannot be read)
    Missing,   // the checksum file could not be fetched or holds no checksum
};

// The SHA-256 of a file's bytes in lower-case hexadecimal; nothing when it cannot be read.
std::optional<QByteArray> FileSha256(const QString& path);

// The checksum at the start of a checksum file's text, in lower case; nothing unless the text
// begins with 64 hexadecimal digits followed by the end, a blank or a line end.
std::optional<QByteArray> ParseChecksumText(const QByteArray& text);

// Fetches `address` + ".sha256" and compares it with the SHA-256 of `localFile`.
ChecksumCheck CheckPublishedChecksum(const QString& localFile, const QString& address);

// The messages for a program that is not started.
QString ChecksumDiffersText(const QString& localFile, const QString& address);
QString ChecksumMissingText(const QString& localFile, const QString& address);

}  // namespace dumpvakt
