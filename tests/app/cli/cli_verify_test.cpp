// The manifest dumpvakt-cli backup leaves beside its files and dumpvakt-cli verify: a clean run
// verifies, its sizes and checksums agree with the peer tool sha256sum, hostile table names come
// back whole from the manifest, and each kind of damage (a flipped byte, a file cut short, a file
// gone) fails naming that file while the good files still pass. A disk that fills up mid-run
// leaves a manifest that lists only the files that were written, and the folder of a run that
// failed fails verify whatever its files say. A manifest that is a named pipe, lists one file
// twice, or a link to a file of another folder never lets a damaged file through verify or
// restore, and nothing waits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "../../database/scratch_database.h"
#include "cli_process.h"
#include "integrity/backup_manifest.h"
#include "small_disk.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt {
namespace {

using namespace testing;
namespace fs = std::filesystem;

BackupManifest ManifestIn(const fs::path& dir) {
    const auto manifest = BackupManifest::Parse(TempDir::ReadFile(dir / kManifestFileName));
    EXPECT_TRUE(manifest) << TempDir::ReadFile(dir / kManifestFileName);
    return manifest.value_or(BackupManifest{});
}

void FlipByteAt(const fs::path& file, std::streamoff at) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(at);
    char c = 0;
    f.get(c);
    f.seekp(at);
    f.put(static_cast<char>(c ^ 0x20));
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(CliVerify, ACleanRunVerifiesAndEachDamageFailsNamingItsFile) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "cli_verify");
    const std::map<std::string, int> rowsOf = {
        {"flipped", 3}, {"cut", 2}, {"gone", 1}, {"tab\there", 1}, {"line\nfeed\rend", 1}, {"back\\slash\\", 0}};
    for (const auto& [table, rows] : rowsOf) {
        db.connection().Execute("CREATE TABLE " + QuoteIdentifier(table) + " (id INT, s VARCHAR(20))");
        for (int i = 0; i < rows; ++i)
            db.connection().Execute("INSERT INTO " + QuoteIdentifier(table) + " VALUES (" + std::to_string(i) +
                                    ", 'row\\tvalue')");
    }
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    TempDir dir;
    const CliRun backup = RunCli("backup " + Connection(server, db.name()) + " --skip-routines --dir " + dir.folder());
    ASSERT_EQ(backup.exitCode, 0) << backup.output;

    const BackupManifest manifest = ManifestIn(dir.path());
    EXPECT_EQ(manifest.database, db.name());
    EXPECT_EQ(manifest.status, 0);
    EXPECT_TRUE(manifest.runEnd.size() == 25 && manifest.runEnd[10] == 'T' && manifest.runEnd[22] == ':')
        << manifest.runEnd;
    ASSERT_EQ(manifest.entries.size(), rowsOf.size());
    std::map<std::string, std::string> fileOf;
    for (const ManifestEntry& e : manifest.entries) {
        ASSERT_TRUE(rowsOf.count(e.table)) << "table name changed on the way: " << e.table;
        EXPECT_EQ(e.rows, static_cast<std::uint64_t>(rowsOf.at(e.table))) << e.table;
        EXPECT_EQ(e.bytes, fs::file_size(dir.path() / e.file)) << e.table;
        fileOf[e.table] = e.file;
    }
    // The peer tool sha256sum computes the same checksums over the files as they lie on disk.
    const CliRun sums = RunWithCli("cd '" + dir.path().string() + "' && find . -name '*.sql' -print0 | "
                                   "xargs -0 sha256sum -z | tr '\\0' '\\n'");
    for (const ManifestEntry& e : manifest.entries)
        EXPECT_TRUE(Has(sums.output, e.sha256)) << e.table << "\n" << sums.output;

    CliRun verify = RunCli("verify " + dir.folder());
    EXPECT_EQ(verify.exitCode, 0) << verify.output;
    EXPECT_TRUE(Has(verify.output, "OK " + dir.folder() + "tab\\there.sql")) << verify.output;

    const fs::path flipped = dir.path() / fileOf["flipped"];
    FlipByteAt(flipped, static_cast<std::streamoff>(fs::file_size(flipped) / 2));
    const fs::path cut = dir.path() / fileOf["cut"];
    fs::resize_file(cut, fs::file_size(cut) - 60);
    fs::remove(dir.path() / fileOf["gone"]);

    verify = RunCli("verify " + dir.folder());
    EXPECT_EQ(verify.exitCode, 2) << verify.output;
    EXPECT_TRUE(Has(verify.output, "FAILED " + flipped.string() + ": checksum")) << verify.output;
    EXPECT_TRUE(Has(verify.output, "FAILED " + cut.string() + ": size")) << verify.output;
    EXPECT_TRUE(Has(verify.output, "FAILED " + dir.folder() + "gone.sql: missing")) << verify.output;
    EXPECT_TRUE(Has(verify.output, "OK " + dir.folder() + "line\\nfeed\\rend.sql")) << verify.output;
    EXPECT_TRUE(Has(verify.output, "OK " + dir.folder() + "back\\\\slash\\\\.sql")) << verify.output;

    // Files named one by one; a file its folder's manifest does not list is checked for its end only.
    TempDir loose;
    fs::copy_file(cut, loose.path() / "cut.sql");
    fs::copy_file(dir.path() / fileOf["tab\there"], loose.path() / "whole.sql");
    // A manifest that sends the check out of its folder is not one this program wrote.
    TempDir outward;
    outward.WriteFile(kManifestFileName, "# status\t0\nfile\ttable\trows\tbytes\tsha256\n../whole.sql\tt\t0\t1\tab\n");
    struct Case {
        std::string arguments;
        int exitCode;
        std::string expected;
    };
    const Case cases[] = {
        {"'" + flipped.string() + "'", 2, "FAILED " + flipped.string() + ": checksum"},
        {"'" + loose.folder() + "whole.sql'", 0, "OK " + loose.folder() + "whole.sql"},
        {"'" + loose.folder() + "cut.sql'", 2, "FAILED " + loose.folder() + "cut.sql: incomplete"},
        {"'" + loose.folder() + "'", 2, "no dumpvakt-manifest.tsv"},
        {"'" + outward.folder() + "'", 2, "is not a manifest"},
        {"", 1, "Usage: dumpvakt-cli verify"},
        {"--bogus x", 1, "unknown option --bogus"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunCli("verify " + c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_TRUE(Has(run.output, c.expected)) << c.arguments << "\n" << run.output;
    }
}

using testing::SmallDisk;

TEST(CliVerify, ADiskThatFillsUpLeavesAManifestOfWhatWasWritten) {
    DV_REQUIRE_TEST_SERVER(server);
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    ScratchDatabase db(server, "cli_verify_full");
    db.connection().Execute("CREATE TABLE a_small (id INT)");
    db.connection().Execute("INSERT INTO a_small VALUES (1)");
    db.connection().Execute("CREATE TABLE b_big (s LONGTEXT)");
    for (int i = 0; i < 4; ++i) db.connection().Execute("INSERT INTO b_big VALUES (REPEAT('x', 400000))");
    TempDir dir;
    SmallDisk disk(dir.path() / "disk", "1m");
    ASSERT_TRUE(disk.mounted()) << "cannot mount a tmpfs";
    const fs::path folder = dir.path() / "disk";
    // A manifest of an earlier run must not vouch for this run's files.
    std::ofstream(folder / kManifestFileName) << "# status\t0\nfile\ttable\trows\tbytes\tsha256\n"
                                              << "b_big.sql\tb_big\t0\t1\t00\n";
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);

    const CliRun backup = RunCli("backup " + Connection(server, db.name()) + " --skip-routines --dir " + folder.string());
    EXPECT_EQ(backup.exitCode, 2) << backup.output;
    EXPECT_TRUE(Has(backup.output, "b_big FAILED")) << backup.output;
    const BackupManifest manifest = ManifestIn(folder);
    EXPECT_EQ(manifest.status, 2);
    ASSERT_EQ(manifest.entries.size(), 1u);
    EXPECT_EQ(manifest.entries[0].table, "a_small");
    const CliRun verify = RunCli("verify " + folder.string());
    EXPECT_EQ(verify.exitCode, 2) << verify.output;
    EXPECT_TRUE(Has(verify.output, "OK " + (folder / manifest.entries[0].file).string())) << verify.output;
    EXPECT_TRUE(Has(verify.output, "FAILED " + folder.string() +
                                       ": the run that wrote the manifest ended with status 2 (the files it lists: all OK)"))
        << verify.output;
}

TEST(CliVerify, TheFolderOfAFailedRunFailsWhateverItsFilesSay) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "cli_verify_failed");
    // Two tables whose file names differ only in letter case: the second fails, the run ends with 2.
    db.connection().Execute("CREATE TABLE Kunde (id INT)");
    db.connection().Execute("CREATE TABLE kunde (id INT)");
    db.connection().Execute("INSERT INTO kunde VALUES (1)");
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    TempDir dir;
    const CliRun backup = RunCli("backup " + Connection(server, db.name()) + " --skip-routines --dir " + dir.folder());
    ASSERT_EQ(backup.exitCode, 2) << backup.output;
    const BackupManifest manifest = ManifestIn(dir.path());
    ASSERT_EQ(manifest.status, 2);
    ASSERT_EQ(manifest.entries.size(), 1u);
    const std::string failedRun = "FAILED " + dir.folder() + ": the run that wrote the manifest ended with status 2";

    CliRun verify = RunCli("verify " + dir.folder());
    EXPECT_EQ(verify.exitCode, 2) << verify.output;
    EXPECT_TRUE(Has(verify.output, "OK " + dir.folder() + manifest.entries[0].file)) << verify.output;
    EXPECT_TRUE(Has(verify.output, failedRun + " (the files it lists: all OK)\n")) << verify.output;
    // Its files are good one by one: that is how a failed run's good files are restored.
    verify = RunCli("verify " + dir.folder() + manifest.entries[0].file);
    EXPECT_EQ(verify.exitCode, 0) << verify.output;

    FlipByteAt(dir.path() / manifest.entries[0].file, 40);
    verify = RunCli("verify " + dir.folder());
    EXPECT_EQ(verify.exitCode, 2) << verify.output;
    EXPECT_TRUE(Has(verify.output, failedRun + " (the files it lists: 1 damaged)\n")) << verify.output;

    // A run that failed before its first file, beside the files of the run before it; and a
    // manifest of a good status that lists nothing.
    const std::string columns = "file\ttable\trows\tbytes\tsha256\n";
    struct Case {
        std::string manifest;
        std::string expected;
    };
    const Case cases[] = {
        {"# status\t2\n" + columns, failedRun + " (the files it lists: none)\n"},
        {"# status\t0\n" + columns, "FAILED " + dir.folder() + ": the manifest lists no file\n"},
    };
    for (const Case& c : cases) {
        dir.WriteFile(kManifestFileName, c.manifest);
        verify = RunCli("verify " + dir.folder());
        EXPECT_EQ(verify.exitCode, 2) << verify.output;
        EXPECT_TRUE(Has(verify.output, c.expected)) << verify.output;
    }
}

TEST(CliVerify, APipeADoubleLineOrALinkIsNoWayPastTheManifest) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "cli_verify_odd");
    db.connection().Execute("CREATE TABLE orders (id INT PRIMARY KEY, s VARCHAR(20))");
    db.connection().Execute("INSERT INTO orders SELECT seq, 'ordre' FROM seq_1_to_50");
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    TempDir dir;
    const fs::path gen = dir.path() / "gen";
    fs::create_directories(gen);
    const CliRun backup = RunCli("backup " + Connection(server, db.name()) + " --dir " + gen.string());
    ASSERT_EQ(backup.exitCode, 0) << backup.output;
    const std::string file = (gen / "orders.sql").string();
    const std::string manifest = TempDir::ReadFile(gen / kManifestFileName);
    db.connection().Execute("DELETE FROM orders WHERE id > 5");  // a refused file must not run
    const std::string restore = "timeout 60 \"$CLI\" restore " + Connection(server, db.name()) + " ";
    auto rows = [&] {
        auto count = db.connection().OpenQuery("SELECT COUNT(*) FROM orders", false);
        return count->Next() ? std::string(count->Value(0)) : std::string();
    };

    // A link from a folder without a manifest to a damaged file is checked against the manifest
    // beside the file it leads to.
    fs::create_directories(dir.path() / "pick");
    fs::create_symlink("../gen/orders.sql", dir.path() / "pick" / "orders.sql");
    FlipByteAt(file, 60);
    const std::string linked = (dir.path() / "pick" / "orders.sql").string();
    CliRun run = RunCli("verify " + linked);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_TRUE(Has(run.output, "FAILED " + linked + ": checksum differs from the manifest")) << run.output;
    run = RunWithCli(restore + linked);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_TRUE(Has(run.output, "restore " + linked + " DAMAGED: checksum differs")) << run.output;
    EXPECT_EQ(rows(), "5");
    FlipByteAt(file, 60);

    // One file on two lines, the right one first: no line of such a manifest vouches for anything.
    const std::size_t line = manifest.find("\norders.sql\t") + 1;
    const std::string entry = manifest.substr(line);
    std::string wrong = entry;
    wrong[wrong.size() - 2] = wrong[wrong.size() - 2] == '0' ? '1' : '0';
    dir.WriteFile("gen/" + std::string(kManifestFileName), manifest + wrong);
    for (const std::string& target : {gen.string(), file}) {
        run = RunCli("verify " + target);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_TRUE(Has(run.output, kManifestFileName + std::string(" is not a manifest"))) << run.output;
    }
    run = RunWithCli(restore + file);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_TRUE(Has(run.output, "restore " + file + " DAMAGED: ")) << run.output;
    EXPECT_EQ(rows(), "5");

    // A named pipe in the manifest's place is refused unopened: nothing waits for its writer.
    fs::remove(gen / kManifestFileName);
    ASSERT_EQ(::mkfifo((gen / kManifestFileName).c_str(), 0600), 0);
    for (const std::string& target : {gen.string(), file}) {
        run = RunWithCli("timeout 60 \"$CLI\" verify " + target);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_TRUE(Has(run.output, kManifestFileName + std::string(" is not a regular file"))) << run.output;
    }
    run = RunWithCli(restore + file);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_TRUE(Has(run.output, "restore " + file + " DAMAGED: ") && Has(run.output, "is not a regular file"))
        << run.output;
    EXPECT_EQ(rows(), "5");
}

}  // namespace
}  // namespace dumpvakt
