#pragma once
#include "zentrik/workspace/XStr.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zk {

// The leading name characters of Text: a record's name ends at its first character that
// is not a name character, as the scanner reads it.
constexpr std::string_view NamePart(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && IsNameChar(text[n])) ++n;
    return text.substr(0, n);
}

// Hashing and comparing names without regard to case, so that a name as written finds
// its record without a copy. The hash drops the bit that tells a letter's case: texts
// equal but for case hash alike, and no case test runs per character.
struct TNoCaseHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
        std::size_t hash = 14695981039346656037ull;
        for (char c : name) hash = (hash ^ (static_cast<unsigned char>(c) & 0xDFu)) * 1099511628211ull;
        return hash;
    }
};

struct TNoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return EqualNoCase(a, b); }
};

// The first position of each name in a list of names, without regard to case: a lookup
// gives what a walk in list order would find, without the walk. A name counts by its
// name part (see NamePart); a name without one is never found.
class TNameIndex {
public:
    bool empty() const { return first_.empty(); }

    // Name stands at Index; an earlier position of the same name keeps it.
    void Add(std::string_view name, int32_t index) {
        const std::string_view part = NamePart(name);
        if (part.empty()) return;
        first_.try_emplace(std::string(part), index);
        initials_ |= InitialBit(part.front());
    }

    void clear() {
        first_.clear();
        initials_ = 0;
    }

    // Forgets the positions from Count on.
    void Truncate(std::size_t count) {
        std::erase_if(first_, [count](const auto& entry) { return static_cast<std::size_t>(entry.second) >= count; });
    }

    // The first position of Name, -1 when none.
    int32_t Find(std::string_view name) const {
        if (name.empty() || !(initials_ & InitialBit(name.front()))) return -1;
        const auto found = first_.find(name);
        return found == first_.end() ? -1 : found->second;
    }

private:
    // Name characters, letters in either case alike, have bits of their own.
    static constexpr uint64_t InitialBit(char c) { return uint64_t{1} << (UpCaseChar(c) & 63); }

    std::unordered_map<std::string, int32_t, TNoCaseHash, TNoCaseEqual> first_;
    // The first characters of the names once added: a name starting otherwise is no
    // name of the index, which tells most lookups apart without hashing.
    uint64_t initials_ = 0;
};

// A table of named records (each with a Name) in their order, with an index of the
// names kept as the table grows and shrinks. A record's name must not change while it
// is in the table.
template <class Record>
class TNameTable {
public:
    using value_type = Record;
    using const_iterator = typename std::vector<Record>::const_iterator;
    using iterator = typename std::vector<Record>::iterator;

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    const Record& operator[](std::size_t i) const { return records_[i]; }
    Record& operator[](std::size_t i) { return records_[i]; }
    const Record& at(std::size_t i) const { return records_.at(i); }
    Record& at(std::size_t i) { return records_.at(i); }
    const Record& front() const { return records_.front(); }
    const Record& back() const { return records_.back(); }
    const_iterator begin() const { return records_.begin(); }
    const_iterator end() const { return records_.end(); }
    iterator begin() { return records_.begin(); }
    iterator end() { return records_.end(); }
    operator const std::vector<Record>&() const { return records_; }

    void push_back(Record record) {
        index_.Add(record.Name, static_cast<int32_t>(records_.size()));
        records_.push_back(std::move(record));
    }

    template <class Iterator>
    void assign(Iterator from, Iterator to) {
        clear();
        for (; from != to; ++from) push_back(*from);
    }

    void clear() {
        records_.clear();
        index_.clear();
    }

    // Drops the records from Count on; a table never grows this way.
    void resize(std::size_t count) {
        if (count >= records_.size()) return;
        records_.resize(count);
        index_.Truncate(count);
    }

    // Index of the first record whose name part equals Name without regard to case,
    // -1 when none.
    int32_t Find(std::string_view name) const { return index_.Find(name); }

private:
    std::vector<Record> records_;
    TNameIndex index_;
};

} // namespace zk
