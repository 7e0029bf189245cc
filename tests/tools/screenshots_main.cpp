// Renders the tools' windows offscreen and the print engine's test page and an editor printout
// (PDF pages converted with pdftoppm) into PNG files for the documentation:
//   dv_tools_screenshots [folder]     (default: docs/screenshots under the working folder)
// Everything runs against a throw-away settings folder, so nothing of the user's is touched.
#include "database/shared_database.h"
#include "environment/program_log.h"
#include "environment/settings.h"
#include "environment/shell_open.h"
#include "server/forms/http_download_form.h"
#include "server/forms/ip_test_form.h"
#include "tools/editor_printout.h"
#include "tools/forms/editor_form.h"
#include "tools/forms/mail_setup_form.h"
#include "tools/forms/print_setup_form.h"
#include "tools/forms/system_info_form.h"
#include "tools/forms/web_reader_form.h"
#include "tools/forms/web_reader_setup_form.h"
#include "tools/print_engine.h"
#include "ui/dumpvakt_application.h"
#include "ui/image_button.h"
#include "ui/menu_panel.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace dumpvakt {
namespace {

// The output folder for every picture. Run sets it once, before any picture is saved.
QString Folder;

// Prints each written path to stdout and each failure to stderr. A failed save does not stop the
// run, and Run still returns 0.
void Report(const QString& path, bool written) {
    if (written)
        std::printf("%s\n", qPrintable(path));
    else
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
}

// processEvents runs the pending layout and paint events, so grab captures the window as shown.
void Save(QWidget* window, const QString& name) {
    window->show();
    QApplication::processEvents();
    const QString path = Folder + u'/' + name;
    Report(path, window->grab().save(path));
}

// The two windows are grabbed separately, and top is painted onto under at the offset between
// their screen positions, because grabbing one window does not include another top-level window
// lying over it.
void SaveComposite(QWidget* under, QWidget* top, const QString& name) {
    under->show();
    top->show();
    QApplication::processEvents();
    QPixmap picture = under->grab();
    QPainter painter(&picture);
    painter.drawPixmap(top->geometry().topLeft() - under->geometry().topLeft(), top->grab());
    painter.end();
    const QString path = Folder + u'/' + name;
    Report(path, picture.save(path));
}

// Several windows as they lie on the screen, each at its place on one picture.
void SaveDesktop(const QList<QWidget*>& windows, const QString& name) {
    QApplication::processEvents();
    QRect area;
    // The union of the frame geometries gives one picture that covers every window with its frame;
    // the gaps are filled with a flat colour.
    for (QWidget* window : windows) area |= window->frameGeometry();
    QPixmap picture(area.size());
    picture.fill(QColor(58, 70, 82));
    QPainter painter(&picture);
    // Each window is drawn at its pos() relative to the union's top-left. For a top-level window,
    // pos() is the frame position, which matches the frame geometry used above.
    for (QWidget* window : windows) painter.drawPixmap(window->pos() - area.topLeft(), window->grab());
    painter.end();
    const QString path = Folder + u'/' + name;
    Report(path, picture.save(path));
}

// Runs `action` on the window of class T once it is shown modally (for code that waits in exec()).
template <typename T>
void WhenModal(std::function<void(T*)> action) {
    // Each pending timer owns the poller, and the poller reaches itself only through a weak
    // pointer, so the function is freed once the last timer has run.
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [action, weak = std::weak_ptr<std::function<void(int)>>(poll)](int tries) {
        // Checks every 5 ms, for up to 400 tries, for a visible active modal window of type T. If
        // none appears, action never runs.
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget()); window && window->isVisible()) {
            action(window);
        } else if (tries < 400) {
            if (auto next = weak.lock()) QTimer::singleShot(5, [next, tries] { (*next)(tries + 1); });
        }
    };
    // The first check is queued through a zero timer, so it runs from the event loop of the exec()
    // that the caller then enters.
    QTimer::singleShot(0, [poll] { (*poll)(0); });
}

// Keys typed into a window through the window system, as a person types them.
void Type(QWidget* window, const QString& text) {
    // A newline becomes a Return press. Every other character is sent as its Latin-1 key on the
    // window's handle, so the focused widget receives it as typed input.
    for (const QChar c : text) {
        if (c == u'\n')
            QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        else
            QTest::keyClick(window->windowHandle(), c.toLatin1());
    }
}

// The mail settings as a person reaches them: the editor's menu, then "Konfigurer epost".
void MailSettingsThroughTheMenuPanel(TEditorForm* editor) {
    editor->move(40, 40);
    editor->show();
    // The poller is set up before the click that opens the panel, because that click blocks in the
    // panel's exec(). Inside, the mail poller is set before the row is clicked for the same
    // reason.
    WhenModal<TMenuPanelForm>([editor](TMenuPanelForm* panel) {
        SaveComposite(editor, panel, QStringLiteral("menu_panel.png"));
        WhenModal<TfmSetup>([editor](TfmSetup* mail) {
            mail->move(editor->pos() + QPoint(260, 90));
            SaveDesktop({editor, mail}, QStringLiteral("mail_setup_from_menu_panel.png"));
            mail->close();
        });
        QTest::mouseClick(panel->RowText(QStringLiteral("E")), Qt::LeftButton);
    });
    QTest::mouseClick(editor->WhiteMenuImage, Qt::LeftButton);
}

// System information open over its owner, and the program log it opened in the editor beside
// it, typed into while system information stays open.
void EditorBesideSystemInformation() {
    // Log lines are written so that the program log opened in the editor has content.
    SetLogToFile(true);
    WriteLog(QStringLiteral("Dumpvakt 11.46/64 startar"));
    WriteLog(QStringLiteral("qConnect: kopla til localhost, database fjordkontor"));
    WriteLog(QStringLiteral("SQL-backup: 42 tabellar skrivne til Backup_SQL/"));
    WriteLog(QStringLiteral("Dokumenteksport: 3 nye dokument (æøå ÆØÅ)"));
    TDialogForm owner(QStringLiteral("ScreenshotOwner"), QSize(300, 200));
    owner.move(2000, 2000);  // out of the picture
    owner.show();
    WhenModal<TSystemInfoForm>([](TSystemInfoForm* info) {
        info->move(20, 60);
        // In this picture, clicking MyIP opens the program log in the editor, and EditorWindow
        // then returns that editor.
        QTest::mouseClick(info->MyIP, Qt::LeftButton);
        TEditorForm* editor = EditorWindow();
        editor->resize(760, 520);
        editor->move(info->frameGeometry().right() + 20, 20);
        editor->Memo1->setFocus();
        editor->Memo1->moveCursor(QTextCursor::End);
        Type(editor, QStringLiteral("\nNotat: sjekka loggen medan systeminformasjonen er open."));
        SaveDesktop({info, editor}, QStringLiteral("editor_beside_system_info.png"));
        editor->Memo1->document()->setModified(false);  // nothing to save from a picture
        editor->close();
        info->close();
    });
    // ShowSystemInfo blocks in the modal window. The poller above takes the picture and closes the
    // window, which lets this call return.
    ShowSystemInfo(&owner);
}

// The first page of a PDF as a PNG.
void SavePdfPage(const QString& pdf, const QString& name) {
    // With -singlefile, pdftoppm appends .png itself, so it gets the name without its extension.
    // -r 60 renders at 60 dots per inch.
    const QString base = Folder + u'/' + QFileInfo(name).completeBaseName();
    const int status = QProcess::execute(QStringLiteral("pdftoppm"),
                                         {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                                          QStringLiteral("-singlefile"), pdf, base});
    // Only the exit status is checked: QProcess::execute returns -2 when pdftoppm cannot be
    // started and -1 when it crashes.
    Report(base + QStringLiteral(".png"), status == 0);
}

// The download window in the middle of a transfer, system information, the web reader (here
// without its own browser) and its setup.
void DownloadAndInformationWindows(const QString& scratch) {
    THttpDownloadForm download;
    download.LFileName->setText(scratch + QStringLiteral("/qupdate"));
    download.ProgressBar1->setValue(450);
    download.LPercent->setText(QStringLiteral("45%"));
    Save(&download, QStringLiteral("http_download.png"));
    download.hide();

    // These are set before the form is built so that system information shows them.
    DbServer() = QStringLiteral("db.fjordkontor.no:3306");
    DbDatabase() = QStringLiteral("fjordkontor");
    TSystemInfoForm info;
    Save(&info, QStringLiteral("system_info.png"));
    info.hide();

    WebReaderStartAddress() = QStringLiteral("www.fjordkontor.no");
    TWebReaderForm reader;
    reader.resize(900, 420);
    Save(&reader, QStringLiteral("web_reader.png"));
    reader.hide();

    WriteSettingText(QStringLiteral("VideoMeeting"), QStringLiteral("https://meet.fjordkontor.no/drift"));
    WriteSettingText(QStringLiteral("VideoCopyText"), QStringLiteral("Driftsmøte kl. 09.00"));
    TWebReaderSetupForm setup;
    Save(&setup, QStringLiteral("web_reader_setup.png"));
    setup.hide();
}

int Run(const QString& folder) {
    Folder = folder;
    QDir().mkpath(Folder);
    // The temporary folder is removed when Run returns, and the settings, log and PDFs go with it.
    QTemporaryDir scratch;
    // APPDATA and USERPROFILE point into the temporary folder before LocateSettingsFile, so the
    // settings file it finds is a new one there.
    qputenv("APPDATA", scratch.filePath(QStringLiteral("appdata")).toLocal8Bit());
    qputenv("USERPROFILE", scratch.path().toLocal8Bit());
    LocateSettingsFile();  // a new file with the first-run defaults (margins 10 mm)
    WriteSettingText(QStringLiteral("Firma_Navn"), QStringLiteral("Fjordkontor AS"));
    WriteSettingText(QStringLiteral("Firma_PostNr"), QStringLiteral("6800"));
    WriteSettingText(QStringLiteral("Firma_PostSted"), QStringLiteral("Førde"));
    WriteSettingText(QStringLiteral("Firma_Telefon"), QStringLiteral("57 72 00 00"));
    WriteSettingText(QStringLiteral("Firma_Epost"), QStringLiteral("post@fjordkontor.no"));
    WriteSettingText(QStringLiteral("Firma_OrgNr"), QStringLiteral("987 654 321"));
    // PDFs go to the scratch folder; only the PNGs made from them go to Folder.
    WriteSettingText(QStringLiteral("PDF-mappe"), scratch.path() + u'/');
    LogonUser().Initials = QStringLiteral("KN");
    LogonUser().Email = QStringLiteral("kari@fjordkontor.no");
    LogonUser().RealName = QStringLiteral("Kari Nordmann");
    // The shell-open handler does nothing, so the PDFs written below are never opened on the
    // desktop.
    SetShellOpenHandler([](const QString&) {});

    PrintEngine& engine = ThePrintEngine();
    engine.SetDocumentName(QStringLiteral("TEST"));
    // No painter is set, so this prints the engine's test page.
    SavePdfPage(engine.PrintToPdf(), QStringLiteral("print_test_page.png"));

    const QString log = scratch.filePath(QStringLiteral("dumpvakt.log"));
    QStringList lines;
    for (int i = 0; i < 12; ++i) {
        lines << QStringLiteral("15.04.2024 10:%1:00 SQL-backup av tabell kunde_%2 ferdig, 1%2 rader")
                     .arg(10 + i)
                     .arg(i);
        lines << QStringLiteral("15.04.2024 10:%1:30 Dokumenteksport: 3 nye dokument i Backup_BLOB/ (æøå ÆØÅ)").arg(10 + i);
    }
    // A line that starts with two dashes and a 180-character line show that the printout keeps the
    // dash line and breaks a line too long for the page.
    lines << QStringLiteral("-- ei line som byrjar med to strekar blir skriven ut som ho er") << QString(180, u'x');
    engine.SetDocumentName(QStringLiteral("dumpvakt.log"));
    engine.SetPagePainter(EditorPagePainter(lines.join(u'\n')));
    SavePdfPage(engine.PrintToPdf(), QStringLiteral("print_editor_printout.png"));

    QFile file(log);
    // The file uses CRLF line endings, while the printout above was given the same lines joined
    // with LF.
    if (file.open(QIODevice::WriteOnly)) file.write(lines.join(QStringLiteral("\r\n")).toUtf8());
    file.close();
    OpenInEditor(log);
    TEditorForm* editor = EditorWindow();
    editor->resize(900, 560);
    Save(editor, QStringLiteral("editor.png"));

    WriteSettingBool(QStringLiteral("UseCloseMenu"), false);
    MailSettingsThroughTheMenuPanel(editor);

    TPrintSetupForm printSetup;
    Save(&printSetup, QStringLiteral("print_setup.png"));
    printSetup.hide();

    DbServer() = QStringLiteral("localhost");
    TfmSetup mail;
    mail.ShowReceiveTabs(false);
    Save(&mail, QStringLiteral("mail_setup_address.png"));
    mail.pcSetup->setCurrentWidget(mail.tsSend);
    Save(&mail, QStringLiteral("mail_setup_send.png"));
    mail.hide();

    TIPTestForm& hostCheck = HostCheckWindow();
    hostCheck.ShowChecking(QStringLiteral("mail.fjordkontor.no"), 110);
    hostCheck.ShowFailure(QStringLiteral("mail.fjordkontor.no"), 110);
    Save(&hostCheck, QStringLiteral("host_check_failure.png"));
    hostCheck.close();
    // Marked unmodified before hiding, as with the other editor, so nothing typed counts as
    // unsaved.
    editor->Memo1->document()->setModified(false);
    editor->hide();
    EditorBesideSystemInformation();

    DownloadAndInformationWindows(scratch.path());
    return 0;
}

}  // namespace
}  // namespace dumpvakt

int main(int argc, char** argv) {
    // Offscreen is the default platform, so the program runs without a display; a QT_QPA_PLATFORM
    // that is already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    dumpvakt::DumpvaktApplication app(argc, argv);
    // The folder is the first argument when one is given, else docs/screenshots under the working
    // folder.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + QStringLiteral("/docs/screenshots");
    return dumpvakt::Run(folder);
}
