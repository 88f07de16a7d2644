#include "dokrano/app/FileAssociation.h"
#include "tests/support/TestFiles.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace zk::dokrano {
namespace {

namespace fs = std::filesystem;

// Runs Program; its exit code, its output and errors in Output.
int RunTool(const QString& program, const QStringList& arguments, QString* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    if (output) *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

TEST(FileAssociationTest, DesktopEntriesPassTheValidator) {
    const fs::path folder = zk::test::FreshTestFolder();
    // A line end in the path stays in the value, and never starts a key of its own.
    for (const char* program : {"/usr/bin/dokrano", "/opt/my apps/$HOME \"dk\"/50%/dokrano", "/opt/back\\slash/dokrano",
                                "/opt/x\nExec=evil\r\tdk/dokrano"}) {
        SCOPED_TRACE(program);
        const fs::path file = folder / "dokrano.desktop";
        zk::test::WriteFileBytes(file, DesktopEntry(program));
        QString output;
        EXPECT_EQ(RunTool("desktop-file-validate", {QString::fromStdString(file.string())}, &output), 0);
        EXPECT_TRUE(output.isEmpty()) << output.toStdString();
    }
    EXPECT_EQ(DesktopExecProgram("/usr/bin/dokrano"), "/usr/bin/dokrano");
    EXPECT_EQ(DesktopExecProgram("/opt/my apps/$x/50%"), "\"/opt/my apps/\\\\$x/50%%\"");
    EXPECT_EQ(DesktopExecProgram("/opt/a\nb\tc\rd"), "\"/opt/a\\nb\\tc\\rd\"");
}

TEST(FileAssociationTest, FilesAreWrittenWhenTheyDifferAndFollowTheProgram) {
    const fs::path data = zk::test::FreshTestFolder();
    EXPECT_TRUE(WriteAssociation(data, "/opt/a/dokrano"));
    const fs::path desktop = data / "applications" / "dokrano.desktop";
    const fs::path mime = data / "mime" / "packages" / "x-dokrano.xml";
    const auto written = fs::last_write_time(desktop);
    EXPECT_FALSE(WriteAssociation(data, "/opt/a/dokrano"));
    EXPECT_EQ(fs::last_write_time(desktop), written);
    EXPECT_TRUE(WriteAssociation(data, "/opt/moved/dokrano"));
    EXPECT_NE(zk::test::ReadFileBytes(desktop).find("Exec=/opt/moved/dokrano %f\n"), std::string::npos);
    EXPECT_NE(zk::test::ReadFileBytes(mime).find("<comment>ДК файл</comment>"), std::string::npos);

    // The MIME database built from the package maps "*.dk" to the type.
    ASSERT_EQ(RunTool("update-mime-database", {QString::fromStdString((data / "mime").string())}), 0);
    EXPECT_NE(zk::test::ReadFileBytes(data / "mime" / "globs2").find("application/x-dokrano:*.dk"), std::string::npos);
    // The documents and the program show the program's icon.
    EXPECT_EQ(zk::test::ReadFileBytes(data / "mime" / "icons"), "application/x-dokrano:dokrano\n");
    EXPECT_NE(zk::test::ReadFileBytes(desktop).find("\nIcon=dokrano\n"), std::string::npos);
}

TEST(FileAssociationTest, DokranoBecomesTheDefaultInTheUsersMimeAppsList) {
    const fs::path config = zk::test::FreshTestFolder();
    const fs::path list = config / "mimeapps.list";
    EXPECT_TRUE(MakeDefault(config));
    EXPECT_EQ(zk::test::ReadFileBytes(list), "[Default Applications]\napplication/x-dokrano=dokrano.desktop;\n");
    EXPECT_FALSE(MakeDefault(config));
    // A line written with blanks around '=' is the type's line: Dokrano goes first on it.
    zk::test::WriteFileBytes(list, "[Default Applications]\napplication/x-dokrano = other.desktop\n");
    EXPECT_TRUE(MakeDefault(config));
    EXPECT_EQ(zk::test::ReadFileBytes(list), "[Default Applications]\napplication/x-dokrano = dokrano.desktop;other.desktop\n");
    // A link stays a link, and the file it leads to is left alone.
    fs::remove(list);
    zk::test::WriteFileBytes(config / "mine", "[Default Applications]\n");
    fs::create_symlink(config / "mine", list);
    EXPECT_FALSE(MakeDefault(config));
    EXPECT_TRUE(fs::is_symlink(list));
    EXPECT_EQ(zk::test::ReadFileBytes(config / "mine"), "[Default Applications]\n");
}

// An install into the data folder itself (a prefix of ~/.local) puts the files there, but builds
// no MIME database: the first start does, and makes Dokrano the default; a later one changes
// nothing, the user's own default included.
TEST(FileAssociationTest, AnAssociationInstalledInTheDataFolderIsRegisteredAtTheFirstStart) {
    const fs::path data = zk::test::FreshTestFolder();
    const fs::path config = data / "config";
    fs::create_directories(config);
    ASSERT_TRUE(WriteAssociation(data, "/opt/a/dokrano"));
    RegisterFileAssociation(data, config, "/opt/a/dokrano");
    EXPECT_NE(zk::test::ReadFileBytes(data / "mime" / "globs2").find("application/x-dokrano:*.dk"), std::string::npos);
    EXPECT_EQ(zk::test::ReadFileBytes(config / "mimeapps.list"), "[Default Applications]\napplication/x-dokrano=dokrano.desktop;\n");
    const std::string mine = "[Default Applications]\napplication/x-dokrano=other.desktop;\n";
    zk::test::WriteFileBytes(config / "mimeapps.list", mine);
    RegisterFileAssociation(data, config, "/opt/a/dokrano");
    EXPECT_EQ(zk::test::ReadFileBytes(config / "mimeapps.list"), mine);
}

// A mimeapps.list that is no file stops only the default, and the message says so.
TEST(FileAssociationTest, AMimeAppsListThatIsNoFileIsNamedAsTheDefaultNotMade) {
    const fs::path data = zk::test::FreshTestFolder();
    const fs::path config = data / "config";
    fs::create_directories(config / "mimeapps.list");
    try {
        RegisterFileAssociation(data, config, "/opt/a/dokrano");
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Dokrano was not made the default for its documents: " +
                                                  (config / "mimeapps.list").string(), 0), 0u) << e.what();
    }
    EXPECT_TRUE(fs::exists(data / "applications" / "dokrano.desktop"));
    EXPECT_TRUE(fs::is_directory(config / "mimeapps.list"));
}

} // namespace
} // namespace zk::dokrano
