#pragma once
// Builds a zip archive in memory that depends only on its entries: sorted by name, deflated, with one fixed
// time stamp, so the same files always give the same bytes (and the same content hash).
#include <map>
#include <optional>
#include <string>

class DeterministicZip {
  public:
    // Entry name to content; std::map keeps them sorted. Null, with a message in `error`, on failure.
    static std::optional<std::string> Build(const std::map<std::string, std::string>& entries,
                                            std::string* error);
};
