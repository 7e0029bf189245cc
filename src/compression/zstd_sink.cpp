/*
 * Compresses bytes into a zstd stream with a content checksum and hands the output to another
 * ByteSink one block at a time. Write feeds its input until zstd has consumed all of it. Finish
 * then flushes with the end directive until nothing is left, which completes the frame.
 */
#include "compression/zstd_sink.h"

#include <zstd.h>

#include <stdexcept>
#include <string>

namespace dumpvakt {

namespace {
std::size_t Checked(std::size_t result) {
    if (ZSTD_isError(result)) throw std::runtime_error(std::string("zstd: ") + ZSTD_getErrorName(result));
    return result;
}
}  // namespace

ZstdSink::ZstdSink(ByteSink& out, int level)
    : context_(ZSTD_createCCtx()), out_(out), block_(ZSTD_CStreamOutSize()) {
    if (!context_) throw std::runtime_error("zstd: cannot create a compression context");
    try {
        Checked(ZSTD_CCtx_setParameter(context_, ZSTD_c_compressionLevel, level));
        Checked(ZSTD_CCtx_setParameter(context_, ZSTD_c_checksumFlag, 1));
        // One worker: the compressing leaves the writing thread. A libzstd built without threads
        // refuses it and compresses on the writing thread.
        ZSTD_CCtx_setParameter(context_, ZSTD_c_nbWorkers, 1);
    } catch (...) {
        // A constructor that throws never runs the destructor, so the context is freed here.
        ZSTD_freeCCtx(context_);
        throw;
    }
}

ZstdSink::~ZstdSink() { ZSTD_freeCCtx(context_); }

void ZstdSink::Write(std::string_view bytes) {
    ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
    while (in.pos < in.size) {
        ZSTD_outBuffer out{block_.data(), block_.size(), 0};
        // Continue mode may keep input buffered without output, so a pass can write nothing.
        Checked(ZSTD_compressStream2(context_, &out, &in, ZSTD_e_continue));
        if (out.pos > 0) out_.Write(std::string_view(block_.data(), out.pos));
    }
}

void ZstdSink::Finish() {
    ZSTD_inBuffer in{nullptr, 0, 0};
    for (;;) {
        ZSTD_outBuffer out{block_.data(), block_.size(), 0};
        const std::size_t left = Checked(ZSTD_compressStream2(context_, &out, &in, ZSTD_e_end));
        if (out.pos > 0) out_.Write(std::string_view(block_.data(), out.pos));
        // A nonzero result is what still waits to be flushed, so block-sized pieces keep draining
        // until it reaches 0.
        if (left == 0) return;
    }
}

}  // namespace dumpvakt
