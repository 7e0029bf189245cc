// The program's application object. It puts the general error report at the top of the event
// handling: an exception that leaves an event handler (a click, a key, a timer) is shown through
// the current reporter with its text, the handler that was running ends, and the program and its
// windows go on as they were. No exception ever ends the event loop.
#pragma once

#include <QApplication>

class QTranslator;

namespace dumpvakt {

class DumpvaktApplication : public QApplication {
    Q_OBJECT
public:
    DumpvaktApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Makes Norwegian Nynorsk (Norway) the application's locale, so that Qt's dialogs and every
// number, size and date that Qt formats by the locale follow the program's language whatever the
// system's locale is. The program's own date formats (dd.MM.yyyy and the others from the
// settings) do not depend on it. The application object does this at start.
void UseNorwegianLocale();

// Loads Qt's Nynorsk translation (qtbase_nn.qm from Qt's translations folder) into `app`, so
// that Qt's own dialogs speak the program's language. The installed translator (owned by `app`),
// or null when the translation is not installed.
QTranslator* InstallQtTranslation(QCoreApplication& app);

// Opens a file or address with the desktop's handler for it; false when the desktop has none
// (no launcher found), so that the caller can offer another way.
bool OpenWithDesktopServices(const QString& target);

// The text of the exception being handled (inside a catch block): the message of a standard
// exception, else a general Norwegian text.
QString CurrentExceptionText();

}  // namespace dumpvakt
