// Reads back a PDF file that a test wrote, with Debian's poppler-utils (pdfinfo, pdftotext):
// its page count, the text of each page and where each word lies.
#pragma once

#include <gtest/gtest.h>

#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QSizeF>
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

// A word that pdftotext found, with its box in points from the page's top-left corner.
struct PdfWord {
    int page = 0;  // from 0
    QString text;
    QRectF box;
};

struct PdfLayout {
    QList<QSizeF> pages;  // each page's size in points
    QList<PdfWord> words;
};

// The words of every page with their boxes (pdftotext -bbox).
inline PdfLayout PdfWords(const QString& path) {
    const QString html = RunPoppler(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    PdfLayout layout;
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)">([^<]*)</word>)re"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength(1) > 0) {
            layout.pages.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
            continue;
        }
        const QPointF topLeft(m.captured(3).toDouble(), m.captured(4).toDouble());
        const QPointF bottomRight(m.captured(5).toDouble(), m.captured(6).toDouble());
        layout.words.append({int(layout.pages.size()) - 1, m.captured(7), QRectF(topLeft, bottomRight)});
    }
    return layout;
}

}  // namespace dumpvakt::testing
