/*
 * Shows one database's backup history as a table of nights plus the script folder, a status line
 * and a chart, all drawn from a single BackupHistoryView that Reload fills when the window is
 * shown. The file check runs inside VerifyButtonClick and pumps events through its progress
 * callback, so the same button, the window's close and the grid's selection can all act while it
 * runs. The verifying_ and stopRequested_ flags carry that shared state. Restoring opens the
 * restore window on the selected row's folder, and only when no check is running.
 */
#include "backup/forms/history_form.h"

#include "backup/backup_settings.h"
#include "backup/forms/form_controls.h"
#include "backup/forms/history_chart.h"
#include "backup/forms/restore_form.h"
#include "environment/reporter.h"
#include "environment/regional_format.h"
#include "ui/image_button.h"

#include <QChartView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace dumpvakt {

namespace {

// Captions the verify button swaps between while a check runs, so one button both starts and stops
// it.
const QString kVerifyCaption = QStringLiteral("Kontroller filene");
const QString kStopVerifyCaption = QStringLiteral("Avbryt kontrollen");
// Cell backgrounds: red for a failed run or damaged files, amber for shrunk or missing tables,
// green for files that verified.
const QColor kFailedColour(255, 205, 205);
const QColor kShrunkColour(255, 225, 160);
const QColor kGoodColour(205, 240, 205);

// Builds a read-only cell whose tooltip repeats its text, so a value cut off by a narrow column
// can still be read.
QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* item = new QTableWidgetItem(text);
    // Leaving out Qt::ItemIsEditable keeps each cell uneditable, on top of the grid's
    // NoEditTriggers.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setTextAlignment(alignment);
    item->setToolTip(text);
    return item;
}

}  // namespace

TSQLHistoryForm::TSQLHistoryForm(const QString& scriptFolder, const QString& database, QWidget* parent)
    : TDialogSizeableForm(QStringLiteral("SQLHistoryForm"), QSize(1180, 760), parent),
      scriptFolder_(scriptFolder),
      database_(database) {
    const QString caption = QStringLiteral("Historikk for databasen ") + database;
    setWindowTitle(caption);
    HeaderLabel->setText(caption);
    BuildControls();
}

TSQLHistoryForm::~TSQLHistoryForm() = default;

void TSQLHistoryForm::BuildControls() {
    SetupImage->hide();  // this window has no settings of its own
    auto* layout = new QVBoxLayout(ClientPanel);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(kFormRowSpacing);

    // The grid starts with no rows; ShowRows sets the row count from the view on every reload and
    // after every check.
    HistoryGrid = new QTableWidget(0, kColumnCount, ClientPanel);
    HistoryGrid->setObjectName(QStringLiteral("HistoryGrid"));
    HistoryGrid->setHorizontalHeaderLabels({QStringLiteral("Køyringa starta"), QStringLiteral("Mappe"),
                                            QStringLiteral("Status"), QStringLiteral("Filer"),
                                            QStringLiteral("Storleik"), QStringLiteral("Feila tabellar"),
                                            QStringLiteral("Krympa eller borte"), QStringLiteral("Kontroll")});
    HistoryGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    HistoryGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    HistoryGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HistoryGrid->verticalHeader()->hide();
    HistoryGrid->horizontalHeader()->setStretchLastSection(true);
    HistoryGrid->setMinimumHeight(5 * kFormButtonHeight);
    layout->addWidget(HistoryGrid, 3);

    auto* buttons = new QHBoxLayout();
    VerifyButton = FormButton(kVerifyCaption, QStringLiteral("VerifyButton"), ClientPanel);
    RestoreButton =
        FormButton(QStringLiteral("Gjenopprett frå denne generasjonen"), QStringLiteral("RestoreButton"), ClientPanel);
    // Disabled until a row is selected, because RestoreButtonClick needs a current row.
    RestoreButton->setEnabled(false);
    buttons->addWidget(VerifyButton);
    buttons->addWidget(RestoreButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    L1 = StatusLine(QStringLiteral("..."), ClientPanel);
    L1->setWordWrap(true);
    layout->addWidget(L1);

    HistoryChart = NewHistoryChart(ClientPanel);
    layout->addWidget(HistoryChart, 2);

    connect(VerifyButton, &QPushButton::clicked, this, [this] { VerifyButtonClick(); });
    connect(RestoreButton, &QPushButton::clicked, this, [this] { RestoreButtonClick(); });
    // Restore is enabled only when no check runs and a row is both current and selected; a current
    // row alone can remain after the selection is cleared.
    connect(HistoryGrid, &QTableWidget::itemSelectionChanged, this,
            [this] { RestoreButton->setEnabled(!verifying_ && HistoryGrid->currentRow() >= 0 &&
                                               !HistoryGrid->selectedItems().isEmpty()); });
}

void TSQLHistoryForm::FormShow() {
    TDialogSizeableForm::FormShow();
    Reload();
}

// FormClose can run during a check, because the check's callback processes events.
void TSQLHistoryForm::FormClose() {
    // A check under way stops after its current file.
    stopRequested_ = true;
    TDialogSizeableForm::FormClose();
}

// Loads first, so the rows, the chart and the summary all read the same freshly loaded view; the
// shrink percent is reread each time, so a changed setting takes effect on the next show.
void TSQLHistoryForm::Reload() {
    BusyPointer busy;
    view_.Load(scriptFolder_, database_, ReadShrinkWarnPercent());
    ShowRows();
    ShowNights(HistoryChart, view_.Nights());
    ShowSummary();
}

void TSQLHistoryForm::ShowRows() {
    const std::vector<HistoryRow>& rows = view_.Rows();
    // Remembers the selected row by index, or -1 when nothing is selected, so the rebuild below
    // can select the same position again.
    const int selected = HistoryGrid->selectedItems().isEmpty() ? -1 : HistoryGrid->currentRow();
    HistoryGrid->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const HistoryRow& row = rows[std::size_t(i)];
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
        QTableWidgetItem* status = Cell(RunStatusText(row.manifest.status));
        if (row.Failed()) status->setBackground(kFailedColour);
        QTableWidgetItem* shrunk = Cell(ShrinkText(row));
        // A row with shrunk or missing tables gets an amber cell, and its tooltip names the
        // generation it was compared with.
        if (!row.shrunk.empty()) {
            shrunk->setBackground(kShrunkColour);
            shrunk->setToolTip(shrunk->text() + QStringLiteral(" (samanlikna med ") + row.comparedWith + u')');
        }
        QTableWidgetItem* check = Cell(CheckText(row));
        if (row.check == HistoryCheck::Good) check->setBackground(kGoodColour);
        if (row.check == HistoryCheck::Damaged) check->setBackground(kFailedColour);
        // The script folder's own row shows as "name/", and a generation as "Historikk/name"; the
        // tooltip always carries the full folder path.
        QTableWidgetItem* folder = Cell(row.scriptFolder ? row.name + u'/' : QStringLiteral("Historikk/") + row.name);
        folder->setToolTip(row.folder);
        // A run whose start time could not be read shows "ukjend" instead of an empty date.
        HistoryGrid->setItem(i, kRunColumn, Cell(row.started.isValid() ? DateTimeText(row.started) : QStringLiteral("ukjend")));
        HistoryGrid->setItem(i, kFolderColumn, folder);
        HistoryGrid->setItem(i, kStatusColumn, status);
        HistoryGrid->setItem(i, kFilesColumn, Cell(QString::number(row.Files()), right));
        HistoryGrid->setItem(i, kSizeColumn, Cell(ByteSizeText(row.bytes), right));
        HistoryGrid->setItem(i, kFailedColumn, Cell(FailedTablesText(row)));
        HistoryGrid->setItem(i, kShrunkColumn, shrunk);
        HistoryGrid->setItem(i, kCheckColumn, check);
    }
    HistoryGrid->resizeColumnsToContents();
    // The last column takes the room that is left again after the others were measured.
    HistoryGrid->horizontalHeader()->setStretchLastSection(false);
    HistoryGrid->horizontalHeader()->setStretchLastSection(true);
    // The old index is reselected only if it still exists; with 5 rows before and 3 after, a
    // selection at index 4 is dropped.
    if (selected >= 0 && selected < HistoryGrid->rowCount()) HistoryGrid->selectRow(selected);
}

void TSQLHistoryForm::ShowSummary() {
    QString text;
    const auto& rows = view_.Rows();
    if (rows.empty()) {
        text = QStringLiteral("Ingen backup med manifest i ") + scriptFolder_ + QStringLiteral(" eller ") +
               view_.HistoryFolder();
    } else {
        int generations = 0;
        // The script folder's own row is not a generation: 4 rows, one of them the script folder,
        // read as "3 generasjonar".
        for (const HistoryRow& row : rows) generations += row.scriptFolder ? 0 : 1;
        text = QString::number(generations) + (generations == 1 ? QStringLiteral(" generasjon") : QStringLiteral(" generasjonar")) +
               QStringLiteral(" i ") + view_.HistoryFolder();
    }
    // Folders the view could not read are appended after the count, separated by semicolons.
    if (!view_.Errors().isEmpty()) text += QStringLiteral(". Kan ikkje lesast: ") + view_.Errors().join(QStringLiteral("; "));
    L1->setText(text);
}

void TSQLHistoryForm::VerifyButtonClick() {
    // A second click during a check reaches here through the event processing in the callback
    // below, and only asks the check to stop.
    if (verifying_) {
        stopRequested_ = true;  // seen after the file being checked
        return;
    }
    verifying_ = true;
    stopRequested_ = false;
    VerifyButton->setText(kStopVerifyCaption);
    RestoreButton->setEnabled(false);
    const int total = view_.FileCount();
    // The upper bound is at least 1, because QProgressBar shows a busy indicator when its minimum
    // and maximum are both 0, as they would be with no files.
    Bar->setRange(0, std::max(total, 1));
    Bar->setValue(0);
    Bar->show();
    // Verify returns false when the callback stopped it early; the callback returns false as soon
    // as a stop was requested by the button or by closing the window.
    const bool whole = view_.Verify([this](int done, int all) {
        Bar->setValue(done);
        L1->setText(QStringLiteral("Kontrollerer fil ") + QString::number(done) + QStringLiteral(" av ") + QString::number(all));
        // Processing one event here keeps the window responsive and lets a stop click or a close
        // reach the flags.
        CurrentReporter().ProcessOneEvent();
        return !stopRequested_;
    });
    Bar->hide();
    verifying_ = false;
    VerifyButton->setText(kVerifyCaption);
    RestoreButton->setEnabled(!HistoryGrid->selectedItems().isEmpty());
    // Redraws the rows so the check column shows each row's result.
    ShowRows();
    int damaged = 0;
    // Counts rows, not files: a row with three damaged files adds one.
    for (const HistoryRow& row : view_.Rows()) damaged += row.check == HistoryCheck::Damaged ? 1 : 0;
    QString text = whole ? QStringLiteral("Alle filene er kontrollerte") : QStringLiteral("Kontrollen vart avbroten");
    text += damaged == 0 ? QStringLiteral(": ingen skadde filer funne.")
                         : QStringLiteral(": skadde filer i ") + QString::number(damaged) +
                               (damaged == 1 ? QStringLiteral(" rad.") : QStringLiteral(" rader."));
    L1->setText(text);
}

void TSQLHistoryForm::RestoreButtonClick() {
    const int row = HistoryGrid->currentRow();
    // Ignored during a check, and when the current row lies outside the view's rows.
    if (verifying_ || row < 0 || row >= int(view_.Rows().size())) return;
    OpenRestoreWindowOn(this, view_.Rows()[std::size_t(row)].folder);
}

// The window is shown modally and is destroyed when the unique_ptr leaves scope after exec
// returns.
void OpenHistoryWindow(QWidget* owner, const QString& scriptFolder, const QString& database) {
    auto window = std::make_unique<TSQLHistoryForm>(scriptFolder, database, owner);
    window->exec();
}

}  // namespace dumpvakt
