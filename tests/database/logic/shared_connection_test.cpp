/*
 * Drives DatabaseConnection against a real test server in throw-away databases: preparing,
 * connecting, running statements, switching databases, failed connects and the question to quit,
 * the document storage layout read at connect, read-only versus writable table queries chosen from
 * the user's rights string, and the presence statements sent by Finish. Each test skips itself
 * when no test server is configured. Results are checked through the connection's own state and
 * the program log, read via the fixture's LoggedTexts, and through the recording reporter's
 * questions and messages. A second direct connection from ScratchDatabase confirms what actually
 * reached the server.
 */
#include "database/database_connection.h"

#include <gtest/gtest.h>

#include "database_fixture.h"

namespace dumpvakt {
namespace {

using testing::ScratchDatabase;

// user_ is declared before connection_ because connection_ is built from it; tests set user_'s
// rights, id and presence state after construction, and the connection's behaviour follows those
// changes.
class SharedConnectionTest : public testing::DatabaseTest {
protected:
    LogonUserRecord user_;
    DatabaseConnection connection_{user_};
};

TEST_F(SharedConnectionTest, ConnectsRunsStatementsAndSwitchesDatabase) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase first(server, "conn_first");
    ScratchDatabase second(server, "conn_second");
    first.connection().Execute("CREATE TABLE t1 (n INT)");
    first.connection().Execute("CREATE VIEW v1 AS SELECT n FROM t1");
    second.connection().Execute("CREATE TABLE other (n INT)");

    // Prepare logs the preparation line and leaves the state at 0 until a connect.
    connection_.Prepare();
    EXPECT_EQ(connection_.ConnectionState(), 0);
    // Before any connect there is no statement object: only the log line, and still "yes".
    EXPECT_TRUE(connection_.RunSQL(QStringLiteral("DELETE FROM t1")));
    // Disconnecting what is not connected says nothing.
    EXPECT_FALSE(connection_.Disconnect());
    EXPECT_EQ(LoggedTexts(), (QStringList{QStringLiteral("qConnect: Klargjer tilkopling til SQL-tenar"),
                                          QStringLiteral("SQLERROR: qSQLCommand=Nil")}));
    EXPECT_EQ(connection_.Command(), nullptr);

    // The test server's host:port, user and password are copied into the connection's parameters
    // along with the first scratch database's name.
    PointAt(connection_.Parameters(), server, first.name());
    ASSERT_TRUE(connection_.Connect());
    EXPECT_EQ(connection_.ConnectionState(), 1);
    ASSERT_NE(connection_.Command(), nullptr);
    const QString who = connection_.Parameters().User + u'@' + ServerText(server);
    // mid(1) skips the preparation line, leaving the target (user@host:port and database) and the
    // success line.
    EXPECT_EQ(LoggedStartingWith(QStringLiteral("qConnect: ")).mid(1),
              (QStringList{QStringLiteral("qConnect: ") + who + QStringLiteral(" DB: ") +
                               QString::fromStdString(first.name()),
                           QStringLiteral("qConnect: Tilkopla")}));
    QStringList tables = connection_.ServerTableNames();
    tables.sort();
    EXPECT_EQ(tables, (QStringList{QStringLiteral("t1"), QStringLiteral("v1")}));
    MySqlConnection& driver = *connection_.Connection();
    // The session must use utf8mb4, a compressed protocol and autocommit, which is why the later
    // insert is seen at once by another connection.
    EXPECT_EQ(Scalar(driver, "SELECT @@character_set_connection"), "utf8mb4");
    EXPECT_EQ(Scalar(driver, "SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS "
                             "WHERE VARIABLE_NAME='COMPRESSION'"),
              "ON");
    EXPECT_EQ(Scalar(driver, "SELECT @@autocommit"), "1");

    // A statement is logged, then run and committed at once: another connection sees it.
    EXPECT_TRUE(connection_.RunSQL(QStringLiteral("INSERT INTO t1 VALUES (42)")));
    EXPECT_EQ(LoggedTexts().last(), QStringLiteral("RunSQL: INSERT INTO t1 VALUES (42)"));
    EXPECT_EQ(Scalar(first.connection(), "SELECT n FROM t1"), "42");
    // A failing statement is logged first and its error reaches the caller.
    EXPECT_THROW(connection_.RunSQL(QStringLiteral("INSERT INTO missing VALUES (1)")), DatabaseError);
    EXPECT_EQ(LoggedTexts().last(), QStringLiteral("RunSQL: INSERT INTO missing VALUES (1)"));

    // Switching the database: store the name, disconnect, connect.
    connection_.Parameters().Database = QString::fromStdString(second.name());
    EXPECT_TRUE(connection_.Disconnect());
    EXPECT_EQ(connection_.ConnectionState(), 0);
    EXPECT_EQ(LoggedTexts().last(), QStringLiteral("qConnect: Fråkopla"));
    ASSERT_TRUE(connection_.Connect());
    EXPECT_EQ(connection_.ServerTableNames(), QStringList{QStringLiteral("other")});
    EXPECT_EQ(connection_.Connection()->CurrentDatabase(), second.name());
    // A fully working run must not have told the user anything.
    EXPECT_TRUE(said_.messages.isEmpty()) << said_.messages.join(u'\n').toStdString();
}

TEST_F(SharedConnectionTest, AFailedConnectAsksWhetherToQuit) {
    DV_REQUIRE_TEST_SERVER(server);
    const QString question = QStringLiteral(
        "Tilkoplinga til valideringstenaren feila. Det er truleg ikkje nettverksforbindelse. Vil du avslutte "
        "programmet?");
    connection_.Prepare();
    PointAt(connection_.Parameters(), server, "");
    // Appending to the right password guarantees the login fails while host and user stay valid.
    connection_.Parameters().Password += QStringLiteral("-wrong");

    // "No": the program goes on, the failure is told and the state stays -1.
    said_.yesNoAnswer = false;
    EXPECT_FALSE(connection_.Connect());
    EXPECT_EQ(connection_.ConnectionState(), -1);
    // Only the preparation and the attempt lines; no success line follows.
    EXPECT_EQ(LoggedStartingWith(QStringLiteral("qConnect: ")).size(), 2);  // preparing, connecting
    EXPECT_EQ(said_.questions, QStringList{question});
    EXPECT_EQ(said_.messages, QStringList{QStringLiteral("Kan ikkje kople til ") + ServerText(server)});
    EXPECT_FALSE(ProgramClosing());
    EXPECT_FALSE(ProgramExitRequested());

    // "Yes" (the preset answer): the program is closing with status 1, nothing more is told.
    said_.yesNoAnswer.reset();
    said_.messages.clear();
    EXPECT_FALSE(connection_.Connect());
    EXPECT_TRUE(ProgramClosing());
    EXPECT_TRUE(ProgramExitRequested());
    EXPECT_EQ(ProgramExitCode(), 1);
    EXPECT_TRUE(said_.messages.isEmpty());

    // While closing, connects and table queries do nothing at all.
    const qsizetype logged = LoggedTexts().size();
    connection_.Parameters().Password = QString::fromStdString(server.password);
    EXPECT_FALSE(connection_.Connect());
    TableQuery query;
    query.SetSQL(QStringLiteral("SELECT 1"));
    // While closing, the query is not opened and the call still returns 0, not -1.
    EXPECT_EQ(connection_.OpenTableQuery(query, QStringLiteral("document")), 0);
    EXPECT_FALSE(query.IsOpen());
    EXPECT_EQ(LoggedTexts().size(), logged);
}

TEST_F(SharedConnectionTest, DocumentLayoutFollowsTheDocumentColumnsAndBlobTables) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "conn_layout");
    struct Step {
        const char* change;
        bool separate;
        bool numbered;
    };
    // Each step changes the schema and the layout is read again after a reconnect: with no
    // document table blobs are separate; a document table with a document_data column keeps them
    // inline even when a numbered blob table exists; without that column and with document_blob_1
    // present the tables are separate and numbered; removing document_blob_1 leaves them separate
    // but not numbered.
    const Step steps[] = {
        {"CREATE TABLE unrelated (n INT)", true, false},  // no document table at all
        {"CREATE TABLE document (id INT, document_data LONGBLOB)", false, false},
        {"CREATE TABLE document_blob_1 (id INT, document_data LONGBLOB)", false, false},
        {"ALTER TABLE document DROP COLUMN document_data, ADD COLUMN name TEXT", true, true},
        {"DROP TABLE document_blob_1", true, false},
    };
    connection_.Prepare();
    PointAt(connection_.Parameters(), server, db.name());
    for (const Step& step : steps) {
        db.connection().Execute(step.change);
        // The return value is ignored; on the first pass nothing is connected yet.
        connection_.Disconnect();
        ASSERT_TRUE(connection_.Connect()) << step.change;
        EXPECT_EQ(connection_.SeparateBlobTable(), step.separate) << step.change;
        EXPECT_EQ(connection_.NumberedBlobTables(), step.numbered) << step.change;
    }
}

TEST_F(SharedConnectionTest, TableQueriesAreReadOnlyUnlessTheUserMayWriteTheTable) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "conn_query");
    MySqlConnection& setup = db.connection();
    setup.Execute("CREATE TABLE document (id INT PRIMARY KEY, document_name VARCHAR(50), size DOUBLE, "
                  "document_created DATETIME, updated DATETIME, dataincluded INT, document_data BLOB)");
    setup.Execute("INSERT INTO document VALUES (17, 'Årsrapport', 2.5, '0000-00-00 00:00:00', "
                  "'2024-04-15 10:23:45', 1, x'00FF'), (18, 'Plan', NULL, NULL, '2024-04-16 08:00:00', NULL, NULL)");
    setup.Execute("CREATE TABLE comments (n INT)");
    setup.Execute("INSERT INTO comments VALUES (1)");
    // Only "document" has write rights; "calendar" has read only.
    user_.Parameters = QStringLiteral("document=RW;calendar=R;offer=W");
    connection_.Prepare();
    PointAt(connection_.Parameters(), server, db.name());
    ASSERT_TRUE(connection_.Connect());

    struct Case {
        const char* table;
        const char* sql;
        bool readOnly;
    };
    // A table name maps to a rights key before the lookup, as the inline comments show; an empty
    // name finds no rights and is read-only.
    const Case cases[] = {
        {"document", "SELECT * FROM document ORDER BY id", false},
        {"document_blob_3", "SELECT * FROM document ORDER BY id", false},  // rights of "document"
        {"comments", "SELECT * FROM comments", true},                     // rights of "calendar": R
        {"calc", "SELECT * FROM comments", true},                         // "offer=W" has no closing ";"
        {"", "SELECT * FROM comments", true},
    };
    for (const Case& c : cases) {
        TableQuery query;
        query.SetSQL(QString::fromUtf8(c.sql));
        // A fresh log per case, so the two lines checked belong to this open only.
        StartLogAfresh();
        ASSERT_EQ(connection_.OpenTableQuery(query, QString::fromUtf8(c.table)), 0) << c.table;
        EXPECT_EQ(query.ReadOnly(), c.readOnly) << c.table;
        const QString table = QString::fromUtf8(c.table);
        // The log marks the chosen mode: " (LES)" for read-only, " (LES/SKRIV)" for writable.
        EXPECT_EQ(LoggedTexts(), (QStringList{QStringLiteral("Opnar Query ") + table +
                                                  (c.readOnly ? QStringLiteral(" (LES)") : QStringLiteral(" (LES/SKRIV)")),
                                              QStringLiteral("Query på ") + table + QStringLiteral(" er utført")}))
            << c.table;
        if (c.readOnly) {
            // Nothing reaches the server through a read-only query.
            EXPECT_THROW(query.Edit(), DatabaseError) << c.table;
            EXPECT_THROW(query.SetFieldValue(QStringLiteral("n"), 5), DatabaseError) << c.table;
            EXPECT_THROW(query.Post(), DatabaseError) << c.table;
            // The row still holds 1, so none of the rejected calls reached the table.
            EXPECT_EQ(Scalar(setup, "SELECT n FROM comments"), "1");
        }
    }

    // Fields by name, row by row.
    TableQuery documents;
    documents.SetSQL(QStringLiteral("SELECT * FROM document ORDER BY id"));
    ASSERT_EQ(connection_.OpenTableQuery(documents, QStringLiteral("document")), 0);
    EXPECT_FALSE(documents.IsEmpty());
    EXPECT_EQ(documents.RecordCount(), 2);
    EXPECT_EQ(documents.RecNo(), 1);
    EXPECT_EQ(documents.FieldByName(QStringLiteral("id")).AsInteger(), 17);
    // Field names match regardless of case, and integers come back as qlonglong in a QVariant.
    EXPECT_EQ(documents.FieldByName(QStringLiteral("ID")).AsVariant(), QVariant(qlonglong(17)));
    EXPECT_EQ(documents.FieldByName(QStringLiteral("document_name")).AsText(), QStringLiteral("Årsrapport"));
    EXPECT_EQ(documents.FieldByName(QStringLiteral("size")).AsFloat(), 2.5);
    EXPECT_EQ(documents.FieldByName(QStringLiteral("size")).AsVariant(), QVariant(2.5));
    EXPECT_EQ(documents.FieldByName(QStringLiteral("document_data")).AsVariant(), QVariant(QByteArray("\0\xff", 2)));
    EXPECT_EQ(documents.FieldByName(QStringLiteral("updated")).AsDateTime(),
              QDateTime(QDate(2024, 4, 15), QTime(10, 23, 45)));
    // The stored all-zero date cannot become a QDateTime, so reading it throws instead of
    // returning an invalid value.
    EXPECT_THROW(documents.FieldByName(QStringLiteral("document_created")).AsDateTime(), DatabaseError);  // zero date
    EXPECT_THROW(documents.FieldByName(QStringLiteral("document_name")).AsInteger(), DatabaseError);
    EXPECT_THROW(documents.FieldByName(QStringLiteral("missing")), DatabaseError);

    // A writable query changes its row in the table (the repair of an unreadable date).
    documents.Edit();
    documents.SetFieldValue(QStringLiteral("document_created"),
                            documents.FieldByName(QStringLiteral("updated")).AsDateTime());
    documents.Post();
    EXPECT_EQ(documents.FieldByName(QStringLiteral("document_created")).AsText(),
              QStringLiteral("2024-04-15 10:23:45"));
    EXPECT_EQ(Scalar(setup, "SELECT GROUP_CONCAT(IFNULL(document_created, 'NULL') ORDER BY id) FROM document"),
              "2024-04-15 10:23:45,NULL");

    documents.Next();
    EXPECT_EQ(documents.RecNo(), 2);
    // A NULL field reads as 0 through AsInteger but as an invalid QVariant through AsVariant.
    EXPECT_TRUE(documents.FieldByName(QStringLiteral("dataincluded")).IsNull());
    EXPECT_EQ(documents.FieldByName(QStringLiteral("dataincluded")).AsInteger(), 0);
    EXPECT_FALSE(documents.FieldByName(QStringLiteral("size")).AsVariant().isValid());
    documents.Next();
    EXPECT_TRUE(documents.Eof());

    // A failing query: logged with its text, told with the table's name, -1.
    TableQuery broken;
    broken.SetSQL(QStringLiteral("SELECT * FROM missing"));
    // A failed open returns -1, logs the SQL after "SQLERROR: " and tells the user the table name.
    EXPECT_EQ(connection_.OpenTableQuery(broken, QStringLiteral("missing")), -1);
    EXPECT_EQ(LoggedTexts().last(), QStringLiteral("SQLERROR: SELECT * FROM missing"));
    EXPECT_EQ(said_.messages, QStringList{QStringLiteral("Det oppsto ein feil under opning av tabellen missing")});

    // A closed connection is opened first.
    connection_.Disconnect();
    TableQuery again;
    again.SetSQL(QStringLiteral("SELECT n FROM comments"));
    // The query connects a disconnected connection by itself before opening.
    EXPECT_EQ(connection_.OpenTableQuery(again, QStringLiteral("comments")), 0);
    EXPECT_EQ(connection_.ConnectionState(), 1);
    EXPECT_EQ(again.FieldByName(QStringLiteral("n")).AsInteger(), 1);
}

TEST_F(SharedConnectionTest, PresenceStatementsAtExit) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "conn_finish");
    CreateUsersTable(db.connection());
    const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
    const QDateTime future = QDateTime::currentDateTime().addSecs(3600);
    struct Case {
        bool suiteFolder;
        qint32 presence;
        QDateTime workdayEnd;
        QStringList statements;
    };
    // Each case gives the program path, the user's presence state and the workday end: a path in
    // the suite folder adds object_tag=2, presence 3 with the workday already over adds
    // checked=12, and presence 11 sends nothing.
    const Case cases[] = {
        {true, 3, past,
         {QStringLiteral("RunSQL: UPDATE users SET object_tag=2 WHERE id=1"),
          QStringLiteral("RunSQL: UPDATE users SET checked=12 WHERE id=1")}},
        {false, 3, past, {QStringLiteral("RunSQL: UPDATE users SET checked=12 WHERE id=1")}},
        {false, 11, past, {}},
        {true, 3, future, {QStringLiteral("RunSQL: UPDATE users SET object_tag=2 WHERE id=1")}},
    };
    for (const Case& c : cases) {
        SetProgramFilePath(c.suiteFolder ? QStringLiteral("/opt/Fjord11/dumpvakt") : QStringLiteral("/opt/dumpvakt"));
        // The row is reset for every case, so the final check shows only this case's statements.
        db.connection().Execute("UPDATE users SET checked=3, object_tag=0 WHERE id=1");
        user_.UserId = 1;
        user_.PresenceState = c.presence;
        connection_.Prepare();
        PointAt(connection_.Parameters(), server, db.name());
        ASSERT_TRUE(connection_.Connect());
        StartLogAfresh();
        connection_.Finish(c.workdayEnd);
        EXPECT_EQ(LoggedTexts(), c.statements);
        // The expected row is worked out from the case: "12" only when checked=12 was sent, and
        // ",2" only for the suite folder; for example, the first case gives "12,2".
        EXPECT_EQ(Scalar(db.connection(), "SELECT CONCAT(checked, ',', object_tag) FROM users WHERE id=1"),
                  std::string(c.statements.join(u' ').contains(u"checked=12") ? "12" : "3") +
                      (c.suiteFolder ? ",2" : ",0"));
        // Finish releases the driver connection and the command and leaves the state at 0,
        // whatever was sent.
        EXPECT_EQ(connection_.Connection(), nullptr);
        EXPECT_EQ(connection_.Command(), nullptr);
        EXPECT_EQ(connection_.ConnectionState(), 0);
    }

    // A statement that fails (the table is gone) is logged and the clean-up still ends.
    connection_.Prepare();
    ASSERT_TRUE(connection_.Connect());
    db.connection().Execute("DROP TABLE users");
    StartLogAfresh();
    connection_.Finish(past);
    const QStringList logged = LoggedTexts();
    // Each of the two statement lines is followed by its error line, and Finish still completes
    // and releases the connection.
    ASSERT_EQ(logged.size(), 4) << logged.join(u'\n').toStdString();
    EXPECT_TRUE(logged[1].startsWith(QStringLiteral("SQLERROR: "))) << logged[1].toStdString();
    EXPECT_TRUE(logged[3].startsWith(QStringLiteral("SQLERROR: "))) << logged[3].toStdString();
    EXPECT_EQ(connection_.Connection(), nullptr);
    EXPECT_EQ(connection_.ConnectionState(), 0);
}

TEST_F(SharedConnectionTest, ExitWithoutAnyConnectOnlyLogsTheMissingCommand) {
    // Program-wide, as start-up and the exit run it: no user, no connect, the working day over.
    SetProgramFilePath(QStringLiteral("/opt/Fjord11/dumpvakt"));
    // The program-wide functions stand in for a connection object; with the suite-folder path and
    // no connect, FinishConnection logs the missing command twice and leaves no shared connection.
    PrepareConnection();
    FinishConnection();
    EXPECT_EQ(LoggedTexts(), (QStringList{QStringLiteral("qConnect: Klargjer tilkopling til SQL-tenar"),
                                          QStringLiteral("SQLERROR: qSQLCommand=Nil"),
                                          QStringLiteral("SQLERROR: qSQLCommand=Nil")}));
    EXPECT_EQ(SharedConnection(), nullptr);
    EXPECT_EQ(ConnectionState(), 0);
}

}  // namespace
}  // namespace dumpvakt
