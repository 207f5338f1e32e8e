// tervane-server: the accounts API under /app and the content server for the published tree, on one port.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "AccountService.h"
#include "ApiServer.h"
#include "DevSmsSender.h"
#include "GuardedHttpServer.h"
#include "LogOnlySmsSender.h"
#include "PostgresAccountStore.h"
#include "ServerOptions.h"
#include "SqliteAccountStore.h"
#include "StaticFiles.h"
#include "SystemClock.h"

namespace fs = std::filesystem;

// Exits with 2 on a usage error, 1 when the store, the port or the listening fails, and 0 after a
// normal stop. The store, senders and clock are declared before the service and server built on
// them, so they are destroyed after them.
int main(int argc, char** argv) {
    ServerOptions defaults;
    defaults.content = TERVANE_DEFAULT_CONTENT_DIR;
    defaults.database = TERVANE_DEFAULT_DATABASE;
    std::string error;
    auto options = ServerOptions::Parse(std::vector<std::string>(argv + 1, argv + argc), defaults, error);
    if (!options) {
        std::cerr << "tervane-server: " << error << "\n" << ServerOptions::Usage();
        return 2;
    }

    std::unique_ptr<AccountStore> store;
    const bool postgres = PostgresAccountStore::IsUrl(options->database.string());
    try {
        if (postgres)
            store = std::make_unique<PostgresAccountStore>(options->database.string());
        else
            store = std::make_unique<SqliteAccountStore>(options->database);
    } catch (const std::exception& e) {
        std::cerr << "tervane-server: " << e.what() << "\n";
        return 1;
    }
    DevSmsSender devSms(std::cerr);
    LogOnlySmsSender logOnlySms(std::cerr);
    // Both senders exist in either mode and the option picks one. The cast gives the two branches
    // of the conditional a common type.
    SmsSender& sms = options->dev ? static_cast<SmsSender&>(devSms) : logOnlySms;
    SystemClock clock;
    AccountService::AbuseLimits abuse;
    abuse.sendsPerDay = options->smsDailyCap;
    // The session lifetime is passed in seconds: the default 30 days become 2592000.
    AccountService service(*store, sms, clock, std::int64_t{options->tokenDays} * 24 * 60 * 60, abuse);
    fs::path attachments = options->attachments;
    // With "data/app.db" the folder is "data/feedback-attachments". A bare "app.db" has an empty
    // parent path, which leads to the working folder, as do PostgreSQL and an in-memory database.
    if (attachments.empty())
        attachments = !postgres && options->database != ":memory:"
                          ? options->database.parent_path() / "feedback-attachments"
                          : fs::path("feedback-attachments");
    service.SetAttachmentFolder(attachments);
    ApiServer api(service, options->dev ? &devSms : nullptr, options->trustedProxy);
    StaticFiles files(options->content);

    GuardedHttpServer::Limits limits;
    limits.maxBody = ApiServer::kMaxBodyBytes;
    GuardedHttpServer server(limits);
    // Paths only: query strings may carry user text.
    server.SetRequestLog([](const httplib::Request& req, const httplib::Response& res) {
        std::fprintf(stderr, "%s %s %s %d\n", req.remote_addr.c_str(), req.method.c_str(), req.path.c_str(),
                     res.status);
    });
    api.Mount(server);
    files.Mount(server);
    // Done before the port is bound, so no request can arrive ahead of it.
    service.PrepareDummyHash();
    std::string listen = options->host + ":" + std::to_string(options->port);
    // Binding is separate from listening so that a port that cannot be had ends the start with a
    // reason, before the line below announces the address.
    if (!server.Bind(options->host, options->port, error)) {
        std::cerr << "tervane-server: " << error << "\n";
        return 1;
    }
    // A PostgreSQL URL can carry a password, so it is printed only through Redacted.
    std::cerr << "tervane-server: API at http://" << listen << "/app, content " << options->content.string()
              << ", database "
              << (postgres ? PostgresAccountStore::Redacted(options->database.string())
                           : options->database.string())
              << (options->dev ? ", development SMS outbox at /dev/sms" : "") << "\n";
    // Old codes, sessions, limit windows and failures go once a minute, on a thread of their own.
    std::mutex purgeMutex;
    std::condition_variable purgeWake;
    bool stopping = false;
    // wait_for returns the predicate's value: false after a minute without a stop, which runs a
    // purge, and true once stopping is set, which ends the loop. The mutex is released only while
    // waiting, so a stop waits for a running purge. Exceptions are caught because one leaving the
    // thread would end the process; the next round simply tries again.
    std::thread purger([&] {
        std::unique_lock lock(purgeMutex);
        while (!purgeWake.wait_for(lock, std::chrono::minutes(1), [&] { return stopping; })) {
            try {
                service.Purge();
            } catch (const std::exception& e) {
                std::cerr << "tervane-server: purge failed: " << e.what() << "\n";
            }
        }
    });
    // Blocks here, serving requests, until the server stops.
    bool ok = server.listen_after_bind();
    {
        // The flag is set under the mutex so that the purger cannot test it, miss the notification
        // and then sleep on for up to a minute.
        std::lock_guard lock(purgeMutex);
        stopping = true;
    }
    purgeWake.notify_all();
    // The thread uses locals of main by reference, and destroying a std::thread that is still
    // joinable terminates the process.
    purger.join();
    return ok ? 0 : 1;
}
