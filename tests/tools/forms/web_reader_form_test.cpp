// The web reader: where OpenWebPage sends an address, the address box of TWebReaderForm (Enter,
// the navigate button, a choice from the list), the one window that goes to a new start address
// when it is open already, and the setup window's six settings. Built without an own browser, the
// browser area hands each address to the desktop, which the fixture records.
#include "environment/program_state.h"
#include "environment/settings.h"
#include "forms_fixture.h"
#include "tools/forms/web_browser_view.h"
#include "tools/forms/web_reader_form.h"
#include "tools/forms/web_reader_setup_form.h"
#include "tools/web_address.h"
#include "ui/image_button.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace dumpvakt {
namespace {

class WebReaderTest : public FormsTest {
protected:
    ~WebReaderTest() override {
        if (TWebReaderForm* form = TWebReaderForm::Instance()) form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WebReaderStartAddress().clear();
    }
};

TEST(WebAddressRules, SchemeAndEmptyAddress) {
    struct Case {
        QString given, page, shown, navigated;
    } cases[] = {
        {"www.altinn.no", "http://www.altinn.no", "http://www.altinn.no", "http://www.altinn.no"},
        {"https://www.nav.no/", "https://www.nav.no/", "https://www.nav.no/", "https://www.nav.no/"},
        // The show step looks for ":" only, navigation for "://".
        {"intranett:8080", "http://intranett:8080", "intranett:8080", "http://intranett:8080"},
        {"mailto:post@fjordkontor.no", "http://mailto:post@fjordkontor.no", "mailto:post@fjordkontor.no",
         "http://mailto:post@fjordkontor.no"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WebPageAddress(c.given), c.page) << c.given.toStdString();
        EXPECT_EQ(StartAddressForShow(c.given), c.shown) << c.given.toStdString();
        EXPECT_EQ(AddressForNavigation(c.given), c.navigated) << c.given.toStdString();
    }
}

TEST_F(WebReaderTest, OpenWebPageUsesTheDefaultBrowserWithoutTheOwnOne) {
    OpenWebPage("www.fjordkontor.no/support");
    EXPECT_EQ(opened_, QStringList{"http://www.fjordkontor.no/support"});

    // The empty address is the maker's web site, from the setting when there is one.
    OpenWebPage(QString());
    WriteSettingText("FjordkontorWEB", "https://fjordkontor.example/");
    OpenWebPage(QString());
    EXPECT_EQ(opened_.mid(1), (QStringList{kDefaultMakerWebSite, "https://fjordkontor.example/"}));

    // The own browser chosen: the web reader opens where it was built in, else the default
    // browser still does.
    WriteSettingBool("StandardNettleser", true);
    opened_.clear();
    OpenWebPage("www.nav.no");
    if (OwnBrowserBuilt()) {
        ASSERT_NE(TWebReaderForm::Instance(), nullptr);
        EXPECT_EQ(TWebReaderForm::Instance()->Edit1->currentText(), "http://www.nav.no");
    } else {
        EXPECT_EQ(TWebReaderForm::Instance(), nullptr);
        EXPECT_EQ(opened_, QStringList{"http://www.nav.no"});
    }
}

TEST_F(WebReaderTest, TheAddressBoxPutsHttpInFrontAndOpens) {
    if (OwnBrowserBuilt()) GTEST_SKIP() << "the navigation is seen here through the default browser";
    CaptionArgument() = "Fjordkontor nettlesar";
    WebReaderStartAddress() = "intranett";
    ShowWebReader();
    TWebReaderForm* form = TWebReaderForm::Instance();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->HeaderLabel->text(), "Fjordkontor nettlesar");
    EXPECT_EQ(form->Edit1->currentText(), "http://intranett");
    EXPECT_EQ(opened_, QStringList{"http://intranett"});

    QStringList presets;
    for (int i = 0; i < form->Edit1->count(); ++i) presets << form->Edit1->itemText(i);
    EXPECT_EQ(presets.size(), 17);
    EXPECT_TRUE(std::is_sorted(presets.begin(), presets.end()));

    // Typed and Enter: once, with "http://" put into the box.
    form->Edit1->lineEdit()->clear();
    QTest::keyClicks(form->Edit1->lineEdit(), "www.altinn.no");
    QTest::keyClick(form->Edit1->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(form->Edit1->currentText(), "http://www.altinn.no");
    EXPECT_EQ(opened_.mid(1), QStringList{"http://www.altinn.no"});

    // Enter on an address of the list opens it once as well.
    form->Edit1->setEditText(presets.first());
    QTest::keyClick(form->Edit1->lineEdit(), Qt::Key_Enter);
    EXPECT_EQ(opened_.mid(2), QStringList{presets.first()});

    form->Edit1->setEditText("ssb.no");
    form->Button1->click();
    form->Edit1->setCurrentIndex(3);
    form->Edit1->activated(3);
    EXPECT_EQ(opened_.mid(3), (QStringList{"http://ssb.no", presets.at(3)}));

    // A second page for the open window goes to the new start address in the same window.
    WebReaderStartAddress() = "https://www.yr.no/";
    ShowWebReader();
    EXPECT_EQ(TWebReaderForm::Instance(), form);
    EXPECT_EQ(form->Edit1->currentText(), "https://www.yr.no/");
    EXPECT_EQ(opened_.last(), "https://www.yr.no/");

    // Closing frees the window.
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TWebReaderForm::Instance(), nullptr);
}

TEST_F(WebReaderTest, SetupShowsAndWritesItsSixSettings) {
    WriteSettingText("NettleserHjemmeside", "https://heim.example/");
    WriteSettingText("FjordkontorWEB", "https://fjordkontor.example/");
    WriteSettingBool("StandardNettleser", true);
    WriteSettingText("VideoMeeting", "https://meet.example/rom");
    WriteSettingText("VideoCopyText", "Møte kl 10");
    WriteSettingBool("ChromeForVideo", false);

    WhenModalShown([](QWidget* window) {
        auto* setup = qobject_cast<TWebReaderSetupForm*>(window);
        ASSERT_NE(setup, nullptr);
        EXPECT_EQ(setup->HeaderLabel->text(), "Oppsett av nettlesar");
        EXPECT_EQ(setup->homepage->text(), "https://heim.example/");
        EXPECT_EQ(setup->fpweb->text(), "https://fjordkontor.example/");
        EXPECT_TRUE(setup->standard->isChecked());
        EXPECT_EQ(setup->VideoLink->text(), "https://meet.example/rom");
        EXPECT_EQ(setup->LinkText->text(), "Møte kl 10");
        EXPECT_FALSE(setup->Chrome->isChecked());
        setup->homepage->setText("https://ny.example/");
        setup->standard->setChecked(false);
        setup->Chrome->setChecked(true);
        setup->CloseImage->clicked();
    });
    ShowWebReaderSetup();

    EXPECT_EQ(ReadSettingText("NettleserHjemmeside"), "https://ny.example/");
    EXPECT_FALSE(ReadSettingBool("StandardNettleser"));
    EXPECT_TRUE(ReadSettingBool("ChromeForVideo"));
    EXPECT_EQ(ReadSettingText("VideoCopyText"), "Møte kl 10");
}

}  // namespace
}  // namespace dumpvakt
