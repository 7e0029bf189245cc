#include "ui/dumpvakt_application.h"

#include "environment/reporter.h"

#include <QDesktopServices>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QUrl>

#include <exception>

namespace dumpvakt {

DumpvaktApplication::DumpvaktApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Dumpvakt"));
    UseNorwegianLocale();
    InstallQtTranslation(*this);
}

void UseNorwegianLocale() { QLocale::setDefault(QLocale(QLocale::NorwegianNynorsk, QLocale::Norway)); }

bool OpenWithDesktopServices(const QString& target) { return QDesktopServices::openUrl(QUrl::fromUserInput(target)); }

QTranslator* InstallQtTranslation(QCoreApplication& app) {
    // Qt's own dialogs (the folder picker, the printer dialog) speak the program's language.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_nn"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

QString CurrentExceptionText() {
    try {
        throw;
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Ukjend feil");
    }
}

bool DumpvaktApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const QString text = CurrentExceptionText();
        // The report itself opens a window; should that fail too, the event is still consumed.
        try {
            CurrentReporter().ReportError(text);
        } catch (...) {
        }
        return false;
    }
}

}  // namespace dumpvakt
