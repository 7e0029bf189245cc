// A backup ended by a stop request before it was complete (nothing of the table under way is
// kept). A stop is an outcome, not an error: the type derives from no exception class, so a catch
// site for errors (std::exception, DumpError) can never count a stopped table as a failed one.
// Sites that must pass every exception on (catch (...) with std::current_exception) carry it as
// they carry any other; the front ends name it where they tell a stop from a failure.
#pragma once

namespace dumpvakt {

class DumpStopped {
public:
    const char* what() const noexcept { return "stopped"; }
};

}  // namespace dumpvakt
