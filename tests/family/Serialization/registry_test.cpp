#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "Core/demangle.h"
#include "Serialization/serialization_registries.h"

namespace quvira
{
namespace
{
TEST(Registry, InsertReplaceFind)
{
    Registry<std::string, int> registry;
    EXPECT_EQ(registry.find("a"), nullptr);
    registry.insert("a", 1);
    registry.insert("b", 2);
    registry.insert("a", 3);
    ASSERT_NE(registry.find("a"), nullptr);
    EXPECT_EQ(*registry.find("a"), 3);
    EXPECT_EQ(*registry.find("b"), 2);
    EXPECT_EQ(registry.size(), 2u);
}

// Appended, not a + "/" + b: GCC 12 warns falsely (-Wrestrict) on that form once inlined in Release.
std::string key_of(int thread, int k)
{
    std::string key = std::to_string(thread);
    key += '/';
    key += std::to_string(k);
    return key;
}

TEST(Registry, ConcurrentInsertsAreAllKept)
{
    Registry<std::string, int> registry;
    constexpr int kThreads = 8, kKeys = 250;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&registry, t] {
            for (int k = 0; k < kKeys; ++k)
            {
                registry.insert(key_of(t, k), t * kKeys + k);
                registry.insert("shared", t);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(registry.size(), size_t{kThreads * kKeys + 1});
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k)
            ASSERT_EQ(*registry.find(key_of(t, k)), t * kKeys + k);
}

struct sample_record
{
    double value = 0;
};

TEST(SerializationRegistries, OneObjectPerProcessDispatchingByClassName)
{
    EXPECT_EQ(JsonSerializationRegistry(), JsonSerializationRegistry());
    EXPECT_EQ(BinarySerializationRegistry(), BinarySerializationRegistry());

    std::string const name = demangle(typeid(sample_record).name());
    JsonSerializationRegistry()->insert(name, [](nlohmann::ordered_json& j, void* p, bool read) {
        if (read)
        {
            auto record   = std::make_shared<sample_record>();
            record->value = j["value"].get<double>();
            *static_cast<std::shared_ptr<sample_record const>*>(p) = record;
        }
        else
        {
            j["Class"] = demangle(typeid(sample_record).name());
            j["value"] = static_cast<sample_record const*>(p)->value;
        }
    });
    BinarySerializationRegistry()->insert(name, [](multi_process_stream& s, void* p, bool read) {
        if (read)
        {
            auto record = std::make_shared<sample_record>();
            s >> record->value;
            *static_cast<std::shared_ptr<sample_record const>*>(p) = record;
        }
        else
            s << static_cast<sample_record const*>(p)->value;
    });

    sample_record const original{2.5};
    nlohmann::ordered_json j;
    auto const* json = JsonSerializationRegistry()->find(name);
    ASSERT_NE(json, nullptr);
    (*json)(j, const_cast<sample_record*>(&original), false);
    std::shared_ptr<sample_record const> from_json;
    (*json)(j, &from_json, true);
    ASSERT_NE(from_json, nullptr);
    EXPECT_EQ(from_json->value, 2.5);

    multi_process_stream stream;
    auto const* binary = BinarySerializationRegistry()->find(name);
    ASSERT_NE(binary, nullptr);
    (*binary)(stream, const_cast<sample_record*>(&original), false);
    std::shared_ptr<sample_record const> from_binary;
    multi_process_stream in;
    in.SetRawData(stream.GetRawData());
    (*binary)(in, &from_binary, true);
    EXPECT_EQ(from_binary->value, 2.5);
    EXPECT_EQ(JsonSerializationRegistry()->find("quvira::unknown"), nullptr);
}
}  // namespace
}  // namespace quvira
