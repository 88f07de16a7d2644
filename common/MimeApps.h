#pragma once
#include <string>
#include <vector>

namespace zk {

// The one rule for mimeapps.list (the user's default applications), read as desktop files
// are: "[Group]" lines and "key=value" lines, blanks around the key and after '=' ignored,
// the value a list of applications each ending in ';'. Every line that is not changed is
// written back byte for byte.

// One line without its end ("\n", a CR before it, or nothing at the end of the text).
struct TMimeAppsLine {
    std::string Body, End;
};
std::vector<TMimeAppsLine> MimeAppsLines(const std::string& text);

// Text with App the first application of MimeType under "[Default Applications]": each of
// the type's lines there (in every such group) takes it first, keeping the others after it;
// without one, a line is added at the end of the first such group, or the group with it at
// the end of the text.
std::string MimeAppsWithDefault(const std::string& text, const std::string& mimeType, const std::string& app);

// Text without App among the applications of MimeType, in every group; a line left naming
// no application goes.
std::string MimeAppsWithout(const std::string& text, const std::string& mimeType, const std::string& app);

} // namespace zk
