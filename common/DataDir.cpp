#include "DataDir.h"

#include <cctype>
#include <cstdlib>
#include <system_error>

namespace zk {

namespace fs = std::filesystem;

namespace {

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

fs::path ExecutableDirectory() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

} // namespace

fs::path DataDirectory() {
    if (const char* env = std::getenv("ZENTRIK_DATA_DIR"); env && *env) return fs::path(env);
    std::error_code ec;
    fs::path installed = ExecutableDirectory() / ".." / "share" / "zentrik";
    if (fs::is_directory(installed, ec)) return fs::weakly_canonical(installed, ec);
    return fs::path(ZK_BUILD_DATA_DIR);
}

bool IsBareFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// A regular file first; else what else bears the name, so that its reader says why it is
// refused rather than that nothing is there. Of several names differing only in case the
// lowest in byte order wins: the folder's own listing order differs between file systems.
std::optional<fs::path> FindFileNoCase(const fs::path& folder, const std::string& name) {
    if (!IsBareFileName(name)) return std::nullopt;
    std::error_code ec;
    fs::path exact = folder / name;
    if (fs::is_regular_file(exact, ec)) return exact;
    std::optional<fs::path> regular, other;
    if (fs::exists(exact, ec)) other = exact;
    const auto keepLowest = [](std::optional<fs::path>& kept, const fs::path& found) {
        if (!kept || found.filename().string() < kept->filename().string()) kept = found;
    };
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!EqualNoCase(it->path().filename().string(), name)) continue;
        std::error_code kind;
        if (it->is_regular_file(kind)) keepLowest(regular, it->path());
        else if (it->exists(kind) && !(other && *other == exact)) keepLowest(other, it->path());
    }
    return regular ? regular : other;
}

} // namespace zk
