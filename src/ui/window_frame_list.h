// TWindowFrameList: the button group of the window selector. It places ResizeForm by the tag of
// the placement button pressed (on the monitor nearest to FormPos, the selector's own place),
// moves it to a whole monitor with the monitor buttons, or gives it the shared default frame
// ("Fjordkontor"). It emits closeRequested() when a placement is done (or its close picture is
// pressed); the monitor buttons leave the selector open.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QToolButton;

namespace dumpvakt {

class ImageButton;
class PlacementButton;

class TWindowFrameList : public QWidget {
    Q_OBJECT
public:
    explicit TWindowFrameList(QWidget* parent = nullptr);

    // The selector's own position when it was shown.
    QPoint FormPos;
    // The window being placed.
    QPointer<QWidget> ResizeForm;

    ImageButton* CloseImage = nullptr;
    QCheckBox* ShowTaskbar = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* SizeLabel = nullptr;
    QToolButton* M1 = nullptr;
    QToolButton* M2 = nullptr;
    QToolButton* M3 = nullptr;
    QToolButton* M4 = nullptr;
    PlacementButton* SpeedButton26 = nullptr;  // "Full skjerm", tag 0
    PlacementButton* SpeedButton25 = nullptr;  // "Fjordkontor", tag -1

    // The selector's show step: captions, monitor buttons for the monitors there are, the
    // pressed monitor button and the screen size.
    void Prepare(const QPoint& formPos);
    // The placement button with `tag` (0 to 24, -1 for "Fjordkontor").
    PlacementButton* PlacementButtonForTag(int tag) const;

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PlaceByTag(int tag);
    void UseDefaultFrame();
    void MonitorClick(int index);
    QToolButton* MonitorButton(int index) const { return monitorButtons_.at(index); }

    std::array<QToolButton*, 4> monitorButtons_{};
    QList<PlacementButton*> placementButtons_;
};

}  // namespace dumpvakt
