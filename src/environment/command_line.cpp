/*
 * Walks every argument once and sets fields. valueAfter gives the following argument, or an empty
 * string when there is none. The loop does not skip that value, so "--caption --debug" sets the
 * caption to "--debug" and also turns on debug logging. A switch repeated later overwrites the
 * earlier value.
 */
#include "environment/command_line.h"

namespace dumpvakt {

StartupSwitches ParseSwitches(const QStringList& arguments) {
    StartupSwitches s;
    auto valueAfter = [&arguments](qsizetype i) { return i + 1 < arguments.size() ? arguments[i + 1] : QString(); };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QStringLiteral("--debug") || argument == QStringLiteral("-install")) {
            s.logToFile = true;
            s.verboseLogging = true;
            if (argument == QStringLiteral("-install")) s.createFolderTree = true;
        } else if (argument == QStringLiteral("--caption")) {
            s.caption = valueAfter(i);
        } else if (argument == QStringLiteral("--user")) {
            s.user = valueAfter(i);
        }
    }
    return s;
}

}  // namespace dumpvakt
