#pragma once
#include <memory>
#include <string>
#include <vector>

namespace zk {

// One level of the folder walk: the subfolders found in one folder, taken from the last
// found to the first.
class TStrList {
public:
    int Count() const { return static_cast<int>(Items.size()); }
    // Appends a name, which becomes the current entry.
    void Add(const std::string& name);
    bool IsDone() const { return Cursor < 0; }
    // Removes every name; Base stays.
    void Clear();
    // The last name becomes current; false when there is none.
    bool SelectLast();
    // Base, a separator and the current name; empty when no entry is left.
    std::string CurrentPath() const;

    std::vector<std::string> Items;
    int Cursor = -1;
    // The level's folder relative to the walk's start, beginning with a separator; empty at
    // the bottom level.
    std::string Base;
};

// The stack of walk levels; it grows by eight levels at a time, so trees of any depth are walked.
class TStringLists {
public:
    TStringLists();

    TStrList& Top() { return *Levels[static_cast<size_t>(Depth)]; }
    void Reset() { Depth = 0; }
    // Consumes the top level's current entry and opens an empty level for the folder Base.
    void Push(const std::string& base);
    // False at the bottom level.
    bool Pop();

    static constexpr int kGrowth = 8;
    int Limit = 0;
    int Depth = 0;
    std::vector<std::unique_ptr<TStrList>> Levels;

private:
    void Grow();
};

} // namespace zk
