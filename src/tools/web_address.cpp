/*
 * Builds the addresses the web reader opens and reads and writes its setup keys. Each settings
 * access holds a SectionScope on kStandardSection while it runs. The three address functions
 * differ in what they take as a scheme. WebPageAddress and AddressForNavigation look for "://",
 * while StartAddressForShow accepts any ":". The preset list is sorted once on the first call and
 * then shared.
 */
#include "tools/web_address.h"

#include "environment/settings.h"

#include <algorithm>

namespace dumpvakt {

namespace {

const QString kHttp = QStringLiteral("http://");

}  // namespace

// Trims the setting, so a value of only spaces counts as empty and gives kDefaultMakerWebSite.
QString MakerWebSite() {
    const SectionScope standard(CurrentSettings(), kStandardSection);
    const QString site = ReadSettingText(QStringLiteral("FjordkontorWEB")).trimmed();
    return site.isEmpty() ? kDefaultMakerWebSite : site;
}

QString WebPageAddress(const QString& address) {
    const QString page = address.isEmpty() ? MakerWebSite() : address;
    return page.contains(QStringLiteral("://")) ? page : kHttp + page;
}

QString StartAddressForShow(const QString& address) {
    return address.contains(u':') ? address : kHttp + address;
}

QString AddressForNavigation(const QString& typed) {
    return typed.contains(QStringLiteral("://")) ? typed : kHttp + typed;
}

const QStringList& PresetWebAddresses() {
    // An immediately invoked lambda, so the sort runs only once. QString's operator< compares by
    // UTF-16 code units, so the order is case-sensitive.
    static const QStringList addresses = [] {
        QStringList list{
            QStringLiteral("https://www.fjordkontor.no/"),      QStringLiteral("https://www.altinn.no/"),
            QStringLiteral("https://www.brreg.no/"),            QStringLiteral("https://www.skatteetaten.no/"),
            QStringLiteral("https://www.nav.no/"),              QStringLiteral("https://www.regjeringen.no/"),
            QStringLiteral("https://lovdata.no/"),              QStringLiteral("https://www.ssb.no/"),
            QStringLiteral("https://www.norges-bank.no/"),      QStringLiteral("https://www.posten.no/"),
            QStringLiteral("https://www.digdir.no/"),           QStringLiteral("https://www.datatilsynet.no/"),
            QStringLiteral("https://mariadb.com/kb/en/"),       QStringLiteral("https://dev.mysql.com/doc/"),
            QStringLiteral("https://www.yr.no/"),               QStringLiteral("https://www.nrk.no/"),
            QStringLiteral("https://www.google.no/"),
        };
        std::sort(list.begin(), list.end());
        return list;
    }();
    return addresses;
}

WebReaderSetupValues ReadWebReaderSetup() {
    const SectionScope standard(CurrentSettings(), kStandardSection);
    WebReaderSetupValues v;
    v.homepage = ReadSettingText(QStringLiteral("NettleserHjemmeside"));
    v.fpweb = ReadSettingText(QStringLiteral("FjordkontorWEB"));
    v.standard = ReadSettingBool(QStringLiteral("StandardNettleser"));
    v.VideoLink = ReadSettingText(QStringLiteral("VideoMeeting"));
    v.LinkText = ReadSettingText(QStringLiteral("VideoCopyText"));
    v.Chrome = ReadSettingBool(QStringLiteral("ChromeForVideo"));
    return v;
}

// Writes all six keys back into the standard section, mirroring ReadWebReaderSetup key for key.
void WriteWebReaderSetup(const WebReaderSetupValues& v) {
    const SectionScope standard(CurrentSettings(), kStandardSection);
    WriteSettingText(QStringLiteral("NettleserHjemmeside"), v.homepage);
    WriteSettingText(QStringLiteral("FjordkontorWEB"), v.fpweb);
    WriteSettingBool(QStringLiteral("StandardNettleser"), v.standard);
    WriteSettingText(QStringLiteral("VideoMeeting"), v.VideoLink);
    WriteSettingText(QStringLiteral("VideoCopyText"), v.LinkText);
    WriteSettingBool(QStringLiteral("ChromeForVideo"), v.Chrome);
}

// Reads just this one flag instead of building a whole WebReaderSetupValues.
bool OwnWebReaderChosen() {
    const SectionScope standard(CurrentSettings(), kStandardSection);
    return ReadSettingBool(QStringLiteral("StandardNettleser"));
}

}  // namespace dumpvakt
