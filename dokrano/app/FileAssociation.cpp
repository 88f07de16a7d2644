#include "FileAssociation.h"

#include "common/FileRead.h"
#include "common/FileWrite.h"
#include "common/MimeApps.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace zk::dokrano {

namespace fs = std::filesystem;

namespace {

fs::path MimePackageFile(const fs::path& dataHome) { return dataHome / "mime" / "packages" / "x-dokrano.xml"; }
fs::path DesktopEntryFile(const fs::path& dataHome) { return dataHome / "applications" / DkDesktopFile; }
// What refreshing the MIME database makes of the package.
fs::path MimeTypeFile(const fs::path& dataHome) { return (dataHome / "mime" / DkMimeType).concat(".xml"); }

// Step's result; its error says what was not done.
template <class TStep>
auto Saying(const std::string& what, TStep step) {
    try {
        return step();
    } catch (const std::exception& e) {
        throw std::runtime_error(what + ": " + e.what());
    }
}

void Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qWarning("Dokrano: %s failed: %s", qPrintable(program), process.readAllStandardError().constData());
}

} // namespace

std::string MimePackage() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"" + std::string(DkMimeType) + "\">\n"
           "    <comment>ДК файл</comment>\n"
           "    <icon name=\"" + std::string(DkIconName) + "\"/>\n"
           "    <glob pattern=\"*.dk\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

std::string DesktopExecProgram(const fs::path& program) {
    const std::string text = program.string();
    const bool plain = text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._+-") == std::string::npos;
    std::string quoted;
    if (plain) {
        quoted = text;
    } else {
        // Inside double quotes '"', '`', '$' and '\' take a backslash.
        quoted = "\"";
        for (char c : text) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
            quoted += c;
        }
        quoted += '"';
    }
    // The key's value is a string first: its backslashes are doubled, a line end (which would
    // start a key of its own) or a tab is written as its escape, and '%' is written "%%".
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += "\\\\";
        else if (c == '\n') value += "\\n";
        else if (c == '\r') value += "\\r";
        else if (c == '\t') value += "\\t";
        else if (c == '%') value += "%%";
        else value += c;
    }
    return value;
}

std::string DesktopEntry(const fs::path& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Dokrano\n"
           "Comment=Открыть в Dokrano\n"
           "Exec=" + DesktopExecProgram(program) + " %f\n"
           "Icon=" + std::string(DkIconName) + "\n"
           "MimeType=" + std::string(DkMimeType) + ";\n"
           "Terminal=false\n"
           "Categories=Office;\n";
}

bool WriteAssociation(const fs::path& dataHome, const fs::path& program) {
    const bool mime = WriteFileIfDifferent(MimePackageFile(dataHome), MimePackage());
    const bool desktop = WriteFileIfDifferent(DesktopEntryFile(dataHome), DesktopEntry(program));
    return mime || desktop;
}

bool MakeDefault(const fs::path& configHome) {
    const fs::path file = configHome / "mimeapps.list";
    const fs::file_status status = fs::symlink_status(file);
    // A link is the user's own arrangement, never replaced by a file.
    if (fs::is_symlink(status)) return false;
    const std::string text = fs::exists(status) ? ReadInputFile(file) : std::string();
    return WriteFileIfDifferent(file, MimeAppsWithDefault(text, DkMimeType, DkDesktopFile));
}

void RegisterFileAssociation(const fs::path& dataHome, const fs::path& configHome, const fs::path& program) {
    const bool written =
        Saying("the file association was not written", [&] { return WriteAssociation(dataHome, program); });
    // An install into the data folder itself (~/.local) leaves the files as they are, but no database.
    std::error_code error;
    if (!written && fs::exists(MimeTypeFile(dataHome), error)) return;
    Run(QStringLiteral("update-mime-database"), {QString::fromStdString((dataHome / "mime").string())});
    Saying("Dokrano was not made the default for its documents", [&] { return MakeDefault(configHome); });
}

} // namespace zk::dokrano
