// zk-merge-manifest MARKER NEW: prints the manifest that an install writes over MARKER, NEW
// holding what this install made; says on the error output why nothing of the earlier one is
// kept. Exits 1 when the uninstaller could not read NEW.
#include "common/FileRead.h"
#include "uninstallzk/EarlierManifest.h"

#include <iostream>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::cerr << "usage: zk-merge-manifest MARKER NEW\n";
        return 2;
    }
    std::optional<zk::TManifest> installed;
    try {
        installed = zk::ParseManifest(zk::ReadInputFile(argv[2]));
    } catch (const std::system_error& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    if (!installed) {
        std::cerr << argv[2] << ": the uninstaller could not read this manifest\n";
        return 1;
    }
    zk::TDiskFileSystem disk;
    const zk::TInstallManifest manifest = zk::WithEarlierManifest(disk, argv[1], *installed);
    for (const std::string& warning : manifest.Warnings) std::cerr << warning << '\n';
    std::cout << zk::ManifestText(manifest.Manifest);
    return 0;
}
