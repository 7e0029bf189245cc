/*
 * Keeps two program-wide flags in function statics: whether the chosen window platform shows
 * nothing, set by SelectDisplayPlatform, and whether the program asked for an unattended run.
 * PromptsUnattended is true when either is set, and InstallProgramReporter picks the reporter from
 * it, so both must be decided before it is called.
 */
#include "ui/display_mode.h"

#include "environment/reporter.h"
#include "environment/unattended_reporter.h"
#include "ui/qt_reporter.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace dumpvakt {

namespace {

bool& PlatformHidden() {
    static bool hidden = false;
    return hidden;
}

bool& RunRequestedUnattended() {
    static bool requested = false;
    return requested;
}

// The platform name without its options ("offscreen:fontengine=freetype" → "offscreen").
QByteArray PlatformName(const QByteArray& platform) {
    const int colon = platform.indexOf(':');
    return colon < 0 ? platform : platform.left(colon);
}

bool IsHiddenPlatform(const QByteArray& name) {
    return name == "offscreen" || name == "minimal";
}

}  // namespace

bool SelectDisplayPlatform(int argc, char** argv) {
    QByteArray chosen;
    // Qt's own "-platform name" argument wins over the environment.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0) chosen = argv[i + 1];
    }
    if (chosen.isEmpty()) chosen = qgetenv("QT_QPA_PLATFORM");

    const bool hasDisplay = !qEnvironmentVariableIsEmpty("DISPLAY") ||
                            !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // Only when nothing was chosen and there is no display; a platform the caller chose is kept
    // even without a display.
    if (chosen.isEmpty() && !hasDisplay) {
        chosen = "offscreen";
        qputenv("QT_QPA_PLATFORM", chosen);
    }
    // For example "xcb" leaves the flag false, and "minimal" sets it.
    PlatformHidden() = IsHiddenPlatform(PlatformName(chosen));
    return PromptsUnattended();
}

bool PromptsUnattended() { return PlatformHidden() || RunRequestedUnattended(); }

void SetPromptsUnattended(bool unattended) { RunRequestedUnattended() = unattended; }

void InstallProgramReporter() {
    if (PromptsUnattended())
        SetReporter(std::make_unique<UnattendedReporter>());
    else
        SetReporter(std::make_unique<QtReporter>());
}

}  // namespace dumpvakt
