#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zk::dokrano {

// Writes RTF as plain ASCII: Windows-1251 characters as \'xx, the rest as \uN with '?' for
// readers without Unicode (\uc1), so that a body never holds a zero or an 8-bit byte.
class TRtfWriter {
public:
    void GroupBegin();
    void GroupEnd();
    // A control word, with its parameter when it has one.
    void Control(std::string_view word, std::optional<int32_t> param = std::nullopt);
    // Bytes written as they are, such as a picture group read before.
    void Raw(std::string_view rtf);
    void Text(std::u32string_view text);
    // Binary data as hex digits, 64 bytes to a line (never \bin).
    void Hex(std::string_view bytes);

    const std::string& Rtf() const { return out_; }

private:
    // A space ends the previous control word when text could run into it.
    void Delimit();

    std::string out_;
    bool afterWord_ = false;
};

} // namespace zk::dokrano
