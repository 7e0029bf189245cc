// The history window as a person uses it, under the offscreen platform, on a backup folder with
// three nights (one failed) and the script folder: the rows and the chart it shows when it opens
// (no file checked yet), the check behind its button with the progress strip and a stop, finding a
// byte flipped and a file cut after the run, the restore window it opens on a generation without
// touching the restore folder setting, and the backup window's menu entry. Nothing below the
// database's folder changes. DUMPVAKT_SCREENSHOT_DIR, when set, receives pictures of the window
// and of its chart.
#include "backup/forms/history_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScatterSeries>
#include <QTableWidget>
#include <QTimeZone>

#include <filesystem>
#include <fstream>

#include "../history_fixture.h"
#include "../restore_fixture.h"
#include "backup/forms/backup_form.h"
#include "backup/forms/history_chart.h"
#include "backup/forms/restore_form.h"
#include "environment/regional_format.h"
#include "window_layout_check.h"
#include "window_test_fixture.h"

namespace dumpvakt {
namespace {

using testing::ThreeNights;

class HistoryFormTest : public testing::WindowTest {
protected:
    static QDateTime Night(int day) { return {QDate(2026, 3, day), QTime(2, 15), QTimeZone(3600)}; }
    static QString Scripts(const ThreeNights& nights) { return QString::fromStdString(nights.Scripts().string()) + u'/'; }
    static QString History(const ThreeNights& nights) { return QString::fromStdString(nights.History().string()) + u'/'; }
    static QStringList RowTexts(const QTableWidget* grid, int row) {
        QStringList texts;
        for (int column = 0; column < grid->columnCount(); ++column) texts << grid->item(row, column)->text();
        return texts;
    }
    static QStringList Column(const QTableWidget* grid, int column) {
        QStringList texts;
        for (int row = 0; row < grid->rowCount(); ++row) texts << grid->item(row, column)->text();
        return texts;
    }
    static void Screenshot(QWidget* widget, const char* name) {
        const QString folder = qEnvironmentVariable("DUMPVAKT_SCREENSHOT_DIR");
        if (!folder.isEmpty()) widget->grab().save(folder + u'/' + QLatin1String(name));
    }
    // A byte of night 1's kunde.sql flips; night 2's vare.sql is cut to half.
    static void DamageAfterTheRuns(const ThreeNights& nights) {
        std::fstream file(nights.History() / ThreeNights::kNight1 / "kunde.sql", std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(1000);
        const char was = char(file.get());
        file.seekp(1000);
        file.put(char(was ^ 0x01));
        file.close();
        std::filesystem::resize_file(nights.History() / ThreeNights::kNight2 / "vare.sql", 2550);
    }
};

TEST_F(HistoryFormTest, ShowsTheNightsNewestFirstAndTheirChartWithoutCheckingAFile) {
    const ThreeNights nights(temp_.path() / "firma");
    const auto before = nights.Snapshot();
    TSQLHistoryForm window(Scripts(nights), ThreeNights::kDatabase);
    window.show();
    QApplication::processEvents();

    EXPECT_EQ(window.HeaderLabel->text(), QStringLiteral("Historikk for databasen firma"));
    EXPECT_EQ(window.VerifyButton->text(), QStringLiteral("Kontroller filene"));
    EXPECT_EQ(window.RestoreButton->text(), QStringLiteral("Gjenopprett frå denne generasjonen"));
    EXPECT_FALSE(window.RestoreButton->isEnabled()) << "no row chosen yet";
    EXPECT_FALSE(window.Bar->isVisible());
    QStringList headers;
    for (int c = 0; c < window.HistoryGrid->columnCount(); ++c) headers << window.HistoryGrid->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"Køyringa starta", "Mappe", "Status", "Filer", "Storleik", "Feila tabellar",
                                    "Krympa eller borte", "Kontroll"}));
    ASSERT_EQ(window.HistoryGrid->rowCount(), 4);
    const QString notChecked = QStringLiteral("ikkje kontrollert");
    const QString shrunk = QStringLiteral("ordre: 512,0 KiB mot 1,5 MiB");
    EXPECT_EQ(RowTexts(window.HistoryGrid, 0), (QStringList{DateTimeText(Night(3).toLocalTime()), "Backup_SQL/",
                                                            "Ferdig (0)", "3", "2,5 MiB", "", shrunk, notChecked}));
    EXPECT_EQ(RowTexts(window.HistoryGrid, 1),
              (QStringList{DateTimeText(Night(3).toLocalTime()), QStringLiteral("Historikk/") + ThreeNights::kNight3,
                           "Ferdig (0)", "3", "2,5 MiB", "", shrunk, notChecked}));
    EXPECT_EQ(RowTexts(window.HistoryGrid, 2),
              (QStringList{DateTimeText(Night(2).toLocalTime()), QStringLiteral("Historikk/") + ThreeNights::kNight2,
                           "Feila (2)", "2", "2,0 MiB", "ordre", "", notChecked}));
    EXPECT_EQ(RowTexts(window.HistoryGrid, 3),
              (QStringList{DateTimeText(Night(1).toLocalTime()), QStringLiteral("Historikk/") + ThreeNights::kNight1,
                           "Ferdig (0)", "3", "3,5 MiB", "", "", notChecked}));
    EXPECT_EQ(window.L1->text(), "3 generasjonar i " + History(nights));

    // One point per night, oldest first, in MiB; the failed night has its own red point.
    QLineSeries* sizes = NightSizeSeries(window.HistoryChart);
    QScatterSeries* failed = FailedNightSeries(window.HistoryChart);
    ASSERT_NE(sizes, nullptr);
    ASSERT_NE(failed, nullptr);
    ASSERT_EQ(sizes->count(), 3);
    const char* order[] = {ThreeNights::kNight1, ThreeNights::kNight2, ThreeNights::kNight3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(qint64(sizes->at(i).x()), Night(i + 1).toMSecsSinceEpoch()) << i;
        EXPECT_DOUBLE_EQ(sizes->at(i).y(), double(nights.Bytes(order[i])) / ThreeNights::kMiB) << i;
    }
    ASSERT_EQ(failed->count(), 1);
    EXPECT_EQ(failed->at(0), sizes->at(1));
    EXPECT_EQ(failed->name(), QStringLiteral("Feila køyring"));

    const QStringList faults = testing::LayoutFaults(&window);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    window.HistoryGrid->selectRow(2);
    Screenshot(&window, "history_window.png");
    Screenshot(window.HistoryChart, "history_chart.png");
    window.close();
    EXPECT_EQ(nights.Snapshot(), before);
}

// The check runs only when asked, with the progress strip counting the files and the button
// turned into its stop; it finds the two files damaged after the runs and passes the good ones.
// A press during a second check stops it after the file under way.
TEST_F(HistoryFormTest, TheButtonChecksEveryFileWithProgressAndCanBeStopped) {
    const ThreeNights nights(temp_.path() / "firma");
    DamageAfterTheRuns(nights);
    const auto before = nights.Snapshot();
    TSQLHistoryForm window(Scripts(nights), ThreeNights::kDatabase);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(Column(window.HistoryGrid, TSQLHistoryForm::kCheckColumn), QStringList(4, "ikkje kontrollert"));

    QList<int> values;
    QStringList during;
    bool stopAtSecond = false;
    QObject::connect(window.Bar, &QProgressBar::valueChanged, &window, [&](int value) {
        values << value;
        during << window.VerifyButton->text() + (window.Bar->isVisible() ? " / strip" : " / no strip") +
                      " / max " + QString::number(window.Bar->maximum());
        if (stopAtSecond && value == 2) window.VerifyButton->click();
    });
    window.VerifyButton->click();
    EXPECT_EQ(values, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(during.last(), QStringLiteral("Avbryt kontrollen / strip / max 11"));
    EXPECT_FALSE(window.Bar->isVisible());
    EXPECT_EQ(window.VerifyButton->text(), QStringLiteral("Kontroller filene"));
    EXPECT_EQ(Column(window.HistoryGrid, TSQLHistoryForm::kCheckColumn),
              (QStringList{"alle filene er gode", "alle filene er gode",
                           "vare.sql: storleiken er 2550 byte, manifestet seier 5100", "kunde.sql: sjekksummen er ulik"}));
    EXPECT_EQ(window.L1->text(), QStringLiteral("Alle filene er kontrollerte: skadde filer i 2 rader."));
    Screenshot(&window, "history_window_checked.png");

    values.clear();
    stopAtSecond = true;
    window.VerifyButton->click();
    EXPECT_EQ(values, (QList<int>{0, 1, 2})) << "the stop is seen after the second file";
    EXPECT_EQ(window.L1->text(), QStringLiteral("Kontrollen vart avbroten: skadde filer i 2 rader."));
    EXPECT_EQ(window.VerifyButton->text(), QStringLiteral("Kontroller filene"));
    window.close();
    EXPECT_EQ(nights.Snapshot(), before) << "the window only reads";
}

// "Gjenopprett frå denne generasjonen" on the failed night opens the restore window on that
// generation's folder, for the database the window was opened for, even for an administrator
// (whose restore window otherwise switches to the server's first database); the restore folder
// settings stay as they were, and no file changes.
TEST_F(HistoryFormTest, RestoreFromAGenerationOpensTheRestoreWindowOnItsFolder) {
    DV_REQUIRE_TEST_SERVER(server);
    testing::ScratchDatabase db(server, "form_history");
    const ThreeNights nights(temp_.path() / "firma", db.name());
    const auto before = nights.Snapshot();
    WriteSettingText("SQLRestoreFolder", "/srv/valt/");
    WriteSettingText("SQLBackupFolder", Scripts(nights));
    WriteSettingText("AdministratorEmails", "adm@firma.no");
    LogonUser().Email = QStringLiteral("adm@firma.no");
    testing::ConnectShared(server, db.name());

    TSQLHistoryForm window(Scripts(nights), QString::fromStdString(db.name()));
    window.show();
    QApplication::processEvents();
    window.HistoryGrid->selectRow(2);
    ASSERT_TRUE(window.RestoreButton->isEnabled());
    QString folder, database;
    QStringList tables;
    bool adminPanel = true;
    testing::WhenShown<TSQLRestoreForm>([&](TSQLRestoreForm* restore) {
        folder = restore->eRestore->text();
        database = restore->eDatabase->currentText();
        adminPanel = restore->AdmPanel->isVisible();
        for (int i = 0; i < restore->RestoreTables->count(); ++i) tables << restore->RestoreTables->item(i)->text();
        restore->close();
    });
    window.RestoreButton->click();
    EXPECT_EQ(folder, History(nights) + ThreeNights::kNight2 + u'/');
    EXPECT_EQ(tables, (QStringList{"kunde", "vare"}));
    EXPECT_EQ(database, QString::fromStdString(db.name()));
    EXPECT_FALSE(adminPanel);
    EXPECT_EQ(ReadSettingText("SQLRestoreFolder"), QStringLiteral("/srv/valt/"));
    EXPECT_EQ(ReadSettingText("SQLBackupFolder"), Scripts(nights));
    EXPECT_EQ(nights.Snapshot(), before);
}

// The backup window's menu entry "Historikk" opens the history of the database it shows, beside
// its script folder.
TEST_F(HistoryFormTest, TheBackupWindowsMenuOpensTheHistoryOfItsDatabase) {
    DV_REQUIRE_TEST_SERVER(server);
    testing::ScratchDatabase db(server, "form_history_menu");
    db.connection().Execute("CREATE TABLE kunde (id INT)");
    const ThreeNights nights(temp_.path() / "firma", db.name());
    WriteSettingText("SQLbackupFolder", Scripts(nights));
    testing::ConnectShared(server, db.name());

    TSQLBackupForm backup;
    backup.show();
    QApplication::processEvents();
    QString header;
    int rows = 0;
    testing::WhenShown<TSQLHistoryForm>([&](TSQLHistoryForm* history) {
        header = history->HeaderLabel->text();
        rows = history->HistoryGrid->rowCount();
        history->close();
    });
    backup.MenuChoice(TSQLBackupForm::kMenuHistory);
    EXPECT_EQ(header, "Historikk for databasen " + QString::fromStdString(db.name()));
    EXPECT_EQ(rows, 4);
}

}  // namespace
}  // namespace dumpvakt
