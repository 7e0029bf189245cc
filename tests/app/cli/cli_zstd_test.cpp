// Compressed backup files end to end: dumpvakt-cli backup --zstd writes T.sql.zst for every table
// (every column type, a hostile table name), the manifest lists the compressed bytes and the peer
// tool sha256sum agrees; the files come back through dumpvakt-cli restore (named files and a pipe)
// and through the peers zstd -dc | mariadb with equal tables; switching --zstd on and off leaves
// one form of each file. A cut or damaged stream fails verify and restore with the live table
// untouched, and a disk that fills up during a compressed run keeps the previous good file. A file
// made by pzstd (it starts with a skippable frame) verifies and restores like ours, through every
// restore path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "../../dump/dump_test_support.h"
#include "cli_process.h"
#include "dump/core/file_name_component.h"
#include "integrity/backup_manifest.h"
#include "small_disk.h"

namespace dumpvakt {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Shell text for one argument (single quotes, an inner one closed and reopened).
std::string Shell(const std::string& text) {
    // Each character is copied inside single quotes, except a single quote itself. For example,
    // it's becomes 'it'\''s': the quoted run is closed, an escaped quote is added, and the run is
    // reopened.
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Builds the host, port, user and database flags only. The password reaches the CLI through
// DUMPVAKT_PASSWORD, which each test sets with ScopedEnv before running it.
std::string ConnectionArgs(const TestServer& server, const std::string& database) {
    return "--host " + server.host + " --port " + std::to_string(server.port) + " --user " + server.user +
           " --database " + database;
}

// Plain substring search anywhere in the text, not a whole-line match, so the expected messages
// below may sit in the middle of a line.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Reads the manifest beside the backup files. If parsing fails, a non-fatal failure is recorded
// with the raw text, and an empty manifest is returned so the later size checks fail instead of
// the test reading an empty optional.
BackupManifest ManifestIn(const fs::path& dir) {
    const auto manifest = BackupManifest::Parse(TempDir::ReadFile(dir / kManifestFileName));
    EXPECT_TRUE(manifest) << TempDir::ReadFile(dir / kManifestFileName);
    return manifest.value_or(BackupManifest{});
}

// Returns the first column of the first row as text, or an empty string when the query gives no
// row.
std::string Scalar(MySqlConnection& c, const std::string& sql) {
    auto rows = c.OpenQuery(sql, false);
    return rows->Next() ? std::string(rows->Value(0)) : std::string();
}

TEST(CliZstd, CompressedFilesComeBackThroughOurRestoreAndThePeersAndOneFormReplacesTheOther) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "cli_zstd");
    const ClientRun load = RunMariadbClient(server, db.name(), FixturePath("all_types.sql"));
    ASSERT_EQ(load.exitCode, 0) << load.output;
    // The name holds a newline, quotes, a slash, its own ".sql.zst" and a backslash, so both the
    // file-name mapping and the shell quoting are exercised. The expected file stem comes from
    // FileNameComponent at the next use.
    const std::string hostile = "t\n'q'/.sql.zst\\";
    db.connection().Execute("CREATE TABLE " + QuoteIdentifier(hostile) + " (id INT PRIMARY KEY, s TEXT)");
    // seq_1_to_3000 gives 3000 rows, each text holding non-ASCII letters, an escaped quote and a
    // newline.
    db.connection().Execute("INSERT INTO " + QuoteIdentifier(hostile) +
                            " SELECT seq, CONCAT('rad ', seq, ' Ærø \\'\\n') FROM seq_1_to_3000");
    std::vector<std::string> tables, views;
    {
        // The second column of SHOW FULL TABLES is the table type, which separates views from base
        // tables.
        auto list = db.connection().OpenQuery("SHOW FULL TABLES", false);
        while (list->Next()) (list->Value(1) == "VIEW" ? views : tables).emplace_back(list->Value(0));
    }
    ASSERT_FALSE(views.empty());
    std::map<std::string, TableFingerprint> before;
    // Every table and view is fingerprinted before the backup, so each restored copy can be
    // compared with the original data.
    for (const auto* names : {&tables, &views})
        for (const std::string& name : *names) before[name] = FingerprintTable(db.connection(), name);

    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    TempDir dir;
    // An older plain file of one table, which the compressed run replaces.
    const std::string stem = FileNameComponent(hostile);
    dir.WriteFile(stem + ".sql", "-- an earlier run\n");
    const CliRun backup = RunCli("backup " + ConnectionArgs(server, db.name()) + " --zstd --skip-routines --dir " + dir.folder());
    ASSERT_EQ(backup.exitCode, 0) << backup.output;

    // One .sql.zst per table and view and nothing else; the manifest lists the compressed bytes.
    const BackupManifest manifest = ManifestIn(dir.path());
    // With --skip-routines, the manifest is expected to hold exactly one entry per table and per
    // view.
    ASSERT_EQ(manifest.entries.size(), tables.size() + views.size());
    std::map<std::string, fs::path> fileOf;
    for (const ManifestEntry& e : manifest.entries) {
        EXPECT_TRUE(e.file.ends_with(".sql.zst")) << e.file;
        // The manifest size must equal the compressed file on disk, so the manifest describes the
        // stored bytes, not the SQL inside them.
        EXPECT_EQ(e.bytes, fs::file_size(dir.path() / e.file)) << e.file;
        // Every compressed file must begin with the same fixed four bytes.
        EXPECT_EQ(TempDir::ReadFile(dir.path() / e.file).substr(0, 4), "\x28\xB5\x2F\xFD") << e.file;
        fileOf[e.table] = dir.path() / e.file;
    }
    // The extra file counted is the manifest itself, so any leftover plain file raises the count
    // and fails this check.
    EXPECT_EQ(FilesIn(dir.path()).size(), manifest.entries.size() + 1) << "no plain file beside a compressed one";
    EXPECT_EQ(fileOf[hostile].filename(), stem + ".sql.zst");
    // sha256sum runs over all .zst files in the folder. Each manifest digest must appear somewhere
    // in its output; this is a substring match, not a check paired file by file.
    const CliRun sums = RunWithCli("cd " + Shell(dir.folder()) + " && sha256sum -- *.zst");
    for (const ManifestEntry& e : manifest.entries) EXPECT_TRUE(Has(sums.output, e.sha256)) << e.file;
    const CliRun verify = RunCli("verify " + Shell(dir.folder()));
    EXPECT_EQ(verify.exitCode, 0) << verify.output;

    // Ours: every file named at once (views after their tables), and the hostile table's file
    // through a pipe, recognised by its first bytes.
    ScratchDatabase byRunner(server, "zstd_runner");
    std::string arguments;
    // fileOf is a std::map ordered by table name, so the files are passed in name order, not
    // tables first. The restore itself must put the views after their tables.
    for (const auto& [table, file] : fileOf) arguments += " " + Shell(file.string());
    const CliRun restore = RunCli("restore " + ConnectionArgs(server, byRunner.name()) + arguments);
    ASSERT_EQ(restore.exitCode, 0) << restore.output;
    ScratchDatabase byPipe(server, "zstd_pipe");
    // The argument "-" makes the CLI read standard input, and it must recognise the compression
    // from the first bytes. Only the hostile table is compared afterwards.
    const CliRun piped = RunWithCli("cat " + Shell(fileOf[hostile].string()) + " | \"$CLI\" restore " +
                                    ConnectionArgs(server, byPipe.name()) + " -");
    ASSERT_EQ(piped.exitCode, 0) << piped.output;
    EXPECT_EQ(FingerprintTable(byPipe.connection(), hostile), before[hostile]);

    // The peers: zstd -dc into the mariadb client, tables first.
    ScratchDatabase byPeers(server, "zstd_peers");
    TempDir client;
    // The password goes into an option file in a separate folder, so the mariadb client never sees
    // it on its command line.
    const auto options = client.WriteFile("client.cnf", "[client]\nhost=" + server.host + "\nport=" +
                                                            std::to_string(server.port) + "\nuser=" + server.user +
                                                            "\npassword=" + server.password + "\n");
    // Tables run before views because the peer client does not reorder, and a view's tables must
    // exist before its file runs.
    for (const auto* names : {&tables, &views})
        for (const std::string& name : *names) {
            // pipefail makes a zstd failure set the exit status, not just the status of mariadb.
            const CliRun run = RunWithCli("set -o pipefail; zstd -dc " + Shell(fileOf[name].string()) +
                                          " | mariadb --defaults-extra-file=" + Shell(options.string()) + " " +
                                          byPeers.name());
            ASSERT_EQ(run.exitCode, 0) << name << "\n" << run.output;
        }
    // Both the runner copy and the peer copy must match every fingerprint taken before the backup.
    for (ScratchDatabase* restored : {&byRunner, &byPeers})
        for (const auto& [name, fingerprint] : before)
            EXPECT_EQ(FingerprintTable(restored->connection(), name), fingerprint) << restored->name() << " " << name;

    // Plain again: each .sql.zst gives way to its .sql; and back.
    const std::string hostileOnly = " --table " + Shell(hostile) + " --table integers";
    CliRun run = RunCli("backup " + ConnectionArgs(server, db.name()) + hostileOnly + " --dir " + dir.folder());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::set<std::string> files = FilesIn(dir.path());
    EXPECT_TRUE(files.count(stem + ".sql") && !files.count(stem + ".sql.zst"));
    EXPECT_TRUE(files.count("integers.sql") && !files.count("integers.sql.zst"));
    EXPECT_TRUE(files.count("bits.sql.zst")) << "a table outside the run keeps its file";
    // The same two tables are backed up with --zstd again, and each plain file must give way to
    // its compressed form.
    run = RunCli("backup " + ConnectionArgs(server, db.name()) + hostileOnly + " --zstd --dir " + dir.folder());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    files = FilesIn(dir.path());
    EXPECT_TRUE(!files.count(stem + ".sql") && files.count(stem + ".sql.zst"));
    EXPECT_TRUE(!files.count("integers.sql") && files.count("integers.sql.zst"));
}

TEST(CliZstd, ACutOrDamagedStreamFailsVerifyAndRestoreWithTheLiveTableUntouched) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "cli_zstd_bad");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE kunde (id INT PRIMARY KEY, navn VARCHAR(60))");
    c.Execute("INSERT INTO kunde SELECT seq, CONCAT('kunde ', seq, ' ', MD5(seq)) FROM seq_1_to_5000");
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    TempDir dir;
    const CliRun backup = RunCli("backup " + ConnectionArgs(server, db.name()) + " --zstd --dir " + dir.folder());
    ASSERT_EQ(backup.exitCode, 0) << backup.output;
    const fs::path good = dir.path() / "kunde.sql.zst";
    const std::string bytes = TempDir::ReadFile(good);
    ASSERT_GT(bytes.size(), 1000u);
    // Seven rows remain, which differs from the file's 5000. A count of 7 afterwards shows that no
    // statement from a refused file ran.
    c.Execute("DELETE FROM kunde WHERE id > 7");  // the live table differs from the file

    std::string flipped = bytes;
    // Flips one bit of the middle byte; for example, in a 2000-byte file the byte at index 1000 is
    // changed.
    flipped[flipped.size() / 2] ^= 0x20;
    struct Case {
        const char* name;
        std::string content;
        const char* reason;
    };
    // The cases are: the last 40 bytes dropped, only the first 6 bytes kept, and one byte altered.
    // Each reason is text that the verify and restore messages must contain.
    const Case cases[] = {
        {"cut", bytes.substr(0, bytes.size() - 40), "cut short"},
        {"cut inside the first frame's header", bytes.substr(0, 6), "cut short"},
        {"flipped", flipped, "zstd"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir damaged;
        // Each case gets a fresh folder, so the damaged files never sit together.
        const fs::path file = damaged.WriteFile("kunde.sql.zst", k.content);
        const CliRun verify = RunCli("verify " + Shell(file.string()));
        EXPECT_EQ(verify.exitCode, 2) << verify.output;
        EXPECT_TRUE(Has(verify.output, "FAILED " + file.string() + ": ") && Has(verify.output, k.reason))
            << verify.output;
        const CliRun restore = RunCli("restore " + ConnectionArgs(server, db.name()) + " " + Shell(file.string()));
        EXPECT_EQ(restore.exitCode, 2) << restore.output;
        EXPECT_TRUE(Has(restore.output, "restore " + file.string() + " INCOMPLETE: ") && Has(restore.output, k.reason))
            << restore.output;
        EXPECT_EQ(Scalar(c, "SELECT COUNT(*) FROM kunde"), "7") << "a refused file runs no statement";
        // A pipe is known to be cut or damaged only as it is read: the run says so at the end.
        const CliRun piped = RunWithCli("cat " + Shell(file.string()) + " | \"$CLI\" restore " +
                                        ConnectionArgs(server, db.name()) + " -");
        // Statements may already have run before the damage is found in a pipe, so the table count
        // is not checked here.
        EXPECT_EQ(piped.exitCode, 2) << piped.output;
        EXPECT_TRUE(Has(piped.output, "restore standard input INCOMPLETE: ") && Has(piped.output, k.reason))
            << piped.output;
        c.Execute("DROP TABLE IF EXISTS kunde");
        c.Execute("CREATE TABLE kunde (id INT PRIMARY KEY, navn VARCHAR(60))");
        c.Execute("INSERT INTO kunde SELECT seq, 'igjen' FROM seq_1_to_7");
    }
}

TEST(CliZstd, ADiskThatFillsUpDuringACompressedRunKeepsThePreviousGoodFile) {
    DV_REQUIRE_TEST_SERVER(server);
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    ScratchDatabase db(server, "cli_zstd_full");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE a_small (id INT)");
    c.Execute("INSERT INTO a_small VALUES (1)");
    c.Execute("CREATE TABLE b_big (id INT PRIMARY KEY, b VARBINARY(1024))");
    c.Execute("INSERT INTO b_big VALUES (1, 'small')");
    TempDir dir;
    // Mounts a tmpfs of size "1m" at dir/disk, which becomes the backup folder.
    SmallDisk disk(dir.path() / "disk", "1m");
    ASSERT_TRUE(disk.mounted()) << "cannot mount a tmpfs";
    const fs::path folder = dir.path() / "disk";
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    // A first plain run fits on the small disk and gives the good b_big.sql that must survive.
    CliRun run = RunCli("backup " + ConnectionArgs(server, db.name()) + " --skip-routines --dir " + folder.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string goodPlain = TempDir::ReadFile(folder / "b_big.sql");

    // Bytes that do not compress, more of them than the disk holds.
    c.Execute("INSERT INTO b_big SELECT seq, RANDOM_BYTES(1024) FROM seq_2_to_1500");
    run = RunCli("backup " + ConnectionArgs(server, db.name()) + " --zstd --skip-routines --dir " + folder.string());
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_TRUE(Has(run.output, "b_big FAILED")) << run.output;
    // a_small.sql from the first run has been replaced by its compressed form, while the failed
    // b_big keeps its earlier plain file.
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"a_small.sql.zst", "b_big.sql", kManifestFileName}))
        << "the plain file stays, and no compressed or temporary file is left";
    EXPECT_EQ(TempDir::ReadFile(folder / "b_big.sql"), goodPlain);
    const BackupManifest manifest = ManifestIn(folder);
    // Only a_small is listed, because b_big's entry failed.
    ASSERT_EQ(manifest.entries.size(), 1u);
    EXPECT_EQ(manifest.entries[0].file, "a_small.sql.zst");
    // The files are good; the folder is a failed run's.
    const CliRun verify = RunCli("verify " + folder.string() + " " + (folder / "b_big.sql").string());
    EXPECT_EQ(verify.exitCode, 2) << verify.output;
    EXPECT_TRUE(Has(verify.output, "OK " + (folder / "a_small.sql.zst").string() + "\n")) << verify.output;
    EXPECT_TRUE(Has(verify.output, "OK " + (folder / "b_big.sql").string() + "\n")) << verify.output;
    EXPECT_TRUE(Has(verify.output, "FAILED " + folder.string() +
                                       ": the run that wrote the manifest ended with status 2 (the files it lists: all OK)"))
        << verify.output;
}

TEST(CliZstd, AFileMadeByPzstdVerifiesAndRestoresThroughEveryPath) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "cli_pzstd");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE kunde (id INT PRIMARY KEY, navn VARCHAR(60))");
    c.Execute("INSERT INTO kunde SELECT seq, CONCAT('kunde ', seq) FROM seq_1_to_3000");
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    TempDir dir;
    // A plain backup is made first; pzstd then compresses that file into another folder using two
    // threads.
    const CliRun backup = RunCli("backup " + ConnectionArgs(server, db.name()) + " --dir " + dir.folder());
    ASSERT_EQ(backup.exitCode, 0) << backup.output;
    TempDir other;
    const std::string file = other.folder() + "kunde.sql.zst";
    const CliRun pack = RunWithCli("pzstd -q -p 2 " + Shell(dir.folder() + "kunde.sql") + " -o " + Shell(file));
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    // Bytes 1 to 3 are compared with a fixed value; byte 0 is not compared.
    ASSERT_EQ(TempDir::ReadFile(file).substr(1, 3), "\x2A\x4D\x18") << "a skippable frame first";

    const CliRun verify = RunCli("verify " + Shell(file));
    EXPECT_EQ(verify.exitCode, 0) << verify.output;
    const std::string restore = "\"$CLI\" restore " + ConnectionArgs(server, db.name());
    // The three paths are a named file, a named file with --jobs 2, and standard input.
    for (const std::string& how : {restore + " " + Shell(file), restore + " --jobs 2 " + Shell(file),
                                   "cat " + Shell(file) + " | " + restore + " -"}) {
        // Each path starts from 7 rows, so a count of 3000 afterwards shows that this path
        // restored the whole table.
        c.Execute("DELETE FROM kunde WHERE id > 7");
        const CliRun run = RunWithCli(how);
        EXPECT_EQ(run.exitCode, 0) << how << "\n" << run.output;
        EXPECT_EQ(Scalar(c, "SELECT COUNT(*) FROM kunde"), "3000") << how;
    }
}

}  // namespace
}  // namespace dumpvakt
