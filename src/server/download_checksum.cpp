/*
 * Checks a downloaded program against the SHA-256 published beside it on the download server.
 * CheckPublishedChecksum fetches a small checksum file, and ParseChecksumText takes the leading
 * digest from it. FileSha256 hashes the local file so the two lower-case hexadecimal strings can
 * be compared. The two text functions build the messages shown when the program is not started.
 */
#include "server/download_checksum.h"

#include "environment/program_log.h"
#include "server/download_server.h"
#include "server/http_client.h"

#include <QCryptographicHash>
#include <QFile>

namespace dumpvakt {

namespace {

// A SHA-256 digest is 32 bytes, written as 64 hexadecimal digits.
constexpr int kHexDigits = 64;
// A checksum file is one line; anything much longer is not one.
constexpr qint64 kChecksumFileLimit = 4096;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::optional<QByteArray> FileSha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return std::nullopt;
    // toHex gives lower case, the same case ParseChecksumText produces.
    return hash.result().toHex();
}

std::optional<QByteArray> ParseChecksumText(const QByteArray& text) {
    if (text.size() < kHexDigits) return std::nullopt;
    for (int i = 0; i < kHexDigits; ++i)
        if (!IsHexDigit(text.at(i))) return std::nullopt;
    // A 65th hexadecimal digit, or any other character that is not a blank or a line end, rejects
    // the whole text.
    if (text.size() > kHexDigits) {
        const char after = text.at(kHexDigits);
        if (after != ' ' && after != '\t' && after != '\r' && after != '\n') return std::nullopt;
    }
    // The digest is lowered so that a published upper-case digest still matches.
    return text.left(kHexDigits).toLower();
}

ChecksumCheck CheckPublishedChecksum(const QString& localFile, const QString& address) {
    // Only blanks in the address are escaped; every other character goes through unchanged.
    const QString checksumAddress = WithBlanksEscaped(address) + kChecksumSuffix;
    std::optional<QByteArray> published;
    try {
        HttpClient client;
        // Only DownloadError is caught. A failed fetch leaves published empty, which gives Missing
        // rather than Differs.
        published = ParseChecksumText(client.GetSmall(checksumAddress, kChecksumFileLimit));
    } catch (const DownloadError& e) {
        WriteLog(QStringLiteral("FEIL: nedlasting av ") + checksumAddress + QStringLiteral(": ") +
                 QString::fromStdString(e.what()));
    }
    if (!published) return ChecksumCheck::Missing;
    const std::optional<QByteArray> actual = FileSha256(localFile);
    // A local file that cannot be read counts as Differs, not as Missing.
    return actual && *actual == *published ? ChecksumCheck::Matches : ChecksumCheck::Differs;
}

QString ChecksumDiffersText(const QString& localFile, const QString& address) {
    return QStringLiteral("Kontrollsummen (SHA-256) til ") + localFile + QStringLiteral(" stemmer ikkje med ") +
           address + kChecksumSuffix + QStringLiteral(". Programmet blir ikkje starta.");
}

QString ChecksumMissingText(const QString& localFile, const QString& address) {
    return QStringLiteral("Fann ikkje kontrollsummen ") + address + kChecksumSuffix + QStringLiteral(" for ") +
           localFile + QStringLiteral(". Programmet blir ikkje starta.");
}

}  // namespace dumpvakt
