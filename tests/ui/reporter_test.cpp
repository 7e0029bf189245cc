// The Qt reporter and the application's general error report: real message boxes and prompts
// answered through the offscreen platform, and an exception thrown out of a click handler.
#include "environment/reporter.h"
#include "environment/unattended_reporter.h"
#include "temp_dir.h"
#include "ui/display_mode.h"
#include "ui/qt_reporter.h"
#include "ui_fixture.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

namespace dumpvakt {
namespace {

// Keeps the unattended behaviour for everything except error reports, which it appends to the
// caller's list so a test can read what the application passed on.
class RecordingReporter : public UnattendedReporter {
public:
    // The list is only pointed to and is never freed here, so it must outlive the reporter.
    explicit RecordingReporter(QStringList* errors) : UnattendedReporter(sink_), errors_(errors) {}
    // Each call appends the text as given, so the same error reported twice shows up twice.
    void ReportError(const QString& text) override { errors_->append(text); }

private:
    // Stream handed to the unattended base; no test reads it.
    std::ostringstream sink_;
    QStringList* errors_;
};

using QtReporterTest = UiTest;

// The handler is registered before ShowMessage because ShowMessage blocks until the box is
// answered. The handler records what it needs while the box is visible, then clicks Ok to end that
// wait.
TEST_F(QtReporterTest, InformationBoxHasOneOkButtonAndIsCentredOnTheScreen) {
    QtReporter reporter;
    QString seenText;
    QList<QAbstractButton*> buttons;
    QRect boxGeometry;
    WhenModalShown([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seenText = box->text();
        buttons = box->buttons();
        boxGeometry = box->frameGeometry();
        box->button(QMessageBox::Ok)->click();
    });
    reporter.ShowMessage(QStringLiteral("Fann ikkje mappa"), QStringLiteral("FEIL"));
    EXPECT_EQ(seenText, QStringLiteral("Fann ikkje mappa"));
    EXPECT_EQ(buttons.size(), 1);
    const QRect workArea = CurrentScreenLayout().WorkArea();
    // A one-pixel tolerance allows for halving odd widths or heights when the box is centred in
    // the work area.
    EXPECT_LE(qAbs(boxGeometry.center().x() - workArea.center().x()), 1);
    EXPECT_LE(qAbs(boxGeometry.center().y() - workArea.center().y()), 1);
}

TEST_F(QtReporterTest, QuestionsGoThroughTheProgramsOwnPrompts) {
    QtReporter reporter;
    // Return takes the prompt's default answer, so AskYesNo returns its second argument: true here
    // and false below.
    WhenModalShown([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Return); });
    EXPECT_TRUE(reporter.AskYesNo(QStringLiteral("Vil du avslutte?"), true));
    WhenModalShown([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Return); });
    EXPECT_FALSE(reporter.AskYesNo(QStringLiteral("Vil du avslutte?"), false));

    // The input prompt's field is a combo box named Edit1 and its confirm button is BitBtn1; only
    // clicking that button makes AskInput return the typed text.
    WhenModalShown([](QWidget* modal) {
        auto* edit = modal->findChild<QComboBox*>(QStringLiteral("Edit1"));
        edit->setEditText(QStringLiteral("firma_test"));
        modal->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    });
    EXPECT_EQ(reporter.AskInput(QStringLiteral("Database"), QString(), false), QStringLiteral("firma_test"));

    // Closing the prompt without confirming gives nothing, also for a masked one.
    WhenModalShown([](QWidget* modal) {
        modal->findChild<QComboBox*>(QStringLiteral("Edit1"))->setEditText(QStringLiteral("hemmeleg"));
        modal->close();
    });
    EXPECT_EQ(reporter.AskInput(QStringLiteral("Kode"), QString(), true), std::nullopt);
}

// SetBusy nests. Two true calls need two false calls before the override cursor is removed, and an
// extra false call leaves it unset.
TEST_F(QtReporterTest, BusyPointerNestsAndIsRestored) {
    {
        QtReporter reporter;
        reporter.SetBusy(true);
        reporter.SetBusy(true);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        reporter.SetBusy(false);
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
        reporter.SetBusy(false);
        reporter.SetBusy(false);  // one too many changes nothing
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        reporter.SetBusy(true);
    }  // a reporter that goes away gives the pointer back
    // The reporter went out of scope with one busy level still set, yet no override cursor
    // remains.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The slot throws on the first click only. The error text must reach the recording reporter, and
// the second click must still be delivered, which shows the event loop kept running and the window
// stayed up.
TEST_F(QtReporterTest, AnExceptionFromAHandlerIsReportedAndTheProgramGoesOn) {
    QStringList errors;
    // The recording reporter is installed through ScopedReporter, so the error report lands in
    // `errors`.
    ScopedReporter scoped(std::make_unique<RecordingReporter>(&errors));
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Start"), &window);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] {
        ++clicks;
        if (clicks == 1) throw std::runtime_error("Table 'firma.x' doesn't exist");
    });
    window.show();
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Table 'firma.x' doesn't exist")});
    EXPECT_TRUE(window.isVisible());
}

// Each row gives the three environment values, the arguments and the expected outcome. For
// example, with no DISPLAY, no WAYLAND_DISPLAY and no platform, the offscreen platform is chosen
// and prompts go unattended. With ":0" and "-platform minimal", prompts are unattended but
// QT_QPA_PLATFORM stays unset. An explicit "linuxfb" is kept and prompts stay attended.
TEST(DisplayMode, NoDisplaySelectsOffscreenAndUnattendedPrompts) {
    using testing::ScopedEnv;
    struct Case {
        const char* display;
        const char* wayland;
        const char* platform;
        std::vector<const char*> args;
        bool unattended;
        const char* platformAfter;
    } cases[] = {
        {nullptr, nullptr, nullptr, {"dumpvakt"}, true, "offscreen"},
        {":0", nullptr, nullptr, {"dumpvakt"}, false, nullptr},
        {nullptr, "wayland-0", nullptr, {"dumpvakt", "auto"}, false, nullptr},
        {nullptr, nullptr, "linuxfb", {"dumpvakt"}, false, "linuxfb"},
        {":0", nullptr, "offscreen", {"dumpvakt"}, true, "offscreen"},
        {":0", nullptr, nullptr, {"dumpvakt", "-platform", "minimal"}, true, nullptr},
    };
    for (const Case& c : cases) {
        // The three ScopedEnv objects are declared inside the loop body, so their settings last
        // for one case only.
        ScopedEnv display("DISPLAY", c.display ? std::optional<std::string>(c.display) : std::nullopt);
        ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland ? std::optional<std::string>(c.wayland) : std::nullopt);
        ScopedEnv platform("QT_QPA_PLATFORM", c.platform ? std::optional<std::string>(c.platform) : std::nullopt);
        std::vector<char*> argv;
        for (const char* arg : c.args) argv.push_back(const_cast<char*>(arg));
        // The argument count streamed after the check helps identify which row failed.
        EXPECT_EQ(SelectDisplayPlatform(static_cast<int>(argv.size()), argv.data()), c.unattended) << c.args.size();
        EXPECT_EQ(PromptsUnattended(), c.unattended);
        if (c.platformAfter) {
            EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray(c.platformAfter));
        } else {
            EXPECT_TRUE(qgetenv("QT_QPA_PLATFORM").isEmpty());
        }
        // The reporter is chosen from the flag SelectDisplayPlatform just set; the two casts check
        // that exactly one kind is installed.
        InstallProgramReporter();
        EXPECT_EQ(dynamic_cast<UnattendedReporter*>(&CurrentReporter()) != nullptr, c.unattended);
        EXPECT_EQ(dynamic_cast<QtReporter*>(&CurrentReporter()) != nullptr, !c.unattended);
    }
    // The program's own unattended run ("auto") needs no missing display.
    SetPromptsUnattended(true);
    InstallProgramReporter();
    EXPECT_NE(dynamic_cast<UnattendedReporter*>(&CurrentReporter()), nullptr);
    // Clears the flag and the reporter so later tests start without either.
    SetPromptsUnattended(false);
    SetReporter(nullptr);
}

}  // namespace
}  // namespace dumpvakt
