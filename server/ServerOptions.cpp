/*
 * Turns the command line into a ServerOptions, or into an error text for the user. Parse starts
 * from a copy of the defaults, overwrites fields as it walks the arguments once, and checks the
 * listen address and the database after the walk, since either may be absent. The first problem
 * ends the parsing, and the partly filled copy is dropped.
 */
#include "ServerOptions.h"

#include <charconv>

namespace {

// Accepts only text that is a decimal integer from end to end. "12a" stops early and fails the end
// test; "", " 5" and "+5" fail in from_chars, as does a number too large for an int.
bool ParseInt(const std::string& text, int& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

const char* ServerOptions::Usage() {
    return "usage: tervane-server --listen HOST:PORT [--content DIR] [--db FILE|postgresql://...] "
           "[--attachments DIR] [--dev] [--token-days N]\n"
           "                     [--sms-daily-cap N] [--trusted-proxy ADDRESS]\n";
}

// An option given twice keeps its last value. `error` is written only on failure.
std::optional<ServerOptions> ServerOptions::Parse(const std::vector<std::string>& args,
                                                  const ServerOptions& defaults, std::string& error) {
    ServerOptions options = defaults;
    std::string listen;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--dev") {
            options.dev = true;
            continue;
        }
        if (arg != "--listen" && arg != "--content" && arg != "--db" && arg != "--attachments" &&
            arg != "--token-days" && arg != "--sms-daily-cap" && arg != "--trusted-proxy") {
            error = "unknown argument ";
            error.append(arg);
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = arg;
            error.append(" needs a value");
            return std::nullopt;
        }
        // Moves the index past the value, so the loop does not read it as an option of its own.
        const std::string& value = args[++i];
        if (arg == "--listen") {
            listen = value;
        } else if (arg == "--content") {
            options.content = value;
        } else if (arg == "--db") {
            options.database = value;
        } else if (arg == "--attachments") {
            options.attachments = value;
        } else if (arg == "--trusted-proxy") {
            options.trustedProxy = value;
        } else if (arg == "--sms-daily-cap") {
            if (!ParseInt(value, options.smsDailyCap) || options.smsDailyCap < 0) {
                error = "--sms-daily-cap needs a whole number of texts, 0 or more";
                return std::nullopt;
            }
        } else if (!ParseInt(value, options.tokenDays) || options.tokenDays < 1 || options.tokenDays > 3650) {
            error = "--token-days needs a whole number of days from 1 to 3650";
            return std::nullopt;
        }
    }
    size_t colon = listen.rfind(':');
    if (colon == std::string::npos || colon == 0 || !ParseInt(listen.substr(colon + 1), options.port) ||
        options.port < 0 || options.port > 65535) {
        error = "--listen needs HOST:PORT, such as 127.0.0.1:8080";
        return std::nullopt;
    }
    options.host = listen.substr(0, colon);
    // Reached when neither the defaults nor --db names a database, or when --db was given an empty
    // value.
    if (options.database.empty()) {
        error = "--db needs a file";
        return std::nullopt;
    }
    return options;
}
