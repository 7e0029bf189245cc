// The chart of the history window: the total size of each night's files as a line over the nights
// (one point per night, oldest on the left), the failed nights marked with a red point of their
// own. Drawn with Qt Charts. The size axis takes the unit of the largest night (KiB, MiB or GiB).
#pragma once

#include <QString>

#include <vector>

#include "backup/backup_history_view.h"

class QChartView;
class QLineSeries;
class QScatterSeries;
class QWidget;

namespace dumpvakt {

// Object names of the two series, for whoever reads the chart back.
inline const QString kNightSizeSeriesName = QStringLiteral("NightSizes");
inline const QString kFailedNightSeriesName = QStringLiteral("FailedNights");

// An empty chart view named "HistoryChart".
QChartView* NewHistoryChart(QWidget* parent);
// Draws `nights` (oldest first) into the chart of `view`, replacing what it showed.
void ShowNights(QChartView* view, const std::vector<HistoryNight>& nights);

// The chart's series.
QLineSeries* NightSizeSeries(QChartView* view);
QScatterSeries* FailedNightSeries(QChartView* view);

}  // namespace dumpvakt
