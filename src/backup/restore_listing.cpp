#include "backup/restore_listing.h"

#include <QDir>

#include <algorithm>

namespace dumpvakt {

QStringList RestoreScriptTables(const QString& folder) {
    QStringList tables;
    if (folder.isEmpty()) return tables;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::NoSort)) {
        if (name.endsWith(kZstdScriptExtension, Qt::CaseSensitive))
            tables << name.chopped(kZstdScriptExtension.size());
        else if (name.endsWith(kScriptExtension, Qt::CaseSensitive))
            tables << name.chopped(kScriptExtension.size());
    }
    // QString's < is the order of the names' characters, as the server sorts plain table names.
    std::sort(tables.begin(), tables.end());
    tables.erase(std::unique(tables.begin(), tables.end()), tables.end());
    return tables;
}

const QStringList& SuiteTableNames() {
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
