// The browser area of the web reader. Built with Qt WebEngine it is a real browser whose data
// (cookies, cache) lies in the program's temporary folder under "QtWebEngine/". Built without
// it, each address is handed to the desktop's default browser and the area shows which address
// was opened there.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace dumpvakt {

// Whether the program was built with its own browser.
bool OwnBrowserBuilt();

class WebBrowserView : public QWidget {
    Q_OBJECT
public:
    explicit WebBrowserView(QWidget* parent = nullptr);
    ~WebBrowserView() override;

    void Navigate(const QString& address);
    // Loads the page again (nothing to do when the default browser shows it).
    void Refresh();
    // The address last navigated to.
    const QString& Address() const { return address_; }

private:
    QString address_;
    QWidget* view_ = nullptr;   // the browser, or the label of the default-browser note
    QObject* profile_ = nullptr;
};

}  // namespace dumpvakt
