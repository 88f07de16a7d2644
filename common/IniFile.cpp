#include "IniFile.h"

#include "CodePage.h"
#include "FileRead.h"
#include "FileWrite.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace zk {

namespace fs = std::filesystem;

namespace {

// Blanks as the profile functions see them, Ctrl-Z included.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1A';
}

std::string Trim(const std::string& s) {
    size_t begin = 0, end = s.size();
    while (begin < end && IsBlank(s[begin])) ++begin;
    while (end > begin && IsBlank(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

char32_t FoldCase(unsigned char c) {
    const char32_t u = CodePage::ToUnicode(c);
    if (u >= U'A' && u <= U'Z') return u + 0x20;
    if (u >= 0x0400 && u <= 0x040F) return u + 0x50;
    if (u >= 0x0410 && u <= 0x042F) return u + 0x20;
    if (u == 0x0490) return 0x0491;
    return u;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldCase(static_cast<unsigned char>(x)) == FoldCase(static_cast<unsigned char>(y));
           });
}

bool IsComment(const std::string& name) {
    return !name.empty() && name[0] == ';';
}

bool HasLineBreakOrNul(const std::string& s) {
    return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

void CheckSectionName(const std::string& section) {
    if (section.empty() || HasLineBreakOrNul(section))
        throw std::invalid_argument("Unusable INI section name \"" + section + "\"");
}

void CheckKeyName(const std::string& ident) {
    if (ident.empty() || HasLineBreakOrNul(ident) || ident.find('=') != std::string::npos || ident[0] == '[' ||
        ident[0] == ';')
        throw std::invalid_argument("Unusable INI key name \"" + ident + "\"");
}

// A value in matching single or double quotes is read without them.
std::string StripQuotes(const std::string& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Value as it is written so that reading gives it back byte for byte: in quotes when reading
// would otherwise trim it or take quotes of its own away.
std::string StoredValue(const std::string& value) {
    const bool trimmed = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
    return trimmed || StripQuotes(value).size() != value.size() ? '"' + value + '"' : value;
}

bool ParseInteger(const std::string& text, int32_t& result) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    unsigned base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size()) return false;
    const uint64_t limit = base == 16 ? 0xFFFFFFFFu : negative ? 0x80000000u : 0x7FFFFFFFu;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * base + digit;
        if (value > limit) return false;
    }
    // Hexadecimal fills all 32 bits, so $FFFFFFFF is -1.
    const uint32_t bits = static_cast<uint32_t>(value);
    result = static_cast<int32_t>(negative ? 0u - bits : bits);
    return true;
}

} // namespace

TIniFile::TIniFile(fs::path fileName) : fileName_(std::move(fileName)) {
    std::error_code ec;
    const fs::file_status status = fs::status(fileName_, ec);
    if (status.type() == fs::file_type::not_found) return;
    std::string text;
    try {
        text = ReadInputFile(fileName_);
    } catch (const std::system_error& error) {
        throw std::runtime_error("Cannot read the file \"" + fileName_.string() + "\": " + error.code().message());
    }
    Parse(text);
}

void TIniFile::Parse(const std::string& text) {
    TSection* current = nullptr;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty()) continue;
        if (line[0] == '[') {
            const size_t close = line.rfind(']');
            if (close != std::string::npos) {
                sections_.push_back({Trim(line.substr(1, close - 1)), {}, true});
                current = &sections_.back();
                continue;
            }
        }
        if (!current) {
            sections_.push_back({{}, {}, false});
            current = &sections_.back();
        }
        TEntry entry;
        const size_t equals = IsComment(line) ? std::string::npos : line.find('=');
        if (equals == std::string::npos) {
            entry.name = line;
        } else {
            entry.name = Trim(line.substr(0, equals));
            entry.value = Trim(line.substr(equals + 1));
            entry.hasValue = true;
        }
        current->entries.push_back(std::move(entry));
    }
}

const TIniFile::TSection* TIniFile::FindSection(const std::string& name) const {
    const std::string wanted = Trim(name);
    if (wanted.empty()) return nullptr;
    for (const TSection& section : sections_)
        if (section.hasHeader && EqualNoCase(section.name, wanted)) return &section;
    return nullptr;
}

TIniFile::TSection* TIniFile::FindSection(const std::string& name) {
    return const_cast<TSection*>(std::as_const(*this).FindSection(name));
}

const TIniFile::TEntry* TIniFile::FindKey(const std::string& section, const std::string& ident) const {
    const TSection* found = FindSection(section);
    const std::string wanted = Trim(ident);
    if (!found || wanted.empty() || IsComment(wanted)) return nullptr;
    for (const TEntry& entry : found->entries)
        if (EqualNoCase(entry.name, wanted)) return &entry;
    return nullptr;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) const {
    const TEntry* entry = FindKey(section, ident);
    return entry && entry->hasValue ? StripQuotes(entry->value) : defaultValue;
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& ident, int32_t defaultValue) const {
    int32_t value;
    return ParseInteger(Trim(ReadString(section, ident, "")), value) ? value : defaultValue;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const {
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
    const std::string sectionName = Trim(section);
    const std::string key = Trim(ident);
    CheckSectionName(sectionName);
    CheckKeyName(key);
    if (HasLineBreakOrNul(value)) throw std::invalid_argument("Unusable INI value for key \"" + key + "\"");
    TSection* found = FindSection(sectionName);
    if (!found) {
        sections_.push_back({sectionName, {}, true});
        found = &sections_.back();
    }
    auto entry = std::find_if(found->entries.begin(), found->entries.end(),
                              [&](const TEntry& e) { return EqualNoCase(e.name, key); });
    if (entry == found->entries.end()) entry = found->entries.insert(found->entries.end(), TEntry{key, {}, false});
    entry->value = StoredValue(value);
    entry->hasValue = true;
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int32_t value) {
    WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

bool TIniFile::SectionExists(const std::string& section) const {
    return !ReadSection(section).empty();
}

bool TIniFile::ValueExists(const std::string& section, const std::string& ident) const {
    return FindKey(section, ident) != nullptr;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> names;
    if (const TSection* found = FindSection(section))
        for (const TEntry& entry : found->entries)
            if (!IsComment(entry.name)) names.push_back(entry.name);
    return names;
}

std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const TSection& section : sections_)
        if (!section.name.empty()) names.push_back(section.name);
    return names;
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionValues(const std::string& section) const {
    std::vector<std::pair<std::string, std::string>> values;
    for (const std::string& name : ReadSection(section)) values.emplace_back(name, ReadString(section, name, ""));
    return values;
}

void TIniFile::EraseSection(const std::string& section) {
    const std::string wanted = Trim(section);
    if (wanted.empty()) return;
    std::erase_if(sections_, [&](const TSection& s) { return s.hasHeader && EqualNoCase(s.name, wanted); });
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident) {
    TSection* found = FindSection(section);
    const std::string wanted = Trim(ident);
    if (!found || wanted.empty() || IsComment(wanted)) return;
    std::erase_if(found->entries, [&](const TEntry& e) { return EqualNoCase(e.name, wanted); });
}

std::string TIniFile::Text() const {
    std::string text;
    for (const TSection& section : sections_) {
        if (!section.hasHeader && section.entries.empty()) continue;
        if (!text.empty()) text += "\r\n";
        if (section.hasHeader) text += "[" + section.name + "]\r\n";
        for (const TEntry& entry : section.entries) {
            text += entry.name;
            if (entry.hasValue) text += "=" + entry.value;
            text += "\r\n";
        }
    }
    return text;
}

void TIniFile::UpdateFile(const std::optional<TModeSource>& mode) const {
    WriteFileReplacing(fileName_, Text(), mode, TTargetRule::Save);
}

} // namespace zk
