#include "HexFile.h"

#include "InputFile.h"
#include "LoaderError.h"
#include "Text.h"
#include "common/HexAddress.h"

#include <algorithm>

namespace qorvik {

namespace {

enum TRecordType : uint8_t {
    EndOfFile = 1,
    ExtendedSegmentAddress = 2,
    StartSegmentAddress = 3,
    ExtendedLinearAddress = 4,
    StartLinearAddress = 5,
};

// The lines of a text, each ended by LF, CR or CR LF. A line longer than the longest
// record is refused.
class TLines {
public:
    explicit TLines(const std::string& text) : text_(text) {}

    // False at the end of the text.
    bool Next(std::string& line) {
        if (at_ >= text_.size()) return false;
        const size_t end = text_.find_first_of("\r\n", at_);
        const size_t stop = end == std::string::npos ? text_.size() : end;
        if (stop - at_ > MaxHexLine) throw ELoaderError("Line too long");
        line.assign(text_, at_, stop - at_);
        at_ = stop;
        if (at_ < text_.size()) at_ += text_.compare(at_, 2, "\r\n") == 0 ? 2 : 1;
        return true;
    }

private:
    const std::string& text_;
    size_t at_ = 0;
};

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
            base_ = {static_cast<uint32_t>(data[0] * 256u + data[1]) << (type == ExtendedSegmentAddress ? 4 : 16),
                     type == ExtendedSegmentAddress};
            return true;
        case StartSegmentAddress:
        case StartLinearAddress:
            return true;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t at = base_.At(address, i);
            if (at >= image_.size()) throw ELoaderError("Address out of range");
            image_[static_cast<size_t>(at)] = data[i];
            highest_ = std::max(highest_, static_cast<size_t>(at) + 1);
        }
        return true;
    }

    size_t Highest() const { return highest_; }

private:
    std::vector<uint8_t>& image_;
    zk::THexBase base_;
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
        const std::string text = ReadInputFile(fileName);
        std::vector<uint8_t> image(HexImageSize, 0xFF);
        THexReader reader(image);
        TLines lines(text);
        std::string line;
        for (;;) {
            ++lineNumber;   // the line being read
            if (!lines.Next(line) || !reader.Record(Trim(line))) break;
        }
        image.resize(reader.Highest());
        return image;
    } catch (const ELoaderError& e) {
        throw ELoaderError(e.what() + std::string(" at line ") + std::to_string(lineNumber));
    }
}

} // namespace qorvik
