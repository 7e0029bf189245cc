// The shared default frame of the sizeable windows in the settings file ("WinFrameLeft",
// "WinFrameTop", "WinFrameWidth", "WinFrameHeight" in the current section): read as stored,
// written by the window selector's "Lagre som standard".
#pragma once

#include "ui/frame_geometry.h"

#include <QRect>

namespace dumpvakt {

DefaultFrame ReadDefaultFrame();
void WriteDefaultFrame(const QRect& frame);

}  // namespace dumpvakt
