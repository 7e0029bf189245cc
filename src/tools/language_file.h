// The language file of printouts: "language." + language code in the settings folder, plain
// text with one translation per line as key "=" value (the key runs up to the first "="; lines
// without "=" are skipped). Keys compare without regard to letter case.
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace dumpvakt {

// SettingsFolder() + "language." + code.
QString LanguageFilePath(const QString& languageCode);

// The value of the first line whose key equals `text` (both in upper case), or `text` itself
// when no line matches. Nothing when the file cannot be opened; the text-file functions have
// then shown their message.
std::optional<QString> LookUpInLanguageFile(const QString& path, const QString& text);

// Fetching a file from the download server (the program-update download installs it): the path
// on the server and the local file to write.
using LanguageFileFetcher = std::function<void(const QString& serverPath, const QString& localFile)>;
void SetLanguageFileFetcher(LanguageFileFetcher fetcher);

// "/ftp/textfiles/language." + code.
QString LanguageFileServerPath(const QString& languageCode);
// Fetches the language file of `languageCode` into the settings folder; false when no download
// is available.
bool FetchLanguageFile(const QString& languageCode);

}  // namespace dumpvakt
