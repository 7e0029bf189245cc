#include "ui/dyn_menu_layout.h"

#include <cmath>

namespace dumpvakt {

// Computes the column geometry top-down from the input alone, without widgets;
// TDynMenuForm::BuildVertical places its widgets by the result.
VerticalMenuLayout LayOutVerticalMenu(const VerticalMenuInput& input) {
    VerticalMenuLayout layout;
    int y = input.firstLineTop;
    // The back picture at (10, 10) pushes the first line down by 34 + 10 = 44.
    if (input.showBackImage) {
        layout.backImage = QPoint(kBackImageMargin, kBackImageMargin);
        y += kBackImageSize + kBackImageMargin;
    }
    // Example: label width 100 with tick boxes and pictures gives a picture left of 45, a label
    // left of 95 and a width of 20 + 100 + 30 + 25 + 50 = 225.
    int width = kMenuLeftMargin + input.labelWidth + kMenuRightMargin;
    int x = kMenuLeftMargin;
    if (input.showCheckBoxes) {
        x += kMenuCheckWidth + kMenuCheckMargin;
        width += kMenuCheckWidth + kMenuCheckMargin;
    }
    layout.pictureLeft = x;
    if (input.showImages) {
        x += kMenuIconSize + kMenuIconMargin;
        width += kMenuIconSize + kMenuIconMargin;
    }
    layout.labelLeft = x;
    for (int i = 0; i < input.lines; ++i) {
        layout.lineTops.append(y);
        y += input.lineHeight;
    }
    layout.size = QSize(width, y + kMenuBottomMargin);
    return layout;
}

int TextLineHeight(int textHeight, double factor) {
    // Rounds to nearest with halves away from zero, e.g. 20 times 1.3 gives 26.
    return static_cast<int>(std::lround(textHeight * factor));
}

}  // namespace dumpvakt
