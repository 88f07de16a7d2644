#pragma once
#include "uninstallzk/FileSystem.h"
#include "uninstallzk/Sha256.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zk::test {

// A file tree in memory. An open folder holds its node, as a handle does, so a folder swapped
// for a link after it was opened is still the folder it was. Every change is logged, and
// OnStep sees each entry of the log as it is made (a test changes the tree there).
class TFakeFileSystem final : public IFileSystem {
public:
    struct TNode {
        TEntryKind Kind = TEntryKind::Folder;
        std::uint64_t Device = 1, MountId = 1;
        std::string Content, Target;
        std::map<std::string, std::shared_ptr<TNode>> Children;
    };

    static TNode FolderNode(std::uint64_t mountId = 1) { return {TEntryKind::Folder, 1, mountId, {}, {}, {}}; }
    static TNode FileNode(const std::string& content = {}) { return {TEntryKind::File, 1, 1, content, {}, {}}; }
    static TNode LinkNode(const std::string& target) { return {TEntryKind::Link, 1, 1, {}, target, {}}; }

    TFakeFileSystem() = default;
    // A copy has a tree of its own.
    TFakeFileSystem(const TFakeFileSystem& other) : root_(Clone(other.root_)) {}

    void Folder(const std::string& path, std::uint64_t mountId = 1) { Add(path, FolderNode(mountId)); }
    void File(const std::string& path, const std::string& content = {}) { Add(path, FileNode(content)); }
    void Link(const std::string& path, const std::string& target = "/nowhere") { Add(path, LinkNode(target)); }
    bool Exists(const std::string& path) const { return Find(path) != nullptr; }
    // Puts Node at Path in place of what was there.
    void Replace(const std::string& path, TNode node) {
        Erase(path);
        Add(path, std::move(node));
    }
    void Erase(const std::string& path) {
        if (const auto parent = Find(Parent(path))) parent->Children.erase(Name(path));
    }

    std::optional<std::string> Resolve(const std::string& path) override {
        std::string resolved = "/";
        std::vector<std::string> parts = Parts(path);
        for (size_t i = 0, links = 0; i < parts.size(); ++i) {
            const std::string next = (resolved == "/" ? "" : resolved) + '/' + parts[i];
            const auto node = Find(next);
            if (!node) return std::string();
            if (node->Kind == TEntryKind::Link) {
                if (++links > 40) return std::nullopt;
                auto rest = Parts(node->Target);
                rest.insert(rest.end(), parts.begin() + static_cast<long>(i) + 1, parts.end());
                parts = rest;
                resolved = "/";
                i = static_cast<size_t>(-1);
                continue;
            }
            resolved = next;
        }
        return resolved;
    }
    std::unique_ptr<IFolder> OpenFolder(const std::string& path) override {
        const auto node = Find(std::filesystem::path(path).lexically_normal().string());
        if (!node || node->Kind != TEntryKind::Folder) return nullptr;
        return std::make_unique<TFakeFolder>(*this, node, path);
    }

    std::vector<std::string> Log;
    std::function<void(const std::string&)> OnStep;
    // What cannot be deleted, what cannot be examined, and what cannot be read.
    std::set<std::string> Stuck, Unexaminable, Unreadable;

private:
    class TFakeFolder final : public IFolder {
    public:
        TFakeFolder(TFakeFileSystem& fs, std::shared_ptr<TNode> node, std::string path)
            : fs_(fs), node_(std::move(node)), path_(std::move(path)) {}
        TEntry Self() override { return Of(node_); }
        TEntry Info(const std::string& name) override {
            if (fs_.Unexaminable.contains(Path(name))) return {TEntryKind::Unknown, 0, 0};
            const auto child = Child(name);
            return child ? Of(child) : TEntry{};
        }
        std::unique_ptr<IFolder> Open(const std::string& name) override {
            const auto child = Child(name);
            if (!child || child->Kind != TEntryKind::Folder) return nullptr;
            return std::make_unique<TFakeFolder>(fs_, child, Path(name));
        }
        bool Delete(const std::string& name) override {
            fs_.Step("delete " + Path(name));
            const auto child = Child(name);
            if (!child || child->Kind == TEntryKind::Folder || fs_.Stuck.contains(Path(name))) return false;
            node_->Children.erase(name);
            return true;
        }
        TRemoval RemoveFolder(const std::string& name) override {
            fs_.Step("rmdir " + Path(name));
            const auto child = Child(name);
            if (!child || child->Kind != TEntryKind::Folder || fs_.Stuck.contains(Path(name))) return TRemoval::Failed;
            if (!child->Children.empty()) return TRemoval::NotEmpty;
            node_->Children.erase(name);
            return TRemoval::Removed;
        }
        std::optional<std::string> Read(const std::string& name, size_t limit) override {
            const auto child = Child(name);
            if (!child || child->Kind != TEntryKind::File || child->Content.size() > limit ||
                fs_.Unreadable.contains(Path(name)))
                return std::nullopt;
            return child->Content;
        }
        std::optional<std::string> Digest(const std::string& name) override {
            const auto child = Child(name);
            if (!child || child->Kind != TEntryKind::File || fs_.Unreadable.contains(Path(name))) return std::nullopt;
            return Sha256Hex(child->Content);
        }
        std::vector<std::string> Names() override {
            std::vector<std::string> names;
            for (const auto& [name, child] : node_->Children) names.push_back(name);
            return names;
        }
        bool Replace(const std::string& name, const std::string& content) override {
            fs_.Step("replace " + Path(name));
            if (fs_.Stuck.contains(Path(name))) return false;
            node_->Children[name] = std::make_shared<TNode>(FileNode(content));
            return true;
        }

    private:
        static TEntry Of(const std::shared_ptr<TNode>& node) { return {node->Kind, node->Device, node->MountId}; }
        std::shared_ptr<TNode> Child(const std::string& name) const {
            const auto child = node_->Children.find(name);
            return child == node_->Children.end() ? nullptr : child->second;
        }
        std::string Path(const std::string& name) const { return (path_ == "/" ? "" : path_) + '/' + name; }

        TFakeFileSystem& fs_;
        std::shared_ptr<TNode> node_;
        std::string path_;
    };

    static std::shared_ptr<TNode> Clone(const std::shared_ptr<TNode>& node) {
        auto copy = std::make_shared<TNode>(*node);
        for (auto& [name, child] : copy->Children) child = Clone(child);
        return copy;
    }
    static std::vector<std::string> Parts(const std::string& path) {
        std::vector<std::string> parts;
        for (const auto& part : std::filesystem::path(path).lexically_normal().relative_path())
            if (!part.empty()) parts.push_back(part.string());
        return parts;
    }
    static std::string Parent(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }
    static std::string Name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

    std::shared_ptr<TNode> Find(const std::string& path) const {
        std::shared_ptr<TNode> node = root_;
        for (const std::string& part : Parts(path)) {
            if (node->Kind != TEntryKind::Folder) return nullptr;
            const auto child = node->Children.find(part);
            if (child == node->Children.end()) return nullptr;
            node = child->second;
        }
        return node;
    }
    void Add(const std::string& path, TNode node) {
        if (const auto parent = Find(Parent(path))) parent->Children[Name(path)] = std::make_shared<TNode>(std::move(node));
    }
    void Step(const std::string& step) {
        Log.push_back(step);
        if (OnStep) OnStep(step);
    }

    std::shared_ptr<TNode> root_ = std::make_shared<TNode>();
};

} // namespace zk::test
