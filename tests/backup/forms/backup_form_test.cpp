// The backup window as a person uses it, under the offscreen platform against the sandbox
// server: what it shows, the list buttons, a backup started with the button, the window menu and
// the gear, a backup after the restore window switched the shared connection, and the window
// over the demo suite database at the smallest frame (with DUMPVAKT_SCREENSHOT_DIR set, its
// picture is saved there for the documentation).
#include "backup/forms/backup_form.h"
#include "tools/forms/system_info_form.h"
#include "tools/forms/editor_form.h"
#include "tools/editor_text_file.h"
#include "environment/log_file_viewer.h"
#include "environment/shell_open.h"
#include "ui/dumpvakt_application.h"
#include "backup/forms/backup_config_form.h"
#include "backup/forms/restore_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "../restore_fixture.h"
#include "window_layout_check.h"
#include "window_test_fixture.h"
#include "database/program_exit.h"
#include "database/shared_database.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/settings.h"
#include "test_server.h"
#include "ui/dyn_menu_form.h"
#include "ui/image_button.h"

namespace dumpvakt {
namespace {

using testing::ScratchDatabase;

// Fixture for the backup window tests; its destructor clears both window openers after each test.
class BackupFormTest : public testing::WindowTest {
protected:
    // The openers are static on TSQLBackupForm, and TheMenuAndTheGear installs lambdas that
    // capture its own locals by reference. Clearing them here keeps a later test from calling into
    // locals that no longer exist, even when a test ends early on a failed ASSERT.
    ~BackupFormTest() override {
        TSQLBackupForm::SetRestoreWindowOpener(nullptr);
        TSQLBackupForm::SetBackupSettingsOpener(nullptr);
    }
};

TEST_F(BackupFormTest, ShowsTheDatabaseAndItsButtonsDriveTheBackup) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "form_backup");
    // Three tables, each with the rows 1 and 2. Their list order a, a_blob, b is the order the
    // Ticks lists below follow.
    for (const char* t : {"a", "a_blob", "b"}) {
        db.connection().Execute(std::string("CREATE TABLE ") + t + " (id INT PRIMARY KEY)");
        db.connection().Execute(std::string("INSERT INTO ") + t + " VALUES (1), (2)");
    }
    testing::ConnectShared(server, db.name());
    const QString start = Folder("start");
    const QString database = QString::fromStdString(db.name());
    // The script folder sits under the start folder as start/<database>/Backup_SQL, the same shape
    // the window derives when only the start folder is set.
    const QString scripts = Folder("start/" + database + "/Backup_SQL");
    WriteSettingText("SQLBackupStartFolder", start);
    WriteSettingText("SQLbackupFolder", scripts);
    WriteSettingText("AutoDocument_BLOB_LocalFolder", Folder("docs"));
    // With the tables a, a_blob and b, this stored mark shows up as the ticks true, false, false
    // checked after the window opens. It is expected back unchanged after close, even though the
    // ticks change in between.
    WriteSettingText("SQLBackupTablesMark", "100");

    TSQLBackupForm window;
    window.show();
    QApplication::processEvents();
    // The header joins the product name, the window's title, the program's version text and "@"
    // plus the server host.
    EXPECT_EQ(window.HeaderLabel->text(), "Fjordkontor - Sikkerhetskopier Database  11.46-3069 15.04.2024   @" +
                                              QString::fromStdString(server.host));
    EXPECT_TRUE(window.WhiteMenuImage->isVisible());
    EXPECT_FALSE(window.CloseImage->isVisible());
    EXPECT_EQ(window.Label1->text(), QStringLiteral("Database:"));
    EXPECT_EQ(window.eDatabase->currentText(), database);
    EXPECT_EQ(window.BackupDatabase->text(), QStringLiteral("Start SQL-backup"));
    EXPECT_FALSE(window.AdmPanel->isVisible());
    EXPECT_EQ(window.BackupAll->text(), QStringLiteral("Backup alle databasane på tenaren"));
    EXPECT_EQ(window.BackupFolderLabel->text(), QStringLiteral("Backup-mappe:"));
    EXPECT_EQ(window.Label2->text(), QStringLiteral("Mappe til dokument frå document_blob*:"));
    EXPECT_EQ(window.eBackup->text(), scripts);
    EXPECT_EQ(window.Button4->text(), QStringLiteral("Start lagring av dokument"));
    EXPECT_EQ(window.Label3->text(), QStringLiteral("ORDER BY:"));
    EXPECT_TRUE(window.R_ID->isChecked());
    EXPECT_TRUE(window.cDESC->isChecked());
    EXPECT_EQ(window.L1->text(), QStringLiteral("..."));
    EXPECT_EQ(window.Label4->text(), QStringLiteral("Loggfil:"));
    EXPECT_EQ(window.LogFileButton->text(), QStringLiteral("Vis loggfil"));
    EXPECT_FALSE(window.LogFileButton->isEnabled());  // no run log today yet
    EXPECT_FALSE(window.Bar->isVisible());
    // The window is expected to be exactly four times as wide as its table panel.
    EXPECT_EQ(window.width(), 4 * window.TablePanel->width());
    EXPECT_EQ(testing::Ticks(window.BackupTables), (QList<bool>{true, false, false}));

    // Starting from only a ticked, CheckAlButton leaves nothing ticked.
    window.CheckAlButton->click();
    EXPECT_EQ(testing::Ticks(window.BackupTables), (QList<bool>{false, false, false}));
    // From no ticks, Button2 ticks a_blob alone.
    window.Button2->click();
    EXPECT_EQ(testing::Ticks(window.BackupTables), (QList<bool>{false, true, false}));
    // From only a_blob ticked, Button3 gives a and b ticked and a_blob unticked.
    window.Button3->click();
    EXPECT_EQ(testing::Ticks(window.BackupTables), (QList<bool>{true, false, true}));
    window.BackupTables->item(2)->setCheckState(Qt::Unchecked);  // the person unticks b

    // The click returns only after the backup has run, so the files can be checked at once. Only a
    // is ticked here, so b and a_blob get no script.
    window.BackupDatabase->click();
    // Besides a.sql, the run writes @routines.sql and a manifest. entryList sorts by name by
    // default, which puts '@' before the letters.
    EXPECT_EQ(QDir(scripts).entryList(QDir::Files), (QStringList{"@routines.sql", "a.sql", "dumpvakt-manifest.tsv"}));
    // After the run the button shows its start caption again and the progress bar is hidden.
    EXPECT_EQ(window.BackupDatabase->text(), QStringLiteral("Start SQL-backup"));
    EXPECT_TRUE(window.LogFileButton->isEnabled());
    EXPECT_FALSE(window.Bar->isVisible());
    EXPECT_TRUE(window.LogMemo->toPlainText().isEmpty());  // saved to the day's file
    // The run's day log file exists, which is why the log button is now enabled.
    EXPECT_TRUE(QFile::exists(window.Session().LogFileName()));

    window.close();
    // Closing the window keeps the stored table mark exactly as it was before the window opened.
    EXPECT_EQ(ReadSettingText("SQLBackupTablesMark"), QStringLiteral("100"));
}

TEST_F(BackupFormTest, TheMenuAndTheGear) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "form_menu");
    testing::ConnectShared(server, db.name());
    // Each opener records the owner it was called with instead of opening a window, so the test
    // can see which widget asked.
    QList<QWidget*> restoreOwners, settingsOwners;
    TSQLBackupForm::SetRestoreWindowOpener([&](QWidget* owner) { restoreOwners << owner; });
    TSQLBackupForm::SetBackupSettingsOpener([&](QWidget* owner) { settingsOwners << owner; });
    TSQLBackupForm window;
    window.show();
    QApplication::processEvents();

    // The handler is registered before WhiteMenuImage is clicked because the menu appears during
    // that click. It collects every entry's caption and then clicks the chosen one; captions is
    // filled by the time the click returns.
    auto choose = [&](int index) {
        QStringList captions;
        testing::WhenShown<TDynMenuForm>([&, index](TDynMenuForm* menu) {
            for (int i = 0; i < TSQLBackupForm::kMenuEntryCount; ++i) captions << menu->LineLabel(i)->text();
            testing::Click(menu->LineLabel(index));
        });
        testing::Click(window.WhiteMenuImage);
        return captions;
    };
    // The menu has kMenuEntryCount entries in this order, and kMenuRestore is "Gjenopprett".
    EXPECT_EQ(choose(TSQLBackupForm::kMenuRestore),
              (QStringList{"Sikkerhetskopier", "Sikkerhetskopier alle databaser", "Lagre dokument til filer",
                           "Gjenopprett", "Historikk", "Oppsett", "Programinformasjon", "Avslutt"}));
    EXPECT_EQ(restoreOwners, QList<QWidget*>{&window});
    choose(TSQLBackupForm::kMenuSettings);
    // The gear (SetupImage) reaches the same settings opener as the menu's "Oppsett", so the
    // window is recorded twice.
    testing::Click(window.SetupImage);
    EXPECT_EQ(settingsOwners, (QList<QWidget*>{&window, &window}));
    // Without openers of the test's own, the real windows open, a fresh one each time.
    TSQLBackupForm::SetRestoreWindowOpener(nullptr);
    TSQLBackupForm::SetBackupSettingsOpener(nullptr);
    QStringList opened;
    testing::WhenShown<TSQLRestoreForm>([&](TSQLRestoreForm* restore) {
        // Only the first 11 characters are kept, which is "Fjordkontor", the start of the restore
        // window's header.
        opened << restore->HeaderLabel->text().left(11);
        restore->close();
    });
    choose(TSQLBackupForm::kMenuRestore);
    testing::WhenShown<TSQLBackupConfigForm>([&](TSQLBackupConfigForm* settings) {
        opened << settings->HeaderLabel->text();
        settings->close();
    });
    testing::Click(window.SetupImage);
    // Each real window was shown and closed once, in the order the two actions were taken.
    EXPECT_EQ(opened, (QStringList{"Fjordkontor", "Oppsett av SQL Sikkerhetskopiering"}));

    bool systemInfoShown = false;
    testing::WhenShown<TSystemInfoForm>([&](TSystemInfoForm* info) {
        systemInfoShown = true;
        info->close();
    });
    choose(TSQLBackupForm::kMenuProgramInfo);
    EXPECT_TRUE(systemInfoShown);
    // "Programinformasjon" closes nothing: the backup window stays open after the info window is
    // closed.
    EXPECT_TRUE(window.isVisible());
    // "Avslutt" marks the program as closing and hides the backup window.
    choose(TSQLBackupForm::kMenuQuit);
    EXPECT_TRUE(ProgramClosing());
    EXPECT_FALSE(window.isVisible());
}

// An administrator's restore window opens on the server's first database and leaves the shared
// connection there; the backup that follows still writes the tables of the database the backup
// window shows, into that database's folder.
TEST_F(BackupFormTest, ABackupAfterTheRestoreWindowWritesTheShownDatabase) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase other(server, "form_a_other");
    ScratchDatabase mine(server, "form_b_mine");
    // The restore window opens on the server's first database, so other must sort before mine for
    // it to switch the shared connection away from the shown database.
    ASSERT_LT(other.name(), mine.name());
    // Both databases have a table a; b exists only in mine and x only in other. An x.sql or a
    // missing b.sql would show the wrong database was written.
    for (const char* t : {"a", "b"}) mine.connection().Execute(std::string("CREATE TABLE ") + t + " (id INT)");
    for (const char* t : {"a", "x"}) other.connection().Execute(std::string("CREATE TABLE ") + t + " (id INT)");
    // A user who may see just these two databases, so "first database" can only mean other.
    testing::RestrictedUser user(mine.admin(), "bform", {other.name(), mine.name()});
    const QString start = Folder("start");
    WriteSettingText("SQLBackupStartFolder", start);
    // No script folder is set here, so the window must create start/<database>/Backup_SQL itself.
    WriteSettingBool("SQL_AutoCreateFolders", true);
    WriteSettingText("AdministratorEmails", "adm@firma.no");
    // The logged-on user's email is in AdministratorEmails, which makes this an administrator's
    // session.
    LogonUser().Email = QStringLiteral("adm@firma.no");
    testing::ConnectShared(server, mine.name(), user.name(), user.password());

    TSQLBackupForm window;
    window.show();
    QApplication::processEvents();
    const QString database = QString::fromStdString(mine.name());
    const int index = window.eDatabase->findText(database);
    ASSERT_GE(index, 0);
    window.eDatabase->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt sends only for a person's choice, so the
    // test emits it to run the window's switch to this database.
    emit window.eDatabase->activated(index);
    ASSERT_EQ(window.eDatabase->currentText(), database);

    QString restoreShowed;
    testing::WhenShown<TSQLRestoreForm>([&](TSQLRestoreForm* restore) {
        restoreShowed = restore->eDatabase->currentText();
        restore->close();
    });
    window.MenuChoice(TSQLBackupForm::kMenuRestore);
    EXPECT_EQ(restoreShowed, QString::fromStdString(other.name()));
    // The restore window left the shared connection on the other database, which is the situation
    // the backup below must cope with.
    ASSERT_EQ(SharedConnection()->CurrentDatabase(), other.name());

    window.BackupDatabase->click();
    const QString scripts = start + database + "/Backup_SQL/";
    // Both of mine's tables are written, sorted by name: a.sql, b.sql, plus the routines script
    // and the manifest.
    EXPECT_EQ(QDir(scripts).entryList(QDir::Files, QDir::Name), (QStringList{"@routines.sql", "a.sql", "b.sql", "dumpvakt-manifest.tsv"}));
    // The manifest must name the shown database on a line of its own, "# database", a tab, then
    // the name.
    EXPECT_NE(testing::TempDir::ReadFile((scripts + "dumpvakt-manifest.tsv").toStdString())
                  .find("# database\t" + mine.name() + "\n"),
              std::string::npos);
    for (const QString& file : QDir(scripts).entryList({"*.sql"}, QDir::Files)) {
        const std::string text = testing::TempDir::ReadFile((scripts + file).toStdString());
        const std::size_t header = text.find("-- Database: " + mine.name());
        ASSERT_NE(header, std::string::npos) << file.toStdString();
        // 13 is the length of "-- Database: ", so this reads the character right after the name.
        // It must be a CR or LF, so a longer name that merely starts with mine's does not pass.
        EXPECT_TRUE(std::string("\r\n").find(text.at(header + 13 + mine.name().size())) != std::string::npos);
        // No script may mention the other database anywhere.
        EXPECT_EQ(text.find(other.name()), std::string::npos) << file.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(start + QString::fromStdString(other.name()) + "/Backup_SQL/x.sql"));
    QFile log(window.Session().LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The run log records the switch back to the shown database ("skiftar tilbake til" and its
    // name).
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("skiftar tilbake til " + database));
}

// "Vis loggfil" on a machine whose desktop has no program to open a file with (no launcher on
// the search path, no desktop session): the run log opens in the program's own editor.
TEST_F(BackupFormTest, TheRunLogOpensInTheEditorWithoutADesktopLauncher) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "form_logview");
    db.connection().Execute("CREATE TABLE a (id INT PRIMARY KEY)");
    testing::ConnectShared(server, db.name());
    const QString database = QString::fromStdString(db.name());
    WriteSettingText("SQLBackupStartFolder", Folder("start"));
    WriteSettingText("SQLbackupFolder", Folder("start/" + database + "/Backup_SQL"));
    // Only the first table is ticked, which is enough for a run that creates the day's log.
    WriteSettingText("SQLBackupTablesMark", "1");
    UseEditorAsTextFileViewer();
    // File opening goes through the desktop services handler, which cannot find a launcher in the
    // environment set below.
    SetShellOpenHandler(ShellOpenHandler(&OpenWithDesktopServices));

    TSQLBackupForm window;
    window.show();
    QApplication::processEvents();
    // The backup creates the run log; without it the log button stays disabled.
    window.BackupDatabase->click();
    ASSERT_TRUE(window.LogFileButton->isEnabled());
    {
        // Each ScopedEnv restores its variable when the block ends, so only the button press sees
        // a PATH pointing at an empty folder and no desktop session variables.
        testing::ScopedEnv path("PATH", Folder("empty-path").toStdString());
        testing::ScopedEnv desktop("XDG_CURRENT_DESKTOP", std::nullopt);
        testing::ScopedEnv session("DESKTOP_SESSION", std::nullopt);
        testing::ScopedEnv kde("KDE_FULL_SESSION", std::nullopt);
        testing::ScopedEnv gnome("GNOME_DESKTOP_SESSION_ID", std::nullopt);
        window.LogFileButton->click();
        QApplication::processEvents();
    }
    // The log opened in the program's own editor instead of an outside program.
    TEditorForm* editor = EditorWindow();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(EditorCurrentFileName(), window.Session().LogFileName());
    // The editor's text is the run log itself, which starts with the backup's first line for this
    // database.
    EXPECT_TRUE(editor->Memo1->toPlainText().contains("Startar backup av databasen " + database))
        << editor->Memo1->toPlainText().toStdString();
    // Both handlers are process-wide, so they are reset to keep later tests off the editor path.
    SetShellOpenHandler(ShellOpenHandler());
    SetTextFileViewer(nullptr);
}

// A personnel table with one person as id 1 who may use the program.
void CreatePersonnel(MySqlConnection& c, const std::string& username, const std::string& email) {
    // A users table with the columns the logon and exit code read. logoncount and workschedule
    // default to 0.
    c.Execute("CREATE TABLE users (id INT PRIMARY KEY, activ INT, defaultgroup INT, usergroup2 INT, meetinggroup INT, "
              "initials VARCHAR(10), realname VARCHAR(100), username VARCHAR(80), email VARCHAR(100), passwd VARCHAR(50), "
              "passwdvariant INT, computername VARCHAR(50), department VARCHAR(50), costcenter VARCHAR(50), "
              "defaultprojectid INT, companyid INT, checked INT, parameter TEXT, persons TEXT, object_tag INT, "
              "logoncount INT DEFAULT 0, workschedule INT DEFAULT 0)");
    // Row id 1 starts with checked 3, object_tag 0 and logoncount 0, which the exit test compares
    // against.
    c.Execute("INSERT INTO users (id, activ, defaultgroup, usergroup2, meetinggroup, initials, realname, username, email, "
              "passwd, passwdvariant, computername, department, costcenter, defaultprojectid, companyid, checked, "
              "parameter, persons, object_tag) VALUES (1, 1, 12, 0, 0, 'XX', 'Person', '" + username + "', '" + email +
              "', '', 0, '', '', '', 0, 1, 3, 'system=A;', '', 0)");
}

// Logged on in one company's database, the backup window switched to another's, "Avslutt": the
// exit's marks and the logon count are written about the person who logged on, in their own
// database; the person with the same id in the other database keeps theirs.
TEST_F(BackupFormTest, TheExitMarksThePersonInTheDatabaseTheyLoggedOnTo) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase nord(server, "form_exit_a_nord");
    ScratchDatabase sor(server, "form_exit_b_sor");
    // Both databases get a person with id 1. Only nord's has the logged-on user's name and an
    // administrator email.
    testing::RestrictedUser user(nord.admin(), "bexit", {nord.name(), sor.name()});
    CreatePersonnel(nord.connection(), user.name(), "adm@firma.no");
    CreatePersonnel(sor.connection(), "sjef", "sjef@sor.no");
    SetProgramFilePath(QStringLiteral("/opt/Fjord11/dumpvakt"));  // the suite's own installation writes object_tag
    WriteSettingText("AdministratorEmails", "adm@firma.no");
    WriteSettingText("SQLBackupStartFolder", Folder("start"));
    WriteSettingText("Arbeid_ArbeidstidSlutt", "00:00");  // the working day has ended
    testing::ConnectShared(server, nord.name(), user.name(), user.password());
    // Reading the logged-on person's row from nord must succeed before the window opens.
    ASSERT_TRUE(FetchUserData());

    TSQLBackupForm window;
    window.show();
    QApplication::processEvents();
    const int index = window.eDatabase->findText(QString::fromStdString(sor.name()));
    ASSERT_GE(index, 0);
    window.eDatabase->setCurrentIndex(index);
    emit window.eDatabase->activated(index);
    // After the choice, the shared connection sits in sor, not in the database the person logged
    // on to.
    ASSERT_EQ(SharedConnection()->CurrentDatabase(), sor.name());
    window.MenuChoice(TSQLBackupForm::kMenuQuit);
    ASSERT_TRUE(ProgramClosing());
    // FinishConnection runs after "Avslutt", so any exit writes are done before the tables are
    // read.
    FinishConnection();

    auto marks = [](MySqlConnection& c) {
        auto row = c.OpenQuery("SELECT checked, object_tag, logoncount FROM users WHERE id=1", false);
        if (!row->Next()) return std::string("<none>");
        return std::string(row->Value(0)) + "/" + std::string(row->Value(1)) + "/" + std::string(row->Value(2));
    };
    // nord's row moved from its starting 3/0/0 to checked 12, object_tag 2 and one logon, while
    // sor's row keeps its starting values.
    EXPECT_EQ(marks(nord.connection()), "12/2/1");
    EXPECT_EQ(marks(sor.connection()), "3/0/0");
}

// At the smallest frame the window can be given, its buttons and its header stay whole.
TEST_F(BackupFormTest, TheWindowKeepsItsControlsWholeAtTheSmallestFrame) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "form_demo");
    // Loads the demo script with the mariadb client through the shell. --no-defaults skips option
    // files, and the password goes in MYSQL_PWD rather than on the command line. The init-command
    // sets @logon_user and @admin_email for the session.
    const std::string load = "MYSQL_PWD='" + server.password + "' mariadb --no-defaults -h " + server.host + " -P " +
                             std::to_string(server.port) + " -u " + server.user + " --init-command=\"SET @logon_user='" +
                             server.user + "', @admin_email='kari@fjordkontor.no'\" " + db.name() + " < \"" +
                             std::string(DUMPVAKT_SOURCE_DIR) +
                             "/scripts/demo-suite-database.sql\"";
    // std::system returns 0 only when the client exits cleanly, so a failed load stops the test.
    ASSERT_EQ(std::system(load.c_str()), 0);
    testing::ConnectShared(server, db.name());
    WriteSettingText("SQLBackupStartFolder", Folder("Sikkerheitskopiar"));
    WriteSettingText("AdministratorEmails", "kari@fjordkontor.no");
    WriteSettingBool("SQL_AutoCreateFolders", true);
    // SQL_NoBlobs is set, and the stored frame of 200 by 120 is smaller than the window's controls
    // need.
    WriteSettingBool("SQL_NoBlobs", true);
    WriteSettingInt("SQLBackupForm_SIZED", 1);
    WriteSettingInt("SQLBackupForm_WIDTH", 200);
    WriteSettingInt("SQLBackupForm_HEIGHT", 120);
    LogonUser().Email = QStringLiteral("kari@fjordkontor.no");
    TSQLBackupForm window;
    window.show();
    QApplication::processEvents();
    // Even after a resize to 1 by 1, the checks below expect the window to stay at least its
    // minimum size hint.
    window.resize(1, 1);  // as small as a person can drag it
    QApplication::processEvents();
    // Running the document export puts its lines in the run log, so the layout is checked with log
    // text present.
    window.Session().Button4Click();  // the document export's lines in the run log
    // A selected row in the table list is part of the layout being checked and pictured.
    window.BackupTables->setCurrentRow(2);
    QApplication::processEvents();

    const QSize needed = window.minimumSizeHint();
    EXPECT_GE(window.width(), needed.width());
    EXPECT_GE(window.height(), needed.height());
    // The header label must be wide enough for its own minimum size hint, so its text is not cut.
    EXPECT_GE(window.HeaderLabel->width(), window.HeaderLabel->minimumSizeHint().width());
    // No control cut off or over another (window_layout_check.h).
    const QStringList faults = testing::LayoutFaults(&window);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    const QString folder = qEnvironmentVariable("DUMPVAKT_SCREENSHOT_DIR");
    // The picture is saved only when the environment variable names a folder.
    if (!folder.isEmpty()) window.grab().save(folder + QStringLiteral("/backup_window.png"));
}

}  // namespace
}  // namespace dumpvakt
