// The engine's reasons reach the backup window's run log in nynorsk, with what to do and with the
// system's message as the system gives it: a history folder that cannot be made, two tables whose
// file names differ only in letter case, a manifest whose name another program took mid-run.
// The texts of an unknown reason (the server's own) pass as they are.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "backup/backup_session.h"
#include "backup/engine_reason_text.h"
#include "backup_fixture.h"
#include "integrity/backup_manifest.h"

namespace dumpvakt {
namespace {

using testing::ScratchDatabase;

TEST(EngineReasonText, EachKnownReasonInNynorskAndTheRestAsGiven) {
    const struct {
        std::string english;
        QString shown;
    } cases[] = {
        {"cannot open /b/Historikk/: Not a directory",
         "kan ikkje opne /b/Historikk/: Not a directory. Sjå til at mappa finst"},
        {"the generation of this run was not kept: cannot create /b/Historikk/.tmp-x: No space left on device",
         "generasjonen frå denne køyringa er ikkje teken vare på: kan ikkje lage /b/Historikk/.tmp-x: No space left "
         "on device. Sjå til"},
        {"cannot replace /b/a: b/backup.manifest: Is a directory",
         "kan ikkje byte ut /b/a: b/backup.manifest: Is a directory. "},
        {"cannot link /b/t.sql to /h/t.sql: Too many links", "kan ikkje lenkje /b/t.sql til /h/t.sql: Too many links."},
        {"the file name kunde.sql differs only in letter case from that of Kunde, written earlier in this run",
         "filnamnet kunde.sql skil seg berre i store og små bokstavar frå filnamnet til Kunde, som denne køyringa "
         "skreiv tidlegare. Gje den eine tabellen eit anna namn"},
        {"/b/t.sql has changed since the run wrote it (its checksum differs)",
         "/b/t.sql er endra sidan køyringa skreiv henne (sjekksummen er ulik). Noko anna skriv i backupmappa"},
        // The other form of a table's file that stays beside the new one.
        {"cannot remove /b/t.sql.zst: Read-only file system", "kan ikkje fjerne /b/t.sql.zst: Read-only file system. "},
        // The folder lock.
        {"cannot lock /b/: No locks available", "kan ikkje låse /b/: No locks available. Sjå til"},
        {"the file name t.sql is too long for the file system (255 bytes with the temporary name)",
         "filnamnet t.sql er for langt for filsystemet (255 byte med det mellombelse namnet). Gje tabellen eit "
         "kortare namn."},
        {"the snapshot of a connection reading t was lost; the table is not written",
         "tilkoplinga som las t miste augneblinken ho las frå; tabellen er ikkje skriven. Ta backup på nytt."},
        {"no further connections can be opened", "fleire tilkoplingar kan ikkje opnast"},
        {"Table 'x.t' doesn't exist", "Table 'x.t' doesn't exist"},
        {"cannot frobnicate /x: y", "cannot frobnicate /x: y"},
    };
    for (const auto& c : cases) {
        const QString shown = EngineReasonWithAdvice(c.english);
        EXPECT_TRUE(shown.startsWith(c.shown)) << c.english << "\n -> " << shown.toStdString();
    }
}

class EngineReasonSessionTest : public testing::BackupTest {
protected:
    BackupSession session_;
};

TEST_F(EngineReasonSessionTest, FileFaultsReachTheRunLogInNynorsk) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "bk_reason");
    // Two tables only a case-blind file system would mix up, and one more.
    for (const char* t : {"Kunde", "kunde", "ordre"})
        db.connection().Execute(std::string("CREATE TABLE `") + t + "` (id INT PRIMARY KEY)");
    testing::ConnectShared(server, db.name());
    const QString database = QString::fromStdString(db.name());
    const QString start = Folder("start");
    const QString scripts = Folder("start/" + database + "/Backup_SQL");
    WriteSettingText("SQLBackupStartFolder", start);
    WriteSettingText("SQLBackupTablesMark", "111");
    session_.LoadDatabase();
    session_.SetBackupFolder(scripts);
    // A file where the history folder should be.
    QFile blocker(start + database + "/Historikk");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Another program takes the manifest's name while the run writes its tables.
    said_.onEvent = [&] {
        QDir().mkpath(scripts + kManifestFileName + "/held");
    };
    session_.BackupDatabaseClick();
    said_.onEvent = nullptr;

    const QStringList log = FileTexts(RunLogFileName(start, database, QDate::currentDate()));
    const QString text = log.join('\n');
    for (const QString& expected : {
             QStringLiteral("skil seg berre i store og små bokstavar frå filnamnet til "),
             QStringLiteral("Gje den eine tabellen eit anna namn"),
             QStringLiteral("FEIL: Historikk: kan ikkje opne "),
             QStringLiteral("Not a directory. Sjå til at mappa finst"),
             QStringLiteral("FEIL: Manifestet vart ikkje skrive: kan ikkje byte ut "),
             QStringLiteral("Is a directory. Sjå til at mappa finst"),
         })
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // No English sentence of the engine is left in the run log.
    EXPECT_TRUE(log.filter(QRegularExpression("cannot |differs only|has changed")).isEmpty()) << text.toStdString();
    EXPECT_TRUE(session_.LastRun().historyFailed);
    EXPECT_GE(session_.LastRun().failed, 2);
}

}  // namespace
}  // namespace dumpvakt
