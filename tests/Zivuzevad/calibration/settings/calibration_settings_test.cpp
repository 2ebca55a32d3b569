#include <gtest/gtest.h>

#include <array>

#include "Zivuzevad/calibration/settings/calibration_black_karasinski_settings.h"
#include "Zivuzevad/calibration/settings/calibration_cheyette_settings.h"
#include "Zivuzevad/calibration/settings/calibration_hjm_settings.h"
#include "Zivuzevad/record_test_support.h"

namespace quvira
{
namespace
{
using test::json;
using test::write_text;

std::shared_ptr<calibration_hjm_settings const> hjm_settings()
{
    return std::make_shared<calibration_hjm_settings>(3, std::vector<double>{0.001, 0.5},
                                                      std::vector<double>{0.01, 2.0}, PIECEWISE_DECAY, true, 250,
                                                      false, true, 1e-8, 0.25, false, true);
}

TEST(CalibrationHjmSettings, JsonListsEveryKeyInFieldOrderWithTheStoredSpelling)
{
    EXPECT_EQ(calibration_hjm_settings::json_to_string(hjm_settings()), R"({
  "Class": "quvira::calibration_hjm_settings",
  "mumber_of_factors": 3,
  "volatility_bounds": [
    0.001,
    0.5
  ],
  "decay_bounds": [
    0.01,
    2.0
  ],
  "type": 1,
  "tolerance": 1e-08,
  "regularization_factor": 0.25,
  "regularization_flag": false,
  "calibrate_correlation_flag": true,
  "jacobian_with_aad_flag": false,
  "calibrate_to_all_target_flag": true,
  "debug": true,
  "max_iterations": 250
})");
}

// Each flag set alone, so that two flags swapped by a constructor or a reader cannot go unseen.
TEST(CalibrationHjmSettings, ConstructorArgumentsReachTheirFieldsAndSurviveBothForms)
{
    for (int hot = 0; hot < 5; ++hot)
    {
        std::array<bool, 5> f{};
        f[hot] = true;
        auto const written = std::make_shared<calibration_hjm_settings const>(
            4, std::vector<double>{1, 2}, std::vector<double>{3}, MEAN_REVERSION_SPEED, f[0], -7, f[1], f[2], 0.5,
            0.75, f[3], f[4]);
        auto const json_path   = test::temp_path("s.json");
        auto const binary_path = test::temp_path("s.bin");
        calibration_hjm_settings::write_to_json(json_path, written);
        calibration_hjm_settings::write_to_binary(binary_path, written);
        for (auto const& s : {written, calibration_hjm_settings::read_from_json(json_path),
                              calibration_hjm_settings::read_from_binary(binary_path)})
        {
            SCOPED_TRACE(hot);
            EXPECT_EQ(s->number_of_factors(), 4u);
            EXPECT_EQ(s->volatility_bounds(), (std::vector<double>{1, 2}));
            EXPECT_EQ(s->decay_bounds(), std::vector<double>{3});
            EXPECT_EQ(s->type(), MEAN_REVERSION_SPEED);
            EXPECT_EQ(s->debug(), f[0]);
            EXPECT_EQ(s->max_iterations(), -7);
            EXPECT_EQ(s->jacobian_with_aad_flag(), f[1]);
            EXPECT_EQ(s->calibrate_correlation_flag(), f[2]);
            EXPECT_EQ(s->tolerance(), 0.5);
            EXPECT_EQ(s->regularization_factor(), 0.75);
            EXPECT_EQ(s->regularization_flag(), f[3]);
            EXPECT_EQ(s->calibrate_to_all_target_flag(), f[4]);
        }
    }
}

TEST(CalibrationHjmSettings, ReadersTakeNumbersAsTheFrameSays)
{
    json record = json::parse(calibration_hjm_settings::json_to_string(hjm_settings()));
    auto read   = [&](json const& r) {
        return calibration_hjm_settings::read_from_json(write_text("s.json", json{{"root", r}}.dump()));
    };

    json boolean_iterations          = record;
    boolean_iterations["max_iterations"] = true;
    EXPECT_EQ(read(boolean_iterations)->max_iterations(), 1);

    json float_factors               = record;
    float_factors["mumber_of_factors"] = 2.0;
    EXPECT_EQ(read(float_factors)->number_of_factors(), 2u);

    json correct_spelling = record;
    correct_spelling.erase("mumber_of_factors");
    correct_spelling["number_of_factors"] = 3;
    test::expect_field_error([&] { read(correct_spelling); }, "root.mumber_of_factors", "the key is missing");

    json boolean_type   = record;
    boolean_type["type"] = true;
    test::expect_field_error([&] { read(boolean_type); }, "root.type", "type_error.302");

    json reordered = json::object();
    for (auto it = record.rbegin(); it != record.rend(); ++it)
        reordered[it.key()] = it.value();
    EXPECT_EQ(calibration_hjm_settings::json_to_string(read(reordered)), record.dump(2));
}

TEST(CalibrationCheyetteSettings, ConstructorOrderAndEmptyBounds)
{
    auto const s = std::make_shared<calibration_cheyette_settings const>(
        std::vector<double>{}, std::vector<double>{}, std::vector<double>{}, PIECEWISE_DECAY, true, 40, 1e-6);
    EXPECT_EQ(s->type(), PIECEWISE_DECAY);
    EXPECT_TRUE(s->debug());
    EXPECT_EQ(s->max_iterations(), 40);
    EXPECT_EQ(s->tolerance(), 1e-6);

    auto const j = json::parse(calibration_cheyette_settings::json_to_string(s));
    for (char const* k : {"volatility_bounds", "decay_bounds", "skew_bounds"})
        EXPECT_TRUE(j.at(k).is_null()) << k;

    auto const path = test::temp_path("s.bin");
    calibration_cheyette_settings::write_to_binary(path, s);
    multi_process_stream in;
    in.SetRawData(test::read_bytes(path));
    std::string  name;
    unsigned int counts[3] = {9, 9, 9};
    in >> name >> counts[0] >> counts[1] >> counts[2];
    EXPECT_EQ(name, "quvira::calibration_cheyette_settings");
    EXPECT_EQ(counts[0] + counts[1] + counts[2], 0u);

    auto const back = calibration_cheyette_settings::read_from_binary(path);
    EXPECT_TRUE(back->volatility_bounds().empty() && back->decay_bounds().empty() && back->skew_bounds().empty());
    EXPECT_EQ(back->max_iterations(), 40);
}

TEST(CalibrationCheyetteSettings, EachFieldKeepsItsValue)
{
    auto const s = std::make_shared<calibration_cheyette_settings const>(
        std::vector<double>{0.1, 0.2}, std::vector<double>{0.3}, std::vector<double>{0.4, 0.5, 0.6},
        MEAN_REVERSION_SPEED, false, 12, 0.125);
    EXPECT_EQ(s->volatility_bounds(), (std::vector<double>{0.1, 0.2}));
    EXPECT_EQ(s->decay_bounds(), std::vector<double>{0.3});
    EXPECT_EQ(s->skew_bounds(), (std::vector<double>{0.4, 0.5, 0.6}));
    EXPECT_EQ(s->type(), MEAN_REVERSION_SPEED);
    EXPECT_FALSE(s->debug());
    EXPECT_EQ(s->max_iterations(), 12);
    EXPECT_EQ(s->tolerance(), 0.125);
}

// Each flag set alone, as for the HJM settings.
TEST(CalibrationBlackKarasinskiSettings, ArgumentsInFieldOrderSurviveBothForms)
{
    for (int hot = 0; hot < 4; ++hot)
    {
        std::array<bool, 4> f{};
        f[hot] = true;
        auto const written = std::make_shared<calibration_black_karasinski_settings const>(
            tenor("3M"), 0.01, f[0], f[1], 201, 5.5, -3.0, 3.0, 1e-9, f[2], 0.02, 7, 0.001, f[3]);
        auto const json_path   = test::temp_path("s.json");
        auto const binary_path = test::temp_path("s.bin");
        calibration_black_karasinski_settings::write_to_json(json_path, written);
        calibration_black_karasinski_settings::write_to_binary(binary_path, written);
        for (auto const& s : {written, calibration_black_karasinski_settings::read_from_json(json_path),
                              calibration_black_karasinski_settings::read_from_binary(binary_path)})
        {
            SCOPED_TRACE(hot);
            EXPECT_EQ(s->mean_reversion_spead(), 0.01);
            EXPECT_EQ(s->backward(), f[0]);
            EXPECT_EQ(s->use_adjustement(), f[1]);
            EXPECT_EQ(s->pde_grid_size(), 201u);
            EXPECT_EQ(s->pde_span(), 5.5);
            EXPECT_EQ(s->level_lower_bound(), -3.0);
            EXPECT_EQ(s->level_upper_bound(), 3.0);
            EXPECT_EQ(s->tolerance(), 1e-9);
            EXPECT_EQ(s->debug(), f[2]);
            EXPECT_EQ(s->step(), 0.02);
            EXPECT_EQ(s->period(), 7u);
            EXPECT_EQ(s->minimum_step(), 0.001);
            EXPECT_EQ(s->update_bounds(), f[3]);
        }
        auto const j = json::parse(calibration_black_karasinski_settings::json_to_string(written));
        EXPECT_EQ(j.at("frequency"), "3M");
        EXPECT_TRUE(j.contains("mean_reversion_spead") && j.contains("use_adjustement"));
    }
}
}  // namespace
}  // namespace quvira
