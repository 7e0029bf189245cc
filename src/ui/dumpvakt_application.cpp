#include "ui/dumpvakt_application.h"

#include "environment/reporter.h"

#include <QDesktopServices>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QUrl>

#include <exception>

namespace dumpvakt {

namespace {

// Qt takes the system locale, which its own dialogs use (the file dialog's dates and sizes), from
// the environment at its first use. It is taken now, under Norwegian Nynorsk, and the environment
// is given back before the application object hands it to the C library, so the C library's own
// formats (the dump's numbers) stay as the system has them.
int& WithNorwegianSystemLocale(int& argc) {
    const char* const variable = "LC_ALL";
    const bool wasSet = qEnvironmentVariableIsSet(variable);
    const QByteArray previous = qgetenv(variable);
    qputenv(variable, "nn_NO.UTF-8");
    (void)QLocale::system().name();
    if (wasSet)
        qputenv(variable, previous);
    else
        qunsetenv(variable);
    return argc;
}

}  // namespace

DumpvaktApplication::DumpvaktApplication(int& argc, char** argv) : QApplication(WithNorwegianSystemLocale(argc), argv) {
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
