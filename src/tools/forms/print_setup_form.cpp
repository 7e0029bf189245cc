/*
 * Builds the print setup dialog as four group boxes in a two-by-two grid with a button row
 * beneath, and moves the settings between the controls and a PrintSetupValues record. FormShow
 * loads the stored record into the controls, and FormClose reads them back through Values and
 * stores them, so each field is written back as it stands at close, hidden ones included. Some
 * controls act at once instead: orientation goes straight to the print engine, the language
 * buttons set the engine's language code, and the test button prints through the engine. The
 * constructor also registers the print window factory and the language file fetcher.
 */
#include "tools/forms/print_setup_form.h"

#include "environment/folders.h"
#include "environment/reporter.h"
#include "environment/settings.h"
#include "environment/shell_open.h"
#include "server/forms/program_update.h"
#include "tools/forms/print_form.h"
#include "tools/language_file.h"
#include "tools/print_engine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace dumpvakt {

namespace {

QCheckBox* Check(const char* name, const QString& caption, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QLineEdit* NumberField(const char* name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setMaximumWidth(70);
    return field;
}

// Shrinks the label's font to four fifths, keeping whichever unit the font is set in; pixelSize()
// is not positive for a point-sized font. For example 15 px becomes 12 px, and 13 px becomes 10 px
// by integer division.
QLabel* Note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() * 4 / 5);
    else
        font.setPointSizeF(font.pointSizeF() * 0.8);
    label->setFont(font);
    return label;
}

}  // namespace

TPrintSetupForm::TPrintSetupForm(QWidget* parent)
    : TDialogForm(QStringLiteral("PrintSetupForm"), QSize(820, 640), parent) {
    HeaderLabel->setText(QStringLiteral("Utskriftsinstillinger"));
    auto* grid = new QGridLayout(ClientPanel);
    grid->setContentsMargins(16, 8, 16, 12);

    // Printer and how it is used.
    auto* printerBox = new QGroupBox(ClientPanel);
    auto* printer = new QGridLayout(printerBox);
    Skriver = new QComboBox(printerBox);
    Skriver->setObjectName(QStringLiteral("Skriver"));
    StandardSkriver = Check("StandardSkriver", QStringLiteral("Bruk standardskrivar"), printerBox);
    Orientering = Check("Orientering", QStringLiteral("Liggande ark"), printerBox);
    VisSkriver = Check("VisSkriver", QStringLiteral("Direkte utskrift"), printerBox);
    VisSkriver->setToolTip(QStringLiteral("Bruker ikke skriver-dialogboks"));
    BrevSidenummer = Check("BrevSidenummer", QStringLiteral("Skriv sidenummer"), printerBox);
    PrintOwner = Check("PrintOwner", QStringLiteral("Vis utskriftsinformasjon"), printerBox);
    UsesPDF = Check("UsesPDF", QStringLiteral("Førehandvising i PDF-format"), printerBox);
    printer->addWidget(new QLabel(QStringLiteral("Skrivar:"), printerBox), 0, 0);
    printer->addWidget(Skriver, 0, 1);
    printer->addWidget(StandardSkriver, 1, 1);
    printer->addWidget(Orientering, 2, 1);
    printer->addWidget(VisSkriver, 3, 1);
    printer->addWidget(BrevSidenummer, 4, 1);
    printer->addWidget(PrintOwner, 5, 1);
    printer->addWidget(Note(QStringLiteral("Initialar, dato og klokkeslett nederst på sida"), printerBox), 6, 1);
    printer->addWidget(UsesPDF, 7, 1);
    grid->addWidget(printerBox, 0, 0);

    // Margins.
    auto* marginBox = new QGroupBox(QStringLiteral("Margar [mm]:"), ClientPanel);
    auto* margins = new QGridLayout(marginBox);
    topp = NumberField("topp", marginBox);
    bunn = NumberField("bunn", marginBox);
    venstre = NumberField("venstre", marginBox);
    hoyre = NumberField("hoyre", marginBox);
    LogoJust = NumberField("LogoJust", marginBox);
    // Only shows the logo adjustment: it is filled from the same stored value as LogoAdjust, and
    // Values never reads it back.
    LogoJust->setReadOnly(true);
    margins->addWidget(new QLabel(QStringLiteral("Topp:"), marginBox), 0, 0);
    margins->addWidget(topp, 0, 1);
    margins->addWidget(new QLabel(QStringLiteral("Botn"), marginBox), 1, 0);
    margins->addWidget(bunn, 1, 1);
    margins->addWidget(new QLabel(QStringLiteral("Venstre:"), marginBox), 2, 0);
    margins->addWidget(venstre, 2, 1);
    margins->addWidget(new QLabel(QStringLiteral("Høgre:"), marginBox), 3, 0);
    margins->addWidget(hoyre, 3, 1);
    margins->addWidget(new QLabel(QStringLiteral("logojustering:"), marginBox), 4, 0);
    margins->addWidget(LogoJust, 4, 1);
    Giro = NumberField("Giro", marginBox);
    // Hidden, but still loaded in FormShow and returned by Values, so its stored value passes
    // through unchanged; the same holds for konvolutt.
    Giro->hide();
    konvolutt = Check("konvolutt", QStringLiteral("Mat inn konvolutt på langs"), marginBox);
    konvolutt->hide();
    grid->addWidget(marginBox, 0, 1);

    // Letter paper, logo and colours.
    auto* paperBox = new QGroupBox(ClientPanel);
    auto* paper = new QGridLayout(paperBox);
    FortryktBrev = Check("FortryktBrev", QStringLiteral("Bruk fortrykte brevark"), paperBox);
    LHJH = Check("LHJH", QStringLiteral("Høgrejuster overskrift"), paperBox);
    Logo = Check("Logo", QStringLiteral("Bruk logo i utskrift"), paperBox);
    LogoAdjust = NumberField("LogoAdjust", paperBox);
    PrintColorLines = Check("PrintColorLines", QStringLiteral("Skriv farga linjer i fargar"), paperBox);
    GrayColorBox = new QComboBox(paperBox);
    GrayColorBox->setObjectName(QStringLiteral("GrayColorBox"));
    // The position in this list is what gets stored as GrayColourFill, so reordering the names
    // would change what stored values mean.
    GrayColorBox->addItems(GrayFillNames());
    LogoError = new QLabel(QStringLiteral("Finn ikkje logo.jpg"), paperBox);
    LogoError->setObjectName(QStringLiteral("LogoError"));
    LogoError->setStyleSheet(QStringLiteral("color: rgb(128, 0, 0);"));
    LogoError->setWordWrap(true);
    LogoError->hide();
    paper->addWidget(FortryktBrev, 0, 0, 1, 3);
    paper->addWidget(LHJH, 1, 0, 1, 2);
    paper->addWidget(Note(QStringLiteral("(på fortrykte brevark)"), paperBox), 1, 2);
    paper->addWidget(Logo, 2, 0, 1, 3);
    paper->addWidget(new QLabel(QStringLiteral("Logojustering:"), paperBox), 3, 0);
    paper->addWidget(LogoAdjust, 3, 1);
    paper->addWidget(new QLabel(QStringLiteral("linjer"), paperBox), 3, 2);
    paper->addWidget(LogoError, 4, 0, 1, 3);
    paper->addWidget(PrintColorLines, 5, 0, 1, 3);
    paper->addWidget(new QLabel(QStringLiteral("Gråtoning:"), paperBox), 6, 0);
    paper->addWidget(GrayColorBox, 6, 1, 1, 2);
    grid->addWidget(paperBox, 1, 0);

    // Title font and language.
    auto* fontBox = new QGroupBox(ClientPanel);
    auto* fonts = new QGridLayout(fontBox);
    FontHeader = new QListWidget(fontBox);
    FontHeader->setObjectName(QStringLiteral("FontHeader"));
    FontHeader->setToolTip(QStringLiteral("Dobbelklikk for å hent ny font"));
    FontHeader->addItems(HeaderFontNames());
    // With sorting on, added items land in sorted order rather than at the end, which is why
    // SelectHeaderFont searches again after adding.
    FontHeader->setSortingEnabled(true);
    FontHeader->setMaximumHeight(110);
    Button3 = new QPushButton(QStringLiteral("..."), fontBox);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setMaximumWidth(40);
    UseLang = Check("UseLang", QStringLiteral("Bruk oversetjing"), fontBox);
    LangExt = new QLineEdit(fontBox);
    LangExt->setObjectName(QStringLiteral("LangExt"));
    LangExt->setMaximumWidth(60);
    SpeedButton1 = new QToolButton(fontBox);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("…"));
    Button1 = new QPushButton(QStringLiteral("Last ned"), fontBox);
    Button1->setObjectName(QStringLiteral("Button1"));
    fonts->addWidget(new QLabel(QStringLiteral(" Skrifttype på overskrift:"), fontBox), 0, 0, 1, 4);
    fonts->addWidget(FontHeader, 1, 0, 1, 3);
    fonts->addWidget(Button3, 1, 3, Qt::AlignTop);
    fonts->addWidget(new QLabel(QStringLiteral("Språk på utskrifter:"), fontBox), 2, 0, 1, 4);
    fonts->addWidget(UseLang, 3, 0, 1, 4);
    auto* language = new QHBoxLayout();
    language->addWidget(new QLabel(QStringLiteral("Språk:"), fontBox));
    language->addWidget(LangExt);
    language->addWidget(SpeedButton1);
    language->addWidget(Button1);
    language->addStretch(1);
    fonts->addLayout(language, 4, 0, 1, 4);
    grid->addWidget(fontBox, 1, 1);

    auto* buttons = new QHBoxLayout();
    Button2 = new QPushButton(QStringLiteral("Testutskrift"), ClientPanel);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button4 = new QPushButton(QStringLiteral("Einingar og skrivarar"), ClientPanel);
    Button4->setObjectName(QStringLiteral("Button4"));
    buttons->addWidget(Button2);
    buttons->addWidget(Button4);
    buttons->addStretch(1);
    grid->addLayout(buttons, 2, 0, 1, 2);

    // The default printer box and the printer list exclude each other: ticking the box clears the
    // choice, and picking a printer clears the box. activated fires only on a user's choice, so
    // the setCurrentIndex calls in FormShow do not untick it.
    connect(StandardSkriver, &QCheckBox::toggled, this, [this](bool on) {
        if (on) Skriver->setCurrentIndex(-1);
    });
    connect(Skriver, &QComboBox::activated, this, [this] { StandardSkriver->setChecked(false); });
    // Orientation reaches the engine at once on a click; setChecked in FormShow does not emit
    // clicked, so loading does not push it.
    connect(Orientering, &QCheckBox::clicked, this, [](bool on) { ThePrintEngine().SetLandscape(on); });
    connect(Logo, &QCheckBox::clicked, this, [this] { UpdateLogoError(); });
    connect(Button3, &QPushButton::clicked, this, [this] { ChooseHeaderFont(); });
    connect(FontHeader, &QListWidget::itemDoubleClicked, this, [this] { ChooseHeaderFont(); });
    connect(Button1, &QPushButton::clicked, this, [this] { DownloadLanguageFile(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { OpenLanguageFile(); });
    // The modifier state is read when the click is handled and becomes TestPrint's PDF flag.
    connect(Button2, &QPushButton::clicked, this, [this] {
        TestPrint(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
    });
    connect(Button4, &QPushButton::clicked, this, [] {
        // The system's list of printers: the printer settings tool where installed, else the
        // print server's own page.
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("system-config-printer"));
        ShellOpen(tool.isEmpty() ? QStringLiteral("http://localhost:631/printers/") : tool);
    });
    // Registered here so the test page, and any later printout, has a print window to draw on; the
    // fetcher sends language file downloads through the download server.
    InstallPrintWindow();
    SetLanguageFileFetcher([](const QString& serverPath, const QString& localFile) {
        FetchFromDownloadServer(serverPath, localFile);
    });
}

void TPrintSetupForm::FormShow() {
    TDialogForm::FormShow();
    const PrintSetupValues v = LoadPrintSetup();
    Orientering->setChecked(v.Landscape);
    VisSkriver->setChecked(v.PrintAtOnce);

    // The printer list is rebuilt on each show from the printers available at that moment.
    Skriver->clear();
    Skriver->addItems(QPrinterInfo::availablePrinterNames());
    // The stored index is used only when it is in range and no name was stored, because a stored
    // name wins. For example, index 2 with name "Laser" now listed at 0 selects 0. A name no
    // longer listed gives -1, which ticks the default printer box below.
    Skriver->setCurrentIndex(v.PrinterIndex >= 0 && v.PrinterIndex < Skriver->count() ? v.PrinterIndex : -1);
    if (!v.PrinterName.isEmpty()) Skriver->setCurrentIndex(Skriver->findText(v.PrinterName, Qt::MatchExactly));
    StandardSkriver->setChecked(Skriver->currentIndex() < 0);

    BrevSidenummer->setChecked(v.PageNumbers);
    PrintOwner->setChecked(v.OwnerInfo);
    UsesPDF->setChecked(v.PdfPreview);
    FortryktBrev->setChecked(v.Preprinted);
    LHJH->setChecked(v.RightAlignTitle);
    Logo->setChecked(v.UseLogo);
    LogoAdjust->setText(v.LogoAdjust);
    LogoJust->setText(v.LogoAdjust);
    PrintColorLines->setChecked(v.ColourLines);
    // An index outside the list leaves no shade selected.
    GrayColorBox->setCurrentIndex(v.GrayColourFill >= 0 && v.GrayColourFill < GrayColorBox->count() ? v.GrayColourFill : -1);
    topp->setText(v.TopMargin);
    bunn->setText(v.BottomMargin);
    venstre->setText(v.LeftMargin);
    hoyre->setText(v.RightMargin);
    Giro->setText(v.GiroAdjust);
    konvolutt->setChecked(v.Envelope);
    SelectHeaderFont(v.HeaderFont);
    UseLang->setChecked(v.UseTranslation);
    LangExt->setText(v.LanguageCode);
    // When a language is stored under this key, it is set on the engine; the field still shows the
    // record's LanguageCode.
    const QString stored = ReadSettingText(QStringLiteral("TranselateLang"));
    if (!stored.isEmpty()) ThePrintEngine().SetLanguageCode(stored);
    // Runs after Logo is set, so the warning matches the loaded choice.
    UpdateLogoError();
}

PrintSetupValues TPrintSetupForm::Values() const {
    PrintSetupValues v;
    v.PrinterIndex = Skriver->currentIndex();
    // When no printer is selected, an empty name is stored, which FormShow reads back as the
    // default printer.
    v.PrinterName = Skriver->currentIndex() >= 0 ? Skriver->currentText() : QString();
    v.Landscape = Orientering->isChecked();
    v.PrintAtOnce = VisSkriver->isChecked();
    v.PageNumbers = BrevSidenummer->isChecked();
    v.OwnerInfo = PrintOwner->isChecked();
    v.PdfPreview = UsesPDF->isChecked();
    v.Preprinted = FortryktBrev->isChecked();
    v.RightAlignTitle = LHJH->isChecked();
    v.UseLogo = Logo->isChecked();
    v.LogoAdjust = LogoAdjust->text();
    v.ColourLines = PrintColorLines->isChecked();
    v.GrayColourFill = GrayColorBox->currentIndex();
    v.TopMargin = topp->text();
    v.BottomMargin = bunn->text();
    v.LeftMargin = venstre->text();
    v.RightMargin = hoyre->text();
    v.GiroAdjust = Giro->text();
    v.Envelope = konvolutt->isChecked();
    v.HeaderFont = FontHeader->currentItem() ? FontHeader->currentItem()->text() : QString();
    v.UseTranslation = UseLang->isChecked();
    v.LanguageCode = LangExt->text();
    return v;
}

void TPrintSetupForm::FormClose() {
    TDialogForm::FormClose();
    // Everything is stored on close, whether or not anything was changed.
    StorePrintSetup(Values());
    // The PDF preview opens files with the desktop's PDF viewer; there is no viewer to fetch.
}

void TPrintSetupForm::SelectHeaderFont(const QString& name) {
    // An empty name clears the selection, so Values later yields an empty font.
    if (name.isEmpty()) {
        FontHeader->setCurrentRow(-1);
        return;
    }
    QList<QListWidgetItem*> found = FontHeader->findItems(name, Qt::MatchExactly);
    // A stored font missing from the list is added, so it can still be shown and kept.
    if (found.isEmpty()) {
        FontHeader->addItem(name);
        found = FontHeader->findItems(name, Qt::MatchExactly);
    }
    FontHeader->setCurrentItem(found.first());
}

void TPrintSetupForm::ChooseHeaderFont() {
    bool ok = false;
    // The dialog starts at the selected font, or Verdana when none is selected, and offers
    // scalable fonts only; cancelling leaves the list as it is.
    const QFont start(FontHeader->currentItem() ? FontHeader->currentItem()->text() : QStringLiteral("Verdana"));
    const QFont chosen = QFontDialog::getFont(&ok, start, this, QString(), QFontDialog::ScalableFonts);
    if (ok) SelectHeaderFont(chosen.family());
}

void TPrintSetupForm::UpdateLogoError() {
    const QString logo = LogoFile();
    LogoError->setText(QStringLiteral("Finn ikkje ") + logo);
    // The warning names the expected logo path and shows only while the logo is on and that file
    // is missing.
    LogoError->setVisible(Logo->isChecked() && !QFileInfo::exists(logo));
}

void TPrintSetupForm::DownloadLanguageFile() {
    const QString code = LangExt->text();
    // The engine's language code is set before asking, so it changes even when the person
    // declines.
    ThePrintEngine().SetLanguageCode(code);
    const bool yes = CurrentReporter().AskYesNo(
        QStringLiteral("Vil du laste ned oversetjingfila ") + code +
            QStringLiteral("? Dersom du har oppdatert denne fila, vil den bli overskrevet av den du lastar ned no."),
        false);
    if (!yes) return;
    // A failed fetch is reported with the server path that was tried.
    if (!FetchLanguageFile(code))
        CurrentReporter().ShowMessage(QStringLiteral("Nedlasting av ") + LanguageFileServerPath(code) +
                                      QStringLiteral(" er ikkje tilgjengeleg."));
}

void TPrintSetupForm::OpenLanguageFile() {
    const QString code = LangExt->text();
    ThePrintEngine().SetLanguageCode(code);
    const QString path = LanguageFilePath(code);
    // A missing file triggers the download prompt; the path is opened afterwards whatever the
    // outcome.
    if (!QFileInfo::exists(path)) DownloadLanguageFile();
    ShellOpen(path);
}

void TPrintSetupForm::TestPrint(bool toPdf) {
    PrintEngine& engine = ThePrintEngine();
    engine.SetDocumentName(QStringLiteral("TEST"));
    // Document name and painter go to the engine before the print call, which then draws
    // PaintTestPage.
    engine.SetPagePainter(&PaintTestPage);
    if (toPdf)
        PrintToPdf();
    else
        PrintToPrinter();
}

void ShowPrintSetup() {
    // Lives on the stack for the duration of exec, so each call builds, loads and destroys a fresh
    // form.
    TPrintSetupForm form;
    form.exec();
}

}  // namespace dumpvakt
