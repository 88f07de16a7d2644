#pragma once
#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace zk {

// Character tables (".dcd" files in the data directory) that translate string literals
// into a target's character set. Each line maps one byte: source "=" target, each side
// a quoted character ("A") or two hexadecimal digits (C8); unmentioned bytes map to
// themselves. A table is read on its first use and kept for the rest of the run.
class TStringDecoder {
public:
    // Tables are looked up in Folder.
    explicit TStringDecoder(std::filesystem::path folder);

    // Replaces every byte of S through the table Name (".dcd" is added when Name has no
    // extension). Name comes from the program text: only a bare file name inside the
    // folder is accepted, found without regard to case. A missing, unreadable, refused
    // or malformed table raises text 3 with the file name and the bad line, and is not
    // kept: the next use reads it again.
    void Decode(const std::string& name, std::string& s);

    const std::filesystem::path& Folder() const { return folder_; }
    // Number of tables read so far.
    int TableCount() const { return static_cast<int>(tables_.size()); }

private:
    struct TTable {
        std::array<unsigned char, 256> Map;
        std::string Name;  // the name as the program wrote it, with its extension
    };

    const TTable& Load(const std::string& fileName);

    std::filesystem::path folder_;
    std::vector<TTable> tables_;
};

} // namespace zk
