/*
 * Builds the selector's button panel and turns each press into a new geometry for ResizeForm. Tags
 * 0 to 24 go through PlacementForTag on the monitor nearest FormPos, and tag -1 takes the stored
 * default frame; both then emit closeRequested. The monitor buttons apply MonitorButtonFrame to
 * the chosen monitor and only update the size label. Prepare runs on each show: it records FormPos
 * and enables only the buttons for monitors that exist. Every handler rereads the current screen
 * layout.
 */
#include "ui/window_frame_list.h"

#include "ui/default_frame_settings.h"
#include "ui/frame_images.h"
#include "ui/frame_style.h"
#include "ui/image_button.h"
#include "ui/placement_button.h"
#include "ui/screen_layout.h"
#include "ui/window_placement.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace dumpvakt {

namespace {

const QColor kPanelBack(40, 48, 40, 235);

// The part of the screen each placement tag gives the window, for the button's picture.
QRectF AreaOfTag(int tag) {
    // A square 1200 x 1200 monitor without a task bar turns a tag's frame into fractions from 0 to
    // 1. Tag 5 gives (150, 150, 900, 900), so (0.125, 0.125, 0.75, 0.75).
    const std::optional<QRect> r =
        PlacementForTag(tag, MonitorInfo{QRect(0, 0, 1200, 1200), QRect(0, 0, 1200, 1200)}, false);
    if (!r) return QRectF();
    return QRectF(r->x() / 1200.0, r->y() / 1200.0, r->width() / 1200.0, r->height() / 1200.0);
}

QString SizeText(const QSize& size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

}  // namespace

TWindowFrameList::TWindowFrameList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("WindowFrameList1"));
    setFont(FrameFontPixels(13));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 8, 10, 10);
    outer->setSpacing(6);

    // Top row: close picture, monitor buttons and the size.
    auto* top = new QHBoxLayout();
    top->setSpacing(4);
    CloseImage = new ImageButton(this);
    CloseImage->setObjectName(QStringLiteral("CloseImage"));
    CloseImage->setFixedSize(28, 28);
    CloseImage->setPixmap(DrawFrameImage(FrameImage::Close, QSize(24, 24), Qt::white));
    top->addWidget(CloseImage);
    top->addSpacing(6);
    Label1 = new QLabel(QStringLiteral("Skjerm nr."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    top->addWidget(Label1);
    // The exclusive group keeps one monitor button checked; its ids 0 to 3 match the monitor
    // indices.
    auto* monitorGroup = new QButtonGroup(this);
    monitorGroup->setExclusive(true);
    for (int i = 0; i < 4; ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("M%1").arg(i + 1));
        button->setText(QString::number(i + 1));
        button->setCheckable(true);
        button->setFixedSize(26, 26);
        button->setCursor(Qt::PointingHandCursor);
        monitorGroup->addButton(button, i);
        monitorButtons_[i] = button;
        top->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, i] { MonitorClick(i); });
    }
    M1 = monitorButtons_[0];
    M2 = monitorButtons_[1];
    M3 = monitorButtons_[2];
    M4 = monitorButtons_[3];
    top->addSpacing(8);
    SizeLabel = new QLabel(this);
    SizeLabel->setObjectName(QStringLiteral("SizeLabel"));
    SizeLabel->setMinimumWidth(80);
    top->addWidget(SizeLabel);
    top->addStretch(1);
    outer->addLayout(top);

    ShowTaskbar = new QCheckBox(QStringLiteral("Vis oppgåvelinja"), this);
    ShowTaskbar->setObjectName(QStringLiteral("ShowTaskbar"));
    // Checked by default, so placements leave the task bar's height free.
    ShowTaskbar->setChecked(true);
    outer->addWidget(ShowTaskbar);

    auto makeButton = [this](int tag, const QString& caption = QString()) {
        // A caption makes it a text button with an empty area; without one, the tag's area becomes
        // its picture.
        auto* button = new PlacementButton(tag, caption.isEmpty() ? AreaOfTag(tag) : QRectF(), caption, this);
        placementButtons_.append(button);
        // Negative tags (only -1 here) take the default frame instead of going through
        // PlacementForTag.
        if (tag >= 0)
            connect(button, &QAbstractButton::clicked, this, [this, tag] { PlaceByTag(tag); });
        else
            connect(button, &QAbstractButton::clicked, this, [this] { UseDefaultFrame(); });
        return button;
    };

    auto* named = new QHBoxLayout();
    SpeedButton26 = makeButton(0, QStringLiteral("Full skjerm"));
    SpeedButton26->setObjectName(QStringLiteral("SpeedButton26"));
    SpeedButton25 = makeButton(-1, QStringLiteral("Fjordkontor"));
    SpeedButton25->setObjectName(QStringLiteral("SpeedButton25"));
    named->addWidget(SpeedButton26, 1);
    named->addWidget(SpeedButton25, 1);
    outer->addLayout(named);

    // Halves and the centred area; thirds; quarters and ninths.
    auto* grid = new QGridLayout();
    grid->setSpacing(4);
    // Row 0 holds the halves and the centred area (tags 1 to 5), row 1 the vertical and horizontal
    // thirds (6 to 11), and row 2 the quarters (12 to 15).
    const int halves[] = {1, 2, 3, 4, 5};
    for (int i = 0; i < 5; ++i) grid->addWidget(makeButton(halves[i]), 0, i);
    for (int i = 0; i < 6; ++i) grid->addWidget(makeButton(6 + i), 1, i);
    for (int i = 0; i < 4; ++i) grid->addWidget(makeButton(12 + i), 2, i);
    outer->addLayout(grid);

    auto* ninths = new QGridLayout();
    ninths->setSpacing(3);
    // Tags 16 to 24 fill a 3 x 3 grid row by row, matching PlacementForTag: tag 20 goes to row 1,
    // column 1, the centre ninth.
    for (int tag = 16; tag <= 24; ++tag) ninths->addWidget(makeButton(tag), (tag - 16) / 3, (tag - 16) % 3);
    auto* ninthsRow = new QHBoxLayout();
    ninthsRow->addLayout(ninths);
    ninthsRow->addStretch(1);
    outer->addLayout(ninthsRow);

    for (QWidget* text : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(SizeLabel),
                          static_cast<QWidget*>(ShowTaskbar)}) {
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        text->setPalette(palette);
    }
    connect(CloseImage, &ImageButton::clicked, this, &TWindowFrameList::closeRequested);
}

void TWindowFrameList::Prepare(const QPoint& formPos) {
    FormPos = formPos;
    const ScreenLayout screens = CurrentScreenLayout();
    SizeLabel->setText(SizeText(screens.Screen().size()));
    ShowTaskbar->setText(QStringLiteral("Vis oppgåvelinja"));
    SpeedButton26->setText(QStringLiteral("Full skjerm"));
    Label1->setText(QStringLiteral("Skjerm nr."));
    const int count = screens.monitors.size();
    M2->setEnabled(count > 1);
    M3->setEnabled(count > 2);
    M4->setEnabled(count > 3);
    // Only four buttons exist, so a nearest monitor at index 4 or higher is bounded to 3 and
    // checks M4.
    MonitorButton(qBound(0, screens.NearestMonitor(FormPos), 3))->setChecked(true);
}

PlacementButton* TWindowFrameList::PlacementButtonForTag(int tag) const {
    for (PlacementButton* button : placementButtons_)
        if (button->Tag() == tag) return button;
    return nullptr;
}

void TWindowFrameList::PlaceByTag(int tag) {
    const ScreenLayout screens = CurrentScreenLayout();
    // The monitor is the one nearest the selector's recorded position, not the window's own. The
    // index is valid because the layout is never empty.
    const MonitorInfo& monitor = screens.monitors.at(screens.NearestMonitor(FormPos));
    // ResizeForm is a QPointer and reads null once the window is destroyed; the selector still
    // closes.
    if (ResizeForm) {
        if (const std::optional<QRect> frame = PlacementForTag(tag, monitor, ShowTaskbar->isChecked()))
            ResizeForm->setGeometry(*frame);
    }
    emit closeRequested();
}

void TWindowFrameList::UseDefaultFrame() {
    if (ResizeForm) ResizeForm->setGeometry(ReadDefaultFrame().Rect());
    emit closeRequested();
}

void TWindowFrameList::MonitorClick(int index) {
    const ScreenLayout screens = CurrentScreenLayout();
    // The layout is reread here, so a press on a monitor that has gone since Prepare is ignored.
    if (index >= screens.monitors.size()) return;
    const MonitorInfo& monitor = screens.monitors.at(index);
    if (ResizeForm) ResizeForm->setGeometry(MonitorButtonFrame(monitor, ShowTaskbar->isChecked()));
    // No closeRequested here, so the selector stays open and the label shows the chosen monitor's
    // full size.
    SizeLabel->setText(SizeText(monitor.bounds.size()));
}

void TWindowFrameList::paintEvent(QPaintEvent*) {
    // Only the buttons are meant to show; a dark rounded backing keeps their texts readable.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kPanelBack);
    // Inset by half a pixel so the antialiased rounded edge falls on whole pixels inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

}  // namespace dumpvakt
