#include "FolderTree.h"

#include "common/Installation.h"

#include <filesystem>

namespace zk {

namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

std::string NormalFolder(const std::string& folder) {
    std::string normal = std::filesystem::path(folder).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

bool IsRefusedFolder(const std::string& folder, const std::string& home) {
    const std::string path = NormalFolder(folder);
    if (path.empty() || path == "/" || path == "/usr" || path == "/usr/local" || path == "/opt") return true;
    if (home.empty()) return false;
    const std::string user = NormalFolder(home);
    return user == path || user.starts_with(path + '/');
}

TInstallationCheck CheckInstallation(IFileSystem& fs, const std::string& folder, const std::string& home,
                                     const std::string& tag) {
    if (!std::filesystem::path(folder).is_absolute()) return {"not an absolute path", {}};
    if (IsRefusedFolder(folder, home)) return {"a protected folder", {}};
    const auto info = fs.Info(NormalFolder(folder));
    if (!info || info->Kind != TEntryKind::Folder) return {"not a folder", {}};
    for (const char* place : {"/", "/share/zentrik/"}) {
        const std::string marker = NormalFolder(folder) + place + kInstallMarker;
        const auto content = fs.ReadSmallFile(marker);
        if (content && Trimmed(*content) == tag) return {{}, marker};
    }
    return {"no installation marker of " + tag, {}};
}

std::vector<std::string> DeleteFolderTree(IFileSystem& fs, TStringLists& stack, const std::string& folder,
                                          const std::string& home, const std::string& keep) {
    std::vector<std::string> remaining;
    const std::string target = NormalFolder(folder);
    const auto slash = target.find_last_of('/');
    if (slash == std::string::npos) return remaining;
    // Every path of the walk is the containing folder followed by a relative path.
    const std::string base = target.substr(0, slash);
    const auto root = fs.Info(target);
    const std::uint64_t device = root ? root->Device : 0;

    stack.Reset();
    TStrList& bottom = stack.Top();
    bottom.Clear();
    bottom.Base.clear();
    bottom.Add(target.substr(slash + 1));
    for (;;) {
        TStrList& top = stack.Top();
        if (!top.IsDone()) {
            const std::string relative = top.CurrentPath();
            const std::string path = base + relative;
            const auto entries = fs.List(path);
            if (!entries) {
                --top.Cursor;
                if (fs.Info(path)) remaining.push_back(path);
                continue;
            }
            stack.Push(relative);
            for (const TEntry& entry : *entries) {
                const std::string child = path + '/' + entry.Name;
                if (entry.Kind != TEntryKind::Folder) {
                    if (child != keep && !fs.DeleteFile(child)) remaining.push_back(child);
                } else if (entry.Device == device) {
                    stack.Top().Add(entry.Name);
                } else {
                    remaining.push_back(child);
                }
            }
            fs.RemoveFolder(path);
            stack.Top().SelectLast();
            continue;
        }
        // At the bottom level this is the containing folder itself.
        const std::string done = base + top.Base;
        if (stack.Depth > 0 || !IsRefusedFolder(done, home)) fs.RemoveFolder(done);
        if (!stack.Pop()) break;
    }
    if (remaining.empty() && keep.empty() && fs.Info(target)) remaining.push_back(target);
    return remaining;
}

} // namespace zk
