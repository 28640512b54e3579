#pragma once

#include <cctype>
#include <string>

// Names the cases of a parameterised test after their own "name" member, each character
// that a test name cannot hold given as "_":
// INSTANTIATE_TEST_SUITE_P(Prefix, Suite, ::testing::ValuesIn(cases), ParamName);
inline constexpr auto ParamName = [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
};
