// The logon window as a person uses it: the three methods, the per-user settings file each one
// makes current, cancel, clearing the saved logon and the logon without a pause.
#include "database/forms/logon_form.h"
#include "database/logon_settings.h"
#include "database/program_exit.h"
#include "database/shared_database.h"
#include "environment/program_state.h"
#include "environment/reporter.h"
#include "environment/settings.h"
#include "ui/display_mode.h"
#include "ui/image_button.h"
#include "ui_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace dumpvakt {
namespace {

const QString kTitle = QStringLiteral("Fjordkontor Administrator Pålogging");

// Answers every yes/no question with yes and keeps the questions.
class YesReporter : public Reporter {
public:
    explicit YesReporter(QStringList& questions) : questions_(questions) {}
    void ShowMessage(const QString&, const QString&) override {}
    bool AskYesNo(const QString& question, bool) override {
        questions_ << question;
        return true;
    }
    std::optional<QString> AskInput(const QString&, const QString&, bool) override { return std::nullopt; }
    void SetBusy(bool) override {}
    void ProcessOneEvent() override {}
    void ReportError(const QString&) override {}

private:
    QStringList& questions_;
};

// A program run whose settings folder lies in the test's application-data folder, found as
// start-up finds it.
class LogonFormTest : public UiTest {
protected:
    LogonFormTest() : oldWorkingFolder_(QDir::currentPath()) {
        ResetSharedDatabase();
        ResetProgramExit();
        ResetSettings();
        std::filesystem::create_directories(temp_.path() / "work");
        QDir::setCurrent(QString::fromStdString((temp_.path() / "work").string()));
        LocateSettingsFile();
    }
    ~LogonFormTest() override {
        QDir::setCurrent(oldWorkingFolder_);
        // A request to end the program stops every event loop until the application's own loop
        // has run once; the next test needs its modal windows to wait again.
        if (ProgramExitRequested()) {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            QCoreApplication::exec();
        }
        ResetSharedDatabase();
        ResetProgramExit();
    }

    static QString CurrentFileName() { return QFileInfo(SettingsPath()).fileName(); }
    // A picture of the window for the documentation, when DUMPVAKT_SCREENSHOT_DIR names a folder.
    static void Screenshot(QWidget& window, const QString& name) {
        const QString folder = qEnvironmentVariable("DUMPVAKT_SCREENSHOT_DIR");
        if (!folder.isEmpty()) window.grab().save(folder + u'/' + name + QStringLiteral(".png"));
    }
    static void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    // Runs ShowLogon with `steps` done on the window as soon as it is shown.
    static int Logon(std::function<void(TLogonForm&)> steps) {
        WhenModalShown([steps](QWidget* window) {
            auto* form = qobject_cast<TLogonForm*>(window);
            ASSERT_NE(form, nullptr);
            steps(*form);
        });
        return ShowLogon(kTitle);
    }
    // ShowLogon where the window should close by itself; should it wait instead, the guard
    // cancels it, so the test fails at once rather than hanging.
    static int LogonWithoutPause() {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (auto* form = qobject_cast<TLogonForm*>(QApplication::activeModalWidget())) Click(form->BitBtn1);
        });
        guard.start(2000);
        return ShowLogon(kTitle);
    }

private:
    QString oldWorkingFolder_;
};

TEST_F(LogonFormTest, LinksSwitchBetweenTheThreeMethodsAndSizeTheWindow) {
    // An older version's program file in the working folder goes when the window is shown.
    temp_.WriteFile("work/Fjord10.exe", "MZ");
    TLogonForm form;
    form.SetFormHeight(0);
    form.show();
    EXPECT_FALSE(QFileInfo::exists("Fjord10.exe"));
    struct Expected {
        int method;
        QWidget* panel;
        const char* link;
        bool cardLinkShown;
        int height;
    };
    auto check = [&form](const Expected& e) {
        EXPECT_EQ(form.LogonMethod, e.method);
        for (QWidget* panel : {form.ServerPanel, form.UserPanel, form.RFIDPanel})
            EXPECT_EQ(panel->isVisible(), panel == e.panel) << panel->objectName().toStdString();
        EXPECT_EQ(form.LogonLabel->text(), QString::fromUtf8(e.link));
        EXPECT_EQ(form.RFID->isVisible(), e.cardLinkShown);
        EXPECT_EQ(form.height(), e.height);
    };
    // First logon with an empty shared file: the user logon, nothing filled, nothing to save yet.
    check({kUserLogon, form.UserPanel, "Serverpålogging", true, 326 + 223});
    EXPECT_TRUE(form.email->currentText().isEmpty());
    EXPECT_FALSE(form.SaveLogon->isVisible());
    EXPECT_EQ(form.ConnectButton->text(), "Logg på");
    EXPECT_EQ(form.VersjonLabel->text(), "Versjon 11.46-3069  15.04.2024");

    form.HeaderLabel->setText(kTitle);
    Screenshot(form, "logon_user");
    Click(form.LogonLabel);
    check({kServerLogon, form.ServerPanel, "Brukerpålogging", true, 326 + 294});
    Screenshot(form, "logon_server");
    Click(form.RFID);
    check({kCardLogon, form.RFIDPanel, "Brukerpålogging", false, 326 + 139});
    Screenshot(form, "logon_card");
    Click(form.LogonLabel);
    check({kUserLogon, form.UserPanel, "Serverpålogging", true, 326 + 223});

    QTest::keyClicks(form.userpassword, "x");
    EXPECT_TRUE(form.SaveLogon->isVisible());
}

TEST_F(LogonFormTest, ServerLogonMakesServerDatabaseUserFileCurrent) {
    const int method = Logon([](TLogonForm& form) {
        EXPECT_EQ(form.HeaderLabel->text(), kTitle);
        Click(form.LogonLabel);
        QTest::keyClicks(form.Server, "db");
        QTest::keyClicks(form.Database, "fk");
        QTest::keyClicks(form.ServerUser, "root");
        QTest::keyClicks(form.ServerPassword, "pw");
        EXPECT_EQ(form.ServerPassword->displayText(), "**");
        Click(form.ConnectButton);
    });
    EXPECT_EQ(method, kServerLogon);
    EXPECT_EQ(UserSettingsFile(), "db_fk_root.ini");
    EXPECT_EQ(CurrentFileName(), "db_fk_root.ini");
    EXPECT_EQ(DbServer(), "db");
    EXPECT_EQ(DbDatabase(), "fk");
    EXPECT_EQ(DbUser(), "root");
    EXPECT_EQ(DbPassword(), "pw");
    EXPECT_FALSE(ProgramClosing());
}

TEST_F(LogonFormTest, CardLogonUsesAHashedFileName) {
    const int method = Logon([](TLogonForm& form) {
        Click(form.RFID);
        EXPECT_EQ(QApplication::focusWidget(), form.RFIDkode);
        QTest::keyClicks(form.RFIDkode, "0004711");
        QTest::keyClick(form.RFIDkode, Qt::Key_Return);  // "Logg på" is the default button
    });
    EXPECT_EQ(method, kCardLogon);
    EXPECT_EQ(LogonUser().CardCode, "0004711");
    EXPECT_EQ(UserSettingsFile(), "kort_06fd04dbf44df518.ini");
    EXPECT_EQ(CurrentFileName(), "kort_06fd04dbf44df518.ini");
}

TEST_F(LogonFormTest, SavedUserLogonFillsTheNextWindowAndClosingItAnyOtherWayLogsOn) {
    ASSERT_EQ(Logon([](TLogonForm& form) {
                  form.email->setEditText("kari@fjord.no");
                  QTest::keyClicks(form.userpassword, "hemmeleg");
                  form.SaveLogon->setChecked(true);
                  Click(form.ConnectButton);
              }),
              kUserLogon);
    EXPECT_EQ(CurrentFileName(), "kari@fjord.no.ini");
    EXPECT_TRUE(SaveLogonData());

    const int method = Logon([](TLogonForm& form) {
        EXPECT_EQ(form.email->currentText(), "kari@fjord.no");
        EXPECT_EQ(form.email->count(), 1);
        EXPECT_EQ(form.userpassword->text(), "hemmeleg");
        EXPECT_FALSE(form.SaveLogon->isVisible());
        Click(form.CloseImage);
    });
    EXPECT_EQ(method, kUserLogon);
    EXPECT_EQ(LogonUser().Email, "kari@fjord.no");
    EXPECT_EQ(LogonUser().Password, "hemmeleg");
    EXPECT_EQ(CurrentFileName(), "kari@fjord.no.ini");
}

TEST_F(LogonFormTest, AutoLogonClosesAtOnceWithTheSavedServerLogon) {
    AcceptLogon(kServerLogon, {.Server = "db", .Database = "fk", .ServerUser = "root", .ServerPassword = "pw"}, true);
    WriteSettingBool("autologon", true);  // in the per-user file, now current
    DbServer().clear();
    DbPassword().clear();

    EXPECT_EQ(LogonWithoutPause(), kServerLogon);
    EXPECT_EQ(DbServer(), "db");
    EXPECT_EQ(DbPassword(), "pw");
    EXPECT_EQ(CurrentFileName(), "db_fk_root.ini");

    // An unattended run waits for nobody, whatever "autologon" says.
    WriteSettingBool("autologon", false);
    DbServer().clear();
    SetPromptsUnattended(true);
    const int unattended = LogonWithoutPause();
    SetPromptsUnattended(false);
    EXPECT_EQ(unattended, kServerLogon);
    EXPECT_EQ(DbServer(), "db");
}

TEST_F(LogonFormTest, CancelEndsTheProgram) {
    EXPECT_EQ(Logon([](TLogonForm& form) { Click(form.BitBtn1); }), kLogonCancelled);
    EXPECT_TRUE(ProgramClosing());
    EXPECT_TRUE(ProgramExitRequested());
    EXPECT_TRUE(UserSettingsFile().isEmpty());
}

TEST_F(LogonFormTest, ClearingTheSavedLogonEmptiesItAndEndsTheProgram) {
    AcceptLogon(kUserLogon, {.Server = "db", .Email = "kari@fjord.no", .UserPassword = "pw"}, true);
    QStringList questions;
    ScopedReporter reporter(std::make_unique<YesReporter>(questions));

    EXPECT_EQ(Logon([](TLogonForm& form) { Click(form.CleanImage); }), kLogonCancelled);
    EXPECT_EQ(questions, QStringList{"Vil du slette all påloggingsinformasjon?"});
    EXPECT_TRUE(ProgramClosing());
    EXPECT_EQ(CurrentFileName().toUpper(), "VINDHAUG.INI");
    SettingsFile& shared = CurrentSettings();
    EXPECT_EQ(shared.RawValue("PersonalEmailList0").value_or("<missing>"), "");
    shared.UseSection("Email");
    EXPECT_EQ(shared.RawValue("PersonalPassword").value_or("<missing>"), "");
    shared.UseSection("FIRMA_SQL");
    EXPECT_EQ(shared.RawValue("Servername").value_or("<missing>"), "");
    shared.UseStandardSection();
}

}  // namespace
}  // namespace dumpvakt
