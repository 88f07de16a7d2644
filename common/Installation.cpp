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

std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

} // namespace

std::string ManifestText(const TManifest& manifest) {
    std::string text = manifest.Tag + '\n';
    for (const TManifestEntry& entry : manifest.Entries)
        for (const auto& [kind, name] : kKindNames)
            if (kind == entry.Kind) text += std::string(name) + ' ' + entry.Path + '\n';
    if (manifest.Above > 0) text += "above " + std::to_string(manifest.Above) + '\n';
    return text;
}

std::optional<TManifest> ParseManifest(const std::string& text) {
    std::istringstream lines(text);
    TManifest manifest;
    if (!std::getline(lines, manifest.Tag) || manifest.Tag.empty()) return std::nullopt;
    std::string line;
    while (std::getline(lines, line)) {
        const auto space = line.find(' ');
        if (space == std::string::npos) return std::nullopt;
        const std::string word = line.substr(0, space), rest = line.substr(space + 1);
        if (word == "above") {
            const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), manifest.Above);
            if (error != std::errc() || end != rest.data() + rest.size() || manifest.Above < 0) return std::nullopt;
            continue;
        }
        const auto kind = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                                       [&](const auto& known) { return word == known.second; });
        if (kind == std::end(kKindNames) || !IsPlainRelative(rest)) return std::nullopt;
        manifest.Entries.push_back({kind->first, rest});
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
        if (FirstLine(ReadInputFile(prefix / "share" / "zentrik" / kInstallMarker)) == tag) return prefix;
    } catch (const std::system_error&) {
    }
    return std::nullopt;
}

void WriteInstallMarker(const std::filesystem::path& folder, const TManifest& manifest) {
    WriteFileReplacing(folder / kInstallMarker, ManifestText(manifest));
}

} // namespace zk
