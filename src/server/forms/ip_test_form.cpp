/*
 * Runs a host connection check behind a small borderless status window and, when asked, leaves a
 * failure notice on screen. CheckHost takes the one kept window from HostCheckWindow, shows the
 * checking text through ShowChecking, runs the blocking CanConnectToHost, then either turns the
 * window into a failure notice or closes it. The panel colour is reset to normal on every show
 * event and on OK, so a window shown again starts in the normal colour.
 */
#include "server/forms/ip_test_form.h"

#include "environment/reporter.h"
#include "server/host_check.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace dumpvakt {

TIPTestForm::TIPTestForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("IPTestForm"));
    // A frameless top-level window has no title bar, so it closes only through the OK button or
    // through code.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    resize(435, 53);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setAutoFillBackground(true);
    outer->addWidget(Panel1);
    auto* row = new QHBoxLayout(Panel1);
    Label1 = new QLabel(QStringLiteral("Sjekker ipadresse, vent ....."), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    OkKnapp = new QPushButton(QStringLiteral("O&k"), Panel1);
    OkKnapp->setObjectName(QStringLiteral("OkKnapp"));
    OkKnapp->setDefault(true);
    row->addWidget(Label1, 1);
    row->addWidget(OkKnapp);
    connect(OkKnapp, &QPushButton::clicked, this, [this] { OkKnappClick(); });
    SetPanelColour(kHostCheckNormalColour);
}

// Only the panel's own Window role changes; the auto-filled background set above is what makes
// this role paint the panel.
void TIPTestForm::SetPanelColour(const QColor& colour) {
    QPalette palette = Panel1->palette();
    palette.setColor(QPalette::Window, colour);
    Panel1->setPalette(palette);
}

QColor TIPTestForm::PanelColour() const { return Panel1->palette().color(QPalette::Window); }

// The colour is reset before the base handler runs, so the first paint already uses the normal
// colour.
void TIPTestForm::showEvent(QShowEvent* event) {
    SetPanelColour(kHostCheckNormalColour);
    QDialog::showEvent(event);
}

void TIPTestForm::ShowChecking(const QString& host, int port) {
    OkKnapp->hide();
    Label1->setText(HostCheckingText(host, port));
    // Centres on the primary screen using the current size; for example, 435 by 53 on a 1920 by
    // 1080 screen puts the top-left corner at about (742, 513).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
    show();
    // Paints at once, because the check that follows blocks the event loop and the text would not
    // appear otherwise.
    repaint();
}

// Does not call show, so the window must already be visible from ShowChecking.
void TIPTestForm::ShowFailure(const QString& host, int port) {
    SetPanelColour(kHostCheckFailureColour);
    Label1->setText(HostFailureText(host, port));
    OkKnapp->show();
    OkKnapp->setFocus();
}

void TIPTestForm::OkKnappClick() {
    SetPanelColour(kHostCheckNormalColour);
    close();
}

TIPTestForm& HostCheckWindow() {
    // Kept for the rest of the run once created, like the program's other small tool windows.
    static QPointer<TIPTestForm> window;
    if (!window) window = new TIPTestForm();
    return *window;
}

int CheckHost(const QString& host, int port, bool report) {
    TIPTestForm& window = HostCheckWindow();
    window.ShowChecking(host, port);
    bool connected = false;
    {
        // The scope ends the busy guard before the window becomes a failure notice or closes.
        const BusyPointer busy;
        connected = CanConnectToHost(host, port);
    }
    const int result = connected ? 0 : -1;
    // A failure without `report` closes the window and still returns -1.
    if (result == -1 && report)
        window.ShowFailure(host, port);
    else
        window.close();
    return result;
}

}  // namespace dumpvakt
