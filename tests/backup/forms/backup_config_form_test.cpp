// The backup settings window: what it shows from the settings and what it stores when it
// closes, whichever way; the group of the unattended run's keys, each shown as the run reads it
// and written back through the settings file on disk (an unreadable value shown with its note and
// left as it stood when its control is not touched); "Send prøve-e-post" against a local mail
// server that takes the mail, refuses the recipient or drops the connection mid-conversation; a
// settings file on a full disk. DUMPVAKT_SCREENSHOT_DIR, when set, receives a picture of the
// window.
#include "backup/forms/backup_config_form.h"

#include "backup/administrator_addresses.h"
#include "backup/backup_run_settings.h"
#include "backup/backup_settings.h"
#include "backup/forms/nightly_settings_group.h"
#include "backup/run_report_mail.h"
#include "environment/number_setting.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/settings.h"
#include "local_smtp_server.h"
#include "recording_reporter.h"
#include "small_disk.h"
#include "temp_dir.h"
#include "ui/image_button.h"
#include "window_layout_check.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <fstream>
#include <optional>

namespace dumpvakt {
namespace {

class BackupConfigFormTest : public ::testing::Test {
protected:
    BackupConfigFormTest() {
        ResetProgramState();
        ResetSettings();
        OpenSettingsFile(SettingsPath(temp_.path()));
    }
    ~BackupConfigFormTest() override { ResetSettings(); }

    static QString SettingsPath(const std::filesystem::path& folder) {
        return QString::fromStdString((folder / "user.ini").string());
    }

    // Opens the window, lets `steps` work on it once it is shown, and returns when it is closed.
    static void Open(std::function<void(TSQLBackupConfigForm&)> steps) {
        QTimer::singleShot(0, [steps] {
            auto* form = qobject_cast<TSQLBackupConfigForm*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            steps(*form);
        });
        ShowBackupConfig();
    }

    // Starts this run again on the settings file as it lies on disk.
    static void Reopen(const QString& path) {
        ResetSettings();
        OpenSettingsFile(path);
        UseStandardSection();
        TakeSettingProblems();
    }

    // The raw text of `key` in "STANDARD" of the file on disk; nothing when it is missing.
    static std::optional<QString> OnDisk(const QString& path, const QString& key) {
        SettingsFile file(path);
        file.UseStandardSection();
        return file.RawValue(key);
    }

    testing::TempDir temp_;
};

TEST_F(BackupConfigFormTest, ShowsTheSettingsAndStoresTheFolderWithItsSeparator) {
    WriteSettingBool("SQL_NoBlobs", true);
    Open([](TSQLBackupConfigForm& form) {
        EXPECT_EQ(form.HeaderLabel->text(), "Oppsett av SQL Sikkerhetskopiering");
        EXPECT_EQ(form.StartFolderLabel->text(), "Startmappe til sikkerheitskopiar:");
        EXPECT_TRUE(form.StartFolder->text().isEmpty());
        EXPECT_FALSE(form.AutoCreateFolders->isChecked());
        EXPECT_TRUE(form.NoBlobs->isChecked());
        EXPECT_FALSE(form.bContinue->isChecked());
        form.StartFolder->setText("/srv/backup");
        form.AutoCreateFolders->setChecked(true);
        form.bContinue->setChecked(true);
        form.CloseImage->clicked();  // the only way out: there is no cancel
    });
    EXPECT_EQ(ReadSettingText("SQLBackupStartFolder"), "/srv/backup/");
    EXPECT_TRUE(ReadSettingBool("SQL_AutoCreateFolders"));
    EXPECT_TRUE(ReadSettingBool("SQL_NoBlobs"));
    EXPECT_TRUE(ReadSettingBool("SQL_ContinueWithBlobs"));

    // Closing again without changes writes the same values back; an emptied folder stays empty.
    Open([](TSQLBackupConfigForm& form) {
        EXPECT_EQ(form.StartFolder->text(), "/srv/backup/");
        form.close();
    });
    EXPECT_EQ(ReadSettingText("SQLBackupStartFolder"), "/srv/backup/");
    EXPECT_TRUE(ReadSettingBool("SQL_ContinueWithBlobs"));
    Open([](TSQLBackupConfigForm& form) {
        form.StartFolder->clear();
        form.close();
    });
    EXPECT_EQ(CurrentSettings().RawValue("SQLBackupStartFolder").value_or("<missing>"), "");
}

// How the unattended run reads a key now, as text: the number, "1"/"0", or the recipients.
QString RunReads(const QString& key) {
    const BackupRunSettings run = ReadBackupRunSettings();
    const RunReportSettings report = ReadRunReportSettings();
    if (key == "SQL_KeepGenerations") return QString::number(run.keepGenerations);
    if (key == "SQL_Jobs") return QString::number(run.jobs);
    if (key == "SQL_ShrinkWarnPercent") return QString::number(ReadShrinkWarnPercent());
    if (key == "SQL_CompressFiles") return run.form == TableFileForm::Zstd ? "1" : "0";
    if (key == "SQL_BackupTriggers") return run.triggers ? "1" : "0";
    if (key == "SQL_BackupRoutines") return run.routines ? "1" : "0";
    if (key == "SQL_AutoAllDatabases") return run.allDatabases ? "1" : "0";
    if (key == "SQL_ReportTo") return report.recipients.join(u',');
    if (key == "SQL_ReportOnSuccess") return report.reportOnSuccess ? "1" : "0";
    ADD_FAILURE() << "no reading for " << key.toStdString();
    return {};
}

// The control of a key in the group ("SQL_Jobs": Jobs) as it shows it: a field's text, a check
// box's "1"/"0"; and its note.
QString Shown(const TSQLBackupConfigForm& form, const QString& key) {
    QWidget* control = form.NightlyGroup->findChild<QWidget*>(key.mid(4));
    if (auto* field = qobject_cast<QLineEdit*>(control)) return field->text();
    if (auto* box = qobject_cast<QCheckBox*>(control)) return box->isChecked() ? "1" : "0";
    ADD_FAILURE() << "no control for " << key.toStdString();
    return {};
}
// Whether a note speaks of how the run reads a value it cannot use (a hint of the limits does not).
bool SpeaksOfTheRun(const QString& note) { return note.contains(QStringLiteral("køyringa"), Qt::CaseInsensitive); }
QString Note(const TSQLBackupConfigForm& form, const QString& key) {
    auto* note = form.NightlyGroup->findChild<QLabel*>(key.mid(4) + "Note");
    return note ? note->text() : QStringLiteral("<no note>");
}
// Types `value` into a field, or clicks a check box.
void Change(TSQLBackupConfigForm& form, const QString& key, const QString& value) {
    QWidget* control = form.NightlyGroup->findChild<QWidget*>(key.mid(4));
    if (auto* field = qobject_cast<QLineEdit*>(control)) {
        field->selectAll();
        field->insert(value);
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        box->click();
    }
}

// Every key of the group, stored in the file on disk (or missing), shown as the run reads it;
// closed untouched it is on disk exactly as before; changed, the file holds the new value and the
// run reads it.
TEST_F(BackupConfigFormTest, EveryNightlyKeyIsShownAsTheRunReadsItAndWrittenThroughTheFile) {
    const QString kept = QStringLiteral("<missing>");
    struct Case {
        const char* key;
        std::optional<const char*> stored;
        const char* shown;  // field text, or "1"/"0" for a check box
        const char* runReads;
        const char* note;  // part of the note; empty: no note about the stored value
        const char* changeTo;  // typed; ignored for a check box, which is clicked
        const char* stored2;  // on disk after the change
        const char* runReads2;
    } cases[] = {
        {"SQL_KeepGenerations", std::nullopt, "7", "7", "", "12", "12", "12"},
        {"SQL_KeepGenerations", "30 dagar", "30 dagar", "2147483647",
         "«30 dagar» er ikkje eit heilt tal frå 0 og oppover; køyringa brukar alle (ingen generasjon blir fjerna).", "3",
         "3", "3"},
        {"SQL_KeepGenerations", "0", "0", "0", "", "9999999999", "9999999999", "2147483647"},
        {"SQL_Jobs", std::nullopt, "1", "1", "", "16", "16", "16"},
        {"SQL_Jobs", "17", "17", "1", "«17» er ikkje eit heilt tal frå 1 til 16; køyringa brukar 1.", "4", "4", "4"},
        {"SQL_ShrinkWarnPercent", std::nullopt, "50", "50", "", "0", "0", "0"},
        {"SQL_ShrinkWarnPercent", "150", "150", "50", "«150» er ikkje eit heilt tal frå 0 til 100; køyringa brukar 50.",
         "75", "75", "75"},
        {"SQL_CompressFiles", std::nullopt, "0", "0", "", "", "1", "1"},
        {"SQL_BackupTriggers", std::nullopt, "1", "1", "", "", "0", "0"},
        {"SQL_BackupTriggers", "ja", "0", "0", "Den lagra verdien «ja» er ikkje 0 eller 1; køyringa les han som av.", "",
         "1", "1"},
        {"SQL_BackupRoutines", "0", "0", "0", "", "", "1", "1"},
        {"SQL_AutoAllDatabases", "1", "1", "1", "", "", "0", "0"},
        {"SQL_ReportTo", "drift@firma.no, ikkje-adresse", "drift@firma.no, ikkje-adresse", "drift@firma.no,ikkje-adresse",
         "Køyringa hoppar over det som ikkje er ei e-postadresse: «ikkje-adresse».", "natt@firma.no", "natt@firma.no",
         "natt@firma.no"},
        {"SQL_ReportTo", std::nullopt, "", "adm@firma.no", "", "a@firma.no, b@firma.no", "a@firma.no, b@firma.no",
         "a@firma.no,b@firma.no"},
        {"SQL_ReportOnSuccess", std::nullopt, "0", "0", "", "", "1", "1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        SCOPED_TRACE(c.key + std::string("=") + (c.stored ? *c.stored : "<missing>"));
        std::string ini = "[STANDARD]\r\nAdministratorEmails=adm@firma.no\r\n";
        if (c.stored) ini += std::string(c.key) + "=" + *c.stored + "\r\n";
        const QString path = QString::fromStdString(temp_.WriteFile("case" + std::to_string(++n) + "/user.ini", ini).string());
        Reopen(path);
        EXPECT_EQ(RunReads(key), QString::fromUtf8(c.runReads));

        Open([&](TSQLBackupConfigForm& form) {
            EXPECT_EQ(Shown(form, key), QString::fromUtf8(c.shown));
            if (*c.note)
                EXPECT_EQ(Note(form, key), QString::fromUtf8(c.note));
            else
                EXPECT_FALSE(SpeaksOfTheRun(Note(form, key))) << Note(form, key).toStdString();
            form.close();
        });
        EXPECT_EQ(OnDisk(path, key).value_or(kept), c.stored ? QString::fromUtf8(*c.stored) : kept);

        Reopen(path);
        Open([&](TSQLBackupConfigForm& form) {
            Change(form, key, QString::fromUtf8(c.changeTo));
            // A changed value is no longer the stored text the note spoke of (or it is a usable one).
            if (*c.note) {
                EXPECT_FALSE(SpeaksOfTheRun(Note(form, key))) << Note(form, key).toStdString();
            }
            form.CloseImage->clicked();
        });
        EXPECT_EQ(OnDisk(path, key).value_or(kept), QString::fromUtf8(c.stored2));
        Reopen(path);
        EXPECT_EQ(RunReads(key), QString::fromUtf8(c.runReads2));
    }
}

// Unreadable values in every field at once: each is shown with its note, the window's controls
// stay whole and apart (no note pushes another control out), and a close leaves every stored text
// as it was. The screenshot shows the window with one such note.
TEST_F(BackupConfigFormTest, UnreadableValuesAreShownWholeAndSurviveAClose) {
    const QString path = QString::fromStdString(
        temp_.WriteFile("many/user.ini",
                        "[STANDARD]\r\nSQLBackupStartFolder=/srv/backup/\r\nSQL_KeepGenerations=30 dagar\r\n"
                        "SQL_Jobs=fire\r\nSQL_ShrinkWarnPercent=-5\r\nSQL_CompressFiles=yes please, compress it all\r\n"
                        "SQL_BackupTriggers=nei\r\nSQL_BackupRoutines=true\r\nSQL_AutoAllDatabases=alle\r\n"
                        "SQL_ReportTo=drift, sjef, natt, ops, " + std::string(80, 'x') + "\r\nSQL_ReportOnSuccess=ja\r\n")
            .string());
    const QStringList keys = {"SQL_KeepGenerations", "SQL_Jobs", "SQL_ShrinkWarnPercent", "SQL_CompressFiles",
                              "SQL_BackupTriggers", "SQL_BackupRoutines", "SQL_AutoAllDatabases", "SQL_ReportTo",
                              "SQL_ReportOnSuccess"};
    QStringList before;
    for (const QString& key : keys) before << OnDisk(path, key).value_or("<missing>");
    Reopen(path);
    Open([](TSQLBackupConfigForm& form) {
        NightlySettingsGroup& group = *form.NightlyGroup;
        for (QLabel* note : {group.KeepGenerationsNote, group.JobsNote, group.ShrinkWarnPercentNote,
                             group.CompressFilesNote, group.BackupTriggersNote, group.BackupRoutinesNote,
                             group.AutoAllDatabasesNote, group.ReportToNote, group.ReportOnSuccessNote})
            EXPECT_TRUE(SpeaksOfTheRun(note->text()))
                << note->objectName().toStdString() << ": " << note->text().toStdString();
        EXPECT_EQ(group.Jobs->text(), "fire");
        EXPECT_EQ(group.ReportTo->text(), "drift, sjef, natt, ops, " + QString(80, u'x'));
        EXPECT_TRUE(group.ReportToNote->text().endsWith(QStringLiteral(" og 2 til.")));
        const QStringList faults = testing::LayoutFaults(&form);
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
        form.close();
    });
    QStringList after;
    for (const QString& key : keys) after << OnDisk(path, key).value_or("<missing>");
    EXPECT_EQ(after.join('\n').toStdString(), before.join('\n').toStdString());
    EXPECT_EQ(OnDisk(path, "SQL_KeepGenerations").value_or("<missing>"), "30 dagar");

    Reopen(path);
    WriteSettingText("SQL_Jobs", "4");
    WriteSettingText("SQL_ReportTo", "drift@firma.no");
    for (const char* key : {"SQL_ShrinkWarnPercent", "SQL_CompressFiles", "SQL_BackupTriggers", "SQL_BackupRoutines",
                            "SQL_AutoAllDatabases", "SQL_ReportOnSuccess"})
        WriteSettingText(QString::fromLatin1(key), QString());
    Open([](TSQLBackupConfigForm& form) {
        const QStringList faults = testing::LayoutFaults(&form);
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
        const QString folder = qEnvironmentVariable("DUMPVAKT_SCREENSHOT_DIR");
        if (!folder.isEmpty()) form.grab().save(folder + "/backup_config.png");
        form.close();
    });
}

class TrialMailTest : public BackupConfigFormTest {
protected:
    TrialMailTest() : source_("DUMPVAKT_SOURCE_DIR", std::string(DUMPVAKT_SOURCE_DIR)) {
        ResetProgramLog();
        SetLogToFile(true);
    }

    // The mail settings for a server on 127.0.0.1:`port`; the stored recipients are not the ones
    // the window shows.
    static void MailSettings(int port) {
        WriteSettingText(kAdministratorEmailsKey, QStringLiteral("kari@firma.example.no"));
        WriteSettingText(kReportToKey, QStringLiteral("lagra@firma.example.no"));
        WriteSettingInt(kReportTimeoutKey, 30);
        UseSection(QStringLiteral("Smtp"));
        WriteSettingText(QStringLiteral("ServerName"), QStringLiteral("127.0.0.1"));
        WriteSettingText(QStringLiteral("SMTP_Port"), QString::number(port));
        UseSection(QStringLiteral("Email"));
        WriteSettingText(QStringLiteral("PersonalEmail"), QStringLiteral("dumpvakt@firma.example.no"));
        UseStandardSection();
    }

    // Types `reportTo` into the window, presses "Send prøve-e-post" and returns the messages shown.
    static QStringList SendFromWindow(const QString& reportTo) {
        RecordingReporter::Record record;
        ScopedReporter reporter(std::make_unique<RecordingReporter>(&record));
        Open([reportTo](TSQLBackupConfigForm& form) {
            EXPECT_EQ(form.NightlyGroup->SendTestMail->text(), "Send prøve-e-post");
            form.NightlyGroup->ReportTo->setText(reportTo);
            form.NightlyGroup->SendTestMail->click();
            form.close();
        });
        EXPECT_EQ(record.busyOn, record.busyOff);
        return record.messages;
    }

    testing::ScopedEnv source_;
};

// Sent to whom, and the server's refusal of one recipient in the same message; the recipients the
// window shows are the ones that get it; the mail is the report's kind of mail.
TEST_F(TrialMailTest, SendsNowAndSaysToWhomAndWhatTheServerRefused) {
    ASSERT_TRUE(testing::LocalSmtpServer::Available()) << "python3-aiosmtpd is missing";
    testing::LocalSmtpServer::Options options = testing::LocalSmtpServer::With(testing::LocalSmtpServer::Tls::None);
    options.refuse = {"sjef@firma.example.no"};
    testing::LocalSmtpServer server(temp_.path() / "smtp", options);
    ASSERT_NE(server.port(), 0);
    MailSettings(server.port());

    EXPECT_EQ(SendFromWindow(QStringLiteral("drift@firma.example.no, sjef@firma.example.no")).join("\n---\n").toStdString(),
              "Send prøve-e-post|Prøve-e-posten er sendt til drift@firma.example.no.\n"
              "Tenaren tok ikkje imot mottakaren \"sjef@firma.example.no\": 550 5.1.1 No such mailbox here");
    ASSERT_EQ(server.Mails().size(), 1u) << server.Events();
    const std::string mail = server.Mails()[0];
    EXPECT_NE(mail.find("From: dumpvakt@firma.example.no"), std::string::npos) << mail;
    EXPECT_NE(testing::DecodeQuotedPrintable(mail.substr(mail.find("\r\n\r\n") + 4)).find("Dette er ei prøve-e-post"),
              std::string::npos)
        << mail;
    EXPECT_EQ(server.Events().find("lagra@"), std::string::npos) << server.Events();
    // What the window showed is what it stored.
    EXPECT_EQ(ReadSettingText(kReportToKey), "drift@firma.example.no, sjef@firma.example.no");
    EXPECT_TRUE(TheProgramLog().LogLines().join('\n').contains(QStringLiteral("EPOST: Prøve-e-posten er sendt til")));

    // Nobody it could reach: the server's refusal, and no mail.
    const QStringList refused = SendFromWindow(QStringLiteral("sjef@firma.example.no"));
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].startsWith(QStringLiteral("Send prøve-e-post|Prøve-e-posten kunne ikkje sendast: ")))
        << refused[0].toStdString();
    EXPECT_TRUE(refused[0].endsWith(
        QStringLiteral("\nTenaren tok ikkje imot mottakaren \"sjef@firma.example.no\": 550 5.1.1 No such mailbox here")))
        << refused[0].toStdString();
    EXPECT_EQ(server.Mails().size(), 1u);
}

// The server takes the message and drops the connection before it answers: the mail is not
// called sent, and the one message says why; the window still closes and stores what it shows.
TEST_F(TrialMailTest, AServerThatDropsTheConnectionMidConversationIsNoSentMail) {
    ASSERT_TRUE(testing::LocalSmtpServer::Available()) << "python3-aiosmtpd is missing";
    testing::LocalSmtpServer::Options options = testing::LocalSmtpServer::With(testing::LocalSmtpServer::Tls::None);
    options.dropAtData = true;
    testing::LocalSmtpServer server(temp_.path() / "smtp", options);
    ASSERT_NE(server.port(), 0);
    MailSettings(server.port());

    const QStringList shown = SendFromWindow(QStringLiteral("drift@firma.example.no"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Send prøve-e-post|Prøve-e-posten kunne ikkje sendast: ")))
        << shown[0].toStdString();
    EXPECT_FALSE(shown[0].contains(QStringLiteral("er sendt til")));
    EXPECT_NE(server.Events().find("DROPPED"), std::string::npos) << server.Events();
    EXPECT_TRUE(server.Mails().empty());
    EXPECT_EQ(ReadSettingText(kReportToKey), "drift@firma.example.no");
}

// The settings file lies on a disk that is full: closing the window says so once, leaves the file
// on disk whole and as it was, and keeps what the window showed for the next save.
TEST_F(BackupConfigFormTest, ASettingsFileOnAFullDiskIsToldAndLeftWhole) {
    const std::filesystem::path diskFolder = temp_.path() / "disk";
    testing::SmallDisk disk(diskFolder, "64k");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    const std::string original = "[STANDARD]\r\nSQL_Jobs=2\r\n";
    std::ofstream(diskFolder / "user.ini", std::ios::binary) << original;
    {
        std::ofstream filler(diskFolder / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size())) {
        }
    }
    const QString path = SettingsPath(diskFolder);
    Reopen(path);
    RecordingReporter::Record record;
    ScopedReporter reporter(std::make_unique<RecordingReporter>(&record));
    for (const char* jobs : {"6", "8"}) {
        Open([jobs](TSQLBackupConfigForm& form) {
            form.NightlyGroup->Jobs->setText(QString::fromLatin1(jobs));
            form.close();
        });
    }
    ASSERT_EQ(record.messages.size(), 1) << record.messages.join('\n').toStdString();
    EXPECT_TRUE(record.messages[0].contains(QStringLiteral("FEIL: Kunne ikke lagre innstillingene: "))) << record.messages[0].toStdString();
    EXPECT_EQ(testing::TempDir::ReadFile(diskFolder / "user.ini"), original);
    EXPECT_EQ(ReadSettingText("SQL_Jobs"), "8");
    std::filesystem::remove(diskFolder / "filler");
    SaveSettings();
    EXPECT_EQ(OnDisk(path, "SQL_Jobs").value_or("<missing>"), "8");
}

}  // namespace
}  // namespace dumpvakt
