#pragma once
// Results of the package system's asynchronous operations: success or failure with an error text, and the
// version text of a version request.
#include <string>

namespace platform {

struct OperationResult {
    bool ok = false;
    std::string error;
};

struct VersionResult {
    bool ok = false;
    std::string version;
    std::string error;
};

enum class EOperationStatus { None, Succeed, Failed };

}  // namespace platform
