/*
 * Builds a centred keyboard of tool buttons: four rows of characters and a wide space bar. Each
 * button sends its own label text to Press, which types it into the target editor. The only state
 * is the one-shot shift flag, which the shift key sets and the next typed character clears.
 */
#include "tools/forms/on_screen_keyboard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace dumpvakt {

namespace {

const QString kShift = QStringLiteral("⇧");
const QString kBack = QStringLiteral("⌫");
const QString kEnter = QStringLiteral("⏎");
const QString kSpace = QStringLiteral(" ");

}  // namespace

OnScreenKeyboard::OnScreenKeyboard(QPlainTextEdit* target, QWidget* parent) : QWidget(parent), target_(target) {
    setObjectName(QStringLiteral("KeyBoard"));
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(4, 4, 4, 4);
    rows->setSpacing(2);
    const QStringList keyRows = {QStringLiteral("1234567890+"), QStringLiteral("qwertyuiopå"),
                                 QStringLiteral("asdfghjkløæ"), QStringLiteral("zxcvbnm,.-")};
    // Each button captures its own label by value, so a click always passes that label to Press.
    // NoFocus keeps keyboard focus and the text cursor in the editor while the button is clicked.
    const auto key = [this](const QString& text, int width) {
        auto* button = new QToolButton(this);
        button->setText(text);
        button->setMinimumSize(width, 36);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, text] { Press(text); });
        return button;
    };
    for (int r = 0; r < keyRows.size(); ++r) {
        auto* row = new QHBoxLayout();
        row->addStretch(1);
        if (r == 3) row->addWidget(key(kShift, 56));
        for (const QChar c : keyRows[r]) row->addWidget(key(QString(c), 40));
        if (r == 0) row->addWidget(key(kBack, 56));
        if (r == 2) row->addWidget(key(kEnter, 56));
        row->addStretch(1);
        rows->addLayout(row);
    }
    auto* last = new QHBoxLayout();
    last->addStretch(1);
    last->addWidget(key(kSpace, 320));
    last->addStretch(1);
    rows->addLayout(last);
}

void OnScreenKeyboard::Press(const QString& key) {
    if (!target_) return;
    // Shift only toggles the flag, so pressing it twice cancels it.
    if (key == kShift) {
        upper_ = !upper_;
        return;
    }
    if (key == kBack) {
        target_->textCursor().deletePreviousChar();
    } else if (key == kEnter) {
        target_->insertPlainText(QStringLiteral("\n"));
    } else {
        // The flag applies to one character: shift, then "a", then "a" types "Aa". Back and enter
        // leave the flag as it is.
        target_->insertPlainText(upper_ ? key.toUpper() : key);
        upper_ = false;
    }
    target_->setFocus();
}

}  // namespace dumpvakt
