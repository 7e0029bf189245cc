/*
 * Builds and runs the yes/no prompt. The constructor lays out the question and two fixed-size
 * buttons and widens the window for the question's longest line. The show event colours the window
 * and places it around the anchor taken at construction, and YesNoPrompt returns InnBo after the
 * modal run. InnBo starts as the preset answer, each button sets it, and any rejection forces it
 * to false.
 */
#include "ui/yes_no_prompt.h"

#include "environment/desktop_colours.h"
#include "ui/frame_style.h"
#include "ui/prompt_geometry.h"
#include "ui/screen_layout.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace dumpvakt {

namespace {

constexpr int kMargin = 3;
const QSize kDesignSize(812, 267);
const QSize kButtonSize(201, 65);

// The widest line of the question in the label's font.
int QuestionWidth(const QLabel* label, const QString& question) {
    // Each line is measured on its own, since the window must fit the longest line, not the whole
    // text.
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : question.split(u'\n')) widest = qMax(widest, metrics.horizontalAdvance(line));
    return widest;
}

QPoint AnchorPoint() {
    // Read while the prompt is not yet shown, so the active window is the caller's; with none, the
    // desktop's centre is used.
    if (QWidget* active = QApplication::activeWindow()) return active->frameGeometry().center();
    return CurrentScreenLayout().Desktop().center();
}

// The busy pointer for the life of the object.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

TJaNeiForm::TJaNeiForm(const QString& question, bool defaultYes, QWidget* parent) : QDialog(parent) {
    // The wait pointer lasts until the constructor returns and this local is destroyed.
    const WaitCursor busy;
    anchor_ = AnchorPoint();
    setObjectName(QStringLiteral("JaNeiForm"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QCoreApplication::applicationName());
    resize(kDesignSize);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    outer->addWidget(Panel1);

    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setWordWrap(true);
    Label1->setFont(FrameFontPoints(19));
    JaKnapp = new QPushButton(Panel1);
    JaKnapp->setObjectName(QStringLiteral("JaKnapp"));
    JaKnapp->setFixedSize(kButtonSize);
    NeiKnapp = new QPushButton(Panel1);
    NeiKnapp->setObjectName(QStringLiteral("NeiKnapp"));
    NeiKnapp->setFixedSize(kButtonSize);
    for (QPushButton* button : {JaKnapp, NeiKnapp}) {
        button->setFont(FrameFontPoints(14));
        button->setAutoDefault(true);
        button->setCursor(Qt::PointingHandCursor);
    }

    InnBo = defaultYes;
    Label1->setText(question);
    // YesNoWindowWidth gets the design width and the widest line in pixels; the window is resized
    // only when the result differs.
    const int width = YesNoWindowWidth(this->width(), QuestionWidth(Label1, question));
    if (width != this->width()) resize(width, height());

    connect(JaKnapp, &QPushButton::clicked, this, [this] {
        InnBo = true;
        accept();
    });
    connect(NeiKnapp, &QPushButton::clicked, this, [this] {
        InnBo = false;
        reject();
    });
    // Esc and every other way of closing without "&Ja" answer no.
    connect(this, &QDialog::rejected, this, [this] { InnBo = false; });
}

void TJaNeiForm::LayOut() {
    const int panelWidth = Panel1->width();
    // At the design size the panel is 806 x 261 (3 pixels of margin on each side), so the buttons
    // stand at y = 172 and the label is 766 x 142 at (20, 20).
    const int buttonTop = Panel1->height() - kButtonSize.height() - 24;
    // The buttons stand around the window's middle; the panel starts kMargin inside the window.
    JaKnapp->move(YesButtonLeft(width(), kButtonSize.width()) - kMargin, buttonTop);
    NeiKnapp->move(NoButtonLeft(width()) - kMargin, buttonTop);
    Label1->setGeometry(20, 20, panelWidth - 40, qMax(20, buttonTop - 30));
}

void TJaNeiForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayOut();
}

void TJaNeiForm::showEvent(QShowEvent* event) {
    // Captions are set on each show; the ampersands let Alt+J and Alt+N press the buttons.
    JaKnapp->setText(QStringLiteral("&Ja"));
    NeiKnapp->setText(QStringLiteral("&Nei"));
    const DesktopColourSet& colours = DesktopColours();
    FillBackground(this, ToQColor(colours.Frame));
    FillBackground(Panel1, ToQColor(colours.Message), Qt::black);
    // Moved before the base show event so the window first appears in its final place.
    move(YesNoWindowPosition(size(), anchor_, CurrentScreenLayout().Desktop()));
    QDialog::showEvent(event);
    // Laid out again once shown, when the panel's size is final. The preset answer's button then
    // takes the focus and becomes the default, so Enter gives the preset answer.
    LayOut();
    (InnBo ? JaKnapp : NeiKnapp)->setFocus(Qt::OtherFocusReason);
    (InnBo ? JaKnapp : NeiKnapp)->setDefault(true);
}

bool YesNoPrompt(const QString& question, bool defaultYes) {
    TJaNeiForm form(question, defaultYes);
    form.exec();
    // The form is a local, so InnBo is still readable after exec() returns.
    return form.InnBo;
}

}  // namespace dumpvakt
