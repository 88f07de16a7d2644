#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

class TPg;
class TP0;

// Kind letters of algorithm objects.
namespace ObjKind {
constexpr char Condition = 'C';
constexpr char Field = 'F';
constexpr char Jump = 'J';
constexpr char Label = 'L';
constexpr char Setter = 'S';
constexpr char Text = 'T';
constexpr char Vertex = 'V';
constexpr char TextHead = 'Y';
} // namespace ObjKind

// Flags word of a record.
namespace ObjFlag {
constexpr uint16_t StopPoint = 0x80;
constexpr uint16_t Disabled = 0x40;
constexpr uint16_t Macro = 0x20;
constexpr uint16_t LongBranch = 0x10;
} // namespace ObjFlag

constexpr int kMaxRecordSize = 65534;
constexpr int kMaxVectorMoves = 127;
constexpr int kMaxSetterData = 255;

// Smallest record of a kind (all texts empty), 0 for an unknown letter.
int MinRecordSize(char kind);

// Text cells across of a text of Length characters.
int TextCells(int length);

// Where the parts of one record lie, as offsets into the buffer.
struct TRecordParts {
    char Kind = 0;
    uint32_t Length = 0;
    uint32_t Text = 0;        // 'J' and 'S' have none (0)
    uint32_t TextLength = 0;  // up to its terminator
    uint32_t Comment = 0;
    uint32_t Side = 0;        // 'L', 'V' and the link part of 'C' and 'J'; else 0
    uint32_t Link = 0;        // 'C', 'J'
    uint32_t Vector = 0;      // 'C', 'J': the count byte
    uint32_t SetterPage = 0;  // 'S': the page word; the length byte and the data follow
};

// Checks every length word, offset, terminator and count of the record at Offset and
// tells where its parts are; nothing when the record is damaged or does not fit.
std::optional<TRecordParts> ParseRecord(std::span<const uint8_t> bytes, uint32_t offset);

// Offset of the first damaged record of a buffer of records, nothing when all are sound.
std::optional<uint32_t> FindDamagedRecord(std::span<const uint8_t> bytes);

// The message for a damaged record at Offset ("Error in Database at address N").
std::string DatabaseErrorText(uint32_t offset);

// Record cursor over the algorithm buffer of the page that a page variable holds.
// Parts are kept as offsets: the buffer moves when it grows.
class TPObj {
public:
    explicit TPObj(TPg* const* pageVar);

    void SetPage(TPg* const* pageVar);
    // Places the cursor without reading the record (its row and column are the caller's).
    void SetPosition(uint32_t offset, int row, int column);

    uint32_t Offset() const { return offset_; }
    int Row() const { return row_; }
    int Column() const { return column_; }

    uint32_t CurrentLength() const { return LengthAt(offset_); }
    uint32_t LengthAt(uint32_t offset) const;

    void LoadHeader();
    void Decode();
    // False at the used end / at offset 0. A chain that runs past the end raises
    // "Error of End!": loaded and written pages never have one.
    bool Next();
    bool Prev();
    bool NextObject();
    bool PrevObject();
    void HeadRow();
    void Resync();
    void CalcExtents();

    bool IsStopPoint(uint32_t offset) const;
    bool IsVertexAt(uint32_t offset) const;
    uint32_t OffsetAfter(uint32_t offset) const;
    uint32_t OffsetBefore(uint32_t offset) const;
    bool NextOffset(uint32_t& offset) const;
    bool PrevOffset(uint32_t& offset) const;
    uint32_t ChainStart(uint32_t offset) const;
    uint32_t ChainEnd(uint32_t offset) const;
    // The nearest vertex at or before Offset; false (Offset 0) when none heads the page.
    bool PrevVertex(uint32_t& offset) const;
    // The first vertex at or after / strictly after Offset, else the last record.
    uint32_t NextVertexFrom(uint32_t offset) const;
    uint32_t NextVertexAfter(uint32_t offset) const;
    // The first vertex strictly after Offset; false (Offset kept) when none follows.
    bool FindVertexForward(uint32_t& offset) const;
    char KindBefore(uint32_t offset) const;  // of the record ending at Offset
    char KindAfter(uint32_t offset) const;   // of the record following the one at Offset
    bool MoveVertex(int dColumn, int dRow);
    void DeleteRecord(uint32_t offset);
    void ClearLinkNumber();

    // The decoded record (valid after Decode).
    char Kind() const;
    uint16_t Flags() const;
    uint32_t LinkNumber() const;
    int8_t Side() const { return side_; }
    std::string Text() const;
    // The text in the page's buffer, without a copy: valid until the buffer changes.
    std::string_view TextView() const;
    std::string Comment() const;
    std::string Link() const;
    std::vector<int8_t> Vector() const;
    uint16_t SetterPage() const;
    std::vector<uint8_t> SetterData() const;
    // Same-size rewrites of the decoded setter record in its page: no undo step, the
    // page is not marked changed. A data byte beyond the stored length is not written.
    void WriteSetterPage(uint16_t page);
    bool WriteSetterByte(int index, uint8_t value);    // index 1..N
    const TRecordParts& Parts() const { return parts_; }

    // Extents of the current object and of the walk.
    int EndColumn() const { return endColumn_; }
    int ExtentRow() const { return extentRow_; }
    int MinRow() const { return minRow_; }
    int MaxRow() const { return maxRow_; }
    int Cells() const { return cells_; }
    int PageMinRow() const { return pageMinRow_; }
    int PageMaxRow() const { return pageMaxRow_; }
    void ResetPageExtents() { pageMinRow_ = pageMaxRow_ = row_; }

    TP0& Buffer() const;

private:
    std::span<const uint8_t> Bytes() const;
    void LoadHeader(std::span<const uint8_t> b);
    void DecodeParts(std::span<const uint8_t> b);
    bool Next(std::span<const uint8_t> b);
    uint32_t Used() const;
    char KindAt(uint32_t offset) const;
    void WidenPage();

    TPg* const* pageVar_;
    uint32_t offset_ = 0;
    int column_ = 0;
    int row_ = 0;
    int8_t side_ = 1;
    TRecordParts parts_;
    int endColumn_ = 0, extentRow_ = 0, minRow_ = 0, maxRow_ = 0, cells_ = 2;
    int pageMinRow_ = 0, pageMaxRow_ = 0;
};

// Arrow extents shared by the cursor and the decoded objects.
struct TExtents {
    int EndColumn = 0, Row = 0, MinRow = 0, MaxRow = 0, Cells = 2;
};
TExtents ArrowExtents(char kind, int column, int row, int textLength, int8_t side,
                      const std::vector<int8_t>& vector);

// One object decoded into fields that callers change and write back.
class TEObj {
public:
    explicit TEObj(TPg* const* pageVar);

    TPObj Cursor;
    uint32_t Offset = 0;
    char Kind = 0;
    int Column = 0;
    int Row = 0;
    std::string Text;
    int8_t Side = 1;
    std::string Link;
    std::vector<int8_t> Vector;
    int EndColumn = 0, ExtentRow = 0, MinRow = 0, MaxRow = 0, Cells = 2;
    uint16_t Flags = 0;
    std::string Comment;
    uint32_t LinkNumber = 0;
    int PageMaxRow = 0, PageMinRow = 0;
    bool EditingLink = false;
    uint16_t SetterPage = 0;
    std::vector<uint8_t> SetterData;

    void Load();
    void Reload();
    bool Next();
    bool Prev();
    void Resync();
    void CalcExtents();
    int RecordSize() const;
    // False (after a beep and "Object too long" on the status sink) when too long.
    bool CheckSize(int& size) const;
    void Write();
    int Update();   // new size minus old size; 0 and nothing changed when too long
    bool Insert();  // false and nothing changed when too long
    void SetLink(const std::string* link, const std::vector<int8_t>* vector);

    // The serialised record.
    std::vector<uint8_t> Encode() const;

private:
    // Copies an encoded record over the bytes at Offset.
    void Put(const std::vector<uint8_t>& bytes);
};

// One record of the format-1 layout, read for conversion only.
class TXPObj {
public:
    char Kind = 0;
    int Column = 0;
    int Row = 0;
    uint32_t Offset = 0;
    std::string Text;
    int8_t Side = 1;
    std::vector<int8_t> Vector;
    std::string Link;
    uint8_t Flags = 0;
    std::string Comment;
    int EndColumn = 0, ExtentRow = 0, MinRow = 0, MaxRow = 0, Cells = 2;

    // Reads the record at Offset; a damaged record or an unknown kind raises
    // "Error in Database at address N".
    void Convert(std::span<const uint8_t> bytes, uint32_t offset);
    uint32_t RecordSize() const { return size_; }
    void CalcExtents();
    // The same object in the current layout (link number 0, at the same offset).
    void CopyTo(TEObj& object) const;

private:
    uint32_t size_ = 0;
};

} // namespace zk
