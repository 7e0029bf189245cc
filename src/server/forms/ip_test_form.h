// TIPTestForm: the small borderless status window of the host check, centred on the screen. It
// shows which host and port are being checked and, when asked to report a failure, stays open in
// the failure colour with the failure text until the person presses "O&k".
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace dumpvakt {

class TIPTestForm : public QDialog {
    Q_OBJECT
public:
    explicit TIPTestForm(QWidget* parent = nullptr);

    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* OkKnapp = nullptr;

    // Shown (not modally) with the checking text, the OK button hidden.
    void ShowChecking(const QString& host, int port);
    // The failure colour and text, with the OK button.
    void ShowFailure(const QString& host, int port);
    // The panel's colour now.
    QColor PanelColour() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetPanelColour(const QColor& colour);
    void OkKnappClick();
};

inline const QColor kHostCheckNormalColour(192, 192, 240);
inline const QColor kHostCheckFailureColour(240, 160, 160);

// The host check: 0 when a connection to host:port could be opened, -1 when not. With `report`
// a failure stays on screen until the person confirms it; the call returns at once all the same.
int CheckHost(const QString& host, int port, bool report);

// The kept window (created on first use).
TIPTestForm& HostCheckWindow();

}  // namespace dumpvakt
