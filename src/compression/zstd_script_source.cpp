/*
 * Decompresses a zstd stream pulled from another ScriptSource. A new input block is read only when
 * the previous one is used up, and each Read returns what one decode step put into the caller's
 * buffer. Read returns 0 only after the packed source ends exactly at a frame's end.
 */
#include "compression/zstd_script_source.h"

#include <zstd.h>

#include <memory>
#include <string>

namespace dumpvakt {

ZstdScriptSource::ZstdScriptSource(ScriptSource& packed)
    : packed_(packed), context_(ZSTD_createDCtx()), input_(ZSTD_DStreamInSize()) {
    if (!context_) throw PackedScriptError("zstd: cannot create a decompression context");
}

ZstdScriptSource::~ZstdScriptSource() { ZSTD_freeDCtx(context_); }

std::size_t ZstdScriptSource::Read(char* dst, std::size_t size) {
    if (size == 0) return 0;
    ZSTD_outBuffer out{dst, size, 0};
    for (;;) {
        if (inputPos_ == inputEnd_ && !packedEnd_) {
            inputPos_ = 0;
            inputEnd_ = packed_.Read(input_.data(), input_.size());
            packedEnd_ = inputEnd_ == 0;
        }
        const bool inputDone = packedEnd_ && inputPos_ == inputEnd_;
        // frameEnded_ starts false, so an empty packed source reaches the cut-short error below.
        if (inputDone && frameEnded_) return 0;
        ZSTD_inBuffer in{input_.data(), inputEnd_, inputPos_};
        const std::size_t result = ZSTD_decompressStream(context_, &out, &in);
        if (ZSTD_isError(result))
            throw PackedScriptError(std::string("damaged zstd stream: ") + ZSTD_getErrorName(result));
        inputPos_ = in.pos;
        // 0 means a frame was fully decoded and flushed; another frame may follow in the same
        // input.
        frameEnded_ = result == 0;
        if (out.pos > 0) return out.pos;
        if (inputDone) throw PackedScriptError("the zstd stream is cut short (it ends inside a frame)");
    }
}

void InstallZstdDecoding() {
    InstallZstdScriptDecoder([](ScriptSource& packed) { return std::make_unique<ZstdScriptSource>(packed); });
}

}  // namespace dumpvakt
