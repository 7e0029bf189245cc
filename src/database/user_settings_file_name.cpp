/*
 * Builds the bare name of the per-user settings file from the logon method and the typed logon
 * fields. Server and e-mail logons pass their typed text through CleanTypedFileName. A card logon
 * uses a short hash of the card code, which needs no cleaning.
 */
#include "database/user_settings_file_name.h"

#include <QCryptographicHash>

namespace dumpvakt {

namespace {

// Sixteen hex digits are the first 8 bytes of the 32-byte SHA-256 digest.
constexpr int kCardDigits = 16;

}  // namespace

QString CleanTypedFileName(QString typed) {
    for (QChar& c : typed) {
        if (c == u'/' || c == u'\\' || c == QChar(u'\0')) c = u'_';
    }
    // Only the first character is replaced, so ".." becomes "_." and can no longer name a folder.
    if (typed.startsWith(u'.')) typed[0] = u'_';
    return typed;
}

QString UserSettingsFileName(int method, const LogonFields& fields) {
    QString typed;
    switch (method) {
    case kServerLogon:
        typed = fields.Server + u'_' + fields.Database + u'_' + fields.ServerUser;
        break;
    case kCardLogon: {
        const QByteArray digest =
            QCryptographicHash::hash(fields.CardCode.toUtf8(), QCryptographicHash::Sha256).toHex();
        // Returns early and skips the cleaning, because hex digits never contain "/", "\" or a
        // leading ".".
        return QStringLiteral("kort_") + QString::fromLatin1(digest.left(kCardDigits)) + QStringLiteral(".ini");
    }
    default:
        typed = fields.Email;
        break;
    }
    // An empty address must not give the hidden file ".ini".
    if (typed.isEmpty()) typed = u'_';
    return CleanTypedFileName(typed) + QStringLiteral(".ini");
}

}  // namespace dumpvakt
