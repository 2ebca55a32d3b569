#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/check.h"
#include "Core/error.h"
#include "Core/multi_process_stream.h"
#include "Market/discount_id.h"
#include "Serialization/access.h"
#include "Util/key.h"
#include "Vectorization/matrix.h"
#include "Zivuzevad/persistence/market_formats.h"
#include "Zivuzevad/persistence/read_errors.h"
#include "Zivuzevad/persistence/registration.h"
#include "Zivuzevad/test_identifiers.h"

// What the record tests share: files, matrices and expected failures.
namespace quvira::test
{
using json = nlohmann::ordered_json;

inline std::string temp_path(std::string const& name)
{
    auto const* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps runs of the same test from two build trees apart in the shared temporary folder.
    return ::testing::TempDir() + info->test_suite_name() + "_" + info->name() + "_" + std::to_string(::getpid()) +
           "_" + name;
}

inline std::string write_text(std::string const& name, std::string const& text)
{
    auto const path = temp_path(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

inline std::string write_bytes(std::string const& name, std::vector<unsigned char> const& bytes)
{
    auto const path = temp_path(name);
    serialization::access::write_binary(path, bytes);
    return path;
}

inline std::vector<unsigned char> read_bytes(std::string const& path)
{
    std::vector<unsigned char> bytes;
    serialization::access::read_binary(path, bytes);
    return bytes;
}

inline void expect_matrix_eq(matrix<double> const& actual, matrix<double> const& expected)
{
    ASSERT_EQ(actual.rows(), expected.rows());
    ASSERT_EQ(actual.columns(), expected.columns());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual(i), expected(i)) << "element " << i;
}

// Runs `action` and checks that it raises quvira::Error whose message contains `text`.
inline void expect_error(std::function<void()> const& action, std::string const& text)
{
    try
    {
        action();
        ADD_FAILURE() << "no error; expected one containing: " << text;
    }
    catch (Error const& e)
    {
        EXPECT_NE(e.message().find(text), std::string::npos) << e.what();
    }
}

// Runs `action` and checks that nlohmann json raises the error of that id.
inline void expect_json_error(std::function<void()> const& action, int id)
{
    try
    {
        action();
        ADD_FAILURE() << "no error; expected nlohmann error " << id;
    }
    catch (json::exception const& e)
    {
        EXPECT_EQ(e.id, id) << e.what();
    }
}

// Runs `action`, a reader of a JSON file, and checks that it fails at the field `path` (from "root"
// down) with a cause holding `cause` (nlohmann's error kind and id, or "the key is missing"), naming
// the file.
inline void expect_field_error(std::function<void()> const& action, std::string const& path, std::string const& cause)
{
    try
    {
        action();
        ADD_FAILURE() << "no error; expected one at " << path;
    }
    catch (persistence::field_read_error const& e)
    {
        EXPECT_EQ(e.path(), path) << e.what();
        EXPECT_NE(e.cause().find(cause), std::string::npos) << e.what();
        EXPECT_NE(e.message().find(" in file \""), std::string::npos) << e.what();
    }
}
}  // namespace quvira::test
