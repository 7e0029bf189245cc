// Whether a person can see the program's windows. The program's main calls
// SelectDisplayPlatform before it creates the application object: on a machine with neither an
// X11 nor a Wayland display it selects Qt's offscreen platform, so the program still starts (the
// unattended "auto" run from cron, a service, a test). Prompts must then not wait for an answer:
// PromptsUnattended tells so, and InstallProgramReporter installs the reporter that fits.
#pragma once

namespace dumpvakt {

// Decides the window platform from the environment and the "-platform" argument. Without
// DISPLAY and WAYLAND_DISPLAY and without a platform chosen by the caller, QT_QPA_PLATFORM is
// set to "offscreen". Returns PromptsUnattended().
bool SelectDisplayPlatform(int argc, char** argv);

// True when the platform in use shows nothing to a person (offscreen or minimal), as decided by
// the last SelectDisplayPlatform, or when the program asked for an unattended run.
bool PromptsUnattended();

// The program's own unattended request (the "auto" run): prompts answer with their presets even
// when there is a display.
void SetPromptsUnattended(bool unattended);

// Installs the program-wide reporter: the unattended one when PromptsUnattended(), else the one
// that shows dialogs. Call it once the application object exists.
void InstallProgramReporter();

}  // namespace dumpvakt
