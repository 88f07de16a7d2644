#pragma once
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace zk {

// An error of the user's program, data table, expression or chip file. Building one
// beeps and shows its text through the current sink at once, so the text stays
// visible even where the exception is later swallowed.
class EMessage : public std::runtime_error {
public:
    enum class Table { None, Algorithm, AVR };

    Table Source() const { return table_; }
    int Index() const { return index_; }        // -1 for a composed text
    int Column() const { return column_; }      // scanner position, -1 when unknown
    void SetColumn(int column) { column_ = column; }

protected:
    EMessage(Table table, int index, const std::string& text);

private:
    Table table_;
    int index_;
    int column_ = -1;
};

// Raised with an AlgorithmMessages text (in the current language) and an optional
// name or number appended to it, or with a text composed by the caller.
class ELineMessage : public EMessage {
public:
    explicit ELineMessage(int index, const std::string& appended = {});
    static ELineMessage WithText(const std::string& text);

private:
    explicit ELineMessage(const std::string& text);
};

// The same for AVRMessages texts.
class EAVRMessage : public EMessage {
public:
    explicit EAVRMessage(int index, const std::string& appended = {});
    static EAVRMessage WithText(const std::string& text);

private:
    explicit EAVRMessage(const std::string& text);
};

// Shorthands for building composed texts: the current language's table texts.
const std::string& AlgorithmText(int index);
const std::string& AVRText(int index);
// A text of the program's own outside the message tables, in the messages' language
// (Windows-1251; both given in UTF-8).
std::string LanguageText(const char* english, const char* russian);
// The texts appended to the limit messages: "227, out of limit: 223" after an address,
// "8 ( Can be from 0 to 7 )" after "Index is " (Last as the message writes it: "7 )", "31)").
std::string OutOfLimitText(int64_t value, int64_t limit);
// An address outside Lowest .. Last: "5, below the lowest allowed: 96" under it, else as above.
std::string AddressRangeText(int64_t value, int64_t lowest, int64_t last);
// Error as the system (or the category) words it, in the messages' language, and a file's
// name as it is spelt: both in Windows-1251 to go into a message.
std::string ReasonText(const std::error_code& error);
std::string FileNameText(const std::filesystem::path& file);
// "Can not open file: "name". (reason)": a file the program reads that does not open.
ELineMessage CanNotOpenFileMessage(const std::filesystem::path& file, const std::string& reason);
std::string IndexRangeText(int64_t index, const std::string& last);

} // namespace zk
