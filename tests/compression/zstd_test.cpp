// The zstd stream the writer makes and the decoder the restore reads with, against the peer tool
// zstd: each reads the other's streams, concatenated frames included; a stream cut anywhere, or
// with a byte changed, raises PackedScriptError and never ends quietly short. A compressed script
// in a seekable stream restores through the dump engine like a file. A file made by pzstd, which
// starts with a skippable frame, is a zstd file to every reader: its order in a restore, its end,
// its text and its restore.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "../database/scratch_database.h"
#include "compression/zstd_script_source.h"
#include "compression/zstd_sink.h"
#include "dump/writer/my_dump.h"
#include "dump/sql/packed_script.h"
#include "dump/sql/script_ending.h"
#include "dump/sql/script_kind.h"
#include "dump/sql/script_source.h"
#include "temp_dir.h"

namespace dumpvakt {
namespace {

using namespace testing;

// Gives the bytes of one finished stream: Finish comes once, after the last Write, so the stream
// is closed before the string is taken out.
std::string Compressed(std::string_view text) {
    std::ostringstream out;
    OstreamSink file(out);
    ZstdSink packed(file);
    // In uneven pieces, as the writer's buffer hands them on.
    for (std::size_t at = 0; at < text.size(); at += 70001) packed.Write(text.substr(at, 70001));
    packed.Finish();
    return out.str();
}

// Reads the text out of `packed` in reads of `step` bytes.
std::string Decoded(const std::string& packed, std::size_t step = 65536) {
    MemoryScriptSource source(packed);
    ZstdScriptSource text(source);
    std::string decoded, block(step, '\0');
    while (const std::size_t n = text.Read(block.data(), block.size())) decoded.append(block.data(), n);
    return decoded;
}

// Runs the command through the shell and gives its exit code, or -1 when it did not exit normally
// (for example when a signal killed it); for a pipeline that is the last command's code, here that
// of cmp.
int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string SampleText() {
    std::string text;
    // The factor 7919 modulo 100003 keeps the numbers from repeating in step with the line number
    // (i = 2 gives 15838), and each line holds escaped quotes, backslashes and non-ASCII letters.
    for (int i = 0; i < 120000; ++i)
        text += "INSERT INTO t(id, s) VALUES (" + std::to_string(i) + ", 'rad " + std::to_string(i * 7919 % 100003) +
                " \\'\\\\ Ærø');\r\n";
    return text;  // about 5 MB: several of zstd's jobs
}

TEST(Zstd, OurStreamsAndThePeerToolsReadEachOther) {
    const std::string text = SampleText();
    const std::string ours = Compressed(text);
    ASSERT_TRUE(ours.starts_with(kZstdMagic));
    // Less than a third of the text's size: the writer really compresses and does not just wrap
    // the bytes.
    EXPECT_LT(ours.size(), text.size() / 3);
    EXPECT_EQ(Decoded(ours), text);
    EXPECT_EQ(Decoded(ours, 7), text) << "in small reads";

    TempDir dir;
    const auto plain = dir.WriteFile("text.sql", text);
    const auto packed = dir.WriteFile("ours.sql.zst", ours);
    // Paths are quoted for the shell; cmp -s reads the decoded bytes on stdin and exits 0 only
    // when they match the plain file byte for byte.
    ASSERT_EQ(Shell("zstd -q -dc '" + packed.string() + "' | cmp -s - '" + plain.string() + "'"), 0)
        << "zstd reads our stream";
    // Two copies of the peer's file back to back make two frames, so the decoder must go on after
    // the first frame ends.
    ASSERT_EQ(Shell("cd '" + dir.folder() + "' && zstd -q -9 text.sql -o peer.zst && cat peer.zst peer.zst > twice.zst"), 0);
    EXPECT_EQ(Decoded(TempDir::ReadFile(dir.path() / "twice.zst")), text + text) << "frames one after the other";
}

TEST(Zstd, ACutOrChangedStreamRaisesAndNeverEndsShort) {
    const std::string text = SampleText().substr(0, 300000);
    const std::string ours = Compressed(text);
    // Four bytes leaves only the magic; five and twelve end inside the frame header; the others
    // end mid-data, four bytes short and one byte short.
    for (std::size_t cut : {std::size_t{4}, std::size_t{5}, std::size_t{12}, ours.size() / 2, ours.size() - 4,
                            ours.size() - 1}) {
        EXPECT_THROW(Decoded(ours.substr(0, cut)), PackedScriptError) << "cut to " << cut << " of " << ours.size();
    }
    for (std::size_t at : {std::size_t{4}, ours.size() / 3, ours.size() - 2}) {
        std::string changed = ours;
        // Flips the lowest bit: the first byte after the magic, one in the data and one near the
        // end.
        changed[at] = static_cast<char>(changed[at] ^ 0x01);
        EXPECT_THROW(Decoded(changed), PackedScriptError) << "byte " << at << " changed";
    }
    std::string trailing = ours + "garbage after the stream";
    // Bytes after the last frame that are not a frame are an error, not something to skip.
    EXPECT_THROW(Decoded(trailing), PackedScriptError);
}

TEST(Zstd, ACompressedScriptInAStreamRestoresAndACutOneRunsNothing) {
    DV_REQUIRE_TEST_SERVER(server);
    InstallZstdDecoding();
    ScratchDatabase db(server, "zstd_stream");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(60))");
    c.Execute("INSERT INTO t VALUES (1, 'live')");
    TMyDump dump;
    dump.SetConnection(&c);
    dump.TableNames.Add("t");
    std::ostringstream written;
    OstreamSink sink(written);
    ZstdSink packed(sink);
    // Rows 2 to 4000 come from the sequence table, 3999 rows, so with row 1 the dumped table holds
    // 4000.
    c.Execute("INSERT INTO t SELECT seq, CONCAT('rad ', seq) FROM seq_2_to_4000");
    dump.BackupToSink(packed);
    packed.Finish();
    // Only row 1 is left, so the count after each restore shows whether any of the script ran.
    c.Execute("DELETE FROM t WHERE id > 1");

    const std::string whole = written.str();
    std::istringstream cut(whole.substr(0, whole.size() - 10));
    // The stream short by ten bytes raises, and the count of 1 just after shows that none of its
    // rows went in.
    EXPECT_THROW(dump.RestoreFromStream(cut), IncompleteScriptError);
    auto count = [&] {
        auto rows = c.OpenQuery("SELECT COUNT(*) FROM t", false);
        return rows->Next() ? std::string(rows->Value(0)) : std::string();
    };
    EXPECT_EQ(count(), "1");
    std::istringstream good(whole);
    dump.RestoreFromStream(good);
    EXPECT_EQ(count(), "4000");
}

TEST(Zstd, AFileMadeByPzstdIsAZstdFileToEveryReader) {
    DV_REQUIRE_TEST_SERVER(server);
    InstallZstdDecoding();
    ScratchDatabase db(server, "pzstd");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(60))");
    c.Execute("INSERT INTO t SELECT seq, CONCAT('rad ', seq) FROM seq_1_to_4000");
    c.Execute("CREATE VIEW v AS SELECT id FROM t WHERE id < 10");
    TempDir dir;
    for (const char* name : {"t", "v"}) {
        TMyDump dump;
        dump.SetConnection(&c);
        dump.TableNames.Add(name);
        dump.BackupToFile(dir.folder() + name + ".sql");
    }
    // Each object was dumped to a file of its own; pzstd compresses them, the table with two
    // threads.
    ASSERT_EQ(Shell("cd '" + dir.folder() + "' && pzstd -q -p 2 t.sql -o t.sql.zst && pzstd -q v.sql -o v.sql.zst"), 0);
    const std::string packed = TempDir::ReadFile(dir.path() / "v.sql.zst");
    ASSERT_FALSE(packed.starts_with(kZstdMagic)) << "pzstd's files start with a skippable frame";
    // StartsZstd accepts the file even though it does not begin with the magic.
    ASSERT_TRUE(StartsZstd(packed));
    const std::string view = dir.folder() + "v.sql.zst", table = dir.folder() + "t.sql.zst";

    EXPECT_EQ(MissingScriptEnd(FileScriptSource(table)), "");
    EXPECT_EQ(MissingScriptEnd(FileScriptSource(view)), "");
    EXPECT_EQ(Decoded(TempDir::ReadFile(table)), TempDir::ReadFile(dir.path() / "t.sql"));
    // The view's file is given first; the order puts the table's file, index 1, before it.
    const std::vector<PlannedScript> order = RestoreOrder({view, table});
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].index, 1u) << "the table's file first";
    EXPECT_EQ(order[1].kind, ScriptKind::View);
    // The cut file holds the table file's first bytes, as many as half the view file's length; its
    // missing end must be reported.
    const auto cut = dir.WriteFile("cut.sql.zst", TempDir::ReadFile(table).substr(0, packed.size() / 2));
    EXPECT_NE(MissingScriptEnd(FileScriptSource(cut.string())), "");

    c.Execute("DROP VIEW v");
    // Three rows are left and the view is gone, so the counts show what the two restores brought
    // back.
    c.Execute("DELETE FROM t WHERE id > 3");
    TMyDump restore;
    restore.SetConnection(&c);
    restore.RestoreFromFile(table);
    restore.RestoreFromFile(view);
    auto count = [&](const char* sql) {
        auto rows = c.OpenQuery(sql, false);
        return rows->Next() ? std::string(rows->Value(0)) : std::string();
    };
    EXPECT_EQ(count("SELECT COUNT(*) FROM t"), "4000");
    // The view keeps ids below 10, which is 1 to 9.
    EXPECT_EQ(count("SELECT COUNT(*) FROM v"), "9");
}

}  // namespace
}  // namespace dumpvakt
