#pragma once
// The 5,000-object page the page benchmarks work on.
#include "BenchTiming.h"
#include "zentrik/workspace/Obj.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zk::bench {

constexpr int kChains = 8;
constexpr int kObjects = 5000;

// Eight chains side by side, ten columns apart, each a repeating run of a field, a
// condition with its vector, a macro field, a jump and a label.
inline std::vector<uint8_t> PageRecords() {
    std::vector<uint8_t> records;
    TEObj object(nullptr);
    auto add = [&](char kind, const std::string& text, std::vector<int8_t> vector, uint16_t flags, int column) {
        object = TEObj(nullptr);
        object.Kind = kind;
        object.Column = column;
        object.Text = kind == ObjKind::Jump ? std::string() : text;
        object.Link = kind == ObjKind::Condition || kind == ObjKind::Jump ? "Loop" : "";
        object.Vector = std::move(vector);
        object.Flags = flags;
        const std::vector<uint8_t> bytes = object.Encode();
        records.insert(records.end(), bytes.begin(), bytes.end());
    };
    const int perChain = kObjects / kChains;
    for (int chain = 0; chain < kChains; ++chain) {
        const int column = 4 + 10 * chain;
        add(ObjKind::Vertex, "Begin", {}, 0, column);
        for (int i = 1; i < perChain; ++i) {
            switch (i % 5) {
            case 0: add(ObjKind::Field, "r16->PORTB", {}, i % 40 == 0 ? ObjFlag::StopPoint : 0, column); break;
            case 1: add(ObjKind::Condition, "r16=0", {4, 1}, 0, column); break;
            case 2: add(ObjKind::Field, "Inc r17", {}, ObjFlag::Macro, column); break;
            case 3: add(ObjKind::Jump, "", {2, 2}, 0, column); break;
            case 4: add(ObjKind::Label, "Loop", {}, 0, column); break;
            }
        }
    }
    return records;
}

} // namespace zk::bench
