// Runs a callable when the scope it was made in ends, on every path (return, exception). The one
// guard for "put this back afterwards": a flag reset, a list restored, a transaction ended. The
// callable must not throw; it is called exactly once, unless Release() was called first.
#pragma once

#include <utility>

namespace dumpvakt {

template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    ~ScopeExit() {
        if (armed_) f_();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

    // The scope's end does nothing after this.
    void Release() { armed_ = false; }

private:
    F f_;
    bool armed_ = true;
};

}  // namespace dumpvakt
