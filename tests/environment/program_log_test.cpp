/*
 * Tests for ProgramLog and the TextFile helpers. A ProgramLog keeps its lines in memory: WriteLog
 * stamps and stores lines only while file logging is on, LoadFromFile reads an existing file, the
 * save calls write the lines out and empty the list, and ClearLog rewrites the file to one stamped
 * line. The TextFile functions return the system error number and report each failure through the
 * installed reporter, which RecordingReporter captures here.
 */
#include "environment/folders.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/settings.h"
#include "environment/text_file.h"
#include "environment_fixture.h"
#include "recording_reporter.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

namespace dumpvakt {
namespace {

using testing::TempDir;

// The stamp is a two-digit, two-digit, four-digit date, a time and a space; it is 19 characters
// before that space, so tests compare from mid(19) or mid(20).
const QRegularExpression kDated(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d "));

QString PathIn(const TempDir& dir, const char* name) { return QString::fromStdString((dir.path() / name).string()); }

// With logging off, WriteLog returns -1 and stores nothing. Once on, it returns 0 and stores one
// stamped entry, keeping an embedded CRLF inside that entry, and nothing reaches the file before a
// save.
TEST(ProgramLog, WritesOnlyWhileLogToFileIsOnAndOnlyInMemory) {
    TempDir dir;
    ProgramLog log(PathIn(dir, "x.log"));
    EXPECT_EQ(log.WriteLog("qConnect: off"), -1);
    EXPECT_TRUE(log.LogLines().isEmpty());
    log.SetLogToFile(true);
    EXPECT_EQ(log.WriteLog("qConnect: Klargjer tilkopling til SQL-tenar"), 0);
    EXPECT_EQ(log.WriteLog("two\r\nlines"), 0);
    ASSERT_EQ(log.LogLines().size(), 2);
    EXPECT_TRUE(kDated.match(log.LogLines()[0]).hasMatch());
    EXPECT_EQ(log.LogLines()[0].mid(19), QStringLiteral(" qConnect: Klargjer tilkopling til SQL-tenar"));
    EXPECT_TRUE(log.LogLines()[1].endsWith(QStringLiteral(" two\r\nlines")));
    EXPECT_FALSE(QFileInfo::exists(PathIn(dir, "x.log")));
}

TEST(ProgramLog, GrowsAcrossRunsAndEndsWithTheStartupTrace) {
    TempDir dir;
    // The old file mixes CRLF, a bare LF and a Windows-1252 byte; loading splits on both line ends
    // and decodes the last line.
    dir.WriteFile("x.log", "01.01.2024 10:00:00 old one\r\n01.01.2024 10:00:01 old two\nbl\xe5\r\n");
    const QString file = PathIn(dir, "x.log");
    ProgramLog log(file);
    ASSERT_TRUE(log.LoadFromFile());
    EXPECT_EQ(log.LogLines(), (QStringList{"01.01.2024 10:00:00 old one", "01.01.2024 10:00:01 old two", "blå"}));
    log.SetLogToFile(true);
    log.WriteLog("first\r\nsecond");
    log.SaveOnDemand("LOGSTRING:  kq_basic_START: x");
    log.SaveAtExit("LOGSTRING:  kq_basic_START: x");
    EXPECT_TRUE(log.LogLines().isEmpty());

    const std::string text = TempDir::ReadFile(dir.path() / "x.log");
    // rfind at position 0 tests for a prefix: the old lines come first, rewritten with CRLF and
    // the byte as UTF-8.
    EXPECT_EQ(text.rfind("01.01.2024 10:00:00 old one\r\n01.01.2024 10:00:01 old two\r\nbl\xc3\xa5\r\n", 0), 0u);
    const QStringList lines = QString::fromStdString(text).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 8);  // 3 old, "first", "second", two traces, "" after the last line end
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(" first")));
    // The second line of a multi-line entry gets no stamp of its own.
    EXPECT_EQ(lines[4], QStringLiteral("second"));
    for (int i : {5, 6}) {
        EXPECT_TRUE(kDated.match(lines[i]).hasMatch());
        // mid(20) skips the stamp and its space; each of the two saves appended one trace line
        // with its given text.
        EXPECT_TRUE(lines[i].mid(20).startsWith(QStringLiteral("LOGSTRING:  kq_basic_START: "))) << lines[i].toStdString();
    }
    EXPECT_EQ(lines[7], QString());
}

TEST(ProgramLog, WithLogToFileOffTheExitLeavesTheFileAndOnDemandWritesBackWhatWasLoaded) {
    TempDir dir;
    dir.WriteFile("x.log", "a\nb\n");
    ProgramLog log(PathIn(dir, "x.log"));
    log.LoadFromFile();
    EXPECT_EQ(log.WriteLog("ignored"), -1);
    // With logging off, SaveAtExit leaves the file untouched, while SaveOnDemand below writes back
    // the loaded lines with CRLF and adds no trace here.
    log.SaveAtExit("LOGSTRING: ");
    EXPECT_EQ(TempDir::ReadFile(dir.path() / "x.log"), "a\nb\n");

    ProgramLog again(PathIn(dir, "x.log"));
    again.LoadFromFile();
    again.SaveOnDemand("LOGSTRING: ");
    EXPECT_EQ(TempDir::ReadFile(dir.path() / "x.log"), "a\r\nb\r\n");
}

TEST(ProgramLog, ClearLogEmptiesFileAndLinesToOneLineWhateverLogToFileSays) {
    TempDir dir;
    dir.WriteFile("x.log", "old\r\n");
    ProgramLog log(PathIn(dir, "x.log"));
    log.LoadFromFile();
    // ClearLog works with logging off: the file and the list shrink to one stamped line.
    log.ClearLog();
    ASSERT_EQ(log.LogLines().size(), 1);
    EXPECT_TRUE(kDated.match(log.LogLines()[0]).hasMatch());
    EXPECT_EQ(log.LogLines()[0].mid(19), QStringLiteral(" LOGGFIL TØMT (TextFile.ClearLog)."));
    EXPECT_EQ(TempDir::ReadFile(dir.path() / "x.log"), log.LogLines()[0].toStdString() + "\r\n");
    ProgramLog fresh(PathIn(dir, "new.log"));
    fresh.ClearLog();
    // A newly created file gets owner read and write permissions and no others.
    EXPECT_EQ(QFile::permissions(PathIn(dir, "new.log")), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    RecordingReporter::Record record;
    ScopedReporter reporter(std::make_unique<RecordingReporter>(&record));
    ProgramLog nowhere(PathIn(dir, "missing/x.log"));
    // For a folder that does not exist, the reporter receives a failure message, with error 2 in
    // brackets, while the in-memory list still gets its one line.
    nowhere.ClearLog();
    EXPECT_EQ(nowhere.LogLines().size(), 1);
    EXPECT_EQ(record.messages,
              QStringList{"FEIL|Feil under oppretting av ny fil: " + PathIn(dir, "missing/x.log") + "  (2)"});
}

TEST(TextFileFunctions, ReportEachFailureWithItsOwnMessageAndReturnTheErrorNumber) {
    TempDir dir;
    const QString missing = PathIn(dir, "missing.txt");
    const QString noFolder = PathIn(dir, "nofolder/x.txt");
    RecordingReporter::Record record;
    ScopedReporter reporter(std::make_unique<RecordingReporter>(&record));
    struct Case {
        std::function<int(TextFile&)> call;
        int error;
        QString message;
    };
    // Each helper has its own message: a read failure labels the error number, append and create
    // show it bare in parentheses, and close shows none; closing a file never opened gives EBADF.
    const Case cases[] = {
        {[&](TextFile& f) { return OpenTextForRead(f, missing); }, ENOENT,
         "FEIL|Feil under åpning av " + missing + "  (FEILNR.: 2)"},
        {[&](TextFile& f) { return OpenTextForAppend(f, missing); }, ENOENT,
         "FEIL|Feil under åpning av " + missing + "  (2)"},
        {[&](TextFile& f) { return CreateTextFile(f, noFolder); }, ENOENT,
         "FEIL|Feil under oppretting av ny fil: " + noFolder + "  (2)"},
        {[&](TextFile& f) { return CloseTextFile(f); }, EBADF, "FEIL|Feil under lukking av fil"},
    };
    for (const Case& c : cases) {
        // Clearing each round means every case sees only its own message.
        record.messages.clear();
        TextFile file;
        EXPECT_EQ(c.call(file), c.error);
        EXPECT_EQ(record.messages, QStringList{c.message});
    }
    TextFile file;
    // Writing to a file never opened returns EBADF.
    EXPECT_EQ(WriteTextLine(file, "x"), EBADF);
}

TEST(TextFileFunctions, AppendCreatesThenAppendsAndReadingAcceptsBothLineEnds) {
    TempDir dir;
    const QString file = PathIn(dir, "run.log");
    // The first call creates the file and the second appends; both write UTF-8 with CRLF.
    EXPECT_EQ(AppendLineToFile(file, "første"), 0);
    EXPECT_EQ(AppendLineToFile(file, "andre"), 0);
    EXPECT_EQ(TempDir::ReadFile(dir.path() / "run.log"), "f\xc3\xb8rste\r\nandre\r\n");

    // The file has no final line end; ReadLine accepts LF and CRLF, keeps the empty line, returns
    // the unterminated last line and decodes the Windows-1252 byte.
    dir.WriteFile("mixed.txt", "one\ntwo\r\n\r\nl\xe5st");
    TextFile reader;
    ASSERT_EQ(OpenTextForRead(reader, PathIn(dir, "mixed.txt")), 0);
    QStringList lines;
    for (QString line; reader.ReadLine(line);) lines << line;
    EXPECT_EQ(lines, (QStringList{"one", "two", "", "låst"}));
    EXPECT_EQ(CloseTextFile(reader), 0);

    TextFile writer;
    // Creating over an existing file empties it first.
    ASSERT_EQ(CreateTextFile(writer, file), 0);  // empties the existing file
    EXPECT_EQ(WriteTextLine(writer, "ny"), 0);
    EXPECT_EQ(CloseTextFile(writer), 0);
    EXPECT_EQ(TempDir::ReadFile(dir.path() / "run.log"), "ny\r\n");
}

using ProgramLogFile = FreshEnvironment;

TEST_F(ProgramLogFile, LivesInTheLogFolderUnderTheProgramsName) {
    LocateSettingsFile();
    // The log file sits in the log folder under the data folder and is named after the program
    // file.
    EXPECT_EQ(ProgramLogFileName(), Folder("appdata/Vindhaug/log/dumpvakt.log"));
    // The folder part is dropped and the extension replaced with ".log", with the name's case
    // kept; a name with no extension gets ".log" added, and the dot in the folder "a.b" is not
    // taken for an extension.
    EXPECT_EQ(LogFileNameFor("C:/Fjord/Dumpvakt.exe"), QStringLiteral("Dumpvakt.log"));
    EXPECT_EQ(LogFileNameFor("/opt/a.b/dumpvakt"), QStringLiteral("dumpvakt.log"));
}

}  // namespace
}  // namespace dumpvakt
