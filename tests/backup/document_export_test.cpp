// The document export against the sandbox server: file names, the blob table of each id, file
// dates, the one-hour rule, the incremental second export, a missing or unreadable creation date,
// content that cannot be written, and the layout with the content in `document` itself.
#include "backup/backup_session.h"
#include "backup/document_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include "backup_fixture.h"

namespace dumpvakt {
namespace {

using testing::ScratchDatabase;

// Each test owns one BackupSession; the helpers below build the document tables, run one export
// and read back what that export wrote to the run log.
class DocumentExportTest : public testing::BackupTest {
protected:
    // The list table and, with `separate`, the blob tables document_blob, _1 and _2.
    static void CreateDocuments(MySqlConnection& c, bool separate) {
        // An empty sql_mode lets the server take the '0000-00-00 00:00:00' creation date that the
        // first test inserts for id 31, which a strict mode would refuse.
        c.Execute("SET SESSION sql_mode=''");
        // With `separate`, document holds only the list columns and the content lives in the blob
        // tables; without it, document_data is the last column of document itself. No helper fills
        // document_size.
        c.Execute(std::string("CREATE TABLE document (id INT PRIMARY KEY, dataincluded VARCHAR(10), "
                              "document_created DATETIME NULL, document_name VARCHAR(200), updated DATETIME NULL, "
                              "document_size INT") +
                  (separate ? ")" : ", document_data LONGBLOB)"));
        // The first test puts ids 5000 and 12345 in the _1 and _2 tables and expects their content
        // to be read from there.
        if (separate)
            for (const char* t : {"document_blob", "document_blob_1", "document_blob_2"})
                c.Execute(std::string("CREATE TABLE ") + t + " (id INT PRIMARY KEY, document_data LONGBLOB)");
    }
    // `included` and `created` are pasted in as SQL literals, so callers pass quoted text such as
    // "'1'" or the word NULL; `name` and `content` are quoted here and must not hold a single
    // quote. A null blobTable writes no content row, and empty content becomes "content of <id>".
    // `updated` is always 2022-06-01 08:00:00, the date that an unreadable creation date is
    // repaired from.
    static void AddDocument(MySqlConnection& c, int id, const std::string& included, const std::string& created,
                            const std::string& name, const char* blobTable, const std::string& content = "") {
        c.Execute("INSERT INTO document (id, dataincluded, document_created, document_name, updated) VALUES (" +
                  std::to_string(id) + ", " + included + ", " + created + ", '" + name + "', '2022-06-01 08:00:00')");
        if (blobTable)
            c.Execute(std::string("INSERT INTO ") + blobTable + " (id, document_data) VALUES (" + std::to_string(id) +
                      ", '" + (content.empty() ? "content of " + std::to_string(id) : content) + "')");
    }
    void Export() {
        // Clearing the messages and the run log first means every check after an export sees only
        // that export's output.
        said_.messages.clear();
        session_.Log().Clear();
        session_.SaveDocuments();
    }
    // The run log's "Lagrar ny fil: " and "Oppdaterar fila " lines.
    QStringList Writes() {
        QStringList writes;
        for (const QString& t : Texts(session_.Log().Lines()))
            if (t.startsWith("Lagrar ny fil: ") || t.startsWith("Oppdaterar fila ")) writes << t;
        return writes;
    }
    // Seconds are always zero here; times with seconds are packed directly at their call sites.
    static std::uint32_t Packed(int y, int m, int d, int h, int min) {
        return PackDosDateTime(QDateTime(QDate(y, m, d), QTime(h, min)));
    }
    BackupSession session_;
};

TEST_F(DocumentExportTest, NamesTablesDatesAndIncrementalExports) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "doc_names");
    MySqlConnection& c = db.connection();
    CreateDocuments(c, true);
    // The ':' and '/' in this name are dropped from the file name, giving 17_report2024final.pdf.
    AddDocument(c, 17, "'1'", "'2024-03-01 10:00:00'", "report:2024/final.pdf", "document_blob");
    AddDocument(c, 4999, "'1'", "'2023-12-24 18:30:10'", "jul.txt", "document_blob");
    AddDocument(c, 5000, "'1'", "'2024-01-02 03:04:00'", "fem.txt", "document_blob_1");
    AddDocument(c, 12345, "'1'", "'2024-01-02 03:04:00'", "tolv.txt", "document_blob_2", "twelve");
    // Rows whose dataincluded is '0', NULL or 'x' are not exported: only the five '1' rows appear
    // in the folder.
    AddDocument(c, 20, "'0'", "'2024-01-01 00:00:00'", "zero.txt", "document_blob");
    AddDocument(c, 21, "NULL", "'2024-01-01 00:00:00'", "null.txt", "document_blob");
    AddDocument(c, 22, "'x'", "'2024-01-01 00:00:00'", "x.txt", "document_blob");
    AddDocument(c, 31, "'1'", "'0000-00-00 00:00:00'", "zerodate.txt", "document_blob");
    testing::ConnectShared(server, db.name());
    LogonUser().Parameters = "system=A;document=RW;";  // the repair writes the list row
    const QString folder = Folder("docs");
    session_.LoadDatabase();
    session_.SetDocumentFolder(folder);
    ASSERT_TRUE(SeparateBlobTable());
    ASSERT_TRUE(NumberedBlobTables());

    Export();
    // Each file is named id, underscore, cleaned name. Ids 20, 21 and 22 are missing because their
    // dataincluded is not '1'.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{"12345_tolv.txt", "17_report2024final.pdf", "31_zerodate.txt", "4999_jul.txt", "5000_fem.txt"}));
    EXPECT_EQ(ReadText(folder + "17_report2024final.pdf"), QStringLiteral("content of 17"));
    EXPECT_EQ(ReadText(folder + "5000_fem.txt"), QStringLiteral("content of 5000"));
    EXPECT_EQ(ReadText(folder + "12345_tolv.txt"), QStringLiteral("twelve"));
    EXPECT_EQ(FilePackedTime(folder + "17_report2024final.pdf"), Packed(2024, 3, 1, 10, 0));
    // The DOS form keeps seconds in two-second steps, so 18:30:10 survives exactly.
    EXPECT_EQ(FilePackedTime(folder + "4999_jul.txt"), PackDosDateTime(QDateTime(QDate(2023, 12, 24), QTime(18, 30, 10))));
    // The unreadable creation date was repaired from `updated`, in the database too.
    EXPECT_EQ(FilePackedTime(folder + "31_zerodate.txt"), Packed(2022, 6, 1, 8, 0));
    auto created = c.OpenQuery("SELECT document_created FROM document WHERE id=31", false);
    ASSERT_TRUE(created->Next());
    EXPECT_EQ(created->Value(0), "2022-06-01 08:00:00");
    // All five files were new, so all five count as changed.
    EXPECT_EQ(session_.Documents().LastResult().changed, 5);
    const QStringList log = Texts(session_.Log().Lines());
    EXPECT_EQ(log.first(), "Startar fillagring av dokument til " + folder);
    EXPECT_EQ(log.last(), QStringLiteral("Fillagring ferdig."));
    EXPECT_EQ(Writes().size(), 5);
    EXPECT_TRUE(Writes().contains("Lagrar ny fil: " + folder + "17_report2024final.pdf"));
    EXPECT_TRUE(said_.messages.isEmpty()) << said_.messages.join('\n').toStdString();
    // Once the run ends, the status line and the button caption show their idle texts again.
    EXPECT_EQ(session_.Display().statusLine, QStringLiteral("..."));
    EXPECT_EQ(session_.Display().documentCaption, QStringLiteral("Start lagring av dokument"));
    EXPECT_TRUE(session_.DocumentSaveStopped());

    // A second export writes nothing.
    Export();
    // Every file exists with its row's date, so nothing is rewritten and nothing is counted.
    EXPECT_EQ(Writes(), QStringList{});
    EXPECT_EQ(session_.Documents().LastResult().changed, 0);

    // One hour later counts as the same date; one minute off is written again.
    ASSERT_TRUE(SetFilePackedTime(folder + "17_report2024final.pdf", Packed(2024, 3, 1, 11, 0)));
    // This file is now one minute off its row's date, so it is rewritten. The 17 file is exactly
    // one hour later and is left as it is.
    ASSERT_TRUE(SetFilePackedTime(folder + "4999_jul.txt", PackDosDateTime(QDateTime(QDate(2023, 12, 24), QTime(18, 31, 10)))));
    Export();
    // Only the one rewrite is logged. The rewrite puts back the row's 18:30:10 date.
    EXPECT_EQ(Writes(), QStringList{"Oppdaterar fila " + folder + "4999_jul.txt"});
    EXPECT_EQ(FilePackedTime(folder + "4999_jul.txt"), PackDosDateTime(QDateTime(QDate(2023, 12, 24), QTime(18, 30, 10))));

    // A rewrite that fails keeps the previous file with its old date and is told in the run log.
    c.Execute("DELETE FROM document_blob_1 WHERE id=5000");
    // The 2020 date makes the file stale, so the export tries to rewrite it. The rewrite fails
    // because the content row was just deleted.
    ASSERT_TRUE(SetFilePackedTime(folder + "5000_fem.txt", Packed(2020, 1, 1, 0, 0)));
    Export();
    // The attempt is still logged as an update, and the error line follows it.
    EXPECT_EQ(Writes(), QStringList{"Oppdaterar fila " + folder + "5000_fem.txt"});
    EXPECT_TRUE(Texts(session_.Log().Lines()).contains("FEIL: Dokument 5000 vart ikkje lagra: ingen rad med id 5000 i document_blob_1"));
    EXPECT_EQ(ReadText(folder + "5000_fem.txt"), QStringLiteral("content of 5000"));
    EXPECT_EQ(FilePackedTime(folder + "5000_fem.txt"), Packed(2020, 1, 1, 0, 0));
    EXPECT_EQ(session_.Documents().LastResult().changed, 0);
    EXPECT_EQ(session_.Documents().LastResult().failed, 1);
    // The count of files stays at five, so the failed rewrite left no extra file behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 5);  // no temporary file left
    // A document that fails is counted in `failed` and does not ask the program to exit.
    EXPECT_FALSE(ProgramExitRequested());
}

TEST_F(DocumentExportTest, MissingDateNoNameAndTheDocumentTableItself) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "doc_plain");
    MySqlConnection& c = db.connection();
    CreateDocuments(c, false);
    // Ids 30 and 31 have no creation date. The name of 12345 is only question marks, written with
    // escapes so they are not read as a trigraph.
    c.Execute("INSERT INTO document (id, dataincluded, document_created, document_name, document_data) VALUES "
              "(30, '1', NULL, 'nodate.txt', 'thirty'), (12345, '1', '2024-01-02 03:04:00', '?\?\?', 'nameless'), "
              "(31, '1', NULL, 'nodate2.txt', 'thirty-one')");
    testing::ConnectShared(server, db.name());
    session_.LoadDatabase();

    // No folder: the message and nothing else.
    session_.SetDocumentFolder(Folder("docs") + "missing/");
    // The folder does not exist, so the export only shows its message and writes no run log line.
    Export();
    EXPECT_EQ(said_.messages, QStringList{"Du må velge mappe som filene skal kopierast til."});
    EXPECT_TRUE(session_.Log().Lines().isEmpty());
    EXPECT_TRUE(session_.DocumentSaveStopped());

    const QString folder = Folder("docs");
    session_.SetDocumentFolder(folder);
    // The two seconds of slack cover the two-second steps of the DOS time stored on the file.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    Export();
    EXPECT_FALSE(SeparateBlobTable());
    EXPECT_EQ(said_.messages,
              QStringList(2, "Dokumentet har ikkje dato for oppretting (document_created). Dagens dato vil bli brukt."));
    EXPECT_EQ(ReadText(folder + "30_nodate.txt"), QStringLiteral("thirty"));
    const QDateTime dated = UnpackDosDateTime(*FilePackedTime(folder + "30_nodate.txt"));
    EXPECT_GE(dated, before);
    const QStringList nameless = QDir(folder).entryList({"12345_FIL_*"}, QDir::Files);
    ASSERT_EQ(nameless.size(), 1);
    // The generated name is FIL, then day, a three-letter lowercase month (ø allowed), year, and
    // hour_minute.
    EXPECT_TRUE(QRegularExpression("^12345_FIL_\\d\\d_[a-zø]{3}_\\d{4} \\d\\d_\\d\\d$").match(nameless[0]).hasMatch())
        << nameless[0].toStdString();
    EXPECT_EQ(ReadText(folder + nameless[0]), QStringLiteral("nameless"));
}

TEST_F(DocumentExportTest, AStopRequestEndsTheExportBeforeTheNextRow) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "doc_stop");
    MySqlConnection& c = db.connection();
    CreateDocuments(c, true);
    for (int id = 1; id <= 4; ++id)
        AddDocument(c, id, "'1'", "'2024-01-02 03:04:00'", "d" + std::to_string(id), "document_blob");
    testing::ConnectShared(server, db.name());
    session_.LoadDatabase();
    session_.SetDocumentFolder(Folder("docs"));
    // Ascending id order makes the rows come as 1, 2, 3, 4, so the second event falls on row 2.
    session_.SetDocumentOrder(DocumentOrder::kId);
    session_.SetDescending(false);
    int events = 0;
    // The hook runs on each event the session reports. On the second event the export is busy with
    // row 2, and pressing the same button again asks it to stop.
    said_.onEvent = [&] {
        if (++events == 2) {
            EXPECT_EQ(session_.Display().documentCaption, QStringLiteral("Avbryt"));
            // "2 av 4 (1 endra)" is row 2 of 4 with one file written so far, followed by the
            // current row's id.
            EXPECT_EQ(session_.Display().statusLine, QStringLiteral("2 av 4 (1 endra)    dokument-ID: 2"));
            session_.Button4Click();
        }
    };
    session_.Log().Clear();
    // With no export running, this click starts one. The hook's click during the run is the stop
    // request.
    session_.Button4Click();
    // Row 2 still gets its file; the stop takes effect before row 3. The names have no extension
    // because the document names have none.
    EXPECT_EQ(QDir(Folder("docs")).entryList(QDir::Files), (QStringList{"1_d1", "2_d2"}));
    const QStringList log = Texts(session_.Log().Lines());
    // The run log ends with the stop line, then the usual closing line.
    EXPECT_EQ(log.mid(log.size() - 2), (QStringList{"Avbryt lagring av dokument.", "Fillagring ferdig."}));
    EXPECT_TRUE(session_.DocumentSaveStopped());
}

}  // namespace
}  // namespace dumpvakt
