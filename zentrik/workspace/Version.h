#pragma once
#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

namespace zk {

// The program's version, built from its major and minor number.
inline constexpr int kVersionMajor = 4;
inline constexpr int kVersionMinor = 0;

// "4.0": the page-file version text and the About box.
inline constexpr char VersionText[] = {char('0' + kVersionMajor), '.', char('0' + kVersionMinor), '\0'};
// "V40": names the installed version in the uninstall hand-over.
inline constexpr char VersionTag[] = {'V', char('0' + kVersionMajor), char('0' + kVersionMinor), '\0'};

// "Zentrik for AVR. Version 4.0": the version text of the AVR family's page files.
inline constexpr auto kAvrPageVersionText = [] {
    constexpr std::string_view prefix = "Zentrik for AVR. Version ";
    std::array<char, prefix.size() + sizeof VersionText> text{};
    std::copy(prefix.begin(), prefix.end(), text.begin());
    std::copy(std::begin(VersionText), std::end(VersionText), text.begin() + prefix.size());
    return text;
}();

} // namespace zk
