// The dynamic menu's vertical layout as a pure function: where each line, the back picture and
// the texts go and how large the menu window is, for the kinds laid out as a column.
#pragma once

#include <QList>
#include <QPoint>
#include <QSize>

namespace dumpvakt {

inline constexpr int kMenuTopMargin = 20;
inline constexpr int kMenuBottomMargin = 20;
inline constexpr int kMenuLeftMargin = 20;
inline constexpr int kMenuRightMargin = 30;
inline constexpr int kMenuIconSize = 40;
inline constexpr int kMenuIconMargin = 10;
inline constexpr int kMenuCheckWidth = 15;
inline constexpr int kMenuCheckMargin = 10;
inline constexpr int kMenuLineHeight = 40;
inline constexpr int kBackImageSize = 34;
inline constexpr int kBackImageMargin = 10;

struct VerticalMenuInput {
    int lines = 0;
    bool showImages = false;
    bool showCheckBoxes = false;
    bool showBackImage = false;
    int lineHeight = kMenuLineHeight;
    int labelWidth = 0;
    // Where the first line would start without the back picture.
    int firstLineTop = kMenuTopMargin;
};

struct VerticalMenuLayout {
    QSize size;
    // Left edge of the texts; the tick box and the picture stand at kMenuLeftMargin.
    int labelLeft = 0;
    int pictureLeft = 0;
    QList<int> lineTops;
    QPoint backImage;
};

VerticalMenuLayout LayOutVerticalMenu(const VerticalMenuInput& input);

// The line height of a menu without pictures: the text height times the factor, rounded.
int TextLineHeight(int textHeight, double factor);

}  // namespace dumpvakt
