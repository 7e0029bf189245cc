/*
 * Computes the prompts' widths, button places and window position as plain arithmetic, and decides
 * from the question text alone whether an input prompt is masked.
 */
#include "ui/prompt_geometry.h"

namespace dumpvakt {

int YesNoWindowWidth(int windowWidth, int questionTextWidth) {
    return windowWidth < questionTextWidth + 50 ? questionTextWidth + 50 : windowWidth;
}

// Example: a 400-wide window and a 100-wide button give 200-45-100 = 55, and "&Nei" starts at 245,
// leaving 90 pixels between the buttons.
int YesButtonLeft(int windowWidth, int buttonWidth) { return windowWidth / 2 - 45 - buttonWidth; }

int NoButtonLeft(int windowWidth) { return windowWidth / 2 + 45; }

QPoint YesNoWindowPosition(const QSize& window, const QPoint& anchor, const QRect& desktop) {
    QPoint position(anchor.x() - window.width() / 2, anchor.y() - window.height() / 2);
    // Only the top and right edges are clamped here; the left and bottom are left as computed.
    if (position.y() < desktop.top()) position.setY(desktop.top());
    const int desktopRight = desktop.left() + desktop.width();
    if (position.x() + window.width() > desktopRight) position.setX(desktopRight - window.width());
    return position;
}

int InputPromptWidth(const QString& question, int questionTextWidth, int closeImageWidth, int screenWidth) {
    int width = question == QStringLiteral("Tal") ? 300 : 600;
    // The SQL question replaces 600 with the screen width, which can still be widened below.
    if (question == QStringLiteral("Utfør SQL:")) width = screenWidth;
    const int needed = 2 * closeImageWidth + questionTextWidth;
    // Example: a 700-pixel question with a 30-pixel close picture needs 760 and widens a 600
    // prompt to 760.
    return width < needed ? needed : width;
}

bool InputPromptMasked(const QString& question) {
    // Upper-casing makes the two substring tests case-insensitive; the card questions must match
    // exactly, case included.
    const QString upper = question.toUpper();
    return upper.contains(QStringLiteral("PASSORD")) || upper.contains(QStringLiteral("PASSWORD")) ||
           question == QStringLiteral("Skann/les inn kort") || question == QStringLiteral("Kortkode:");
}

}  // namespace dumpvakt
