#pragma once
#include "FileWrite.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zk {

// An INI file with the semantics of the Windows profile functions: section and key names match
// without regard to case (ASCII and Cyrillic), sections and keys stay in the order they were first
// written, names are trimmed but otherwise kept verbatim ("\ Port B"), values are read trimmed and
// a value in matching quotes is read without them. A value written reads back byte for byte (a
// file name with a leading blank, say): it is put in quotes where reading would change it. Texts
// are 8-bit bytes. Comment lines (";") survive a load and save. Lines end in CRLF on save; CRLF
// and LF are both read.
//
// The file is read once by the constructor and changed in memory; UpdateFile writes it.
class TIniFile {
public:
    // Loads FileName; a missing file gives an empty object. A file that exists but cannot be
    // read throws std::runtime_error naming it and why, so that a later save never replaces
    // it unseen.
    explicit TIniFile(std::filesystem::path fileName);

    const std::filesystem::path& FileName() const { return fileName_; }

    std::string ReadString(const std::string& section, const std::string& ident, const std::string& defaultValue) const;
    // Decimal, "0x" or "$" hexadecimal (up to 32 bits), optional sign; anything else gives Default.
    int32_t ReadInteger(const std::string& section, const std::string& ident, int32_t defaultValue) const;
    // A non-zero integer is true.
    bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const;

    // Writing creates the section and the key at the end when they are new. Names and values that
    // would not read back (line breaks, NUL, an empty key, "=" in a key, a key starting with "["
    // or ";", an empty section name) throw std::invalid_argument.
    void WriteString(const std::string& section, const std::string& ident, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& ident, int32_t value);
    void WriteBool(const std::string& section, const std::string& ident, bool value);

    // A section exists when it holds at least one key.
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& ident) const;
    // Key names of the section, in file order.
    std::vector<std::string> ReadSection(const std::string& section) const;
    // Section names, in file order.
    std::vector<std::string> ReadSections() const;
    // Key names with their values as ReadString gives them.
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(const std::string& section) const;

    // Removes the section with all its keys; writing to it again creates it at the end.
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& ident);

    // Writes the file through a temporary file beside it that then replaces it (beside the
    // file a link at its name leads to, and the link stays). Throws
    // std::filesystem::filesystem_error (a std::runtime_error) naming the file when that fails;
    // the old file is then left as it was. Mode as WriteFileReplacing takes it.
    void UpdateFile(const std::optional<TModeSource>& mode = {}) const;

    // The bytes UpdateFile writes.
    std::string Text() const;

private:
    struct TEntry {
        std::string name;   // key name, or the whole line of a comment
        std::string value;
        bool hasValue = false;
    };
    struct TSection {
        std::string name;
        std::vector<TEntry> entries;
        bool hasHeader = true;  // false for the lines before the first section
    };

    void Parse(const std::string& text);
    const TSection* FindSection(const std::string& name) const;
    TSection* FindSection(const std::string& name);
    const TEntry* FindKey(const std::string& section, const std::string& ident) const;

    std::filesystem::path fileName_;
    std::vector<TSection> sections_;
};

} // namespace zk
