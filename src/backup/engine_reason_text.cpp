/*
 * Maps the engine's English failure reasons to nynorsk text and, where the user can act, an advice
 * sentence. Translate tries a fixed sequence of anchored patterns, and the first one that matches
 * wins, so the specific forms come before the generic "cannot <verb> <what>: <message>" one.
 * Captured paths, names and system messages are copied into the text unchanged. A reason that
 * matches nothing is returned as it came, with no advice. EngineReasonText drops the advice and
 * EngineReasonWithAdvice appends it.
 */
#include "backup/engine_reason_text.h"

#include <QRegularExpression>

namespace dumpvakt {

namespace {

// Each advice starts with ". " so it can be appended straight after the translated text and close
// it as a sentence.
const QString kFileSystemAdvice = QStringLiteral(
    ". Sjå til at mappa finst, at programmet kan skrive i henne og at disken har plass, og ta backup på nytt.");
const QString kSameNameAdvice = QStringLiteral(
    ". Gje den eine tabellen eit anna namn, eller ta backup til ei mappe på eit filsystem som skil mellom store og "
    "små bokstavar.");
const QString kLongNameAdvice = QStringLiteral(". Gje tabellen eit kortare namn.");
const QString kChangedAdvice =
    QStringLiteral(". Noko anna skriv i backupmappa: sjå til at berre denne backupen skriv der, og ta backup på nytt.");

struct Translated {
    QString text;
    QString advice;  // from ". ", empty when there is nothing to do
};

// Engine reasons are UTF-8 (paths are shown as their bytes read as UTF-8, like the run log does).
QString Text(const std::string& reason) { return QString::fromUtf8(reason.c_str()); }

// "cannot <verb> <what>" with the system's message after it: the verbs the engine uses.
QString Verb(const QString& english) {
    // An empty result means the verb is not one of these, and the generic pattern then falls
    // through to the later patterns.
    if (english == u"open") return QStringLiteral("opne");
    if (english == u"create") return QStringLiteral("lage");
    if (english == u"read") return QStringLiteral("lese");
    if (english == u"write") return QStringLiteral("skrive");
    if (english == u"remove") return QStringLiteral("fjerne");
    if (english == u"replace") return QStringLiteral("byte ut");
    if (english == u"lock") return QStringLiteral("låse");
    return QString();
}

Translated Translate(const QString& reason) {
    // The patterns are function-local statics, compiled once on first use. DotMatchesEverything
    // lets the wrapped reason span lines; the inner reason goes through this same function, and
    // its advice is kept.
    static const QRegularExpression notKept(QStringLiteral("^the generation of this run was not kept: (.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    if (const auto m = notKept.match(reason); m.hasMatch()) {
        Translated inner = Translate(m.captured(1));
        inner.text = QStringLiteral("generasjonen frå denne køyringa er ikkje teken vare på: ") + inner.text;
        return inner;
    }
    static const QRegularExpression caseOnly(
        QStringLiteral("^the file name (.*) differs only in letter case from that of (.*), written earlier in this run$"));
    if (const auto m = caseOnly.match(reason); m.hasMatch())
        return {QStringLiteral("filnamnet ") + m.captured(1) +
                    QStringLiteral(" skil seg berre i store og små bokstavar frå filnamnet til ") + m.captured(2) +
                    QStringLiteral(", som denne køyringa skreiv tidlegare"),
                kSameNameAdvice};
    static const QRegularExpression tooLong(
        QStringLiteral("^the file name (.*) is too long for the file system \\((\\d+) bytes with the temporary name\\)$"));
    if (const auto m = tooLong.match(reason); m.hasMatch())
        return {QStringLiteral("filnamnet ") + m.captured(1) + QStringLiteral(" er for langt for filsystemet (") +
                    m.captured(2) + QStringLiteral(" byte med det mellombelse namnet)"),
                kLongNameAdvice};
    // These come before the generic pattern because "link" and "rename" are not in Verb's list and
    // their wording needs both paths.
    static const QRegularExpression linkTo(QStringLiteral("^cannot link (.*) to (.*): ([^:]*)$"));
    if (const auto m = linkTo.match(reason); m.hasMatch())
        return {QStringLiteral("kan ikkje lenkje ") + m.captured(1) + QStringLiteral(" til ") + m.captured(2) +
                    QStringLiteral(": ") + m.captured(3),
                kFileSystemAdvice};
    static const QRegularExpression renameTo(QStringLiteral("^cannot rename (.*) to (.*): ([^:]*)$"));
    if (const auto m = renameTo.match(reason); m.hasMatch())
        return {QStringLiteral("kan ikkje gje ") + m.captured(1) + QStringLiteral(" det nye namnet ") + m.captured(2) +
                    QStringLiteral(": ") + m.captured(3),
                kFileSystemAdvice};
    static const QRegularExpression nameGeneration(QStringLiteral("^cannot name the generation (.*): ([^:]*)$"));
    if (const auto m = nameGeneration.match(reason); m.hasMatch())
        return {QStringLiteral("kan ikkje gje generasjonen ") + m.captured(1) + QStringLiteral(" eit namn: ") +
                    m.captured(2),
                kFileSystemAdvice};
    static const QRegularExpression snapshotLost(
        QStringLiteral("^the snapshot of a connection reading (.*) was lost; the table is not written$"));
    if (const auto m = snapshotLost.match(reason); m.hasMatch())
        return {QStringLiteral("tilkoplinga som las ") + m.captured(1) +
                    QStringLiteral(" miste augneblinken ho las frå; tabellen er ikkje skriven"),
                QStringLiteral(". Ta backup på nytt.")};
    // The only reason compared as a whole string; it gets no advice.
    if (reason == u"no further connections can be opened")
        return {QStringLiteral("fleire tilkoplingar kan ikkje opnast"), {}};
    // Must precede the generic pattern: "cannot write the dump: disk full" would otherwise match
    // it with the verb "write" and read as a file named "the dump".
    static const QRegularExpression theDump(QStringLiteral("^cannot write the dump: (.*)$"));
    if (const auto m = theDump.match(reason); m.hasMatch())
        return {QStringLiteral("kan ikkje skrive backupfila: ") + m.captured(1), kFileSystemAdvice};
    // This form has no ": " and no system message, so the generic pattern would never match it.
    static const QRegularExpression optionFile(QStringLiteral("^cannot read the option file (.*)$"));
    if (const auto m = optionFile.match(reason); m.hasMatch())
        return {QStringLiteral("kan ikkje lese innstillingsfila ") + m.captured(1), kFileSystemAdvice};
    // The system's message is the part after the last ": " (a path may hold ": " itself).
    static const QRegularExpression cannot(QStringLiteral("^cannot (\\w+) (.*): ([^:]*)$"));
    // Worked case: "cannot open /a:b/c: Permission denied" gives the verb "open", the path
    // "/a:b/c" and the message "Permission denied", since the message part cannot contain ':'.
    if (const auto m = cannot.match(reason); m.hasMatch()) {
        const QString verb = Verb(m.captured(1));
        if (!verb.isEmpty())
            return {QStringLiteral("kan ikkje ") + verb + u' ' + m.captured(2) + QStringLiteral(": ") + m.captured(3),
                    kFileSystemAdvice};
    }
    // The optional second group decides whether the checksum note is added; the path is everything
    // before " has changed".
    static const QRegularExpression changed(QStringLiteral("^(.*) has changed since the run wrote it( \\(its checksum differs\\))?$"));
    if (const auto m = changed.match(reason); m.hasMatch())
        return {m.captured(1) + QStringLiteral(" er endra sidan køyringa skreiv henne") +
                    (m.captured(2).isEmpty() ? QString() : QStringLiteral(" (sjekksummen er ulik)")),
                kChangedAdvice};
    static const QRegularExpression noChecksum(
        QStringLiteral("^(.*) has no checksum in the manifest to check a copy against$"));
    if (const auto m = noChecksum.match(reason); m.hasMatch())
        return {m.captured(1) + QStringLiteral(" har ingen sjekksum i manifestet å kontrollere kopien mot"), kChangedAdvice};
    // Unknown reasons pass through in English with no advice.
    return {reason, {}};
}

}  // namespace

QString EngineReasonText(const std::string& reason) { return Translate(Text(reason)).text; }

// Text and advice are joined directly, because the advice supplies its own separator.
QString EngineReasonWithAdvice(const std::string& reason) {
    const Translated t = Translate(Text(reason));
    return t.text + t.advice;
}

}  // namespace dumpvakt
