// "dumpvakt auto" as a process, night after night, with a table that loses most of its rows: the
// run log and the report mail (to a local mail server, python3-aiosmtpd) warn of the table with
// both sizes and the earlier generation, the night that warns removes no generation although
// retention would have, and the status stays 0. A night without shrinking warns of nothing and
// sends no mail. A table dropped between nights (a schema change) is warned as missing, one the
// run cannot read is a failure and not missing. Without history the previous manifest of
// Backup_SQL is the earlier run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDate>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "../../database/scratch_database.h"
#include "auto_process.h"
#include "generation_names.h"
#include "environment/scramble.h"
#include "integrity/backup_manifest.h"
#include "integrity/generation_name.h"
#include "local_smtp_server.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt {
namespace {

namespace fs = std::filesystem;
using testing::LocalSmtpServer;
using testing::Quoted;
using testing::RunShell;
using testing::ScratchDatabase;
using testing::TempDir;
using testing::UserDropper;

BackupManifest ManifestIn(const fs::path& folder) {
    return BackupManifest::Parse(TempDir::ReadFile(folder / kManifestFileName)).value_or(BackupManifest{});
}

std::uint64_t BytesOf(const fs::path& folder, const std::string& file) {
    const ManifestEntry* entry = ManifestIn(folder).Find(file);
    return entry ? entry->bytes : 0;
}

// A size as the warning shows it ("614,4 KiB") in bytes; -1 when it is none.
double ShownBytes(const std::string& number, const std::string& unit) {
    const std::vector<std::string> units = {"B", "KiB", "MiB", "GiB"};
    const auto at = std::find(units.begin(), units.end(), unit);
    if (at == units.end()) return -1;
    std::string dotted = number;
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    return std::stod(dotted) * std::pow(1024.0, static_cast<double>(at - units.begin()));
}

// The warning line of a shrunk file in `text`, its sizes within the rounding of one decimal of
// what the manifests say.
void ExpectShrinkLine(const std::string& text, const std::string& table, std::uint64_t now, std::uint64_t earlier,
                      const std::string& generation) {
    const std::regex line("ADVARSEL: fila til tabellen " + table + " er no ([0-9]+,[0-9]) (B|KiB|MiB|GiB), mot " +
                          "([0-9]+,[0-9]) (B|KiB|MiB|GiB) i generasjonen " +
                          std::regex_replace(generation, std::regex("\\+"), "\\+") + "\r?\n");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(text, found, line)) << text;
    const double shownNow = ShownBytes(found[1], found[2]);
    const double shownEarlier = ShownBytes(found[3], found[4]);
    EXPECT_LE(std::fabs(shownNow - static_cast<double>(now)), 0.05 * std::pow(1024.0, found[2] == "KiB" ? 1 : 2)) << text;
    EXPECT_LE(std::fabs(shownEarlier - static_cast<double>(earlier)), 0.05 * 1024 * 1024) << text;
}

// The quoted-printable body of a received mail, decoded.
std::string DecodedBody(const std::string& mail) {
    const std::size_t start = mail.find("\r\n\r\n");
    return testing::DecodeQuotedPrintable(start == std::string::npos ? "" : mail.substr(start + 4));
}

class AutoShrinkTest : public ::testing::Test {
protected:
    // The demo suite database with "ordre", whose file is about 1.5 MiB, and "gamal", which a
    // night drops; a person who may read every table; the settings of that person's saved logon
    // with `extra` in its standard section and mail to a local server on `smtpPort`.
    void Prepare(const testing::TestServer& server, ScratchDatabase& db, const std::string& extra, int smtpPort) {
        db.admin().Execute("CREATE USER '" + user_ + "'@'%' IDENTIFIED BY 'pw-" + user_ + "'");
        ASSERT_EQ(testing::LoadDemoSuite(server, db.name(), user_), 0);
        db.connection().Execute("CREATE TABLE ordre (id INT PRIMARY KEY, tekst VARCHAR(200))");
        db.connection().Execute("INSERT INTO ordre SELECT seq, REPEAT('ordrelinje ', 9) FROM seq_1_to_15000");
        db.connection().Execute("CREATE TABLE gamal (id INT PRIMARY KEY)");
        db.connection().Execute("INSERT INTO gamal VALUES (1), (2)");
        const std::string d = testing::QuoteIdentifier(db.name());
        for (const std::string& table : db.connection().TableNames())
            db.admin().Execute("GRANT " + std::string(table == "users" ? "SELECT, UPDATE" : "SELECT") + " ON " + d +
                               "." + testing::QuoteIdentifier(table) + " TO '" + user_ + "'@'%'");
        const std::string serverText = server.host + ":" + std::to_string(server.port);
        const std::string userFile = serverText + "_" + db.name() + "_" + user_ + ".ini";
        temp_.WriteFile("appdata/Vindhaug/etc/vindhaug.ini",
                        "[STANDARD]\r\nUseLogonIniFile=1\r\nLogonInifile=" + userFile +
                            "\r\nLogonMethod=1\r\nautologon=1\r\nLogToFile=1\r\n[FIRMA_SQL]\r\nServername=" +
                            serverText + "\r\nDatabase=" + db.name() + "\r\nUserName=" + user_ + "\r\nPassword=" +
                            ScrambleText(QString::fromStdString("pw-" + user_)).toStdString() + "\r\n");
        temp_.WriteFile("appdata/Vindhaug/etc/" + userFile,
                        "[STANDARD]\r\nautologon=1\r\nLogToFile=1\r\nAdministratorEmails=" +
                            std::string(testing::kAdminEmail) + "\r\nSQLBackupStartFolder=" + temp_.folder() +
                            "backup/\r\nSQL_AutoCreateFolders=1\r\nSQL_ReportTo=drift@fjordkontor-demo.no\r\n" +
                            extra + "[Smtp]\r\nServerName=127.0.0.1\r\nSMTP_Port=" + std::to_string(smtpPort) +
                            "\r\nSMTPAuthenticationType=0\r\n[Email]\r\nPersonalEmail=dumpvakt@fjordkontor-demo.no\r\n");
        fs::create_directories(temp_.path() / "backup");
        fs::create_directories(temp_.path() / "work");
        database_ = temp_.path() / "backup" / db.name();
        scripts_ = database_ / "Backup_SQL";
        history_ = database_ / "Historikk";
    }

    int RunAuto() { return testing::RunAutoIn(temp_.folder()); }
    std::string Errors() const { return TempDir::ReadFile(temp_.path() / "errors.txt"); }
    // Today's run log of the database: the last night's lines (each run writes the day's file anew).
    std::string RunLog() const {
        const std::string name = database_.filename().string();
        return TempDir::ReadFile(database_ /
                                 (name + "_" + QDate::currentDate().toString("dd.MM.yyyy").toStdString() + "_qSQL-log.txt"));
    }
    // The generations in the history, oldest first.
    std::vector<std::string> Generations() const { return testing::GenerationNames(history_); }

    TempDir temp_;
    std::string user_ = "dvt_shrink_" + std::to_string(getpid());
    fs::path database_, scripts_, history_;
};

TEST_F(AutoShrinkTest, AShrunkNightWarnsInLogAndMailAndKeepsEveryGenerationADroppedTableIsMissing) {
    DV_REQUIRE_TEST_SERVER(server);
    ASSERT_TRUE(LocalSmtpServer::Available()) << "python3-aiosmtpd is missing";
    ScratchDatabase db(server, "auto_shrink");
    UserDropper dropper(db.admin(), user_);
    LocalSmtpServer smtp(temp_.path() / "smtp", LocalSmtpServer::With(LocalSmtpServer::Tls::None));
    ASSERT_NE(smtp.port(), 0);
    // One generation to keep: every night after the first would remove the one before it.
    Prepare(server, db, "SQL_KeepGenerations=1\r\n", smtp.port());

    ASSERT_EQ(RunAuto(), 0) << Errors();
    const std::vector<std::string> first = Generations();
    ASSERT_EQ(first.size(), 1u) << Errors();
    const std::uint64_t before = BytesOf(scripts_, "ordre.sql");
    ASSERT_GT(before, 1024u * 1024u);
    EXPECT_TRUE(smtp.Mails().empty());

    // 60 % of the rows gone: the night warns, keeps both generations and still ends with 0.
    db.connection().Execute("DELETE FROM ordre WHERE id % 10 < 6");
    ASSERT_EQ(RunAuto(), 0) << Errors();
    const std::uint64_t after = BytesOf(scripts_, "ordre.sql");
    ExpectShrinkLine(RunLog(), "ordre", after, before, first[0]);
    const std::vector<std::string> second = Generations();
    ASSERT_EQ(second.size(), 2u) << Errors();
    EXPECT_EQ(second[0], first[0]);
    ASSERT_EQ(smtp.Mails().size(), 1u) << Errors();
    const std::string body = DecodedBody(smtp.Mails()[0]);
    // The warning first, the run log after it.
    EXPECT_EQ(body.rfind("ADVARSEL: fila til tabellen ordre er no ", 0), 0u) << body;
    ExpectShrinkLine(body, "ordre", after, before, first[0]);
    EXPECT_NE(body.find(" Startar backup av databasen "), std::string::npos) << body;

    // Nothing shrank: no warning, no mail, and retention is back to one generation.
    ASSERT_EQ(RunAuto(), 0) << Errors();
    EXPECT_EQ(RunLog().find("ADVARSEL"), std::string::npos) << RunLog();
    EXPECT_EQ(smtp.Mails().size(), 1u);
    const std::vector<std::string> third = Generations();
    ASSERT_EQ(third.size(), 1u);

    // A table dropped between nights is missing; one the person can no longer read fails (status
    // 2, its own failure line) and is not called missing.
    db.admin().Execute("DROP TABLE " + testing::QuoteIdentifier(db.name()) + ".gamal");
    db.admin().Execute("REVOKE SELECT ON " + testing::QuoteIdentifier(db.name()) + ".customers FROM '" + user_ + "'@'%'");
    db.admin().Execute("GRANT INSERT ON " + testing::QuoteIdentifier(db.name()) + ".customers TO '" + user_ + "'@'%'");
    ASSERT_EQ(RunAuto(), 2) << Errors();
    const std::string log = RunLog();
    EXPECT_NE(log.find("ADVARSEL: tabellen gamal manglar i denne backupen, men var med i generasjonen " + third[0]),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("FEIL: Backup av customers feila"), std::string::npos) << log;
    EXPECT_EQ(log.find("tabellen customers manglar"), std::string::npos) << log;
    EXPECT_EQ(Generations().size(), 2u);
    ASSERT_EQ(smtp.Mails().size(), 2u);
    EXPECT_NE(DecodedBody(smtp.Mails()[1]).find("ADVARSEL: tabellen gamal manglar"), std::string::npos);
}

TEST_F(AutoShrinkTest, WithoutHistoryThePreviousManifestIsTheEarlierRun) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "auto_shrink0");
    UserDropper dropper(db.admin(), user_);
    // No mail server listens on port 1: a good night sends nothing, the warned night's mail is
    // tried, cannot go, and that ends the run with 2.
    Prepare(server, db, "SQL_KeepGenerations=0\r\n", 1);

    ASSERT_EQ(RunAuto(), 0) << Errors();
    const BackupManifest previous = ManifestIn(scripts_);
    const std::uint64_t before = BytesOf(scripts_, "ordre.sql");
    db.connection().Execute("DELETE FROM ordre WHERE id % 10 < 6");
    EXPECT_EQ(RunAuto(), 2) << Errors();
    EXPECT_NE(Errors().find("FEIL: Rapporten om køyringa kunne ikkje sendast"), std::string::npos) << Errors();
    const auto generation = GenerationNameOf(previous.snapshotStart);
    ASSERT_TRUE(generation);
    ExpectShrinkLine(RunLog(), "ordre", BytesOf(scripts_, "ordre.sql"), before, *generation);
    EXPECT_FALSE(fs::exists(history_));
}

}  // namespace
}  // namespace dumpvakt
