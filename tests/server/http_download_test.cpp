// The downloads against a real HTTP server on 127.0.0.1 (local_http_server.h): files put in
// place with the server's time, nothing fetched when nothing changed, "-f", newer copies, blanks
// in addresses, failures that keep the old file, the checksum check before anything downloaded
// is started, a double-click during a transfer, and the clean-up of old program files.
#include "database/program_exit.h"
#include "environment/program_state.h"
#include "environment/reporter.h"
#include "environment/settings.h"
#include "environment/shell_open.h"
#include "environment_fixture.h"
#include "local_http_server.h"
#include "recording_reporter.h"
#include "server/download_checksum.h"
#include "server/download_server.h"
#include "server/file_transfer.h"
#include "server/forms/http_download_form.h"
#include "server/forms/program_update.h"
#include "server/newer_on_server.h"
#include "server/old_program_files.h"
#include "ui/image_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace dumpvakt {
namespace {

const QDateTime kPublished(QDate(2024, 4, 15), QTime(10, 23, 10), Qt::UTC);

class DownloadTest : public FreshEnvironment {
protected:
    DownloadTest() : server_(Folder("site")), reporter_(std::make_unique<RecordingReporter>(&record_)) {
        Write(EtcFolder() + QStringLiteral("vindhaug.ini"), QByteArray());
        LocateSettingsFile();
        WriteSettingText(kDownloadServerKey, server_.Address() + u'/');
        QDir().mkpath(Folder("bin"));
        ResetProgramExit();
    }
    ~DownloadTest() override {
        // A request to end the program stops every event loop until the application's own loop
        // has run once.
        if (ProgramExitRequested()) {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            QCoreApplication::exec();
        }
        ResetProgramExit();
    }

    // Puts a file on the server under /ftp/64/ with the given time; gives its address.
    QString Publish(const QString& name, const QByteArray& content, const QDateTime& time = kPublished) {
        const QString path = Folder("site/ftp/64/") + name;
        Write(path, content);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
        return DownloadBaseAddress() + name;
    }
    int Gets(const QString& name) const { return server_.Count("GET", "/ftp/64/" + name); }
    static QByteArray Content(qint64 size, char seed) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i % 61);
        return bytes;
    }
    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    testing::LocalHttpServer server_;
    RecordingReporter::Record record_;
    ScopedReporter reporter_;
};

TEST_F(DownloadTest, FetchesOnceAndAgainOnlyWhenForcedOrChanged) {
    const QByteArray content = Content(300 * 1024, 'a');
    Publish("kunde.dat", content);
    const QString target = Folder("bin/kunde.dat");

    ASSERT_TRUE(FetchFile(target, DownloadBaseAddress() + "kunde.dat"));
    EXPECT_EQ(Read(target), content);
    EXPECT_EQ(QFileInfo(target).lastModified().toUTC(), kPublished);
    EXPECT_FALSE(QFileInfo::exists(target + ".part"));
    EXPECT_FALSE(IsNewerOnServer(target, "kunde.dat"));
    EXPECT_EQ(Gets("kunde.dat"), 1);
    EXPECT_TRUE(record_.messages.isEmpty()) << record_.messages.join('\n').toStdString();

    // Same size, same time: nothing is fetched; "-f" as the first argument means nothing.
    ProgramArguments() = QStringList{"-f"};
    DownloadIfChanged(target, false, false);
    EXPECT_EQ(Gets("kunde.dat"), 1);

    ProgramArguments() = QStringList{"auto", "-f"};
    DownloadIfChanged(target, false, false);
    EXPECT_EQ(Gets("kunde.dat"), 2);
    EXPECT_EQ(Read(target), content);

    // A local file of another size is replaced.
    ProgramArguments().clear();
    Write(target, "short");
    DownloadIfChanged(target, false, false);
    EXPECT_EQ(Gets("kunde.dat"), 3);
    EXPECT_EQ(Read(target), content);
    EXPECT_FALSE(ProgramExitRequested());
    EXPECT_TRUE(record_.messages.isEmpty()) << record_.messages.join('\n').toStdString();
}

TEST_F(DownloadTest, ANewerCopyCountsFromTheNextMinute) {
    const QString target = Folder("bin/SumatraPDF.exe");
    Publish("SumatraPDF.exe", Content(4096, 'a'));
    ASSERT_TRUE(FetchFile(target, DownloadAddress("SumatraPDF.exe")));

    // The same size, stamped 40 seconds later within the same minute: not newer.
    Publish("SumatraPDF.exe", Content(4096, 'b'), kPublished.addSecs(40));
    EXPECT_FALSE(IsNewerOnServer(target, "SumatraPDF.exe"));
    DownloadIfChanged(target, false, false);
    EXPECT_EQ(Read(target), Content(4096, 'a'));

    Publish("SumatraPDF.exe", Content(4096, 'c'), kPublished.addSecs(60));
    EXPECT_TRUE(IsNewerOnServer(target, DownloadAddress("SumatraPDF.exe")));
    DownloadIfChanged(target, false, false);
    EXPECT_EQ(Read(target), Content(4096, 'c'));
    EXPECT_EQ(Gets("SumatraPDF.exe"), 2);

    // A file that does not exist is never newer; a failing request is not either.
    EXPECT_FALSE(IsNewerOnServer(Folder("bin/none"), "SumatraPDF.exe"));
    EXPECT_FALSE(IsNewerOnServer(target, "finst-ikkje"));
}

TEST(ServerTime, IsComparedToTheMinute) {
    const QDateTime at(QDate(2024, 4, 15), QTime(10, 0, 0));
    struct Case {
        QDateTime file, server;
        bool later;
    } cases[] = {
        {at, at, false},
        {at, at.addSecs(59), false},
        {at.addSecs(59), at.addSecs(60), true},
        {at, at.addSecs(-60), false},
        {at, at.toUTC().addSecs(120), true},
        {at, at.toUTC(), false},
        {at, QDateTime(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServerTimeIsLater(c.file, c.server), c.later) << c.file.toString().toStdString() << " / "
                                                               << c.server.toString().toStdString();
}

TEST_F(DownloadTest, BlanksInTheAddressAreSentAsPercentTwenty) {
    Publish("my file.txt", "innhald");
    const QString target = Folder("bin/my file.txt");
    ASSERT_TRUE(FetchFile(target, server_.Address() + "/ftp/64/my file.txt"));
    EXPECT_EQ(Read(target), "innhald");
    EXPECT_TRUE(server_.RequestLines().contains("GET /ftp/64/my%20file.txt HTTP/1.1"));
}

TEST_F(DownloadTest, AFailedTransferKeepsTheOldFileAndLeavesThePart) {
    const QByteArray big = Content(512 * 1024, 'x');
    Publish("drop.dat", big);
    server_.DropAfter("/ftp/64/drop.dat", 100 * 1024);
    struct Case {
        const char* name;
        qint64 partBytes;
    } cases[] = {{"missing.dat", 0}, {"drop.dat", 100 * 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record_.messages.clear();
        const QString target = Folder("bin/") + c.name;
        Write(target, "gammal");
        const QString address = DownloadAddress(c.name);
        EXPECT_FALSE(FetchFile(target, address));
        EXPECT_EQ(Read(target), "gammal");
        ASSERT_TRUE(QFileInfo::exists(target + ".part"));
        EXPECT_LE(QFileInfo(target + ".part").size(), c.partBytes);
        EXPECT_EQ(record_.messages, QStringList{"|Feil i nedlasting av: " + address});
    }

    // The next transfer replaces the part file.
    server_.Reset("/ftp/64/drop.dat");
    const QString target = Folder("bin/drop.dat");
    ASSERT_TRUE(FetchFile(target, DownloadAddress("drop.dat")));
    EXPECT_EQ(Read(target), big);
    EXPECT_FALSE(QFileInfo::exists(target + ".part"));

    // A failing HEAD in DownloadIfChanged has its own message.
    record_.messages.clear();
    DownloadIfChanged(Folder("bin/missing.dat"), false, false);
    EXPECT_EQ(record_.messages, QStringList{"|Feil i nedlasting av: " + DownloadAddress("missing.dat") + " til " +
                                            Folder("bin/missing.dat")});
}

TEST_F(DownloadTest, ABodyCutShortWithoutItsLengthFails) {
    const QByteArray big = Content(300 * 1024, 'u');
    Publish("utan-lengd.dat", big);
    const QString path = "/ftp/64/utan-lengd.dat";
    const QString target = Folder("bin/utan-lengd.dat");
    const QString address = DownloadAddress("utan-lengd.dat");
    server_.WithoutLength(path);

    // Whole, the body is put in place even though only the HEAD answer gave its length.
    ASSERT_TRUE(FetchFile(target, address));
    EXPECT_EQ(Read(target), big);

    // The connection drops part-way and nothing says how long the body was: a failure.
    Write(target, "gammal");
    server_.DropAfter(path, 70 * 1024);
    EXPECT_FALSE(FetchFile(target, address));
    EXPECT_EQ(Read(target), "gammal");
    EXPECT_EQ(record_.messages, QStringList{"|Feil i nedlasting av: " + address});
}

TEST_F(DownloadTest, RedirectsAreFollowedForTenHopsAndNoMore) {
    const QByteArray big = Content(300 * 1024, 'r');
    Publish("flytta.dat", big);
    const QString path = "/ftp/64/flytta.dat";
    const QString target = Folder("bin/flytta.dat");
    // A chain of redirects ending at the file: ten hops are followed, eleven end the transfer.
    for (const int hops : {10, 11}) {
        SCOPED_TRACE(hops);
        record_.messages.clear();
        Write(target, "gammal");
        for (int i = 0; i < hops; ++i)
            server_.RedirectTo(QStringLiteral("/hopp/%1/%2").arg(hops).arg(i),
                               i + 1 < hops ? QStringLiteral("/hopp/%1/%2").arg(hops).arg(i + 1) : path);
        const QString start = server_.Address() + QStringLiteral("/hopp/%1/0").arg(hops);
        const bool placed = FetchFile(target, start);
        EXPECT_EQ(placed, hops == 10);
        EXPECT_EQ(Read(target), hops == 10 ? big : QByteArray("gammal"));
        EXPECT_EQ(record_.messages, hops == 10 ? QStringList() : QStringList{"|Feil i nedlasting av: " + start});
    }
}

TEST_F(DownloadTest, TheWindowShowsProgressAndIgnoresADoubleClickDuringATransfer) {
    const QByteArray content = Content(200 * 1024, 'q');
    Publish("slow.dat", content);
    server_.SendSlowly("/ftp/64/slow.dat", 16 * 1024, 20);
    THttpDownloadForm form;
    form.DownloadURL = DownloadAddress("slow.dat");
    form.DownloadFile = Folder("bin/slow.dat");

    QStringList seen;
    bool clicked = false;
    QTimer poke;
    bool modal = false;
    QObject::connect(&poke, &QTimer::timeout, [&] {
        if (!form.Transferring() || !form.isVisible()) return;
        seen << form.LPercent->text();
        modal = modal || QApplication::activeModalWidget() != nullptr;
        if (!clicked && form.DownLoadSize > 0) {
            clicked = true;
            QTest::mouseDClick(&form, Qt::LeftButton);
        }
    });
    poke.start(5);
    form.FormDblClick();
    poke.stop();

    EXPECT_TRUE(clicked);
    EXPECT_FALSE(modal);  // the rest of the program stays usable during a transfer
    EXPECT_TRUE(form.DownLoadResult);
    EXPECT_EQ(Read(form.DownloadFile), content);
    EXPECT_EQ(Gets("slow.dat"), 1);
    EXPECT_EQ(form.DownLoadSize, content.size());
    EXPECT_EQ(form.LPercent->text(), "100%");
    EXPECT_EQ(form.LFileName->text(), form.DownloadFile);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Transferring());
    EXPECT_FALSE(seen.isEmpty());

    // Closing the window during a transfer disconnects it: the transfer fails, the file stays.
    Write(form.DownloadFile, "gammal");
    QTimer::singleShot(60, &form, [&form] { form.Image1->clicked(); });
    form.FormDblClick();
    EXPECT_FALSE(form.DownLoadResult);
    EXPECT_EQ(Read(form.DownloadFile), "gammal");
    EXPECT_EQ(record_.messages, QStringList{"|Feil i nedlasting av: " + form.DownloadURL});
}

TEST_F(DownloadTest, TheWindowCanBeClosedEvenWhenAModalWindowOpenedIt) {
    Publish("slow.dat", Content(200 * 1024, 'm'));
    server_.SendSlowly("/ftp/64/slow.dat", 8 * 1024, 30);
    const QString target = Folder("bin/slow.dat");
    for (const bool underModal : {false, true}) {
        SCOPED_TRACE(underModal);
        record_.messages.clear();
        Write(target, "gammal");
        QDialog blocker;
        if (underModal) {
            blocker.setWindowModality(Qt::ApplicationModal);
            blocker.show();
        }
        // The person clicks the window's close picture, through the window system as a real
        // click arrives (a window blocked by a modal one never gets it).
        QTimer click;
        QObject::connect(&click, &QTimer::timeout, [&] {
            THttpDownloadForm* form = THttpDownloadForm::Instance();
            if (!form || !form->isVisible() || form->DownLoadSize <= 0) return;
            click.stop();
            const QPoint at = form->Image1->mapTo(form, form->Image1->rect().center());
            QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, at);
        });
        click.start(10);
        EXPECT_FALSE(FetchFile(target, DownloadAddress("slow.dat")));
        click.stop();
        EXPECT_EQ(Read(target), "gammal");
        EXPECT_EQ(record_.messages, QStringList{"|Feil i nedlasting av: " + DownloadAddress("slow.dat")});
    }
}

TEST(ChecksumText, TakesTheLeadingDigestOnly) {
    const QByteArray digest(64, 'a');
    EXPECT_EQ(ParseChecksumText(digest), digest);
    EXPECT_EQ(ParseChecksumText(QByteArray(64, 'A') + "  qupdate\n"), digest);
    EXPECT_EQ(ParseChecksumText(digest + "\r\n"), digest);
    EXPECT_FALSE(ParseChecksumText(QByteArray(63, 'a')));
    EXPECT_FALSE(ParseChecksumText(QByteArray(65, 'a')));
    EXPECT_FALSE(ParseChecksumText(QByteArray(63, 'a') + 'g'));
    EXPECT_FALSE(ParseChecksumText("<html>Not found</html>"));
}

TEST_F(DownloadTest, TheUpdaterRunsOnlyWhenItsChecksumMatches) {
    SetProgramFilePath(Folder("bin/dumpvakt"));
    const QByteArray script = "#!/bin/sh\ntouch updater-ran\n";
    Publish("qupdate", script);
    const QString updater = Folder("bin/qupdate");
    const QString marker = Folder("bin/updater-ran");
    const QString address = DownloadAddress("qupdate");

    // No checksum published: the updater is fetched (it was missing) but not started.
    EXPECT_FALSE(UpdateProgram());
    EXPECT_EQ(Read(updater), script);
    EXPECT_EQ(record_.messages, QStringList{"|" + ChecksumMissingText(updater, address)});

    // A checksum of something else: not started, and the program goes on.
    record_.messages.clear();
    Publish("qupdate.sha256", QCryptographicHash::hash("annan fil", QCryptographicHash::Sha256).toHex() + "  qupdate\n");
    EXPECT_FALSE(UpdateProgram());
    EXPECT_EQ(record_.messages, QStringList{"|" + ChecksumDiffersText(updater, address)});
    EXPECT_FALSE(QFileInfo(updater).isExecutable());
    EXPECT_FALSE(ProgramClosing());
    EXPECT_FALSE(ProgramExitRequested());

    // The right checksum: started, and the program ends. The updater was fetched when missing and
    // again when it did not match the published checksum, not now that it is current and matches.
    record_.messages.clear();
    Publish("qupdate.sha256", QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex() + "  qupdate\n");
    EXPECT_TRUE(UpdateProgram());
    EXPECT_TRUE(record_.messages.isEmpty()) << record_.messages.join('\n').toStdString();
    EXPECT_EQ(Gets("qupdate"), 2);
    EXPECT_TRUE(ProgramClosing());
    EXPECT_TRUE(ProgramExitRequested());
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(marker) && waited.elapsed() < 10000) QThread::msleep(20);
    EXPECT_TRUE(QFileInfo::exists(marker));
}

TEST_F(DownloadTest, ADamagedUpdaterIsFetchedAgain) {
    SetProgramFilePath(Folder("bin/dumpvakt"));
    const QByteArray script = "#!/bin/sh\ntouch updater-ran\n";
    Publish("qupdate", script);
    Publish("qupdate.sha256", QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex() + "  qupdate\n");
    // An earlier fetch left a damaged copy that carries the server's own time.
    const QString updater = Folder("bin/qupdate");
    Write(updater, "#!/bin/sh\ntou");
    QFile damaged(updater);
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    ASSERT_TRUE(damaged.setFileTime(kPublished, QFileDevice::FileModificationTime));
    damaged.close();

    EXPECT_TRUE(UpdateProgram());
    EXPECT_TRUE(record_.messages.isEmpty()) << record_.messages.join('\n').toStdString();
    EXPECT_EQ(Gets("qupdate"), 1);
    EXPECT_EQ(Read(updater), script);
    EXPECT_TRUE(ProgramExitRequested());
}

TEST_F(DownloadTest, OpeningAfterTheDownloadNeedsTheChecksumToo) {
    QStringList opened;
    SetShellOpenHandler([&opened](const QString& target) { opened << target; });
    const QByteArray viewer = "#!/bin/sh\ntouch viewer-ran\n";
    Publish("SumatraPDF.exe", viewer);
    Publish("SumatraPDF.exe.sha256", QByteArray(64, '0'));
    const QString target = Folder("bin/SumatraPDF.exe");

    DownloadIfChanged(target, false, true);
    EXPECT_EQ(Read(target), viewer);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(record_.messages, QStringList{"|" + ChecksumDiffersText(target, DownloadAddress("SumatraPDF.exe"))});

    // With the right checksum the file is opened (not made a program: it goes to the desktop),
    // and the program is told to end.
    record_.messages.clear();
    Publish("SumatraPDF.exe.sha256", QCryptographicHash::hash(viewer, QCryptographicHash::Sha256).toHex());
    DownloadIfChanged(target, true, true);
    EXPECT_EQ(opened, QStringList{target});
    EXPECT_FALSE(QFileInfo(target).isExecutable());
    EXPECT_TRUE(record_.messages.isEmpty()) << record_.messages.join('\n').toStdString();
    EXPECT_TRUE(ProgramExitRequested());
    SetShellOpenHandler(nullptr);
}

TEST_F(DownloadTest, OldProgramFilesGoFromTheirFormerPlaces) {
    const QString documents = Folder("profile/Documents/");
    const QString downloads = Folder("profile/Downloads/");
    QDir().mkpath(documents);
    QDir().mkpath(downloads);
    const QStringList folders{Folder("work/"), downloads, documents + "Vindhaug/", documents + "Fjordkontor/"};
    EXPECT_EQ(OldProgramFolders(), folders);
    for (const QString& folder : folders) {
        for (const QString& name : OldProgramFileNames()) Write(folder + name, "old");
        Write(folder + "Fjord11.exe", "current");
    }
    RemoveOldProgramFiles();
    for (const QString& folder : folders) {
        for (const QString& name : OldProgramFileNames()) EXPECT_FALSE(QFileInfo::exists(folder + name)) << folder.toStdString() + name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(folder + "Fjord11.exe"));
    }
}

}  // namespace
}  // namespace dumpvakt
