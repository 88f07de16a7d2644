#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace zk {

// True when both paths lead to one existing file, however they are spelt (links and
// relative paths included).
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Files replaced together: each is written to a temporary file beside its target, and
// only once every one is written does Commit rename them over their targets. A group
// destroyed before Commit removes its temporary files, so a failed write changes no
// target. Write and Commit throw std::filesystem::filesystem_error naming the target.
class TFileGroup {
public:
    TFileGroup() = default;
    TFileGroup(const TFileGroup&) = delete;
    TFileGroup& operator=(const TFileGroup&) = delete;
    ~TFileGroup();

    // A file no write of the group may replace (an input of the work that writes it).
    void Keep(const std::filesystem::path& file);
    void Write(const std::filesystem::path& target, std::string_view bytes);
    void Commit();

private:
    struct TStaged {
        std::filesystem::path Target;
        std::filesystem::path Temporary;
    };
    void Discard();

    std::vector<TStaged> staged_;
    std::vector<std::filesystem::path> kept_;
};

// Writes Bytes to a temporary file beside Target and renames it over Target, so that a
// failed write leaves the old file as it was and no temporary file behind. Throws
// std::filesystem::filesystem_error naming Target.
void WriteFileReplacing(const std::filesystem::path& target, std::string_view bytes);

inline void WriteFileReplacing(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
    WriteFileReplacing(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace zk
