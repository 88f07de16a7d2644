#pragma once

namespace zk {

// The program's version, built from its major and minor number.
inline constexpr int kVersionMajor = 4;
inline constexpr int kVersionMinor = 0;

// "4.0": the page-file version text and the About box.
inline constexpr char VersionText[] = {char('0' + kVersionMajor), '.', char('0' + kVersionMinor), '\0'};
// "V40": names the installed version in the uninstall hand-over.
inline constexpr char VersionTag[] = {'V', char('0' + kVersionMajor), char('0' + kVersionMinor), '\0'};

// "Zentrik for AVR. Version 4.0": the version text of the AVR family's page files.
inline constexpr char kAvrPageVersionPrefix[] = "Zentrik for AVR. Version ";

} // namespace zk
