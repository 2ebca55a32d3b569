#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "Core/error.h"
#include "Zivuzevad/models/hjm_gap_reference.h"
#include "hjm_test_support.h"
#include "support/captured_log.h"

namespace quvira
{
namespace
{
using namespace hjm_test;

// A model's factors as long double paths and their parameter set: speeds (0.03, a) and volatilities (80bp, 100bp)
// for two factors, (a, 100bp) for one; stepped at 10Y (speed a/2 + 0.05, volatility x 1.5) when `stepped`.
struct gap_case
{
    std::vector<factor_path>                 paths;
    std::unique_ptr<parameter_markovian_hjm> parameter;

    gap_case(size_t factors, double a, bool stepped, int horizon)
    {
        std::vector<double> speeds{a}, vols{0.01};
        if (factors == 2)
        {
            speeds.insert(speeds.begin(), 0.03);
            vols.insert(vols.begin(), 0.008);
        }
        std::vector<double> after_speeds, after_vols;
        for (size_t f = 0; f < factors; ++f)
        {
            after_speeds.push_back(stepped ? 0.5 * speeds[f] + 0.05 : speeds[f]);
            after_vols.push_back(stepped ? 1.5 * vols[f] : vols[f]);
            paths.push_back({speeds[f], vols[f], after_speeds[f], after_vols[f], stepped ? 10.0L : 1e9L});
        }
        if (!stepped)
        {
            parameter = constant_parameter(speeds, vols, -0.6);
            return;
        }
        // The interval (t_k, t_k+1] takes the parameter row of the first parameter date on or after t_k+1.
        auto const two_rows = [&](std::vector<double> const& before, std::vector<double> const& after) {
            matrix<double> m(2, factors);
            for (size_t f = 0; f < factors; ++f)
                m(0, f) = before[f], m(1, f) = after[f];
            return m;
        };
        matrix<double> correlation(factors, factors, -0.6);
        for (size_t f = 0; f < factors; ++f)
            correlation(f, f) = 1.0;
        std::vector<datetime> const grid{at(10), at(horizon)};
        parameter = std::make_unique<parameter_markovian_hjm>(two_rows(speeds, after_speeds), two_rows(vols, after_vols),
                                                              correlation, grid, grid,
                                                              std::make_shared<day_count_convention const>(),
                                                              MEAN_REVERSION_SPEED);
    }
};

// The weight I(T) sv - mm of each simulation step's draw, against the same integrals in long double by quadrature
// from the parameters: one and two factors, speeds 0 to 20, constant and stepped at 10Y, yearly steps and steps over
// several model dates, T at the step's end and 5 and 20 years later, horizons where the tables stay finite. Where the
// decay at the step's end is below 2^-20 the tables' difference has lost its digits (up to all of them) and the gap
// holds 1e-12; elsewhere it is that difference bit for bit, within its own rounding.
TEST(model_markovian_hjm_incremental_volatility_gap, matches_quadrature_at_any_speed)
{
    captured_log quiet;  // the lost-digits warnings of the fast rows
    double       worst_mended = 0.0, worst_kept = 0.0;
    int          mended = 0, kept = 0;
    for (size_t factors : {1u, 2u})
        for (double a : {0.0, 0.03, 1.0, 2.0, 10.0, 20.0})
            for (bool stepped : {false, true})
                for (bool several : {false, true})
                {
                    int const  H = a > 10.0 ? 15 : 30;  // speed x time 300: C near 1e260
                    gap_case   c(factors, a, stepped, H);
                    auto const simulation = several ? dates({0, 2, 7, 13, static_cast<double>(H)}) : yearly(H);
                    model_markovian_hjm const model(*c.parameter, valuation, simulation, false,
                                                    several ? yearly(H) : std::vector<datetime>{});
                    std::vector<size_t> steps{1, 2, 3, 4};
                    if (!several)
                        steps = {1, 10, 11, static_cast<size_t>(H)};
                    for (size_t step : steps)
                        for (double later : {0.0, 5.0, 20.0})
                        {
                            double const t0 = std::round((simulation[step - 1].value() - valuation.value()) / 365.0);
                            double const t1 = std::round((simulation[step].value() - valuation.value()) / 365.0);
                            double       gap[2], all[2 * 30];
                            model.incremental_volatility_gap(step, at(t1 + later), gap);
                            // All steps to this one in one pass: the same numbers, to rounding.
                            model.incremental_volatility_gap(1, step, at(t1 + later), all);
                            vector<double> I_T;
                            model.integral_decay(at(t1 + later), I_T);
                            for (size_t f = 0; f < factors; ++f)
                            {
                                SCOPED_TRACE(::testing::Message()
                                             << factors << " factors, a " << a << (stepped ? " stepped" : "")
                                             << ", step " << t0 << "Y-" << t1 << "Y, T " << t1 + later
                                             << "Y, factor " << f);
                                auto const   ref = c.paths[f].step(t0, t1, t1 + later);
                                double const sv  = model.incremental_volatility_sv()(step, f);
                                double const mm  = model.incremental_volatility_mm()(step, f);
                                EXPECT_NEAR(sv, static_cast<double>(ref.sv), 1e-13 * static_cast<double>(ref.sv));
                                EXPECT_NEAR(mm, static_cast<double>(ref.mm), 1e-13 * static_cast<double>(ref.mm));
                                EXPECT_NEAR(all[(step - 1) * factors + f], gap[f], 1e-15 * std::fabs(gap[f]));
                                double const error = std::fabs(gap[f] - static_cast<double>(ref.gap)) /
                                                     static_cast<double>(ref.gap);
                                if (model.decay()(model.date_offset(at(t1)), f) < 0x1p-20)
                                {
                                    EXPECT_LT(error, 1e-12) << gap[f] << " against " << static_cast<double>(ref.gap);
                                    worst_mended = std::max(worst_mended, error);
                                    ++mended;
                                    continue;
                                }
                                EXPECT_EQ(gap[f], I_T[f] * sv - mm);
                                // The difference's rounding: a few ulps of its terms, still below 2e-10 relative.
                                double const rounding = 8 * 0x1p-52 * (I_T[f] * sv + mm) / gap[f];
                                EXPECT_LT(error, std::max(1e-12, rounding));
                                EXPECT_LT(error, 2e-10);
                                worst_kept = std::max(worst_kept, error);
                                ++kept;
                            }
                        }
                }
    std::cout << mended << " mended rows, worst relative error " << worst_mended << "; " << kept
              << " kept, worst " << worst_kept << '\n';
}

// Refused: a calibration-mode model (no tables), step 0 and steps past the last date, T before the step's end.
// A decay-type model keeps the tables' difference: nothing grows there.
TEST(model_markovian_hjm_incremental_volatility_gap, refuses_what_has_no_step_and_keeps_decay_types)
{
    auto const parameter = constant_parameter({1.0}, {0.01});
    auto const expect_refused = [](auto call, int line, std::string const& message) {
        try
        {
            call();
            ADD_FAILURE() << "not refused: " << message;
        }
        catch (Error const& e)
        {
            EXPECT_EQ(e.function(), "incremental_volatility_gap");
            EXPECT_EQ(e.file(), "Zivuzevad/models/model_markovian_hjm");
            EXPECT_EQ(e.line(), line);
            EXPECT_NE(e.message().find(message), std::string::npos) << e.message();
        }
    };
    double                    out[1];
    model_markovian_hjm const calibration(*parameter, valuation, {}, true, yearly(3));
    expect_refused([&] { calibration.incremental_volatility_gap(1, at(2), out); }, 72,
                   "a calibration-mode model has no sv and mm tables");
    model_markovian_hjm const simulation(*parameter, valuation, yearly(3), false, {});
    expect_refused([&] { simulation.incremental_volatility_gap(0, at(2), out); }, 76,
                   "step 0 is not a simulation step: with 4 simulation dates they run from 1 to 3");
    expect_refused([&] { simulation.incremental_volatility_gap(4, at(5), out); }, 76, "step 4 is not");
    expect_refused([&] { simulation.incremental_volatility_gap(3, 2, at(5), out); }, 81,
                   "the steps run from 3 to 2: the first is after the last");
    expect_refused([&] { simulation.incremental_volatility_gap(2, at(1.5), out); }, 86,
                   "the date " + at(1.5).to_string() + " is before the end of step 2 (" + at(2).to_string() + ")");

    auto const decays = constant_parameter({0.5}, {0.01}, 0.0, {valuation}, PIECEWISE_DECAY);
    model_markovian_hjm const decay_type(*decays, valuation, yearly(30), false, {});
    vector<double>            I_T;
    decay_type.integral_decay(at(40), I_T);
    decay_type.incremental_volatility_gap(30, at(40), out);
    EXPECT_EQ(out[0], I_T[0] * decay_type.incremental_volatility_sv()(30, 0) -
                          decay_type.incremental_volatility_mm()(30, 0));
}
}  // namespace
}  // namespace quvira
