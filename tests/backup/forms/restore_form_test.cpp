// The restore window as a person uses it, under the offscreen platform against the sandbox
// server: what it shows, the list buttons, a restore started and stopped with the button, the
// folder picker behind the label, and an administrator's panel. DUMPVAKT_SCREENSHOT_DIR, when
// set, receives a picture of the window.
#include "backup/forms/restore_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

#include "../restore_fixture.h"
#include "integrity/backup_manifest.h"
#include "integrity/sha256_sink.h"
#include "environment/reporter.h"
#include "compression/zstd_script_source.h"
#include "ui/default_frame_settings.h"
#include "ui/image_button.h"
#include "ui/qt_reporter.h"
#include "ui/yes_no_prompt.h"
#include "window_layout_check.h"
#include "window_test_fixture.h"

namespace dumpvakt {
namespace {

using testing::ScratchDatabase;

// Fixture for the restore window tests. Each test gets the fresh settings file and temporary
// folders of testing::WindowTest, plus helpers to write scripts, read the list and take
// screenshots.
class RestoreFormTest : public testing::WindowTest {
protected:
    // A script that brings table `name` back with one row.
    static void WriteScript(const QString& folder, const QString& name) {
        const QByteArray t = name.toUtf8();
        // The folder must already end in "/", as Folder() returns it. A run of the script drops
        // the table first, so an existing table is replaced rather than added to.
        testing::WriteText(folder + name + ".sql",
                           "DROP TABLE IF EXISTS " + t + ";\nCREATE TABLE " + t + " (id INT);\nINSERT INTO " + t + " VALUES (1);\n");
    }
    // Returns the row texts in list order, so a test can compare the listing with a QStringList.
    static QStringList Items(const QListWidget* list) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
        return items;
    }
    // Does nothing unless DUMPVAKT_SCREENSHOT_DIR is set. Otherwise it saves the window's grab
    // under `name`, whose extension picks the image format.
    static void Screenshot(QWidget* window, const char* name) {
        const QString folder = qEnvironmentVariable("DUMPVAKT_SCREENSHOT_DIR");
        if (!folder.isEmpty()) window->grab().save(folder + u'/' + QLatin1String(name));
    }
};

// Checks the captions, the three tick buttons, a run cancelled by a second press, a run of the
// ticked tables and the ticks saved on close.
TEST_F(RestoreFormTest, ShowsTheScriptsAndItsButtonsDriveTheRestore) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "form_restore");
    const QString scripts = Folder("kunde/Backup_SQL");
    for (const char* t : {"orders", "users", "vare"}) WriteScript(scripts, t);
    // Neither of these files may be listed. The expected list below holds only the three
    // lower-case ".sql" scripts, so "ORDERS.SQL" is not listed beside "orders.sql".
    testing::WriteText(scripts + "notes.txt", "ikkje eit skript");
    testing::WriteText(scripts + "ORDERS.SQL", "SELECT 1;");
    WriteSettingText("SQLBackupFolder", scripts);
    WriteSettingText("AutoDocument_BLOB_LocalFolder", Folder("kunde/Backup_BLOB"));
    testing::ConnectShared(server, db.name());

    TSQLRestoreForm window;
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.HeaderLabel->text(), "Fjordkontor SQLRestore 11.46  @" + QString::fromStdString(server.host));
    EXPECT_TRUE(window.CloseImage->isVisible());
    EXPECT_EQ(window.Label1->text(), QStringLiteral("Database:"));
    EXPECT_EQ(window.eDatabase->currentText(), QString::fromStdString(db.name()));
    EXPECT_EQ(window.RestoreDatabase->text(), QStringLiteral("Hent inn database"));
    EXPECT_EQ(window.RestoreFolderLabel->text(), QStringLiteral("Mappe med backup-filter:"));
    EXPECT_EQ(window.eRestore->text(), scripts);
    EXPECT_EQ(window.Label2->text(), QStringLiteral("Mappe med dokument frå document_blob*:"));
    EXPECT_EQ(window.idRestore->text(), Folder("kunde/Backup_BLOB"));
    EXPECT_EQ(window.bContinue->text(), QStringLiteral("Hent dokument etter backup er er ferdig"));
    EXPECT_EQ(window.Button4->text(), QStringLiteral("Start innhenting av dokument"));
    // No AdministratorEmails setting matches the logon user here, so the panel stays hidden. The
    // last test shows the opposite case.
    EXPECT_FALSE(window.AdmPanel->isVisible());
    EXPECT_EQ(window.StartFolderLabel->text(), QStringLiteral("Startmappe:"));
    EXPECT_EQ(window.RestoreAll->text(), QStringLiteral("Hent inn alle databasane"));
    EXPECT_EQ(window.NoBlobs->text(), QStringLiteral("Ikkje ta inn _blob-tabellar"));
    EXPECT_EQ(window.L1->text(), QStringLiteral("..."));
    EXPECT_FALSE(window.Bar->isVisible());
    EXPECT_EQ(Items(window.RestoreTables), (QStringList{"orders", "users", "vare"}));
    // With no SQLBackupTablesMark saved yet, every table starts unticked.
    EXPECT_EQ(testing::Ticks(window.RestoreTables), (QList<bool>{false, false, false}));

    window.CheckAlButton->click();
    EXPECT_EQ(testing::Ticks(window.RestoreTables), (QList<bool>{true, true, true}));
    window.Button2->click();
    EXPECT_EQ(testing::Ticks(window.RestoreTables), (QList<bool>{false, false, false}));
    window.Button3->click();
    EXPECT_EQ(testing::Ticks(window.RestoreTables), (QList<bool>{true, true, true}));

    // A second press, waiting in the event queue, is seen after the first table.
    QStringList during;
    // This zero-delay timer fires inside the event processing of the running restore, after the
    // first script. It records the state mid-run and presses the button again, which cancels the
    // rest.
    QTimer::singleShot(0, &window, [&] {
        during << window.RestoreDatabase->text() << (window.Bar->isVisible() ? "bar" : "no bar");
        window.RestoreDatabase->click();
    });
    // The click returns only when the restore has ended. It restores just "orders" because the
    // second press lands between the first and second script.
    window.RestoreDatabase->click();
    EXPECT_EQ(during, (QStringList{"Avbryt SQL-Restore", "bar"}));
    EXPECT_EQ(testing::Tables(db.connection()), QStringList{"orders"});
    EXPECT_EQ(window.RestoreDatabase->text(), QStringLiteral("Start SQL-Restore"));
    EXPECT_FALSE(window.Bar->isVisible());

    // Row 1 is "users", since the list keeps file order.
    window.RestoreTables->item(1)->setCheckState(Qt::Unchecked);  // the person unticks users
    window.RestoreDatabase->click();
    EXPECT_EQ(testing::Tables(db.connection()), (QStringList{"orders", "vare"}));

    window.close();
    // The ticks are saved one digit per row in list order. Here orders is ticked, users is not and
    // vare is ticked, which gives "101".
    EXPECT_EQ(ReadSettingText("SQLBackupTablesMark"), QStringLiteral("101"));
}

// A person's run asks first, naming the server, the database, the folder and the number of
// ticked tables. Each script is checked before it runs: one whose byte flipped on disk and one cut
// short, both listed in the folder's manifest, are not run, so their live tables keep their rows;
// the good one runs; and the two refusals come in one message after the run, not one box each
// halting it.
TEST_F(RestoreFormTest, AskedFirstThenDamagedScriptsAreShownTogetherAfterTheRun) {
    // Live tables that each hold the row 42 make every script that was refused visible: its table
    // still reads "42" afterwards.
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "form_damaged");
    for (const char* t : {"orders", "users", "vare"}) {
        db.connection().Execute(std::string("CREATE TABLE ") + t + " (id INT)");
        db.connection().Execute(std::string("INSERT INTO ") + t + " VALUES (42)");
    }
    const QString scripts = Folder("kunde/Backup_SQL");
    BackupManifest manifest;
    for (const char* t : {"orders", "users", "vare"}) {
        WriteScript(scripts, t);
        const std::string file = scripts.toStdString() + t + ".sql";
        // Each entry is recorded from the intact file, with its name, its table, 1, its size in
        // bytes and its SHA-256. Later damage therefore shows as a mismatch.
        manifest.entries.push_back({std::string(t) + ".sql", t, 1, std::filesystem::file_size(file), Sha256Sink::OfFile(file)});
    }
    manifest.WriteInto(scripts.toStdString());
    // A byte of orders.sql flips after the run: the script still reads as SQL, with another value.
    QFile ordersFile(scripts + "orders.sql");
    ASSERT_TRUE(ordersFile.open(QIODevice::ReadOnly));
    QByteArray orders = ordersFile.readAll();
    ordersFile.close();
    // Turning the script's last '1' into '0' keeps the size and the SQL valid. Only the checksum
    // can tell, which is what the first refusal message names.
    orders[orders.lastIndexOf('1')] = '0';
    testing::WriteText(scripts + "orders.sql", orders);
    // users.sql loses its last statement, as on a disk that filled up.
    QFile usersFile(scripts + "users.sql");
    ASSERT_TRUE(usersFile.open(QIODevice::ReadWrite));
    // Cutting the file at "INSERT" drops the insert, so the size shrinks. The second message
    // reports the size, not the checksum.
    ASSERT_TRUE(usersFile.resize(usersFile.readAll().indexOf("INSERT")));
    usersFile.close();
    WriteSettingText("SQLBackupFolder", scripts);
    testing::ConnectShared(server, db.name());
    ScopedReporter boxes(std::make_unique<QtReporter>());  // a person's questions and message boxes

    TSQLRestoreForm window;
    window.show();
    QApplication::processEvents();
    ASSERT_EQ(Items(window.RestoreTables), (QStringList{"orders", "users", "vare"}));
    window.CheckAlButton->click();
    // Returns the table's ids joined by commas, or an empty string if the query yields no row.
    const auto ids = [&](const std::string& table) {
        auto cursor = db.connection().OpenQuery("SELECT GROUP_CONCAT(id) FROM " + table, false);
        return cursor->Next() ? std::string(cursor->Value(0)) : std::string();
    };
    QStringList asked, shown;
    std::string vareWhenShown;
    QTimer answer;
    // The question and the message box wait in their own event loops inside the click. This timer,
    // polling every 5 ms, answers each visible one: Ja for the question, Ok for the box.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible()) continue;
            if (auto* question = qobject_cast<TJaNeiForm*>(widget)) {
                asked << question->Label1->text();
                Screenshot(question, "restore_confirm.png");
                question->JaKnapp->click();
            } else if (auto* box = qobject_cast<QMessageBox*>(widget)) {
                shown << box->text();
                // Reading vare at the moment the box appears shows whether the good script already
                // ran before the refusals were reported.
                vareWhenShown = ids("vare");
                Screenshot(box, "restore_refused_files.png");
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    answer.start(5);
    window.RestoreDatabase->click();
    answer.stop();

    // The count, 3, is the number of ticked tables, not of files that will pass the check.
    EXPECT_EQ(asked, QStringList{"Dette erstattar 3 tabellar i databasen " + QString::fromStdString(db.name()) + " på tenaren " +
                                 QString::fromStdString(server.host) + " med filene i mappa " + scripts + ". Vil du halde fram?"});
    const qint64 usersSize = QFileInfo(scripts + "users.sql").size();
    // manifest.entries[1] is users.sql, so the message quotes its recorded size against the size
    // left after the cut.
    EXPECT_EQ(shown, QStringList{"Skadd fil: " + scripts + "orders.sql stemmer ikkje med manifestet (sjekksummen er ulik). "
                                 "Fila er ikkje køyrd. Mappa Historikk/ kan ha ein eldre, heil kopi.\n\n"
                                 "Skadd fil: " + scripts + "users.sql stemmer ikkje med manifestet (storleiken er " +
                                 QString::number(usersSize) + " byte, manifestet seier " +
                                 QString::number(manifest.entries[1].bytes) + "). "
                                 "Fila er ikkje køyrd. Mappa Historikk/ kan ha ein eldre, heil kopi."});
    EXPECT_EQ(vareWhenShown, "1") << "the message comes after the run";
    EXPECT_EQ(ids("orders"), "42");
    EXPECT_EQ(ids("users"), "42");
    // Only vare was rebuilt from its script, which inserts id 1. The damaged orders and users were
    // skipped and keep 42.
    EXPECT_EQ(ids("vare"), "1");
    EXPECT_EQ(window.RestoreDatabase->text(), QStringLiteral("Start SQL-Restore"));
}

// Checks that ".sql.zst" scripts are listed next to plain ones and that, when a table has both
// forms, the newer file is the one run.
TEST_F(RestoreFormTest, ListsPlainAndCompressedScriptsAndRestoresFromTheNewerForm) {
    DV_REQUIRE_TEST_SERVER(server);
    InstallZstdDecoding();
    ScratchDatabase db(server, "form_restore_zstd");
    const QString scripts = Folder("kunde/Backup_SQL");
    for (const char* t : {"orders", "users", "vare"}) WriteScript(scripts, t);
    // orders only compressed; vare in both forms, the plain one older and without the row.
    auto compress = [&](const char* t) {
        const QString plain = scripts + t + ".sql";
        // This needs the zstd command on the PATH. The paths are quoted for the shell, and a
        // non-zero exit fails the test at once.
        const std::string command = "zstd -q -f '" + plain.toStdString() + "' -o '" + plain.toStdString() + ".zst'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    };
    compress("orders");
    QFile::remove(scripts + "orders.sql");
    compress("vare");
    // The plain vare now creates the table without a row and is dated a day back. A count of 1
    // afterwards can therefore only come from the compressed file.
    testing::WriteText(scripts + "vare.sql", "DROP TABLE IF EXISTS vare;\nCREATE TABLE vare (id INT);\n");
    QFile older(scripts + "vare.sql");
    ASSERT_TRUE(older.open(QIODevice::ReadWrite));
    ASSERT_TRUE(older.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    older.close();
    // An upper-case ".ZST" file that is not a script must not appear. The expected list also shows
    // vare once, although it exists in two forms.
    testing::WriteText(scripts + "notes.sql.ZST", "ikkje eit skript");
    WriteSettingText("SQLBackupFolder", scripts);
    testing::ConnectShared(server, db.name());

    TSQLRestoreForm window;
    window.show();
    QApplication::processEvents();
    Screenshot(&window, "restore_form_zstd.png");
    EXPECT_EQ(Items(window.RestoreTables), (QStringList{"orders", "users", "vare"}));
    window.Button3->click();
    window.RestoreDatabase->click();
    EXPECT_EQ(testing::Tables(db.connection()), (QStringList{"orders", "users", "vare"}));
    auto rows = db.connection().OpenQuery("SELECT COUNT(*) FROM vare", false);
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(std::string(rows->Value(0)), "1") << "the newer, compressed form ran";
    window.close();
}

// Checks that clicking the folder label opens a file dialog at SQLRestoreFolder. The choice
// updates the field and the setting, but the table list stays as loaded.
TEST_F(RestoreFormTest, TheFolderLabelOpensThePickerWithoutReloadingTheList) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "form_picker");
    const QString scripts = Folder("gamal");
    WriteScript(scripts, "orders");
    const QString chosen = Folder("ny");
    WriteScript(chosen, "vare");
    WriteSettingText("SQLBackupFolder", scripts);
    // The picker opens here, not at the script folder that fills the list.
    WriteSettingText("SQLRestoreFolder", Folder("start"));
    testing::ConnectShared(server, db.name());

    TSQLRestoreForm window;
    window.show();
    QApplication::processEvents();
    QString openedAt;
    // The dialog runs its own event loop inside the click below, so it is answered from a timer as
    // soon as it is shown.
    testing::WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        openedAt = dialog->directory().absolutePath() + u'/';
        dialog->setDirectory(chosen);
        static_cast<QDialog*>(dialog)->accept();
    });
    // The label is not a button, so it gets a real mouse press and release.
    testing::Click(window.RestoreFolderLabel);
    EXPECT_EQ(openedAt, Folder("start"));
    EXPECT_EQ(window.eRestore->text(), chosen);
    EXPECT_EQ(ReadSettingText("SQLRestoreFolder"), chosen);
    // The list still shows the old folder's "orders", not the chosen folder's "vare".
    EXPECT_EQ(Items(window.RestoreTables), QStringList{"orders"});
}

// With a matching administrator email, checks the panel, the folder derived from the start folder,
// ticks that skip "_blob" tables, the layout at the smallest size and the settings saved on close.
TEST_F(RestoreFormTest, AnAdministratorSeesThePanelAndKeepsTheStartFolder) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "form_admin");
    // The restricted user can see only the scratch database, which is why the combo box holds
    // exactly one entry.
    testing::RestrictedUser user(db.admin(), "rform", {db.name()});
    const QString database = QString::fromStdString(db.name());
    const QString start = Folder("start");
    WriteScript(Folder("start/" + database + "/Backup_SQL"), "vare");
    WriteScript(Folder("start/" + database + "/Backup_SQL"), "vare_blob");
    WriteSettingText("AdministratorEmails", "adm@firma.no");
    WriteSettingText("SQLBackupStartFolder", start);
    WriteDefaultFrame(QRect(100, 100, 1040, 560));
    // The logon user's email equals the setting's address, which makes the administrator panel
    // visible.
    LogonUser().Email = QStringLiteral("adm@firma.no");
    testing::ConnectShared(server, db.name(), user.name(), user.password());

    TSQLRestoreForm window;
    window.show();
    QApplication::processEvents();
    Screenshot(&window, "restore_window.png");
    EXPECT_TRUE(window.AdmPanel->isVisible());
    EXPECT_EQ(window.eDatabase->count(), 1);
    EXPECT_EQ(window.eDatabase->currentText(), database);
    EXPECT_EQ(window.StartFolder->text(), start);
    // The script folder is derived as start folder + database name + "/Backup_SQL/", which is
    // where the scripts were written above.
    EXPECT_EQ(window.eRestore->text(), start + database + "/Backup_SQL/");
    EXPECT_EQ(testing::Ticks(window.RestoreTables), (QList<bool>{true, true}));  // a switch ticks every table
    // Made as small as it goes, the window keeps every control whole and apart.
    const QSize shown = window.size();
    // Asking for 1×1 lets the layout stop at its minimum. LayoutFaults then reports any control
    // that is cut off or overlaps another.
    window.resize(1, 1);
    QApplication::processEvents();
    const QStringList faults = testing::LayoutFaults(&window);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    window.resize(shown);

    window.NoBlobs->click();
    // Emitting the signal directly acts as choosing the database again. With NoBlobs now ticked,
    // "vare_blob" is left unticked.
    window.eDatabase->activated(0);  // the switch again, now leaving the "_blob" table out
    EXPECT_EQ(testing::Ticks(window.RestoreTables), (QList<bool>{true, false}));
    window.RestoreAll->click();
    // Only "vare" exists afterwards, because the "_blob" table was not ticked.
    EXPECT_EQ(testing::Tables(db.connection()), QStringList{"vare"});

    window.StartFolder->selectAll();
    // insert() replaces the selected text, so the field holds only the new path.
    window.StartFolder->insert(QStringLiteral("/srv/backup"));
    window.close();
    // The saved start folder gets a trailing "/" that was not typed. NoBlobs is saved under
    // SQLBackupNoBlobBackup.
    EXPECT_EQ(ReadSettingText("SQLBackupStartFolder"), QStringLiteral("/srv/backup/"));
    EXPECT_TRUE(ReadSettingBool("SQLBackupNoBlobBackup"));
}

}  // namespace
}  // namespace dumpvakt
