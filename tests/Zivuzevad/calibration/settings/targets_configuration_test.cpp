#include <gtest/gtest.h>

#include "Zivuzevad/calibration/settings/calibration_ir_targets_configuration.h"
#include "Zivuzevad/record_test_support.h"

namespace quvira
{
namespace
{
using targets = calibration_ir_targets_configuration;
using test::json;

std::shared_ptr<targets const> make_targets(std::vector<std::vector<double>> strikes)
{
    return std::make_shared<targets const>(tenor("6M"), std::vector<tenor>{tenor("1Y"), tenor("18M")}, tenor("10Y"),
                                           std::vector<tenor>{}, std::move(strikes), true, false, true);
}

TEST(CalibrationIrTargetsConfiguration, RaggedStrikesInBothForms)
{
    auto const written = make_targets({{0.01, 0.02}, {}, {0.03}});
    EXPECT_EQ(targets::json_to_string(written), R"({
  "Class": "quvira::calibration_ir_targets_configuration",
  "frequency": "6M",
  "expiries": [
    "1Y",
    "18M"
  ],
  "coterminal": "10Y",
  "cms_tenors": null,
  "strikes": [
    [
      0.01,
      0.02
    ],
    null,
    [
      0.03
    ]
  ],
  "include_caplets": true,
  "include_coterminal": false,
  "include_cms": true
})");

    auto const path = test::temp_path("t.bin");
    targets::write_to_binary(path, written);
    multi_process_stream in;
    in.SetRawData(test::read_bytes(path));
    std::string  text;
    unsigned int count = 0;
    double       value = 0;
    in >> text >> text >> count >> text >> text >> text >> count;  // name, frequency, expiries, coterminal
    EXPECT_EQ(text, "10Y");
    EXPECT_EQ(count, 0u);  // no CMS tenors
    in >> count;
    EXPECT_EQ(count, 3u);
    in >> count >> value >> value;
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(value, 0.02);
    in >> count;
    EXPECT_EQ(count, 0u);
    in >> count >> value;
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(value, 0.03);

    auto const back = targets::read_from_binary(path);
    EXPECT_EQ(back->strikes(), written->strikes());
    EXPECT_EQ(back->expiries(), written->expiries());
    EXPECT_EQ(back->frequency(), tenor("6M"));
    EXPECT_EQ(back->coterminal(), tenor("10Y"));
    EXPECT_TRUE(back->cms_tenors().empty());
    EXPECT_TRUE(back->include_caplets() && !back->include_coterminal() && back->include_cms());
}

TEST(CalibrationIrTargetsConfiguration, ListsAreMovedInAndStrikesReplacedByCopy)
{
    std::vector<tenor>               expiries{tenor("1Y")};
    std::vector<tenor>               cms{tenor("2Y"), tenor("5Y")};
    std::vector<std::vector<double>> strikes{{0.5}};
    targets t(tenor("3M"), std::move(expiries), tenor("5Y"), std::move(cms), std::move(strikes), false, true, false);
    EXPECT_TRUE(expiries.empty() && cms.empty() && strikes.empty());
    EXPECT_EQ(t.cms_tenors(), (std::vector<tenor>{tenor("2Y"), tenor("5Y")}));

    t.strikes(t.strikes());
    EXPECT_EQ(t.strikes(), (std::vector<std::vector<double>>{{0.5}}));
    std::vector<std::vector<double>> replacement{{1.0, 2.0}, {}};
    t.strikes(replacement);
    replacement[0][0] = 9.0;
    EXPECT_EQ(t.strikes(), (std::vector<std::vector<double>>{{1.0, 2.0}, {}}));
}

TEST(CalibrationIrTargetsConfiguration, MalformedStrikeRows)
{
    json record = json::parse(targets::json_to_string(make_targets({{0.01}})));
    auto read   = [&](json const& strikes) {
        json r       = record;
        r["strikes"] = strikes;
        return targets::read_from_json(test::write_text("t.json", json{{"root", r}}.dump()));
    };
    EXPECT_EQ(read(json::parse("[[1], {}, null]"))->strikes(), (std::vector<std::vector<double>>{{1.0}, {}, {}}));
    for (auto const& bad : {json::parse("[1.5]"), json::parse(R"([{"a": 1}])"), json::parse(R"(["x"])")})
        test::expect_field_error([&] { read(bad); }, "root.strikes", "type_error.305");
    test::expect_field_error([&] { read(json::parse(R"([["x"]])")); }, "root.strikes", "type_error.302");
}
}  // namespace
}  // namespace quvira
