#include "ui/menu_panel.h"

#include "environment/settings.h"
#include "forms_fixture.h"
#include "tools/forms/editor_form.h"
#include "tools/forms/mail_setup_form.h"
#include "ui/dialog_form.h"
#include "ui/image_button.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

namespace dumpvakt {
namespace {

using MenuPanelTest = FormsTest;

QStringList Codes(const std::vector<MenuPanelRowPlace>& rows) {
    QStringList codes;
    for (const MenuPanelRowPlace& row : rows) codes << row.code;
    return codes;
}

TEST(MenuPanelLayout, RowsStackInCatalogueOrderByStyle) {
    struct Case {
        MenuPanelStyle style;
        QStringList codes;
        QRect first;   // the first row
        QRect second;  // the row after it
        int height;    // of the panel over an owner 300 pixels high
    };
    const Case cases[] = {
        // pictures: rows 48 high from 65 down at the left edge, the close row last, bottom strip
        {{true, false, false}, {"P", "116", "134", "135", "C"}, QRect(0, 65, 310, 48), QRect(0, 113, 310, 48), 65 + 5 * 48 + 46},
        // no pictures: 40 high, 30 from the left edge
        {{false, false, false}, {"P", "116", "134", "135", "C"}, QRect(30, 65, 310, 40), QRect(30, 105, 310, 40), 65 + 5 * 40 + 46},
        // close-menu style: no header, the close row first, the others 55 high at the left edge
        {{true, true, false}, {"C", "P", "116", "134", "135"}, QRect(0, 0, 310, 48), QRect(0, 48, 310, 55), 48 + 4 * 55 + 46},
        {{false, true, false}, {"C", "P", "116", "134", "135"}, QRect(30, 0, 310, 40), QRect(0, 40, 310, 55), 40 + 4 * 55 + 46},
        // requested by the frame's menu picture: 48 high even without pictures, no bottom strip
        {{false, false, true}, {"P", "116", "134", "135", "C"}, QRect(30, 65, 310, 48), QRect(30, 113, 310, 48), 65 + 5 * 48},
    };
    for (const Case& c : cases) {
        const std::vector<MenuPanelRowPlace> rows = MenuPanelRowPlaces(QStringLiteral("P-116-134-135"), c.style);
        EXPECT_EQ(Codes(rows), c.codes);
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows[0].geometry, c.first);
        EXPECT_EQ(rows[1].geometry, c.second);
        EXPECT_EQ(MenuPanelHeight(rows, c.style, 300), c.height);
        EXPECT_EQ(MenuPanelHeight(rows, c.style, 2000), 2000);  // at least the owner's height
    }
    // A plain substring test: "116" alone selects its row and the close row.
    EXPECT_EQ(Codes(MenuPanelRowPlaces(QStringLiteral("116"), {})), (QStringList{"116", "C"}));
    EXPECT_EQ(MenuPanelRowPlaces(QStringLiteral("P-116-134-135"), {}).back().tag, kMenuPanelCloseTag);
}

class MenuPanelWindowTest : public MenuPanelTest {
protected:
    MenuPanelWindowTest() : owner_(QStringLiteral("OwnerForm"), QSize(700, 500)) {
        WriteSettingBool(QStringLiteral("UseCloseMenu"), false);
        owner_.show();
    }
    TDialogForm owner_;
};

TEST_F(MenuPanelWindowTest, TheEditorsSelectionShowsItsRowsAndReturnsTheChosenTag) {
    QStringList shown;
    WhenModalShown([&](QWidget* modal) {
        auto* panel = qobject_cast<TMenuPanelForm*>(modal);
        ASSERT_NE(panel, nullptr);
        for (const char* code : {"C", "P", "116", "134", "135"})
            if (panel->Row(QLatin1String(code))->isVisible()) shown << QLatin1String(code);
        EXPECT_EQ(panel->RowText(QStringLiteral("134"))->text(), QStringLiteral("Opne fil"));
        EXPECT_EQ(panel->RowText(QStringLiteral("C"))->text(), QStringLiteral("Lukk vindauge"));
        EXPECT_EQ(panel->CaptionLabel->text(), QStringLiteral("Editor"));
        EXPECT_EQ(panel->pos(), QPoint(owner_.mapToGlobal(QPoint(0, 0))));
        EXPECT_GE(panel->height(), owner_.height());
        QTest::mouseClick(panel->RowText(QStringLiteral("134")), Qt::LeftButton);
    });
    EXPECT_EQ(ShowMenuPanel(&owner_, QStringLiteral("Editor"), QStringLiteral("P-116-134-135")), kMenuPanelOpenTag);
    EXPECT_EQ(shown, (QStringList{"C", "P", "116", "134", "135"}));
}

TEST_F(MenuPanelWindowTest, PointingAtTheCloseRowClosesWithNothingChosen) {
    MenuRequested() = true;
    WhenModalShown([](QWidget* modal) {
        auto* panel = qobject_cast<TMenuPanelForm*>(modal);
        ASSERT_NE(panel, nullptr);
        QWidget* closeText = panel->RowText(QStringLiteral("C"));
        QEnterEvent enter(QPointF(5, 5), closeText->mapTo(panel->window(), QPointF(5, 5)), closeText->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(closeText, &enter);
    });
    EXPECT_EQ(ShowMenuPanel(&owner_, QStringLiteral("Editor"), QStringLiteral("P-116-134-135")), 0);
    EXPECT_FALSE(MenuRequested());
}

TEST_F(MenuPanelWindowTest, ThePrintRowsGearOpensThePrintSetupInstead) {
    int opened = 0;
    SetPrintSetupOpener([&] { ++opened; });
    WhenModalShown([](QWidget* modal) {
        auto* panel = qobject_cast<TMenuPanelForm*>(modal);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->PrintSetupImage->toolTip(), QStringLiteral("Skriveroppsett"));
        QTest::mouseClick(panel->PrintSetupImage, Qt::LeftButton);
    });
    EXPECT_EQ(ShowMenuPanel(&owner_, QStringLiteral("Editor"), QStringLiteral("P-116-134-135")), 0);
    EXPECT_EQ(opened, 1);
    SetPrintSetupOpener(nullptr);
}

TEST_F(MenuPanelWindowTest, TheEditorsMenuOpensTheMailSettings) {
    EditorCurrentFileName() = Folder("notat.txt");
    OpenInEditor(Folder("notat.txt"));
    TEditorForm* editor = EditorWindow();
    ASSERT_NE(editor, nullptr);
    UseSection(QStringLiteral("Smtp"));
    WriteSettingText(QStringLiteral("ServerName"), QStringLiteral("smtp.fjord.no"));
    UseStandardSection();

    QStringList shown;
    QString mailHeader;
    QStringList mailTabs;
    WhenModalShown([&](QWidget* modal) {
        auto* panel = qobject_cast<TMenuPanelForm*>(modal);
        ASSERT_NE(panel, nullptr);
        for (const char* code : {"C", "P", "116", "134", "135", "E"})
            if (panel->Row(QLatin1String(code))->isVisible()) shown << QLatin1String(code);
        EXPECT_EQ(panel->RowText(QStringLiteral("E"))->text(), QStringLiteral("Konfigurer epost"));
        // The mail settings come up once the panel has gone.
        WhenModalShown([&](QWidget* next) {
            auto* mail = qobject_cast<TfmSetup*>(next);
            ASSERT_NE(mail, nullptr) << next->metaObject()->className();
            mailHeader = mail->HeaderLabel->text();
            for (int i = 0; i < mail->pcSetup->count(); ++i)
                if (mail->pcSetup->isTabVisible(i)) mailTabs << mail->pcSetup->tabText(i);
            EXPECT_EQ(mail->SMTPServer->text(), QStringLiteral("smtp.fjord.no"));
            mail->SMTPport->setText(QStringLiteral("587"));
            mail->close();
        });
        QTest::mouseClick(panel->RowText(QStringLiteral("E")), Qt::LeftButton);
    });
    QTest::mouseClick(editor->WhiteMenuImage, Qt::LeftButton);

    EXPECT_EQ(shown, (QStringList{"C", "P", "116", "134", "135", "E"}));
    EXPECT_EQ(mailHeader, QStringLiteral("Oppsett epost"));
    EXPECT_EQ(mailTabs, (QStringList{"Adresse", "Sende"}));
    UseSection(QStringLiteral("Smtp"));
    EXPECT_EQ(ReadSettingText(QStringLiteral("SMTP_Port")), QStringLiteral("587"));  // written on close
    UseStandardSection();
    EXPECT_TRUE(editor->isVisible());
    delete editor;
}

TEST_F(MenuPanelWindowTest, CloseMenuStyleCarriesTheCaptionInTheCloseRow) {
    WriteSettingBool(QStringLiteral("UseCloseMenu"), true);
    WhenModalShown([](QWidget* modal) {
        auto* panel = qobject_cast<TMenuPanelForm*>(modal);
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(panel->BackPanel->isVisible());
        EXPECT_EQ(panel->RowText(QStringLiteral("C"))->text(), QStringLiteral("Editor"));
        EXPECT_EQ(panel->Row(QStringLiteral("C"))->y(), 0);
        QTest::mouseClick(panel->RowPicture(QStringLiteral("116")), Qt::LeftButton);
    });
    EXPECT_EQ(ShowMenuPanel(&owner_, QStringLiteral("Editor"), QStringLiteral("P-116-134-135")), kMenuPanelSaveTag);
}

}  // namespace
}  // namespace dumpvakt
