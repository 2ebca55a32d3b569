#include <gtest/gtest.h>

#include <type_traits>

#include "Core/aad_state_parameters_manager.h"
#include "Zivuzevad/calibration/settings/calibration_black_karasinski_settings.h"
#include "Zivuzevad/calibration/settings/calibration_cheyette_settings.h"
#include "Zivuzevad/calibration/settings/calibration_hjm_settings.h"
#include "Zivuzevad/calibration/settings/calibration_ir_targets_configuration.h"
#include "Zivuzevad/change_of_measure/measure.h"
#include "Zivuzevad/change_of_measure/measure_id.h"
#include "Zivuzevad/common/correlation_manager.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/diffusion/credit/id/diffusion_credit_id.h"
#include "Zivuzevad/diffusion/equity/id/diffusion_equity_id.h"
#include "Zivuzevad/diffusion/fx/id/diffusion_fx_id.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_cheyette.h"
#include "Zivuzevad/parameters/parameter_extended_cir.h"
#include "Zivuzevad/parameters/parameter_lognormal.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"
#include "Zivuzevad/record_test_support.h"

namespace quvira
{
namespace
{
using test::json;
using dates = std::vector<datetime>;

std::shared_ptr<day_count_convention const> day_count()
{
    return std::make_shared<day_count_convention>(
        ACT_365F, std::make_shared<calendar>(true, dates{datetime(45010.0), datetime(45020.0)}));
}

std::shared_ptr<parameter_markovian_hjm> hjm(size_t factors)
{
    matrix<double> decays(2, factors), vols(1, factors), correlation(factors, factors);
    for (size_t k = 0; k < factors; ++k)
    {
        decays(0, k) = 0.01 * (k + 1);
        decays(1, k) = 0.02 * (k + 1);
        vols(0, k)   = 0.003 * (k + 1);
        for (size_t l = 0; l < factors; ++l)
            correlation(k, l) = k == l ? 1.0 : 0.5 - 0.1 * (k + l);
    }
    return std::make_shared<parameter_markovian_hjm>(decays, vols, correlation, dates{datetime(45000.0), datetime(45100.0)},
                                                     dates{datetime(45200.0)}, day_count(), PIECEWISE_DECAY);
}

std::shared_ptr<parameter_black_karasinski const> black_karasinski()
{
    return std::make_shared<parameter_black_karasinski>(hjm(1), std::vector<double>{-3.5, -3.25},
                                                        dates{datetime(45300.0), datetime(45400.0)}, 7, 11);
}

std::shared_ptr<parameter_lognormal const> lognormal()
{
    return std::make_shared<parameter_lognormal>(matrix<double>{{0.2, 0.3, 0.4}, {0.25, 0.35, 0.45}},
                                                 matrix<double>{{1.0, 0.5, 0.25}, {0.5, 1.0, 0.125}, {0.25, 0.125, 1.0}},
                                                 dates{datetime(45000.0), datetime(45365.0)}, day_count());
}

// Compares everything a record shows: its whole JSON text and, for parameter sets, their state
// parameters and layout.
template <class T>
void expect_same(std::shared_ptr<T const> const& back, std::shared_ptr<T const> const& written)
{
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(T::json_to_string(back), T::json_to_string(written));
    if constexpr (std::is_base_of_v<aad_state_parameters_manager, T>)
    {
        ASSERT_EQ(back->state_parameters_size(), written->state_parameters_size());
        EXPECT_EQ(back->state_parameters_offset(), written->state_parameters_offset());
        EXPECT_EQ(back->initialized(), written->initialized());
        std::vector<double> a(written->state_parameters_size()), b(a.size());
        written->get_state_parameters(a.data());
        back->get_state_parameters(b.data());
        EXPECT_EQ(a, b);
    }
}

template <class T>
void expect_round_trip(std::shared_ptr<T const> const& written)
{
    SCOPED_TRACE(demangle(typeid(T).name()));
    auto const json_path   = test::temp_path("r.json");
    auto const binary_path = test::temp_path("r.bin");
    T::write_to_json(json_path, written);
    T::write_to_binary(binary_path, written);
    expect_same(T::read_from_json(json_path), written);
    expect_same(T::read_from_binary(binary_path), written);

    // A stream cut anywhere fails with an error; nothing is read past its end. (Every cut near the ends,
    // every third in between, to keep the run short.)
    auto const bytes = test::read_bytes(binary_path);
    auto const cut   = test::temp_path("cut.bin");
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        if (n >= 64 && n % 3 != 0 && n + 16 < bytes.size())
            continue;
        std::ofstream(cut, std::ios::binary | std::ios::trunc).write(reinterpret_cast<char const*>(bytes.data()), n);
        EXPECT_THROW(T::read_from_binary(cut), Error) << n << " of " << bytes.size() << " bytes";
    }
}

template <class T>
void expect_empty_reads_default(char const* class_name)
{
    SCOPED_TRACE(class_name);
    auto const json_path   = test::temp_path("e.json");
    auto const binary_path = test::temp_path("e.bin");
    T::write_to_json(json_path, nullptr);
    T::write_to_binary(binary_path, nullptr);
    for (auto const& back : {T::read_from_json(json_path), T::read_from_binary(binary_path)})
    {
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(json::parse(T::json_to_string(back))["Class"], class_name);
    }
}

TEST(Records, EveryPersistedTypeSurvivesBothFormsWithEveryField)
{
    expect_round_trip<calibration_black_karasinski_settings>(std::make_shared<calibration_black_karasinski_settings>(
        tenor("3M"), 0.01, true, false, 201, 5.5, -3.0, 3.0, 1e-9, true, 0.02, 7, 0.001, false));
    expect_round_trip<calibration_cheyette_settings>(std::make_shared<calibration_cheyette_settings>(
        std::vector<double>{0.1, 0.2}, std::vector<double>{0.3}, std::vector<double>{0.4, 0.5}, PIECEWISE_DECAY, true,
        12, 0.125));
    expect_round_trip<calibration_hjm_settings>(std::make_shared<calibration_hjm_settings>(
        2, std::vector<double>{0.1}, std::vector<double>{0.2, 0.3}, PIECEWISE_DECAY, false, 9, true, false, 1e-7, 0.5,
        true, false));
    expect_round_trip<calibration_ir_targets_configuration>(std::make_shared<calibration_ir_targets_configuration>(
        tenor("6M"), std::vector<tenor>{tenor("1Y")}, tenor("10Y"), std::vector<tenor>{tenor("2Y"), tenor("5Y")},
        std::vector<std::vector<double>>{{0.01, 0.02}, {}, {0.03}}, true, false, true));
    expect_round_trip<measure_id>(std::make_shared<measure_id>());
    expect_round_trip<measure>(std::make_shared<measure>(test::make_discount_id("OIS", "EUR")));
    expect_round_trip<correlation_manager>(std::make_shared<correlation_manager>(
        datetime(45000.5), correlation_manager::id_list{test::make_rate_id("OIS", "EUR"), test::make_rate_id("OIS", "USD")},
        std::vector<size_t>{1, 1}, matrix<double>{{1.0, 0.3}, {0.3, 1.0}}));
    expect_round_trip<random_config>(
        std::make_shared<random_config>(MERSENNE_TWISTER, 5, 64, 12, 3, 2, false, true, SOBOL_BROWNIAN_BRIDGE, GPU));
    expect_round_trip<parameter_markovian_hjm>(hjm(2));
    expect_round_trip<parameter_black_karasinski>(black_karasinski());
    expect_round_trip<parameter_cheyette>(std::make_shared<parameter_cheyette>(
        hjm(2), matrix<double>{{0.1, 0.2}, {0.3, 0.4}, {0.5, 0.6}},
        dates{datetime(45000.0), datetime(45100.0), datetime(45200.0)}, 0.75));
    expect_round_trip<parameter_extended_cir>(std::make_shared<parameter_extended_cir>(
        matrix<double>{{0.1, 0.2}}, matrix<double>{{0.3, 0.4}, {0.5, 0.6}}, matrix<double>{{0.01, 0.02}},
        matrix<double>{{1.0, -0.2}, {-0.2, 1.0}}, dates{datetime(45000.0)}, dates{datetime(45000.0), datetime(45500.0)},
        dates{datetime(46000.0)}, day_count()));
    expect_round_trip<parameter_lognormal>(lognormal());

    auto const eur = test::make_discount_id("OIS", "EUR"), usd = test::make_discount_id("OIS", "USD");
    auto const rate   = std::make_shared<diffusion_ir_id const>(usd);
    auto const credit = std::make_shared<diffusion_credit_id const>(std::make_shared<default_id const>(
        key("ACME"), std::make_shared<currency const>(key("USD")), key("SNR"), key("XR14"), key("2014")));
    auto const equity = std::make_shared<diffusion_equity_id const>(eur, key("SX5E"));
    auto const fx     = std::make_shared<diffusion_fx_id const>(eur, usd);
    expect_round_trip<diffusion_ir_id>(rate);
    expect_round_trip<diffusion_credit_id>(credit);
    expect_round_trip<diffusion_equity_id>(equity);
    expect_round_trip<diffusion_fx_id>(fx);
    // A manager holding every kind writes and reads each through its registered functions.
    expect_round_trip<correlation_manager>(std::make_shared<correlation_manager>(
        datetime(45000.5), correlation_manager::id_list{rate, credit, equity, fx}, std::vector<size_t>{1, 1, 1, 1},
        matrix<double>{{1.0, 0.1, 0.2, 0.3}, {0.1, 1.0, 0.4, 0.5}, {0.2, 0.4, 1.0, 0.6}, {0.3, 0.5, 0.6, 1.0}}));
}

TEST(Records, StoredEmptyReadsAsADefaultObjectWithoutChecks)
{
    expect_empty_reads_default<calibration_black_karasinski_settings>("quvira::calibration_black_karasinski_settings");
    expect_empty_reads_default<calibration_cheyette_settings>("quvira::calibration_cheyette_settings");
    expect_empty_reads_default<calibration_hjm_settings>("quvira::calibration_hjm_settings");
    expect_empty_reads_default<calibration_ir_targets_configuration>("quvira::calibration_ir_targets_configuration");
    expect_empty_reads_default<diffusion_ir_id>("quvira::diffusion_ir_id");
    expect_empty_reads_default<diffusion_credit_id>("quvira::diffusion_credit_id");
    expect_empty_reads_default<diffusion_equity_id>("quvira::diffusion_equity_id");
    expect_empty_reads_default<diffusion_fx_id>("quvira::diffusion_fx_id");
    expect_empty_reads_default<measure_id>("quvira::measure_id");
    expect_empty_reads_default<measure>("quvira::measure");
    expect_empty_reads_default<correlation_manager>("quvira::correlation_manager");
    expect_empty_reads_default<random_config>("quvira::random_config");
    expect_empty_reads_default<parameter_markovian_hjm>("quvira::parameter_markovian_hjm");
    expect_empty_reads_default<parameter_black_karasinski>("quvira::parameter_black_karasinski");
    expect_empty_reads_default<parameter_cheyette>("quvira::parameter_cheyette");
    expect_empty_reads_default<parameter_extended_cir>("quvira::parameter_extended_cir");
    expect_empty_reads_default<parameter_lognormal>("quvira::parameter_lognormal");
}

TEST(Records, ParameterSetJsonHoldsMatricesByColumnAndNestedRecords)
{
    EXPECT_EQ(parameter_lognormal::json_to_string(lognormal()), json::parse(R"({
      "Class": "quvira::parameter_lognormal",
      "volatilities": {"class": "quvira.matrix", "rows": 2, "columns": 3,
                       "data": [[0.2, 0.25], [0.3, 0.35], [0.4, 0.45]]},
      "correlation": {"class": "quvira.matrix", "rows": 3, "columns": 3,
                      "data": [[1.0, 0.5, 0.25], [0.5, 1.0, 0.125], [0.25, 0.125, 1.0]]},
      "volatilities_dates": [45000.0, 45365.0],
      "day_convention": {"Class": "quvira::day_count_convention", "type": 0,
                         "calendar": {"Class": "quvira::calendar", "use_weekends": true,
                                      "dates": [45010.0, 45020.0]}}})")
                                                            .dump(2));
}

TEST(Records, NestedRecordsAndTheirChecks)
{
    json bk = json::parse(parameter_black_karasinski::json_to_string(black_karasinski()));
    auto read_bk = [&](json const& r) {
        return parameter_black_karasinski::read_from_json(test::write_text("bk.json", json{{"root", r}}.dump()));
    };

    // A null day convention reads back as a default one; an empty level list (null) stays empty.
    json no_convention                              = bk;
    no_convention["parameters"]["day_convention"]   = {{"Class", "empty"}};
    no_convention["levels_parameter"]               = nullptr;
    no_convention["levels_parameter_dates"]         = nullptr;
    auto const back = read_bk(no_convention);
    ASSERT_NE(back->parameters()->day_convention(), nullptr);
    EXPECT_EQ(back->parameters()->day_convention()->calendar(), nullptr);
    EXPECT_TRUE(back->levels_parameter().empty());

    // An "empty" HJM set reads as a default set without factors, which the owner's check refuses.
    json hollow          = bk;
    hollow["parameters"] = {{"Class", "empty"}};
    try
    {
        read_bk(hollow);
        FAIL() << "accepted";
    }
    catch (Error const& e)
    {
        EXPECT_EQ(e.line(), 153);
        EXPECT_EQ(e.function(), "validate");
    }

    // The stored class name is not compared with the class read.
    json renamed     = bk;
    renamed["Class"] = "quvira::something_else";
    EXPECT_EQ(read_bk(renamed)->number_of_roots(), 11);

    // A level count that differs from its dates fails in the class's own check.
    json short_levels                = bk;
    short_levels["levels_parameter"] = json::array({1.0});
    test::expect_error([&] { read_bk(short_levels); }, "bk levels size 1 is differents from dates size 2");
}

TEST(Records, NanDatesAreRefusedInJsonAndKeptInBinary)
{
    auto const p = std::make_shared<parameter_lognormal const>(matrix<double>{{0.2}}, matrix<double>{{1.0}},
                                                               dates{datetime()}, nullptr);
    test::expect_error([&] { parameter_lognormal::write_to_json(test::temp_path("n.json"), p); },
                       "field \"volatilities_dates\" holds nan");
    auto const path = test::temp_path("n.bin");
    parameter_lognormal::write_to_binary(path, p);
    EXPECT_FALSE(parameter_lognormal::read_from_binary(path)->volatilities_dates()[0].is_valid());
}

// The demo's inputs, which users edit, stay readable as their classes.
TEST(Records, ExampleInputsRead)
{
    auto const path = [](char const* name) { return std::string(ZIV_EXAMPLES_DATA) + "/" + name + ".json"; };
    EXPECT_EQ(calibration_hjm_settings::read_from_json(path("calibration_hjm_settings"))->number_of_factors(), 2u);
    EXPECT_EQ(calibration_ir_targets_configuration::read_from_json(path("calibration_ir_targets_configuration"))
                  ->strikes()
                  .size(),
              4u);
    EXPECT_EQ(measure::read_from_json(path("measure"))->id()->to_string(), "ESTR_EUR");
    EXPECT_EQ(parameter_markovian_hjm::read_from_json(path("parameter_markovian_hjm"))->number_of_factors(), 2u);
    EXPECT_EQ(parameter_cheyette::read_from_json(path("parameter_cheyette"))->skew_parameter().rows(), 2u);
    EXPECT_EQ(random_config::read_from_json(path("random_config"))->settings()->seed(), 20250101u);
}

// Assembled item by item in the documented order and widths, independently of the writer.
TEST(Records, ReadsAHandAssembledBlackKarasinskiStream)
{
    multi_process_stream s;
    auto                 matrix_1x1 = [&](double v) {
        s << 1ull << 1ull;
        s.Push(&v, 1);
    };
    s << std::string("quvira::parameter_black_karasinski") << std::string("quvira::parameter_markovian_hjm");
    matrix_1x1(0.05);
    matrix_1x1(0.01);
    matrix_1x1(1.0);
    s << 1u << 45000.0 << 1u << 45001.0;
    s << std::string("quvira::day_count_convention") << 0 << std::string("quvira::calendar") << false << 1u << 45002.0;
    s << 1;                                               // model type
    s << 2u << -3.0 << -2.0 << 2u << 45100.0 << 45200.0;  // levels and their dates
    s << short(-5) << short(40);
    auto const p = parameter_black_karasinski::read_from_binary(test::write_bytes("bk.bin", s.GetRawData()));
    EXPECT_EQ(p->decay(), 0.05);
    EXPECT_EQ(p->parameters()->volatilities()(0, 0), 0.01);
    EXPECT_EQ(p->parameters()->model_type(), PIECEWISE_DECAY);
    EXPECT_EQ(p->parameters()->volatilities_dates(), dates{datetime(45001.0)});
    EXPECT_EQ(p->parameters()->day_convention()->calendar()->dates(), dates{datetime(45002.0)});
    EXPECT_EQ(p->levels_parameter(), (std::vector<double>{-3.0, -2.0}));
    EXPECT_EQ(p->levels_parameter_dates(), (dates{datetime(45100.0), datetime(45200.0)}));
    EXPECT_EQ(static_cast<short>(p->time_step_in_days()), -5);
    EXPECT_EQ(p->number_of_roots(), 40);

    auto const path = test::temp_path("again.bin");
    parameter_black_karasinski::write_to_binary(path, p);
    EXPECT_EQ(test::read_bytes(path), s.GetRawData());
}
}  // namespace
}  // namespace quvira
