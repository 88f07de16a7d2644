#include "DkFile.h"

#include "common/FileRead.h"
#include "common/FileWrite.h"

#include <algorithm>
#include <system_error>

namespace zk::dokrano {

namespace {

// The fixed part of a node record; the title's length byte and characters follow.
constexpr size_t FixedRecordSize = 39;
// The record buffer: the fixed part and a string field of 256 bytes. A longer record is read
// as far as the buffer goes.
constexpr size_t RecordBufferSize = 294;
// Smallest node block: the record size and a record with an empty title.
constexpr size_t MinBlockSize = 4 + FixedRecordSize;
constexpr size_t MaxTitleLength = 255;

void PutInt32(std::string& out, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((bits >> shift) & 0xFF);
}

int32_t GetInt32(std::string_view bytes, size_t at) {
    uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = (bits << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return static_cast<int32_t>(bits);
}

void WriteData(std::string& out, const TDocumentItem& item) {
    const size_t length = std::min(item.Title.size(), MaxTitleLength);
    PutInt32(out, static_cast<int32_t>(FixedRecordSize + length));
    PutInt32(out, item.ImageIndex);
    PutInt32(out, item.SelectedIndex);
    PutInt32(out, item.StateIndex);
    PutInt32(out, item.OverlayIndex);
    out += static_cast<char>(item.CheckBoxKind);
    out += static_cast<char>((item.OtherStateBits & ~3u) | (item.Checked ? 1u : 0u) | (item.Grayed ? 2u : 0u));
    out += static_cast<char>(item.Expanded);
    for (uint8_t byte : item.Reserved) out += static_cast<char>(byte);
    PutInt32(out, item.NodeValue);
    PutInt32(out, static_cast<int32_t>(item.Body.size()));
    PutInt32(out, static_cast<int32_t>(item.TitleRTF.size()));
    PutInt32(out, static_cast<int32_t>(item.Children.size()));
    out += static_cast<char>(length);
    out.append(item.Title, 0, length);
    out += item.Body;
    out += item.TitleRTF;
    for (const TDocumentItem& child : item.Children) WriteData(out, child);
}

class TReader {
public:
    explicit TReader(std::string_view bytes) : bytes_(bytes) {}

    TDocumentTree Read() {
        const int32_t roots = Count("число пунктов");
        TDocumentTree tree;
        ReadItems(tree.Items(), roots, 1);
        return tree;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const { throw EDkFormat(at_, what); }

    size_t Left() const { return bytes_.size() - at_; }

    void Need(size_t size, const char* what) const {
        if (size > Left()) Fail(std::string(what) + " выходит за конец файла");
    }

    int32_t Int32(const char* what) {
        Need(4, what);
        const int32_t value = GetInt32(bytes_, at_);
        at_ += 4;
        return value;
    }

    // A count of items that must each still find a whole block in the bytes left.
    int32_t Count(const char* what) {
        const size_t start = at_;
        const int32_t count = Int32(what);
        if (count < 0 || static_cast<size_t>(count) > Left() / MinBlockSize) {
            at_ = start;
            Fail(std::string(what) + " " + std::to_string(count) + " не умещается в файле");
        }
        return count;
    }

    // A text of Length bytes (none for a length of 0 or less), cut at its first zero byte.
    std::string Text(int32_t length, const char* what) {
        if (length <= 0) return {};
        Need(static_cast<size_t>(length), what);
        std::string_view text = bytes_.substr(at_, static_cast<size_t>(length));
        at_ += static_cast<size_t>(length);
        return std::string(text.substr(0, text.find('\0')));
    }

    void ReadItems(std::vector<TDocumentItem>& items, int32_t count, size_t level) {
        if (count > 0 && level > MaxItemLevels) Fail("дерево пунктов глубже 1000 уровней");
        for (int32_t i = 0; i < count; ++i) items.push_back(ReadData(level));
    }

    TDocumentItem ReadData(size_t level) {
        const size_t start = at_;
        const int32_t size = Int32("размер записи");
        if (size < static_cast<int32_t>(FixedRecordSize)) {
            at_ = start;
            Fail("размер записи " + std::to_string(size) + " слишком мал");
        }
        // A record longer than its fields (a writer with more of them) is read into the buffer
        // as far as it goes; the rest of its size is skipped after the children.
        const size_t read = std::min(static_cast<size_t>(size), RecordBufferSize);
        Need(read, "запись пункта");
        const std::string_view record = bytes_.substr(at_, read);
        const auto byte = [&](size_t offset) { return static_cast<uint8_t>(record[offset]); };
        const size_t length = byte(38);
        if (FixedRecordSize + length > static_cast<size_t>(size)) Fail("название длиннее своей записи");

        TDocumentItem item;
        item.ImageIndex = GetInt32(record, 0);
        item.SelectedIndex = GetInt32(record, 4);
        item.StateIndex = GetInt32(record, 8);
        item.OverlayIndex = GetInt32(record, 12);
        item.CheckBoxKind = byte(16);
        item.Checked = (byte(17) & 1) != 0;
        item.Grayed = (byte(17) & 2) != 0;
        item.OtherStateBits = byte(17) & ~3u;
        item.Expanded = byte(18);
        item.Reserved = {byte(19), byte(20), byte(21)};
        item.NodeValue = GetInt32(record, 22);
        item.Title = std::string(record.substr(FixedRecordSize, length));
        at_ += record.size();

        item.Body = Text(GetInt32(record, 26), "содержание пункта");
        item.TitleRTF = Text(GetInt32(record, 30), "заголовок в RTF");
        const size_t childrenAt = at_;
        const int32_t children = GetInt32(record, 34);
        if (children < 0 || static_cast<size_t>(children) > Left() / MinBlockSize) {
            at_ = childrenAt;
            Fail("число подпунктов " + std::to_string(children) + " не умещается в файле");
        }
        ReadItems(item.Children, children, level + 1);
        const size_t extra = static_cast<size_t>(size) - FixedRecordSize - length;
        Need(extra, "запись пункта");
        at_ += extra;
        return item;
    }

    std::string_view bytes_;
    size_t at_ = 0;
};

} // namespace

EDkFormat::EDkFormat(size_t offset, const std::string& what)
    : std::runtime_error("повреждённый документ, байт " + std::to_string(offset) + ": " + what), offset_(offset) {}

std::string SaveToStream(const TDocumentTree& tree) {
    std::string out;
    PutInt32(out, static_cast<int32_t>(tree.Items().size()));
    for (const TDocumentItem& item : tree.Items()) WriteData(out, item);
    return out;
}

TDocumentTree LoadFromStream(std::string_view bytes) { return TReader(bytes).Read(); }

void SaveToFile(const TDocumentTree& tree, const std::filesystem::path& path) {
    WriteFileReplacing(path, SaveToStream(tree), {}, TTargetRule::Save);
}

TDocumentTree LoadFromFile(const std::filesystem::path& path) { return LoadFromStream(ReadInputFile(path)); }

} // namespace zk::dokrano
