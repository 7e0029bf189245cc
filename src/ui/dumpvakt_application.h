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

// Loads Qt's Nynorsk translation (qtbase_nn.qm from Qt's translations folder) into `app`, so
// that Qt's own dialogs speak the program's language. The installed translator (owned by `app`),
// or null when the translation is not installed.
QTranslator* InstallQtTranslation(QCoreApplication& app);

// The text of the exception being handled (inside a catch block): the message of a standard
// exception, else a general Norwegian text.
QString CurrentExceptionText();

}  // namespace dumpvakt
