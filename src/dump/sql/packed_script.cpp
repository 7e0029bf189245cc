/*
 * Recognises zstd-compressed scripts by their first bytes and reads them through a decoder
 * installed at run time in one function-local slot. A packed file is first decompressed in full to
 * learn its text size and whether its ending is missing; OpenCheckedPackedFile() then opens a
 * second decoder over the file for the real reading. FileLookSource lets the check read the file
 * through ReadAt() at its own offset.
 */
#include "dump/sql/packed_script.h"

#include <exception>
#include <utility>
#include <vector>

#include "dump/sql/script_ending.h"

namespace dumpvakt {

namespace {
// Empty until InstallZstdScriptDecoder() is called; OpenZstdScript() throws while it is empty.
ScriptDecoder& InstalledZstdDecoder() {
    static ScriptDecoder decoder;
    return decoder;
}
}  // namespace

// Skippable frames differ only in the low four bits of the first byte, hence the 0xF0 mask.
bool StartsZstd(std::string_view head) {
    if (head.starts_with(kZstdMagic)) return true;
    // A skippable frame: 0x184D2A50 to 0x184D2A5F, little-endian.
    return head.size() >= 4 && (static_cast<unsigned char>(head[0]) & 0xF0) == 0x50 && head.substr(1, 3) == "\x2A\x4D\x18";
}

// Returns the decoder it replaces, so a caller can put it back.
ScriptDecoder InstallZstdScriptDecoder(ScriptDecoder decoder) {
    return std::exchange(InstalledZstdDecoder(), std::move(decoder));
}

std::unique_ptr<ScriptSource> OpenZstdScript(ScriptSource& packed) {
    const ScriptDecoder& decoder = InstalledZstdDecoder();
    if (!decoder) throw PackedScriptError("the file is compressed with zstd, and this program has no zstd decoder");
    return decoder(packed);
}

std::size_t FileLookSource::Read(char* dst, std::size_t size) {
    const std::size_t n = file_.ReadAt(pos_, dst, size);
    pos_ += n;
    return n;
}

PackedScriptCheck CheckPackedScript(const FileScriptSource& file) {
    FileLookSource packed(file);
    return CheckPackedScript(packed);
}

CheckedPackedText OpenCheckedPackedFile(FileScriptSource& file) {
    char magic[kZstdMagic.size()];
    // A file shorter than the magic gives a shorter view that matches neither form; the empty
    // result means the file is read as plain text.
    if (!StartsZstd(std::string_view(magic, file.ReadAt(0, magic, sizeof magic)))) return {};
    const PackedScriptCheck check = CheckPackedScript(file);
    if (!check.missingEnd.empty()) throw IncompleteScriptError(file.Name(), check.missingEnd);
    return {OpenZstdScript(file), check.textSize};
}

PackedScriptCheck CheckPackedScript(ScriptSource& packed) {
    PackedScriptCheck check;
    try {
        const std::unique_ptr<ScriptSource> text = OpenZstdScript(packed);
        EndWatchingSource watched(*text);
        std::vector<char> block(1 << 20);
        while (const std::size_t n = watched.Read(block.data(), block.size())) check.textSize += n;
        check.missingEnd = watched.MissingEnd();
    } catch (const PackedScriptError& e) {
        check.missingEnd = e.what();
    }
    return check;
}

}  // namespace dumpvakt
