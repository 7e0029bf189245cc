// Reads back a PDF file that a test wrote, with Debian's poppler-utils (pdfinfo, pdftotext):
// its page count and the text of each page.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace dumpvakt::testing {

inline QString RunPoppler(const QString& tool, const QStringList& arguments) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        ADD_FAILURE() << tool.toStdString() << " is missing (poppler-utils, scripts/install-deps.sh)";
        return QString();
    }
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline int PdfPageCount(const QString& path) {
    const QString info = RunPoppler(QStringLiteral("pdfinfo"), {path});
    for (const QString& line : info.split(u'\n')) {
        if (line.startsWith(QLatin1String("Pages:"))) return line.mid(6).trimmed().toInt();
    }
    return -1;
}

// One text per page, in reading order.
inline QStringList PdfPageTexts(const QString& path) {
    QStringList pages = RunPoppler(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

}  // namespace dumpvakt::testing
