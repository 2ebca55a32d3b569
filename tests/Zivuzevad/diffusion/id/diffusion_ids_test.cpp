/*
 * Checks the diffusion identifiers for rate, credit, equity and FX models: their text forms, their
 * hashes, the identifiers that discovery adds for a simulation, how they fail when a member is
 * null, and their JSON form. The identifiers are built from shared discount identifiers in an
 * anonymous namespace, so several tests reuse the same curve objects. Discovery results are
 * collected in a `diffusion_id::set`, and `texts` turns that set into strings to compare. JSON
 * records are read back through a temporary file by `read`.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Zivuzevad/diffusion/credit/id/diffusion_credit_id.h"
#include "Zivuzevad/diffusion/equity/id/diffusion_equity_id.h"
#include "Zivuzevad/diffusion/fx/id/diffusion_fx_id.h"
#include "Zivuzevad/diffusion/ir/id/diffusion_ir_id.h"
#include "Zivuzevad/record_test_support.h"
#include "support/expect_error.h"

namespace quvira
{
namespace
{
using test::make_discount_id;
using pointer = std::shared_ptr<diffusion_id const>;

auto const eur_ois   = make_discount_id("OIS", "EUR");
auto const eur_libor = make_discount_id("LIBOR", "EUR");  // its own currency object, same code
auto const usd_ois   = make_discount_id("OIS", "USD");
// A default identifier built from five keys; its text joins them with underscores, as the last
// check of the first test shows.
auto const acme      = std::make_shared<default_id const>(key("ACME"), std::make_shared<currency const>(key("USD")),
                                                          key("SNR"), key("XR14"), key("2014"));

// Wraps a discount identifier as a rate diffusion identifier, which is the form discovery adds and
// the numeraire takes.
pointer rate(std::shared_ptr<discount_id const> const& d)
{
    return std::make_shared<diffusion_ir_id const>(d);
}

// Keeps the set's iteration order, so each expected vector fixes the order as well as the
// contents.
std::vector<std::string> texts(diffusion_id::set const& s)
{
    std::vector<std::string> out;
    for (auto const& id : s)
        out.push_back(id->to_string());
    return out;
}

// JSON text -> the identifier class's reader, through a file.
template <class T>
std::shared_ptr<T const> read(std::string const& record)
{
    // The record is nested under "root" in a file named id.json, and T's reader is given that
    // file.
    return T::read_from_json(test::write_text("id.json", R"({"root": )" + record + "}"));
}
}  // namespace

TEST(diffusion_ids, texts_and_hashes)
{
    auto const d = rate(eur_ois), f = rate(usd_ois);
    auto const h = [](auto const& id) { return id->hash(); };
    struct row
    {
        pointer     id;
        std::string text;
        size_t      hash;
    };
    // Rate and credit hash their class name with the member's hash. Equity hashes its name with
    // the hash of its rate identifier. FX hashes the domestic rate's hash XOR twice the foreign
    // one's.
    std::vector<row> const rows = {
        {d, "OIS_EUR", key::hash(key("diffusion_ir_id"), eur_ois->hash())},
        {std::make_shared<diffusion_credit_id const>(acme), acme->to_string(), key::hash(key("diffusion_credit_id"), acme->hash())},
        {std::make_shared<diffusion_equity_id const>(eur_ois, key("ABC")), "ABC_OIS_EUR", key::hash(key("ABC"), h(d))},
        {std::make_shared<diffusion_fx_id const>(eur_ois, usd_ois), "OIS_EUR_OIS_USD", h(d) ^ (h(f) << 1)},
        // Identical legs: h XOR 2h, not 0.
        {std::make_shared<diffusion_fx_id const>(eur_ois, eur_ois), "OIS_EUR_OIS_EUR", h(d) ^ (h(d) << 1)},
    };
    for (auto const& r : rows)
    {
        EXPECT_EQ(r.id->to_string(), r.text);
        EXPECT_EQ(r.id->hash(), r.hash) << r.text;
    }
    // The row with two identical legs must still hash to something nonzero.
    EXPECT_NE(rows[4].hash, 0u);
    EXPECT_EQ(acme->to_string(), "ACME_USD_SNR_XR14_2014");
}

TEST(diffusion_ids, discovery_adds_what_a_simulation_needs)
{
    auto const numeraire = rate(eur_ois);
    struct row
    {
        char const*              what;
        pointer                  id;
        std::vector<pointer>     already;
        std::vector<std::string> found;
    };
    std::vector<row> const rows = {
        {"credit", std::make_shared<diffusion_credit_id const>(acme), {}, {}},
        {"equity", std::make_shared<diffusion_equity_id const>(usd_ois, key("SPX")), {}, {"OIS_USD"}},
        {"fx, domestic known", std::make_shared<diffusion_fx_id const>(eur_ois, usd_ois), {rate(eur_ois)},
         {"OIS_EUR", "OIS_USD"}},
        // Currencies compare by code: another curve object in EUR needs nothing more.
        {"same-currency rate", rate(eur_libor), {}, {}},
        {"foreign rate", rate(usd_ois), {}, {"OIS_EUR", "OIS_EUR_OIS_USD"}},
    };
    for (auto const& r : rows)
    {
        // The set is both input and output: the FX row starts with OIS_EUR already in it and still
        // ends with just one OIS_EUR.
        diffusion_id::set found;
        for (auto const& a : r.already)
            found.insert(a);
        // Only a rate in another currency than the numeraire brings in an FX identifier. An equity
        // adds only its own rate, and a credit identifier adds nothing.
        r.id->discovery(numeraire, nullptr, found);
        EXPECT_EQ(texts(found), r.found) << r.what;
    }
    // The FX identifier a foreign rate adds is the one the caller would build from the same curves.
    diffusion_id::set found;
    rate(usd_ois)->discovery(numeraire, nullptr, found);
    EXPECT_TRUE(found.contains(std::make_shared<diffusion_fx_id const>(eur_ois, usd_ois)));
    // The insert is refused, so the set matches identifiers by value, not by pointer.
    EXPECT_FALSE(found.insert(std::make_shared<diffusion_fx_id const>(eur_ois, usd_ois)));

    // After a JSON round trip the currency objects are new: the answer is the same.
    auto const back_rate      = read<diffusion_ir_id>(diffusion_ir_id::json_to_string(std::make_shared<diffusion_ir_id const>(eur_libor)));
    auto const back_numeraire = read<diffusion_ir_id>(diffusion_ir_id::json_to_string(std::make_shared<diffusion_ir_id const>(eur_ois)));
    diffusion_id::set none;
    back_rate->discovery(back_numeraire, nullptr, none);
    EXPECT_TRUE(none.empty());
    auto const back_usd = read<diffusion_ir_id>(diffusion_ir_id::json_to_string(std::make_shared<diffusion_ir_id const>(usd_ois)));
    diffusion_id::set two;
    back_usd->discovery(back_numeraire, nullptr, two);
    EXPECT_EQ(texts(two), (std::vector<std::string>{"OIS_EUR", "OIS_EUR_OIS_USD"}));
}

TEST(diffusion_ids, null_members_fail_with_the_class_message)
{
    using testing::expect_error_at;
    // Each site is a method, a source path, a line and the message that the error must carry.
    testing::error_site const ir{"validate", "Zivuzevad/diffusion/ir/id/diffusion_ir_id", 89, "invalide discount_id!"};
    testing::error_site const credit{"validate", "Zivuzevad/diffusion/credit/id/diffusion_credit_id", 59, "invalide default id!"};
    testing::error_site const equity{"validate", "Zivuzevad/diffusion/equity/id/diffusion_equity_id", 74, "invalide domestic id!"};
    testing::error_site const fx{"validate", "Zivuzevad/diffusion/fx/id/diffusion_fx_id", 91, "invalide domestic id!"};

    expect_error_at([] { diffusion_ir_id{nullptr}; }, ir);
    expect_error_at([] { diffusion_credit_id{nullptr}; }, credit);
    // An equity or FX identifier with a null curve fails in the rate identifier's check, because
    // that member is built first.
    expect_error_at([] { diffusion_equity_id(nullptr, key("ABC")); }, ir);
    expect_error_at([] { diffusion_fx_id(eur_ois, nullptr); }, ir);

    // Stored "empty" records read back as default objects; using one fails instead of reading null.
    std::string const empty = R"({"Class": "empty"})";
    struct row
    {
        pointer                   id;
        testing::error_site const site;
    };
    std::vector<row> const rows = {
        {read<diffusion_ir_id>(empty), ir},
        {read<diffusion_credit_id>(empty), credit},
        {read<diffusion_equity_id>(empty), equity},
        {read<diffusion_fx_id>(empty), fx},
        // A nested "empty" gives a default rate identifier: the equity check passes, its rate's fails.
        {read<diffusion_equity_id>(R"({"Class": "quvira::diffusion_equity_id", "diffusion_domestic_ir_id": {"Class": "empty"}, "name": "ABC"})"),
         ir},
    };
    auto const numeraire = rate(eur_ois);
    for (auto const& r : rows)
    {
        // An "empty" record still reads back as an object; the failure must come only when the
        // object is used.
        ASSERT_NE(r.id, nullptr);
        diffusion_id::set found;
        // Hash, text and discovery each reach the class's validate, so any of them fails on a
        // default object.
        expect_error_at([&] { r.id->hash(); }, r.site);
        expect_error_at([&] { r.id->to_string(); }, r.site);
        expect_error_at([&] { r.id->discovery(numeraire, nullptr, found); }, r.site);
    }
    // A default rate identifier used as the numeraire fails its own validate.
    expect_error_at([&] { rate(usd_ois)->discovery(rows[0].id, nullptr, *std::make_unique<diffusion_id::set>()); }, ir);
    // A credit numeraire is refused by its type in discovery before its empty contents are looked
    // at.
    expect_error_at([&] { rate(usd_ois)->discovery(rows[1].id, nullptr, *std::make_unique<diffusion_id::set>()); },
                    {"discovery", "Zivuzevad/diffusion/ir/id/diffusion_ir_id", 54,
                     "the numeraire must be a rate diffusion identifier"});
}

TEST(diffusion_ids, json_form_of_an_equity_identifier)
{
    auto const equity = std::make_shared<diffusion_equity_id const>(eur_ois, key("SX5E"));
    // Nested members are written in full, down to the discount definition and currency codes.
    EXPECT_EQ(diffusion_equity_id::json_to_string(equity), R"({
  "Class": "quvira::diffusion_equity_id",
  "diffusion_domestic_ir_id": {
    "Class": "quvira::diffusion_ir_id",
    "id": {
      "Class": "quvira::discount_id",
      "id": {
        "Class": "quvira::discount_definition",
        "id": "OIS"
      },
      "ccy": {
        "Class": "quvira::currency",
        "ccy": "EUR"
      }
    }
  },
  "name": "SX5E"
})");
    // A null identifier is written as the "empty" record that the readers above turn into default
    // objects.
    EXPECT_EQ(diffusion_fx_id::json_to_string(nullptr), "{\n  \"Class\": \"empty\"\n}");
    auto const fx = test::json::parse(diffusion_fx_id::json_to_string(std::make_shared<diffusion_fx_id const>(eur_ois, usd_ois)));
    std::vector<std::string> keys;
    for (auto const& [k, v] : fx.items())
        keys.push_back(k);
    // The FX record names its legs with keys other than the equity's "diffusion_domestic_ir_id".
    EXPECT_EQ(keys, (std::vector<std::string>{"Class", "diffusion_ir_id_domestic", "diffusion_ir_id_foreign"}));
}
}  // namespace quvira
