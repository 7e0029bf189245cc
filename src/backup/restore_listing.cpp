/*
 * Lists the table scripts found in a folder and holds the fixed list of table names shown before
 * any folder has been read. RestoreScriptTables strips a zstd or plain script ending from each
 * file name, then sorts the names and drops repeats. SuiteTableNames hands out one static list.
 */
#include "backup/restore_listing.h"

#include <QDir>

#include <algorithm>

#include "integrity/table_file.h"

namespace dumpvakt {

QStringList RestoreScriptTables(const QString& folder) {
    QStringList tables;
    // An empty folder text gives no tables; handed to QDir, it would read the working folder
    // instead.
    if (folder.isEmpty()) return tables;
    const QDir dir(folder);
    const QLatin1String plain(kPlainScriptExtension.data(), static_cast<qsizetype>(kPlainScriptExtension.size()));
    const QLatin1String zstd(kZstdScriptExtension.data(), static_cast<qsizetype>(kZstdScriptExtension.size()));
    // Hidden takes in dot-files as well. QDir::Files leaves out folders. NoSort is used because
    // the names are sorted below.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::NoSort)) {
        // The endings are matched case-sensitively. "x.sql.zst" and "x.sql" both give "x", and
        // unique below merges the two.
        if (name.endsWith(zstd, Qt::CaseSensitive))
            tables << name.chopped(zstd.size());
        else if (name.endsWith(plain, Qt::CaseSensitive))
            tables << name.chopped(plain.size());
    }
    // QString's < is the order of the names' characters, as the server sorts plain table names.
    std::sort(tables.begin(), tables.end());
    // std::unique only drops neighbouring repeats, so it depends on the sort just above.
    tables.erase(std::unique(tables.begin(), tables.end()), tables.end());
    return tables;
}

const QStringList& SuiteTableNames() {
    // A function-local static is built once, on the first call, and the returned reference stays
    // valid for the rest of the program.
    static const QStringList names = {
        QStringLiteral("accounts"),    QStringLiteral("asset"),         QStringLiteral("banner"),
        QStringLiteral("calendar"),    QStringLiteral("certificate"),   QStringLiteral("comments"),
        QStringLiteral("company"),     QStringLiteral("contact"),       QStringLiteral("deviations"),
        QStringLiteral("document"),    QStringLiteral("document_blob"), QStringLiteral("documentation"),
        QStringLiteral("entries"),     QStringLiteral("groups"),        QStringLiteral("invoice"),
        QStringLiteral("items"),       QStringLiteral("jobs"),          QStringLiteral("materials"),
        QStringLiteral("meeting"),     QStringLiteral("news"),          QStringLiteral("offer"),
        QStringLiteral("orders"),      QStringLiteral("package"),       QStringLiteral("pipelines"),
        QStringLiteral("po"),          QStringLiteral("product"),       QStringLiteral("productview"),
        QStringLiteral("project"),     QStringLiteral("subproject"),    QStringLiteral("team"),
        QStringLiteral("users"),       QStringLiteral("workpermit")};
    return names;
}

}  // namespace dumpvakt
