// The prompts as real modal windows answered through the offscreen platform: the input prompt's
// history, "LastInputStr", "BLANK" and masked mode, the yes/no prompt's focus, keys, widening and
// place, and the text-list editor with clear list, all against a real settings file.
#include "environment/settings.h"
#include "ui/dialog_form.h"
#include "ui/dumpvakt_application.h"
#include "ui/image_button.h"
#include "ui/input_prompt.h"
#include "ui/prompt_geometry.h"
#include "ui/text_list_editor.h"
#include "ui/yes_no_prompt.h"
#include "ui_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

namespace dumpvakt {
namespace {

// Drives the input prompt from inside its modal loop and reads back the recent-answer list stored
// under "InputStr".
class PromptsTest : public UiTest {
protected:
    // A snapshot of what the prompt showed when it opened, taken before the simulated typing
    // changes the field.
    struct Seen {
        QString text;
        QString selected;
        QStringList items;
        QLineEdit::EchoMode echo = QLineEdit::Normal;
        QRect geometry;
    };

    // Asks the input prompt; the person sees the field, types `typed` (unless null) and confirms
    // with Enter or closes the prompt.
    InputPromptResult Ask(const QString& question, const QString& preset, const QString& typed, bool confirm,
                          Seen* seen = nullptr) {
        // The values are captured by copy because the callback runs later, inside RunInputPrompt,
        // after Ask's arguments would otherwise be gone; `seen` is copied as a pointer to the
        // caller's record.
        WhenModalShown([=](QWidget* modal) {
            auto* edit = modal->findChild<QComboBox*>(QStringLiteral("Edit1"));
            if (seen) {
                seen->text = edit->currentText();
                seen->selected = edit->lineEdit()->selectedText();
                for (int i = 0; i < edit->count(); ++i) seen->items.append(edit->itemText(i));
                seen->echo = edit->lineEdit()->echoMode();
                seen->geometry = modal->geometry();
            }
            // isNull tells "leave the field as preset" (QString()) apart from typing an empty
            // string, which would clear it.
            if (!typed.isNull()) edit->setEditText(typed);
            // Return confirms; the close picture is the cancel path.
            if (confirm)
                QTest::keyClick(edit->lineEdit(), Qt::Key_Return);
            else
                QTest::mouseClick(static_cast<TDialogForm*>(modal)->CloseImage, Qt::LeftButton);
        });
        return RunInputPrompt(question, preset);
    }
    static QStringList History() {
        QStringList list;
        LoadRecentList(QStringLiteral("InputStr"), list);
        return list;
    }
};

// The first prompt starts empty because there is no earlier answer yet. The answer becomes
// "LastInputStr" and the first history entry.
TEST_F(PromptsTest, InputPromptKeepsTheLastAnswerAndAHistoryWithoutRepeats) {
    Seen first;
    EXPECT_EQ(Ask(QStringLiteral("Database"), QString(), QStringLiteral("firma_a"), true, &first).text,
              QStringLiteral("firma_a"));
    EXPECT_TRUE(first.text.isEmpty());
    EXPECT_EQ(ReadSettingText(QStringLiteral("LastInputStr")), QStringLiteral("firma_a"));
    EXPECT_EQ(History(), QStringList{QStringLiteral("firma_a")});

    // No default: the previous answer, selected; the history in the drop-down.
    Seen second;
    // A null preset shows the last answer, fully selected, and repeating it does not add it to the
    // history again.
    EXPECT_EQ(Ask(QStringLiteral("Database"), QString(), QString(), true, &second).text, QStringLiteral("firma_a"));
    EXPECT_EQ(second.text, QStringLiteral("firma_a"));
    EXPECT_EQ(second.selected, QStringLiteral("firma_a"));
    EXPECT_EQ(History(), QStringList{QStringLiteral("firma_a")});  // not added twice

    Ask(QStringLiteral("Database"), QStringLiteral("x"), QStringLiteral("Berg"), true);
    Ask(QStringLiteral("Database"), QStringLiteral("x"), QStringLiteral("alfa"), true);
    Ask(QStringLiteral("Database"), QStringLiteral("x"), QStringLiteral("firma_a"), true);
    // An answer given before stays where it is; the drop-down is sorted alphabetically.
    EXPECT_EQ(History(), (QStringList{QStringLiteral("alfa"), QStringLiteral("Berg"), QStringLiteral("firma_a")}));
    Seen sorted;
    // The "BLANK" preset opens an empty field. The items come out as alfa, Berg, firma_a, which is
    // not code-point order, where "Berg" would come first.
    Ask(QStringLiteral("Database"), QStringLiteral("BLANK"), QString(), true, &sorted);
    EXPECT_EQ(sorted.items, (QStringList{QStringLiteral("alfa"), QStringLiteral("Berg"), QStringLiteral("firma_a")}));
    EXPECT_TRUE(sorted.text.isEmpty());  // "BLANK" starts empty

    // A cancelled prompt answers empty and forgets the last answer, not the setting.
    EXPECT_EQ(Ask(QStringLiteral("Database"), QString(), QStringLiteral("nytt"), false).text, QString());
    EXPECT_TRUE(LastInputAnswer().isEmpty());
    EXPECT_EQ(ReadSettingText(QStringLiteral("LastInputStr")), QString());  // the "BLANK" prompt's empty answer
}

TEST_F(PromptsTest, MaskedPromptHidesTheTextAndStoresNothing) {
    // This seeds "LastInputStr" and the history, so the loop can show that masked prompts neither
    // read nor change them.
    Ask(QStringLiteral("Database"), QString(), QStringLiteral("firma_a"), true);
    for (const bool confirm : {true, false}) {
        Seen seen;
        const InputPromptResult result =
            Ask(QStringLiteral("Passord til firma_a"), QString(), QStringLiteral("hemmeleg"), confirm, &seen);
        // Masked mode is chosen from the question alone; here it contains the password word.
        EXPECT_EQ(seen.echo, QLineEdit::Password);
        EXPECT_TRUE(seen.text.isEmpty());  // no "LastInputStr" as preset
        // Also a cancelled masked prompt answers with what was typed.
        EXPECT_EQ(result.text, QStringLiteral("hemmeleg"));
        EXPECT_EQ(result.confirmed, confirm);
        EXPECT_EQ(ReadSettingText(QStringLiteral("LastInputStr")), QStringLiteral("firma_a"));
        EXPECT_EQ(History(), QStringList{QStringLiteral("firma_a")});
    }
}

// The forms are built without being run, so their width and place can be read directly. Only the
// SQL prompt spans the screen and sits at its left edge.
TEST_F(PromptsTest, InputPromptWidthFollowsTheQuestion) {
    const QRect screen = CurrentScreenLayout().Screen();
    struct Case {
        QString question;
        int width;
        bool atLeftEdge;
    } cases[] = {
        {QStringLiteral("Tal"), 300, false},
        {QStringLiteral("Namn på kopien"), 600, false},
        {QStringLiteral("Utfør SQL:"), screen.width(), true},
    };
    for (const Case& c : cases) {
        TInputForm form(c.question, QStringLiteral("x"));
        EXPECT_EQ(form.width(), c.width) << c.question.toStdString();
        EXPECT_EQ(form.HeaderLabel->text(), c.question);
        if (c.atLeftEdge) {
            EXPECT_EQ(form.x(), screen.left());
        }
    }
    const QString longQuestion(QStringLiteral("Skriv inn namnet på den nye databasen som skal opprettast på tenaren "
                                              "før kopien vert lagt tilbake"));
    TInputForm wide(longQuestion, QStringLiteral("x"));
    // Measured in the header's font, the one the question is drawn in, so it is never cut.
    EXPECT_EQ(wide.width(), 2 * wide.CloseImage->width() + wide.HeaderLabel->fontMetrics().horizontalAdvance(longQuestion));
    // Over 600 means the text rule decides here, not one of the fixed widths.
    EXPECT_GT(wide.width(), 600);
    const QString password = QStringLiteral("Passord til root:fjordkontor_hovudkontoret_2024@db01.fjordkontor.no");
    TInputForm masked(password, QString());
    // The masked state is checked first, so the width check below applies to a masked form.
    ASSERT_TRUE(masked.Masked());
    EXPECT_GE(masked.width(), 2 * masked.CloseImage->width() + masked.HeaderLabel->fontMetrics().horizontalAdvance(password));
}

// Qt's own dialogs (folder picker, printer dialog) speak the program's language.
TEST(QtTranslation, QtsOwnTextsAreNynorsk) {
    // A null result means the translation file was not found. Removing and deleting the translator
    // afterwards keeps later tests from seeing translated Qt texts.
    QTranslator* translator = InstallQtTranslation(*QCoreApplication::instance());
    ASSERT_NE(translator, nullptr) << "qtbase_nn.qm (qt6-translations-l10n) is not installed";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Avbryt"));
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

// The preset answer decides which button has the focus. Esc answers no even when yes has the
// focus, and so does Alt+N through the "&Nei" accelerator.
TEST_F(PromptsTest, YesNoPromptFocusesThePresetAnswerAndEscAnswersNo) {
    struct Case {
        bool preset;
        int key;
        bool answer;
        const char* focused;
    } cases[] = {
        {false, Qt::Key_Return, false, "NeiKnapp"},
        {true, Qt::Key_Return, true, "JaKnapp"},
        {true, Qt::Key_Escape, false, "JaKnapp"},
        {true, Qt::Key_N, false, "JaKnapp"},  // the "&Nei" accelerator
    };
    for (const Case& c : cases) {
        QString focused;
        QString ja, nei;
        WhenModalShown([&](QWidget* modal) {
            // The focus is read inside the callback, while the prompt is still open; it is empty
            // if nothing has the focus.
            focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            ja = modal->findChild<QPushButton*>(QStringLiteral("JaKnapp"))->text();
            nei = modal->findChild<QPushButton*>(QStringLiteral("NeiKnapp"))->text();
            // The key goes to the widget that has the focus, so Return answers with whichever
            // button the preset focused.
            QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(c.key),
                            c.key == Qt::Key_N ? Qt::AltModifier : Qt::NoModifier);
        });
        EXPECT_EQ(YesNoPrompt(QStringLiteral("Vil du lagre endringane?"), c.preset), c.answer) << c.key;
        EXPECT_EQ(focused, QLatin1String(c.focused));
        EXPECT_EQ(ja, QStringLiteral("&Ja"));
        EXPECT_EQ(nei, QStringLiteral("&Nei"));
    }
}

TEST_F(PromptsTest, YesNoWindowWidensForALongQuestionAndCentresOnTheActiveWindow) {
    // The owner is made the active window, because the yes/no window centres on the active
    // window's frame.
    TDialogForm owner(QStringLiteral("OwnerForm"), QSize(500, 400));
    owner.move(200, 150);
    owner.show();
    QApplication::setActiveWindow(&owner);
    ASSERT_EQ(QApplication::activeWindow(), &owner);

    // A short question keeps the minimum width of 812.
    TJaNeiForm shortForm(QStringLiteral("Slette?"), true);
    EXPECT_EQ(shortForm.width(), 812);

    const QString question = QStringLiteral("Tabellane i databasen firma_test vert skrivne over med innhaldet i "
                                            "kopien frå i går, vil du verkeleg halde fram?");
    TJaNeiForm form(question, false);
    const int textWidth = form.Label1->fontMetrics().horizontalAdvance(question);
    // A hard stop: the question must be wide enough that the widening rule, not the minimum, is
    // what is under test.
    ASSERT_GT(textWidth + 50, 812);
    EXPECT_EQ(form.width(), textWidth + 50);
    EXPECT_EQ(form.Anchor(), owner.frameGeometry().center());
    form.show();
    // The place follows the same rule tested in the geometry tests, with the desktop as the
    // bounds.
    EXPECT_EQ(form.pos(), YesNoWindowPosition(form.size(), owner.frameGeometry().center(),
                                              CurrentScreenLayout().Desktop()));
    EXPECT_GE(form.y(), 0);
    const int middle = form.width() / 2;
    // The yes button's right edge is 45 left of the middle and the no button's left edge is 45
    // right of it.
    EXPECT_EQ(form.JaKnapp->mapTo(&form, QPoint(form.JaKnapp->width(), 0)).x(), middle - 45);
    EXPECT_EQ(form.NeiKnapp->mapTo(&form, QPoint(0, 0)).x(), middle + 45);
    form.close();
}

TEST_F(PromptsTest, TextListEditorShowsTheListAndWritesEverySlotBack) {
    // Three filled slots are shown in the editor as lines joined by newlines.
    WriteSettingText(QStringLiteral("PersonalEmailList0"), QStringLiteral("kari@fjord.no"));
    WriteSettingText(QStringLiteral("PersonalEmailList1"), QStringLiteral("ola@fjord.no"));
    WriteSettingText(QStringLiteral("PersonalEmailList2"), QStringLiteral("per@fjord.no"));
    QString shown;
    QString header;
    // The editor is closed from the window itself, not by a button, and its text is still written
    // back.
    WhenModalShown([&](QWidget* modal) {
        auto* memo = modal->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
        shown = memo->toPlainText();
        header = static_cast<TDialogForm*>(modal)->HeaderLabel->text();
        memo->setPlainText(QStringLiteral("ny@fjord.no\nkari@fjord.no"));
        modal->close();
    });
    EditTextList(QStringLiteral("PersonalEmailList"));
    EXPECT_EQ(shown, QStringLiteral("kari@fjord.no\nola@fjord.no\nper@fjord.no"));
    EXPECT_EQ(header, QStringLiteral("Rediger tekstlinjer"));
    // The two new lines fill slots 0 and 1, and slot 2, which had a value before, is emptied.
    EXPECT_EQ(ReadSettingText(QStringLiteral("PersonalEmailList0")), QStringLiteral("ny@fjord.no"));
    EXPECT_EQ(ReadSettingText(QStringLiteral("PersonalEmailList1")), QStringLiteral("kari@fjord.no"));
    EXPECT_EQ(ReadSettingText(QStringLiteral("PersonalEmailList2")), QString());
    // Slot 20, beyond both the old and the new lines, is still written, so the writer goes past
    // the last line.
    EXPECT_TRUE(CurrentSettings().RawValue(QStringLiteral("PersonalEmailList20")).has_value());

    // After ClearTextList, loading the list finds no entries.
    ClearTextList(QStringLiteral("PersonalEmailList"));
    QStringList left;
    LoadRecentList(QStringLiteral("PersonalEmailList"), left);
    EXPECT_TRUE(left.isEmpty());
}

}  // namespace
}  // namespace dumpvakt
