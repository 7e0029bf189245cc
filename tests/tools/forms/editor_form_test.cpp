/*
 * Drives the editor window through its public members with a scripted reporter. Files are opened
 * with OpenInEditor, edited through SetLines or real keystrokes, acted on by context-menu entries
 * found by caption, then closed. Each test then checks the bytes on disk, the file name remembered
 * in the settings, and what the reporter was asked or told. Closing asks whether to save only
 * after a change, and saving keeps the encoding, line breaks and, when untouched, the modification
 * time of the file as read. The fixture resets the shared current file name around each test and
 * deletes the one editor window, since OpenInEditor reuses it across calls.
 */
#include "tools/forms/editor_form.h"

#include "environment/settings.h"
#include "forms_fixture.h"
#include "small_disk.h"
#include "tools/forms/on_screen_keyboard.h"
#include "ui/image_button.h"
#include "ui/menu_panel.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>



namespace dumpvakt {
namespace {

// A fixed past modification time, so a file left untouched can be told apart from one that was
// rewritten.
const QDateTime kLongAgo(QDate(2023, 5, 17), QTime(8, 30, 0), Qt::UTC);

QByteArray Bytes(const char* text, int size) { return QByteArray(text, size); }

// Returns a marker text instead of an empty array when the file cannot be opened, so a missing
// file never equals an expected empty content.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// An ASSERT inside a void helper only returns from the helper; the calling test is still marked as
// failed.
void SetTime(const QString& path, const QDateTime& time) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

using testing::SmallDisk;

// Writes filler into a folder until nothing more fits.
void FillUp(const QString& folder) {
    // One file grows block by block until a write is short or a flush fails, which is taken as the
    // folder's disk being full.
    QFile filler(folder + QStringLiteral("/fyll"));
    if (!filler.open(QIODevice::WriteOnly)) return;
    const QByteArray block(1024, 'x');
    // Flushing after each block makes the lack of space show up inside this loop, not when the
    // file is closed.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
}

class EditorFormTest : public FormsTest {
protected:
    // EditorCurrentFileName is shared state that the editor reads on open. Setting it to the start
    // name makes each test begin like a fresh run.
    EditorFormTest() { EditorCurrentFileName() = kEditorStartFileName; }
    ~EditorFormTest() override {
        // EditorWindow is the one editor window that OpenInEditor creates or reuses. Deleting it
        // here makes the next test build a new one.
        delete EditorWindow();
        EditorCurrentFileName() = kEditorStartFileName;
    }

    // The returned reference stays valid through later OpenInEditor calls in the same test, which
    // load into the same window, until the fixture deletes it.
    TEditorForm& Open(const QString& fileName) {
        OpenInEditor(fileName);
        return *EditorWindow();
    }
    // Looks up a popup entry by its visible caption and records a failure naming the caption when
    // it is absent. The caller then receives null.
    QAction* Action(TEditorForm& editor, const QString& caption) {
        for (QAction* action : editor.PopupMenu->actions())
            if (action->text() == caption) return action;
        ADD_FAILURE() << "no menu entry " << caption.toStdString();
        return nullptr;
    }
    QString File(const char* name) const { return Folder(QLatin1String(name)); }
};

TEST_F(EditorFormTest, ContextMenuHasItsEntriesInOrder) {
    TEditorForm& editor = Open(File("a.txt"));
    QStringList captions;
    // Separators are recorded as "-", so the grouping of entries is checked as well as their
    // captions and order.
    for (QAction* action : editor.PopupMenu->actions()) captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(captions, (QStringList{"Søk", "Finn neste", "-", "Bryt XML-linjer", "Sorter linjer", "-",
                                     "Fjern semikolon ...", "-", "Gjer alle teikn STORE", "Gjer alle teink små",
                                     "Gjer fyrste teikn Stor", "Fjern blanke linjeendingar",
                                     "Fjern blanke i starten av linja", "Fjern dobbel blanke", "Fjern tabulatormerke #9",
                                     "-", "Fiks DOS/Windows ÆØÅ", "Fiks Apple ÆØÅ", "Fiks \"Quoted\" ÆØÅ", "-",
                                     "Vis/skjul andre vindu", "Font"}));
    EXPECT_EQ(Action(editor, QStringLiteral("Søk"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(Action(editor, QStringLiteral("Finn neste"))->shortcut(), QKeySequence(Qt::Key_F3));

    // The second memo starts hidden. The toggle entry shows it together with the white menu image.
    EXPECT_FALSE(editor.Memo2->isVisible());
    Action(editor, QStringLiteral("Vis/skjul andre vindu"))->trigger();
    EXPECT_TRUE(editor.Memo2->isVisible());
    EXPECT_TRUE(editor.WhiteMenuImage->isVisible());
}

TEST_F(EditorFormTest, OpeningWithoutANameLoadsTheFileOfTheLastRun) {
    Write(File("log.txt"), "første\r\nandre\r\n");
    // The setting EditorFileName holds the file of the last run, and opening with an empty name
    // loads that file.
    WriteSettingText(QStringLiteral("EditorFileName"), File("log.txt"));
    TEditorForm& editor = Open(QString());
    EXPECT_EQ(editor.Lines(), (QStringList{"første", "andre"}));
    EXPECT_EQ(editor.HeaderLabel->text(), File("log.txt"));

    editor.close();
    // A missing file opens as an empty text with its name still in the header, matching
    // LoadEditorFile's empty result.
    OpenInEditor(File("manglar.txt"));
    EXPECT_TRUE(editor.Lines().isEmpty());
    EXPECT_EQ(editor.HeaderLabel->text(), File("manglar.txt"));
}

TEST_F(EditorFormTest, CloseAsksToSaveAndRemembersTheFile) {
    TEditorForm& editor = Open(File("a.txt"));
    editor.SetLines({QStringLiteral("blåbær")});
    // The reporter marks the preset answer with " [Ja]"; the script answers yes here.
    script_.yesNo = {true};
    editor.close();
    EXPECT_EQ(script_.questions, QStringList{QStringLiteral("Vil du lagre fila %1? [Ja]").arg(File("a.txt"))});
    EXPECT_EQ(QByteArray::fromStdString(testing::TempDir::ReadFile(File("a.txt").toStdString())),
              QByteArray("bl\xC3\xA5" "b\xC3\xA6r\r\n"));  // a new file is UTF-8 until another encoding is chosen
    // The name is stored when the window closes, whether or not the text was saved, as the second
    // half shows.
    EXPECT_EQ(ReadSettingText(QStringLiteral("EditorFileName")), File("a.txt"));

    // Answered no: nothing is written, the file is remembered all the same.
    OpenInEditor(File("b.txt"));
    editor.SetLines({QStringLiteral("endra")});
    script_.yesNo = {false};
    editor.close();
    EXPECT_FALSE(QFileInfo::exists(File("b.txt")));
    EXPECT_EQ(ReadSettingText(QStringLiteral("EditorFileName")), File("b.txt"));
}

TEST_F(EditorFormTest, AFileOnlyShownKeepsEveryByteAndItsTimeAndAnEditedOneItsEncoding) {
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray afterTypingAe;  // "æ" typed at the start and saved
    };
    // The cases differ in encoding, byte-order mark and line-break style, as their names say. Each
    // saved file keeps the mark and line-break style it was read with. In the last case, saving
    // adds a CRLF break that the file lacked.
    const Case cases[] = {
        {"utf8.sql", QByteArray("INSERT INTO `m\xC3\xB8te` VALUES ('Bl\xC3\xA5" "b\xC3\xA6r');\n-- slutt\n"),
         QByteArray("\xC3\xA6INSERT INTO `m\xC3\xB8te` VALUES ('Bl\xC3\xA5" "b\xC3\xA6r');\n-- slutt\n")},
        {"utf8-merke.txt", QByteArray("\xEF\xBB\xBF\xC3\x98ya\r\nlinje 2\r\n"),
         QByteArray("\xEF\xBB\xBF\xC3\xA6\xC3\x98ya\r\nlinje 2\r\n")},
        {"ansi.txt", QByteArray("Bl\xE5" "b\xE6r\xA0\x80 \x81\r\n"), QByteArray("\xE6" "Bl\xE5" "b\xE6r\xA0\x80 \x81\r\n")},
        {"utf16.txt", Bytes("\xFF\xFE" "B\0\r\0\n\0", 8), Bytes("\xFF\xFE\xE6\0" "B\0\r\0\n\0", 10)},
        {"utan-linjeslutt.txt", QByteArray("\xC3\xA5"), QByteArray("\xC3\xA6\xC3\xA5\r\n")},
    };
    for (const Case& c : cases) {
        // Tags every failure inside the loop with the case's file name.
        SCOPED_TRACE(c.name);
        const QString path = File(c.name);
        Write(path, c.before);
        SetTime(path, kLongAgo);
        // Questions from the previous case are cleared, so each case's checks see only its own
        // questions.
        script_.questions.clear();

        // Shown and closed: not a question, not a byte, not the time.
        TEditorForm& editor = Open(path);
        editor.close();
        EXPECT_TRUE(script_.questions.isEmpty()) << script_.questions.join(u'|').toStdString();
        EXPECT_EQ(ReadBytes(path), c.before);
        // Checking the modification time proves the file was not rewritten, not even with the same
        // bytes.
        EXPECT_EQ(QFileInfo(path).lastModified().toUTC(), kLongAgo);

        // Typed into and saved with the preset answer: written the way it was read.
        OpenInEditor(path);
        // The cursor is put at the start, so the typed letter lands before the first line, as
        // every afterTypingAe expects.
        editor.Memo1->moveCursor(QTextCursor::Start);
        // Typing through the widget, rather than calling SetLines, checks that a real keystroke
        // marks the text as changed.
        QTest::keyClicks(editor.Memo1, QStringLiteral("æ"));
        editor.close();
        // No yes/no answer is scripted, so the preset Ja is taken and the file is saved.
        EXPECT_EQ(script_.questions, QStringList{QStringLiteral("Vil du lagre fila %1? [Ja]").arg(path)});
        EXPECT_EQ(ReadBytes(path), c.afterTypingAe) << ReadBytes(path).toHex().toStdString();
    }
}

TEST_F(EditorFormTest, AFileOnAFullDiskIsShownAndLeftAloneAndAFailedSaveKeepsTheOld) {
    // SmallDisk mounts a small tmpfs of the given size at the folder "liten"; the test stops here
    // when the mount fails.
    SmallDisk disk(QFile::encodeName(File("liten")).toStdString(), "64k");
    ASSERT_TRUE(disk.mounted()) << "mounting a tmpfs needs root";
    const QString path = File("liten/backup.sql");
    const QByteArray before("CREATE TABLE `\xC3\xA6rend` (id int);\r\n");
    Write(path, before);
    // The disk is filled after the file is written, so only a rewrite could fail. The first half
    // then proves that closing an unchanged file writes nothing.
    FillUp(File("liten"));

    TEditorForm& editor = Open(path);
    EXPECT_EQ(editor.Lines(), QStringList{QStringLiteral("CREATE TABLE `ærend` (id int);")});
    editor.close();
    // No messages: an unchanged file is not written, so the full disk raises no error.
    EXPECT_TRUE(script_.messages.isEmpty());
    EXPECT_EQ(ReadBytes(path), before);

    // Changed and saved where nothing fits: told, and the old file is whole.
    OpenInEditor(path);
    // Any change would trigger a save on a full disk; 200 long lines make certain the new text
    // cannot fit.
    editor.SetLines(QStringList(200, QStringLiteral("ei lang linje som ikkje får plass på disken")));
    editor.close();
    EXPECT_EQ(script_.messages.size(), 1);
    // After the failed save, exactly one message was reported and the old content is still whole
    // on disk.
    EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(EditorFormTest, OpeningAnotherFileInTheShownEditorNeverSavesTheTextUnderTheNewName) {
    Write(File("a.txt"), "a\r\n");
    Write(File("b.txt"), "b\n");
    TEditorForm& editor = Open(File("a.txt"));
    editor.SetLines({QStringLiteral("endra a")});
    script_.yesNo = {false};
    // Opening b.txt while a.txt has changes asks about a.txt by name. Answering no discards the
    // change, and b.txt is loaded as it is.
    OpenInEditor(File("b.txt"));
    EXPECT_EQ(script_.questions, QStringList{QStringLiteral("Vil du lagre fila %1? [Ja]").arg(File("a.txt"))});
    EXPECT_EQ(editor.Lines(), QStringList{QStringLiteral("b")});
    EXPECT_EQ(editor.HeaderLabel->text(), File("b.txt"));
    editor.close();
    // Both files keep their bytes: the changed text was written neither to a.txt nor under the new
    // name, and b.txt keeps its LF ending.
    EXPECT_EQ(ReadBytes(File("a.txt")), "a\r\n");
    EXPECT_EQ(ReadBytes(File("b.txt")), "b\n");
}

TEST_F(EditorFormTest, SavingShowsTheNameMarkedSavedInTheChosenEncoding) {
    TEditorForm& editor = Open(File("a.txt"));
    editor.SetLines({QStringLiteral("Æ")});
    // SaveEncoding chooses the encoding of the next save, replacing the one the file was read
    // with.
    editor.SaveEncoding = TextEncoding::Utf8;
    editor.SaveToFile(File("kopi.txt"));
    // A successful save appends "(lagra)" to the header and makes the saved path the current file
    // name.
    EXPECT_EQ(editor.HeaderLabel->text(), File("kopi.txt") + QStringLiteral("(lagra)"));
    EXPECT_EQ(EditorCurrentFileName(), File("kopi.txt"));
    EXPECT_EQ(QByteArray::fromStdString(testing::TempDir::ReadFile(File("kopi.txt").toStdString())),
              QByteArray("\xEF\xBB\xBF\xC3\x86\r\n"));

    // Saving into a missing folder reports one message and leaves the header without the saved
    // mark.
    editor.SaveToFile(File("finst-ikkje/b.txt"));
    EXPECT_EQ(script_.messages.size(), 1);  // the file error is reported
    EXPECT_EQ(editor.HeaderLabel->text(), File("finst-ikkje/b.txt"));
}

TEST_F(EditorFormTest, XmlBreakingShowsItsCountAndGivesOneElementPerLine) {
    TEditorForm& editor = Open(File("a.xml"));
    editor.SetLines({QStringLiteral("<a><b></b></a>")});
    Action(editor, QStringLiteral("Bryt XML-linjer"))->trigger();
    EXPECT_EQ(editor.Lines(), (QStringList{"<a>", "<b>", "</b>", "</a>"}));
    // CountLine keeps the last progress text from BreakXmlLines but is hidden once the break is
    // done, with Memo1 shown again.
    EXPECT_EQ(editor.CountLine->text(), QStringLiteral("3 linjer sett inn på 3 linjer"));
    EXPECT_FALSE(editor.CountLine->isVisible());
    EXPECT_TRUE(editor.Memo1->isVisible());
}

TEST_F(EditorFormTest, SemicolonRemovalTakesAWholeNumberAndExplainsAnyOtherAnswer) {
    TEditorForm& editor = Open(File("a.csv"));
    editor.SetLines({QStringLiteral("a;b;c;d"), QStringLiteral("x;y")});
    // The scripted input answers the prompt. 2 means the second semicolon of every line, and a
    // line with fewer semicolons is left unchanged.
    script_.inputs = {QStringLiteral("2")};
    Action(editor, QStringLiteral("Fjern semikolon ..."))->trigger();
    EXPECT_EQ(editor.Lines(), (QStringList{"a;b c;d", "x;y"}));
    EXPECT_EQ(script_.questions.last(), QStringLiteral("Fjern semikolon nummer:"));

    // An answer that is not a whole number leaves the lines as they were and shows the parser's
    // message.
    script_.inputs = {QStringLiteral("1,5")};
    Action(editor, QStringLiteral("Fjern semikolon ..."))->trigger();
    EXPECT_EQ(editor.Lines(), (QStringList{"a;b c;d", "x;y"}));
    EXPECT_EQ(script_.messages, QStringList{QStringLiteral("«1,5» er ikkje eit heilt tal.")});
}

TEST_F(EditorFormTest, SearchFindsLinesIgnoringCaseAndSearchOnStartsOverAfterTheLast) {
    TEditorForm& editor = Open(File("a.txt"));
    editor.SetLines({"start", "Ein FEIL", "ok", "feil igjen", "slutt"});
    // Finn neste with no search text yet leaves LastFindIndex at 0.
    Action(editor, QStringLiteral("Finn neste"))->trigger();  // nothing searched yet
    EXPECT_EQ(editor.LastFindIndex, 0);

    script_.inputs = {QStringLiteral("feil")};
    Action(editor, QStringLiteral("Søk"))->trigger();
    EXPECT_EQ(script_.questions.last(), QStringLiteral("Søk etter:"));
    EXPECT_EQ(editor.LastFindIndex, 1);
    EXPECT_EQ(editor.Memo1->textCursor().blockNumber(), 1);
    // Finn neste searches from the line after the last hit. After the last match it finds nothing
    // and sets LastFindIndex to 0, so the following press starts over from the top.
    Action(editor, QStringLiteral("Finn neste"))->trigger();
    EXPECT_EQ(editor.LastFindIndex, 3);
    EXPECT_EQ(editor.Memo1->textCursor().blockNumber(), 3);
    Action(editor, QStringLiteral("Finn neste"))->trigger();
    EXPECT_EQ(editor.LastFindIndex, 0);
    Action(editor, QStringLiteral("Finn neste"))->trigger();
    EXPECT_EQ(editor.LastFindIndex, 1);

    script_.inputs = {QStringLiteral("manglar")};
    Action(editor, QStringLiteral("Søk"))->trigger();
    // A search with no match resets LastFindIndex to 0 but leaves the cursor on the line it was
    // on.
    EXPECT_EQ(editor.LastFindIndex, 0);
    EXPECT_EQ(editor.Memo1->textCursor().blockNumber(), 1);  // nothing moved
}

TEST_F(EditorFormTest, RepairsAndSortApplyToEveryLine) {
    TEditorForm& editor = Open(File("a.txt"));
    editor.SetLines({"OLA-NORDMANN (oslo)", "bl=E5b%E6r  "});
    Action(editor, QStringLiteral("Gjer fyrste teikn Stor"))->trigger();
    Action(editor, QStringLiteral("Fiks \"Quoted\" ÆØÅ"))->trigger();
    // "=" is a separator of the capitals and "%" is not, so only one code stays upper case.
    EXPECT_EQ(editor.Lines(), (QStringList{"Ola-Nordmann (Oslo)", "Blåb%e6r  "}));
    // Each repair, the trimming and the sort act on every line. The sort places Å after the other
    // letters, as SortLines does.
    editor.SetLines({"bl=E5b%E6r  ", "Ål", "apal"});
    Action(editor, QStringLiteral("Fiks \"Quoted\" ÆØÅ"))->trigger();
    Action(editor, QStringLiteral("Fjern blanke linjeendingar"))->trigger();
    Action(editor, QStringLiteral("Sorter linjer"))->trigger();
    EXPECT_EQ(editor.Lines(), (QStringList{"apal", "blåbær", "Ål"}));
}

TEST_F(EditorFormTest, HeaderMenuPrintsUnderTheFileNameAndTogglesTheKeyboard) {
    WriteSettingInt(QStringLiteral("Skriver_VisDialog"), 1);  // no printer dialog
    TEditorForm& editor = Open(File("notat.txt"));
    editor.SetLines({QStringLiteral("tekst")});
    // MenuCommand takes the header menu panel's tags. Printing logs the file name without its
    // folder, and the print engine has finished by the time the call returns.
    editor.MenuCommand(kMenuPanelPrintTag);
    EXPECT_TRUE(LogHas(QStringLiteral("PRINT: Skriver ut notat.txt")));
    EXPECT_FALSE(ThePrintEngine().OutputRunning());

    // The on-screen keyboard starts hidden and the keyboard tag shows it. The close tag hides the
    // whole window.
    EXPECT_FALSE(editor.KeyBoard->isVisible());
    editor.MenuCommand(kMenuPanelKeyboardTag);
    EXPECT_TRUE(editor.KeyBoard->isVisible());
    editor.MenuCommand(kMenuPanelCloseTag);
    EXPECT_FALSE(editor.isVisible());
}

}  // namespace
}  // namespace dumpvakt
