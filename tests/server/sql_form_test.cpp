// The server window on the offscreen platform, against a validation server of the test's own.
#include "server/forms/sql_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "server/cloud_user_lookup.h"
#include "server/server_window.h"
#include "ui/image_button.h"
#include "validation_fixture.h"

namespace dumpvakt {
namespace {

class SqlFormTest : public testing::ValidationServerTest {
protected:
    SqlFormTest() { InstallServerWindowFactory(); }
    ~SqlFormTest() override {
        FreeServerWindow();
        SetServerWindowFactory({});
    }
};

TEST_F(SqlFormTest, ShowingConnectsClosingDisconnectsAndKeepsTheWindow) {
    DV_REQUIRE_TEST_SERVER(server);
    StartValidationServer(server);
    SetCompany(QStringLiteral("Ukjent AS"));

    ValidationServerWindow& window = ShowServerWindow();
    auto* form = dynamic_cast<TSQLform*>(&window);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isModal());
    EXPECT_EQ(form->HeaderLabel->text(), QStringLiteral("SQLform"));
    EXPECT_EQ(form->MessageLabel->text(), kNotRegisteredMessage);
    EXPECT_TRUE(form->MessageLabel->wordWrap());
    EXPECT_TRUE(window.VindhaugConnection.IsConnected());
    EXPECT_FALSE(window.ServerReady);

    // The close picture hides the window and closes its connection; the window is kept.
    QTest::mouseClick(form->CloseImage, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(ServerWindowInstance(), &window);
    EXPECT_FALSE(window.VindhaugConnection.IsConnected());
    EXPECT_TRUE(LoggedTexts().contains(QStringLiteral("SQLUNIT: lukkar databasen")));
    EXPECT_FALSE(ReadSettingText(QStringLiteral("SQLform_LEFT")).isEmpty());

    // Shown again, it connects again and looks the company up afresh.
    SetCompany(QStringLiteral("Fjord AS"));
    EXPECT_EQ(&ShowServerWindow(), &window);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(window.VindhaugConnection.IsConnected());
    EXPECT_TRUE(window.ServerReady);

    // The lookup makes its own window when there is none, and frees it.
    FreeServerWindow();
    EXPECT_TRUE(LookUpCloudUserForLogon(QStringLiteral("ola@fjord.no"), QStringLiteral("hemmeleg"), QString()));
    EXPECT_EQ(ServerWindowInstance(), nullptr);
    EXPECT_TRUE(said_.messages.isEmpty()) << said_.messages.join(u'\n').toStdString();
}

}  // namespace
}  // namespace dumpvakt
