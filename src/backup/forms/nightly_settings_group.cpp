/*
 * Builds the settings group for the unattended run from generic rows: each number setting gets a
 * caption, a field and a note, and each switch gets a check box and a note. AddNumber and
 * AddSwitch record each control with its rule in the numbers_ and switches_ lists. ShowSettings
 * fills the controls from the stored keys and keeps a ShownSetting for each one, and StoreSettings
 * hands the current texts back through those ShownSettings. Notes are redrawn on every edit, with
 * a red problem taking the place of the grey hint. ShowSettings must run before StoreSettings,
 * since the ShownSettings it records are what get stored.
 */
#include "backup/forms/nightly_settings_group.h"

#include "backup/backup_run_settings.h"
#include "backup/backup_settings.h"
#include "backup/run_report_mail.h"
#include "backup/trial_report_mail.h"
#include "environment/reporter.h"
#include "ui/frame_style.h"

#include <QCheckBox>
#include <QColor>
#include <QPalette>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace dumpvakt {

namespace {

// A fixed width keeps every number field the same size whatever it holds.
constexpr int kNumberFieldWidth = 90;
constexpr int kFieldHeight = 30;
// Notes are set smaller than the captions and take up to two lines; each row keeps that height,
// so the window never moves its controls when a note comes or goes.
constexpr int kNotePixels = 13;
// Room for two note lines; NoteLabel turns it into a minimum height.
constexpr int kNoteLines = 2;

QLabel* NoteLabel(const QString& name, QWidget* parent) {
    auto* note = new QLabel(parent);
    note->setObjectName(name);
    note->setFont(FrameFontPixels(kNotePixels));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Two line spacings plus a two-pixel margin, measured with the note's own smaller font.
    note->setMinimumHeight(note->fontMetrics().lineSpacing() * kNoteLines + 2);
    return note;
}

// A problem in red, a hint in grey.
void SetNote(QLabel* note, const QString& problem, const QString& hint) {
    // An empty problem shows the hint instead; if both are empty the note is left blank but keeps
    // its height.
    note->setText(problem.isEmpty() ? hint : problem);
    QPalette palette = note->palette();
    palette.setColor(QPalette::WindowText, problem.isEmpty() ? QColor(0x50, 0x50, 0x50) : QColor(0xb0, 0x00, 0x00));
    note->setPalette(palette);
}

// Switches are stored as the texts "1" and "0".
QString OnOff(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

NightlySettingsGroup::NightlySettingsGroup(QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("NightlyGroup"));
    setTitle(QStringLiteral("Nattleg køyring (dumpvakt auto)"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    // Column 2 holds the notes and takes the spare width, so long notes wrap there instead of
    // pushing the fields apart.
    grid->setColumnStretch(2, 1);

    AddNumber(grid, KeepGenerationsRule(), QStringLiteral("Generasjonar i Historikk:"),
              QStringLiteral("0 eller fleire; 0: ingen historikk"), KeepGenerationsLabel, KeepGenerations,
              KeepGenerationsNote);
    AddNumber(grid, JobsRule(MaxBackupJobs()), QStringLiteral("Samtidige tilkoplingar:"),
              QStringLiteral("1 til %1").arg(MaxBackupJobs()), JobsLabel, Jobs, JobsNote);
    AddNumber(grid, ShrinkWarnPercentRule(), QStringLiteral("Åtvar når ei fil krympar under (%):"),
              QStringLiteral("0 til 100 % av storleiken i den førre gode generasjonen; 0: inga åtvaring"),
              ShrinkWarnPercentLabel, ShrinkWarnPercent, ShrinkWarnPercentNote);
    AddSwitch(grid, kCompressFilesRule, QStringLiteral("Komprimer filene (.sql.zst)"), CompressFiles, CompressFilesNote);
    AddSwitch(grid, kBackupTriggersRule, QStringLiteral("Ta med triggarane"), BackupTriggers,
              BackupTriggersNote);
    AddSwitch(grid, kBackupRoutinesRule, QStringLiteral("Ta med rutinar og hendingar"),
              BackupRoutines, BackupRoutinesNote);
    AddSwitch(grid, kAutoAllDatabasesRule, QStringLiteral("Backup av alle databasane (administrator)"),
              AutoAllDatabases, AutoAllDatabasesNote);

    // Each Add call appends rows at grid->rowCount(), so the rows appear in the order they are
    // added.
    const int row = grid->rowCount();
    ReportToLabel = new QLabel(QStringLiteral("Send rapport til:"), this);
    ReportToLabel->setObjectName(QStringLiteral("ReportToLabel"));
    ReportTo = new QLineEdit(this);
    ReportTo->setObjectName(QStringLiteral("ReportTo"));
    ReportTo->setMinimumHeight(kFieldHeight);
    ReportTo->setPlaceholderText(QStringLiteral("adressene i AdministratorEmails"));
    ReportToLabel->setBuddy(ReportTo);
    ReportToNote = NoteLabel(QStringLiteral("ReportToNote"), this);
    grid->addWidget(ReportToLabel, row, 0);
    // The address field spans the field and note columns, so its note goes on the row below it
    // instead of beside it.
    grid->addWidget(ReportTo, row, 1, 1, 2);
    grid->addWidget(ReportToNote, row + 1, 1, 1, 2);
    connect(ReportTo, &QLineEdit::textChanged, this, [this] { ShowReportToNote(); });

    AddSwitch(grid, kReportOnSuccessRule, QStringLiteral("Send rapport også når køyringa gjekk bra"), ReportOnSuccess,
              ReportOnSuccessNote);
    SendTestMail = new QPushButton(QStringLiteral("Send prøve-e-post"), this);
    SendTestMail->setObjectName(QStringLiteral("SendTestMail"));
    SendTestMail->setMinimumHeight(kFieldHeight + 4);
    grid->addWidget(SendTestMail, grid->rowCount(), 0, Qt::AlignLeft);
    connect(SendTestMail, &QPushButton::clicked, this, [this] { SendTestMailClick(); });
}

void NightlySettingsGroup::AddNumber(QGridLayout* grid, const NumberSettingRule& rule, const QString& caption,
                                     const QString& hint, QLabel*& label, QLineEdit*& field, QLabel*& note) {
    const int row = grid->rowCount();
    label = new QLabel(caption, this);
    // mid(4) drops the first four characters of the key, so "SQL_Jobs" names the field "Jobs", its
    // label "JobsLabel" and its note "JobsNote".
    label->setObjectName(rule.key.mid(4) + QStringLiteral("Label"));
    field = new QLineEdit(this);
    field->setObjectName(rule.key.mid(4));
    field->setFixedWidth(kNumberFieldWidth);
    field->setMinimumHeight(kFieldHeight);
    label->setBuddy(field);
    note = NoteLabel(rule.key.mid(4) + QStringLiteral("Note"), this);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    grid->addWidget(note, row, 2);
    // The control's ShownSetting starts default-constructed; ShowSettings fills it.
    numbers_.push_back({rule, field, note, hint, {}});
    const std::size_t index = numbers_.size() - 1;
    // The lambda captures an index, not a reference, because later push_backs can reallocate
    // numbers_ and move its elements.
    connect(field, &QLineEdit::textChanged, this, [this, index] { ShowNumberNote(numbers_[index]); });
}

void NightlySettingsGroup::AddSwitch(QGridLayout* grid, const SwitchSettingRule& rule, const QString& caption,
                                     QCheckBox*& box, QLabel*& note) {
    const int row = grid->rowCount();
    box = new QCheckBox(caption, this);
    box->setObjectName(rule.key.mid(4));
    note = NoteLabel(rule.key.mid(4) + QStringLiteral("Note"), this);
    grid->addWidget(box, row, 0, 1, 2);
    grid->addWidget(note, row, 2);
    switches_.push_back({rule, box, note, {}});
    const std::size_t index = switches_.size() - 1;
    connect(box, &QCheckBox::toggled, this, [this, index] { ShowSwitchNote(switches_[index]); });
}

void NightlySettingsGroup::ShowSettings() {
    for (NumberControl& control : numbers_) {
        // A stored text the rule cannot use is still shown as it stands, and its note says how the
        // run reads it.
        const QString text = NumberFieldText(control.rule, StoredSettingText(control.rule.key));
        control.shown = ShownSetting(control.rule.key, text);
        control.field->setText(text);
        // Called directly as well, because setText emits no textChanged when the field already
        // holds that text.
        ShowNumberNote(control);
    }
    for (SwitchControl& control : switches_) {
        // shownAtFirst and shown are set before setChecked, because the toggled handler compares
        // against shownAtFirst and reads shown.
        control.shownAtFirst = SwitchSettingValue(control.rule, StoredSettingText(control.rule.key));
        control.shown = ShownSetting(control.rule.key, OnOff(control.shownAtFirst));
        control.box->setChecked(control.shownAtFirst);
        ShowSwitchNote(control);
    }
    // A missing address key shows as an empty field, whose placeholder names the administrator
    // addresses.
    const QString reportTo = StoredSettingText(kReportToKey).value_or(QString());
    reportTo_ = ShownSetting(kReportToKey, reportTo);
    ReportTo->setText(reportTo);
    ShowReportToNote();
}

void NightlySettingsGroup::StoreSettings() const {
    for (const NumberControl& control : numbers_) control.shown.Store(control.field->text());
    for (const SwitchControl& control : switches_) control.shown.Store(OnOff(control.box->isChecked()));
    reportTo_.Store(ReportTo->text());
}

void NightlySettingsGroup::ShowNumberNote(const NumberControl& control) const {
    SetNote(control.note, NumberSettingNote(control.rule, control.field->text()), control.hint);
}

void NightlySettingsGroup::ShowSwitchNote(const SwitchControl& control) const {
    // The stored text stays as long as the box shows what it showed at first.
    const bool keepsStoredText = control.box->isChecked() == control.shownAtFirst;
    SetNote(control.note, keepsStoredText ? SwitchSettingNote(control.shown.Stored()) : QString(), QString());
}

void NightlySettingsGroup::ShowReportToNote() const {
    SetNote(ReportToNote, AddressListNote(ReportTo->text()),
            QStringLiteral("Fleire adresser skil du med komma; tomt: adressene i AdministratorEmails"));
}

void NightlySettingsGroup::SendTestMailClick() {
    QString text;
    {
        BusyPointer busy;
        // Sends to the typed addresses, even if they have not been stored yet.
        text = SendTrialReportMail(ReportTo->text());
    }
    // The busy cursor's scope ended above, so the normal cursor is back while the message is
    // shown.
    CurrentReporter().ShowMessage(text, kTrialMailTitle);
}

}  // namespace dumpvakt
