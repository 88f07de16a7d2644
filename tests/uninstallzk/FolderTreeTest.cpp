#include "FakeFileSystem.h"
#include "tests/support/TestFiles.h"

#include "uninstallzk/FolderTree.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zk {
namespace {

namespace fs = std::filesystem;
using test::TFakeFileSystem;

constexpr char kHome[] = "/home/user";

// An installation in a vendor folder: a file, then the subfolders a (with a file) and b.
TFakeFileSystem VendorTree() {
    TFakeFileSystem tree;
    tree.Folder("/opt");
    tree.Folder("/opt/vendor");
    tree.Folder("/opt/vendor/zk");
    tree.File("/opt/vendor/zk/f1");
    tree.Folder("/opt/vendor/zk/a");
    tree.File("/opt/vendor/zk/a/x");
    tree.Folder("/opt/vendor/zk/b");
    return tree;
}

TEST(FolderTree, WalksTheLastFoundFirstAndRemovesEachFolderOnceEmpty) {
    TFakeFileSystem tree = VendorTree();
    TStringLists stack;
    EXPECT_TRUE(DeleteFolderTree(tree, stack, "/opt/vendor/zk", kHome).empty());
    const std::vector<std::string> expected = {
        "list /opt/vendor/zk",   "delete /opt/vendor/zk/f1", "rmdir /opt/vendor/zk",
        "list /opt/vendor/zk/b", "rmdir /opt/vendor/zk/b",   "rmdir /opt/vendor/zk/b",
        "list /opt/vendor/zk/a", "delete /opt/vendor/zk/a/x", "rmdir /opt/vendor/zk/a",
        "rmdir /opt/vendor/zk/a", "rmdir /opt/vendor/zk",    "rmdir /opt/vendor"};
    EXPECT_EQ(tree.Log, expected);
    // The emptied vendor folder goes; /opt itself never.
    EXPECT_FALSE(tree.Exists("/opt/vendor"));
    EXPECT_TRUE(tree.Exists("/opt"));
}

TEST(FolderTree, WhatCannotBeDeletedKeepsTheFoldersAboveIt) {
    TFakeFileSystem tree = VendorTree();
    tree.Stuck.insert("/opt/vendor/zk/a/x");
    TStringLists stack;
    EXPECT_EQ(DeleteFolderTree(tree, stack, "/opt/vendor/zk", kHome), std::vector<std::string>{"/opt/vendor/zk/a/x"});
    for (const char* kept : {"/opt/vendor/zk/a/x", "/opt/vendor/zk/a", "/opt/vendor/zk", "/opt/vendor"})
        EXPECT_TRUE(tree.Exists(kept)) << kept;
    for (const char* gone : {"/opt/vendor/zk/f1", "/opt/vendor/zk/b"}) EXPECT_FALSE(tree.Exists(gone)) << gone;

    TFakeFileSystem unlistable = VendorTree();
    unlistable.Unlistable.insert("/opt/vendor/zk/b");
    EXPECT_EQ(DeleteFolderTree(unlistable, stack, "/opt/vendor/zk", kHome),
              std::vector<std::string>{"/opt/vendor/zk/b"});
    EXPECT_FALSE(unlistable.Exists("/opt/vendor/zk/a"));
}

TEST(FolderTree, LinksAreRemovedAndOtherFileSystemsLeftAlone) {
    TFakeFileSystem tree;
    tree.Folder("/srv");
    tree.Folder("/srv/zk");
    tree.Link("/srv/zk/data");
    tree.Folder("/srv/zk/mnt", 2);
    tree.File("/srv/zk/mnt/other");
    TStringLists stack;
    EXPECT_EQ(DeleteFolderTree(tree, stack, "/srv/zk", kHome), std::vector<std::string>{"/srv/zk/mnt"});
    EXPECT_FALSE(tree.Exists("/srv/zk/data"));
    EXPECT_TRUE(tree.Exists("/srv/zk/mnt/other"));
    for (const std::string& step : tree.Log) {
        EXPECT_NE(step, "list /srv/zk/data");
        EXPECT_NE(step, "list /srv/zk/mnt");
    }
}

TEST(FolderTree, RefusesWhatIsNoMarkedInstallationOfTheVersion) {
    TFakeFileSystem tree;
    for (const char* folder : {"/usr", "/usr/local", "/opt", "/home", "/home/user", "/opt/zk", "/opt/zk/share",
                               "/opt/zk/share/zentrik", "/opt/old", "/opt/bare", "/home/user/menu"})
        tree.Folder(folder);
    tree.File("/opt/zk/share/zentrik/.zentrik-installation", "V40\n");
    tree.File("/opt/old/.zentrik-installation", "V31\n");
    tree.File("/home/user/menu/.zentrik-installation", "V40");
    tree.Link("/opt/link");
    struct TCase {
        const char* Folder;
        bool Refused;
    };
    const TCase cases[] = {
        {"/", true},          {"/usr", true},           {"/usr/local/", true},  {"/opt", true},
        {"/home", true},      {"/home/user", true},     {"/home/user/.", true}, {"/opt/zk/..", true},
        {"opt/zk", true},     {"/opt/old", true},       {"/opt/bare", true},    {"/opt/link", true},
        {"/opt/zk", false},   {"/opt/zk/", false},      {"/home/user/menu", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(!CheckInstallation(tree, c.Folder, kHome, "V40").Refusal.empty(), c.Refused) << c.Folder;
}

TEST(FolderTreeOnDisk, DeletesADeepTreeAndRemovesLinksWithoutFollowingThem) {
    const fs::path root = test::FreshTestFolder();
    const fs::path outside = root / "outside";
    fs::create_directories(outside / "kept");
    test::WriteFileBytes(outside / "sentinel", "keep");
    fs::path folder = root / "vendor" / "zk";
    fs::create_directories(folder);
    fs::create_symlink(outside / "sentinel", folder / "file-link");
    fs::create_symlink(outside, folder / "folder-link");
    fs::path deep = folder;
    for (int level = 0; level < 10; ++level) {
        deep /= "level" + std::to_string(level);
        fs::create_directories(deep);
        test::WriteFileBytes(deep / "file", "x");
        fs::create_directories(deep.parent_path() / ("side" + std::to_string(level)));
    }
    TDiskFileSystem disk;
    TStringLists stack;
    EXPECT_TRUE(DeleteFolderTree(disk, stack, folder.string(), kHome).empty());
    // The emptied vendor folder goes with it.
    EXPECT_FALSE(fs::exists(root / "vendor"));
    EXPECT_EQ(test::ReadFileBytes(outside / "sentinel"), "keep");
    EXPECT_TRUE(fs::is_directory(outside / "kept"));
}

} // namespace
} // namespace zk
