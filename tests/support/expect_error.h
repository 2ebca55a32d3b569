#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Core/error.h"

namespace quvira::testing
{
// The four coordinates a failed check reports.
struct error_site
{
    std::string function;
    std::string file;
    int         line;
    std::string message;  // a fragment the message must contain
};

// Runs `action` and expects an Error raised at exactly `site` (message by fragment).
template <typename Action>
void expect_error_at(Action&& action, error_site const& site)
{
    try
    {
        action();
        ADD_FAILURE() << "no Error raised; expected one from " << site.function;
    }
    catch (Error const& e)
    {
        EXPECT_EQ(e.function(), site.function);
        EXPECT_EQ(e.file(), site.file);
        EXPECT_EQ(e.line(), site.line);
        EXPECT_NE(e.message().find(site.message), std::string::npos) << e.message();
    }
}

// Runs `action` and expects an Error raised by `function` whose message contains `words`, wherever the check sits.
template <typename Action>
void expect_refused(Action&& action, char const* function, char const* words)
{
    try
    {
        action();
        ADD_FAILURE() << "no Error raised; expected one from " << function << " saying " << words;
    }
    catch (Error const& e)
    {
        EXPECT_EQ(e.function(), function);
        EXPECT_NE(e.message().find(words), std::string::npos) << e.message();
    }
}
}  // namespace quvira::testing
