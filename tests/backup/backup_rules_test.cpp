// The backup window's pure rules: table marks and the list buttons, the databases offered, the
// administrator addresses, names from the server as file names, the run log's file and its saves,
// and the document files' names, blob tables and dates.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include "backup/administrator_addresses.h"
#include "backup/document_files.h"
#include "backup/file_name_component.h"
#include "backup/run_log.h"
#include "backup/server_database_list.h"
#include "backup/table_marks.h"
#include "environment/atomic_file.h"
#include "temp_dir.h"

namespace dumpvakt {
namespace {

// Any character other than '1' reads as unticked, so "1x0" gives true, false, false.
QList<bool> Ticks(const char* bits) {
    QList<bool> ticks;
    for (const char* c = bits; *c; ++c) ticks << (*c == '1');
    return ticks;
}

// Marks are one '1' or other character per table in list order; by-name marks survive tables being
// added, and the buttons turn whole tick lists over.
TEST(TableMarks, ReadWriteAndButtons) {
    struct Case {
        const char* marks;
        int count;
        const char* ticks;
    };
    // A mark string is fitted to the table count: "101" for five tables pads to "10100", seven
    // marks for three tables are cut to "111", the 'x' in "1x1" is unticked, and zero tables give
    // an empty list.
    for (const Case& c : {Case{"101", 5, "10100"}, Case{"1111111", 3, "111"}, Case{"", 2, "00"},
                          Case{"1x1", 3, "101"}, Case{"11", 0, ""}}) {
        EXPECT_EQ(TicksFromMarks(QString::fromLatin1(c.marks), c.count), Ticks(c.ticks)) << c.marks;
    }
    EXPECT_EQ(MarksFromTicks(Ticks("10110")), QStringLiteral("10110"));

    // By name: a table added since the marks were saved shifts nothing; names with the separator
    // characters survive; a table without a mark gets the caller's choice.
    const QStringList saved = {"a", "b,c", "d%e", "ø"};
    // Saved ticks 1010 mark "a" and "d%e"; the comma and percent in the names are the characters a
    // by-name encoding must keep apart from its separators.
    const QString byName = NameMarksFromTicks(saved, Ticks("1010"));
    const QStringList now = {"a", "aa_new", "b,c", "d%e", "ø"};
    // "aa_new" is inserted at index 1, yet "d%e" stays ticked at its new index 3, so marks follow
    // names rather than positions; only the new table takes the caller's choice.
    EXPECT_EQ(TicksFromNameMarks(byName, now, false), Ticks("10010"));
    EXPECT_EQ(TicksFromNameMarks(byName, now, true), Ticks("11010"));
    // With no saved marks at all, every table takes the caller's choice.
    EXPECT_EQ(TicksFromNameMarks(QString(), now, true), Ticks("11111"));

    // One of three ticked turns all off, two of three turns all on; an empty list stays empty.
    EXPECT_EQ(ToggleAllTicks(Ticks("100")), Ticks("000"));
    EXPECT_EQ(ToggleAllTicks(Ticks("011")), Ticks("111"));
    EXPECT_EQ(ToggleAllTicks({}), QList<bool>{});
    EXPECT_EQ(InvertedTicks(Ticks("1001")), Ticks("0110"));
    const QStringList names = {"users", "document_blob", "document_blob_1", "blob", "x_blobs"};
    // "document_blob", "document_blob_1" and "x_blobs" count as blob tables, while a table named
    // just "blob" does not.
    EXPECT_EQ(BlobTableTicks(names), Ticks("01101"));
    // Passing true ticks exactly the non-blob tables, the inverse of the line above; false ticks
    // every table.
    EXPECT_EQ(SwitchTicks(names, true), Ticks("10010"));
    EXPECT_EQ(SwitchTicks(names, false), Ticks("11111"));
}

TEST(OfferedDatabases, DropsTheServersOwnAndNamesWithHash) {
    const QStringList server = {"information_schema", "kunde", "mysql", "mysqlx", "performance_schema",
                                "sys", "system", "a#b", "#mysql50#old", "Sys"};
    // Only exact, case-sensitive names are dropped: "mysqlx", "system" and "Sys" stay, and any
    // name holding '#' goes.
    EXPECT_EQ(OfferedDatabases(server), (QStringList{"kunde", "mysqlx", "system", "Sys"}));
}

TEST(AdministratorAddresses, FirstOnesOfTheSetting) {
    // Entries are trimmed, empty ones between commas are skipped, and the list is cut at the given
    // count.
    const QString setting = QStringLiteral(" a@x.no, b@x.no,,c@x.no ,d@x.no,e@x.no,f@x.no");
    EXPECT_EQ(AdministratorAddresses(setting, 5), (QStringList{"a@x.no", "b@x.no", "c@x.no", "d@x.no", "e@x.no"}));
    EXPECT_EQ(AdministratorAddresses(setting, 4).size(), 4);
    EXPECT_TRUE(AdministratorAddresses(QString(), 5).isEmpty());
}

TEST(FileNameComponent, ServerNamesStayOneComponent) {
    struct Case {
        QString name;
        QString component;
    };
    // '/' becomes "@002f" and a lone "." or ".." is escaped whole so no name leaves its folder;
    // "..." is an ordinary name. '@' itself becomes "@0040", so "a@002fb" maps to "a@0040002fb"
    // and cannot meet the component made from "a/b".
    for (const Case& c : {Case{"orders", "orders"}, Case{"a/b", "a@002fb"}, Case{"../../etc", "..@002f..@002fetc"},
                          Case{"..", "@002e@002e"}, Case{".", "@002e"}, Case{"...", "..."}, Case{"ærøy", "ærøy"},
                          Case{QString("a") + QChar(u'\0') + "b", "a@0000b"}, Case{"a@002fb", "a@0040002fb"}}) {
        EXPECT_EQ(FileNameComponent(c.name), c.component) << c.name.toStdString();
    }
    // The log lies in a folder named by the database's component, and the file name repeats it
    // with the date as dd.MM.yyyy.
    EXPECT_EQ(RunLogFileName("/srv/b/", "kunde", QDate(2024, 4, 15)),
              QStringLiteral("/srv/b/kunde/kunde_15.04.2024_qSQL-log.txt"));
    EXPECT_EQ(RunLogFileName("/srv/b/", "x/y", QDate(2024, 4, 5)),
              QStringLiteral("/srv/b/x@002fy/x@002fy_05.04.2024_qSQL-log.txt"));
}

// A save made by a nested handler scope, such as a stop press, must not leave the file short: the
// outer scope's later save writes the whole run.
TEST(RunLog, AStopPressSaveIsKeptByTheRunsLastSave) {
    testing::TempDir temp;
    const QString file = QString::fromStdString(temp.folder()) + "run.txt";
    RunLog log;
    QStringList shown;
    log.SetLineListener([&](const QString& line) { shown << line; });
    {
        RunLogHandlerScope outer(log);
        log.Log("first");
        {
            RunLogHandlerScope inner(log);  // the stop press inside the run
            log.Log("second");
            log.Save(file);
        }
        // Leaving the inner scope empties the buffered lines, yet the final file still holds all
        // three, so the run's save covers lines already saved.
        EXPECT_TRUE(log.Lines().isEmpty());
        log.Log("third");
        log.Save(file);
    }
    // Every line of the run, each "dd.MM.yyyy HH:mm:ss text", CR LF.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(QString::fromUtf8(*ReadWholeFile(file)), shown.join("\r\n") + "\r\n");
    // The stamp "dd.MM.yyyy HH:mm:ss" is 19 characters, so the text starts at index 19 after one
    // space.
    EXPECT_EQ(shown[0].mid(19), " first");

    // The next run replaces the file.
    {
        RunLogHandlerScope next(log);
        log.Log("fourth");
        log.Save(file);
    }
    // The new run's file holds only its own line, shown[3], not the earlier run's three.
    EXPECT_EQ(QString::fromUtf8(*ReadWholeFile(file)), shown[3] + "\r\n");
}

TEST(DocumentFiles, NamesFromIdAndCleanedName) {
    const QDateTime created(QDate(2024, 5, 5), QTime(9, 7, 31));
    struct Case {
        QString name;
        QString file;
    };
    for (const Case& c : {Case{"report:2024/final.pdf", "17_report2024final.pdf"},
                          Case{"???", "17_FIL_05_mai_2024 09_07"},
                          Case{"", "17_FIL_05_mai_2024 09_07"},
                          Case{"a'b\"c*d<e>f|g\\h", "17_abcdefgh"},
                          Case{"..", "17_.."},
                          Case{"../../etc/passwd", "17_....etcpasswd"},
                          Case{"Årsrapport ÆØÅ.docx", "17_Årsrapport ÆØÅ.docx"}}) {
        EXPECT_EQ(DocumentFileName("/d/", 17, c.name, created), "/d/" + c.file) << c.name.toStdString();
    }
    EXPECT_EQ(CleanDocumentName("?", QDateTime(QDate(2023, 12, 24), QTime(23, 59))), "FIL_24_des_2023 23_59");
    // Without a stored creation date the id alone tells the document apart.
    EXPECT_EQ(DocumentFileName("/d/", 17, "?", QDateTime()), "/d/17_FIL");
}

TEST(DocumentFiles, NamesTooLongForTheFileSystemAreCutAtWholeCharacters) {
    struct Case {
        QString name;
        int maxBytes;
        QString kept;
    };
    const QString oes = QString(300, u'ø');
    // Each 'ø' is two UTF-8 bytes: 20 bytes less ".pdf" leaves 16 for eight, and 21 leaves 17,
    // still eight. '€' is three bytes, so "ab€" does not fit in 4, and each emoji is four bytes,
    // so 9 keeps one.
    for (const Case& c : {Case{"a.pdf", 10, "a.pdf"}, Case{oes + ".pdf", 20, QString(8, u'ø') + ".pdf"},
                          Case{oes + ".pdf", 21, QString(8, u'ø') + ".pdf"}, Case{"ab€.txt", 8, "ab.txt"},
                          Case{"x." + QString(300, u'a'), 10, "x.aaaaaaaa"},
                          Case{QString::fromUtf8("😀😀.txt"), 9, QString::fromUtf8("😀.txt")}}) {
        const QString kept = ShortenFileName(c.name, c.maxBytes);
        EXPECT_EQ(kept, c.kept) << c.name.left(20).toStdString();
        EXPECT_LE(kept.toUtf8().size(), c.maxBytes);
    }
    // The whole file name and its temporary name fit; the id stays in front.
    const QString file = DocumentFileName("/d/", 123456, oes + ".pdf", QDateTime::currentDateTime());
    // mid(3) drops "/d/", leaving only the file name, which must fit the limit together with the
    // atomic writer's temporary suffix.
    const QByteArray name = QFile::encodeName(file.mid(3));
    EXPECT_LE(name.size() + kAtomicTemporarySuffixBytes, kMaxFileNameBytes);
    EXPECT_TRUE(name.startsWith("123456_øø"));
    EXPECT_TRUE(name.endsWith("ø.pdf"));
}

TEST(DocumentFiles, BlobTableByLayoutAndId) {
    struct Case {
        qint64 id;
        bool separate, numbered;
        const char* table;
    };
    // With separate numbered tables the suffix is id / 5000 in whole numbers: 4999 gives none,
    // 5000 and 9999 give 1, 12345 gives 2.
    for (const Case& c : {Case{4999, true, true, "document_blob"}, Case{5000, true, true, "document_blob_1"},
                          Case{9999, true, true, "document_blob_1"}, Case{12345, true, true, "document_blob_2"},
                          Case{12345, true, false, "document_blob"}, Case{12345, false, true, "document"},
                          Case{1, false, false, "document"}}) {
        EXPECT_EQ(BlobTableFor(c.id, c.separate, c.numbered), QString::fromLatin1(c.table)) << c.id;
    }
}

TEST(DocumentFiles, PackedDatesAndTheOneHourRule) {
    const QDateTime moment(QDate(2024, 4, 15), QTime(10, 23, 45));
    const std::uint32_t packed = PackDosDateTime(moment);
    // Fields are year-1980 (44) in bits 25 up, month from 21, day from 16, hour from 11, minute
    // from 5, and seconds halved (45 to 22).
    EXPECT_EQ(packed, (44u << 25) | (4u << 21) | (15u << 16) | (10u << 11) | (23u << 5) | 22u);
    // Halved seconds lose the odd second, so 45 comes back as 44.
    EXPECT_EQ(UnpackDosDateTime(packed), QDateTime(QDate(2024, 4, 15), QTime(10, 23, 44)));
    // An hour more adds 1 to the hour field at bit 11, which is 2048.
    EXPECT_EQ(PackDosDateTime(moment.addSecs(3600)), packed + 2048);
    // Moments before 1980 and invalid ones pack to 0, and 0 unpacks to an invalid date.
    EXPECT_EQ(PackDosDateTime(QDateTime(QDate(1979, 12, 31), QTime(23, 0))), 0u);
    EXPECT_EQ(PackDosDateTime(QDateTime()), 0u);
    EXPECT_FALSE(UnpackDosDateTime(0).isValid());
    // A document's date outside what the packed form holds becomes its nearest moment, so a file
    // keeps a date that a later export finds unchanged.
    EXPECT_EQ(PackDocumentDate(QDateTime(QDate(1975, 5, 17), QTime(12, 0))),
              PackDosDateTime(QDateTime(QDate(1980, 1, 1), QTime(0, 0))));
    EXPECT_EQ(PackDocumentDate(moment), packed);

    // A first value equal to the second, or exactly one hour later, counts as unchanged; a minute
    // later or an hour earlier does not.
    EXPECT_TRUE(FileDateUnchanged(packed, packed));
    EXPECT_TRUE(FileDateUnchanged(packed + 2048, packed));
    EXPECT_FALSE(FileDateUnchanged(PackDosDateTime(moment.addSecs(60)), packed));
    EXPECT_FALSE(FileDateUnchanged(packed - 2048, packed));

    testing::TempDir temp;
    const QString file = QString::fromStdString(temp.WriteFile("doc.pdf", "x").string());
    ASSERT_TRUE(SetFilePackedTime(file, packed));
    EXPECT_EQ(FilePackedTime(file), packed);
    // Setting 0 fails and leaves the earlier time on the file; a missing file gives no value.
    EXPECT_FALSE(SetFilePackedTime(file, 0));
    EXPECT_EQ(FilePackedTime(file), packed);
    EXPECT_FALSE(FilePackedTime(file + ".missing").has_value());
}

}  // namespace
}  // namespace dumpvakt
