#include "Obj.h"

#include "DB.h"
#include "MessageContext.h"
#include "MessageExceptions.h"
#include "MessageIndex.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zk {

namespace {

// Reads that give 0 outside the bytes, so a cursor over a broken buffer never reads
// out of bounds.
uint8_t U8(std::span<const uint8_t> b, uint64_t at) { return at < b.size() ? b[at] : 0; }
uint16_t U16(std::span<const uint8_t> b, uint64_t at) {
    return static_cast<uint16_t>(U8(b, at) | U8(b, at + 1) << 8);
}
uint32_t U32(std::span<const uint8_t> b, uint64_t at) {
    return U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16;
}

// The zero-terminated text at At, in place; it ends at the end of the bytes at the latest.
std::string_view StringAt(std::span<const uint8_t> b, uint64_t at) {
    if (at >= b.size()) return {};
    const auto* first = reinterpret_cast<const char*>(b.data() + at);
    const std::size_t room = b.size() - at;
    const auto* zero = static_cast<const char*>(std::memchr(first, 0, room));
    return {first, zero ? static_cast<std::size_t>(zero - first) : room};
}

// End (one past the terminator) of the text at At when it ends before Limit.
std::optional<uint32_t> StringEnd(std::span<const uint8_t> b, uint32_t at, uint32_t limit) {
    const uint32_t stop = std::min<uint64_t>(limit, b.size());
    if (at >= stop) return std::nullopt;
    const auto* zero = static_cast<const uint8_t*>(std::memchr(b.data() + at, 0, stop - at));
    if (!zero) return std::nullopt;
    return static_cast<uint32_t>(zero - b.data()) + 1;
}

bool IsVertexKind(char kind) { return kind == ObjKind::Vertex || kind == ObjKind::TextHead; }

void ReportTooLong() {
    if (IStatusSink* sink = CurrentMessages().Sink) {
        sink->Beep();
        sink->ShowStatusMessage(AlgorithmText(AlgMsg::kObjectTooLong));
    }
}

[[noreturn]] void ThrowDamaged(uint32_t offset) { throw ELineMessage::WithText(DatabaseErrorText(offset)); }

class TWriter {
public:
    void Byte(uint8_t v) { bytes.push_back(v); }
    void Word(uint16_t v) {
        Byte(static_cast<uint8_t>(v));
        Byte(static_cast<uint8_t>(v >> 8));
    }
    void Long(uint32_t v) {
        Word(static_cast<uint16_t>(v));
        Word(static_cast<uint16_t>(v >> 16));
    }
    void String(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        Byte(0);
    }
    size_t Reserve() {
        Word(0);
        return bytes.size() - 2;
    }
    // Fills a reserved offset word with the current position.
    void Fill(size_t at) {
        bytes[at] = static_cast<uint8_t>(bytes.size());
        bytes[at + 1] = static_cast<uint8_t>(bytes.size() >> 8);
    }
    std::vector<uint8_t> bytes;
};

} // namespace

int MinRecordSize(char kind) {
    switch (kind) {
    case ObjKind::Field:
    case ObjKind::Text: return 15;
    case ObjKind::Label: return 16;
    case ObjKind::Vertex: return 19;
    case ObjKind::TextHead: return 17;
    case ObjKind::Setter: return 17;
    case ObjKind::Condition: return 22;
    case ObjKind::Jump: return 19;
    default: return 0;
    }
}

int TextCells(int length) { return std::max((length + 3) / 4 + 1, 2); }

std::string DatabaseErrorText(uint32_t offset) {
    return "Error in Database at address " + std::to_string(offset);
}

// Every walk over a page checks each record it reads: the parts are found with the
// record's bounds checked once, then read directly.
std::optional<TRecordParts> ParseRecord(std::span<const uint8_t> b, uint32_t offset) {
    if (offset >= b.size() || b.size() - offset < 3) return std::nullopt;
    const uint8_t* record = b.data() + offset;
    auto word = [record](uint32_t at) { return static_cast<uint32_t>(record[at] | record[at + 1] << 8); };
    TRecordParts p;
    p.Kind = static_cast<char>(record[0]);
    p.Length = word(1);
    const int minimum = MinRecordSize(p.Kind);
    if (minimum == 0 || p.Length < static_cast<uint32_t>(minimum)) return std::nullopt;
    if (p.Length > b.size() - offset) return std::nullopt;
    const uint32_t end = p.Length - 2;  // the trailing length word, from the record's start
    if (word(end) != p.Length) return std::nullopt;

    // Offset words are relative to the record; each part must lie in the body (0: not).
    auto at = [&](uint32_t field) -> uint32_t {
        const uint32_t rel = word(field);
        return rel < 9 || rel >= end ? 0 : rel;
    };
    // The length of the text at Start when its terminator lies in the body.
    auto text = [&](uint32_t start) -> std::optional<uint32_t> {
        if (start >= end) return std::nullopt;
        if (record[start] == 0) return 0u;   // most comments are empty
        const auto* zero = static_cast<const uint8_t*>(std::memchr(record + start, 0, end - start));
        if (!zero) return std::nullopt;
        return static_cast<uint32_t>(zero - record) - start;
    };
    auto vector = [&](uint32_t start) {
        const auto n = static_cast<int8_t>(record[start]);
        return n >= 0 && start + 1 + static_cast<uint32_t>(n) <= end;
    };
    auto link = [&](uint32_t start) {
        if (!start || start + 1 >= end || !text(start + 1)) return false;
        p.Side = offset + start;
        p.Link = offset + start + 1;
        return true;
    };
    uint32_t comment = 0;
    uint32_t textAt = 0;
    switch (p.Kind) {
    case ObjKind::Field:
    case ObjKind::Text:
        comment = at(9);
        textAt = 11;
        break;
    case ObjKind::Label:
        comment = at(9);
        p.Side = offset + 11;
        textAt = 12;
        break;
    case ObjKind::Vertex:
        comment = at(12);
        p.Side = offset + 14;
        textAt = 15;
        break;
    case ObjKind::TextHead:
        comment = at(11);
        textAt = 13;
        break;
    case ObjKind::Setter:
        comment = at(9);
        p.SetterPage = offset + 11;
        if (14u + record[13] > end) return std::nullopt;
        break;
    case ObjKind::Condition: {
        const uint32_t vec = at(9);
        if (!vec || !vector(vec) || !link(at(11))) return std::nullopt;
        p.Vector = offset + vec;
        comment = at(13);
        textAt = 15;
        break;
    }
    case ObjKind::Jump:
        p.Vector = offset + 13;
        if (!vector(13) || !link(at(9))) return std::nullopt;
        comment = at(11);
        break;
    }
    if (textAt) {
        const std::optional<uint32_t> length = text(textAt);
        if (!length) return std::nullopt;
        p.Text = offset + textAt;
        p.TextLength = *length;
    }
    if (!comment || !text(comment)) return std::nullopt;
    p.Comment = offset + comment;
    return p;
}

std::optional<uint32_t> FindDamagedRecord(std::span<const uint8_t> bytes) {
    for (uint32_t offset = 0; offset < bytes.size();) {
        auto parts = ParseRecord(bytes, offset);
        if (!parts) return offset;
        offset += parts->Length;
    }
    return std::nullopt;
}

TExtents ArrowExtents(char kind, int column, int row, int textLength, int8_t side,
                      const std::vector<int8_t>& vector) {
    TExtents e;
    e.Cells = TextCells(textLength);
    e.EndColumn = column;
    e.Row = e.MinRow = e.MaxRow = row;
    if (kind == ObjKind::Condition && vector.empty()) {
        e.EndColumn = column + e.Cells * side;
        return e;
    }
    for (size_t i = 0; i < vector.size(); ++i) {
        if (i % 2 == 0) {
            e.EndColumn += vector[i];
        } else {
            e.Row += vector[i];
            e.MinRow = std::min(e.MinRow, e.Row);
            e.MaxRow = std::max(e.MaxRow, e.Row);
        }
    }
    return e;
}

// ---------------------------------------------------------------- TPObj

TPObj::TPObj(TPg* const* pageVar) : pageVar_(pageVar) {}

void TPObj::SetPage(TPg* const* pageVar) { pageVar_ = pageVar; }

void TPObj::SetPosition(uint32_t offset, int row, int column) {
    offset_ = offset;
    row_ = row;
    column_ = column;
}

TP0& TPObj::Buffer() const {
    if (!pageVar_ || !*pageVar_) throw std::logic_error("record cursor without a page");
    return (*pageVar_)->Algorithm;
}

std::span<const uint8_t> TPObj::Bytes() const { return Buffer().Used(); }
uint32_t TPObj::Used() const { return static_cast<uint32_t>(Buffer().Size()); }
char TPObj::KindAt(uint32_t offset) const { return static_cast<char>(U8(Bytes(), offset)); }

uint32_t TPObj::LengthAt(uint32_t offset) const { return U16(Bytes(), uint64_t{offset} + 1); }

void TPObj::LoadHeader() { LoadHeader(Bytes()); }

// The walks read the buffer once per record: finding it goes through the page.
void TPObj::LoadHeader(std::span<const uint8_t> b) {
    parts_ = TRecordParts{};
    parts_.Kind = static_cast<char>(U8(b, offset_));
    parts_.Length = U16(b, uint64_t{offset_} + 1);
    if (parts_.Kind == ObjKind::Vertex) {
        row_ = U16(b, uint64_t{offset_} + 9);
        column_ = U8(b, uint64_t{offset_} + 11);
    } else if (parts_.Kind == ObjKind::TextHead) {
        row_ = U16(b, uint64_t{offset_} + 9);
        column_ = 1;
    }
}

void TPObj::Decode() {
    const std::span<const uint8_t> b = Bytes();
    LoadHeader(b);
    DecodeParts(b);
}

// After LoadHeader: the parts, the side and the extents.
void TPObj::DecodeParts(std::span<const uint8_t> b) {
    auto parts = ParseRecord(b, offset_);
    if (!parts) ThrowDamaged(offset_);
    parts_ = *parts;
    side_ = parts_.Side ? static_cast<int8_t>(b[parts_.Side]) : int8_t{1};
    if (parts_.Kind == ObjKind::Condition || parts_.Kind == ObjKind::Jump) {
        CalcExtents();
    } else {
        cells_ = TextCells(static_cast<int>(parts_.TextLength));
        endColumn_ = column_;
        extentRow_ = minRow_ = maxRow_ = row_;
        WidenPage();
    }
}

void TPObj::CalcExtents() {
    TExtents e = ArrowExtents(parts_.Kind, column_, row_, static_cast<int>(TextView().size()), side_, Vector());
    endColumn_ = e.EndColumn;
    extentRow_ = e.Row;
    minRow_ = e.MinRow;
    maxRow_ = e.MaxRow;
    cells_ = e.Cells;
    WidenPage();
}

void TPObj::WidenPage() {
    pageMinRow_ = std::min(pageMinRow_, minRow_);
    pageMaxRow_ = std::max(pageMaxRow_, maxRow_);
}

bool TPObj::Next() { return Next(Bytes()); }

bool TPObj::Next(std::span<const uint8_t> b) {
    const uint32_t length = U16(b, uint64_t{offset_} + 1);
    const uint64_t next = uint64_t{offset_} + length;
    if (next == b.size()) return false;
    // Records are checked when a page is loaded and when one is written, so a chain
    // that runs past the end is a broken buffer: stop rather than guess.
    if (length < 3 || next > b.size()) throw ELineMessage::WithText(LanguageText("Error of End!", "Ошибка конца цепочки!"));
    offset_ = static_cast<uint32_t>(next);
    LoadHeader(b);
    if (!IsVertexKind(parts_.Kind)) ++row_;
    return true;
}

bool TPObj::Prev() {
    if (offset_ == 0) return false;
    const uint32_t length = U16(Bytes(), uint64_t{offset_} - 2);
    if (length < 3 || length > offset_) ThrowDamaged(offset_);
    const bool leftVertex = IsVertexAt(offset_);
    offset_ -= length;
    LoadHeader();
    if (!IsVertexKind(parts_.Kind)) {
        --row_;
        if (leftVertex) HeadRow();
    }
    return true;
}

// The walks of a page take this step per record: the header is read once.
bool TPObj::NextObject() {
    const std::span<const uint8_t> b = Bytes();
    if (!Next(b)) return false;
    DecodeParts(b);
    return true;
}

bool TPObj::PrevObject() {
    if (!Prev()) return false;
    Decode();
    return true;
}

void TPObj::HeadRow() {
    uint32_t at = offset_;
    int between = 0;
    while (!IsVertexAt(at) && at > 0) {
        at = OffsetBefore(at);
        ++between;
    }
    // A page that does not start with a vertex counts from row 0, column 0.
    int row = 0, column = 0;
    if (IsVertexAt(at)) {
        row = U16(Bytes(), uint64_t{at} + 9);
        column = KindAt(at) == ObjKind::Vertex ? U8(Bytes(), uint64_t{at} + 11) : 1;
    }
    row_ = row + between;
    column_ = column;
}

void TPObj::Resync() {
    HeadRow();
    Decode();
}

bool TPObj::IsStopPoint(uint32_t offset) const { return U16(Bytes(), uint64_t{offset} + 3) & ObjFlag::StopPoint; }

bool TPObj::IsVertexAt(uint32_t offset) const { return offset < Used() && IsVertexKind(KindAt(offset)); }

uint32_t TPObj::OffsetAfter(uint32_t offset) const {
    const uint32_t length = LengthAt(offset);
    if (length < 3) return Used();
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{offset} + length, Used()));
}

uint32_t TPObj::OffsetBefore(uint32_t offset) const {
    if (offset < 2) return 0;
    const uint32_t length = U16(Bytes(), uint64_t{offset} - 2);
    if (length < 3 || length > offset) return 0;
    return offset - length;
}

bool TPObj::NextOffset(uint32_t& offset) const {
    const uint32_t next = OffsetAfter(offset);
    if (next >= Used()) return false;
    offset = next;
    return true;
}

bool TPObj::PrevOffset(uint32_t& offset) const {
    if (offset == 0) return false;
    offset = OffsetBefore(offset);
    return true;
}

uint32_t TPObj::ChainStart(uint32_t offset) const {
    while (offset > 0 && !IsVertexAt(offset)) offset = OffsetBefore(offset);
    return offset;
}

uint32_t TPObj::ChainEnd(uint32_t offset) const {
    uint32_t next = offset;
    while (NextOffset(next) && !IsVertexAt(next)) offset = next;
    return offset;
}

bool TPObj::PrevVertex(uint32_t& offset) const {
    offset = ChainStart(offset);
    return IsVertexAt(offset);
}

uint32_t TPObj::NextVertexFrom(uint32_t offset) const {
    while (!IsVertexAt(offset) && NextOffset(offset)) {}
    return offset;
}

uint32_t TPObj::NextVertexAfter(uint32_t offset) const {
    if (!NextOffset(offset)) return offset;
    return NextVertexFrom(offset);
}

bool TPObj::FindVertexForward(uint32_t& offset) const {
    uint32_t at = offset;
    while (NextOffset(at))
        if (IsVertexAt(at)) {
            offset = at;
            return true;
        }
    return false;
}

char TPObj::KindBefore(uint32_t offset) const { return offset == 0 ? 0 : KindAt(OffsetBefore(offset)); }

char TPObj::KindAfter(uint32_t offset) const {
    const uint32_t next = OffsetAfter(offset);
    return next < Used() ? KindAt(next) : 0;
}

bool TPObj::MoveVertex(int dColumn, int dRow) {
    const char kind = KindAt(offset_);
    if (!IsVertexKind(kind)) return false;
    const bool hasColumn = kind == ObjKind::Vertex;
    const int row = row_ + dRow, column = hasColumn ? column_ + dColumn : column_;
    // Both checked first: a refused move leaves the record as it was.
    if (row < 0 || row > 65535 || column < 0 || column > 255) return false;
    uint8_t* record = Buffer().Data() + offset_;
    record[9] = static_cast<uint8_t>(row);
    record[10] = static_cast<uint8_t>(row >> 8);
    row_ = row;
    if (hasColumn) {
        record[11] = static_cast<uint8_t>(column);
        column_ = column;
    }
    return true;
}

void TPObj::DeleteRecord(uint32_t offset) {
    const uint32_t length = OffsetAfter(offset) - offset;
    Buffer().DeleteBytes(static_cast<int32_t>(offset), static_cast<int32_t>(length));
}

void TPObj::ClearLinkNumber() {
    if (uint64_t{offset_} + 9 > Used()) return;
    std::memset(Buffer().Data() + offset_ + 5, 0, 4);
}

char TPObj::Kind() const { return parts_.Kind; }
uint16_t TPObj::Flags() const { return U16(Bytes(), uint64_t{offset_} + 3); }
uint32_t TPObj::LinkNumber() const { return U32(Bytes(), uint64_t{offset_} + 5); }
std::string_view TPObj::TextView() const {
    if (!parts_.Text) return {};
    const std::span<const uint8_t> b = Bytes();
    if (uint64_t{parts_.Text} + parts_.TextLength > b.size()) return {};
    return {reinterpret_cast<const char*>(b.data() + parts_.Text), parts_.TextLength};
}
std::string TPObj::Text() const { return std::string(TextView()); }
std::string TPObj::Comment() const { return std::string(parts_.Comment ? StringAt(Bytes(), parts_.Comment) : ""); }
std::string TPObj::Link() const { return std::string(parts_.Link ? StringAt(Bytes(), parts_.Link) : ""); }

std::vector<int8_t> TPObj::Vector() const {
    if (!parts_.Vector) return {};
    auto b = Bytes();
    const int n = std::max<int>(static_cast<int8_t>(U8(b, parts_.Vector)), 0);
    std::vector<int8_t> moves(n);
    for (int i = 0; i < n; ++i) moves[i] = static_cast<int8_t>(U8(b, uint64_t{parts_.Vector} + 1 + i));
    return moves;
}

uint16_t TPObj::SetterPage() const { return parts_.SetterPage ? U16(Bytes(), parts_.SetterPage) : 0; }

std::vector<uint8_t> TPObj::SetterData() const {
    if (!parts_.SetterPage) return {};
    auto b = Bytes();
    const uint64_t first = uint64_t{parts_.SetterPage} + 3;
    std::vector<uint8_t> data(U8(b, first - 1));
    for (size_t i = 0; i < data.size(); ++i) data[i] = U8(b, first + i);
    return data;
}

void TPObj::WriteSetterPage(uint16_t page) {
    if (!parts_.SetterPage) return;
    uint8_t* data = Buffer().Data();
    data[parts_.SetterPage] = static_cast<uint8_t>(page);
    data[parts_.SetterPage + 1] = static_cast<uint8_t>(page >> 8);
}

bool TPObj::WriteSetterByte(int index, uint8_t value) {
    if (!parts_.SetterPage) return false;
    const uint32_t lengthAt = parts_.SetterPage + 2;
    if (index < 1 || index > U8(Bytes(), lengthAt)) return false;
    Buffer().Data()[lengthAt + static_cast<uint32_t>(index)] = value;
    return true;
}

// ---------------------------------------------------------------- TEObj

TEObj::TEObj(TPg* const* pageVar) : Cursor(pageVar) {}

void TEObj::Load() {
    Offset = Cursor.Offset();
    Kind = Cursor.Kind();
    Column = Cursor.Column();
    Row = Cursor.Row();
    Text = Cursor.Text();
    Side = Cursor.Side();
    Link = Cursor.Link();
    Vector = Cursor.Vector();
    EndColumn = Cursor.EndColumn();
    ExtentRow = Cursor.ExtentRow();
    MinRow = Cursor.MinRow();
    MaxRow = Cursor.MaxRow();
    Cells = Cursor.Cells();
    Flags = Cursor.Flags();
    Comment = Cursor.Comment();
    LinkNumber = Cursor.LinkNumber();
    PageMaxRow = Cursor.PageMaxRow();
    PageMinRow = Cursor.PageMinRow();
    SetterPage = Cursor.SetterPage();
    SetterData = Cursor.SetterData();
}

void TEObj::Reload() {
    Cursor.SetPosition(Offset, Row, Column);
    Cursor.Decode();
    Load();
}

bool TEObj::Next() {
    Cursor.SetPosition(Offset, Row, Column);
    if (!Cursor.NextObject()) return false;
    Load();
    return true;
}

bool TEObj::Prev() {
    Cursor.SetPosition(Offset, Row, Column);
    if (!Cursor.PrevObject()) return false;
    Load();
    return true;
}

void TEObj::Resync() {
    Cursor.SetPosition(Offset, Row, Column);
    Cursor.Resync();
    Load();
}

void TEObj::CalcExtents() {
    TExtents e = ArrowExtents(Kind, Column, Row, static_cast<int>(Text.size()), Side, Vector);
    EndColumn = e.EndColumn;
    ExtentRow = e.Row;
    MinRow = e.MinRow;
    MaxRow = e.MaxRow;
    Cells = e.Cells;
    PageMinRow = std::min(PageMinRow, MinRow);
    PageMaxRow = std::max(PageMaxRow, MaxRow);
}

int TEObj::RecordSize() const {
    const int t = static_cast<int>(Text.size()), l = static_cast<int>(Link.size()),
              c = static_cast<int>(Comment.size()), n = static_cast<int>(Vector.size()),
              d = static_cast<int>(SetterData.size());
    switch (Kind) {
    case ObjKind::Field:
    case ObjKind::Text: return t + c + 15;
    case ObjKind::Label: return t + c + 16;
    case ObjKind::Vertex: return t + c + 19;
    case ObjKind::TextHead: return t + c + 17;
    case ObjKind::Setter: return c + d + 17;
    case ObjKind::Condition: return t + l + c + n + 22;
    case ObjKind::Jump: return l + c + n + 19;
    default: return 0;
    }
}

bool TEObj::CheckSize(int& size) const {
    size = RecordSize();
    if (size <= kMaxRecordSize) return true;
    ReportTooLong();
    return false;
}

std::vector<uint8_t> TEObj::Encode() const {
    if (Vector.size() > kMaxVectorMoves || SetterData.size() > kMaxSetterData)
        throw std::length_error("object vector or setter data too long");
    const int size = RecordSize();
    if (size == 0 || size > kMaxRecordSize) throw std::length_error("object cannot be written");
    // A head off the grid would wrap to the other edge.
    if ((Kind == ObjKind::Vertex || Kind == ObjKind::TextHead) && (Row < 0 || Row > 65535))
        throw std::out_of_range("object row off the grid");
    if (Kind == ObjKind::Vertex && (Column < 0 || Column > 255)) throw std::out_of_range("object column off the grid");
    TWriter w;
    w.Byte(static_cast<uint8_t>(Kind));
    w.Word(static_cast<uint16_t>(size));
    w.Word(Flags);
    w.Long(LinkNumber);
    auto vector = [&] {
        w.Byte(static_cast<uint8_t>(Vector.size()));
        for (int8_t move : Vector) w.Byte(static_cast<uint8_t>(move));
    };
    size_t comment = 0;
    switch (Kind) {
    case ObjKind::TextHead:
        w.Word(static_cast<uint16_t>(Row));
        comment = w.Reserve();
        w.String(Text);
        break;
    case ObjKind::Field:
    case ObjKind::Text:
        comment = w.Reserve();
        w.String(Text);
        break;
    case ObjKind::Vertex:
        w.Word(static_cast<uint16_t>(Row));
        w.Byte(static_cast<uint8_t>(Column));
        comment = w.Reserve();
        w.Byte(static_cast<uint8_t>(Side));
        w.String(Text);
        break;
    case ObjKind::Label:
        comment = w.Reserve();
        w.Byte(static_cast<uint8_t>(Side));
        w.String(Text);
        break;
    case ObjKind::Condition: {
        const size_t vec = w.Reserve(), link = w.Reserve();
        comment = w.Reserve();
        w.String(Text);
        w.Fill(vec);
        vector();
        w.Fill(link);
        w.Byte(static_cast<uint8_t>(Side));
        w.String(Link);
        break;
    }
    case ObjKind::Jump: {
        const size_t link = w.Reserve();
        comment = w.Reserve();
        vector();
        w.Fill(link);
        w.Byte(static_cast<uint8_t>(Side));
        w.String(Link);
        break;
    }
    case ObjKind::Setter:
        comment = w.Reserve();
        w.Word(SetterPage);
        w.Byte(static_cast<uint8_t>(SetterData.size()));
        w.bytes.insert(w.bytes.end(), SetterData.begin(), SetterData.end());
        break;
    }
    w.Fill(comment);
    w.String(Comment);
    w.Word(static_cast<uint16_t>(size));
    return w.bytes;
}

void TEObj::Write() { Put(Encode()); }

void TEObj::Put(const std::vector<uint8_t>& bytes) {
    TP0& buffer = Cursor.Buffer();
    if (uint64_t{Offset} + bytes.size() > static_cast<uint64_t>(buffer.Size()))
        throw std::out_of_range("no room for the object");
    std::memcpy(buffer.Data() + Offset, bytes.data(), bytes.size());
}

// Both encode before they touch the buffer: an object that cannot be written raises
// with the buffer as it was.
int TEObj::Update() {
    int size = 0;
    if (!CheckSize(size)) return 0;
    const std::vector<uint8_t> bytes = Encode();
    TP0& buffer = Cursor.Buffer();
    const int old = static_cast<int>(Cursor.OffsetAfter(Offset) - std::min<uint32_t>(Offset, buffer.Size()));
    const int difference = size - old;
    if (difference > 0)
        buffer.InsertGap(static_cast<int32_t>(Offset), difference);
    else if (difference < 0)
        buffer.DeleteBytes(static_cast<int32_t>(Offset), -difference);
    Put(bytes);
    return difference;
}

bool TEObj::Insert() {
    int size = 0;
    if (!CheckSize(size)) return false;
    const std::vector<uint8_t> bytes = Encode();
    Cursor.Buffer().InsertGap(static_cast<int32_t>(Offset), size);
    Put(bytes);
    return true;
}

void TEObj::SetLink(const std::string* link, const std::vector<int8_t>* vector) {
    if (!link || !vector) return;
    Link = *link;
    Vector = *vector;
}

// ---------------------------------------------------------------- TXPObj

void TXPObj::Convert(std::span<const uint8_t> b, uint32_t offset) {
    *this = TXPObj{};
    Offset = offset;
    uint32_t at = offset;
    auto need = [&](uint32_t n) {
        if (at > b.size() || b.size() - at < n) ThrowDamaged(offset);
    };
    auto byte = [&] {
        need(1);
        return b[at++];
    };
    auto word = [&] {
        need(2);
        at += 2;
        return U16(b, at - 2);
    };
    auto string = [&] {
        auto end = StringEnd(b, at, static_cast<uint32_t>(b.size()));
        if (!end) ThrowDamaged(offset);
        std::string s(StringAt(b, at));
        at = *end;
        return s;
    };
    auto vector = [&] {
        const int8_t n = static_cast<int8_t>(byte());
        if (n < 0) ThrowDamaged(offset);
        need(static_cast<uint32_t>(n));
        for (int i = 0; i < n; ++i) Vector.push_back(static_cast<int8_t>(b[at++]));
    };
    Kind = static_cast<char>(byte());
    switch (Kind) {
    case ObjKind::Condition:
        vector();
        Text = string();
        Side = static_cast<int8_t>(byte());
        Link = string();
        break;
    case ObjKind::Jump:
        vector();
        Side = static_cast<int8_t>(byte());
        Link = string();
        break;
    case ObjKind::Field:
    case ObjKind::Text:
        Text = string();
        break;
    case ObjKind::Label:
        Side = static_cast<int8_t>(byte());
        Text = string();
        break;
    case ObjKind::Vertex:
        Column = byte();
        Row = word();
        Side = static_cast<int8_t>(byte());
        Text = string();
        break;
    case ObjKind::TextHead:
        Row = word();
        Column = 1;
        Text = string();
        break;
    default: ThrowDamaged(offset);
    }
    Flags = byte();
    Comment = string();
    byte();
    size_ = at - offset;
}

void TXPObj::CalcExtents() {
    TExtents e = ArrowExtents(Kind, Column, Row, static_cast<int>(Text.size()), Side, Vector);
    EndColumn = e.EndColumn;
    ExtentRow = e.Row;
    MinRow = e.MinRow;
    MaxRow = e.MaxRow;
    Cells = e.Cells;
}

void TXPObj::CopyTo(TEObj& object) const {
    object.Offset = Offset;
    object.Kind = Kind;
    object.Column = Column;
    object.Row = Row;
    object.Side = Side;
    object.Text = Text;
    object.Vector = Vector;
    object.Link = Link;
    object.Flags = Flags;
    object.Comment = Comment;
    object.LinkNumber = 0;
    object.SetterPage = 0;
    object.SetterData.clear();
}

} // namespace zk
