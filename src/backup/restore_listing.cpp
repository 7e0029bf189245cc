#include "backup/restore_listing.h"

#include <QDir>

#include <algorithm>

namespace dumpvakt {

QStringList RestoreScriptTables(const QString& folder) {
    QStringList tables;
    if (folder.isEmpty()) return tables;
    const QDir dir(folder);
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    // QString's < is the order of the names' characters, as the server sorts plain table names.
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        if (name.endsWith(kScriptExtension, Qt::CaseSensitive)) tables << name.chopped(kScriptExtension.size());
    }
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
