// The command-line switches that start-up reads. Every argument (after the program name) is
// compared with every switch, exactly and with case; a switch that takes a value takes the next
// argument, whatever it is, and that argument is still compared with the switches in its own
// turn. A switch given last has the empty value. Other arguments are ignored here ("auto",
// "test" and "-f" are looked at by the parts that use them).
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace dumpvakt {

struct StartupSwitches {
    bool logToFile = false;         // "--debug" or "-install"
    bool verboseLogging = false;    // "--debug" or "-install"
    bool createFolderTree = false;  // "-install"
    std::optional<QString> caption; // "--caption" V
    std::optional<QString> user;    // "--user" V
};

StartupSwitches ParseSwitches(const QStringList& arguments);

}  // namespace dumpvakt
