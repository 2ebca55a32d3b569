#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_objective.h"
#include "Zivuzevad/calibration/ir/hjm/model_dfs.h"
#include "calibration_fixture.h"
#include "swaption_references.h"

namespace quvira
{
using namespace calibration_test;

namespace
{
struct model_case
{
    std::vector<double> speeds, volatilities;
    double              rho;
};

struct swaption_case
{
    char const* expiry;
    char const* length;
};

// Pricing from a fresh initial root, as the calibration starts each target.
double payer(calibration_ir_hjm_swaption const& t, double K, model_markovian_hjm const& model, vector<double>& x,
             vector<double>& g)
{
    t.initial_root(x, K, model);
    return t.value(K, model, x, g, 20, 1e-10);
}

// The exact price of the model: Jamshidian for one factor; for two, quadrature across the normal g of the
// library's boundary (the quadrature's result does not depend on the direction, only its parametrisation does).
double truth(calibration_ir_hjm_swaption const& t, double K, model_case const& c, model_markovian_hjm const& model,
             vector<double> const& g)
{
    auto const& swap = *t.swaption();
    if (c.speeds.size() == 1)
        return jamshidian{c.speeds[0], c.volatilities[0]}.swaption(swap, K, -1.0);
    auto const     D = decomposition(t, model);
    vector<double> e(2);
    double const   r = std::hypot(g[0], g[1]);
    e[0] = g[0] / r;
    e[1] = g[1] / r;
    return quadrature_price(swap, K, D, e, 48);
}

std::vector<model_case> const models{{{0.0}, {0.015}, 0.0},
                                     {{0.03}, {0.01}, 0.0},
                                     {{1.0}, {0.01}, 0.0},
                                     {{0.03, 1.0}, {0.01, 0.008}, -0.6},
                                     {{0.0, 1.0}, {0.015, 0.01}, 0.3}};
std::vector<swaption_case> const swaptions{{"5Y", "5Y"}, {"30Y", "30Y"}};
std::vector<double> const        shifts{0.0, -0.03, 0.03, -0.05, 0.05, -0.08, 0.08};

// The swap's value in state x.
double swap_value_at(calibration_ir_hjm_swaption const& t, double K, model_markovian_hjm const& model,
                     vector<double> const& x)
{
    auto const          D = decomposition(t, model);
    std::vector<double> P(D.rows());
    model_dfs(P, x, D, t.swaption()->dfs());
    return t.swaption()->value(K, P);
}

// The gradient of the price in the parameter set's state parameters (value_aad, then fill_aad) against central
// differences of prices searched afresh: the largest difference, relative to the largest entry (absolute below
// 1e-3, where the prices are far out of the money).
double adjoint_error(calibration_ir_hjm_swaption const& t, double K, constant_model& m, size_t size,
                     vector<double> const& x)
{
    size_t const        n = m.parameter->state_parameters_size();
    std::vector<double> adjoints(size, 0.0), state(n);
    t.value_aad(1.0, K, *m.model, x, adjoints.data());
    m.model->fill_aad(adjoints.data());
    m.parameter->get_state_parameters(state.data());
    auto const price_at = [&](size_t k, double h) {
        state[k] += h;
        m.parameter->set_state_parameters(state.data());
        m.model->fill();
        vector<double> y(x.size()), g(x.size());
        double const   price = payer(t, K, *m.model, y, g);
        state[k] -= h;
        m.parameter->set_state_parameters(state.data());
        m.model->fill();
        return price;
    };
    double scale = 1e-3, worst = 0.0;
    for (size_t k = 0; k < n; ++k)
    {
        double const h  = 1e-6;
        double const fd = (price_at(k, h) - price_at(k, -h)) / (2 * h);
        scale           = std::max(scale, std::abs(fd));
        worst           = std::max(worst, std::abs(adjoints[k] - fd));
    }
    return worst / scale;
}
}  // namespace

// Payers, and receivers by parity, from at the money to 800bp either side, against the model's exact price: the
// boundary search must find the boundary however far from the origin it lies, also where the swap value turns back
// towards the expiry bond without crossing zero (a payer deep in the money at long expiries, little mean
// reversion: the search used to stop there, on a zero gradient, and price the swap in that state, 0.40634 for
// 0.46339 at a = 0, 500bp), and the price's gradient must be the differences'.
// One factor: exact up to the tables' and the root's rounding; the gradient within 3e-7 (measured). Two: the half
// space beyond the boundary point stands for a region bounded by a slightly curved surface (measured 2e-8 of the
// price at most), and the gradient holds that boundary still (3.5e-5 far out of the money, 2e-7 at the money).
// a = 1 over 30 years (a t up to 60) holds the same bounds.
TEST(calibration_ir_hjm_swaption_moneyness, prices_and_gradients_match_jamshidian_quadrature_and_differences)
{
    auto const curve = flat_curve(0.03);
    for (auto const& c : models)
    {
        constant_model model(c.speeds, c.volatilities, c.rho);
        size_t const   adjoints = hjm_calibration::assign_adjoint_offsets(*model.parameter, *model.model);
        bool const     one      = c.speeds.size() == 1;
        for (auto const& s : swaptions)
        {
            auto const   t           = target(curve, s.expiry, s.length, "1Y");
            auto const&  swap        = *t.swaption();
            double const tolerance   = one ? 1e-10 : 1e-7;
            for (double const shift : shifts)
            {
                double const   K = t.swap_rate() + shift;
                vector<double> x(c.speeds.size()), g(c.speeds.size());
                double const   price = payer(t, K, *model, x, g);
                double const   exact = truth(t, K, c, *model, g);
                SCOPED_TRACE(std::to_string(c.speeds.size()) + " factor(s), a " + std::to_string(c.speeds.front()) +
                             (one ? "" : " and " + std::to_string(c.speeds.back())) + ", " + s.expiry + "x" +
                             s.length + ", K - ATM " + std::to_string(shift));
                if (!one || jamshidian{c.speeds[0], c.volatilities[0]}.has_boundary(swap, K))
                {
                    EXPECT_LT(std::abs(swap_value_at(t, K, *model, x)), 1e-10);
                }
                EXPECT_NEAR(price, exact, tolerance * std::max(exact, 1e-2));
                if (one)
                {
                    double const receiver = jamshidian{c.speeds[0], c.volatilities[0]}.swaption(swap, K, 1.0);
                    EXPECT_NEAR(price - swap.value(K, swap.dfs()), receiver, tolerance * std::max(exact, 1e-2));
                }
                EXPECT_LT(adjoint_error(t, K, model, adjoints, x), one ? 1e-6 : 1e-4);
            }
        }
    }
}

// Strikes so far below the money that the payer's value stays positive in every state the model reaches (with
// mean reversion, rates stop moving far before the strike's): no boundary, so the payer is the forward swap and
// the receiver nothing, with no gradient. The search used to end where every exponent sits at its limit and price
// the swap there, the expiry bond (0.98 for 3.80 and 3.79, 0.90 for 2.46).
TEST(calibration_ir_hjm_swaption_moneyness, strikes_beyond_the_rates_reached_price_the_forward_swap)
{
    struct row
    {
        double      rate;
        model_case  model;
        char const *expiry, *length;
        double      shift;
    };
    for (auto const& r : std::vector<row>{{0.01, {{0.1}, {0.02}, 0.0}, "2Y", "30Y", -0.15},
                                          {0.01, {{0.5}, {0.01}, 0.0}, "10Y", "20Y", -0.11},
                                          {0.01, {{0.1, 0.5}, {0.02, 0.01}, -0.9}, "2Y", "30Y", -0.15}})
    {
        constant_model model(r.model.speeds, r.model.volatilities, r.model.rho);
        size_t const   size = hjm_calibration::assign_adjoint_offsets(*model.parameter, *model.model);
        auto const     t    = target(flat_curve(r.rate), r.expiry, r.length, "6M");
        auto const&    swap = *t.swaption();
        double const   K    = t.swap_rate() + r.shift;
        vector<double> x(model.factors()), g(model.factors());
        double const   price = payer(t, K, *model, x, g);
        SCOPED_TRACE(std::to_string(model.factors()) + " factor(s), " + r.expiry + "x" + r.length);
        EXPECT_EQ(price, swap.value(K, swap.dfs()));
        if (model.factors() == 1)
        {
            jamshidian const hw{r.model.speeds[0], r.model.volatilities[0]};
            EXPECT_NEAR(price, hw.swaption(swap, K, -1.0), 2e-9 * price);  // the two forwards' sums differ by 1e-9
        }
        std::vector<double> adjoints(size, 0.0);
        t.value_aad(1.0, K, *model, x, adjoints.data());
        EXPECT_EQ(*std::max_element(adjoints.begin(), adjoints.end()), 0.0);
        EXPECT_EQ(*std::min_element(adjoints.begin(), adjoints.end()), 0.0);
    }
}
}  // namespace quvira
