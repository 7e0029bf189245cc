// The address rules of the web reader and the settings of its setup window. An address without
// a scheme is opened as an http address; an empty one is the maker's web site (the setting
// "FjordkontorWEB", else https://www.fjordkontor.no/). The setup keys live in "STANDARD":
// "NettleserHjemmeside", "FjordkontorWEB", "StandardNettleser" (open links in the program's own
// browser window), "VideoMeeting", "VideoCopyText" and "ChromeForVideo".
#pragma once

#include <QString>
#include <QStringList>

namespace dumpvakt {

inline const QString kDefaultMakerWebSite = QStringLiteral("https://www.fjordkontor.no/");

// The maker's web site.
QString MakerWebSite();

// The address OpenWebPage opens: an empty address becomes the maker's web site, and "http://" is
// put in front of an address without "://".
QString WebPageAddress(const QString& address);
// The web reader's show step: "http://" in front of an address without ":".
QString StartAddressForShow(const QString& address);
// Navigating from the address box: "http://" in front of an address without "://".
QString AddressForNavigation(const QString& typed);

// The addresses offered in the web reader's address box, sorted.
const QStringList& PresetWebAddresses();

struct WebReaderSetupValues {
    QString homepage;           // "NettleserHjemmeside"
    QString fpweb;              // "FjordkontorWEB"
    bool standard = false;      // "StandardNettleser"
    QString VideoLink;          // "VideoMeeting"
    QString LinkText;           // "VideoCopyText"
    bool Chrome = false;        // "ChromeForVideo"
};

WebReaderSetupValues ReadWebReaderSetup();
void WriteWebReaderSetup(const WebReaderSetupValues& values);

// Whether links are to open in the program's own browser window ("StandardNettleser").
bool OwnWebReaderChosen();

}  // namespace dumpvakt
