#pragma once
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/Obj.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zk::test {

using Bytes = std::vector<uint8_t>;

// One object of a kind with all of its parts filled.
struct TSampleObject {
    char Kind;
    int Column, Row;
    std::string Text;
    int8_t Side;
    std::string Link;
    std::vector<int8_t> Vector;
    uint16_t Flags;
    std::string Comment;
    uint32_t LinkNumber;
    uint16_t SetterPage;
    std::vector<uint8_t> SetterData;
};

// An object without comment, link number or setter data.
TSampleObject SampleObject(char kind, int column, int row, std::string text, int8_t side = 1, std::string link = {},
                           std::vector<int8_t> vector = {}, uint16_t flags = 0);

// A page of every kind: a vertex chain, a text block and a second vertex chain.
const std::vector<TSampleObject>& SampleObjects();
void CopyToObject(const TSampleObject& sample, TEObj& object);
// The sample objects written one after the other.
Bytes SampleRecords();
Bytes RecordsOf(const std::vector<TSampleObject>& objects);
// A new current page of DB holding Objects.
TPg& PageOf(TDB& db, const std::vector<TSampleObject>& objects);
// A page to look at: every kind, flags and sides, a long vector and a text block.
const std::vector<TSampleObject>& PaintedObjects();

// A format-1 record of the sample (no setters in format 1).
Bytes Format1Record(const TSampleObject& sample);
Bytes Format1Records();

// A page file: "#", the format word, the version text, "#" and the block, then Records.
Bytes PageFile(uint32_t format, const Bytes& block, const Bytes& records,
               const std::string& version = TDB::kDefaultVersionText);
// A format-1 file: the version text, optionally "#" and the block, then Records.
Bytes Format1File(const Bytes* block, const Bytes& records);
// A data-table block as it is written to a page file.
Bytes BlockBytes(TPD& table);
// An AVR data-table block with a few filled cells.
Bytes SampleBlock();

// One record as the tests read a page: "F 5,3 NOP", "C 5,4 a==b ->Out [3,1] s1", flags in hex.
std::string Describe(const TPObj& record);
std::vector<std::string> Describe(TPg& page);

Bytes ReadFile(const std::string& name);
void WriteFile(const std::string& name, const Bytes& bytes);
} // namespace zk::test
