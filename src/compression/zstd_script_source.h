// The text of a zstd stream, for the script runner and the checks that read a script: decodes
// another source's bytes as they are read, one input block and the caller's buffer at a time, so
// a file of any size is never held whole. Concatenated frames are read one after the other.
// A stream that is damaged (zstd's own message, including a content checksum that differs) or
// ends inside a frame raises PackedScriptError (dump/packed_script.h); so does an empty one.
//
// InstallZstdDecoding() makes the dump engine read compressed scripts with it; the programs call
// it once at start-up.
#pragma once

#include <vector>

#include "dump/sql/packed_script.h"
#include "dump/sql/script_source.h"

struct ZSTD_DCtx_s;

namespace dumpvakt {

class ZstdScriptSource final : public ScriptSource {
public:
    explicit ZstdScriptSource(ScriptSource& packed);
    ~ZstdScriptSource() override;
    ZstdScriptSource(const ZstdScriptSource&) = delete;
    ZstdScriptSource& operator=(const ZstdScriptSource&) = delete;

    std::size_t Read(char* dst, std::size_t size) override;

private:
    ScriptSource& packed_;
    ZSTD_DCtx_s* context_;
    std::vector<char> input_;
    std::size_t inputPos_ = 0;
    std::size_t inputEnd_ = 0;
    bool packedEnd_ = false;
    bool frameEnded_ = false;  // the last frame begun has been decoded to its end
};

void InstallZstdDecoding();

}  // namespace dumpvakt
