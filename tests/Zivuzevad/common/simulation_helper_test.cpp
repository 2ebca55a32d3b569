/*
 * Checks simulation_helper::discovery, which turns requested diffusion identifiers and a container
 * that may hold a measure into an ordered list of market identifiers. One test compares results,
 * rendered by texts, against expected orders from a table of cases. The other checks the errors
 * raised when the measure entry has the wrong type or a requested identifier is null.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Zivuzevad/change_of_measure/measure.h"
#include "Zivuzevad/change_of_measure/measure_id.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/common/simulation_helper.h"
#include "Zivuzevad/diffusion/credit/id/diffusion_credit_id.h"
#include "Zivuzevad/diffusion/equity/id/diffusion_equity_id.h"
#include "Zivuzevad/diffusion/fx/id/diffusion_fx_id.h"
#include "Zivuzevad/test_identifiers.h"
#include "support/expect_error.h"

namespace quvira
{
namespace
{
using test::make_discount_id;
using ids = std::vector<std::shared_ptr<diffusion_id const>>;

// Key built from a default measure_id; every container in these tests stores its measure under it,
// and the error cases show discovery inspecting exactly this entry.
any_id const measure_key(std::shared_ptr<config_data_id const>(std::make_shared<measure_id const>()));

std::shared_ptr<any_container const> with_measure(std::string const& ccy)
{
    auto c = std::make_shared<any_container>();
    // The measure discounts on the OIS curve of ccy, and that currency sets the numeraire: with
    // EUR, asking a GBP rate also brings OIS_EUR and the pair OIS_EUR_OIS_GBP.
    c->insert(measure_key, std::shared_ptr<config_data const>(std::make_shared<measure const>(make_discount_id("OIS", ccy))));
    return c;
}

// The text of each market identifier of the result, in order; "measure" for the measure's identifier.
std::vector<std::string> texts(std::vector<any_id> const& result)
{
    std::vector<std::string> out;
    for (auto const& id : result)
        out.push_back(id.value().index() == 2 ? "measure" : std::get<0>(id.value())->to_string());
    return out;
}
}  // namespace

TEST(simulation_helper_discovery, closes_the_requested_identifiers_in_a_fixed_order)
{
    auto const eur = with_measure("EUR");
    auto const fx  = std::make_shared<diffusion_fx_id const>(make_discount_id("OIS", "EUR"), make_discount_id("OIS", "USD"));
    auto const spx = std::make_shared<diffusion_equity_id const>(make_discount_id("OIS", "USD"), key("SPX"));
    auto const gbp = test::make_rate_id("OIS", "GBP");
    auto const cdx = std::make_shared<diffusion_credit_id const>(std::make_shared<default_id const>(
        key("ACME"), std::make_shared<currency const>(key("USD")), key("SNR"), key("XR14"), key("2014")));
    struct row
    {
        char const*                          what;
        ids                                  requested;
        std::shared_ptr<any_container const> container;
        std::vector<std::string>             expected;
    };
    // Without a container or a measure, only the measure is returned, whatever is asked. A
    // duplicate request is listed once. A rate in a foreign currency adds the numeraire curve and
    // the numeraire-to-rate pair. Curves already listed, such as OIS_USD for SPX after the FX
    // pair, are not repeated.
    std::vector<row> const rows = {
        {"no container", {fx}, nullptr, {"measure"}},
        {"no measure", {fx}, std::make_shared<any_container const>(), {"measure"}},
        {"nothing asked", {}, eur, {}},
        {"twice the same", {gbp, test::make_rate_id("OIS", "GBP")}, eur, {"OIS_GBP", "OIS_EUR", "OIS_EUR_OIS_GBP"}},
        {"fx, equity, rate, credit",
         {fx, spx, gbp, cdx},
         eur,
         {"OIS_EUR_OIS_USD", "OIS_EUR", "OIS_USD", "SPX_OIS_USD", "OIS_GBP", "OIS_EUR_OIS_GBP", cdx->to_string()}},
        // In the FX identifier's own currency numeraire the foreign rate brings the reverse pair.
        {"usd numeraire", {fx}, with_measure("USD"), {"OIS_EUR_OIS_USD", "OIS_EUR", "OIS_USD", "OIS_USD_OIS_EUR"}},
    };
    // Each row's name goes into the failure output so a mismatch points to its case.
    for (auto const& r : rows)
        EXPECT_EQ(texts(simulation_helper::discovery(r.requested, r.container)), r.expected) << r.what;
}

TEST(simulation_helper_discovery, refuses_what_is_not_a_measure)
{
    using testing::expect_error_at;
    char const* file = "Zivuzevad/common/simulation_helper";
    auto        market = std::make_shared<any_container>();
    // An empty market_data pointer under the key fails the first check: the entry is not
    // configuration data.
    market->insert(measure_key, std::shared_ptr<market_data const>());
    expect_error_at([&] { simulation_helper::discovery({}, market); },
                    {"discovery", file, 31, "the entry under the measure identifier is not configuration data"});
    auto config = std::make_shared<any_container>();
    // A random_config is configuration data but not a measure, so it reaches the second check.
    config->insert(measure_key, std::shared_ptr<config_data const>(std::make_shared<random_config const>(MERSENNE_TWISTER, 1, 8, 2, 1, 0, false, false, MERSENNE_TWISTER, CPU)));
    expect_error_at([&] { simulation_helper::discovery({}, config); },
                    {"discovery", file, 35, "the entry under the measure identifier is not a measure"});
    // The null is at index 0 of the request, and the message reports that index.
    expect_error_at([&] { simulation_helper::discovery({nullptr}, with_measure("EUR")); },
                    {"discovery", file, 52, "requested identifier 0 is null"});
}
}  // namespace quvira
