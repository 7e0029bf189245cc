/*
 * Runs the input prompt: an editable combo box and an Ok button in a frame dialog, plus one
 * function-local static answer shared by all prompts. The constructor decides masking and the
 * preset, FormShow loads the sorted history and FormClose stores a confirmed unmasked answer.
 * RunInputPrompt reads Answer and Confirmed after exec.
 */
#include "ui/input_prompt.h"

#include "environment/settings.h"
#include "ui/frame_style.h"
#include "ui/image_button.h"
#include "ui/prompt_geometry.h"
#include "ui/screen_layout.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace dumpvakt {

namespace {

const QString kLastInputKey = QStringLiteral("LastInputStr");
const QString kHistoryList = QStringLiteral("InputStr");

}  // namespace

QString& LastInputAnswer() {
    static QString answer;
    return answer;
}

TInputForm::TInputForm(const QString& question, const QString& defaultValue, bool forceMasked, QWidget* parent)
    : TDialogForm(QStringLiteral("InputForm"), QSize(600, 150), parent) {
    masked_ = forceMasked || InputPromptMasked(question);
    QString preset = defaultValue;
    // The stored last answer is the preset only when the caller gave none, and masked prompts
    // never read it.
    if (preset.isEmpty() && !masked_) preset = ReadSettingText(kLastInputKey);

    Edit1 = new QComboBox(ClientPanel);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEditable(true);
    // Enter does not add the text to the list; history grows only through AddRecentEntry in
    // FormClose.
    Edit1->setInsertPolicy(QComboBox::NoInsert);
    Edit1->setFont(FrameFontPoints(19, QStringLiteral("Segoe UI Light")));
    Edit1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    BitBtn1 = new QPushButton(QStringLiteral("O&k"), ClientPanel);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn1->setMinimumSize(100, 40);
    auto* row = new QHBoxLayout(ClientPanel);
    row->setContentsMargins(16, 12, 16, 16);
    row->setSpacing(12);
    row->addWidget(Edit1, 1);
    row->addWidget(BitBtn1);

    HeaderLabel->setText(question);
    const QRect screen = CurrentScreenLayout().Screen();
    // Measured in the header's own (larger) font, the one the question is drawn in.
    resize(InputPromptWidth(question, HeaderLabel->fontMetrics().horizontalAdvance(question), CloseImage->width(),
                            screen.width()),
           height());
    // The SQL prompt is as wide as the screen, so it is pinned to the screen's left edge; other
    // prompts are centred only while IsSized is 0.
    if (question == QStringLiteral("Utfør SQL:"))
        move(screen.left(), y());
    else if (IsSized == 0)
        CenterWindow();

    // Tested after the settings lookup, so "BLANK" from the caller or from the setting both give
    // an empty field.
    if (preset == QStringLiteral("BLANK")) preset.clear();
    if (masked_) Edit1->lineEdit()->setEchoMode(QLineEdit::Password);
    Edit1->setEditText(preset);

    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        confirmed_ = true;
        accept();
    });
}

void TInputForm::FormShow() {
    TDialogForm::FormShow();
    // clear() also empties the edit text, so the preset or typed text is saved here and put back
    // after the history is loaded.
    const QString typed = Edit1->currentText();
    QStringList history;
    LoadRecentList(kHistoryList, history);
    std::sort(history.begin(), history.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    Edit1->clear();
    Edit1->addItems(history);
    Edit1->setEditText(typed);
    Edit1->lineEdit()->selectAll();
    Edit1->setFocus(Qt::OtherFocusReason);
}

void TInputForm::FormClose() {
    TDialogForm::FormClose();
    // Masked prompts leave the setting, the history and the shared answer untouched.
    if (masked_) return;
    if (confirmed_) {
        LastInputAnswer() = Edit1->currentText();
        WriteSettingText(kLastInputKey, LastInputAnswer());
        AddRecentEntry(kHistoryList, LastInputAnswer());
    } else {
        LastInputAnswer().clear();
    }
}

// Unmasked, this is what FormClose left in the shared static: the confirmed text only after
// FormClose has run, and empty after a cancel.
QString TInputForm::Answer() const { return masked_ ? Edit1->currentText() : LastInputAnswer(); }

InputPromptResult RunInputPrompt(const QString& question, const QString& defaultValue, bool forceMasked) {
    TInputForm form(question, defaultValue, forceMasked);
    form.exec();
    return InputPromptResult{form.Answer(), form.Confirmed()};
}

QString InputPrompt(const QString& question, const QString& defaultValue) {
    return RunInputPrompt(question, defaultValue).text;
}

}  // namespace dumpvakt
