// One download of an address into a target file, as the download window runs it. The body goes
// into target + ".part" beside the target (an older ".part" is removed first, so the bytes never
// go through a file or link that was lying there); only a complete body replaces the target, and
// the target then carries the server's Last-Modified time. A body is complete when it has the
// length its GET answer announces, or, when that announces none, the length of the HEAD answer. A failed transfer leaves the target as
// it was and the ".part" file beside it, to be replaced by the next transfer.
#pragma once

#include "server/http_client.h"

#include <QString>

namespace dumpvakt {

struct TransferOutcome {
    bool placed = false;  // the target now holds the server's file
    QString message;      // what to tell the person when not placed
};

// The messages of a failed transfer.
QString FetchFailedText(const QString& address);
QString DeleteFailedText(const QString& target, const QString& address);
QString RenameFailedText(const QString& target, const QString& address);

// HEAD (for the Last-Modified time) and GET of `address` into target + ".part", then the old
// target deleted and the ".part" file renamed to it. A failure's reason is written to the program
// log; the outcome carries the message for the person.
TransferOutcome TransferToFile(HttpClient& client, const QString& address, const QString& target,
                               TransferListener* listener);

}  // namespace dumpvakt
