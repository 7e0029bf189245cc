/*
 * Tests the non-interactive reporter and the program-wide reporter slot. The first test checks
 * that UnattendedReporter copies each message and question to the program log and to a given error
 * stream, answers with the preset defaults, and keeps a masked preset out of both. The second
 * checks that with nothing installed CurrentReporter falls back to an UnattendedReporter, and that
 * nested ScopedReporter objects each route messages to their own reporter and restore the one
 * before them when their scope ends.
 */
#include "environment/program_log.h"
#include "environment/reporter.h"
#include "environment/unattended_reporter.h"
#include "recording_reporter.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <sstream>

namespace dumpvakt {
namespace {

TEST(UnattendedReporter, WritesEveryMessageToLogAndErrorStreamAndAnswersWithPresets) {
    // Starts from an empty log with file logging on, so every reported line is kept in LogLines.
    ResetProgramLog();
    SetLogToFile(true);
    std::ostringstream err;
    UnattendedReporter reporter(err);

    reporter.ShowMessage(QStringLiteral("Feil under åpning av x"), QStringLiteral("FEIL"));
    EXPECT_TRUE(reporter.AskYesNo(QStringLiteral("Avslutte?"), true));
    EXPECT_FALSE(reporter.AskYesNo(QStringLiteral("Slette?"), false));
    EXPECT_EQ(reporter.AskInput(QStringLiteral("Database"), QStringLiteral("firma"), false),
              QStringLiteral("firma"));
    EXPECT_EQ(reporter.AskInput(QStringLiteral("Passord"), QStringLiteral("hemmeleg"), true),
              QStringLiteral("hemmeleg"));
    reporter.ReportError(QStringLiteral("Table 'x' doesn't exist"));

    const QStringList& lines = TheProgramLog().LogLines();
    // One message, two yes/no questions, two inputs and one error make six lines; the masked input
    // still leaves a line, just without its value.
    ASSERT_EQ(lines.size(), 6);
    // Each log line must begin with a day.month.year time stamp and a space.
    const QRegularExpression dated(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d "));
    for (const QString& line : lines) EXPECT_TRUE(dated.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" FEIL: Feil under åpning av x")));
    EXPECT_TRUE(lines[5].endsWith(QStringLiteral("Table 'x' doesn't exist")));

    const std::string stderrText = err.str();
    EXPECT_NE(stderrText.find("FEIL: Feil under åpning av x\n"), std::string::npos);
    EXPECT_NE(stderrText.find("Avslutte?"), std::string::npos);
    EXPECT_NE(stderrText.find("firma"), std::string::npos);
    // A masked preset is a secret: it reaches neither the log nor the error stream.
    EXPECT_EQ(stderrText.find("hemmeleg"), std::string::npos);
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("hemmeleg")));
}

TEST(Reporter, ProgramWideReporterFallsBackToUnattendedAndScopesRestore) {
    EXPECT_FALSE(ReporterInstalled());
    EXPECT_TRUE(dynamic_cast<UnattendedReporter*>(&CurrentReporter()) != nullptr);
    RecordingReporter::Record outer;
    {
        ScopedReporter scoped(std::make_unique<RecordingReporter>(&outer));
        EXPECT_TRUE(ReporterInstalled());
        CurrentReporter().ShowMessage(QStringLiteral("x"));
        {
            RecordingReporter::Record inner;
            ScopedReporter nested(std::make_unique<RecordingReporter>(&inner));
            CurrentReporter().ShowMessage(QStringLiteral("y"));
            // While the nested reporter is installed, the outer one receives nothing; a message
            // shown without a title records as an empty title before the bar.
            EXPECT_EQ(inner.messages, QStringList{"|y"});
        }
        CurrentReporter().ShowMessage(QStringLiteral("z"));
    }
    // Once the nested scope ends, messages go back to the outer reporter, and after the outer
    // scope nothing is installed.
    EXPECT_EQ(outer.messages, (QStringList{"|x", "|z"}));
    EXPECT_FALSE(ReporterInstalled());
}

}  // namespace
}  // namespace dumpvakt
