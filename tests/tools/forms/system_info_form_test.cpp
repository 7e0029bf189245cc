// The system information window: its values, and what each click does — the program log saved
// and shown (in the log viewer when the working folder has one, else in the editor), the
// settings file saved and opened, the maker's web site, and an update whose download fails.
#include "database/program_exit.h"
#include "database/shared_database.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/settings.h"
#include "environment/system_identity.h"
#include "forms_fixture.h"
#include "server/download_server.h"
#include "tools/forms/editor_form.h"
#include "tools/forms/system_info_form.h"
#include "tools/web_address.h"
#include "ui/image_button.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTcpServer>
#include <QThread>

namespace dumpvakt {
namespace {

class SystemInfoTest : public FormsTest {
protected:
    SystemInfoTest() {
        DbServer().clear();
        DbDatabase().clear();
        form_.show();
    }
    ~SystemInfoTest() override { form_.close(); }
    static QString Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
    }

    TSystemInfoForm form_;
};

TEST_F(SystemInfoTest, ShowsTheProgramAndWhereItRuns) {
    EXPECT_EQ(form_.HeaderLabel->text(), "Fjordkontor");
    EXPECT_EQ(form_.SystemLAbel->text(), "11.46/64");
    EXPECT_EQ(form_.SystemDatoLabel->text(), "15.04.2024");
    EXPECT_EQ(form_.SystemBuildt->text(), "3069");
    EXPECT_EQ(form_.Prog->text(), Folder("bin/dumpvakt"));
    EXPECT_EQ(form_.inifilen->text(), SettingsPath());
    EXPECT_EQ(form_.WinVersion->text(), WindowsVersionText());
    EXPECT_EQ(form_.MyIP->text(), LocalIPAddress());
    EXPECT_EQ(form_.ServerCaption->text(), "SQL-tenar:");
    // Without a server and database only the joining text is left.
    EXPECT_EQ(form_.ServerLabel->text(), "  Database: ");
    EXPECT_EQ(form_.UpdateLabel->text(), "Last ned siste versjon av programmet");
    EXPECT_EQ(form_.DownloadLabel->text(), "Last ned innstillinger");
    EXPECT_EQ(form_.UploadLabel->text(), "Last opp innstillinger");

    DbServer() = "db.firma.no:3307";
    DbDatabase() = "firma";
    TSystemInfoForm again;
    again.show();
    EXPECT_EQ(again.ServerLabel->text(), "db.firma.no:3307  Database: firma");
}

TEST_F(SystemInfoTest, TheProgramLogIsSavedRecordedAndOpenedInTheEditor) {
    WriteLog("første linje");
    form_.MyIP->clicked();
    const QString log = ProgramLogFileName();
    const QString text = Read(log);
    EXPECT_TRUE(text.contains("første linje"));
    const QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains("LOGSTRING: ")) << text.toStdString();
    UseSection("log");
    EXPECT_EQ(ReadSettingText("SISTEFIL1"), log);
    UseStandardSection();
    ASSERT_NE(EditorWindow(), nullptr);
    EXPECT_TRUE(EditorWindow()->isVisible());
    EXPECT_EQ(EditorWindow()->HeaderLabel->text(), log);
    EditorWindow()->close();
}

TEST_F(SystemInfoTest, TheEditorItOpensTakesTypingWhileItStaysOpenOverItsOwner) {
    // The window that opens system information, with a field of its own.
    TDialogForm owner(QStringLiteral("OwnerForm"), QSize(700, 500));
    auto* ownerField = new QLineEdit(owner.ClientPanel);
    owner.show();
    ownerField->setFocus();
    WriteLog("linje i loggen");

    // Keys arrive through the window system, as a person's do: a window blocked by a modal one
    // never gets them.
    const auto type = [](QWidget* window, const QString& text) {
        for (const QChar c : text) QTest::keyClick(window->windowHandle(), c.toLatin1());
    };
    QString typedInEditor;
    bool systemInfoStillOpen = false;
    WhenModalShown([&](QWidget* modal) {
        auto* info = qobject_cast<TSystemInfoForm*>(modal);
        ASSERT_NE(info, nullptr);
        QTest::mouseClick(info->MyIP, Qt::LeftButton);  // the program log in the editor
        TEditorForm* editor = EditorWindow();
        ASSERT_NE(editor, nullptr);
        editor->Memo1->setFocus();
        editor->Memo1->moveCursor(QTextCursor::Start);
        type(editor, QStringLiteral("hei "));
        typedInEditor = editor->Memo1->document()->firstBlock().text();
        type(&owner, QStringLiteral("nei"));  // the owner waits for system information
        systemInfoStillOpen = info->isVisible();
        script_.yesNo = {false};
        editor->close();
        info->close();
    });
    ShowSystemInfo(&owner);

    EXPECT_TRUE(systemInfoStillOpen);
    EXPECT_TRUE(typedInEditor.startsWith(QStringLiteral("hei "))) << typedInEditor.toStdString();
    EXPECT_TRUE(ownerField->text().isEmpty());
    EXPECT_EQ(script_.questions, QStringList{"Vil du lagre fila " + ProgramLogFileName() + "? [Ja]"});
}

TEST_F(SystemInfoTest, TheLogViewerOfTheWorkingFolderGetsTheLogFile) {
    // The viewer writes the argument it was given beside itself.
    Write(Folder("work/loggviser"), "#!/bin/sh\nprintf '%s' \"$1\" > viewer-argument.txt\n");
    QFile::setPermissions(Folder("work/loggviser"), QFile::permissions(Folder("work/loggviser")) | QFileDevice::ExeOwner);
    form_.Prog->clicked();
    const QString argument = Folder("work/viewer-argument.txt");
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(argument) && waited.elapsed() < 10000) QThread::msleep(20);
    QThread::msleep(50);
    EXPECT_EQ(Read(argument), ProgramLogFileName());
    EXPECT_TRUE(EditorWindow() == nullptr || !EditorWindow()->isVisible());
}

TEST_F(SystemInfoTest, TheSettingsFileIsSavedBeforeItIsOpened) {
    WriteSettingText("Merke", "lagra");
    form_.inifilen->clicked();
    EXPECT_TRUE(Read(SettingsPath()).contains("Merke=lagra"));
    EXPECT_EQ(opened_, QStringList{SettingsPath()});

    form_.WebImage->clicked();
    EXPECT_EQ(opened_.mid(1), QStringList{kDefaultMakerWebSite});
}

TEST_F(SystemInfoTest, AnUpdateThatCannotBeFetchedLeavesTheProgramRunning) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString server = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    WriteSettingText(kDownloadServerKey, server);
    QDir().mkpath(Folder("bin"));
    form_.UpdateLabel->clicked();
    EXPECT_EQ(script_.messages, QStringList{"Feil i nedlasting av: " + server + "/ftp/64/qupdate"});
    EXPECT_FALSE(ProgramExitRequested());
    EXPECT_FALSE(ProgramClosing());
    EXPECT_FALSE(QFile::exists(UpdaterPath()));
}

}  // namespace
}  // namespace dumpvakt
