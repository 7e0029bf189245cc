// TSQLHistoryForm: the history window of one database ("Historikk"), a sizeable frame over one
// BackupHistoryView. A table with a row per night kept in "Historikk/" and one for the script
// folder itself, newest first (when the run started, where its files are, its status, its files,
// their total size, the tables that failed, the tables that shrank or went missing, and whether
// its files verify); under it "Kontroller filene" (runs the check with the progress strip, and
// stops it while it runs) and "Gjenopprett frå denne generasjonen" (the restore window on the
// chosen row's folder), a status line, and the chart of the nights.
//
// The window only reads: it never writes a file of the history or of the script folder, and no
// setting but its own place and size. The files are checked only when asked, never when the
// window opens.
#pragma once

#include "backup/backup_history_view.h"
#include "ui/dialog_sizeable_form.h"

class QChartView;
class QLabel;
class QPushButton;
class QTableWidget;

namespace dumpvakt {

class TSQLHistoryForm : public TDialogSizeableForm {
    Q_OBJECT
public:
    // The history beside `scriptFolder` (the database's "Backup_SQL/") of `database`.
    TSQLHistoryForm(const QString& scriptFolder, const QString& database, QWidget* parent = nullptr);
    ~TSQLHistoryForm() override;

    const BackupHistoryView& View() const { return view_; }

    // The table's columns.
    enum Column { kRunColumn, kFolderColumn, kStatusColumn, kFilesColumn, kSizeColumn, kFailedColumn,
                  kShrunkColumn, kCheckColumn, kColumnCount };

    QTableWidget* HistoryGrid = nullptr;
    QPushButton* VerifyButton = nullptr;
    QPushButton* RestoreButton = nullptr;
    QLabel* L1 = nullptr;
    QChartView* HistoryChart = nullptr;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void BuildControls();
    void Reload();
    void ShowRows();
    void ShowSummary();
    void VerifyButtonClick();
    void RestoreButtonClick();

    QString scriptFolder_;
    QString database_;
    BackupHistoryView view_;
    bool verifying_ = false;
    bool stopRequested_ = false;
};

// Opens a fresh history window modally over `owner` and destroys it when it closes.
void OpenHistoryWindow(QWidget* owner, const QString& scriptFolder, const QString& database);

}  // namespace dumpvakt
