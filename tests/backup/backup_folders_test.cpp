// The backup folder layout: the names the two windows build, and the creation of a database's
// three folders with its log lines and its one message.
#include "backup/backup_folders.h"

#include "environment/program_log.h"
#include "environment/reporter.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

namespace dumpvakt {
namespace {

// Tests the backup folder helpers. The path builders join a start folder, a database name and
// fixed subfolder names by plain concatenation. CreateBackupFolders makes whatever is missing,
// logs each step, and returns a count above zero when something fails. MessageList puts every
// shown message and reported error into a list the caller owns, answers each question with its
// preset, and never gives input. LoggedTexts reads the program log without the 20-character date
// and time in front of each line. The log is reset and switched on before each checked call, so it
// holds only that call's lines.
class MessageList : public Reporter {
public:
    explicit MessageList(QStringList& messages) : messages_(messages) {}
    void ShowMessage(const QString& text, const QString&) override { messages_ << text; }
    bool AskYesNo(const QString&, bool preset) override { return preset; }
    std::optional<QString> AskInput(const QString&, const QString&, bool) override { return std::nullopt; }
    void SetBusy(bool) override {}
    void ProcessOneEvent() override {}
    void ReportError(const QString& text) override { messages_ << text; }

private:
    // A reference, so the list must outlive the reporter; the test declares the list first so that
    // the reporter goes first.
    QStringList& messages_;
};

QStringList LoggedTexts() {
    QStringList texts;
    for (const QString& line : TheProgramLog().LogLines()) texts << line.mid(20);
    return texts;
}

TEST(BackupFolders, NamesAreJoinedByPlainConcatenation) {
    const QString f = DatabaseFolder(QStringLiteral("/srv/backup/"), QStringLiteral("kunde"));
    EXPECT_EQ(f, QStringLiteral("/srv/backup/kunde"));
    EXPECT_EQ(BackupSqlFolder(f), QStringLiteral("/srv/backup/kunde/Backup_SQL/"));
    EXPECT_EQ(BackupBlobFolder(f), QStringLiteral("/srv/backup/kunde/Backup_BLOB/"));
    // A start folder typed without its "/" gives a sibling name, as the administrators know it.
    EXPECT_EQ(DatabaseFolder(QStringLiteral("/srv/backup"), QStringLiteral("kunde")), QStringLiteral("/srv/backupkunde"));
    EXPECT_EQ(TableScriptFile(QStringLiteral("/srv/backup/kunde/Backup_SQL/"), QStringLiteral("orders")),
              QStringLiteral("/srv/backup/kunde/Backup_SQL/orders.sql"));
    // An empty script folder leaves a bare file name, which resolves against the working
    // directory.
    EXPECT_EQ(TableScriptFile(QString(), QStringLiteral("orders")), QDir::current().absoluteFilePath("orders.sql"));
    EXPECT_FALSE(FolderExists(QString()));
}

TEST(BackupFolders, CreatesWhatIsMissingAndTellsAboutFailures) {
    testing::TempDir temp;
    QStringList messages;
    ScopedReporter reporter(std::make_unique<MessageList>(messages));
    ResetProgramLog();
    SetLogToFile(true);

    const QString f = QString::fromStdString(temp.folder()) + QStringLiteral("kunde");
    // mkpath also makes the database folder, so only the blob folder is left to create: one
    // "Oppretter mappen" line and no message.
    QDir().mkpath(BackupSqlFolder(f));  // the script folder is there already
    EXPECT_EQ(CreateBackupFolders(f), 0);
    EXPECT_TRUE(FolderExists(BackupBlobFolder(f)));
    EXPECT_EQ(LoggedTexts(), QStringList{QStringLiteral("Oppretter mappen ") + BackupBlobFolder(f)});
    EXPECT_TRUE(messages.isEmpty());

    ResetProgramLog();
    SetLogToFile(true);
    const QString orphan = QString::fromStdString(temp.folder()) + QStringLiteral("missing/parent/kunde");
    // "missing/parent" does not exist, so each of the three folder creations gives its own FEIL
    // line, and one message names the database folder.
    EXPECT_GT(CreateBackupFolders(orphan), 0);
    EXPECT_EQ(LoggedTexts().size(), 3);
    for (const QString& line : LoggedTexts()) EXPECT_TRUE(line.startsWith(QStringLiteral("FEIL: [mkdirsafe:"))) << line.toStdString();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Finn ikkje mappa ") + orphan +
                                    QStringLiteral(" eller undermapper. Det er ein feil i oppretting av mapper, kan det "
                                                   "vere ein feil?")});
    // Leaves the program log empty for later tests in the same process.
    ResetProgramLog();
}

}  // namespace
}  // namespace dumpvakt
