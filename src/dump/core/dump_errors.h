// The dump engine's own errors (not the server's or the file system's), shared by the writer, the
// script runner and the parallel parts.
#pragma once

#include <stdexcept>

#include "dump/core/dump_stopped.h"

namespace dumpvakt {

// An error of the dump component itself (not of the server or the file system).
class DumpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace dumpvakt
