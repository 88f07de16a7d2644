#include "HexFile.h"

#include "LoaderError.h"
#include "Text.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace qorvik {

namespace {

enum TRecordType : uint8_t {
    EndOfFile = 1,
    ExtendedSegmentAddress = 2,
    StartSegmentAddress = 3,
    ExtendedLinearAddress = 4,
    StartLinearAddress = 5,
};

struct TFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

// One line ended by LF, CR or CR LF; false at the end of the file.
bool ReadLine(std::FILE* file, std::string& line, const std::string& fileName) {
    line.clear();
    int c;
    while ((c = std::getc(file)) != EOF) {
        if (c == '\n') return true;
        if (c == '\r') {
            int next = std::getc(file);
            if (next != '\n' && next != EOF) std::ungetc(next, file);
            return true;
        }
        line.push_back(static_cast<char>(c));
    }
    if (std::ferror(file)) throw ELoaderError("File read error: " + fileName);
    return !line.empty();
}

class THexReader {
public:
    explicit THexReader(std::vector<uint8_t>& image) : image_(image) {}

    // False once the end record is met.
    bool Record(const std::string& line) {
        if (line.empty() || line[0] != ':') throw ELoaderError("Invalid record");
        const std::vector<uint8_t> bytes = HexLineToBytes(std::string_view(line).substr(1));
        if (bytes.size() < 5) throw ELoaderError("Invalid record");
        const size_t count = bytes[0];
        const uint32_t address = bytes[1] * 256u + bytes[2];
        const uint8_t type = bytes[3];
        if (bytes.size() != count + 5) throw ELoaderError("Invalid data length");
        uint8_t sum = 0;
        for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
        if (sum != 0) throw ELoaderError("Invalid checksum");
        const uint8_t* data = bytes.data() + 4;

        switch (type) {
        case EndOfFile:
            if (count == 0) return false;
            break;
        case ExtendedSegmentAddress:
        case ExtendedLinearAddress:
            if (count != 2) throw ELoaderError("Invalid record");
            offset_ = static_cast<uint32_t>(data[0] * 256u + data[1]) << (type == ExtendedSegmentAddress ? 4 : 16);
            return true;
        case StartSegmentAddress:
        case StartLinearAddress:
            return true;
        }
        const uint64_t start = uint64_t{offset_} + address;
        if (start + count > image_.size()) throw ELoaderError("Address out of range");
        std::copy(data, data + count, image_.begin() + static_cast<ptrdiff_t>(start));
        highest_ = std::max<size_t>(highest_, start + count);
        return true;
    }

    size_t Highest() const { return highest_; }

private:
    std::vector<uint8_t>& image_;
    uint32_t offset_ = 0;
    size_t highest_ = 0;
};

} // namespace

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    throw ELoaderError(std::string("Invalide symbol: ") + c);
}

std::vector<uint8_t> HexLineToBytes(std::string_view text) {
    if (text.size() % 2 != 0) throw ELoaderError("Invalide line length: " + std::to_string(text.size()));
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        try {
            bytes.push_back(static_cast<uint8_t>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1])));
        } catch (const ELoaderError& e) {
            throw ELoaderError(e.what() + std::string(" pos ") + std::to_string(i + 1));
        }
    }
    return bytes;
}

std::vector<uint8_t> ReadHexFile(const std::string& fileName) {
    int lineNumber = 0;
    try {
        TFile file(std::fopen(fileName.c_str(), "rb"));
        if (!file) throw ELoaderError("File open error: " + fileName);
        std::vector<uint8_t> image(HexImageSize, 0xFF);
        THexReader reader(image);
        std::string line;
        while (ReadLine(file.get(), line, fileName)) {
            ++lineNumber;
            if (!reader.Record(Trim(line))) break;
        }
        image.resize(reader.Highest());
        return image;
    } catch (const ELoaderError& e) {
        throw ELoaderError(e.what() + std::string(" at line ") + std::to_string(lineNumber));
    }
}

} // namespace qorvik
