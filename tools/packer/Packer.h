#pragma once
// Turns the content folder (one sub-folder per package) into the published package tree of one app version,
// and lists the archives that ship inside the app. Publishing only ever adds files: a package gets a new
// version only when its archive set changed, so running it again on the same content changes nothing.
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

class Packer {
  public:
    struct Options {
        std::filesystem::path content;
        std::filesystem::path publish;
        std::filesystem::path builtin;
        std::string appVersion;
        uint8_t key = 0x5A;
        std::vector<std::string> builtinPackages;
    };

    explicit Packer(Options options) : _options(std::move(options)) {}

    // Writes what changed and reports one line per package to `log`; false, with `error`, on bad input or a
    // failed write. Nothing of a package is published before its archives are all in place.
    bool Run(std::ostream& log, std::string* error);

  private:
    Options _options;
};
