#include <gtest/gtest.h>

#include <cmath>
#include <memory>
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

// The public covariance C(t) grows like sigma^2 exp(2 speed t) / (2 speed): where it leaves the doubles (from 2 speed t
// near 709 on: 720 to 740 here, on a calibration-mode model, whose fill() does not refuse, or past a model's last
// model date) it is refused, naming the date, the factor (of a pair, the faster) and its speed x time; up to there it
// is handed out finite.
TEST(model_markovian_hjm_table_range, states_variable_covariance_refuses_what_leaves_the_doubles)
{
    struct row
    {
        bool        calibration;
        double      speed;
        int         years, at;  // model dates to `years`, the covariance asked at year `at`
        char const* refused;    // the speed x time named, or "" where C is finite
    };
    row const rows[] = {
        {true, 20.0, 30, 18, ""},  {true, 20.0, 30, 19, "there is 380:"},  {true, 20.0, 30, 30, "there is 600:"},
        {false, 10.0, 30, 36, ""}, {false, 10.0, 30, 37, "there is 370:"}, {false, 1.0, 30, 360, "there is 360:"},
    };
    for (row const& r : rows)
    {
        SCOPED_TRACE(::testing::Message() << (r.calibration ? "calibration" : "simulation") << " speed " << r.speed
                                          << " to " << r.years << " years, at " << r.at);
        auto const        parameter = constant_parameter({0.03, r.speed}, {0.01, 0.01}, -0.5);
        auto const        dates     = yearly(r.years);
        captured_log      quiet;  // the simulation rows' lost-digits warning
        std::vector<datetime> const none;
        auto const model = std::make_unique<model_markovian_hjm>(*parameter, valuation, r.calibration ? none : dates,
                                                                 r.calibration, r.calibration ? dates : none);
        matrix<double>    C;
        std::string const refused = r.refused;
        if (refused.empty())
        {
            model->states_variable_covariance(at(r.at), C);
            for (size_t e = 0; e < C.size(); ++e)
                EXPECT_TRUE(std::isfinite(C.data()[e])) << C.data()[e];
            EXPECT_GT(C(1, 1), 1e280);
            continue;
        }
        try
        {
            model->states_variable_covariance(at(r.at), C);
            ADD_FAILURE() << "not refused";
        }
        catch (Error const& e)
        {
            EXPECT_EQ(e.function(), "states_variable_covariance");
            EXPECT_EQ(e.file(), "Zivuzevad/models/model_markovian_hjm");
            EXPECT_EQ(e.line(), 34);
            EXPECT_NE(e.message().find("the state covariance at " + at(r.at).to_string() +
                                       " is not finite for factor 1, whose speed x time " + refused +
                                       " C grows like exp(2 speed t)"),
                      std::string::npos)
                << e.message();
        }
    }
}
}  // namespace
}  // namespace quvira
