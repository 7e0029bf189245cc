/*
 * Shows a recent-entry list in a plain-text edit and writes it back slot by slot through the
 * settings functions. The editor reads the slots when it is shown and writes them when it is
 * closed. Each slot name is the prefix followed by an index from 0 to 20.
 */
#include "ui/text_list_editor.h"

#include "environment/settings.h"
#include "ui/frame_style.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

namespace dumpvakt {

namespace {

constexpr int kSlots = 21;

// Prefix "P" and index 3 give "P3".
QString Slot(const QString& prefix, int index) { return prefix + QString::number(index); }

}  // namespace

TRegTextForm::TRegTextForm(QWidget* parent)
    : TDialogForm(QStringLiteral("RegTextForm"), QSize(520, 480), parent) {
    HeaderLabel->setText(QStringLiteral("Rediger tekstlinjer"));
    Memo1 = new QPlainTextEdit(ClientPanel);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(FrameFontPixels(16));
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->document()->setDocumentMargin(8);
    auto* layout = new QVBoxLayout(ClientPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
}

void TRegTextForm::FormShow() {
    TDialogForm::FormShow();
    Memo1->clear();
    QStringList lines;
    LoadRecentList(RegName, lines);
    Memo1->setPlainText(lines.join(u'\n'));
    Memo1->setFocus(Qt::OtherFocusReason);
}

void TRegTextForm::FormClose() {
    TDialogForm::FormClose();
    const QString text = Memo1->toPlainText();
    // Empty text gives no lines rather than one empty line. Text "a\nb" fills slots 0 and 1 and
    // empties slots 2 to 20, and lines past the 21st are not stored.
    const QStringList lines = text.isEmpty() ? QStringList() : text.split(u'\n');
    for (int i = 0; i < kSlots; ++i) WriteSettingText(Slot(RegName, i), i < lines.size() ? lines[i] : QString());
}

void EditTextList(const QString& prefix) {
    TRegTextForm form;
    form.RegName = prefix;
    form.exec();
}

void ClearTextList(const QString& prefix) {
    int filled = 0;
    // Counts the filled slots first, then empties that many slots from slot 0 upward.
    for (int i = 0; i < kSlots; ++i)
        if (!ReadSettingText(Slot(prefix, i)).isEmpty()) ++filled;
    for (int i = 0; i < filled; ++i) WriteSettingText(Slot(prefix, i), QString());
}

}  // namespace dumpvakt
