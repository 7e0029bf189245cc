/*
 * Reads and writes the four integers of the shared default window frame in the current settings
 * section, with no range or screen check. Reading fills a DefaultFrame field by field; writing
 * takes the values from a QRect.
 */
#include "ui/default_frame_settings.h"

#include "environment/settings.h"

namespace dumpvakt {

DefaultFrame ReadDefaultFrame() {
    DefaultFrame frame;
    frame.top = ReadSettingInt(QStringLiteral("WinFrameTop"));
    frame.left = ReadSettingInt(QStringLiteral("WinFrameLeft"));
    frame.height = ReadSettingInt(QStringLiteral("WinFrameHeight"));
    frame.width = ReadSettingInt(QStringLiteral("WinFrameWidth"));
    return frame;
}

// Uses QRect's width() and height(), not right() and bottom(), so the stored values are sizes
// rather than far edges.
void WriteDefaultFrame(const QRect& frame) {
    WriteSettingInt(QStringLiteral("WinFrameLeft"), frame.left());
    WriteSettingInt(QStringLiteral("WinFrameHeight"), frame.height());
    WriteSettingInt(QStringLiteral("WinFrameTop"), frame.top());
    WriteSettingInt(QStringLiteral("WinFrameWidth"), frame.width());
}

}  // namespace dumpvakt
