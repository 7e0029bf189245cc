// The history window's logic on a backup folder with three nights (one failed) and the script
// folder: the rows in order with what their manifests tell, the failed run's lacking table, the
// shrink mark against the newest earlier good night, the chart's nights; the file check finding a
// byte flipped and a file cut after the run, with its progress and its stop; and the things that
// are not generations (a symbolic link, a garbage manifest, another database's) neither listed nor
// changed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <filesystem>
#include <fstream>

#include "backup/backup_history_view.h"
#include "backup/backup_settings.h"
#include "backup_fixture.h"
#include "history_fixture.h"

namespace dumpvakt {
namespace {

using testing::ThreeNights;

class BackupHistoryViewTest : public testing::BackupTest {
protected:
    BackupHistoryViewTest() : nights_(temp_.path() / "firma") {}

    QString ScriptFolder() const { return QString::fromStdString(nights_.Scripts().string()) + u'/'; }
    void Load(int percent = kDefaultShrinkWarnPercent) { view_.Load(ScriptFolder(), ThreeNights::kDatabase, percent); }

    // 02:15 on day `day` of March 2026 at UTC+1, as the fixture's runs started.
    static QDateTime Night(int day) { return {QDate(2026, 3, day), QTime(2, 15), QTimeZone(3600)}; }

    ThreeNights nights_;
    BackupHistoryView view_;
};

TEST_F(BackupHistoryViewTest, RowsNewestFirstWithStatusSizeFailedAndShrunkTables) {
    Load();
    const auto& rows = view_.Rows();
    ASSERT_EQ(rows.size(), 4u);
    const QString history = QString::fromStdString(nights_.History().string()) + u'/';
    struct Expected {
        QString name, folder;
        int day;
        QString status, size, failed, shrunk;
        int files;
        bool scriptFolder;
    };
    const Expected expected[] = {
        {"Backup_SQL", ScriptFolder(), 3, "Ferdig (0)", "2,5 MiB", "",
         "ordre: 512,0 KiB mot 1,5 MiB", 3, true},
        {ThreeNights::kNight3, history + ThreeNights::kNight3 + u'/', 3, "Ferdig (0)",
         "2,5 MiB", "", "ordre: 512,0 KiB mot 1,5 MiB", 3, false},
        {ThreeNights::kNight2, history + ThreeNights::kNight2 + u'/', 2, "Feila (2)",
         "2,0 MiB", "ordre", "", 2, false},
        {ThreeNights::kNight1, history + ThreeNights::kNight1 + u'/', 1, "Ferdig (0)",
         "3,5 MiB", "", "", 3, false},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const HistoryRow& row = rows[i];
        EXPECT_EQ(row.name, expected[i].name);
        EXPECT_EQ(row.folder, expected[i].folder);
        EXPECT_EQ(row.scriptFolder, expected[i].scriptFolder);
        EXPECT_EQ(row.started, Night(expected[i].day));
        EXPECT_EQ(RunStatusText(row.manifest.status), expected[i].status);
        EXPECT_EQ(row.Files(), expected[i].files);
        EXPECT_EQ(row.bytes, nights_.Bytes(i == 0 ? "Backup_SQL" : expected[i].name.toLatin1().constData()));
        EXPECT_EQ(ByteSizeText(row.bytes), expected[i].size);
        EXPECT_EQ(FailedTablesText(row), expected[i].failed);
        EXPECT_EQ(ShrinkText(row), expected[i].shrunk);
        EXPECT_EQ(CheckText(row), "ikkje kontrollert") << "nothing is checked until asked";
    }
    EXPECT_EQ(rows[0].comparedWith, ThreeNights::kNight1) << "the failed night is no earlier good run";
    EXPECT_EQ(rows[2].comparedWith, ThreeNights::kNight1);
    EXPECT_TRUE(view_.Errors().isEmpty()) << view_.Errors().join('\n').toStdString();

    // The chart: one point per night, oldest first, the failed one marked; the script folder's
    // run is night 3's and no night of its own.
    const std::vector<HistoryNight> chart = view_.Nights();
    ASSERT_EQ(chart.size(), 3u);
    EXPECT_EQ(chart[0].bytes, nights_.Bytes(ThreeNights::kNight1));
    EXPECT_EQ(chart[1].bytes, nights_.Bytes(ThreeNights::kNight2));
    EXPECT_EQ(chart[2].bytes, nights_.Bytes(ThreeNights::kNight3));
    EXPECT_EQ((std::vector<bool>{chart[0].failed, chart[1].failed, chart[2].failed}),
              (std::vector<bool>{false, true, false}));
    EXPECT_LT(chart[0].started, chart[1].started);
    EXPECT_LT(chart[1].started, chart[2].started);
}

TEST_F(BackupHistoryViewTest, SizesReadAsAPersonWritesThem) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 byte"}, {1023, "1023 byte"}, {1024, "1,0 KiB"}, {1536, "1,5 KiB"},
        {ThreeNights::kMiB * 5 / 2, "2,5 MiB"}, {ThreeNights::kMiB * 1024 * 3, "3,0 GiB"}};
    for (const auto& [bytes, text] : cases) EXPECT_EQ(ByteSizeText(bytes), text) << bytes;
}

// After the runs, a byte of night 1's kunde.sql flips (a bad disk block) and night 2's vare.sql is
// cut to half (a copy that stopped): the check finds both, names the file and why, passes the
// good files, and reports every file it checks in order.
TEST_F(BackupHistoryViewTest, TheCheckFindsAByteFlippedAndAFileCutAfterTheRun) {
    const std::filesystem::path flipped = nights_.History() / ThreeNights::kNight1 / "kunde.sql";
    {
        std::fstream file(flipped, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(1000);
        const char was = char(file.get());
        file.seekp(1000);
        file.put(char(was ^ 0x01));
    }
    std::filesystem::resize_file(nights_.History() / ThreeNights::kNight2 / "vare.sql", 2550);
    Load();
    std::vector<std::pair<int, int>> progress;
    EXPECT_TRUE(view_.Verify([&](int done, int total) {
        progress.emplace_back(done, total);
        return true;
    }));
    ASSERT_EQ(view_.FileCount(), 11);
    ASSERT_EQ(progress.size(), 11u);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(progress[std::size_t(i)], std::make_pair(i + 1, 11));

    const auto& rows = view_.Rows();
    ASSERT_EQ(rows.size(), 4u);
    const HistoryCheck expected[] = {HistoryCheck::Good, HistoryCheck::Good, HistoryCheck::Damaged, HistoryCheck::Damaged};
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].check, expected[i]) << i;
    EXPECT_EQ(CheckText(rows[0]), "alle filene er gode");
    EXPECT_EQ(CheckText(rows[2]), "vare.sql: storleiken er 2550 byte, manifestet seier 5100");
    EXPECT_EQ(CheckText(rows[3]), "kunde.sql: sjekksummen er ulik");
}

// A stop answered after the fourth file ends the check there: the script folder's three files are
// checked, night 3 is not (its first file was, but not all of it).
TEST_F(BackupHistoryViewTest, AStopEndsTheCheckAfterTheFileUnderWay) {
    Load();
    int calls = 0;
    EXPECT_FALSE(view_.Verify([&](int done, int) {
        ++calls;
        return done < 4;
    }));
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(view_.Rows()[0].check, HistoryCheck::Good);
    EXPECT_EQ(view_.Rows()[1].check, HistoryCheck::NotChecked);
    EXPECT_EQ(view_.Rows()[3].check, HistoryCheck::NotChecked);
}

// A symbolic link with a generation's name (to night 1's folder, so it would be the newest night),
// a folder whose manifest is garbage and another database's generation are no nights of this
// database: none is listed, none counts as the earlier good run, and listing and checking
// everything changes nothing below the database's folder. A garbage manifest in the script
// folder itself is said, not listed.
TEST_F(BackupHistoryViewTest, WhatIsNoGenerationIsNeitherListedNorChanged) {
    const auto before = nights_.Snapshot();
    Load();
    view_.Verify([](int, int) { return true; });
    EXPECT_EQ(nights_.Snapshot(), before);
    QStringList names;
    for (const HistoryRow& row : view_.Rows()) names << row.name;
    EXPECT_EQ(names, (QStringList{"Backup_SQL", ThreeNights::kNight3, ThreeNights::kNight2, ThreeNights::kNight1}));
    EXPECT_EQ(view_.Nights().size(), 3u);
    EXPECT_TRUE(view_.Errors().isEmpty()) << view_.Errors().join('\n').toStdString();

    testing::WriteText(ScriptFolder() + kManifestFileName, "# database\tfirma\ngarbage\n");
    Load();
    ASSERT_EQ(view_.Rows().size(), 3u);
    EXPECT_EQ(view_.Rows()[0].name, ThreeNights::kNight3);
    EXPECT_EQ(view_.Errors(), QStringList{ScriptFolder() + kManifestFileName + " er ikkje eit manifest"});
}

// "SQL_ShrinkWarnPercent" decides the mark as it decides the nightly run's warning: ordre went
// from 1.5 MiB to 0.5 MiB (a third).
TEST_F(BackupHistoryViewTest, TheShrinkSettingDecidesTheMark) {
    const std::pair<const char*, bool> cases[] = {
        {"", true}, {"50", true}, {"34", true}, {"33", false}, {"0", false}, {"30 prosent", true}};
    for (const auto& [text, marked] : cases) {
        SCOPED_TRACE(text);
        WriteSettingText(QStringLiteral("SQL_ShrinkWarnPercent"), text);
        Load(ReadShrinkWarnPercent());
        EXPECT_EQ(ShrinkText(view_.Rows()[1]).isEmpty(), !marked);
        EXPECT_EQ(FailedTablesText(view_.Rows()[2]), "ordre") << "a failed night's table is failed whatever the setting";
    }
    TakeSettingProblems();
}

}  // namespace
}  // namespace dumpvakt
