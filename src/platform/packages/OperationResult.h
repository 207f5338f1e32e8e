#pragma once
// Results of the package system's asynchronous operations: success or failure with an error text and the
// kind of fault, and the version text of a version request.
#include <string>

#include "platform/web/HttpFetcher.h"

namespace platform {

// What ended an operation, told apart for the person in front of the screen; the error text holds the
// technical detail.
enum class FailureKind {
    None,        // not classified (a fault of the app's own set-up)
    Connection,  // no connection, a time-out, an answer that broke off
    Server,      // the server answered, but not with what a published package looks like
    Damaged,     // a file arrived but is not what its manifest says, or cannot be opened
    NoSpace,     // the device cannot store what the package needs
};

struct OperationResult {
    bool ok = false;
    std::string error;
    FailureKind kind = FailureKind::None;
};

struct VersionResult {
    bool ok = false;
    std::string version;
    std::string error;
    FailureKind kind = FailureKind::None;
};

enum class EOperationStatus { None, Succeed, Failed };

inline FailureKind FailureKindOf(HttpFailure failure) {
    switch (failure) {
        case HttpFailure::Connection:
            return FailureKind::Connection;
        case HttpFailure::Status:
            return FailureKind::Server;
        case HttpFailure::Aborted:
        case HttpFailure::Content:
            return FailureKind::Damaged;
        case HttpFailure::None:
            break;
    }
    return FailureKind::None;
}

}  // namespace platform
