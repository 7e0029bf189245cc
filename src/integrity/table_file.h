// One table's backup file as a backup run writes it: the dump engine's bytes go, plain or
// through a zstd stream, to a file under a temporary name beside the target (ReplacingFile), and
// the bytes that reach the file are hashed as they are written (Sha256Sink), so the manifest's
// size and SHA-256 are those of the file on disk (the compressed bytes of a ".sql.zst").
// The file is put in place only when the whole dump succeeded; only then the table's file of the
// other form ("T.sql" beside a new "T.sql.zst", and the other way round) is removed, so a stale
// form never sits beside the new one and a failed run leaves the previous good file as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dump/writer/my_dump.h"

namespace dumpvakt {

enum class TableFileForm { Plain, Zstd };

inline constexpr std::string_view kPlainScriptExtension = ".sql";
inline constexpr std::string_view kZstdScriptExtension = ".sql.zst";

// `stem` (a table's file name component) with the extension of `form`.
std::string TableFileName(std::string_view stem, TableFileForm form);

struct WrittenTableFile {
    std::uint64_t bytes = 0;
    std::string sha256;       // lower-case hex
    std::string otherFormLeft; // why the file of the other form is still there (empty: it is gone)
    // The file as it was put in place: the history links it only while the name still has these.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// Writes the dump `dump` is set up for into `path` (which ends in the extension of `form`);
// throws with the system's or the server's message when the dump or the file fails.
WrittenTableFile WriteTableFile(TDADump& dump, const std::string& path, TableFileForm form);
// The same for any writer of the dump's bytes (the routines file, for one): `write` hands every
// byte to the sink it is given.
WrittenTableFile WriteTableFile(const std::function<void(ByteSink&)>& write, const std::string& path,
                                TableFileForm form);

}  // namespace dumpvakt
