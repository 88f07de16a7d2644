#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

// A fault in a text chip description; the text names it and generation stops.
class EChipReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns a text chip description (8-bit text, CRLF or LF line ends) into the bytes of a
// binary chip file. Stops at the first fault with one EChipReadError (or the
// instruction table's std::runtime_error) and produces nothing.
class TGeneratorChipFile {
public:
    static constexpr int kMaxVectors = 60;
    static constexpr int kMaxPinInputs = 6;

    // The chip file for Description.
    std::vector<uint8_t> Generate(std::string_view description);
    // Reads Description, writes Output (through a temporary file and a rename) no more open
    // than Description. Nothing is written when the description has a fault or the file
    // cannot be read.
    void GenerateFile(const std::filesystem::path& description, const std::filesystem::path& output);

    // --- reading (each raises "Read after end of File" when no line is left) ---------
    std::string ReadLine();
    // The next non-empty line, also kept in Token.
    const std::string& ReadToken();
    std::string ReadNonEmptyLine();
    void Expect(std::string_view keyword);
    void SkipToSection(std::string_view key);
    std::string ReadKeyString(std::string_view key);
    int32_t ReadKeyHexInteger(std::string_view key);
    int32_t ReadKeyDecInteger(std::string_view key);
    int32_t ReadHexInteger();
    int32_t ReadDecInteger();
    // The next line, not empty, appended as a text.
    std::string ReadString();

    // --- appending --------------------------------------------------------------------
    // Appends Value; the result is its offset in the output.
    std::size_t AppendInteger(int32_t value);
    // Appends a count of 0; IncrementCount adds one to the count at that offset.
    std::size_t AppendCount() { return AppendInteger(0); }
    void IncrementCount(std::size_t offset);
    int32_t CountAt(std::size_t offset) const;
    void AppendString(std::string_view text);
    void AppendByte(uint8_t value) { output_.push_back(value); }

    [[noreturn]] static void Fail(const std::string& text);

    std::string Token;
    int32_t IOSpaceSize = 0;
    int32_t PortsSize = 0;
    int32_t ProgramSize = 0;
    int32_t LineNumber = 0;
    std::string LockChars;
    std::string FuseChars;

private:
    void Start(std::string_view description);
    std::string RestAfterKey(std::string_view key, bool skipBlanks);
    int32_t ReadKeyInteger(std::string_view key, int base);
    int32_t ReadLineInteger(int base);
    void GenerateHeader();
    void GenerateIORegisters();
    void GenerateInterrupts();
    void GenerateLockBits();
    void GenerateFuseBits();
    void GenerateProgrammingBits(char kind);
    void GenerateProgrammerConnection();

    std::vector<std::string> lines_;
    std::size_t next_ = 0;
    std::vector<uint8_t> output_;
};

// Lock and fuse symbols of the bit-pattern sections. A fuse may also be marked "S": serial
// programming reads it but cannot write it, so write patterns need not hold it.
constexpr char kReadOnlyFuseChar = 'S';
bool IsLockFuseChar(char c);
bool IsFuseChar(char c);

} // namespace zk
