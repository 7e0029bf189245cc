// The eight desktop colours of the window framework. Scheme B is in effect while the program
// runs (set when start-up has opened the settings and after every switch of settings file);
// scheme C is what a new settings file receives under the "DesktopColor_" keys, which the
// program never reads back.
#pragma once

namespace dumpvakt {

struct RgbColour {
    int red = 0;
    int green = 0;
    int blue = 0;
    // The whole number under which a colour is written to a file: blue * 65536 + green * 256 + red.
    int FileValue() const { return blue * 65536 + green * 256 + red; }
    bool operator==(const RgbColour&) const = default;
};

struct DesktopColourSet {
    RgbColour TopPanel, MenuPanel, FormBackGround, DetailPanel, Smallpanel, Frame, Dialog, Message;
    bool operator==(const DesktopColourSet&) const = default;
};

DesktopColourSet DesktopColourSchemeB();
DesktopColourSet DesktopColourSchemeC();

// The program-wide colours in effect.
DesktopColourSet& DesktopColours();
void UseDesktopColourSchemeB();

}  // namespace dumpvakt
