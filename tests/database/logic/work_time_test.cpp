#include "database/work_time.h"

#include <gtest/gtest.h>

#include "database/shared_database.h"
#include "database/user_verification.h"
#include "environment/program_state.h"
#include "database_fixture.h"

namespace dumpvakt {
namespace {

TEST(WorkTime, NormaliseTimeReadsTheFormsPeopleType) {
    struct Case {
        const char* text;
        char separator;
        const char* expected;
    };
    const Case cases[] = {
        {"", ':', "00:00"},      {"7", ':', "07:00"},      {"16", ':', "16:00"},     {"930", ':', "09:30"},
        {"1630", ':', "16:30"},  {"16.30", ':', "16:30"},  {"16:30", ':', "16:30"},  {"kl 7", ':', "07:00"},
        {"abc", ':', ""},        {"16:30:00", ':', "16:30:00"}, {"12345", ':', "12345"}, {":", ':', ":"},
        {"1:3", ':', "1:3"},     {"", '.', "00.00"},       {"16:30", '.', "16.30"},  {"16.30", '.', "16.30"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormaliseTime(QString::fromUtf8(c.text), QChar::fromLatin1(c.separator)), QString::fromUtf8(c.expected))
            << "'" << c.text << "' with " << c.separator;
}

TEST(WorkTime, WorkdayEndIsTheWorkDateAtTheEndTime) {
    const QDate day(2024, 4, 15);
    struct Case {
        const char* time;
        char separator;
        QDateTime expected;
    };
    const Case cases[] = {
        {"16:30", ':', QDateTime(day, QTime(16, 30))},
        {"07:00", ':', QDateTime(day, QTime(7, 0))},
        {"16:30:15", ':', QDateTime(day, QTime(16, 30, 15))},
        {"16.30", '.', QDateTime(day, QTime(16, 30))},
        {"25:00", ':', QDateTime()},
        {"16:30", '.', QDateTime()},
        {"", ':', QDateTime()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WorkdayEndAt(day, QString::fromUtf8(c.time), QChar::fromLatin1(c.separator)), c.expected) << c.time;
}

class WorkdayEndSetting : public testing::DatabaseTest {};

TEST_F(WorkdayEndSetting, ComesFromTheScheduleOrTheSettingAndFallsBackTo1600) {
    LogonUserRecord user;
    WorkScheduleRecord schedule;
    DatabaseConnection connection(user);
    UserVerification verification(connection, user, schedule);
    const QString key = QStringLiteral("Arbeid_ArbeidstidSlutt");

    // A missing setting reads as the empty text: the day ends at 00:00 and has always ended.
    EXPECT_EQ(verification.WorkdayEndTime(), QStringLiteral("00:00"));
    EXPECT_EQ(ReadSettingText(key), QString());
    EXPECT_EQ(verification.WorkdayEnd(), QDate::currentDate().startOfDay());

    WriteSettingText(key, QStringLiteral("1545"));
    EXPECT_EQ(verification.WorkdayEndTime(), QStringLiteral("15:45"));
    EXPECT_EQ(verification.WorkdayEnd(), QDateTime(QDate::currentDate(), QTime(15, 45)));

    // Letters only give nothing readable: 16:00, written back to the settings.
    WriteSettingText(key, QStringLiteral("slutt"));
    EXPECT_EQ(verification.WorkdayEndTime(), QStringLiteral("16:00"));
    EXPECT_EQ(ReadSettingText(key), QStringLiteral("16:00"));

    // An active schedule wins over the setting.
    schedule.Active = true;
    schedule.NormalEnd = QStringLiteral("930");
    EXPECT_EQ(verification.WorkdayEndTime(), QStringLiteral("09:30"));

    // A time that normalises to something unreadable gives now.
    schedule.NormalEnd = QStringLiteral("99999");
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime end = verification.WorkdayEnd();
    EXPECT_GE(end, before.addSecs(-1));
    EXPECT_LE(end, QDateTime::currentDateTime().addSecs(1));
}

// Quitting is not leaving for the day: the program-ending flag makes text settings read empty, so
// the program's end of the working day is read before the flag takes effect.
TEST_F(WorkdayEndSetting, TheProgramsEndIsReadBeforeTheClosingFlag) {
    WriteSettingText(QStringLiteral("Arbeid_ArbeidstidSlutt"), QStringLiteral("23:59"));
    DbServer();  // the program's connection and person exist from start-up on
    SetProgramClosing();
    EXPECT_EQ(ReadSettingText(QStringLiteral("Arbeid_ArbeidstidSlutt")), QString());
    EXPECT_EQ(dumpvakt::WorkdayEnd(), QDateTime(QDate::currentDate(), QTime(23, 59)));
}

}  // namespace
}  // namespace dumpvakt
