/*
 * Draws the nightly backup sizes as a line over time, with failed nights marked again as red
 * points. Each call clears the chart's series and axes and builds new ones, picking the size unit
 * from the largest night. The two series get fixed object names so they can be found again later.
 */
#include "backup/forms/history_chart.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>

namespace dumpvakt {

namespace {

struct SizeUnit {
    double bytes;
    const char* name;
};

// Below 1 MiB the unit is KiB, below 1 GiB it is MiB, otherwise GiB. Example: a largest night of
// 5,000,000 bytes gives MiB, drawn as about 4.77.
SizeUnit UnitFor(std::uint64_t largest) {
    constexpr double kKiB = 1024.0;
    if (largest < 1024 * 1024) return {kKiB, "KiB"};
    if (largest < std::uint64_t(1024) * 1024 * 1024) return {kKiB * kKiB, "MiB"};
    return {kKiB * kKiB * kKiB, "GiB"};
}

// Gives the first series with that object name, cast to Series; it gives null when there is no
// such series or when it is of another type.
template <class Series>
Series* SeriesNamed(QChartView* view, const QString& name) {
    for (QAbstractSeries* series : view->chart()->series())
        if (series->objectName() == name) return qobject_cast<Series*>(series);
    return nullptr;
}

}  // namespace

QChartView* NewHistoryChart(QWidget* parent) {
    auto* view = new QChartView(parent);
    view->setObjectName(QStringLiteral("HistoryChart"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(220);
    view->chart()->setTitle(QStringLiteral("Storleiken på backupen natt for natt"));
    view->chart()->legend()->setAlignment(Qt::AlignBottom);
    // Numbers as the program writes them: a decimal comma.
    view->chart()->setLocale(QLocale(QLocale::NorwegianNynorsk, QLocale::Norway));
    view->chart()->setLocalizeNumbers(true);
    return view;
}

void ShowNights(QChartView* view, const std::vector<HistoryNight>& nights) {
    QChart* chart = view->chart();
    chart->removeAllSeries();
    // removeAxis does not delete the axis, so each one is deleted here.
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    std::uint64_t largest = 0;
    for (const HistoryNight& night : nights) largest = std::max(largest, night.bytes);
    const SizeUnit unit = UnitFor(largest);

    auto* sizes = new QLineSeries();
    sizes->setObjectName(kNightSizeSeriesName);
    sizes->setName(QStringLiteral("Storleik på filene"));
    sizes->setPointsVisible(true);
    auto* failed = new QScatterSeries();
    failed->setObjectName(kFailedNightSeriesName);
    failed->setName(QStringLiteral("Feila køyring"));
    failed->setColor(QColor(200, 30, 30));
    failed->setBorderColor(QColor(120, 0, 0));
    failed->setMarkerSize(13);
    for (const HistoryNight& night : nights) {
        // X is milliseconds since the epoch, as QDateTimeAxis expects, and Y is the size in the
        // chosen unit. A failed night is drawn on both series.
        const QPointF point(double(night.started.toMSecsSinceEpoch()), double(night.bytes) / unit.bytes);
        sizes->append(point);
        if (night.failed) failed->append(point);
    }
    chart->addSeries(sizes);
    chart->addSeries(failed);

    auto* time = new QDateTimeAxis();
    time->setFormat(QStringLiteral("dd.MM HH:mm"));
    time->setTitleText(QStringLiteral("Natt"));
    if (!nights.empty()) {
        // One step of room on both sides, the step being the nights' spacing, so the first and
        // last points sit inside the chart and the ticks of evenly spaced nights fall on them.
        const QDateTime first = nights.front().started;
        const QDateTime last = nights.back().started;
        const int count = int(nights.size());
        constexpr int kMostTicks = 9;
        // The step is the average spacing in seconds, at least 60; a single night gets one day.
        // Example: 5 nights over 4 days gives a step of 86400 and 7 ticks (5 + 2 ≤ 9), so the
        // range runs from a day before the first night to a day after the last. With 20 nights the
        // margin is span/20 and there are 9 ticks.
        const qint64 step = count >= 2 ? std::max<qint64>(first.secsTo(last) / (count - 1), 60) : 24 * 3600;
        const bool tickPerNight = count + 2 <= kMostTicks;
        const qint64 margin = tickPerNight ? step : std::max<qint64>(first.secsTo(last) / 20, 60);
        time->setRange(first.addSecs(-margin), last.addSecs(margin));
        time->setTickCount(tickPerNight ? count + 2 : kMostTicks);
    }
    auto* size = new QValueAxis();
    size->setTitleText(QStringLiteral("Storleik (") + QLatin1String(unit.name) + u')');
    size->setLabelFormat(QStringLiteral("%.1f"));
    // 15% headroom above the largest night, with a range of at least 1.0, so a history of empty
    // nights still gets a drawable axis.
    size->setRange(0, std::max(1.0, double(largest) / unit.bytes * 1.15));
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(size, Qt::AlignLeft);
    // Both series and both axes are added to the chart before they are attached to each other.
    for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(sizes), static_cast<QAbstractSeries*>(failed)}) {
        series->attachAxis(time);
        series->attachAxis(size);
    }
}

QLineSeries* NightSizeSeries(QChartView* view) { return SeriesNamed<QLineSeries>(view, kNightSizeSeriesName); }

QScatterSeries* FailedNightSeries(QChartView* view) {
    return SeriesNamed<QScatterSeries>(view, kFailedNightSeriesName);
}

}  // namespace dumpvakt
