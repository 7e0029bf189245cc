/*
 * Implements the browser area in two forms, chosen at build time by DUMPVAKT_WEBENGINE. With Qt
 * WebEngine it is a view whose page uses a named profile with its own storage and cache paths.
 * Without it, it is a centred note label, and Navigate hands each address to ShellOpen. Both forms
 * keep the last address for Refresh and Address.
 */
#include "tools/forms/web_browser_view.h"

#include "environment/shell_open.h"

#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#ifdef DUMPVAKT_WEBENGINE
#include "environment/folders.h"
#include "environment/temporary_files.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#endif

namespace dumpvakt {

#ifdef DUMPVAKT_WEBENGINE

bool OwnBrowserBuilt() { return true; }

WebBrowserView::WebBrowserView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* profile = new QWebEngineProfile(QStringLiteral("Dumpvakt"), this);
    // data ends with a slash, so "storage" and "cache" below become subfolders of one folder
    // inside the temporary folder.
    const QString data = GetFolder(QStringLiteral("tmp")) + kWebViewDataFolderName + u'/';
    profile->setPersistentStoragePath(data + QStringLiteral("storage"));
    profile->setCachePath(data + QStringLiteral("cache"));
    profile_ = profile;
    auto* view = new QWebEngineView(this);
    // The page is built on the named profile rather than the default one, so its storage and cache
    // go to the paths set above; the view is the page's parent.
    view->setPage(new QWebEnginePage(profile, view));
    view_ = view;
    layout->addWidget(view);
}

// The page goes before its profile.
WebBrowserView::~WebBrowserView() { delete view_; }

void WebBrowserView::Navigate(const QString& address) {
    address_ = address;
    // QUrl::fromUserInput turns typed text without a scheme into a usable URL.
    static_cast<QWebEngineView*>(view_)->load(QUrl::fromUserInput(address));
}

void WebBrowserView::Refresh() {
    // Before the first Navigate nothing has been loaded, so the reload is skipped.
    if (!address_.isEmpty()) static_cast<QWebEngineView*>(view_)->reload();
}

#else

bool OwnBrowserBuilt() { return false; }

WebBrowserView::WebBrowserView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(this);
    note->setObjectName(QStringLiteral("DefaultBrowserNote"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    view_ = note;
    layout->addWidget(note);
}

WebBrowserView::~WebBrowserView() = default;

void WebBrowserView::Navigate(const QString& address) {
    address_ = address;
    static_cast<QLabel*>(view_)->setText(QStringLiteral("Opna i standard nettlesar:\n") + address);
    ShellOpen(address);
}

void WebBrowserView::Refresh() {}

#endif

}  // namespace dumpvakt
