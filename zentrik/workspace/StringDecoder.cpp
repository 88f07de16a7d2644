#include "StringDecoder.h"

#include "MessageExceptions.h"
#include "MessageIndex.h"
#include "common/DataDir.h"
#include "common/FileRead.h"

#include <optional>
#include <string_view>

namespace zk {

namespace fs = std::filesystem;

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One side of a mapping at Pos: "c" or two hexadecimal digits; Pos moves past it.
std::optional<unsigned char> ReadValue(std::string_view line, size_t& pos) {
    if (pos >= line.size()) return std::nullopt;
    if (line[pos] == '"') {
        if (pos + 2 >= line.size() || line[pos + 2] != '"') return std::nullopt;
        const auto value = static_cast<unsigned char>(line[pos + 1]);
        pos += 3;
        return value;
    }
    if (pos + 1 >= line.size()) return std::nullopt;
    const int high = HexDigit(line[pos]);
    const int low = HexDigit(line[pos + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    pos += 2;
    return static_cast<unsigned char>(high * 16 + low);
}

[[noreturn]] void RaiseBadTable(const fs::path& file, const std::string& line) {
    throw CanNotOpenFileMessage(file, line);
}

} // namespace

TStringDecoder::TStringDecoder(fs::path folder) : folder_(std::move(folder)) {}

void TStringDecoder::Decode(const std::string& name, std::string& s) {
    std::string fileName = name;
    if (!fs::path(name).has_extension()) fileName += ".dcd";
    const TTable* table = nullptr;
    for (const TTable& cached : tables_)
        if (cached.Name == fileName) table = &cached;
    if (!table) table = &Load(fileName);
    for (char& c : s) c = static_cast<char>(table->Map[static_cast<unsigned char>(c)]);
}

// The table joins the cache only once its whole file has been read: a table that
// failed stays out, and the next literal naming it reports the error again.
const TStringDecoder::TTable& TStringDecoder::Load(const std::string& fileName) {
    const std::optional<fs::path> found = FindFileNoCase(folder_, fileName);
    const fs::path file = found ? *found : folder_ / fileName;
    if (!found) RaiseBadTable(file, {});
    std::string text;
    try {
        text = ReadInputFile(file);
    } catch (const std::system_error& error) {
        RaiseBadTable(file, ReasonText(error.code()));
    }

    TTable table;
    table.Name = fileName;
    for (int i = 0; i < 256; ++i) table.Map[i] = static_cast<unsigned char>(i);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        if (line.empty()) continue;
        size_t pos = 0;
        const std::optional<unsigned char> source = ReadValue(line, pos);
        if (!source || pos >= line.size() || line[pos] != '=') RaiseBadTable(file, std::string(line));
        ++pos;
        const std::optional<unsigned char> target = ReadValue(line, pos);
        if (!target) RaiseBadTable(file, std::string(line));
        table.Map[*source] = *target;
    }
    tables_.push_back(std::move(table));
    return tables_.back();
}

} // namespace zk
