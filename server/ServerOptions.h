#pragma once
// The command line of tervane-server:
//   --listen HOST:PORT [--content DIR] [--db FILE|postgresql://...] [--attachments DIR] [--dev]
//   [--token-days N] [--sms-daily-cap N] [--trusted-proxy ADDRESS]
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct ServerOptions {
    std::string host;
    int port = 0;
    std::filesystem::path content;
    std::filesystem::path database;
    // Feedback attachments; empty: "feedback-attachments" beside a database file, or in the working folder.
    std::filesystem::path attachments;
    bool dev = false;
    int tokenDays = 30;
    int smsDailyCap = 10000;   // code sends of all numbers in one day
    std::string trustedProxy;  // a front whose X-Real-IP names the client

    // `defaults` gives the content folder and database when the arguments do not; null with the reason in
    // `error` on a usage error.
    static std::optional<ServerOptions> Parse(const std::vector<std::string>& args,
                                              const ServerOptions& defaults, std::string& error);
    static const char* Usage();
};
