#include "quelvane_processor.h"
#include "update_checker.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

namespace
{

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using quelvane::UpdateChecker;

//==============================================================================
TEST (VersionComparison, FollowsTheReleaseOrder)
{
    struct Case
    {
        const char* latest;
        const char* installed;
        bool newer;
    };

    const Case cases[] = {
        { "1.0.3", "1.0.2", true },
        { "1.0.2", "1.0.2", false },
        { "1.0.2", "1.0.3", false },
        { "1.0.10", "1.0.9", true },
        { "1.0.9", "1.0.10", false },
        { "1.1", "1.0.2", true },
        { "1.0", "1.0.0", false },
        { "1.0.0", "1.0", false },
        { "1.0.2", "1.0.2-beta", true },
        { "1.0.2-beta", "1.0.2", false },
        { "1.0.3-beta", "1.0.2", true },
        { "1.0.2-beta10", "1.0.2-beta9", true },
        { "1.0.2-beta9", "1.0.2-beta10", false },
        { "1.0.2-rc", "1.0.2-beta", true },
        { "1.0.2-beta", "1.0.2-rc", false },
        { "1.0.2-beta2", "1.0.2-alpha10", true }, // different heads: bytes decide
        { "1.0.2-beta", "1.0.2-bet", true }, // a longer suffix after its own prefix
        { "1.0.2-b1234567890", "1.0.2-b2", false }, // a ten-digit tail is compared as bytes
        { "1.0.2.", "1.0.2", false }, // a dot without a digit starts the suffix
        { "v1.1.0", "1.0.2", false },
        { "1.1.0", "v1.0.2", false },
        { "", "1.0.2", false },
        { "1.0.123456789", "1.0.2", true },
        { "1.0.1234567890", "1.0.2", false },
        { "2.0", "1.0.1234567890", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (quelvane::isNewerVersion (c.latest, c.installed), c.newer)
            << '"' << c.latest << "\" against \"" << c.installed << '"';
}

// libcurl honours proxy settings from the environment; these tests must only ever talk to the loopback server.
[[maybe_unused]] const bool proxiesBypassed = [] {
    ::setenv ("no_proxy", "127.0.0.1", 1);
    ::setenv ("NO_PROXY", "127.0.0.1", 1);
    return true;
}();

//==============================================================================
// A one-connection-at-a-time HTTP server on the loopback address only, for as long as a test needs
// it and never longer than its own deadline.
class LoopbackHttpServer
{
public:
    struct Route
    {
        enum class Stall
        {
            no,
            beforeAnswering,
            midBody
        };

        Route (int statusCode, std::string bodyText, std::string headers = {})
            : status (statusCode), body (std::move (bodyText)), extraHeaders (std::move (headers)) {}

        Route& after (std::chrono::milliseconds d)
        {
            delay = d;
            return *this;
        }
        Route& stalling (Stall s)
        {
            stall = s;
            return *this;
        }

        int status;
        std::string body;
        std::string extraHeaders;
        std::chrono::milliseconds delay { 0 };
        Stall stall = Stall::no;
    };

    explicit LoopbackHttpServer (std::map<std::string, Route> routesToServe)
        : routes (std::move (routesToServe))
    {
        listener = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        address.sin_port = 0;

        if (listener < 0
            || ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
            || ::listen (listener, 8) != 0)
            return;

        socklen_t length = sizeof (address);
        ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length);
        port = ntohs (address.sin_port);
        worker = std::thread ([this] { serve(); });
    }

    ~LoopbackHttpServer()
    {
        stopping = true;

        if (worker.joinable())
            worker.join();

        if (listener >= 0)
            ::close (listener);
    }

    bool isListening() const { return port != 0; }

    juce::URL url (const std::string& path) const
    {
        return juce::URL ("http://127.0.0.1:" + juce::String (port) + juce::String (path));
    }

    int requestsFor (const std::string& path) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto found = requestCounts.find (path);
        return found == requestCounts.end() ? 0 : found->second;
    }

    bool waitForRequest (const std::string& path, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, timeout, [&] { return requestCounts.count (path) != 0; });
    }

    // True once a client waiting on a stalled answer has closed its connection.
    bool waitForHangUp (std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, timeout, [&] { return clientHungUp; });
    }

private:
    static constexpr auto lifetime = 30s;

    void serve()
    {
        const auto deadline = Clock::now() + lifetime;

        while (! stopping && Clock::now() < deadline)
        {
            pollfd waiting { listener, POLLIN, 0 };

            if (::poll (&waiting, 1, 20) <= 0)
                continue;

            const auto client = ::accept (listener, nullptr, nullptr);

            if (client < 0)
                continue;

            answer (client, deadline);
            ::close (client);
        }
    }

    void answer (int client, Clock::time_point deadline)
    {
        const auto path = readRequestPath (client, deadline);

        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++requestCounts[path];
        }

        changed.notify_all();

        const auto found = routes.find (path);
        const auto route = found != routes.end() ? found->second : Route { 404, "no such file" };

        if (route.delay.count() > 0)
            std::this_thread::sleep_for (route.delay);

        auto head = "HTTP/1.1 " + std::to_string (route.status) + " Test\r\n"
                    + "Content-Type: application/json\r\n"
                    + "Content-Length: " + std::to_string (route.body.size()) + "\r\n"
                    + "Connection: close\r\n" + route.extraHeaders + "\r\n";

        if (route.stall == Route::Stall::midBody)
            head += route.body.substr (0, route.body.size() / 2);
        else if (route.stall == Route::Stall::no)
            head += route.body;

        if (route.stall != Route::Stall::beforeAnswering)
            sendAll (client, head);

        if (route.stall != Route::Stall::no)
        {
            if (waitForEndOfInput (client, deadline))
            {
                const std::lock_guard<std::mutex> lock (mutex);
                clientHungUp = true;
            }

            changed.notify_all();
            return;
        }

        // Let the client read everything before the socket goes.
        ::shutdown (client, SHUT_WR);
        waitForEndOfInput (client, std::min (deadline, Clock::now() + 2s));
    }

    std::string readRequestPath (int client, Clock::time_point deadline)
    {
        std::string request;
        char buffer[1024];

        while (request.find ("\r\n\r\n") == std::string::npos && request.size() < 16384
               && ! stopping && Clock::now() < deadline)
        {
            pollfd readable { client, POLLIN, 0 };

            if (::poll (&readable, 1, 20) <= 0)
                continue;

            const auto got = ::recv (client, buffer, sizeof (buffer), 0);

            if (got <= 0)
                break;

            request.append (buffer, static_cast<size_t> (got));
        }

        const auto start = request.find (' ');
        const auto end = request.find (' ', start + 1);
        return start == std::string::npos || end == std::string::npos ? std::string()
                                                                      : request.substr (start + 1, end - start - 1);
    }

    bool waitForEndOfInput (int client, Clock::time_point until)
    {
        char buffer[256];

        while (! stopping && Clock::now() < until)
        {
            pollfd readable { client, POLLIN, 0 };

            if (::poll (&readable, 1, 20) <= 0)
                continue;

            if (::recv (client, buffer, sizeof (buffer), 0) <= 0)
                return true;
        }

        return false;
    }

    static void sendAll (int client, const std::string& data)
    {
#ifdef MSG_NOSIGNAL
        constexpr int flags = MSG_NOSIGNAL;
#else
        constexpr int flags = 0;
#endif

        for (size_t sent = 0; sent < data.size();)
        {
            const auto n = ::send (client, data.data() + sent, data.size() - sent, flags);

            if (n <= 0)
                return;

            sent += static_cast<size_t> (n);
        }
    }

    const std::map<std::string, Route> routes;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping { false };
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, int> requestCounts;
    bool clientHungUp = false;
    std::thread worker;
};

using Route = LoopbackHttpServer::Route;

UpdateChecker::CheckResult waitForCheck (UpdateChecker& checker)
{
    const auto deadline = Clock::now() + 15s;

    while (checker.isThreadRunning() && Clock::now() < deadline)
        std::this_thread::sleep_for (5ms);

    EXPECT_FALSE (checker.isThreadRunning());
    return checker.getResult();
}

std::string bodyOfSize (size_t size, const std::string& latest)
{
    auto body = "{\"latest\": \"" + latest + "\"";
    body += std::string (size - body.size() - 1, ' ');
    return body + "}";
}

const std::string goodAnswer = R"({"latest": "1.0.3"})";

//==============================================================================
struct AnswerCase
{
    const char* name;
    Route route;
    int status;
    const char* latest;
};

void PrintTo (const AnswerCase& c, std::ostream* os) { *os << c.name; }

class UpdateCheckAnswer : public ::testing::TestWithParam<AnswerCase>
{
};

TEST_P (UpdateCheckAnswer, GivesTheDocumentedStatus)
{
    const auto& c = GetParam();
    LoopbackHttpServer server ({ { "/latest.json", c.route }, { "/good.json", Route (200, goodAnswer) } });
    ASSERT_TRUE (server.isListening());

    UpdateChecker checker (server.url ("/latest.json"));
    checker.startCheck ("1.0.2");
    const auto result = waitForCheck (checker);

    EXPECT_EQ (result.status, c.status);
    EXPECT_EQ (result.latestVersion, juce::String (c.latest));
    EXPECT_EQ (server.requestsFor ("/latest.json"), 1);
    EXPECT_EQ (server.requestsFor ("/good.json"), 0) << "a redirect was followed";
}

INSTANTIATE_TEST_SUITE_P (
    LoopbackServer, UpdateCheckAnswer,
    ::testing::Values (
        AnswerCase { "Newer", { 200, goodAnswer }, UpdateChecker::updateAvailable, "1.0.3" },
        AnswerCase { "Same", { 200, R"({"latest": "1.0.2"})" }, UpdateChecker::upToDate, "1.0.2" },
        AnswerCase { "NumberConvertedToText", { 200, R"({"latest": 2})" }, UpdateChecker::updateAvailable, "2" },
        AnswerCase { "WrongKey", { 200, R"({"version": "2.0"})" }, UpdateChecker::checkFailed, "" },
        AnswerCase { "EmptyLatest", { 200, R"({"latest": ""})" }, UpdateChecker::checkFailed, "" },
        AnswerCase { "Array", { 200, R"(["1.0.3"])" }, UpdateChecker::checkFailed, "" },
        AnswerCase { "BareString", { 200, R"("1.0.3")" }, UpdateChecker::checkFailed, "" },
        AnswerCase { "EmptyBody", { 200, "" }, UpdateChecker::checkFailed, "" },
        AnswerCase { "InvalidUtf8", { 200, "{\"latest\": \"1.0.3\xff\"}" }, UpdateChecker::checkFailed, "" },
        AnswerCase { "MinusBeforeANonDigit", { 200, R"({"latest": "1.0.3", "x": -]1})" }, UpdateChecker::checkFailed, "" },
        AnswerCase { "NegativeNumbers", { 200, R"({"latest": "1.0.3", "x": [-1, - 2, -1.5e-3]})" }, UpdateChecker::updateAvailable, "1.0.3" },
        AnswerCase { "NulByte", { 200, std::string ("{\"latest\": \"1.0.3\"}\0 [-", 23) }, UpdateChecker::checkFailed, "" },
        AnswerCase { "LargestBody", { 200, bodyOfSize (65536, "1.0.3") }, UpdateChecker::updateAvailable, "1.0.3" },
        AnswerCase { "OversizedBody", { 200, bodyOfSize (65537, "1.0.3") }, UpdateChecker::checkFailed, "" },
        AnswerCase { "Redirect", { 301, goodAnswer, "Location: /good.json\r\n" }, UpdateChecker::checkFailed, "" },
        AnswerCase { "NotFound", { 404, goodAnswer }, UpdateChecker::checkFailed, "" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST (UpdateChecker, RunsOneCheckPerStartWhileIdle)
{
    LoopbackHttpServer server ({ { "/latest.json", Route (200, goodAnswer).after (300ms) } });
    ASSERT_TRUE (server.isListening());
    UpdateChecker checker (server.url ("/latest.json"));
    EXPECT_EQ (checker.getResult().status, UpdateChecker::neverChecked);

    checker.startCheck ("1.0.2");
    checker.startCheck ("1.0.3");
    EXPECT_EQ (checker.getResult().status, UpdateChecker::checking);

    auto result = waitForCheck (checker);
    EXPECT_EQ (result.status, UpdateChecker::updateAvailable) << "the second start replaced the installed version";
    EXPECT_EQ (result.latestVersion, "1.0.3");
    EXPECT_EQ (server.requestsFor ("/latest.json"), 1);

    // Once idle, a new start runs again and first forgets the last answer.
    checker.startCheck ("1.0.3");
    result = checker.getResult();
    EXPECT_EQ (result.status, UpdateChecker::checking);
    EXPECT_EQ (result.latestVersion, "");
    EXPECT_EQ (waitForCheck (checker).status, UpdateChecker::upToDate);
    EXPECT_EQ (server.requestsFor ("/latest.json"), 2);
}

TEST (UpdateChecker, ShipsWithTheHttpsEndpoint)
{
    const UpdateChecker checker;
    EXPECT_TRUE (checker.getEndpoint().toString (false).startsWith ("https://"));
    EXPECT_TRUE (checker.getEndpoint().toString (false).endsWith ("/updates/quelvane/latest.json"));
    EXPECT_EQ (checker.getThreadName(), "Quelvane update check");
    EXPECT_FALSE (checker.isThreadRunning());
}

//==============================================================================
// Destroys whatever owns a checker while the server holds its request, and reports how long it took.
template <typename Owner>
void expectPromptDestructionWhileStalled (Route::Stall stall,
                                          const std::function<std::unique_ptr<Owner> (const juce::URL&)>& make,
                                          const std::function<UpdateChecker&(Owner&)>& checkerOf)
{
    LoopbackHttpServer server ({ { "/slow.json", Route (200, bodyOfSize (8192, "1.0.3")).stalling (stall) } });
    ASSERT_TRUE (server.isListening());

    auto owner = make (server.url ("/slow.json"));
    checkerOf (*owner).startCheck ("1.0.2");
    ASSERT_TRUE (server.waitForRequest ("/slow.json", 5s));
    std::this_thread::sleep_for (100ms);
    ASSERT_TRUE (checkerOf (*owner).isThreadRunning());

    const auto start = Clock::now();
    owner.reset();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start);

    EXPECT_LT (elapsed.count(), 2500) << "destruction waited on the network";
    EXPECT_TRUE (server.waitForHangUp (2s)) << "the request was not cancelled";
    std::cout << "[ destroyed in " << elapsed.count() << " ms ]" << std::endl;
}

TEST (UpdateChecker, DestructionCancelsAStalledRequest)
{
    for (const auto stall : { Route::Stall::beforeAnswering, Route::Stall::midBody })
    {
        SCOPED_TRACE (stall == Route::Stall::midBody ? "stalled mid-body" : "never answered");
        expectPromptDestructionWhileStalled<UpdateChecker> (
            stall,
            [] (const juce::URL& url) { return std::make_unique<UpdateChecker> (url); },
            [] (UpdateChecker& checker) -> UpdateChecker& { return checker; });
    }
}

TEST (UpdateChecker, ProcessorDestructionCancelsAStalledRequest)
{
    using quelvane::QuelvaneProcessor;

    expectPromptDestructionWhileStalled<QuelvaneProcessor> (
        Route::Stall::beforeAnswering,
        [] (const juce::URL& url) {
            auto processor = std::make_unique<QuelvaneProcessor>();
            // The processor's own checker always asks the shipped endpoint; swap in an idle one that
            // asks the local server, so no test ever reaches past the loopback address.
            processor->updateChecker.~UpdateChecker();
            new (&processor->updateChecker) UpdateChecker (url);
            return processor;
        },
        [] (QuelvaneProcessor& processor) -> UpdateChecker& { return processor.updateChecker; });
}

} // namespace
