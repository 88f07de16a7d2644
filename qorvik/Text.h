#pragma once
#include <optional>
#include <string>

namespace qorvik {

// Surrounding blanks and control characters removed.
std::string Trim(const std::string& text);

// ASCII letters upper-cased; other bytes kept.
std::string UpperCase(std::string text);

// A decimal whole number with an optional sign that fits an int.
std::optional<int> WholeNumber(const std::string& text);

} // namespace qorvik
