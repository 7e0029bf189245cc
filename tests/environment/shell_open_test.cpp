/*
 * Tests ShellOpen, which starts a program file directly, splitting its argument string into a
 * list, and hands documents, addresses and unknown names to the open handler. ShellOpenTest
 * installs a handler that records each target instead of opening it, and removes it in the
 * destructor so later tests do not inherit it. The first test runs a small script and reads back
 * its working folder and arguments; the second checks which targets reach the handler.
 */
#include "environment/shell_open.h"
#include "recording_reporter.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <chrono>

namespace dumpvakt {
namespace {

using testing::TempDir;

class ShellOpenTest : public ::testing::Test {
protected:
    ShellOpenTest() {
        SetShellOpenHandler([this](const QString& target) { opened_ << target; });
    }
    ~ShellOpenTest() override { SetShellOpenHandler(nullptr); }
    QStringList opened_;
};

// Waits until a started program has written its file; a hung program fails the test.
std::string WaitForFile(const std::filesystem::path& file) {
    // Polls every 20 ms for up to 20 seconds; the script writes END last and renames its output
    // into place, so the text is read only once complete.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(file)) {
            const std::string text = TempDir::ReadFile(file);
            if (text.find("END") != std::string::npos) return text;
        }
        QThread::msleep(20);
    }
    return "timed out";
}

TEST_F(ShellOpenTest, ProgramsGetAnArgumentListAndTheirWorkingFolderNeverAShell) {
    TempDir dir;
    const std::filesystem::path out = dir.path() / "out.txt";
    const auto script = dir.WriteFile("bin/tool", "#!/bin/sh\n"
                                                  "{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; echo END; } > \"" +
                                                      out.string() + ".part\"\n"
                                                      "mv \"" + out.string() + ".part\" \"" + out.string() + "\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(dir.path() / "work");

    RecordingReporter::Record record;
    ScopedReporter reporter(std::make_unique<RecordingReporter>(&record));
    // Quotes group words into one argument, while $(...) and ; pass on as plain text, as the
    // expected output and the absent pwned file show.
    ShellOpen(QString::fromStdString(script.string()), "\"C:/Mine filer/a b.log\" -f $(touch pwned);x",
              QString::fromStdString((dir.path() / "work").string()));

    EXPECT_EQ(WaitForFile(out), (dir.path() / "work").string() + "\n[C:/Mine filer/a b.log]\n[-f]\n[$(touch]\n[pwned);x]\nEND\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "work" / "pwned"));
    EXPECT_TRUE(opened_.isEmpty());
    // Busy is switched on and off once around the start.
    EXPECT_EQ(record.busyOn, 1);
    EXPECT_EQ(record.busyOff, 1);
}

TEST_F(ShellOpenTest, DocumentsAndAddressesGoToTheOpenHandler) {
    TempDir dir;
    const auto document = dir.WriteFile("rapport 1.log", "x");
    // A document goes to the handler as its path alone; the argument string is not passed on.
    ShellOpen(QString::fromStdString(document.string()), "ignored");
    ShellOpen("https://example.invalid/hjelp?a=1&b=2");
    // A name that is not an existing program also goes to the handler.
    ShellOpen("no-such-program-anywhere");
    EXPECT_EQ(opened_, (QStringList{QString::fromStdString(document.string()), "https://example.invalid/hjelp?a=1&b=2",
                                    "no-such-program-anywhere"}));
}

}  // namespace
}  // namespace dumpvakt
