#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace telvora::testing {

/// Names the instances of a parameterized test after the `name` field of their table row,
/// letters and digits kept and everything else turned into '_':
///     INSTANTIATE_TEST_SUITE_P(Table, Suite, ::testing::ValuesIn(kCases), CaseName());
struct CaseName {
    template <typename Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        std::string out;
        for (const char* ch = info.param.name; *ch; ++ch)
            out += std::isalnum(static_cast<unsigned char>(*ch)) ? *ch : '_';
        return out;
    }
};

} // namespace telvora::testing
