/*
 * Builds the backup settings dialog in code: a column with the start-folder field, three check
 * boxes and the nightly settings group. It moves values between those widgets and the stored
 * backup settings. FormShow loads the stored values each time the dialog appears. FormClose writes
 * every field back, has the nightly group store its own settings and then saves the settings file.
 * ShowBackupConfig runs the dialog modally on the stack.
 */
#include "backup/forms/backup_config_form.h"

#include "backup/backup_settings.h"
#include "backup/forms/nightly_settings_group.h"
#include "environment/settings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace dumpvakt {

namespace {
const QSize kSize(1000, 720);
}  // namespace

TSQLBackupConfigForm::TSQLBackupConfigForm(QWidget* parent)
    : TDialogForm(QStringLiteral("SQLBackupConfigForm"), kSize, parent) {
    // Fixed size: the user cannot resize the dialog.
    setFixedSize(kSize);
    auto* layout = new QVBoxLayout(ClientPanel);
    layout->setContentsMargins(30, 16, 30, 20);
    layout->setSpacing(8);
    StartFolderLabel = new QLabel(ClientPanel);
    StartFolderLabel->setObjectName(QStringLiteral("StartFolderLabel"));
    StartFolder = new QLineEdit(ClientPanel);
    StartFolder->setObjectName(QStringLiteral("StartFolder"));
    StartFolder->setMinimumHeight(30);
    StartFolderLabel->setBuddy(StartFolder);
    layout->addWidget(StartFolderLabel);
    layout->addWidget(StartFolder);
    layout->addSpacing(8);
    // Each check box gets its object name and its place in the column in creation order, so the
    // order of the calls below is the order on screen.
    auto newCheckBox = [this, layout](const char* name) {
        auto* box = new QCheckBox(ClientPanel);
        box->setObjectName(QLatin1String(name));
        layout->addWidget(box);
        return box;
    };
    AutoCreateFolders = newCheckBox("AutoCreateFolders");
    NoBlobs = newCheckBox("NoBlobs");
    bContinue = newCheckBox("bContinue");
    layout->addSpacing(10);
    NightlyGroup = new NightlySettingsGroup(ClientPanel);
    layout->addWidget(NightlyGroup);
    layout->addStretch(1);
    SetCaptions();
}

void TSQLBackupConfigForm::SetCaptions() {
    HeaderLabel->setText(QStringLiteral("Oppsett av SQL Sikkerhetskopiering"));
    StartFolderLabel->setText(QStringLiteral("Startmappe til sikkerheitskopiar:"));
    AutoCreateFolders->setText(QStringLiteral("Lag mapper til sikkerheitskopiering automatisk"));
    NoBlobs->setText(QStringLiteral("Ikkje vel _blob-tabellar automatisk"));
    bContinue->setText(QStringLiteral("Start lagring av dokument etter backup av tabellar er er ferdig"));
}

void TSQLBackupConfigForm::FormShow() {
    TDialogForm::FormShow();
    // Captions are set again on every show, after the base form's own show handling.
    SetCaptions();
    const BackupSettings settings = ReadBackupSettings();
    AutoCreateFolders->setChecked(settings.AutoCreateFolders);
    NoBlobs->setChecked(settings.NoBlobs);
    bContinue->setChecked(settings.ContinueWithBlobs);
    StartFolder->setText(settings.StartFolder);
    NightlyGroup->ShowSettings();
}

void TSQLBackupConfigForm::FormClose() {
    TDialogForm::FormClose();
    BackupSettings settings;
    settings.StartFolder = StartFolder->text();
    settings.AutoCreateFolders = AutoCreateFolders->isChecked();
    settings.NoBlobs = NoBlobs->isChecked();
    settings.ContinueWithBlobs = bContinue->isChecked();
    WriteBackupSettings(settings);
    NightlyGroup->StoreSettings();
    // Saving comes last, after both the backup values and the nightly group's values have been
    // written.
    UseStandardSection();
    SaveSettings();
}

// The form lives on the stack, so it is destroyed when exec returns.
void ShowBackupConfig(QWidget* parent) {
    TSQLBackupConfigForm form(parent);
    form.exec();
}

}  // namespace dumpvakt
