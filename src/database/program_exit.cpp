/*
 * Keeps the program's single exit request in a function-local static that the request, the two
 * queries and the reset all share.
 */
#include "database/program_exit.h"

#include <QCoreApplication>

namespace dumpvakt {

namespace {
struct ExitRequest {
    bool requested = false;
    int code = 0;
};

ExitRequest& Request() {
    static ExitRequest request;
    return request;
}
}  // namespace

void RequestProgramExit(int exitCode) {
    ExitRequest& request = Request();
    request.requested = true;
    // A later request cannot replace an earlier non-zero code: requests with 1 and then 0 end the
    // program with 1, while 0 and then 2 end it with 2.
    if (request.code == 0) request.code = exitCode;
    if (QCoreApplication::instance()) QCoreApplication::exit(request.code);
}

bool ProgramExitRequested() { return Request().requested; }

int ProgramExitCode() { return Request().code; }

void ResetProgramExit() { Request() = ExitRequest(); }

}  // namespace dumpvakt
