/*
 * Drives the print engine end to end through its PDF output and reads the files back with the
 * poppler reader: page counts, page texts and word boxes. Each test starts from the ToolsTest
 * fixture, so settings are empty and files handed to the desktop are recorded in opened_ instead
 * of being opened. An output follows one order: set a document name and a page painter on
 * ThePrintEngine(), then call PrintToPdf or PrintToPrinter; ExpectBetweenOutputs then checks that
 * the engine has dropped its running state and its name. Other tests call OwnerLine and Translate
 * directly, after writing the settings they read.
 */
#include "tools/print_engine.h"

#include "environment/settings.h"
#include "pdf_reader.h"
#include "recording_reporter.h"
#include "tools/editor_printout.h"
#include "tools/language_file.h"
#include "tools_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace dumpvakt {
namespace {

using testing::PdfPageCount;
using testing::PdfPageTexts;

// Adds a PDF folder inside the test's own folder and points the engine's PDF folder setting at it,
// so every PrintToPdf lands where the test can list it.
class PrintEngineTest : public ToolsTest {
protected:
    PrintEngineTest() {
        // The folder is created before the setting is written: the failing-folder test below shows
        // that PrintToPdf throws when the folder does not exist.
        QDir().mkpath(PdfFolder());
        WriteSettingText(QStringLiteral("PDF-mappe"), PdfFolder());
    }
    // The trailing slash matters, because expected paths are built by appending the file name
    // directly, as in PdfFolder() + "TEST.PDF".
    QString PdfFolder() const { return Folder(QStringLiteral("pdf/")); }

    // Writes the same millimetre value to all four margin keys. Tests that skip this read every
    // margin as 0, which the engine reports as kUnsetMarginMm.
    void SetMargins(int mm) {
        for (const char* key : {"Skriver_VenstreMarg", "Skriver_ToppMarg", "Skriver_HoyreMarg", "Skriver_BunnMarg"})
            WriteSettingInt(QLatin1String(key), mm);
    }

    // Writes the document with `painter` to a PDF and returns its path.
    QString PrintPdf(const QString& name, PagePainter painter) {
        // The engine is one shared object that the fixture resets, so the name and painter set
        // here replace whatever the previous output left. PrintToPdf runs the painter and returns
        // the written path.
        PrintEngine& engine = ThePrintEngine();
        engine.SetDocumentName(name);
        engine.SetPagePainter(std::move(painter));
        return engine.PrintToPdf();
    }

    // The state that every finished or failed output must leave: no output running, no PDF target
    // and an empty document name.
    void ExpectBetweenOutputs() {
        const PrintEngine& engine = ThePrintEngine();
        EXPECT_FALSE(engine.OutputRunning());
        EXPECT_FALSE(engine.PdfOutput());
        EXPECT_TRUE(engine.DocumentName().isEmpty());
    }
};

// No painter is set, so PrintToPdf renders the engine's default test page. An older TEST.PDF is
// written first to show that the output replaces it.
TEST_F(PrintEngineTest, TestPageWithoutSettingsReplacesTestPdfAndOpensIt) {
    const QString expected = PdfFolder() + QStringLiteral("TEST.PDF");
    Write(expected, "an older file");

    PrintEngine& engine = ThePrintEngine();
    engine.SetDocumentName(QStringLiteral("TEST"));
    const QString written = engine.PrintToPdf();  // the test page is the painter at start

    EXPECT_EQ(written, expected);
    EXPECT_EQ(PdfPageCount(expected), 6);  // the test page and five grid pages
    const QStringList pages = PdfPageTexts(expected);
    ASSERT_EQ(pages.size(), 6);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Test utskrift")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("TESTING")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Dette er en test 123 ÆØÅ")));
    // The finished PDF is handed to the desktop exactly once, as the fixture's shell-open handler
    // records.
    EXPECT_EQ(opened_, QStringList{expected});
    // No margins set: 10 mm on every side, and the title font is stored.
    EXPECT_EQ(engine.LeftEdge(), engine.Device(10));
    EXPECT_EQ(engine.TopEdge(), engine.Device(10));
    EXPECT_EQ(ReadSettingText(QStringLiteral("Skriver_HeaderFont")), QStringLiteral("Verdana"));
    ExpectBetweenOutputs();
    // Only one file is left in the folder, so the older TEST.PDF was overwritten rather than kept
    // beside a new name.
    EXPECT_EQ(QDir(PdfFolder()).entryList(QDir::Files), QStringList{QStringLiteral("TEST.PDF")});
}

// 150 lines at 15 mm margins need at least three pages. With page numbering on, each page's owner
// line ends in its own number and has no total.
TEST_F(PrintEngineTest, EditorPrintoutFlowsEveryLineOverPagesWithNumberedOwnerLines) {
    SetMargins(15);
    WriteSettingInt(QStringLiteral("Skriver_BrevSidenummer"), 1);
    WriteSettingText(QStringLiteral("Firma_Navn"), QStringLiteral("Fjordkontor AS"));
    QStringList lines;
    for (int i = 1; i <= 150; ++i) lines << QStringLiteral("Linje %1 av loggen").arg(i);
    // The eleventh line starts with two dashes, which FlowText treats as an end marker in trimming
    // mode. The editor printout must still print it and every line after it.
    lines[10] = QStringLiteral("-- ei linje som byrjar med to strekar");

    const QString path = PrintPdf(QStringLiteral("logg.txt"), EditorPagePainter(lines.join(u'\n')));

    // The PDF name is the document name with .PDF appended; the .txt extension stays in place.
    EXPECT_TRUE(path.endsWith(QStringLiteral("/logg.txt.PDF")));
    const QStringList pages = PdfPageTexts(path);
    ASSERT_GE(pages.size(), 3);
    EXPECT_EQ(PdfPageCount(path), pages.size());
    for (int page = 0; page < pages.size(); ++page) {
        // The text tool gives runs of blanks as one.
        const QString text = pages[page].simplified();
        EXPECT_TRUE(text.contains(QStringLiteral("E-post: - side %1").arg(page + 1))) << "page " << page + 1;
        EXPECT_TRUE(text.contains(QStringLiteral("Fjordkontor AS")));
        EXPECT_TRUE(text.contains(QStringLiteral("logg.txt")));
        // No page count is set, so the owner line must not carry an "av" total, for example "side
        // 2" rather than "side 2 av 5".
        EXPECT_FALSE(text.contains(QStringLiteral("side %1 av").arg(page + 1)));
    }
    // Every line printed once, in order, the "--" line included.
    const QString all = pages.join(u'\n');
    // Each search starts just past the previous hit, which proves order as well as presence: a
    // line printed before its predecessor would not be found.
    qsizetype from = 0;
    for (const QString& line : lines) {
        const qsizetype at = all.indexOf(line, from);
        ASSERT_GE(at, 0) << line.toStdString();
        from = at + line.size();
    }
    ExpectBetweenOutputs();
}

TEST_F(PrintEngineTest, WithoutMarginsEveryPageKeepsItsTextAndNumberedOwnerLineOnThePaper) {
    // No margin settings at all (they read 0), as on a machine where print setup never ran.
    WriteSettingInt(QStringLiteral("Skriver_BrevSidenummer"), 1);
    WriteSettingText(QStringLiteral("Firma_Navn"), QStringLiteral("Fjordkontor AS"));
    QStringList lines;
    for (int i = 1; i <= 200; ++i) lines << QStringLiteral("Linje %1 av loggen").arg(i);
    // A 400-character run of W's fits no page width, so the engine must break it inside the
    // margins.
    lines[5] = QString(400, u'W');  // wider than the page: broken at the right margin

    const QString path = PrintPdf(QStringLiteral("utan-marg.txt"), EditorPagePainter(lines.join(u'\n')));
    const PrintEngine& engine = ThePrintEngine();
    // Unset margins read 0 and the engine reports the unset value instead. The word-box checks
    // below expect the body to keep a 10 mm margin on every side.
    EXPECT_EQ(engine.LeftMargin(), kUnsetMarginMm);
    EXPECT_EQ(engine.BottomMargin(), kUnsetMarginMm);

    const QStringList pages = PdfPageTexts(path);
    ASSERT_GE(pages.size(), 3);
    for (int page = 0; page < pages.size(); ++page)
        EXPECT_TRUE(pages[page].simplified().contains(QStringLiteral("E-post: - side %1").arg(page + 1))) << "page " << page + 1;

    // Every word lies on its page; the side text keeps clear of the body and the owner line.
    const testing::PdfLayout layout = testing::PdfWords(path);
    ASSERT_EQ(layout.pages.size(), pages.size());
    // Points per millimetre: there are 72 points and 25.4 mm to the inch, so 10 mm is about 28.35
    // points.
    constexpr double kMm = 72 / 25.4;
    int sideWords = 0;
    for (const testing::PdfWord& word : layout.words) {
        // value() gives an empty size for an index outside the list, such as the -1 that PdfWords
        // assigns to a word found before any page tag.
        const QSizeF size = layout.pages.value(word.page);
        SCOPED_TRACE(word.text.toStdString() + " on page " + std::to_string(word.page + 1));
        EXPECT_GE(word.box.left(), 0);
        EXPECT_GE(word.box.top(), 0);
        EXPECT_LE(word.box.right(), size.width());
        EXPECT_LE(word.box.bottom(), size.height());
        // A word starting within 8 mm of the left edge counts as side text and must end before 9
        // mm, so it stays clear of the body. Every other word must lie at least 9.5 mm from both
        // the left and the right edge.
        if (word.box.left() < 8 * kMm) {
            ++sideWords;
            EXPECT_LT(word.box.right(), 9 * kMm);  // the side text, 3 mm from the edge
        } else {
            EXPECT_GE(word.box.left(), 9.5 * kMm);  // everything else inside the 10 mm margin
            EXPECT_LE(word.box.right(), size.width() - 9.5 * kMm);
        }
    }
    // At least one word must have fallen in the side band, or the band checks above would prove
    // nothing.
    EXPECT_GT(sideWords, 0);
    ExpectBetweenOutputs();
}

// Mode 0 stops at the line whose trimmed text starts with two dashes and drops that line and the
// rest; mode 1 prints all three lines. The marker line has blanks around it to show that the line
// is trimmed before the check.
TEST_F(PrintEngineTest, FlowTextStopsAtDashesOnlyInTrimmingMode) {
    SetMargins(10);
    const QString text = QStringLiteral("første linje\n   -- slutt her  \netter streken");
    struct Case {
        int mode;
        bool printsAfter;
    };
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        const QString path = PrintPdf(QStringLiteral("flyt%1").arg(c.mode),
                                      [&](PrintEngine& e) { e.FlowText(0, 0, c.mode, text); });
        const QString printed = PdfPageTexts(path).join(u'\n');
        EXPECT_TRUE(printed.contains(QStringLiteral("første linje")));
        EXPECT_EQ(printed.contains(QStringLiteral("-- slutt her")), c.printsAfter) << "mode " << c.mode;
        EXPECT_EQ(printed.contains(QStringLiteral("etter streken")), c.printsAfter) << "mode " << c.mode;
    }
}

// 300 x's with no break point exceed any line at 20 mm margins. The pieces must join back to
// exactly the word, so no character is lost or repeated at a break.
TEST_F(PrintEngineTest, AWordWiderThanThePageContinuesOnTheNextLine) {
    SetMargins(20);
    const QString word = QString(300, u'x');
    const QString path = PrintPdf(QStringLiteral("lang"), [&](PrintEngine& e) { e.FlowText(0, 0, 1, word); });
    // Empty parts are dropped so that blank lines and page breaks between the pieces do not enter
    // the join.
    const QStringList printed = PdfPageTexts(path).join(u'\n').split(u'\n', Qt::SkipEmptyParts);
    EXPECT_GT(printed.size(), 1);
    EXPECT_EQ(printed.join(QString()), word);
}

// A PDF folder that does not exist makes PrintToPdf throw PrintError, and nothing is handed to the
// desktop.
TEST_F(PrintEngineTest, PdfThatCannotBeCreatedLeavesTheEngineBetweenOutputs) {
    WriteSettingText(QStringLiteral("PDF-mappe"), Folder(QStringLiteral("finst-ikkje/")));
    ThePrintEngine().SetDocumentName(QStringLiteral("TEST"));
    EXPECT_THROW(ThePrintEngine().PrintToPdf(), PrintError);
    ExpectBetweenOutputs();
    EXPECT_TRUE(opened_.isEmpty());

    // A painter that fails half-way leaves no file, not even a partial one.
    WriteSettingText(QStringLiteral("PDF-mappe"), PdfFolder());
    // The painter's own exception comes out of PrintToPdf unchanged. After it, the engine is back
    // between outputs and the folder holds no file.
    EXPECT_THROW(PrintPdf(QStringLiteral("brot"),
                          [](PrintEngine& e) {
                              e.TextAt(0, 0, QStringLiteral("side ein"));
                              e.NewPage();
                              throw std::runtime_error("stopp");
                          }),
                 std::runtime_error);
    ExpectBetweenOutputs();
    EXPECT_TRUE(QDir(PdfFolder()).entryList(QDir::Files).isEmpty());

    // The engine is ready for the next output.
    EXPECT_EQ(PdfPageCount(PrintPdf(QStringLiteral("igjen"), [](PrintEngine& e) { e.TextAt(0, 0, QStringLiteral("ok")); })), 1);
}

// Prints to a printer name that does not exist. The engine logs its attempt to set that printer
// and the failure, reports that no canvas could be made, and still calls the painter exactly once
// while output is running.
TEST_F(PrintEngineTest, PrinterOutputWithoutAPrinterStillRunsThePainterAndEndsCleanly) {
    RecordingReporter::Record record;
    // The reporter is replaced only for this scope, so user-facing messages collect in record
    // instead of being shown.
    const ScopedReporter reporter(std::make_unique<RecordingReporter>(&record));
    WriteSettingInt(QStringLiteral("Skriver_VisDialog"), 1);
    WriteSettingText(QStringLiteral("DefaultPrinterName"), QStringLiteral("Finst ikkje"));
    int painted = 0;
    PrintEngine& engine = ThePrintEngine();
    engine.SetDocumentName(QStringLiteral("brev"));
    engine.SetPagePainter([&](PrintEngine& e) {
        ++painted;
        EXPECT_TRUE(e.OutputRunning());
        e.TextAt(0, 0, QStringLiteral("tekst"));
        e.NewPage();
    });

    engine.PrintToPrinter();

    EXPECT_EQ(painted, 1);
    // LogHas compares line endings, so the prefix that each log line carries is ignored.
    EXPECT_TRUE(LogHas(QStringLiteral("PRINT: Skriver ut brev")));
    EXPECT_TRUE(LogHas(QStringLiteral("PRINT: Setter WinSpool til Finst ikkje")));
    EXPECT_TRUE(LogHas(QStringLiteral("PRINT: Kan ikke sette printer til Finst ikkje")));
    EXPECT_TRUE(LogHas(QStringLiteral("PRINT: Direkte utskrift, Orientering=Landskap")));
    EXPECT_TRUE(record.messages.contains(QStringLiteral("|Kan ikkje opprette eit nytt printcanvas")));
    ExpectBetweenOutputs();
}

// OwnerLine builds the footer from the company settings. Telefax appears only when it is set, the
// page number only when numbering is on, an "av N" total only with a page count, and owner info
// adds a bracketed prefix with a timestamp and initials.
TEST_F(PrintEngineTest, OwnerLineFollowsTheSettingsAndThePage) {
    WriteSettingText(QStringLiteral("Firma_Navn"), QStringLiteral("Fjord AS"));
    WriteSettingText(QStringLiteral("Firma_PostNr"), QStringLiteral("6800"));
    WriteSettingText(QStringLiteral("Firma_PostSted"), QStringLiteral("Førde"));
    WriteSettingText(QStringLiteral("Firma_Telefon"), QStringLiteral("57 00 00 00"));
    WriteSettingText(QStringLiteral("Firma_OrgNr"), QStringLiteral("999 999 999"));
    WriteSettingText(QStringLiteral("Firma_Epost"), QStringLiteral("post@fjord.no"));
    LogonUser().Initials = QStringLiteral("OLN");
    const QString company = QStringLiteral("Fjord AS 6800 Førde Telefon: 57 00 00 00");
    const QString tail = QStringLiteral(" Org.nr: 999 999 999  E-post:post@fjord.no");

    struct Case {
        const char* telefax;
        int pageNumbers;
        bool ownerInfo;
        int pageCount;
        QString expected;  // after the bracketed owner part
    };
    const Case cases[] = {
        {"", 0, false, 0, company + tail},
        {"57 11 11 11", 0, false, 0, company + QStringLiteral(" Telefax: 57 11 11 11") + tail},
        {"", 1, false, 0, company + tail + QStringLiteral("  -  side 2")},
        {"", 1, true, 0, company + tail + QStringLiteral("  -  side 2")},
        {"", 1, false, 5, company + tail + QStringLiteral("  -  side 2 av 5")},
    };
    for (const Case& c : cases) {
        WriteSettingText(QStringLiteral("Firma_Telefax"), QString::fromUtf8(c.telefax));
        WriteSettingInt(QStringLiteral("Skriver_BrevSidenummer"), c.pageNumbers);
        WriteSettingBool(QStringLiteral("PrintOwnerInfo"), c.ownerInfo);
        // The engine is reset before each case, so it starts again on page 1 and uses the settings
        // just written; one NewPage then makes the current page 2.
        ResetPrintEngine();
        PrintEngine& engine = ThePrintEngine();
        engine.NewPage();  // page 2
        engine.SetPageCount(c.pageCount);
        const QString line = engine.OwnerLine();
        if (c.ownerInfo) {
            // The prefix holds the current date and time, so only its shape is checked. The text
            // after the first "]  " is then compared exactly.
            static const QRegularExpression owner(QStringLiteral(R"(^\[\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d  OLN\]  )"));
            EXPECT_TRUE(owner.match(line).hasMatch()) << line.toStdString();
            EXPECT_EQ(line.mid(line.indexOf(QStringLiteral("]  ")) + 3), c.expected);
        } else {
            EXPECT_EQ(line, c.expected);
        }
    }
}

// Translate looks a text up in the language file for the chosen code. Keys compare
// case-insensitively, each line splits at its first "=", and lines without one are skipped. For
// "no", or with translation off, the text comes back unchanged.
TEST_F(PrintEngineTest, TranslationLooksUpTheLanguageFileAndGivesUpAfterSixMissingFiles) {
    RecordingReporter::Record record;
    const ScopedReporter reporter(std::make_unique<RecordingReporter>(&record));
    // Lines ending in \r\n and in \n both split cleanly: "Test utskrift" on the CRLF line still
    // translates to "Test print" with no stray \r.
    Write(LanguageFilePath(QStringLiteral("en")),
          "Test utskrift=Test print\r\nline without the sign\nTESTING=CHECKING\nTelefon=Phone=nr\n");
    PrintEngine& engine = ThePrintEngine();

    struct Case {
        bool on;
        const char* code;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {true, "en", "test UTSKRIFT", "Test print"},  // keys compare in upper case
        {true, "en", "Testing", "CHECKING"},
        {true, "en", "Telefon", "Phone=nr"},  // the key ends at the first "="
        {true, "en", "Ukjend", "Ukjend"},     // no line matches
        {true, "no", "Test utskrift", "Test utskrift"},  // Norwegian: no file is read
        {false, "en", "Test utskrift", "Test utskrift"},
    };
    for (const Case& c : cases) {
        engine.SetTranslation(c.on, QLatin1String(c.code));
        EXPECT_EQ(engine.Translate(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
    }
    EXPECT_EQ(engine.TranslationErrorCount(), 0);
    EXPECT_TRUE(record.messages.isEmpty());

    // A missing file switches translation off for the rest of the output.
    WriteSettingBool(QStringLiteral("UseTranselate"), true);
    const QString missing = LanguageFilePath(QStringLiteral("de"));
    // Each output with a missing file adds one error, logs it with the running count, and turns
    // translation off for that output only. The stored setting stays on through five errors.
    for (int output = 1; output <= 5; ++output) {
        engine.SetTranslation(true, QStringLiteral("de"));
        EXPECT_EQ(engine.Translate(QStringLiteral("Side")), QStringLiteral("Side"));
        EXPECT_FALSE(engine.TranslationOn());
        EXPECT_EQ(engine.TranslationErrorCount(), output);
        EXPECT_TRUE(LogHas(QStringLiteral("FEIL: Finn ikkje språkfila [%1] %2, språkstøtte blir deaktivert for denne utskrifta.")
                               .arg(output)
                               .arg(missing)));
    }
    EXPECT_TRUE(ReadSettingBool(QStringLiteral("UseTranselate")));
    // The sixth missing file passes the limit: the user is told, the setting is switched off, and
    // the error count starts again at 0.
    engine.SetTranslation(true, QStringLiteral("de"));
    engine.Translate(QStringLiteral("Side"));
    EXPECT_TRUE(record.messages.contains(QStringLiteral("|Deaktiverer språkstøtte på grunn av for mange feil.")));
    EXPECT_FALSE(ReadSettingBool(QStringLiteral("UseTranselate")));
    EXPECT_EQ(engine.TranslationErrorCount(), 0);
}

}  // namespace
}  // namespace dumpvakt
