#pragma once
#include "uninstallzk/FileSystem.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace zk::test {

// A file tree in memory that records every operation; entries are listed in the order they
// were made, and whatever is named in Stuck cannot be deleted.
class TFakeFileSystem final : public IFileSystem {
public:
    struct TNode {
        TEntryKind Kind;
        std::uint64_t Device = 1;
        std::string Content;
    };

    void Folder(const std::string& path, std::uint64_t device = 1) { Add(path, {TEntryKind::Folder, device, {}}); }
    void File(const std::string& path, const std::string& content = {}) { Add(path, {TEntryKind::File, 1, content}); }
    void Link(const std::string& path) { Add(path, {TEntryKind::Link, 1, {}}); }
    bool Exists(const std::string& path) const { return nodes_.contains(path); }

    std::optional<TEntry> Info(const std::string& path) override {
        const auto node = nodes_.find(path);
        if (node == nodes_.end()) return std::nullopt;
        return TEntry{Name(path), node->second.Kind, node->second.Device};
    }
    std::optional<std::vector<TEntry>> List(const std::string& folder) override {
        Log.push_back("list " + folder);
        const auto node = nodes_.find(folder);
        if (node == nodes_.end() || node->second.Kind != TEntryKind::Folder || Unlistable.contains(folder))
            return std::nullopt;
        std::vector<TEntry> entries;
        for (const std::string& path : order_)
            if (Parent(path) == folder) entries.push_back(*Info(path));
        return entries;
    }
    bool DeleteFile(const std::string& path) override {
        Log.push_back("delete " + path);
        if (Stuck.contains(path) || !Exists(path)) return false;
        Erase(path);
        return true;
    }
    bool RemoveFolder(const std::string& path) override {
        Log.push_back("rmdir " + path);
        if (!Exists(path)) return false;
        for (const std::string& other : order_)
            if (Parent(other) == path) return false;
        Erase(path);
        return true;
    }
    std::optional<std::string> ReadSmallFile(const std::string& path) override {
        const auto node = nodes_.find(path);
        if (node == nodes_.end() || node->second.Kind != TEntryKind::File) return std::nullopt;
        return node->second.Content;
    }

    std::vector<std::string> Log;
    std::set<std::string> Stuck, Unlistable;

private:
    static std::string Parent(const std::string& path) { return path.substr(0, path.find_last_of('/')); }
    static std::string Name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }
    void Add(const std::string& path, TNode node) {
        nodes_[path] = std::move(node);
        order_.push_back(path);
    }
    void Erase(const std::string& path) {
        nodes_.erase(path);
        std::erase(order_, path);
    }

    std::map<std::string, TNode> nodes_;
    std::vector<std::string> order_;
};

} // namespace zk::test
