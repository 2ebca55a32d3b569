#include <gtest/gtest.h>

#include <string>

#include "Core/error.h"
#include "cheyette_test_support.h"
#include "hjm_test_support.h"
#include "support/captured_log.h"

namespace quvira
{
namespace
{
using namespace hjm_test;

// A simulation-mode model keeps its tables in their raw forms: it warns where their differences I(T) - I(t) lose
// more than six digits (speed x time past 22), saying what reads them, and refuses tables that leave the doubles (the
// covariance past speed x time 354), naming the factor, the date and the speed x time. Cheyette's inner model, whose
// paths read those differences, is warned alike. A calibration-mode model is neither warned nor refused: its pricers
// do not read those tables at fast mean reversion.
TEST(model_markovian_hjm_table_range, simulation_tables_warn_where_they_lose_digits_and_refuse_where_they_overflow)
{
    enum outcome
    {
        silent,
        warning,
        refusal
    };
    struct row
    {
        double  speed;
        int     years;
        outcome expected;
        int     at_year;  // where factor 1's speed x time passes 22, or its covariance overflows
        char const* speed_time;
    };
    row const rows[] = {
        {1.0, 10, silent, 0, ""},       {1.0, 30, warning, 23, "reaches 30 "},
        {2.0, 10, silent, 0, ""},       {2.0, 30, warning, 12, "reaches 60 "},
        {20.0, 1, silent, 0, ""},       {20.0, 5, warning, 2, "reaches 100 "},
        {20.0, 30, refusal, 19, "there is 380:"},
    };
    for (row const& r : rows)
    {
        SCOPED_TRACE(::testing::Message() << "speed " << r.speed << ", " << r.years << " years");
        auto const  parameter = constant_parameter({0.03, r.speed}, {0.01, 0.01}, -0.5);
        auto const  dates     = yearly(r.years);
        captured_log log;
        {
            model_markovian_hjm const calibration(*parameter, valuation, {}, true, dates);
            EXPECT_TRUE(log.lines.empty());
        }
        try
        {
            model_markovian_hjm simulation(*parameter, valuation, dates, false, {});
            EXPECT_NE(r.expected, refusal);
            if (r.expected == silent)
            {
                EXPECT_TRUE(log.lines.empty());
                continue;
            }
            ASSERT_EQ(log.lines.size(), 1u);
            std::string const line = log.lines.front();
            EXPECT_NE(line.find("Zivuzevad/models/model_markovian_hjm(135): fill: factor 1's speed x time " +
                                std::string(r.speed_time)), std::string::npos)
                << line;
            EXPECT_NE(line.find("passes 22 at " + at(r.at_year).to_string()), std::string::npos) << line;
            EXPECT_NE(line.find("what reads them loses those digits: decompose and Cheyette's paths (this model's own "
                                "paths, conditional prices and PDE hooks run on scaled states, and "
                                "incremental_volatility_gap keeps I(T) sv - mm exact)"),
                      std::string::npos)
                << line;
            simulation.fill();  // once per model, not at every fill of a calibration
            EXPECT_EQ(log.lines.size(), 1u);
            cheyette_test::setup const cheyette({0.03, r.speed}, {0.01, 0.01}, -0.5, {1.0}, {valuation}, 0.0, dates);
            auto const                 inner = cheyette.make();
            ASSERT_EQ(log.lines.size(), 2u);
            EXPECT_EQ(log.lines.back(), line);
        }
        catch (Error const& e)
        {
            EXPECT_EQ(r.expected, refusal) << e.what();
            EXPECT_EQ(e.function(), "fill");
            EXPECT_EQ(e.file(), "Zivuzevad/models/model_markovian_hjm");
            EXPECT_EQ(e.line(), 128);
            EXPECT_NE(e.message().find("the tables are not finite at " + at(r.at_year).to_string() +
                                       " for factor 1, whose speed x time " + r.speed_time),
                      std::string::npos)
                << e.message();
        }
    }
}
}  // namespace
}  // namespace quvira
