/*
 * Builds the sample data the workspace tests share: objects, their encoded records, format-1
 * records, and whole page files. Records are encoded by copying each sample into a TEObj with no
 * page, so they match the current encoder. Format1Record writes the older layout by hand, and
 * PageFile and Format1File wrap records and a data block into complete files for the readers.
 * Describe turns a page into one text line per record for comparison.
 */
#include "PageFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace zk::test {

const std::vector<TSampleObject>& SampleObjects() {
    // Fields in order: kind, column, row, text, side, link, vector, flags, comment, link number,
    // setter page, setter data. A chain of V F C J L S in column 5, rows 10 to 15, is followed by
    // a text block and a second short chain.
    static const std::vector<TSampleObject> samples{
        {'V', 5, 10, "Start", 1, "", {}, 0x20, "entry", 7, 0, {}},
        {'F', 5, 11, "r16->WDTCR", 1, "", {}, 0x80, "", 0, 0, {}},
        {'C', 5, 12, "r16=0", -1, "Loop", {3, -2, 1}, 0x10, "test", 3, 0, {}},
        {'J', 5, 13, "", 1, "Start", {-4}, 0, "back", 1, 0, {}},
        {'L', 5, 14, "Loop", -1, "", {}, 0x40, "", 2, 0, {}},
        {'S', 5, 15, "", 1, "", {}, 0, "timer", 0, 0x0102, {1, 2, 3, 0, 255}},
        {'Y', 1, 40, ".equ X = 1", 1, "", {}, 0, "", 0, 0, {}},
        {'T', 1, 41, "; text line", 1, "", {}, 0, "c", 0, 0, {}},
        {'V', 30, 2, "", 1, "", {}, 0, "", 0, 0, {}},
        {'C', 30, 3, "-=", 1, "L1", {}, 0, "", 0, 0, {}},
    };
    return samples;
}

TSampleObject SampleObject(char kind, int column, int row, std::string text, int8_t side, std::string link,
                           std::vector<int8_t> vector, uint16_t flags) {
    return {kind, column, row, std::move(text), side, std::move(link), std::move(vector), flags, "", 0, 0, {}};
}

const std::vector<TSampleObject>& PaintedObjects() {
    static const std::vector<TSampleObject> objects{
        SampleObject('V', 6, 1, "Start"),
        SampleObject('F', 6, 2, "r16->WDTCR", 1, "", {}, 0x80),
        SampleObject('C', 6, 3, "r16=0", 1, "Done", {5, 3}),
        SampleObject('F', 6, 4, "Inc r17", 1, "", {}, 0x20),
        SampleObject('C', 6, 5, "-=", -1, "Start", {-4, -4, 1}, 0x30),
        SampleObject('S', 6, 6, ""),
        SampleObject('F', 6, 7, "Old", 1, "", {}, 0x40),
        SampleObject('J', 6, 8, "", 1, "Start"),
        SampleObject('V', 13, 7, "Done", -1),
        SampleObject('F', 13, 8, "Nop"),
        SampleObject('L', 13, 9, "Back", 1),
        SampleObject('J', 13, 10, "", -1, "Start", {-9, 2}),
        SampleObject('Y', 1, 14, "; a text block"),
        SampleObject('T', 1, 15, "; of two lines"),
    };
    return objects;
}

TPg& PageOf(TDB& db, const std::vector<TSampleObject>& objects) {
    // Appends a page after the existing ones and fills its algorithm buffer with the encoded
    // objects.
    TPg& page = db.NewPage(db.PageCount());
    page.Algorithm.Assign(RecordsOf(objects));
    return page;
}

void CopyToObject(const TSampleObject& s, TEObj& o) {
    o.Kind = s.Kind;
    o.Column = s.Column;
    o.Row = s.Row;
    o.Text = s.Text;
    o.Side = s.Side;
    o.Link = s.Link;
    o.Vector = s.Vector;
    o.Flags = s.Flags;
    o.Comment = s.Comment;
    o.LinkNumber = s.LinkNumber;
    o.SetterPage = s.SetterPage;
    o.SetterData = s.SetterData;
}

Bytes SampleRecords() { return RecordsOf(SampleObjects()); }

Bytes RecordsOf(const std::vector<TSampleObject>& objects) {
    Bytes records;
    TEObj object(nullptr);
    for (const TSampleObject& s : objects) {
        CopyToObject(s, object);
        Bytes one = object.Encode();
        records.insert(records.end(), one.begin(), one.end());
    }
    return records;
}

Bytes Format1Record(const TSampleObject& s) {
    // Format 1 starts with the kind byte, then a kind-specific body. Its flags, comment and a
    // final zero byte follow in every case. A kind with no case, such as 'S', gets no body.
    Bytes r{static_cast<uint8_t>(s.Kind)};
    auto string = [&](const std::string& text) {
        r.insert(r.end(), text.begin(), text.end());
        r.push_back(0);
    };
    auto vector = [&] {
        // One count byte, then each move as a signed byte.
        r.push_back(static_cast<uint8_t>(s.Vector.size()));
        for (int8_t move : s.Vector) r.push_back(static_cast<uint8_t>(move));
    };
    switch (s.Kind) {
    case 'C':
        vector();
        string(s.Text);
        r.push_back(static_cast<uint8_t>(s.Side));
        string(s.Link);
        break;
    case 'J':
        vector();
        r.push_back(static_cast<uint8_t>(s.Side));
        string(s.Link);
        break;
    case 'F':
    case 'T': string(s.Text); break;
    case 'L':
        r.push_back(static_cast<uint8_t>(s.Side));
        string(s.Text);
        break;
    case 'V':
        // The column is one byte. The row is two bytes, low first, so row 10 gives 10, 0.
        r.push_back(static_cast<uint8_t>(s.Column));
        r.push_back(static_cast<uint8_t>(s.Row));
        r.push_back(static_cast<uint8_t>(s.Row >> 8));
        r.push_back(static_cast<uint8_t>(s.Side));
        string(s.Text);
        break;
    case 'Y':
        r.push_back(static_cast<uint8_t>(s.Row));
        r.push_back(static_cast<uint8_t>(s.Row >> 8));
        string(s.Text);
        break;
    }
    r.push_back(static_cast<uint8_t>(s.Flags));
    string(s.Comment);
    // The last byte of every format-1 record is zero.
    r.push_back(0);
    return r;
}

Bytes Format1Records() {
    Bytes records;
    for (const TSampleObject& s : SampleObjects()) {
        // 'S' has no format-1 layout, so setters are left out.
        if (s.Kind == 'S') continue;
        Bytes one = Format1Record(s);
        records.insert(records.end(), one.begin(), one.end());
    }
    return records;
}

Bytes PageFile(uint32_t format, const Bytes& block, const Bytes& records, const std::string& version) {
    // A '#', the format as four little-endian bytes, the version text with its terminator, a
    // second '#', the data block, then the records.
    Bytes file{'#'};
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(format >> (8 * i)));
    file.insert(file.end(), version.begin(), version.end());
    file.push_back(0);
    file.push_back('#');
    file.insert(file.end(), block.begin(), block.end());
    file.insert(file.end(), records.begin(), records.end());
    return file;
}

Bytes Format1File(const Bytes* block, const Bytes& records) {
    const std::string version = "Zentrik for AVR. Version 1.0";
    // Format 1 opens with its version text and terminator. The block, marked by '#', is optional.
    Bytes file(version.begin(), version.end());
    file.push_back(0);
    if (block) {
        file.push_back('#');
        file.insert(file.end(), block->begin(), block->end());
    }
    file.insert(file.end(), records.begin(), records.end());
    return file;
}

Bytes BlockBytes(TPD& table) {
    std::ostringstream out;
    table.WriteToFile(out);
    const std::string text = out.str();
    return Bytes(text.begin(), text.end());
}

Bytes SampleBlock() {
    TPD table;
    // Cells are written through the table's own cursor, so the block is exactly what WriteToFile
    // produces for it.
    table.LocateCell(0, 0, 0);
    table.WriteCell("Counter");
    table.LocateCell(0, 0, 1);
    table.WriteCell("2");
    table.InsertLineAfter();
    table.WriteCell("Flags");
    table.LocateCell(5, 0, 0);
    table.WriteCell("Limit");
    table.LocateCell(5, 0, 1);
    table.WriteCell("$10");
    return BlockBytes(table);
}

std::string Describe(const TPObj& r) {
    std::string text(1, r.Kind());
    text += " " + std::to_string(r.Column()) + "," + std::to_string(r.Row());
    // Setters print no text, and neither does an empty body.
    const std::string body = r.Kind() == ObjKind::Setter ? std::string() : r.Text();
    if (!body.empty()) text += " " + body;
    // For example, the 'C' sample prints "C 5,12 r16=0 ->Loop [3,-2,1] s-1 f10".
    if (r.Kind() == ObjKind::Condition || r.Kind() == ObjKind::Jump) {
        text += " ->" + r.Link() + " [";
        const auto moves = r.Vector();
        for (size_t i = 0; i < moves.size(); ++i) text += (i ? "," : "") + std::to_string(moves[i]);
        text += "] s" + std::to_string(r.Side());
    } else if (r.Kind() == ObjKind::Vertex || r.Kind() == ObjKind::Label) {
        // Side 1 is left out for vertices and labels.
        if (r.Side() != 1) text += " s" + std::to_string(r.Side());
    }
    if (r.Flags() != 0) {
        char flags[8];
        // Two or more hex digits: " f" plus up to four digits fits the eight bytes.
        std::snprintf(flags, sizeof flags, " f%02X", r.Flags());
        text += flags;
    }
    return text;
}

std::vector<std::string> Describe(TPg& page) {
    std::vector<std::string> lines;
    // An empty buffer has no first record to decode.
    if (page.Algorithm.Size() == 0) return lines;
    TPg* current = &page;
    TPObj r(&current);
    r.Decode();
    // The cursor starts on the first record, so it is described before the first step.
    do lines.push_back(Describe(r));
    while (r.NextObject());
    return lines;
}

Bytes ReadFile(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    // EXPECT rather than ASSERT: a missing file is reported and the bytes come back empty.
    EXPECT_TRUE(file) << name;
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& name, const Bytes& bytes) {
    // Truncates any existing file, so only these bytes remain.
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << name;
}

} // namespace zk::test
