// A byte sink that writes a zstd stream of what it receives into another sink (the file, with
// its checksum beside it). The compressing runs on zstd's own worker thread: Write() only copies
// the bytes into the next job's buffer and hands on what is already compressed, so the dump's row
// loop does not wait for the compressor unless it is a whole job ahead. Level kFastLevel; the
// frame carries a checksum of its content, so a reader finds damage that still decodes.
// Memory stays bounded (one job being compressed, one being filled, one output block).
// Finish() ends the stream; a sink destroyed without it leaves an unfinished stream, which a
// reader reports as cut short.
#pragma once

#include <string_view>
#include <vector>

#include "dump/core/dump_output.h"

struct ZSTD_CCtx_s;

namespace dumpvakt {

class ZstdSink final : public ByteSink {
public:
    static constexpr int kFastLevel = 1;

    // Throws std::runtime_error when zstd cannot be set up.
    explicit ZstdSink(ByteSink& out, int level = kFastLevel);
    ~ZstdSink() override;
    ZstdSink(const ZstdSink&) = delete;
    ZstdSink& operator=(const ZstdSink&) = delete;

    void Write(std::string_view bytes) override;
    // Compresses what is left and writes the end of the stream; no Write() may follow.
    void Finish();

private:
    ZSTD_CCtx_s* context_;
    ByteSink& out_;
    std::vector<char> block_;  // compressed bytes on their way to `out_`
};

}  // namespace dumpvakt
