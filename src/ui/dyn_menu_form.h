// TDynMenuForm: the window that shows a TDynMenu. A borderless pop-up in the menu colour with one
// clickable white text line per entry (yellow under the pointer, gray and inert when disabled),
// optional pictures and tick boxes, and the back picture that closes it. It closes itself with
// -1 when the user clicks elsewhere; the result is kept in LastDynMenuResult().
#pragma once

#include "ui/dyn_menu.h"

#include <QDialog>
#include <QList>

class QCheckBox;

namespace dumpvakt {

class ImageButton;

class TDynMenuForm : public QDialog {
    Q_OBJECT
public:
    explicit TDynMenuForm(const TDynMenu& menu, QWidget* parent = nullptr);

    // The copy of the menu record being shown.
    TDynMenu MainMenu;

    ImageButton* rBackImage = nullptr;
    ImageButton* MenuImage26 = nullptr;
    ImageButton* SmallCloseImage = nullptr;

    // The text line, picture and tick box of entry `index` (nullptr when it has none).
    ImageButton* LineLabel(int index) const;
    ImageButton* LinePicture(int index) const;
    QCheckBox* LineTick(int index) const;

    int LabelWidth = 0;
    int MenuLineHeight = 40;
    bool ShowImages = false;
    bool ShowCheckBoxes = false;
    bool Closing = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Line {
        int index = 0;
        ImageButton* label = nullptr;
        ImageButton* picture = nullptr;
        QCheckBox* tick = nullptr;
        ImageButton* next = nullptr;
    };

    void BuildVertical();
    void BuildHorizontalBar();
    void AddLine(int index, const QRect& labelRect, int pictureLeft);
    void Choose(int index, int tag);
    const Line* FindLine(int index) const;

    QList<Line> lines_;
};

}  // namespace dumpvakt
