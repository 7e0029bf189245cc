// Renders each window of the framework offscreen into PNG files for the documentation:
//   dv_ui_screenshots [folder]     (default: docs/screenshots under the working folder)
// The windows run against a throw-away settings file, so nothing of the user's is touched.
#include "environment/desktop_colours.h"
#include "environment/settings.h"
#include "ui/dialog_form.h"
#include "ui/dialog_sizeable_form.h"
#include "ui/dumpvakt_application.h"
#include "ui/dyn_menu.h"
#include "ui/dyn_menu_form.h"
#include "ui/image_button.h"
#include "ui/input_prompt.h"
#include "ui/screen_layout.h"
#include "ui/select_window_form.h"
#include "ui/text_list_editor.h"
#include "ui/yes_no_prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

namespace dumpvakt {
namespace {

// Output folder, set in main before any scene runs. Every saved picture's path is built from it.
QString Folder;

// Showing the window and processing events first lets layout and painting settle before grab. A
// failed save is reported on stderr; otherwise the path written goes to stdout.
void Save(QWidget* window, const QString& name) {
    window->show();
    QApplication::processEvents();
    const QPixmap picture = window->grab();
    const QString path = Folder + u'/' + name;
    if (!picture.save(path)) std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else std::printf("%s\n", qPrintable(path));
}

// A picture of `top` drawn over `under` at their places on the screen.
void SaveComposite(QWidget* under, QWidget* top, const QString& name) {
    under->show();
    top->show();
    QApplication::processEvents();
    // grab renders each widget on its own, so the pop-up is painted into the frame's picture. It
    // is offset by the difference of their top-left corners; a frame at (60,40) with the pop-up at
    // (300,200) gives (240,160).
    QPixmap picture = under->grab();
    QPainter painter(&picture);
    painter.drawPixmap(top->geometry().topLeft() - under->geometry().topLeft(), top->grab());
    painter.end();
    // Unlike Save, the result of this save is not checked, and the path is printed either way.
    picture.save(Folder + u'/' + name);
    std::printf("%s\n", qPrintable(Folder + u'/' + name));
}

void FixedFrame() {
    TDialogForm form(QStringLiteral("ShotDialog"), QSize(520, 330));
    form.HeaderLabel->setText(QStringLiteral("Oppsett for SQL-backup"));
    auto* grid = new QGridLayout(form.ClientPanel);
    grid->setContentsMargins(20, 16, 20, 16);
    grid->addWidget(new QLabel(QStringLiteral("Startmappe:")), 0, 0);
    grid->addWidget(new QLineEdit(QStringLiteral("/srv/backup/")), 0, 1);
    grid->addWidget(new QCheckBox(QStringLiteral("Opprett manglande mapper")), 1, 0, 1, 2);
    grid->addWidget(new QCheckBox(QStringLiteral("Hopp over _blob-tabellar")), 2, 0, 1, 2);
    auto* go = new QCheckBox(QStringLiteral("Hald fram med dokument etter backup"));
    go->setChecked(true);
    grid->addWidget(go, 3, 0, 1, 2);
    // The stretch on the empty fifth row pushes the four rows to the top of the client panel.
    grid->setRowStretch(4, 1);
    Save(&form, QStringLiteral("dialog_frame.png"));
}

void SizeableFrameAndMenu() {
    TDialogSizeableForm form(QStringLiteral("ShotSizeable"), QSize(980, 620));
    // The frame gets a fixed screen position so the menu composite below lines up the same on each
    // run.
    form.setGeometry(60, 40, 980, 620);
    form.HeaderLabel->setText(QStringLiteral("Fjordkontor - Dumpvakt   firma_test"));
    form.WhiteMenuImage->show();
    auto* layout = new QVBoxLayout(form.ClientPanel);
    layout->setContentsMargins(16, 12, 16, 12);
    auto* list = new QListWidget();
    for (const char* table : {"account", "customer", "document", "document_blob", "invoice", "invoice_line",
                              "product", "users"}) {
        auto* item = new QListWidgetItem(QString::fromLatin1(table), list);
        // Tables whose names contain "_blob", here document_blob, are shown unchecked and all
        // others checked.
        item->setCheckState(QByteArray(table).contains("_blob") ? Qt::Unchecked : Qt::Checked);
    }
    layout->addWidget(list);
    auto* start = new QPushButton(QStringLiteral("Start"));
    start->setMinimumHeight(36);
    layout->addWidget(start, 0, Qt::AlignRight);
    form.Bar->setValue(40);
    form.Bar->show();
    Save(&form, QStringLiteral("dialog_sizeable_frame.png"));

    TDynMenu menu;
    InitDynMenu(menu, &form, 0, 0, 0);
    const char* entries[] = {"Sikkerhetskopier", "Sikkerhetskopier alle databaser", "Lagre dokument til filer",
                             "Gjenopprett", "Oppsett", "Programinformasjon", "Avslutt"};
    // The loop bound of 7 matches the seven names in entries.
    for (int i = 0; i < 7; ++i) AddDynMenuItem(menu, i, QString::fromUtf8(entries[i]), QPixmap(), i);
    // The pop-up is built from the filled menu and drawn over the frame in one picture.
    TDynMenuForm popup(menu);
    SaveComposite(&form, &popup, QStringLiteral("dyn_menu.png"));
    popup.close();
    form.close();
}

void Prompts() {
    {
        TInputForm input(QStringLiteral("Namn på ny database"), QStringLiteral("firma_kopi"));
        Save(&input, QStringLiteral("input_prompt.png"));
        input.close();
    }
    {
        TInputForm masked(QStringLiteral("Passord til firma_test"), QStringLiteral("hemmeleg"));
        Save(&masked, QStringLiteral("input_prompt_masked.png"));
        masked.close();
    }
    {
        TJaNeiForm yesNo(QStringLiteral("Vil du gjenopprette 12 tabellar i firma_test frå kopien?"), false);
        Save(&yesNo, QStringLiteral("yes_no_prompt.png"));
        yesNo.close();
    }
    {
        // Three numbered keys are written into the throw-away settings file under the prefix that
        // RegName is set to, so the editor has entries to show.
        WriteSettingText(QStringLiteral("PersonalEmailList0"), QStringLiteral("kari.nordmann@fjordkontor.no"));
        WriteSettingText(QStringLiteral("PersonalEmailList1"), QStringLiteral("ola.nordmann@fjordkontor.no"));
        WriteSettingText(QStringLiteral("PersonalEmailList2"), QStringLiteral("drift@fjordkontor.no"));
        TRegTextForm editor;
        // RegName is set after construction but before Save shows the editor.
        editor.RegName = QStringLiteral("PersonalEmailList");
        Save(&editor, QStringLiteral("text_list_editor.png"));
        editor.close();
    }
    {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Dumpvakt"),
                        QStringLiteral("Mappe til SQL-filer må velgast"), QMessageBox::Ok);
        Save(&box, QStringLiteral("information_box.png"));
        box.close();
    }
}

void Selector() {
    TDialogSizeableForm target(QStringLiteral("ShotTarget"), QSize(800, 500));
    TSelectWindowForm selector;
    selector.SetResizeForm(&target);
    selector.show();
    QApplication::processEvents();
    // The selector's background is see-through; a desktop-like backing shows its buttons.
    QPixmap picture(selector.size() + QSize(40, 40));
    picture.fill(QColor(58, 70, 84));
    QPainter painter(&picture);
    painter.drawPixmap(20, 20, selector.grab());
    painter.end();
    picture.save(Folder + QStringLiteral("/window_selector.png"));
    std::printf("%s\n", qPrintable(Folder + QStringLiteral("/window_selector.png")));
    selector.close();
}

}  // namespace
}  // namespace dumpvakt

int main(int argc, char** argv) {
    using namespace dumpvakt;
    // Declared before the application, so the folder and the settings file in it outlive the
    // application object.
    QTemporaryDir scratch;
    // A platform the user has already chosen is left alone. Otherwise a single 1920 x 1080 screen
    // at 96 dpi is described in a config file for the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // One full-HD monitor, as on an administrator's desk.
        const QString config = scratch.filePath(QStringLiteral("screen.json"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write(R"({"windowFrameMargins": false, "screens": [{"name": "Screen", "x": 0, "y": 0,
                "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        file.close();
        // This is set before the application object is built, so the platform choice is already in
        // place when the application starts.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    }
    // Application-data and home folders point into the scratch folder before the application
    // starts.
    qputenv("APPDATA", scratch.path().toLocal8Bit());
    qputenv("HOME", scratch.path().toLocal8Bit());
    DumpvaktApplication app(argc, argv);
    // The first argument, if given, names the output folder. mkpath also creates any missing
    // parent folders.
    Folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::current().filePath(QStringLiteral("docs/screenshots"));
    QDir().mkpath(Folder);

    PublishDesktopGeometry();
    const QString settings = scratch.filePath(QStringLiteral("screenshots.ini"));
    // Creates the empty settings file so it exists before it is opened.
    QFile(settings).open(QIODevice::WriteOnly);
    OpenSettingsFile(settings);
    UseDesktopColourSchemeB();

    // The scenes run in order against the scratch settings; settings written in Prompts go to that
    // file, not to the user's.
    FixedFrame();
    SizeableFrameAndMenu();
    Prompts();
    Selector();
    return 0;
}
