// The order a restore runs its files in, on real files: table files, then the routines file, then
// view files, views that fail tried again in rounds while a round brings one back, and a stop
// that ends the run where it came.
#include "run/restore_order_run.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace dumpvakt {
namespace {

using testing::TempDir;

class RestoreOrderRun : public ::testing::Test {
protected:
    RestoreOrderRun() {
        // Given in an order that is wrong on every count.
        for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
                 {"v_top.sql", "DROP VIEW IF EXISTS v_top;\nCREATE VIEW v_top AS SELECT * FROM v_base;\n"},
                 {"@routines.sql", "DELIMITER ;;\nCREATE PROCEDURE p() SELECT 1;;\nDELIMITER ;\n"},
                 {"v_base.sql", "DROP VIEW IF EXISTS v_base;\nCREATE VIEW v_base AS SELECT id FROM kunde;\n"},
                 {"kunde.sql", "DROP TABLE IF EXISTS kunde;\nCREATE TABLE kunde (id INT);\n"}})
            files_.push_back(dir_.WriteFile(name, text).string());
    }
    std::string NameOf(std::size_t index) const { return std::filesystem::path(files_[index]).filename(); }

    TempDir dir_;
    std::vector<std::string> files_;
};

TEST_F(RestoreOrderRun, TablesThenRoutinesThenViewsWithFailingViewsInRounds) {
    struct Case {
        const char* what;
        int topFailures;  // tries of v_top that fail before it succeeds (99: always)
        std::vector<std::string> runs;
        std::vector<std::string> givenUp;
    };
    const Case cases[] = {
        {"all good", 0, {"kunde.sql", "@routines.sql", "v_top.sql", "v_base.sql"}, {}},
        {"a view on a later view comes back in the next round",
         1,
         {"kunde.sql", "@routines.sql", "v_top.sql*", "v_base.sql", "v_top.sql*"},
         {}},
        {"a view that never comes back is given up once a round brings none back",
         99,
         {"kunde.sql", "@routines.sql", "v_top.sql*", "v_base.sql", "v_top.sql*"},
         {"v_top.sql"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> runs, givenUp;
        int topTries = 0;
        const bool whole = RunInRestoreOrder(
            files_,
            [&](std::size_t index, bool viewTry) {
                const std::string name = NameOf(index);
                runs.push_back(name + (viewTry ? "*" : ""));
                if (name == "v_top.sql" && topTries++ < c.topFailures) return RestoreFileOutcome::TryAgainLater;
                return RestoreFileOutcome::Next;
            },
            [&](std::size_t index) { givenUp.push_back(NameOf(index)); });
        EXPECT_TRUE(whole) << c.what;
        // A view's first try holds its reports back; the views are run as views.
        std::vector<std::string> expected = c.runs;
        for (std::string& e : expected)
            if (e == "v_top.sql" || e == "v_base.sql") e += "*";
        EXPECT_EQ(runs, expected) << c.what;
        EXPECT_EQ(givenUp, c.givenUp) << c.what;
    }
}

TEST_F(RestoreOrderRun, AStopEndsTheRunWhereItCame) {
    std::vector<std::string> runs;
    const bool whole = RunInRestoreOrder(
        files_,
        [&](std::size_t index, bool) {
            runs.push_back(NameOf(index));
            return NameOf(index) == "@routines.sql" ? RestoreFileOutcome::Stop : RestoreFileOutcome::Next;
        },
        [&](std::size_t) { ADD_FAILURE() << "nothing is given up after a stop"; });
    EXPECT_FALSE(whole);
    EXPECT_EQ(runs, (std::vector<std::string>{"kunde.sql", "@routines.sql"}));
}

TEST(RoutinesFile, IsKnownByItsWholeName) {
    for (const auto& [name, routines] : std::vector<std::pair<std::string, bool>>{{"@routines.sql", true},
                                                                                  {"/x/Backup_SQL/@routines.sql.zst", true},
                                                                                  {"@routines.sql.bak", false},
                                                                                  {"x@routines.sql", false},
                                                                                  {"routines.sql", false}})
        EXPECT_EQ(IsRoutinesFile(name), routines) << name;
}

}  // namespace
}  // namespace dumpvakt
