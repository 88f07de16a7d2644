#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace zk {

// The most any of the programs reads from one file: far more than any page, chip file,
// description, table or image holds, so a device or an endless file is refused instead
// of read for ever.
constexpr std::uintmax_t kMaxInputFileSize = std::uintmax_t{64} << 20;

// Why an input file is refused before it is read.
enum class TInputFileError { NotRegular = 1, TooLarge };
std::error_code make_error_code(TInputFileError error);

// The whole of a regular file of at most kMaxInputFileSize bytes. Throws
// std::system_error whose text starts with the file name: the system's error when the
// file cannot be opened or read, a TInputFileError when it is no regular file or larger.
std::string ReadInputFile(const std::filesystem::path& file);
// The same as bytes.
std::vector<std::uint8_t> ReadInputBytes(const std::filesystem::path& file);

} // namespace zk

template <>
struct std::is_error_code_enum<zk::TInputFileError> : std::true_type {};
