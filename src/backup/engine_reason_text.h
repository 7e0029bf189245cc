// The engine's reasons for a failed file, manifest, history or folder lock, in the nynorsk words of
// the backup window's run log. The engine and dumpvakt-cli keep their English texts; this is the
// one place that turns them into what a person reads, with what to do where something can be done.
// The system's message (after the last ": ") and the server's messages stay as they were given;
// a reason this does not know is shown as it is.
#pragma once

#include <QString>

#include <string>

namespace dumpvakt {

// The reason in nynorsk, without a closing full stop and without advice.
QString EngineReasonText(const std::string& reason);

// The reason in nynorsk followed by what to do about it, when the reason is one of the file
// system's (a file or folder that cannot be made, written or removed, a file name the folder
// cannot hold); otherwise the reason alone.
QString EngineReasonWithAdvice(const std::string& reason);

}  // namespace dumpvakt
