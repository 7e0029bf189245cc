/*
 * Builds the backup window over one BackupSession and keeps the two in step: clicks, edits and
 * menu choices go to the session, and the session's change listener calls ShowChanges with a bit
 * mask that says which groups of controls to copy again from its display record. The updating_
 * flag is raised while those values are copied, so tick changes made by the copy are not sent back
 * as user edits. FormShow sizes the window from the measured controls and then starts the session.
 * FormActivate runs the automatic backup once when the first program argument is "auto". The
 * restore and settings openers are shared by every window, and tests can replace them.
 */
#include "backup/forms/backup_form.h"

#include "backup/forms/backup_config_form.h"
#include "backup/forms/folder_picker.h"
#include "backup/forms/form_controls.h"
#include "backup/forms/history_form.h"
#include "backup/forms/restore_form.h"
#include "database/program_exit.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "tools/forms/system_info_form.h"
#include "environment/reporter.h"
#include "ui/dumpvakt_application.h"
#include "ui/image_button.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace dumpvakt {

namespace {

// A function-local static, so every window shares one opener and it is created on first use; while
// it stays empty, MenuChoice opens the real restore window.
TSQLBackupForm::WindowOpener& RestoreOpener() {
    static TSQLBackupForm::WindowOpener opener;
    return opener;
}

// The same for the settings window; SetupImageClick falls back to ShowBackupConfig while this is
// empty.
TSQLBackupForm::WindowOpener& SettingsOpener() {
    static TSQLBackupForm::WindowOpener opener;
    return opener;
}

}  // namespace

// The default size is four table panels wide (4 × 260 = 1040) and 640 high; FormShow later resizes
// from measured heights.
TSQLBackupForm::TSQLBackupForm(QWidget* parent)
    : TDialogSizeableForm(QStringLiteral("SQLBackupForm"), QSize(4 * kTablePanelWidth, 640), parent) {
    // The controls must exist before the listeners are set, because the listeners and the
    // ShowChanges call below write into them.
    BuildControls();
    session_.SetChangeListener([this](unsigned changes) { ShowChanges(changes); });
    session_.SetFolderPicker([this](const QString& start) { return ChooseFolder(start, this); });
    // New log lines are added one at a time as they come; the whole memo is reloaded only for
    // kLogChanged.
    session_.Log().SetLineListener([this](const QString& line) { LogMemo->appendPlainText(line); });
    // ~0u sets every bit, so the first paint fills every group whatever flags the session defines.
    ShowChanges(~0u);
}

TSQLBackupForm::~TSQLBackupForm() = default;

// Setting an empty opener brings back the real restore window for all windows.
void TSQLBackupForm::SetRestoreWindowOpener(WindowOpener opener) { RestoreOpener() = std::move(opener); }

void TSQLBackupForm::SetBackupSettingsOpener(WindowOpener opener) { SettingsOpener() = std::move(opener); }

void TSQLBackupForm::BuildControls() {
    WhiteMenuImage->show();
    CloseImage->hide();
    connect(SetupImage, &ImageButton::clicked, this, [this] { SetupImageClick(); });

    // The client row holds the fixed-width table block on the left and the right column, which is
    // added with stretch 1 and so takes all the extra width.
    auto* client = ClientRow(ClientPanel);
    const TableListBlock tableList = BuildTableListBlock(QStringLiteral("BackupTables"), ClientPanel);
    TablePanel = tableList.panel;
    BackupTables = tableList.list;
    CheckAlButton = tableList.checkAll;
    Button2 = tableList.blobs;
    Button3 = tableList.invert;
    client->addWidget(TablePanel);

    // Grid rows: 0 database, 1 start button, 2 administrator panel, 3–4 backup folder, 5–6
    // document folder, 7 document export row. Column 1 stretches.
    const ControlBlock controls = BuildControlBlock(kStartBackupCaption, QStringLiteral("BackupDatabase"), ClientPanel);
    QVBoxLayout* right = controls.column;
    QGridLayout* grid = controls.grid;
    ControlPanel = controls.panel;
    Label1 = controls.databaseLabel;
    eDatabase = controls.database;
    BackupDatabase = controls.start;

    // ShowTableChoice shows or hides this panel from the session's display record; FormShow keeps
    // its room free either way.
    AdmPanel = new QWidget(ControlPanel);
    AdmPanel->setObjectName(QStringLiteral("AdmPanel"));
    auto* adm = new QHBoxLayout(AdmPanel);
    adm->setContentsMargins(0, 0, 0, 0);
    BackupAll = FormButton(QStringLiteral("Backup alle databasane på tenaren"), QStringLiteral("BackupAll"), AdmPanel);
    adm->addWidget(BackupAll);
    grid->addWidget(AdmPanel, 2, 1);

    BackupFolderLabel = LinkLabel(QStringLiteral("Backup-mappe:"), QStringLiteral("BackupFolderLabel"), ControlPanel);
    eBackup = NamedEdit(QStringLiteral("eBackup"), ControlPanel);
    grid->addWidget(BackupFolderLabel, 3, 0, 1, 2);
    grid->addWidget(eBackup, 4, 0, 1, 2);

    Label2 = LinkLabel(QStringLiteral("Mappe til dokument frå document_blob*:"), QStringLiteral("Label2"), ControlPanel);
    idBackup = NamedEdit(QStringLiteral("idBackup"), ControlPanel);
    grid->addWidget(Label2, 5, 0, 1, 2);
    grid->addWidget(idBackup, 6, 0, 1, 2);

    auto* documents = new QHBoxLayout();
    Button4 = FormButton(kStartDocumentsCaption, QStringLiteral("Button4"), ControlPanel);
    Label3 = new QLabel(QStringLiteral("ORDER BY:"), ControlPanel);
    Label3->setObjectName(QStringLiteral("Label3"));
    R_ID = new QRadioButton(QStringLiteral("ID"), ControlPanel);
    R_ID->setObjectName(QStringLiteral("R_ID"));
    R_updated = new QRadioButton(QStringLiteral("updated"), ControlPanel);
    R_updated->setObjectName(QStringLiteral("R_updated"));
    R_document_size = new QRadioButton(QStringLiteral("document_size"), ControlPanel);
    R_document_size->setObjectName(QStringLiteral("R_document_size"));
    cDESC = NamedCheckBox(QStringLiteral("DESC"), QStringLiteral("cDESC"), ControlPanel);
    // The button group is exclusive, so exactly one ordering button can be checked at a time. It
    // is parented to the window so it lives as long as the window does.
    auto* order = new QButtonGroup(this);
    order->addButton(R_ID);
    order->addButton(R_updated);
    order->addButton(R_document_size);
    documents->addWidget(Button4);
    documents->addSpacing(12);
    documents->addWidget(Label3);
    documents->addWidget(R_ID);
    documents->addWidget(R_updated);
    documents->addWidget(R_document_size);
    documents->addSpacing(12);
    documents->addWidget(cDESC);
    documents->addStretch(1);
    grid->addLayout(documents, 7, 0, 1, 2);
    right->addWidget(ControlPanel);

    L1 = StatusLine(kIdleStatusLine, ClientPanel);
    right->addWidget(L1);

    auto* logRow = new QHBoxLayout();
    Label4 = new QLabel(QStringLiteral("Loggfil:"), ClientPanel);
    Label4->setObjectName(QStringLiteral("Label4"));
    LogFileButton = FormButton(QStringLiteral("Vis loggfil"), QStringLiteral("LogFileButton"), ClientPanel);
    logRow->addWidget(Label4);
    logRow->addWidget(LogFileButton);
    logRow->addStretch(1);
    right->addLayout(logRow);

    LogMemo = new QPlainTextEdit(ClientPanel);
    LogMemo->setObjectName(QStringLiteral("LogMemo"));
    LogMemo->setReadOnly(true);
    LogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    LogMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Two button heights; FormShow counts the same 2 × button height for the memo when it works
    // out the window height.
    LogMemo->setMinimumHeight(2 * kFormButtonHeight);
    right->addWidget(LogMemo, 1);
    client->addLayout(right, 1);

    // updating_ is passed by reference, so the list's itemChanged handler reads its current value
    // while ShowChanges runs.
    ConnectTableList(this, tableList, session_, updating_);
    connect(BackupDatabase, &QPushButton::clicked, this, [this] { session_.BackupDatabaseClick(); });
    connect(BackupAll, &QPushButton::clicked, this, [this] { session_.BackupAllClick(); });
    connect(Button4, &QPushButton::clicked, this, [this] { session_.Button4Click(); });
    connect(BackupFolderLabel, &ImageButton::clicked, this, [this] { session_.BackupFolderLabelClick(); });
    connect(Label2, &ImageButton::clicked, this, [this] { session_.Label2Click(); });
    connect(LogFileButton, &QPushButton::clicked, this, [this] { session_.LogFileButtonClick(); });
    // activated fires only on a user's choice, not on the setCurrentIndex in ShowDatabaseChoice,
    // so showing the session's database does not feed back into it.
    connect(eDatabase, &QComboBox::activated, this, [this](int index) { session_.eDatabaseCloseUp(index); });
    // textEdited does not fire for setText, so ShowChanges copying the folders into the edits does
    // not send them back.
    connect(eBackup, &QLineEdit::textEdited, this, [this](const QString& text) { session_.SetBackupFolder(text); });
    connect(idBackup, &QLineEdit::textEdited, this, [this](const QString& text) { session_.SetDocumentFolder(text); });
    // toggled fires for the button that turns off as well as the one that turns on; only the one
    // turned on reports its order.
    connect(R_ID, &QRadioButton::toggled, this, [this](bool on) {
        if (on) session_.SetDocumentOrder(DocumentOrder::kId);
    });
    connect(R_updated, &QRadioButton::toggled, this, [this](bool on) {
        if (on) session_.SetDocumentOrder(DocumentOrder::kUpdated);
    });
    connect(R_document_size, &QRadioButton::toggled, this, [this](bool on) {
        if (on) session_.SetDocumentOrder(DocumentOrder::kDocumentSize);
    });
    connect(cDESC, &QCheckBox::toggled, this, [this](bool on) { session_.SetDescending(on); });
}

// Reads the display record once and updates only the groups whose bits are set in `changes`.
void TSQLBackupForm::ShowChanges(unsigned changes) {
    const BackupDisplay& d = session_.Display();
    // Raised so the itemChanged signals caused by ShowCheckList are not handed back to the session
    // as ticks.
    updating_ = true;
    ShowTableChoice(d, changes, BackupTables, eDatabase, AdmPanel);
    if (changes & kFoldersChanged) {
        eBackup->setText(d.backupFolder);
        idBackup->setText(d.documentFolder);
    }
    if (changes & kButtonsChanged) {
        BackupDatabase->setText(d.backupCaption);
        Button4->setText(d.documentCaption);
        LogFileButton->setEnabled(d.logFileButtonEnabled);
        // In the exclusive group, checking the matching button unchecks the others. Example: when
        // the order is kUpdated, R_updated is checked and R_ID drops out.
        R_ID->setChecked(d.order == DocumentOrder::kId);
        R_updated->setChecked(d.order == DocumentOrder::kUpdated);
        R_document_size->setChecked(d.order == DocumentOrder::kDocumentSize);
        cDESC->setChecked(d.descending);
    }
    if (changes & kBarChanged) ShowProgress(Bar, d);
    if (changes & kStatusChanged) {
        L1->setText(d.statusLine);
        // repaint paints at once rather than waiting for the event loop, so the status shows even
        // while a long step keeps the loop busy.
        L1->repaint();
    }
    if (changes & kHeaderChanged) HeaderLabel->setText(d.headerText);
    if (changes & kLogChanged) {
        // A full reload from the session's lines, replacing whatever the line listener had
        // appended.
        LogMemo->clear();
        for (const QString& line : session_.Log().Lines()) LogMemo->appendPlainText(line);
    }
    updating_ = false;
}

void TSQLBackupForm::FormShow() {
    TDialogSizeableForm::FormShow();
    // The height of the upper controls, the status line, the log file row and twice a button (for
    // the run log), below the header; the width four times the table list's.
    // The upper controls keep their height; the administrator panel's room is kept free.
    const bool adminPanelShown = AdmPanel->isVisibleTo(this);
    // The administrator panel is shown for a moment so the control panel's size hint includes its
    // row. That height is then fixed as the minimum, so hiding the panel later leaves its room
    // free and the controls below do not move. Its earlier visibility is then restored.
    AdmPanel->setVisible(true);
    ControlPanel->setMinimumHeight(ControlPanel->sizeHint().height());
    AdmPanel->setVisible(adminPanelShown);
    const QMargins margins = ClientPanel->layout()->contentsMargins();
    // The right column has four items (controls, status line, log row, memo), hence 3 ×
    // kFormRowSpacing = 18 between them. The memo is counted as two button heights, and the
    // header, bottom panel, progress bar and client margins are added.
    const int height = Headerpanel->height() + margins.top() + margins.bottom() + ControlPanel->minimumHeight() +
                       L1->sizeHint().height() + std::max(Label4->sizeHint().height(), LogFileButton->sizeHint().height()) +
                       2 * BackupAll->sizeHint().height() + 3 * kFormRowSpacing + BottomPanel->sizeHint().height() +
                       Bar->sizeHint().height();
    // The width is four table panels (4 × 260 = 1040 at the default), plus the frame border on
    // both sides.
    resize(4 * TablePanel->width(), height + 2 * Border());
    CenterWindow();
    try {
        if (!session_.Show()) return;  // the program ends
    } catch (...) {
        // In interactive mode the exception goes on up.
        if (!BackupSession::AutomaticMode()) throw;
        // Unattended, an error before the backup starts ends the run with its reason.
        CurrentReporter().ReportError(CurrentExceptionText());
        RequestProgramExit(1);
    }
}

void TSQLBackupForm::FormActivate() {
    TDialogSizeableForm::FormActivate();
    // This runs on every activation. It goes ahead only the first time, only with "auto" as the
    // first argument, and not once an exit has already been requested (for example by FormShow's
    // error path).
    if (automaticRunDone_ || ProgramArguments().value(0) != QLatin1String("auto") || ProgramExitRequested()) return;
    // Set before the run, so an activation while the run is in progress does not start a second
    // one.
    automaticRunDone_ = true;
    RequestProgramExit(session_.AutomaticRun());
}

void TSQLBackupForm::FormClose() {
    // The base class is closed first; the session then gets its own Close.
    TDialogSizeableForm::FormClose();
    session_.Close();
}

void TSQLBackupForm::WhiteMenuImageClick() {
    // The order must match MenuEntry, because each entry's id is its index.
    static const QString kEntries[kMenuEntryCount] = {QStringLiteral("Sikkerhetskopier"),
                                                      QStringLiteral("Sikkerhetskopier alle databaser"),
                                                      QStringLiteral("Lagre dokument til filer"),
                                                      QStringLiteral("Gjenopprett"),
                                                      QStringLiteral("Historikk"),
                                                      QStringLiteral("Oppsett"),
                                                      QStringLiteral("Programinformasjon"),
                                                      QStringLiteral("Avslutt")};
    InitDynMenu(DM, this, 0, 0, 0);
    // Each entry gets its own index as its value, so the result of ShowDynMenu maps straight onto
    // MenuEntry; the menu is rebuilt on every click.
    for (int i = 0; i < kMenuEntryCount; ++i) AddDynMenuItem(DM, i, kEntries[i], QPixmap(), i);
    MenuChoice(ShowDynMenu(DM));
}

// Any value that is not a MenuEntry falls to the default and does nothing.
void TSQLBackupForm::MenuChoice(int index) {
    switch (index) {
    case kMenuBackup:
        session_.BackupDatabaseClick();
        break;
    case kMenuBackupAll:
        session_.BackupAllClick();
        break;
    case kMenuDocuments:
        session_.Button4Click();
        break;
    case kMenuRestore:
        // A test's opener, when one is set, replaces the real restore window.
        if (RestoreOpener())
            RestoreOpener()(this);
        else
            OpenRestoreWindow(this);
        break;
    case kMenuHistory:
        // The nights of the database the window shows, beside its script folder.
        OpenHistoryWindow(this, session_.Display().backupFolder, BackupSession::CurrentDatabaseName());
        break;
    case kMenuSettings:
        SetupImageClick();
        break;
    case kMenuProgramInfo:
        ShowSystemInfo(this);
        break;
    case kMenuQuit:
        // A run in progress stops after its current table and still saves its run log.
        session_.Quit();
        // close() goes through FormClose, which also calls session_.Close().
        close();
        break;
    default:
        break;
    }
}

// The settings come either from an opener that was handed in or from the real settings window.
void TSQLBackupForm::SetupImageClick() {
    if (SettingsOpener())
        SettingsOpener()(this);
    else
        ShowBackupConfig(this);
}

}  // namespace dumpvakt
