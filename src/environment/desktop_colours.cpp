/*
 * Builds the two fixed schemes by value and holds the program-wide set in a function-local static
 * that starts as scheme B. DesktopColours hands out a reference that callers may change, and
 * UseDesktopColourSchemeB overwrites any such change.
 */
#include "environment/desktop_colours.h"

namespace dumpvakt {

DesktopColourSet DesktopColourSchemeB() {
    DesktopColourSet s;
    s.TopPanel = {80, 96, 80};
    s.MenuPanel = {64, 80, 64};
    s.FormBackGround = {226, 241, 241};
    s.DetailPanel = {176, 186, 176};
    s.Smallpanel = {208, 216, 208};
    s.Frame = {16, 16, 16};
    s.Dialog = {220, 220, 220};
    s.Message = {255, 215, 0};
    return s;
}

DesktopColourSet DesktopColourSchemeC() {
    DesktopColourSet s;
    s.TopPanel = {0, 128, 128};
    s.MenuPanel = {0, 79, 79};
    s.FormBackGround = {226, 241, 241};
    s.DetailPanel = {0, 159, 159};
    s.Smallpanel = {192, 192, 192};
    s.Frame = {0, 32, 32};
    s.Dialog = {220, 220, 220};
    s.Message = {255, 215, 0};
    return s;
}

DesktopColourSet& DesktopColours() {
    static DesktopColourSet colours = DesktopColourSchemeB();
    return colours;
}

void UseDesktopColourSchemeB() { DesktopColours() = DesktopColourSchemeB(); }

}  // namespace dumpvakt
