/*
 * Builds the system information dialog: a globe in the header, a grid of captioned values, and
 * three action tiles whose pictures are drawn in code rather than loaded. FormShow fills every
 * text each time the dialog is shown. Clicks on values, pictures and captions go to handlers that
 * open the program log, the settings file or the web site from MakerWebSite, update the program,
 * or move settings to and from the server. Handlers catch the errors their calls throw and pass
 * the message to CurrentReporter. ShowSystemInfo opens the dialog, and ShowProgramLog shows the
 * log in an external viewer or the editor.
 */
#include "tools/forms/system_info_form.h"

#include "database/shared_database.h"
#include "environment/atomic_file.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/reporter.h"
#include "environment/settings.h"
#include "environment/shell_open.h"
#include "environment/system_identity.h"
#include "server/forms/program_update.h"
#include "server/settings_exchange.h"
#include "tools/forms/editor_form.h"
#include "tools/forms/web_reader_form.h"
#include "tools/web_address.h"
#include "ui/frame_style.h"
#include "ui/image_button.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <exception>

namespace dumpvakt {

namespace {

const QString kLogViewer = QStringLiteral("loggviser");

enum class Picture { Globe, Update, Download, Upload };

// The window's pictures, drawn as line icons.
QPixmap DrawPicture(Picture kind, int size, const QColor& colour) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The line width scales with the picture: size 44 gives 2.75 px, and size 36 gives 2.25 px.
    p.setPen(QPen(colour, size / 16.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const qreal s = size;
    const QRectF box(s * 0.12, s * 0.12, s * 0.76, s * 0.76);
    // Draws a vertical arrow at the centre from fromY to toY, with two barbs pointing back toward
    // the start. For a 44 px download arrow from 5.28 to 29.04, head is -7.04, so the barbs end at
    // (14.96, 22) and (29.04, 22).
    const auto arrow = [&](qreal fromY, qreal toY) {
        p.drawLine(QPointF(s / 2, fromY), QPointF(s / 2, toY));
        const qreal head = toY > fromY ? -s * 0.16 : s * 0.16;
        p.drawLine(QPointF(s / 2, toY), QPointF(s / 2 - s * 0.16, toY + head));
        p.drawLine(QPointF(s / 2, toY), QPointF(s / 2 + s * 0.16, toY + head));
    };
    // An open-topped box across the lower part, the tray that the download and upload arrows point
    // into or out of.
    const auto tray = [&] {
        QPainterPath path;
        path.moveTo(s * 0.15, s * 0.62);
        path.lineTo(s * 0.15, s * 0.85);
        path.lineTo(s * 0.85, s * 0.85);
        path.lineTo(s * 0.85, s * 0.62);
        p.drawPath(path);
    };
    switch (kind) {
    case Picture::Globe:
        p.drawEllipse(box);
        p.drawEllipse(QRectF(s * 0.32, s * 0.12, s * 0.36, s * 0.76));
        p.drawLine(QPointF(s * 0.12, s / 2), QPointF(s * 0.88, s / 2));
        p.drawLine(QPointF(s * 0.2, s * 0.3), QPointF(s * 0.8, s * 0.3));
        p.drawLine(QPointF(s * 0.2, s * 0.7), QPointF(s * 0.8, s * 0.7));
        break;
    case Picture::Update:
        // Angles are in sixteenths of a degree: the arc starts at 40 degrees and spans 280,
        // leaving a gap around the three o'clock point.
        p.drawArc(box, 40 * 16, 280 * 16);
        arrow(s * 0.2, s * 0.62);
        break;
    case Picture::Download:
        tray();
        arrow(s * 0.12, s * 0.66);
        break;
    case Picture::Upload:
        tray();
        arrow(s * 0.66, s * 0.12);
        break;
    }
    return picture;
}

ImageButton* NewValue(QWidget* parent, const char* name) {
    auto* value = new ImageButton(parent);
    value->setObjectName(QLatin1String(name));
    value->setWordWrap(true);
    // Plain text, so paths and server names are never read as rich text; word wrap lets long paths
    // break.
    value->setTextFormat(Qt::PlainText);
    value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return value;
}

QLabel* NewPlainValue(QWidget* parent, const char* name) {
    auto* value = new QLabel(parent);
    value->setObjectName(QLatin1String(name));
    value->setTextFormat(Qt::PlainText);
    return value;
}

// A picture with its caption under it; both react to a click.
QWidget* NewAction(QWidget* parent, Picture kind, ImageButton*& image, ImageButton*& caption, const char* name) {
    // Both buttons are handed back through the reference parameters so the caller can connect each
    // to the same handler; their object names are the name plus Image or Label.
    auto* box = new QWidget(parent);
    box->setMinimumWidth(170);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    image = new ImageButton(box);
    image->setObjectName(QLatin1String(name) + QStringLiteral("Image"));
    image->setPixmap(DrawPicture(kind, 44, QColor(40, 90, 90)));
    image->setAlignment(Qt::AlignCenter);
    caption = new ImageButton(box);
    caption->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setWordWrap(true);
    caption->setFont(FrameFontPixels(13));
    layout->addWidget(image);
    layout->addWidget(caption);
    return box;
}

}  // namespace

TSystemInfoForm::TSystemInfoForm(QWidget* parent)
    : TDialogForm(QStringLiteral("SystemInfoForm"), QSize(660, 480), parent) {
    WebImage = new ImageButton(Headerpanel);
    WebImage->setObjectName(QStringLiteral("WebImage"));
    WebImage->setFixedSize(55, 55);
    WebImage->setAlignment(Qt::AlignCenter);
    WebImage->setPixmap(DrawPicture(Picture::Globe, 36, QColor(90, 90, 90)));
    // The cast relies on the header panel's layout being a horizontal box layout; the globe goes
    // after what is already in it.
    static_cast<QHBoxLayout*>(Headerpanel->layout())->addWidget(WebImage);

    auto* outer = new QVBoxLayout(ClientPanel);
    outer->setContentsMargins(20, 10, 20, 6);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);
    outer->addLayout(grid);

    SystemLAbel = NewPlainValue(ClientPanel, "SystemLAbel");
    SystemDatoLabel = NewPlainValue(ClientPanel, "SystemDatoLabel");
    SystemBuildt = NewPlainValue(ClientPanel, "SystemBuildt");
    Prog = NewValue(ClientPanel, "Prog");
    inifilen = NewValue(ClientPanel, "inifilen");
    WinVersion = NewValue(ClientPanel, "WinVersion");
    ServerLabel = NewValue(ClientPanel, "ServerLabel");
    MyIP = NewValue(ClientPanel, "MyIP");
    ServerCaption = new QLabel(ClientPanel);
    ServerCaption->setObjectName(QStringLiteral("ServerCaption"));

    // Puts a right-aligned caption in column 0 and the value in column 1, which takes all spare
    // width. A caption label passed in is used instead of a new one, as for the server row, whose
    // caption text is set in FormShow.
    const auto row = [&](int at, const QString& caption, QWidget* value, QLabel* captionLabel = nullptr) {
        if (!captionLabel) captionLabel = new QLabel(caption, ClientPanel);
        captionLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(captionLabel, at, 0);
        grid->addWidget(value, at, 1);
    };
    row(0, QStringLiteral("Versjon:"), SystemLAbel);
    row(1, QStringLiteral("Dato:"), SystemDatoLabel);
    row(2, QStringLiteral("Oppdatering nr.:"), SystemBuildt);
    row(3, QStringLiteral("Programfil:"), Prog);
    row(4, QString(), inifilen);
    row(5, QStringLiteral("Windows:"), WinVersion);
    row(6, QString(), ServerLabel, ServerCaption);
    row(7, QStringLiteral("IP:"), MyIP);
    // The stretch pushes the action tiles to the bottom of the panel.
    outer->addStretch(1);

    auto* bottom = new QHBoxLayout();
    bottom->addWidget(NewAction(ClientPanel, Picture::Update, UpdateImage, UpdateLabel, "Update"));
    bottom->addStretch(1);
    bottom->addWidget(NewAction(ClientPanel, Picture::Download, DownloadImage, DownloadLabel, "Download"));
    bottom->addWidget(NewAction(ClientPanel, Picture::Upload, UploadImage, UploadLabel, "Upload"));
    outer->addLayout(bottom);

    // The program file, system, server and IP values all open the program log on click.
    for (ImageButton* logLabel : {Prog, WinVersion, ServerLabel, MyIP})
        connect(logLabel, &ImageButton::clicked, this, [] { ShowProgramLog(); });
    connect(inifilen, &ImageButton::clicked, this, [this] { inifilenClick(); });
    connect(WebImage, &ImageButton::clicked, this, [this] { WebImageClick(); });
    for (ImageButton* update : {UpdateImage, UpdateLabel})
        connect(update, &ImageButton::clicked, this, [this] { UpdateClick(); });
    for (ImageButton* download : {DownloadImage, DownloadLabel})
        connect(download, &ImageButton::clicked, this, [this] { DownloadSettingsClick(); });
    for (ImageButton* upload : {UploadImage, UploadLabel})
        connect(upload, &ImageButton::clicked, this, [this] { UploadSettingsClick(); });
}

void TSystemInfoForm::FormShow() {
    TDialogForm::FormShow();
    // Texts are set on each show rather than in the constructor, so they reflect the settings and
    // server of that moment.
    HeaderLabel->setText(QStringLiteral("Fjordkontor"));
    SystemLAbel->setText(kProgramVersion);
    SystemDatoLabel->setText(kProgramDate);
    SystemBuildt->setText(kProgramBuild);
    Prog->setText(ProgramFilePath());
    inifilen->setText(SettingsPath());
    WinVersion->setText(WindowsVersionText());
    ServerCaption->setText(QStringLiteral("SQL-tenar:"));
    ServerLabel->setText(DbServer() + QStringLiteral("  Database: ") + DbDatabase());
    MyIP->setText(LocalIPAddress());
    UpdateLabel->setText(QStringLiteral("Last ned siste versjon av programmet"));
    DownloadLabel->setText(QStringLiteral("Last ned innstillinger"));
    UploadLabel->setText(QStringLiteral("Last opp innstillinger"));
}

void TSystemInfoForm::inifilenClick() {
    try {
        // Settings are saved first so the file opened holds the current values; a write failure is
        // reported and nothing is opened.
        SaveSettings();
    } catch (const FileError& e) {
        CurrentReporter().ReportError(QString::fromStdString(e.what()));
        return;
    }
    ShellOpen(SettingsPath());
}

void TSystemInfoForm::WebImageClick() { OpenWebPage(MakerWebSite()); }

void TSystemInfoForm::UpdateClick() { UpdateProgram(); }

void TSystemInfoForm::DownloadSettingsClick() {
    // Any standard exception from the exchange is reported instead of leaving the handler.
    try {
        DownloadSettings();
    } catch (const std::exception& e) {
        CurrentReporter().ReportError(QString::fromStdString(e.what()));
    }
}

void TSystemInfoForm::UploadSettingsClick() {
    // Reported the same way as a download failure.
    try {
        UploadSettings();
    } catch (const std::exception& e) {
        CurrentReporter().ReportError(QString::fromStdString(e.what()));
    }
}

void ShowSystemInfo(QWidget* owner) {
    TSystemInfoForm form(owner);
    // Modal to its owner only: the windows it opens (the log in the editor, the server window,
    // the web reader, the download window) are windows of their own and take input while it is
    // open, while the owner waits for it to close.
    form.setWindowModality(Qt::WindowModal);
    form.exec();
}

void ShowProgramLog() {
    try {
        // The log is written out first; if that fails, the error is reported and no viewer or
        // editor opens.
        SaveLogOnDemand();
    } catch (const FileError& e) {
        CurrentReporter().ReportError(QString::fromStdString(e.what()));
        return;
    }
    const QString log = ProgramLogFileName();
    AddRecentFile(QStringLiteral("log"), log);
    // The viewer is looked for only in the current directory and must be an executable file.
    const QFileInfo viewer(QDir::current(), kLogViewer);
    if (viewer.isFile() && viewer.isExecutable()) {
        QString quoted = log;
        // Each double quote in the path becomes three, and the whole is wrapped in quotes: a"b
        // becomes "a"""b".
        quoted.replace(u'"', QStringLiteral("\"\"\""));
        // A viewer that cannot be started leaves the log to the editor.
        if (TryShellOpen(viewer.absoluteFilePath(), u'"' + quoted + u'"', QDir::currentPath())) return;
    }
    // Also reached when no viewer exists or it is not executable.
    OpenInEditor(log);
}

}  // namespace dumpvakt
