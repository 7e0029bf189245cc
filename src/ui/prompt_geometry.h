// Layout rules of the prompts as pure functions: the yes/no window's width, its buttons and its
// place around an anchor, and the input prompt's width.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace dumpvakt {

// The yes/no window is widened to the question's text width plus 50 when it is narrower.
int YesNoWindowWidth(int windowWidth, int questionTextWidth);

// Left edges of "&Ja" (its right edge 45 pixels left of the window's middle) and "&Nei" (its left
// edge 45 pixels right of the middle), in window coordinates.
int YesButtonLeft(int windowWidth, int buttonWidth);
int NoButtonLeft(int windowWidth);

// The yes/no window centred on the anchor, moved down to the desktop's top edge when it would
// start above it, and moved left to end at the desktop's right edge when it would reach beyond.
QPoint YesNoWindowPosition(const QSize& window, const QPoint& anchor, const QRect& desktop);

// The input prompt's width before widening: 300 for "Tal", else 600 (the caller gives "Utfør
// SQL:" the whole screen width). Widened to twice the close picture plus the question's width.
int InputPromptWidth(const QString& question, int questionTextWidth, int closeImageWidth, int screenWidth);

// Masked mode: the question holds "PASSORD" or "PASSWORD" (any case), or is exactly
// "Skann/les inn kort" or "Kortkode:".
bool InputPromptMasked(const QString& question);

}  // namespace dumpvakt
