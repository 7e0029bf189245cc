/*
 * Builds the local and server paths of a language file and looks up translations in a local file
 * line by line. It fetches a file through the fetcher installed with SetLanguageFileFetcher.
 */
#include "tools/language_file.h"

#include "environment/settings.h"
#include "environment/text_file.h"

namespace dumpvakt {

QString LanguageFilePath(const QString& languageCode) {
    return SettingsFolder() + QStringLiteral("language.") + languageCode;
}

namespace {

LanguageFileFetcher& Fetcher() {
    static LanguageFileFetcher fetcher;
    return fetcher;
}

}  // namespace

void SetLanguageFileFetcher(LanguageFileFetcher fetcher) { Fetcher() = std::move(fetcher); }

QString LanguageFileServerPath(const QString& languageCode) {
    return QStringLiteral("/ftp/textfiles/language.") + languageCode;
}

bool FetchLanguageFile(const QString& languageCode) {
    if (!Fetcher()) return false;
    // Returns true once the fetcher has been called. The fetcher reports nothing back, so the
    // result does not say whether the file arrived.
    Fetcher()(LanguageFileServerPath(languageCode), LanguageFilePath(languageCode));
    return true;
}

std::optional<QString> LookUpInLanguageFile(const QString& path, const QString& text) {
    TextFile file;
    if (OpenTextForRead(file, path) != 0) return std::nullopt;
    const QString wanted = text.toUpper();
    QString line;
    while (file.ReadLine(line)) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) continue;
        // first(equals) is the key before the first "=". The value keeps everything after it,
        // including any further "=" and blanks. Example: the line "Side=Page" looked up with
        // "side" gives "Page".
        if (line.first(equals).toUpper() == wanted) return line.mid(equals + 1);
    }
    return text;
}

}  // namespace dumpvakt
