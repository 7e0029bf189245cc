/*
 * Writes one table's dump to its file, hashing exactly the bytes that reach the disk, and names
 * files by form. The bytes go from write through an optional ZstdSink into a TeeSink, which feeds
 * both ReplacingFile and Sha256Sink. Commit comes before the other form is removed.
 */
#include "integrity/table_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "compression/zstd_sink.h"
#include "dump/core/dump_output.h"
#include "dump/core/file_system.h"
#include "dump/core/replacing_file.h"
#include "integrity/sha256_sink.h"

namespace dumpvakt {

namespace {
// The path of the same table's file in the other form.
std::string OtherFormPath(const std::string& path, TableFileForm form) {
    if (form == TableFileForm::Plain) return path + ".zst";
    // Strips the difference of the two extension lengths: "T.sql.zst" loses 4 characters and
    // becomes "T.sql".
    return path.substr(0, path.size() - (kZstdScriptExtension.size() - kPlainScriptExtension.size()));
}
}  // namespace

std::string TableFileName(std::string_view stem, TableFileForm form) {
    std::string name(stem);
    name += form == TableFileForm::Zstd ? kZstdScriptExtension : kPlainScriptExtension;
    return name;
}

WrittenTableFile WriteTableFile(TDADump& dump, const std::string& path, TableFileForm form) {
    return WriteTableFile([&dump](ByteSink& sink) { dump.BackupToSink(sink); }, path, form);
}

WrittenTableFile WriteTableFile(const std::function<void(ByteSink&)>& write, const std::string& path,
                                TableFileForm form) {
    ReplacingFile file(path);
    Sha256Sink checksum;
    TeeSink written(file, checksum);
    if (form == TableFileForm::Zstd) {
        ZstdSink packed(written);
        write(packed);
        // Finish runs before Commit so the stream's last bytes reach both the file and the
        // checksum.
        packed.Finish();
    } else {
        write(written);
    }
    file.Commit();
    WrittenTableFile result;
    result.bytes = checksum.Size();
    result.sha256 = checksum.Hex();
    result.device = file.Device();
    result.inode = file.Inode();
    const std::string other = OtherFormPath(path, form);
    // Failing to remove the other form does not fail the write; the reason is returned in
    // otherFormLeft. An absent file counts as no failure.
    if (Files().UnlinkAt(AT_FDCWD, other.c_str(), 0) != 0 && errno != ENOENT)
        result.otherFormLeft = "cannot remove " + other + ": " + std::strerror(errno);
    return result;
}

}  // namespace dumpvakt
