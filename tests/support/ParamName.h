#pragma once

#include <string>

// Names the cases of a parameterised test after their own "name" member:
// INSTANTIATE_TEST_SUITE_P(Prefix, Suite, ::testing::ValuesIn(cases), ParamName);
inline constexpr auto ParamName = [](const auto& info) { return std::string(info.param.name); };
