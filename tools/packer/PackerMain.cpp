// tervane-pack: packs the content packages into the published package tree and the built-in file list.
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "Packer.h"

namespace {

void Usage() {
    std::cerr
        << "usage: tervane-pack --content DIR --publish DIR --builtin DIR --app-version X.Y.Z [--key 0x5A]\n"
           "                    [--builtin-packages A,B]\n";
}

}  // namespace

// Reads the options in pairs, then hands them to Packer. Exit status 2 means a bad command line, 1
// a failed run and 0 success. A repeated option replaces the earlier value, except
// --builtin-packages, which adds to the list.
int main(int argc, char** argv) {
    Packer::Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Every option takes a value, so a last argument without one is refused before its name is
        // looked at.
        if (i + 1 >= argc) {
            std::cerr << "tervane-pack: " << arg << " needs a value\n";
            Usage();
            return 2;
        }
        std::string value = argv[++i];
        if (arg == "--content") {
            options.content = value;
        } else if (arg == "--publish") {
            options.publish = value;
        } else if (arg == "--builtin") {
            options.builtin = value;
        } else if (arg == "--app-version") {
            options.appVersion = value;
        } else if (arg == "--key") {
            char* end = nullptr;
            // Base 0 accepts 0x5A and 90 alike, and reads a leading 0 as octal.
            unsigned long key = std::strtoul(value.c_str(), &end, 0);
            // Empty text needs its own test, because strtoul stops at its end just as after a full
            // number.
            if (value.empty() || *end != '\0' || key > 0xff) {
                std::cerr << "tervane-pack: --key must be one byte, such as 0x5A\n";
                return 2;
            }
            options.key = static_cast<uint8_t>(key);
        } else if (arg == "--builtin-packages") {
            std::stringstream list(value);
            // Empty parts are dropped: "A,,B" gives A and B.
            for (std::string name; std::getline(list, name, ',');)
                if (!name.empty()) options.builtinPackages.push_back(name);
        } else {
            std::cerr << "tervane-pack: unknown option " << arg << "\n";
            Usage();
            return 2;
        }
    }
    // --key and --builtin-packages may be left out.
    if (options.content.empty() || options.publish.empty() || options.builtin.empty() ||
        options.appVersion.empty()) {
        Usage();
        return 2;
    }
    std::string error;
    if (!Packer(options).Run(std::cout, &error)) {
        std::cerr << "tervane-pack: " << error << "\n";
        return 1;
    }
    return 0;
}
