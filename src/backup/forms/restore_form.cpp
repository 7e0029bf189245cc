/*
 * Lays out the restore window's controls and connects each click and user edit to the
 * RestoreSession. The session reports changes as a bit mask, which ShowChanges uses to copy only
 * the changed display values into the controls. The updating_ flag is raised while those values
 * are written, so the check box handlers do not echo them back to the session. FormShow,
 * FormActivate and FormClose pass the window's life steps on to the session, and the session's
 * answers can close the window through a queued call.
 */
#include "backup/forms/restore_form.h"

#include "backup/forms/folder_picker.h"
#include "backup/forms/form_controls.h"
#include "database/program_exit.h"
#include "environment/program_state.h"
#include "ui/image_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace dumpvakt {

namespace {

const QString kCaption = QStringLiteral("Gjenopprett");

}  // namespace

TSQLRestoreForm::TSQLRestoreForm(QWidget* parent)
    : TDialogSizeableForm(QStringLiteral("SQLRestoreForm"), QSize(3 * kTablePanelWidth + 120, 600), parent) {
    setWindowTitle(kCaption);
    HeaderLabel->setText(kCaption);
    BuildControls();
    // The listener is set after BuildControls, because ShowChanges writes into the controls it
    // builds.
    session_.SetChangeListener([this](unsigned changes) { ShowChanges(changes); });
    session_.SetFolderPicker([this](const QString& start) { return ChooseFolder(start, this); });
    // All bits set, so every control is filled from the session's display once before the window
    // is shown.
    ShowChanges(~0u);
}

TSQLRestoreForm::~TSQLRestoreForm() = default;

void TSQLRestoreForm::BuildControls() {
    SetupImage->hide();  // this window has no settings of its own
    auto* client = ClientRow(ClientPanel);
    const TableListBlock tableList = BuildTableListBlock(QStringLiteral("RestoreTables"), ClientPanel);
    TablePanel = tableList.panel;
    RestoreTables = tableList.list;
    CheckAlButton = tableList.checkAll;
    Button2 = tableList.blobs;
    Button3 = tableList.invert;
    client->addWidget(TablePanel);

    const ControlBlock controls =
        BuildControlBlock(kFirstRestoreCaption, QStringLiteral("RestoreDatabase"), ClientPanel);
    QVBoxLayout* right = controls.column;
    QGridLayout* grid = controls.grid;
    ControlPanel = controls.panel;
    Label1 = controls.databaseLabel;
    eDatabase = controls.database;
    RestoreDatabase = controls.start;

    RestoreFolderLabel =
        LinkLabel(QStringLiteral("Mappe med backup-filter:"), QStringLiteral("RestoreFolderLabel"), ControlPanel);
    eRestore = NamedEdit(QStringLiteral("eRestore"), ControlPanel);
    grid->addWidget(RestoreFolderLabel, 2, 0, 1, 2);
    grid->addWidget(eRestore, 3, 0, 1, 2);

    Label2 = LinkLabel(QStringLiteral("Mappe med dokument frå document_blob*:"), QStringLiteral("Label2"), ControlPanel);
    idRestore = NamedEdit(QStringLiteral("idRestore"), ControlPanel);
    grid->addWidget(Label2, 4, 0, 1, 2);
    grid->addWidget(idRestore, 5, 0, 1, 2);

    bContinue = NamedCheckBox(QStringLiteral("Hent dokument etter backup er er ferdig"), QStringLiteral("bContinue"),
                              ControlPanel);
    grid->addWidget(bContinue, 6, 0, 1, 2);
    Button4 = FormButton(QStringLiteral("Start innhenting av dokument"), QStringLiteral("Button4"), ControlPanel);
    // The document import has nothing to bring in: the button is there, but cannot be pressed.
    Button4->setEnabled(false);
    grid->addWidget(Button4, 7, 1);
    right->addWidget(ControlPanel);

    AdmPanel = new QWidget(ClientPanel);
    AdmPanel->setObjectName(QStringLiteral("AdmPanel"));
    auto* adm = new QGridLayout(AdmPanel);
    adm->setContentsMargins(0, 8, 0, 0);
    adm->setColumnStretch(1, 1);
    StartFolderLabel = LinkLabel(QStringLiteral("Startmappe:"), QStringLiteral("StartFolderLabel"), AdmPanel);
    StartFolder = NamedEdit(QStringLiteral("StartFolder"), AdmPanel);
    RestoreAll = FormButton(QStringLiteral("Hent inn alle databasane"), QStringLiteral("RestoreAll"), AdmPanel);
    NoBlobs = NamedCheckBox(QStringLiteral("Ikkje ta inn _blob-tabellar"), QStringLiteral("NoBlobs"), AdmPanel);
    adm->addWidget(StartFolderLabel, 0, 0);
    adm->addWidget(StartFolder, 0, 1);
    adm->addWidget(RestoreAll, 1, 1);
    adm->addWidget(NoBlobs, 2, 1);
    // The start folder's field lines up with the database choice above it.
    const int labelWidth = std::max(Label1->sizeHint().width(), StartFolderLabel->sizeHint().width());
    grid->setColumnMinimumWidth(0, labelWidth);
    adm->setColumnMinimumWidth(0, labelWidth);
    adm->setHorizontalSpacing(grid->horizontalSpacing());
    right->addWidget(AdmPanel);

    L1 = StatusLine(QStringLiteral("..."), ClientPanel);
    right->addWidget(L1);
    right->addStretch(1);
    client->addLayout(right, 1);

    // The table list shares updating_, so its own handlers also ignore changes made while
    // ShowChanges runs.
    ConnectTableList(this, tableList, session_, updating_);
    connect(RestoreDatabase, &QPushButton::clicked, this, [this] { session_.RestoreDatabaseClick(); });
    connect(RestoreAll, &QPushButton::clicked, this, [this] { session_.RestoreAllClick(); });
    connect(Button4, &QPushButton::clicked, this, [this] { session_.Button4Click(); });
    connect(RestoreFolderLabel, &ImageButton::clicked, this, [this] { session_.RestoreFolderLabelClick(); });
    connect(Label2, &ImageButton::clicked, this, [this] { session_.Label2Click(); });
    connect(StartFolderLabel, &ImageButton::clicked, this, [this] { session_.StartFolderLabelClick(); });
    connect(eDatabase, &QComboBox::activated, this, [this](int index) { session_.eDatabaseCloseUp(index); });
    // textEdited fires only on user edits, never on the setText calls in ShowChanges, so the
    // folder fields need no updating_ guard.
    connect(eRestore, &QLineEdit::textEdited, this, [this](const QString& text) { session_.SetRestoreFolder(text); });
    connect(idRestore, &QLineEdit::textEdited, this, [this](const QString& text) { session_.SetDocumentFolder(text); });
    connect(StartFolder, &QLineEdit::textEdited, this, [this](const QString& text) { session_.SetStartFolder(text); });
    // toggled also fires on setChecked, hence the updating_ guard on both check boxes.
    connect(NoBlobs, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_) session_.SetNoBlobs(on);
    });
    connect(bContinue, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_) session_.SetContinueWithDocuments(on);
    });
}

void TSQLRestoreForm::ShowChanges(unsigned changes) {
    const RestoreDisplay& d = session_.Display();
    updating_ = true;
    ShowTableChoice(d, changes, RestoreTables, eDatabase, AdmPanel);
    if (changes & kRestoreFoldersChanged) {
        eRestore->setText(d.restoreFolder);
        idRestore->setText(d.documentFolder);
        StartFolder->setText(d.startFolder);
    }
    if (changes & kRestoreChoicesChanged) {
        NoBlobs->setChecked(d.noBlobs);
        bContinue->setChecked(d.continueWithDocuments);
    }
    if (changes & kRestoreButtonChanged) RestoreDatabase->setText(d.restoreCaption);
    if (changes & kRestoreBarChanged) ShowProgress(Bar, d);
    // An empty header text leaves the current header in place.
    if (changes & kRestoreHeaderChanged && !d.headerText.isEmpty()) HeaderLabel->setText(d.headerText);
    updating_ = false;
}

void TSQLRestoreForm::FormShow() {
    TDialogSizeableForm::FormShow();
    // When the logon fails or a check refuses the person the program ends; the window goes too.
    if (!session_.Show()) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TSQLRestoreForm::FormActivate() {
    TDialogSizeableForm::FormActivate();
    // FormActivate runs each time the window is activated; the flag lets the session's Activate
    // run only once, and not at all once the program is ending.
    if (automaticRunDone_ || ProgramExitRequested()) return;
    automaticRunDone_ = true;
    // A true result from Activate closes the window through the same queued close.
    if (session_.Activate()) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TSQLRestoreForm::FormClose() {
    TDialogSizeableForm::FormClose();
    session_.Close();
}

void OpenRestoreWindow(QWidget* owner) {
    auto window = std::make_unique<TSQLRestoreForm>(owner);
    window->exec();
}

void OpenRestoreWindowOn(QWidget* owner, const QString& folder) {
    auto window = std::make_unique<TSQLRestoreForm>(owner);
    // The folder is set before exec, so the session has it before the window is shown.
    window->Session().SetGenerationFolder(folder);
    window->exec();
}

}  // namespace dumpvakt
