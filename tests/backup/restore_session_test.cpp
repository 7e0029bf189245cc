// The restore window's logic against the sandbox server: the script list of a backup folder, the
// restore run with its rejected statements, stop request and missing folder, the database switch
// and the restore of every database from its own folder, scripts checked before they run, and what
// closing the window stores.
#include "restore_fixture.h"
#include "silent_listener.h"

#include "backup/restore_listing.h"
#include "integrity/backup_manifest.h"
#include "integrity/sha256_sink.h"

#include <QFileInfo>

namespace dumpvakt::testing {
namespace {

// Checks who counts as a restore administrator: an address among the first four in
// AdministratorEmails, matched with case, or any user at all when the host is exactly "localhost".
TEST_F(RestoreTest, AdministratorByTheFirstFourAddressesOrALocalServer) {
    // Five addresses with uneven spacing after the commas; the fifth is listed but lies past the
    // first four.
    WriteSettingText(QStringLiteral("AdministratorEmails"),
                     QStringLiteral("en@firma.no, to@firma.no,tre@firma.no,fire@firma.no,fem@firma.no"));
    struct Case {
        const char* email;
        const char* host;
        bool admin;
    };
    for (const Case& c : {Case{"en@firma.no", "db.firma.no", true}, Case{"fire@firma.no", "db.firma.no", true},
                          Case{"fem@firma.no", "db.firma.no", false}, Case{"EN@firma.no", "db.firma.no", false},
                          Case{"", "localhost", true}, Case{"nina@firma.no", "localhost", true},
                          Case{"nina@firma.no", "LOCALHOST", false}, Case{"nina@firma.no", "127.0.0.1", false}})
        EXPECT_EQ(IsRestoreAdministrator(c.email, c.host), c.admin) << c.email << " @ " << c.host;

    // With the list emptied only the local-host rule is left, and a remote host admits nobody.
    WriteSettingText(QStringLiteral("AdministratorEmails"), QString());
    EXPECT_FALSE(IsRestoreAdministrator(QStringLiteral("en@firma.no"), QStringLiteral("db.firma.no")));
}

// Close stores the ticks as one mark string and stores the documents flag. The start folder is
// stored only for an administrator; this user is none, because there is no address list and no
// local host.
TEST_F(RestoreTest, ClosingStoresTheListsTicksAndOnlyAnAdministratorsFolders) {
    WriteSettingText(QStringLiteral("SQLBackupStartFolder"), QStringLiteral("/srv/backup/"));
    // Until a folder is read the list holds the suite's tables.
    ASSERT_EQ(session_.Display().tables, SuiteTableNames());
    session_.CheckAlButtonClick();  // the first is unticked: all ticked
    session_.Button3Click();        // all unticked
    session_.Button2Click();        // only document_blob
    // Read back below as BackupContinueBlob.
    session_.SetContinueWithDocuments(true);
    // A change that Close must drop for a non-administrator, so the stored "/srv/backup/" has to
    // survive.
    session_.SetStartFolder(QStringLiteral("/annan/mappe"));
    session_.Close();

    // The mark is 32 characters of '0', with a '1' only at document_blob's position in the suite's
    // list. If that position were 5, character 5 would be the only '1'.
    QString expected(32, u'0');
    expected[SuiteTableNames().indexOf("document_blob")] = u'1';
    EXPECT_EQ(ReadSettingText(QStringLiteral("SQLBackupTablesMark")), expected);
    EXPECT_TRUE(ReadSettingBool(QStringLiteral("BackupContinueBlob")));
    EXPECT_EQ(ReadSettingText(QStringLiteral("SQLBackupStartFolder")), QStringLiteral("/srv/backup/"));
}

// Round trip through the program's dump writer. Three tables are backed up, two are dropped and
// one is emptied. Only the two ticked scripts may run, and each must bring back the exact checksum
// taken before the drop.
TEST_F(RestoreTest, BringsTheTickedTablesBackFromTheirScripts) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "rst_round");
    MySqlConnection& c = db.connection();
    // Columns for text, decimal, binary and long text, so the dump's quoting and escaping of each
    // kind is exercised.
    c.Execute("CREATE TABLE kunde (id INT PRIMARY KEY, navn VARCHAR(80), belop DECIMAL(12,2), bilde BLOB, merknad TEXT)");
    // The rows carry an embedded quote, an ampersand, an escaped newline, a backslash, binary
    // bytes, NULLs, an empty string and an empty blob, and non-ASCII letters.
    c.Execute("INSERT INTO kunde VALUES (1, 'O''Neil & sønn', 10.50, x'00FF5C27', 'linje\\nto'), "
              "(2, 'Bakslash \\\\ her', NULL, NULL, NULL), (3, '', -1.00, x'', 'ÆØÅ')");
    c.Execute("CREATE TABLE ordre (id INT AUTO_INCREMENT PRIMARY KEY, kunde INT, tekst VARCHAR(200))");
    // seq_1_to_3000 is MariaDB's sequence table, so this inserts 3000 rows with kunde cycling
    // through 0, 1 and 2. That gives ordre a script of some size.
    c.Execute("INSERT INTO ordre (kunde, tekst) SELECT seq % 3, CONCAT('ordre ', seq) FROM seq_1_to_3000");
    c.Execute("CREATE TABLE notat (id INT)");
    c.Execute("INSERT INTO notat VALUES (1), (2)");
    // Folder creates the nested path and returns it with a trailing "/". The scripts are then
    // named folder + table + ".sql".
    const QString folder = Folder("kunde/Backup_SQL");
    BackUp(c, folder, {"kunde", "ordre", "notat"});
    // Checksums of the backed-up state, compared after the restore.
    const std::string kundeSum = Checksum(c, "kunde"), ordreSum = Checksum(c, "ordre");
    // kunde and ordre must come back entirely from their scripts.
    c.Execute("DROP TABLE kunde, ordre");
    // notat stays but is empty. Since it is left unticked, any row back in it would show that its
    // script ran anyway.
    c.Execute("DELETE FROM notat");

    WriteSettingText(QStringLiteral("SQLBackupFolder"), folder);
    // The connection opens only after the backup, on the same scratch database.
    ConnectShared(server, db.name());
    // Show reads the folder named in SQLBackupFolder. The list is the script tables in name order,
    // none ticked. The user is no administrator, since the header shows the non-local address
    // after "@".
    ASSERT_TRUE(session_.Show());
    EXPECT_FALSE(session_.RestoreAdminMode());
    EXPECT_EQ(session_.Display().tables, (QStringList{"kunde", "notat", "ordre"}));
    EXPECT_EQ(session_.Display().ticks, (QList<bool>{false, false, false}));
    EXPECT_EQ(session_.Display().headerText, QStringLiteral("Fjordkontor SQLRestore 11.46  @127.0.0.1"));
    EXPECT_EQ(session_.Display().restoreCaption, QStringLiteral("Hent inn database"));

    // Records each distinct caption-and-bar state seen by the change listener. A state equal to
    // the previous one is skipped, so repeated notices collapse into one entry.
    QStringList seen;  // the caption and bar as the window shows them during the run
    session_.SetChangeListener([&](unsigned) {
        const RestoreDisplay& d = session_.Display();
        const QString state = d.restoreCaption + (d.barVisible ? QStringLiteral(" bar %1/%2").arg(d.barPosition).arg(d.barMaximum) : QString());
        if (seen.isEmpty() || seen.last() != state) seen << state;
    });
    // Positions 0 and 2 of the sorted list are kunde and ordre, so notat at position 1 stays
    // unticked.
    session_.SetTicked(0, true);
    session_.SetTicked(2, true);
    // The "auto" argument makes Activate run the restore without asking anyone and then request
    // program exit.
    ProgramArguments() = {QStringLiteral("auto")};
    EXPECT_TRUE(session_.Activate());

    // A clean automatic run ends with exit code 0.
    EXPECT_TRUE(ProgramExitRequested());
    EXPECT_EQ(ProgramExitCode(), 0);
    EXPECT_EQ(Checksum(c, "kunde"), kundeSum);
    EXPECT_EQ(Checksum(c, "ordre"), ordreSum);
    EXPECT_EQ(Scalar(c, "SELECT COUNT(*) FROM notat"), "0");  // not ticked: not run
    // During the run the caption reads "Avbryt" and the bar counts against a maximum of 2, the
    // number of ticked scripts. At the end the caption is back to "Start" and the bar is hidden.
    EXPECT_EQ(seen, (QStringList{"Avbryt SQL-Restore bar 0/2", "Avbryt SQL-Restore bar 1/2", "Avbryt SQL-Restore bar 2/2",
                                 "Avbryt SQL-Restore bar 3/2", "Start SQL-Restore"}));
    EXPECT_EQ(session_.LastRun().restored, 2);
    // After the run finishes the session is in the stopped state, ready for a new press.
    EXPECT_TRUE(session_.RestoreStopped());
    EXPECT_TRUE(said_.questions.isEmpty()) << "the automatic run asks nobody";
    // The log has one start line naming the database and folder, one line per script run, and a
    // summary line with the counts of run, damaged and incomplete files and rejected statements.
    EXPECT_EQ(RestoreLog(), (QStringList{"Gjenoppretting: databasen " + QString::fromStdString(db.name()) + " frå mappa " + folder,
                                         "Gjenoppretting: " + folder + "kunde.sql køyrd",
                                         "Gjenoppretting: " + folder + "ordre.sql køyrd",
                                         "Gjenoppretting: databasen " + QString::fromStdString(db.name()) +
                                             " ferdig: 2 av 2 filer køyrde, 0 skadde, 0 ufullstendige, 0 setningar avvist"}));
    EXPECT_TRUE(said_.messages.isEmpty()) << said_.messages.join('\n').toStdString();
    EXPECT_TRUE(said_.errors.isEmpty()) << said_.errors.join('\n').toStdString();
}

// A statement the server rejects goes to the general error report. The rest of that file and the
// next file still run, and the automatic run ends with status 2.
TEST_F(RestoreTest, RejectedStatementIsReportedAndTheRunGoesOn) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "rst_fail");
    const QString folder = Folder("fail/Backup_SQL");
    // The third statement targets a table that does not exist. The statements before and after it
    // must both take effect.
    WriteText(folder + "a.sql",
              "CREATE TABLE a (id INT);\nINSERT INTO a VALUES (1);\nINSERT INTO finst_ikkje VALUES (2);\n"
              "INSERT INTO a VALUES (3);\n");
    // CRLF line ends and no ';' after the last statement; the runner must still split and run both
    // statements.
    WriteText(folder + "b.sql", "CREATE TABLE b (id INT);\r\nINSERT INTO b VALUES (7)");
    WriteSettingText(QStringLiteral("SQLBackupFolder"), folder);
    ConnectShared(server, db.name());
    ASSERT_TRUE(session_.Show());
    // Ticks every listed script.
    session_.CheckAlButtonClick();
    ProgramArguments() = {QStringLiteral("auto")};
    EXPECT_TRUE(session_.Activate());

    // Exactly one error for the one rejected statement; the later statements produce none.
    ASSERT_EQ(said_.errors.size(), 1);
    EXPECT_TRUE(said_.errors[0].contains(QStringLiteral("finst_ikkje"))) << said_.errors[0].toStdString();
    MySqlConnection& c = db.connection();
    // Id 2 is lost with its rejected statement, and ids 1 and 3 remain.
    EXPECT_EQ(Scalar(c, "SELECT GROUP_CONCAT(id ORDER BY id) FROM a"), "1,3");
    EXPECT_EQ(Scalar(c, "SELECT GROUP_CONCAT(id) FROM b"), "7");
    EXPECT_EQ(session_.LastRun().restored, 2);
    // Both files count as restored even though one statement in a.sql failed.
    EXPECT_EQ(session_.LastRun().failedStatements, 1);
    EXPECT_EQ(ProgramExitCode(), 2);  // the automatic run tells that a statement failed
    EXPECT_TRUE(said_.messages.isEmpty()) << said_.messages.join('\n').toStdString();
    // The file's log line counts the statements the server rejected.
    EXPECT_TRUE(RestoreLog().contains("Gjenoppretting: " + folder + "a.sql køyrd, 1 setning avvist av tenaren"))
        << RestoreLog().join('\n').toStdString();
    EXPECT_TRUE(RestoreLog().contains("Gjenoppretting: " + folder + "b.sql køyrd"));
}

// A second press during a run only asks it to stop. The table being restored is finished, and the
// tables after it are never touched.
TEST_F(RestoreTest, StopRequestEndsTheRunAfterTheCurrentTable) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "rst_stop");
    const QString folder = Folder("stop/Backup_SQL");
    for (const char* t : {"t1", "t2", "t3"})
        WriteText(folder + t + ".sql", QByteArray("CREATE TABLE ") + t + " (id INT);\nINSERT INTO " + t + " VALUES (1);\n");
    WriteSettingText(QStringLiteral("SQLBackupFolder"), folder);
    ConnectShared(server, db.name());
    ASSERT_TRUE(session_.Show());
    session_.CheckAlButtonClick();

    // Stays -1 if the handler never reached the second event.
    int barAtStop = -1;
    // The reporter counts the event before it calls the handler, so this fires on the second event
    // the run hands through. By then the bar stands at 1.
    said_.onEvent = [&] {
        if (said_.events != 2) return;
        barAtStop = session_.Display().barPosition;
        // The caption stays "Avbryt" because the stop takes effect only when the current table is
        // done.
        session_.RestoreDatabaseClick();  // the second press, handled inside the run
        EXPECT_EQ(session_.Display().restoreCaption, QStringLiteral("Avbryt SQL-Restore"));
    };
    // This press starts the run, and the handler above fires inside it.
    session_.RestoreDatabaseClick();

    // t2 was in progress when the stop came and is completed; t3 never ran.
    EXPECT_EQ(Tables(db.connection()), (QStringList{"t1", "t2"}));
    EXPECT_EQ(barAtStop, 1);
    EXPECT_EQ(session_.Display().barPosition, 1);  // not stepped for the stopped table
    EXPECT_TRUE(session_.LastRun().stopped);
    EXPECT_EQ(session_.LastRun().restored, 2);
    EXPECT_TRUE(session_.RestoreStopped());
    EXPECT_EQ(session_.Display().restoreCaption, QStringLiteral("Start SQL-Restore"));
    EXPECT_FALSE(session_.Display().barVisible);
}

// With no script folder set, a run first asks for one through the folder picker. A cancel, which
// is an empty answer from the empty queue, gives a message and runs nothing. A chosen folder is
// stored in SQLRestoreFolder and used at once.
TEST_F(RestoreTest, MissingFolderIsAskedForAndNothingRunsWithoutOne) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "rst_nofolder");
    const QString folder = Folder("valt");
    WriteText(folder + "users.sql", "CREATE TABLE users (id INT);\n");
    // The picker must open at this folder.
    WriteSettingText(QStringLiteral("SQLRestoreFolder"), QStringLiteral("/start/her/"));
    ConnectShared(server, db.name());
    ASSERT_TRUE(session_.Show());  // no script folder in the settings: the suite's tables stay
    ASSERT_EQ(session_.Display().tables, SuiteTableNames());
    // Ticks "users" by its position in the suite's list, because no folder has been read.
    const int users = SuiteTableNames().indexOf("users");
    session_.SetTicked(users, true);

    session_.RestoreDatabaseClick();  // the picker is cancelled
    // The message that a folder must be chosen.
    EXPECT_EQ(said_.messages, QStringList{"Mappe til SQL-filer må velges"});
    // The picker opened once, at the folder stored in SQLRestoreFolder.
    EXPECT_EQ(pickerStarts_, QStringList{"/start/her/"});
    EXPECT_FALSE(session_.LastRun().started);
    EXPECT_TRUE(session_.RestoreStopped());
    EXPECT_EQ(session_.Display().restoreCaption, QStringLiteral("Start SQL-Restore"));
    EXPECT_FALSE(session_.Display().barVisible);
    // The cancelled run created nothing.
    EXPECT_TRUE(Tables(db.connection()).isEmpty());

    // The next picker call returns this folder.
    pickerAnswers_ = {folder};
    session_.RestoreDatabaseClick();  // a folder is chosen: the run goes on with it
    // The second run adds one more message. Its text is not checked here.
    EXPECT_EQ(said_.messages.size(), 2);
    EXPECT_EQ(ReadSettingText(QStringLiteral("SQLRestoreFolder")), folder);
    EXPECT_EQ(session_.Display().restoreFolder, folder);
    EXPECT_EQ(session_.Display().tables, SuiteTableNames());  // the picker does not reload the list
    EXPECT_EQ(session_.Display().barMaximum, 31);
    // Only users, the one ticked table, is run from the chosen folder.
    EXPECT_EQ(Tables(db.connection()), QStringList{"users"});
}

// A listed script that is gone by its turn, with no manifest in the folder, makes the runner
// throw. The exception leaves the run state set, so the next press is taken as a stop request and
// only a press after that starts a new run.
TEST_F(RestoreTest, UnreadableScriptEndsTheRunAndTheNextPressOnlyStops) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "rst_unread");
    const QString folder = Folder("unread/Backup_SQL");
    WriteText(folder + "a.sql", "CREATE TABLE IF NOT EXISTS a (id INT);\n");
    WriteText(folder + "b.sql", "CREATE TABLE IF NOT EXISTS b (id INT);\n");
    WriteSettingText(QStringLiteral("SQLBackupFolder"), folder);
    ConnectShared(server, db.name());
    ASSERT_TRUE(session_.Show());
    session_.CheckAlButtonClick();
    // Removed after the list was read, so b is still listed and ticked.
    ASSERT_TRUE(QFile::remove(folder + "b.sql"));

    // The runner's error escapes the button handler.
    EXPECT_ANY_THROW(session_.RestoreDatabaseClick());
    EXPECT_EQ(Tables(db.connection()), QStringList{"a"});
    // The run ended by the runner's error is in the program log all the same.
    ASSERT_EQ(RestoreLog().size(), 4) << RestoreLog().join('\n').toStdString();
    // The third line is the error line for b.sql, starting with "FEIL:".
    EXPECT_TRUE(RestoreLog()[2].startsWith("FEIL: Gjenoppretting: " + folder + "b.sql stogga køyringa: "));
    EXPECT_TRUE(RestoreLog()[3].endsWith(" ferdig: 1 av 2 filer køyrde, 0 skadde, 0 ufullstendige, 0 setningar avvist (stogga av ein feil)"))
        << RestoreLog()[3].toStdString();
    // The exception skipped the reset, so the session still looks like a running restore.
    EXPECT_FALSE(session_.RestoreStopped());
    EXPECT_EQ(session_.Display().restoreCaption, QStringLiteral("Avbryt SQL-Restore"));
    EXPECT_TRUE(session_.Display().barVisible);

    // Putting the file back does not matter to the next press, which only clears the running
    // state.
    WriteText(folder + "b.sql", "CREATE TABLE IF NOT EXISTS b (id INT);\n");
    session_.RestoreDatabaseClick();  // only the stop request
    EXPECT_TRUE(session_.RestoreStopped());
    EXPECT_EQ(Tables(db.connection()), QStringList{"a"});
    // A fresh run. IF NOT EXISTS lets a.sql run again without an error.
    session_.RestoreDatabaseClick();  // a new run
    EXPECT_EQ(Tables(db.connection()), (QStringList{"a", "b"}));
    EXPECT_EQ(session_.Display().restoreCaption, QStringLiteral("Start SQL-Restore"));
}

// A script that its folder's manifest lists and that is gone by its turn is damaged ("Skadd fil"),
// not a file that cannot be read: the run goes on with the next script, and the automatic run
// ends with status 2.
TEST_F(RestoreTest, AListedScriptThatIsGoneIsDamagedAndTheRunGoesOn) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "rst_gone");
    const QString folder = Folder("gone/Backup_SQL");
    // Each entry holds the script's file name, its table, a zero, its size in bytes and its
    // SHA-256 digest, taken from the file as written.
    BackupManifest manifest;
    for (const char* t : {"a", "b"}) {
        const QString file = folder + t + ".sql";
        WriteText(file, QByteArray("CREATE TABLE ") + t + " (id INT);\n");
        manifest.entries.push_back({std::string(t) + ".sql", t, 0, std::uint64_t(QFileInfo(file).size()),
                                    Sha256Sink::OfFile(file.toStdString())});
    }
    // Written before Show, so the folder is read with its manifest present.
    manifest.WriteInto(folder.toStdString());
    WriteSettingText(QStringLiteral("SQLBackupFolder"), folder);
    ConnectShared(server, db.name());
    ASSERT_TRUE(session_.Show());
    session_.CheckAlButtonClick();
    // Removed after listing, so a.sql is still listed but missing when its turn comes.
    ASSERT_TRUE(QFile::remove(folder + "a.sql"));
    ProgramArguments() = {QStringLiteral("auto")};
    EXPECT_TRUE(session_.Activate());

    // The refusal names the file and the reason and points to the Historikk/ folder.
    EXPECT_EQ(said_.messages, QStringList{"Skadd fil: " + folder + "a.sql stemmer ikkje med manifestet (fila manglar). "
                                          "Fila er ikkje køyrd. Mappa Historikk/ kan ha ein eldre, heil kopi."});
    EXPECT_TRUE(RestoreLog().contains("FEIL: Gjenoppretting: " + folder + "a.sql ikkje køyrd, skadd: fila manglar"));
    EXPECT_EQ(Tables(db.connection()), QStringList{"b"});
    // The missing file counts as damaged and b.sql still runs, which gives exit status 2.
    EXPECT_EQ(session_.LastRun().damaged, 1);
    EXPECT_EQ(session_.LastRun().restored, 1);
    EXPECT_EQ(ProgramExitCode(), 2);
}

// Scripts that are cut short or empty are refused. A view that reads a later view fails once and
// is run again after that view, with no error reported.
TEST_F(RestoreTest, IncompleteScriptsAreNotRunAndViewsComeAfterTheirTables) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "rst_cut");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE kunde (id INT PRIMARY KEY, navn VARCHAR(20))");
    c.Execute("INSERT INTO kunde SELECT seq, CONCAT('kunde ', seq) FROM seq_1_to_2000");
    c.Execute("CREATE TABLE zt (id INT)");
    c.Execute("INSERT INTO zt VALUES (1), (2), (3)");
    c.Execute("CREATE VIEW v2 AS SELECT id FROM zt WHERE id > 1");
    c.Execute("CREATE VIEW v1 AS SELECT id FROM v2 WHERE id > 2");  // sorts before the view it reads
    const QString folder = Folder("cut/Backup_SQL");
    // Views are dumped to scripts just like tables.
    BackUp(c, folder, {"kunde", "v1", "v2", "zt"});
    QFile kunde(folder + "kunde.sql");
    ASSERT_TRUE(kunde.open(QIODevice::ReadWrite));
    const QByteArray full = kunde.readAll();
    // Finds the first ";\r\n" after the first "INSERT INTO" and keeps those three bytes. The file
    // then ends right after a complete statement, yet lacks the rest of the backup.
    ASSERT_TRUE(kunde.resize(full.indexOf(";\r\n", full.indexOf("INSERT INTO")) + 3));  // cut after a statement
    kunde.close();
    // An empty script counts as incomplete too.
    WriteText(folder + "tom.sql", "");
    // Three rows are left, so any run of the cut kunde script would change this count.
    c.Execute("DELETE FROM kunde WHERE id > 3");
    // The views and zt must come back from their own scripts.
    c.Execute("DROP VIEW v1, v2");
    c.Execute("DROP TABLE zt");

    WriteSettingText(QStringLiteral("SQLBackupFolder"), folder);
    ConnectShared(server, db.name());
    ASSERT_TRUE(session_.Show());
    session_.CheckAlButtonClick();
    ProgramArguments() = {QStringLiteral("auto")};
    EXPECT_TRUE(session_.Activate());

    // Both refusals in one message at the end of the run.
    EXPECT_EQ(said_.messages, QStringList{"Ufullstendig fil: " + folder + "kunde.sql er ikkje heil (dei siste linjene frå backupen manglar). "
                                          "Fila er ikkje køyrd. Mappa Historikk/ kan ha ein eldre, heil kopi.\n\n"
                                          "Ufullstendig fil: " + folder + "tom.sql er ikkje heil (fila er tom). "
                                          "Fila er ikkje køyrd. Mappa Historikk/ kan ha ein eldre, heil kopi."});
    // The view read before its view is logged once, with its last try.
    EXPECT_EQ(RestoreLog().filter(QStringLiteral("v1.sql")), QStringList{"Gjenoppretting: " + folder + "v1.sql køyrd"});
    // Five files are counted: kunde, tom, v1, v2 and zt. Three run and two are incomplete.
    EXPECT_EQ(RestoreLog().last(), "Gjenoppretting: databasen " + QString::fromStdString(db.name()) +
                                       " ferdig: 3 av 5 filer køyrde, 0 skadde, 2 ufullstendige, 0 setningar avvist");
    EXPECT_TRUE(said_.errors.isEmpty()) << said_.errors.join('\n').toStdString();  // v1's first try is not reported
    EXPECT_EQ(Scalar(c, "SELECT COUNT(*) FROM kunde"), "3");  // the cut file dropped nothing
    // zt holds 1, 2 and 3, v2 keeps ids above 1 (2 and 3), and v1 keeps ids above 2 from v2, which
    // leaves 3.
    EXPECT_EQ(Scalar(c, "SELECT GROUP_CONCAT(id) FROM v1"), "3");
    EXPECT_EQ(session_.LastRun().incomplete, 2);
    EXPECT_EQ(session_.LastRun().restored, 3);
    EXPECT_EQ(ProgramExitCode(), 2);
}

// A manifest that is there but damaged vouches for none of its folder's files: every one is
// refused, in one message that says what to do, and no live table is dropped.
TEST_F(RestoreTest, ADamagedManifestRefusesEveryFileInOneMessage) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "rst_badmanifest");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE a (id INT)");
    c.Execute("INSERT INTO a VALUES (42)");
    const QString folder = Folder("badmanifest/Backup_SQL");
    // Each script would drop its table, so running a.sql would remove the live table a.
    for (const char* t : {"a", "b"}) WriteText(folder + t + ".sql", QByteArray("DROP TABLE IF EXISTS ") + t + ";\n");
    const QString manifest = folder + QString::fromLatin1(kManifestFileName);
    // A manifest file that cannot be parsed.
    WriteText(manifest, "\x89PNG halvt skriven\n");
    WriteSettingText(QStringLiteral("SQLBackupFolder"), folder);
    ConnectShared(server, db.name());
    ASSERT_TRUE(session_.Show());
    session_.CheckAlButtonClick();
    // A run without "auto". The refusals still come in one message.
    session_.RestoreDatabaseClick();

    const auto refusal = [&](const char* t) {
        return "Skadd fil: " + folder + t + ".sql kan ikkje kontrollerast, for manifestet i mappa kan ikkje lesast (" + manifest +
               " er ikkje eit manifest). Fila er ikkje køyrd. Flytt manifestet bort om du vil køyre filene likevel.";
    };
    // The two refusals are joined by a blank line in a single message.
    EXPECT_EQ(said_.messages, QStringList{refusal("a") + "\n\n" + refusal("b")});
    // Neither script ran, so the live table a is still there.
    EXPECT_EQ(Tables(c), QStringList{"a"});
    EXPECT_EQ(session_.LastRun().damaged, 2);
    EXPECT_EQ(RestoreLog().last(), "Gjenoppretting: databasen " + QString::fromStdString(db.name()) +
                                       " ferdig: 0 av 2 filer køyrde, 2 skadde, 0 ufullstendige, 0 setningar avvist");
}

// A person's run asks first, naming what it replaces; "Nei" leaves the live tables as they are,
// "Ja" runs, and the program log holds the run. The live rows changed after the backup are what
// a wrong "Ja" would lose.
TEST_F(RestoreTest, APersonIsAskedBeforeTheTablesAreReplaced) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "rst_ask");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE kunde (id INT PRIMARY KEY, navn VARCHAR(40))");
    c.Execute("INSERT INTO kunde SELECT seq, CONCAT('kunde ', seq) FROM seq_1_to_50");
    c.Execute("CREATE TABLE ordre (id INT PRIMARY KEY)");
    c.Execute("INSERT INTO ordre SELECT seq FROM seq_1_to_20");
    const QString folder = Folder("ask/Backup_SQL");
    BackUp(c, folder, {"kunde", "ordre"});
    const std::string kundeBackedUp = Checksum(c, "kunde");
    // Changes made after the backup. These are what a restore would overwrite.
    c.Execute("UPDATE kunde SET navn = 'endra etter backupen' WHERE id < 10");
    c.Execute("INSERT INTO ordre VALUES (21)");
    const std::string kundeLive = Checksum(c, "kunde"), ordreLive = Checksum(c, "ordre");

    WriteSettingText(QStringLiteral("SQLBackupFolder"), folder);
    ConnectShared(server, db.name());
    ASSERT_TRUE(session_.Show());
    session_.CheckAlButtonClick();
    const QString database = QString::fromStdString(db.name()), host = QString::fromStdString(server.host);

    // The confirmation is declined. Nothing may start and nothing may be logged.
    said_.answer = false;
    session_.RestoreDatabaseClick();
    // The question gives the number of ticked tables, the database, the host and the folder.
    EXPECT_EQ(said_.questions, QStringList{"Nei|Dette erstattar 2 tabellar i databasen " + database + " på tenaren " + host +
                                           " med filene i mappa " + folder + ". Vil du halde fram?"});
    EXPECT_EQ(Checksum(c, "kunde"), kundeLive);
    EXPECT_EQ(Checksum(c, "ordre"), ordreLive);
    // Declining ends things before the run starts and before its first log line.
    EXPECT_FALSE(session_.LastRun().started);
    EXPECT_TRUE(session_.RestoreStopped());
    EXPECT_EQ(session_.Display().restoreCaption, QStringLiteral("Start SQL-Restore"));
    EXPECT_FALSE(session_.Display().barVisible);
    EXPECT_TRUE(RestoreLog().isEmpty()) << RestoreLog().join('\n').toStdString();

    said_.answer = true;
    // With ordre unticked the count drops to one, and the question uses the singular "tabell".
    session_.SetTicked(1, false);  // ordre stays live
    session_.RestoreDatabaseClick();
    EXPECT_EQ(said_.questions.last(), "Nei|Dette erstattar 1 tabell i databasen " + database + " på tenaren " + host +
                                          " med filene i mappa " + folder + ". Vil du halde fram?");
    // kunde is back to its backed-up state, and the later live edits are gone.
    EXPECT_EQ(Checksum(c, "kunde"), kundeBackedUp);
    EXPECT_EQ(Checksum(c, "ordre"), ordreLive);
    EXPECT_EQ(RestoreLog(), (QStringList{"Gjenoppretting: databasen " + database + " frå mappa " + folder,
                                         "Gjenoppretting: " + folder + "kunde.sql køyrd",
                                         "Gjenoppretting: databasen " + database +
                                             " ferdig: 1 av 1 fil køyrde, 0 skadde, 0 ufullstendige, 0 setningar avvist"}));
    EXPECT_TRUE(said_.messages.isEmpty()) << said_.messages.join('\n').toStdString();
}

// The program's connection takes its connect timeout from the settings: a server that accepts
// and never answers ends the connect instead of holding the program.
TEST_F(RestoreTest, ASilentServerEndsTheConnectAfterTheSettingsTimeout) {
    SilentListener silent;
    // The shortest whole timeout the setting takes, so the test ends quickly.
    WriteSettingInt(QStringLiteral("SQL_ConnectTimeout"), 1);
    // The listener accepts the connection and never answers.
    DbServer() = QStringLiteral("127.0.0.1:") + QString::number(silent.port());
    DbUser() = QStringLiteral("ingen");
    PrepareConnection();
    EXPECT_FALSE(ConnectDatabase());
    // A failed connect leaves the connection state at -1.
    EXPECT_EQ(ConnectionState(), -1);
}

// An administrator's database switch and the restore of every database: a user that sees only
// the test's two databases, so the server's other databases are never touched.
TEST_F(RestoreTest, AdministratorRestoresEveryDatabaseFromItsOwnFolder) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase first(server, "rsta");
    ScratchDatabase second(server, "rstb");
    // The restricted user is granted only the two scratch databases. Its list of databases
    // therefore holds exactly these two.
    RestrictedUser user(first.admin(), "rst", {first.name(), second.name()});

    MySqlConnection& c = first.connection();
    c.Execute("CREATE TABLE vare (id INT PRIMARY KEY, namn VARCHAR(40))");
    c.Execute("INSERT INTO vare VALUES (1, 'skrue'), (2, 'mutter')");
    c.Execute("CREATE TABLE vare_blob (id INT, innhald BLOB)");
    c.Execute("INSERT INTO vare_blob VALUES (1, x'0102')");
    const QString start = Folder("start");
    // No trailing slash. The display adds "/Backup_SQL/" and "/Backup_BLOB/" to this.
    const QString firstFolder = start + QString::fromStdString(first.name());
    // The first database's script folder gets its scripts and the document folder stays empty. The
    // second database gets no folders.
    BackUp(c, Folder("start/" + QString::fromStdString(first.name()) + "/Backup_SQL"), {"vare", "vare_blob"});
    Folder("start/" + QString::fromStdString(first.name()) + "/Backup_BLOB");
    const std::string vareSum = Checksum(c, "vare");
    c.Execute("DROP TABLE vare, vare_blob");

    // The logged-on address is second in this list, so the user is an administrator.
    WriteSettingText(QStringLiteral("AdministratorEmails"), QStringLiteral("sjef@firma.no,adm@firma.no"));
    WriteSettingText(QStringLiteral("SQLBackupStartFolder"), start);
    WriteSettingBool(QStringLiteral("SQLBackupNoBlobBackup"), true);
    // Lets the run create the second database's missing backup folders instead of asking through
    // the picker.
    WriteSettingBool(QStringLiteral("SQLBackupAutoCreateFolders"), true);
    LogonUser().Email = QStringLiteral("adm@firma.no");
    // The connection opens on the second database, yet Show switches an administrator to the first
    // database listed.
    ConnectShared(server, second.name(), user.name(), user.password());

    ASSERT_TRUE(session_.Show());  // an administrator starts in the server's first database
    ASSERT_TRUE(session_.RestoreAdminMode());
    EXPECT_EQ(session_.Display().databases,
              (QStringList{QString::fromStdString(first.name()), QString::fromStdString(second.name())}));
    EXPECT_EQ(session_.Display().databaseText, QString::fromStdString(first.name()));
    EXPECT_EQ(session_.Display().restoreFolder, firstFolder + "/Backup_SQL/");
    EXPECT_EQ(session_.Display().documentFolder, firstFolder + "/Backup_BLOB/");
    EXPECT_EQ(session_.Display().tables, (QStringList{"vare", "vare_blob"}));
    EXPECT_EQ(session_.Display().ticks, (QList<bool>{true, false}));
    EXPECT_TRUE(said_.messages.isEmpty()) << said_.messages.join('\n').toStdString();

    said_.answer = false;
    // Declined: no table is restored and the database shown stays the first.
    session_.RestoreAllClick();
    const QString allQuestion = "Nei|Dette erstattar tabellane i 2 databasar på tenaren " + QString::fromStdString(server.host) +
                                " med filene i backupmappene deira. Vil du halde fram?";
    EXPECT_EQ(said_.questions, QStringList{allQuestion});
    EXPECT_TRUE(Tables(c).isEmpty());
    EXPECT_EQ(session_.Display().databaseText, QString::fromStdString(first.name()));

    said_.answer = true;
    // Accepted: one question covers both databases. Each database runs from its own folder, and
    // the missing folder of the second is reported and then created.
    session_.RestoreAllClick();
    EXPECT_EQ(said_.questions, (QStringList{allQuestion, allQuestion}));  // once for all the databases
    const QString secondFolder = start + QString::fromStdString(second.name());
    EXPECT_EQ(said_.messages, QStringList{"Mappa med backup-filer " + secondFolder + " fins ikkje."});
    EXPECT_TRUE(QDir(secondFolder + "/Backup_SQL/").exists());  // created after the message
    EXPECT_TRUE(QDir(secondFolder + "/Backup_BLOB/").exists());
    EXPECT_TRUE(pickerStarts_.isEmpty());
    // Only vare was ticked, so vare_blob is not restored.
    EXPECT_EQ(Tables(c), QStringList{"vare"});
    EXPECT_EQ(Checksum(c, "vare"), vareSum);
    EXPECT_TRUE(Tables(second.connection()).isEmpty());
    // After the run the window shows the last database it restored.
    EXPECT_EQ(session_.Display().databaseText, QString::fromStdString(second.name()));

    session_.SetStartFolder(QStringLiteral("/srv/backup"));
    session_.SetNoBlobs(false);
    session_.Close();
    // An administrator's start folder is stored, with the trailing "/" added.
    EXPECT_EQ(ReadSettingText(QStringLiteral("SQLBackupStartFolder")), QStringLiteral("/srv/backup/"));
    EXPECT_FALSE(ReadSettingBool(QStringLiteral("SQLBackupNoBlobBackup")));
    // Closes the shared connection, which is logged on as the restricted user, before that user
    // and the scratch databases are dropped at the end of the scope.
    DisconnectDatabase();
}

}  // namespace
}  // namespace dumpvakt::testing
