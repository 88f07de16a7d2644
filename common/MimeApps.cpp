#include "MimeApps.h"

#include <algorithm>
#include <optional>

namespace zk {

namespace {

constexpr char kDefaultsGroup[] = "[Default Applications]";
constexpr char kBlanks[] = " \t";

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool IsGroup(const std::string& body) { return Trimmed(body).starts_with('['); }

// A line giving the applications of a type: its key, where its value begins, and where each
// application's name lies in the line.
struct TEntry {
    std::string Key;
    size_t Value = 0;
    std::vector<std::pair<size_t, size_t>> Apps;  // start, length
};

std::optional<TEntry> Entry(const std::string& body) {
    const std::string text = Trimmed(body);
    const auto equals = body.find('=');
    if (text.empty() || text.starts_with('#') || text.starts_with('[') || equals == std::string::npos)
        return std::nullopt;
    TEntry entry{Trimmed(body.substr(0, equals)), body.find_first_not_of(kBlanks, equals + 1), {}};
    if (entry.Value == std::string::npos) entry.Value = body.size();
    for (size_t start = entry.Value; start < body.size();) {
        const size_t end = std::min(body.find(';', start), body.size());
        if (end > start) entry.Apps.emplace_back(start, end - start);
        start = end + 1;
    }
    return entry;
}

bool Names(const std::string& body, const std::pair<size_t, size_t>& app, const std::string& name) {
    return body.compare(app.first, app.second, name) == 0;
}

// Body without App's name and the ';' after it (or, for a last name without one, the ';' before
// it); the rest as written. Nothing when no application is left.
std::optional<std::string> Without(const std::string& body, const TEntry& entry, const std::string& app) {
    std::string line = body;
    bool left = false;
    for (auto it = entry.Apps.rbegin(); it != entry.Apps.rend(); ++it) {
        if (!Names(body, *it, app)) {
            left = true;
            continue;
        }
        const auto [start, length] = *it;
        if (start + length < line.size())
            line.erase(start, length + 1);
        else
            line.erase(start > entry.Value ? start - 1 : start, start > entry.Value ? length + 1 : length);
    }
    if (!left) return std::nullopt;
    return line;
}

std::string Joined(const std::vector<TMimeAppsLine>& lines) {
    std::string text;
    for (const TMimeAppsLine& line : lines) text += line.Body + line.End;
    return text;
}

} // namespace

std::vector<TMimeAppsLine> MimeAppsLines(const std::string& text) {
    std::vector<TMimeAppsLine> lines;
    for (size_t start = 0; start < text.size();) {
        const auto newline = text.find('\n', start);
        const size_t end = newline == std::string::npos ? text.size() : newline;
        TMimeAppsLine line{text.substr(start, end - start), newline == std::string::npos ? "" : "\n"};
        if (line.Body.ends_with('\r')) {
            line.Body.pop_back();
            line.End.insert(0, "\r");
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string MimeAppsWithDefault(const std::string& text, const std::string& mimeType, const std::string& app) {
    std::vector<TMimeAppsLine> lines = MimeAppsLines(text);
    const std::string entryLine = mimeType + '=' + app + ';';
    // Where a new line goes: after the group's last line that is not blank.
    std::optional<size_t> after;
    bool inDefaults = false, inFirst = false, named = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& body = lines[i].Body;
        if (IsGroup(body)) {
            inDefaults = Trimmed(body) == kDefaultsGroup;
            inFirst = inDefaults && !after;
            if (inFirst) after = i;
            continue;
        }
        if (!inDefaults) continue;
        if (inFirst && !Trimmed(body).empty()) after = i;
        const auto entry = Entry(body);
        if (!entry || entry->Key != mimeType) continue;
        // Readers differ in which of a type's lines they take (some the last): App leads each.
        named = true;
        if (!entry->Apps.empty() && Names(body, entry->Apps.front(), app)) continue;
        std::string rest = Without(body, *entry, app).value_or(body.substr(0, entry->Value));
        lines[i].Body = rest.insert(entry->Value, app + ';');
    }
    if (named) return Joined(lines);
    if (!lines.empty() && lines.back().End.empty()) lines.back().End = "\n";
    if (!after) {
        lines.push_back({kDefaultsGroup, "\n"});
        after = lines.size() - 1;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*after) + 1, {entryLine, lines[*after].End});
    return Joined(lines);
}

std::string MimeAppsWithout(const std::string& text, const std::string& mimeType, const std::string& app) {
    std::vector<TMimeAppsLine> lines;
    for (TMimeAppsLine& line : MimeAppsLines(text)) {
        const auto entry = Entry(line.Body);
        if (entry && entry->Key == mimeType &&
            std::ranges::any_of(entry->Apps, [&](const auto& name) { return Names(line.Body, name, app); })) {
            const auto rest = Without(line.Body, *entry, app);
            if (!rest) continue;
            line.Body = *rest;
        }
        lines.push_back(std::move(line));
    }
    return Joined(lines);
}

} // namespace zk
