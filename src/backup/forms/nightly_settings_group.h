// The backup settings window's group for the unattended ("auto") run: every key that run reads,
// each with a control that fits it: the numbers ("SQL_KeepGenerations", "SQL_Jobs",
// "SQL_ShrinkWarnPercent") in fields with their limits beside them, the switches
// ("SQL_CompressFiles", "SQL_BackupTriggers", "SQL_BackupRoutines", "SQL_AutoAllDatabases",
// "SQL_ReportOnSuccess") as check boxes, the report's recipients ("SQL_ReportTo") in an address
// field, and "Send prøve-e-post", which sends a report mail now and shows what came of it in one
// message.
//
// Each control shows its key as the run reads it (the shared rules of backup_settings.h,
// backup_run_settings.h and run_report_mail.h). A stored or typed text the run cannot use is
// shown as it stands, with a red note beside it that says how the run reads it; a control that
// was not changed writes its stored text back exactly (shown_setting.h).
#pragma once

#include "backup/shown_setting.h"
#include "environment/switch_setting.h"

#include <QGroupBox>

#include <vector>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dumpvakt {

class NightlySettingsGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit NightlySettingsGroup(QWidget* parent);

    // Reads the keys into the controls (the window's show step).
    void ShowSettings();
    // Writes every key (the window's close step).
    void StoreSettings() const;

    QLabel* KeepGenerationsLabel = nullptr;
    QLineEdit* KeepGenerations = nullptr;
    QLabel* KeepGenerationsNote = nullptr;
    QLabel* JobsLabel = nullptr;
    QLineEdit* Jobs = nullptr;
    QLabel* JobsNote = nullptr;
    QLabel* ShrinkWarnPercentLabel = nullptr;
    QLineEdit* ShrinkWarnPercent = nullptr;
    QLabel* ShrinkWarnPercentNote = nullptr;
    QCheckBox* CompressFiles = nullptr;
    QLabel* CompressFilesNote = nullptr;
    QCheckBox* BackupTriggers = nullptr;
    QLabel* BackupTriggersNote = nullptr;
    QCheckBox* BackupRoutines = nullptr;
    QLabel* BackupRoutinesNote = nullptr;
    QCheckBox* AutoAllDatabases = nullptr;
    QLabel* AutoAllDatabasesNote = nullptr;
    QLabel* ReportToLabel = nullptr;
    QLineEdit* ReportTo = nullptr;
    QLabel* ReportToNote = nullptr;
    QCheckBox* ReportOnSuccess = nullptr;
    QLabel* ReportOnSuccessNote = nullptr;
    QPushButton* SendTestMail = nullptr;

private:
    struct NumberControl {
        NumberSettingRule rule;
        QLineEdit* field;
        QLabel* note;
        QString hint;  // the limits, shown while the text can be used
        ShownSetting shown;
    };
    struct SwitchControl {
        SwitchSettingRule rule;
        QCheckBox* box;
        QLabel* note;
        ShownSetting shown;
        bool shownAtFirst = false;
    };

    void AddNumber(QGridLayout* grid, const NumberSettingRule& rule, const QString& caption, const QString& hint,
                   QLabel*& label, QLineEdit*& field, QLabel*& note);
    void AddSwitch(QGridLayout* grid, const SwitchSettingRule& rule, const QString& caption, QCheckBox*& box,
                   QLabel*& note);
    void ShowNumberNote(const NumberControl& control) const;
    void ShowSwitchNote(const SwitchControl& control) const;
    void ShowReportToNote() const;
    void SendTestMailClick();

    std::vector<NumberControl> numbers_;
    std::vector<SwitchControl> switches_;
    ShownSetting reportTo_;
};

}  // namespace dumpvakt
