// zentrik-chipgen DESCRIPTION.txt [-o OUT.Chp]: builds a binary chip file from a text chip
// description. Without -o the chip file goes beside the description with the extension .Chp.
#include "zentrik/chip/GeneratorChipFiles.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

namespace {

int Usage() {
    std::cerr << "usage: zentrik-chipgen DESCRIPTION.txt [-o OUT.Chp]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::optional<std::filesystem::path> input;
    std::optional<std::filesystem::path> output;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-o") {
            if (++i >= argc || output) return Usage();
            output = argv[i];
        } else if (!input && !argument.empty() && argument[0] != '-') {
            input = argument;
        } else {
            return Usage();
        }
    }
    if (!input) return Usage();
    if (!output) {
        output = *input;
        output->replace_extension(".Chp");
    }
    try {
        zk::TGeneratorChipFile generator;
        generator.GenerateFile(*input, *output);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
