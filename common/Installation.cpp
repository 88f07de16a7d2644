#include "Installation.h"

#include "FileRead.h"
#include "FileWrite.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace zk {

namespace {

constexpr std::pair<TManifestEntry::TKind, const char*> kKindNames[] = {
    {TManifestEntry::TKind::File, "file"}, {TManifestEntry::TKind::Link, "link"}, {TManifestEntry::TKind::Folder, "folder"}};

bool IsPlainRelative(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    std::istringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/'))
        if (part.empty() || part == "." || part == "..") return false;
    return true;
}

bool HasControl(const std::string& line) {
    return std::any_of(line.begin(), line.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

bool IsDigest(const std::string& text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The lines of Text, each without a CR before its end.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace

std::string ManifestText(const TManifest& manifest) {
    std::string text = manifest.Tag + '\n';
    for (const TManifestEntry& entry : manifest.Entries)
        for (const auto& [kind, name] : kKindNames)
            if (kind == entry.Kind)
                text += std::string(name) + ' ' + entry.Path + (entry.Digest.empty() ? "" : ' ' + entry.Digest) + '\n';
    if (manifest.Above > 0) text += "above " + std::to_string(manifest.Above) + '\n';
    return text;
}

std::optional<TManifest> ParseManifest(const std::string& text) {
    if (text.size() > kMaxManifest) return std::nullopt;
    const std::vector<std::string> lines = Lines(text);
    if (lines.empty() || lines.front().empty()) return std::nullopt;
    // A control character would cut a path short where the system takes it.
    if (std::any_of(lines.begin(), lines.end(), HasControl)) return std::nullopt;
    TManifest manifest;
    manifest.Tag = lines.front();
    for (auto line = lines.begin() + 1; line != lines.end(); ++line) {
        const auto space = line->find(' ');
        if (space == std::string::npos) return std::nullopt;
        const std::string word = line->substr(0, space);
        std::string rest = line->substr(space + 1);
        if (word == "above") {
            const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), manifest.Above);
            if (error != std::errc() || end != rest.data() + rest.size() || manifest.Above < 0) return std::nullopt;
            continue;
        }
        const auto kind = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                                       [&](const auto& known) { return word == known.second; });
        if (kind == std::end(kKindNames)) return std::nullopt;
        std::string digest;
        const auto last = rest.rfind(' ');
        const bool file = kind->first == TManifestEntry::TKind::File;
        if (file && last != std::string::npos && IsDigest(rest.substr(last + 1))) {
            digest = rest.substr(last + 1);
            rest.resize(last);
        }
        if (!IsPlainRelative(rest)) return std::nullopt;
        manifest.Entries.push_back({kind->first, rest, digest});
    }
    if (manifest.Entries.empty()) return std::nullopt;
    return manifest;
}

std::optional<std::filesystem::path> FindInstallation(const std::filesystem::path& programFolder,
                                                      const std::string& tag) {
    std::error_code error;
    const std::filesystem::path prefix = std::filesystem::canonical(programFolder / "..", error);
    if (error) return std::nullopt;
    try {
        const auto manifest = ParseManifest(ReadInputFile(prefix / "share" / "zentrik" / kInstallMarker));
        if (manifest && manifest->Tag == tag) return prefix;
    } catch (const std::system_error&) {
    }
    return std::nullopt;
}

void WriteInstallMarker(const std::filesystem::path& folder, const TManifest& manifest) {
    WriteFileReplacing(folder / kInstallMarker, ManifestText(manifest));
}

} // namespace zk
