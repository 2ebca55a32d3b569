#include <gtest/gtest.h>

#include "Serialization/serialization_registries.h"
#include "Zivuzevad/change_of_measure/measure_id.h"
#include "Zivuzevad/record_test_support.h"

namespace quvira
{
namespace
{
// The library registers its record classes while it loads, before any of its code is called.
TEST(Registration, RecordClassesAreRegisteredAtLoad)
{
    for (char const* name : {"quvira::calibration_black_karasinski_settings", "quvira::calibration_cheyette_settings",
                             "quvira::calibration_hjm_settings", "quvira::calibration_ir_targets_configuration",
                             "quvira::measure_id", "quvira::measure", "quvira::correlation_manager",
                             "quvira::random_config", "quvira::diffusion_ir_id", "quvira::diffusion_credit_id",
                             "quvira::diffusion_equity_id", "quvira::diffusion_fx_id"})
    {
        EXPECT_NE(JsonSerializationRegistry()->find(name), nullptr) << name;
        EXPECT_NE(BinarySerializationRegistry()->find(name), nullptr) << name;
    }
    // Only records are registered, not the parameter sets.
    EXPECT_EQ(JsonSerializationRegistry()->find("quvira::parameter_markovian_hjm"), nullptr);
    for (char const* name : {"quvira::diffusion_ir_id", "quvira::diffusion_credit_id", "quvira::diffusion_equity_id",
                             "quvira::diffusion_fx_id"})
        EXPECT_TRUE(persistence::is_dynamic_class(typeid(diffusion_id), name)) << name;
    EXPECT_FALSE(persistence::is_dynamic_class(typeid(diffusion_id), "quvira::measure"));
}

// What another library does with a class it knows only by name: write through the registered function,
// then read into a new object.
TEST(Registration, RegisteredFunctionsWriteAndReadByName)
{
    auto const& write = *JsonSerializationRegistry()->find("quvira::measure_id");
    measure_id const id;
    test::json       j;
    write(j, const_cast<measure_id*>(&id), false);
    EXPECT_EQ(j.dump(), R"({"Class":"quvira::measure_id","state":0})");

    std::shared_ptr<measure_id const> back;
    write(j, &back, true);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(*back == id);

    auto const& binary = *BinarySerializationRegistry()->find("quvira::diffusion_ir_id");
    auto const  tid    = test::make_rate_id("OIS", "EUR");
    multi_process_stream s;
    binary(s, const_cast<void*>(dynamic_cast<void const*>(tid.get())), false);
    multi_process_stream in;
    in.SetRawData(s.GetRawData());
    std::shared_ptr<diffusion_id const> read;
    binary(in, &read, true);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(*read == *tid);
}
}  // namespace
}  // namespace quvira
