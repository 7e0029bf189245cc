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

constexpr int kTablePanelWidth = 260;
const QString kCaption = QStringLiteral("Gjenopprett");

QCheckBox* CheckBox(const QString& text, const QString& name, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

QLineEdit* Edit(const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

}  // namespace

TSQLRestoreForm::TSQLRestoreForm(QWidget* parent)
    : TDialogSizeableForm(QStringLiteral("SQLRestoreForm"), QSize(3 * kTablePanelWidth + 120, 600), parent) {
    setWindowTitle(kCaption);
    HeaderLabel->setText(kCaption);
    BuildControls();
    session_.SetChangeListener([this](unsigned changes) { ShowChanges(changes); });
    session_.SetFolderPicker([this](const QString& start) { return ChooseFolder(start, this); });
    ShowChanges(~0u);
}

TSQLRestoreForm::~TSQLRestoreForm() = default;

void TSQLRestoreForm::BuildControls() {
    SetupImage->hide();  // this window has no settings of its own
    auto* client = new QHBoxLayout(ClientPanel);
    client->setContentsMargins(8, 8, 8, 8);
    client->setSpacing(10);

    TablePanel = new QWidget(ClientPanel);
    TablePanel->setObjectName(QStringLiteral("TablePanel"));
    TablePanel->setFixedWidth(kTablePanelWidth);
    auto* tables = new QVBoxLayout(TablePanel);
    tables->setContentsMargins(0, 0, 0, 0);
    RestoreTables = new QListWidget(TablePanel);
    RestoreTables->setObjectName(QStringLiteral("RestoreTables"));
    tables->addWidget(RestoreTables, 1);
    auto* listButtons = new QHBoxLayout();
    CheckAlButton = FormButton(QStringLiteral("Alle"), QStringLiteral("CheckAlButton"), TablePanel);
    Button2 = FormButton(QStringLiteral("*blob*"), QStringLiteral("Button2"), TablePanel);
    Button3 = FormButton(QStringLiteral("Invers"), QStringLiteral("Button3"), TablePanel);
    listButtons->addWidget(CheckAlButton);
    listButtons->addWidget(Button2);
    listButtons->addWidget(Button3);
    tables->addLayout(listButtons);
    client->addWidget(TablePanel);

    auto* right = new QVBoxLayout();
    right->setSpacing(6);
    ControlPanel = new QWidget(ClientPanel);
    ControlPanel->setObjectName(QStringLiteral("ControlPanel"));
    auto* grid = new QGridLayout(ControlPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(1, 1);

    Label1 = new QLabel(QStringLiteral("Database:"), ControlPanel);
    Label1->setObjectName(QStringLiteral("Label1"));
    eDatabase = new QComboBox(ControlPanel);
    eDatabase->setObjectName(QStringLiteral("eDatabase"));
    RestoreDatabase = FormButton(kFirstRestoreCaption, QStringLiteral("RestoreDatabase"), ControlPanel);
    eDatabase->setMinimumHeight(RestoreDatabase->minimumHeight());
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(eDatabase, 0, 1);
    grid->addWidget(RestoreDatabase, 1, 1);

    RestoreFolderLabel =
        LinkLabel(QStringLiteral("Mappe med backup-filter:"), QStringLiteral("RestoreFolderLabel"), ControlPanel);
    eRestore = Edit(QStringLiteral("eRestore"), ControlPanel);
    grid->addWidget(RestoreFolderLabel, 2, 0, 1, 2);
    grid->addWidget(eRestore, 3, 0, 1, 2);

    Label2 = LinkLabel(QStringLiteral("Mappe med dokument frå document_blob*:"), QStringLiteral("Label2"), ControlPanel);
    idRestore = Edit(QStringLiteral("idRestore"), ControlPanel);
    grid->addWidget(Label2, 4, 0, 1, 2);
    grid->addWidget(idRestore, 5, 0, 1, 2);

    bContinue = CheckBox(QStringLiteral("Hent dokument etter backup er er ferdig"), QStringLiteral("bContinue"), ControlPanel);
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
    StartFolder = Edit(QStringLiteral("StartFolder"), AdmPanel);
    RestoreAll = FormButton(QStringLiteral("Hent inn alle databasane"), QStringLiteral("RestoreAll"), AdmPanel);
    NoBlobs = CheckBox(QStringLiteral("Ikkje ta inn _blob-tabellar"), QStringLiteral("NoBlobs"), AdmPanel);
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

    L1 = new QLabel(QStringLiteral("..."), ClientPanel);
    L1->setObjectName(QStringLiteral("L1"));
    L1->setAlignment(Qt::AlignCenter);
    right->addWidget(L1);
    right->addStretch(1);
    client->addLayout(right, 1);

    connect(CheckAlButton, &QPushButton::clicked, this, [this] { session_.CheckAlButtonClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { session_.Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { session_.Button3Click(); });
    connect(RestoreDatabase, &QPushButton::clicked, this, [this] { session_.RestoreDatabaseClick(); });
    connect(RestoreAll, &QPushButton::clicked, this, [this] { session_.RestoreAllClick(); });
    connect(Button4, &QPushButton::clicked, this, [this] { session_.Button4Click(); });
    connect(RestoreFolderLabel, &ImageButton::clicked, this, [this] { session_.RestoreFolderLabelClick(); });
    connect(Label2, &ImageButton::clicked, this, [this] { session_.Label2Click(); });
    connect(StartFolderLabel, &ImageButton::clicked, this, [this] { session_.StartFolderLabelClick(); });
    connect(eDatabase, &QComboBox::activated, this, [this](int index) { session_.eDatabaseCloseUp(index); });
    connect(eRestore, &QLineEdit::textEdited, this, [this](const QString& text) { session_.SetRestoreFolder(text); });
    connect(idRestore, &QLineEdit::textEdited, this, [this](const QString& text) { session_.SetDocumentFolder(text); });
    connect(StartFolder, &QLineEdit::textEdited, this, [this](const QString& text) { session_.SetStartFolder(text); });
    connect(NoBlobs, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_) session_.SetNoBlobs(on);
    });
    connect(bContinue, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_) session_.SetContinueWithDocuments(on);
    });
    connect(RestoreTables, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!updating_) session_.SetTicked(RestoreTables->row(item), item->checkState() == Qt::Checked);
    });
}

void TSQLRestoreForm::ShowChanges(unsigned changes) {
    const RestoreDisplay& d = session_.Display();
    updating_ = true;
    if (changes & kRestoreTablesChanged) ShowCheckList(RestoreTables, d.tables, d.ticks);
    if (changes & kRestoreSelectionChanged) RestoreTables->setCurrentRow(d.selectedTable);
    if (changes & kRestoreDatabasesChanged) {
        ShowDatabaseChoice(eDatabase, d.databases, d.databaseText);
        AdmPanel->setVisible(d.adminPanelVisible);
    }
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
    if (changes & kRestoreBarChanged) {
        Bar->setMaximum(std::max(d.barMaximum, 0));
        Bar->setValue(std::min(d.barPosition, std::max(d.barMaximum, 0)));
        Bar->setVisible(d.barVisible);
    }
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
    if (automaticRunDone_ || ProgramExitRequested()) return;
    automaticRunDone_ = true;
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

}  // namespace dumpvakt
