/*
 * Answers table-rights questions from a parameters text made of entries like "name=letters;", and
 * maps a table name to the rights name that governs it.
 */
#include "database/table_rights.h"

#include <QStringList>

namespace dumpvakt {

bool HasRightIn(const QString& parameters, const QString& name, QChar letter) {
    qsizetype start = 0;
    // Walks the text one ';'-separated entry at a time; the first entry whose trimmed name before
    // '=' equals the name exactly decides, and later duplicates are never looked at.
    while (start < parameters.size()) {
        const qsizetype end = parameters.indexOf(u';', start);
        const QStringView entry = end < 0 ? QStringView(parameters).mid(start)
                                          : QStringView(parameters).mid(start, end - start);
        const qsizetype equals = entry.indexOf(u'=');
        if (equals >= 0 && entry.left(equals).trimmed() == name) {
            if (end < 0) return false;  // no closing ";": no letters
            // The letters run from after "=" up to and including the ";".
            return QStringView(parameters).mid(start + equals + 1, end - start - equals).contains(letter);
        }
        if (end < 0) break;
        start = end + 1;
    }
    return false;
}

QString RightsNameForTable(const QString& table) {
    // Each step works on the result of the one before.
    QString name = table;
    if (name == u"comments") name = QStringLiteral("calendar");
    if (name == u"costcenters") name = QStringLiteral("accounts");
    if (name == u"cases") name = QStringLiteral("document");
    if (name == u"calc") name = QStringLiteral("offer");
    // Any name containing document_blob, such as document_blob3, shares the rights of document.
    if (name.contains(u"document_blob")) name = QStringLiteral("document");
    if (name == u"team") name = QStringLiteral("contact");
    if (name == u"netservice") name = QStringLiteral("asset");
    static const QStringList subprojectTables = {QStringLiteral("pipelines"), QStringLiteral("components"),
                                                 QStringLiteral("materials"), QStringLiteral("buttweld"),
                                                 QStringLiteral("socketweld")};
    // The five listed tables all share the rights of subproject.
    if (subprojectTables.contains(name)) name = QStringLiteral("subproject");
    return name;
}

}  // namespace dumpvakt
