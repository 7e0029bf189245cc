// Writes an editor printout of N log lines to a PDF and reports pages, time and peak memory:
//   dv_bench_print_pdf <lines> [folder]
// Run it for a short and a long text: the peak memory stays about the same when pages are
// written to the file as they are finished.
#include "environment/settings.h"
#include "environment/shell_open.h"
#include "tools/editor_printout.h"
#include "tools/print_engine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The process's peak resident memory in KiB (VmHWM).
long PeakKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir scratch;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : scratch.path();
    qputenv("APPDATA", (scratch.path() + QStringLiteral("/appdata")).toLocal8Bit());
    dumpvakt::LocateSettingsFile();
    dumpvakt::WriteSettingText(QStringLiteral("PDF-mappe"), folder + u'/');
    dumpvakt::SetShellOpenHandler([](const QString&) {});

    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("15.04.2024 10:23:%1 SQL-backup av tabell kunde_%2 ferdig, %3 rader skrivne til fila\n")
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(i)
                    .arg(i * 7);
    const long before = PeakKib();
    dumpvakt::PrintEngine& engine = dumpvakt::ThePrintEngine();
    engine.SetDocumentName(QStringLiteral("bench"));
    engine.SetPagePainter(dumpvakt::EditorPagePainter(text));
    QElapsedTimer timer;
    timer.start();
    const QString pdf = engine.PrintToPdf();
    const double seconds = timer.elapsed() / 1000.0;
    std::printf("lines %d  pages %d  seconds %.2f  pdf %lld bytes  peak before %ld KiB  peak after %ld KiB\n", lines,
                engine.PageNumber(), seconds, static_cast<long long>(QFileInfo(pdf).size()), before, PeakKib());
    return 0;
}
