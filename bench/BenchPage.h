#pragma once
// The pages the page benchmarks work on.
#include "BenchTiming.h"
#include "zentrik/workspace/Obj.h"

#include <algorithm>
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

// A page of about Objects objects that compiles, a fifth of them arrows, in eight chains
// side by side. Each run of ten rows: fields, a condition and a jump, and a label. The
// condition of an even run ends on the run's label; of an odd run, on the path of the
// run's jump, which goes back to the label (or the head) above the run.
inline std::vector<uint8_t> BranchPageRecords(int objects) {
    std::vector<uint8_t> records;
    auto add = [&](char kind, int column, const std::string& text, std::vector<int8_t> vector, const std::string& link) {
        TEObj object(nullptr);
        object.Kind = kind;
        object.Column = column;
        object.Side = 1;
        object.Text = text;
        object.Vector = std::move(vector);
        object.Link = link;
        const std::vector<uint8_t> bytes = object.Encode();
        records.insert(records.end(), bytes.begin(), bytes.end());
    };
    const int runs = std::max(1, objects / kChains / 10);
    for (int chain = 0; chain < kChains; ++chain) {
        const int column = 4 + 10 * chain;
        const std::string prefix = "L" + std::to_string(chain) + "_";
        add(ObjKind::Vertex, column, "B" + std::to_string(chain), {}, "");
        std::string above = "B" + std::to_string(chain);
        for (int run = 0; run < runs; ++run) {
            const std::string label = prefix + std::to_string(run);
            add(ObjKind::Field, column, "r16++", {}, "");
            if (run % 2 == 0)
                add(ObjKind::Condition, column, "=", {4, 8, -4}, "");
            else
                add(ObjKind::Condition, column, "=", {6}, "");
            add(ObjKind::Field, column, "r17--", {}, "");
            add(ObjKind::Field, column, "", {}, "");
            add(ObjKind::Field, column, "r16->r17", {}, "");
            add(ObjKind::Field, column, "", {}, "");
            add(ObjKind::Jump, column, "", {6, -7, -6}, above);
            add(ObjKind::Field, column, "10->r18", {}, "");
            add(ObjKind::Field, column, "", {}, "");
            add(ObjKind::Label, column, label, {}, "");
            above = label;
        }
    }
    return records;
}

} // namespace zk::bench
