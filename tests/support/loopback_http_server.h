#pragma once

#include <juce_core/juce_core.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace quelvane::testing
{

// libcurl honours proxy settings from the environment; tests must only ever talk to the loopback server.
[[maybe_unused]] inline const bool loopbackBypassesProxies = [] {
    ::setenv ("no_proxy", "127.0.0.1", 1);
    ::setenv ("NO_PROXY", "127.0.0.1", 1);
    return true;
}();

// A one-connection-at-a-time HTTP server on the loopback address only, for as long as a test needs
// it and never longer than its own deadline.
class LoopbackHttpServer
{
public:
    using Clock = std::chrono::steady_clock;

    struct Route
    {
        // beforeAnswering sends nothing and midBody sends the head and half the body; both then
        // hold until the client closes. untilReleased waits for release() and then sends the whole
        // answer.
        enum class Stall
        {
            no,
            beforeAnswering,
            midBody,
            untilReleased // then the whole answer
        };

        Route (int statusCode, std::string bodyText, std::string headers = {})
            : status (statusCode), body (std::move (bodyText)), extraHeaders (std::move (headers)) {}

        // The delay is slept before any stall or answer.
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

    // Port 0 lets the system choose a free port. If socket, bind or listen fails, the constructor
    // returns with port 0 and no worker.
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

        // Reads back the port the system chose.
        socklen_t length = sizeof (address);
        ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length);
        port = ntohs (address.sin_port);
        // The worker starts last, after port is set.
        worker = std::thread ([this] { serve(); });
    }

    ~LoopbackHttpServer()
    {
        {
            // Under the lock, so a held answer cannot miss it.
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        changed.notify_all();

        // There is no worker to join when the constructor failed.
        if (worker.joinable())
            worker.join();

        // The listener closes only after the join, so the worker never polls a closed descriptor.
        if (listener >= 0)
            ::close (listener);
    }

    bool isListening() const { return port != 0; }

    juce::URL url (const std::string& path) const
    {
        // The path is appended as given, so it should start with "/".
        return juce::URL ("http://127.0.0.1:" + juce::String (port) + juce::String (path));
    }

    int requestsFor (const std::string& path) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Keys are the request target exactly as sent, query string included; a request that could
        // not be parsed is counted under "".
        const auto found = requestCounts.find (path);
        return found == requestCounts.end() ? 0 : found->second;
    }

    bool waitForRequest (const std::string& path, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock (mutex);
        // The predicate is checked before waiting, so a request that came earlier returns true at
        // once.
        return changed.wait_for (lock, timeout, [&] { return requestCounts.count (path) != 0; });
    }

    // True once a client waiting on a stalled answer has closed its connection.
    bool waitForHangUp (std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock (mutex);
        // clientHungUp is never reset, so after the first hang-up this returns true immediately.
        return changed.wait_for (lock, timeout, [&] { return clientHungUp; });
    }

    // Lets every answer held with Stall::untilReleased go, now and from now on.
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            // released is never reset, so later untilReleased answers go out without waiting.
            released = true;
        }
        changed.notify_all();
    }

private:
    static constexpr auto lifetime = std::chrono::seconds (30);

    void serve()
    {
        // Past this deadline no new connection is accepted, and held answers give up.
        const auto deadline = Clock::now() + lifetime;

        while (! stopping && Clock::now() < deadline)
        {
            pollfd waiting { listener, POLLIN, 0 };

            // The 20 ms poll bounds how long a stop request goes unnoticed.
            if (::poll (&waiting, 1, 20) <= 0)
                continue;

            const auto client = ::accept (listener, nullptr, nullptr);

            if (client < 0)
                continue;

            // Connections are served in turn, so a held answer blocks every later client.
            answer (client, deadline);
            ::close (client);
        }
    }

    void answer (int client, Clock::time_point deadline)
    {
        const auto path = readRequestPath (client, deadline);

        {
            const std::lock_guard<std::mutex> lock (mutex);
            // The count is raised before any delay or stall, so waitForRequest returns while the
            // answer is still held.
            ++requestCounts[path];
        }

        changed.notify_all();

        const auto found = routes.find (path);
        // An unknown path gets 404 with "no such file".
        const auto route = found != routes.end() ? found->second : Route { 404, "no such file" };

        if (route.delay.count() > 0)
            std::this_thread::sleep_for (route.delay);

        if (route.stall == Route::Stall::untilReleased)
        {
            std::unique_lock<std::mutex> lock (mutex);

            // Nothing is sent when the deadline passes or the server stops before release.
            if (! changed.wait_until (lock, deadline, [this] { return released || stopping; }) || stopping)
                return;
        }

        // Content-Length always gives the full body size. Example: with a 10-byte body and
        // midBody, the header says 10 but only 5 bytes are sent.
        auto head = "HTTP/1.1 " + std::to_string (route.status) + " Test\r\n"
                    + "Content-Type: application/json\r\n"
                    + "Content-Length: " + std::to_string (route.body.size()) + "\r\n"
                    + "Connection: close\r\n" + route.extraHeaders + "\r\n";

        const bool stalls = route.stall == Route::Stall::beforeAnswering || route.stall == Route::Stall::midBody;

        if (route.stall == Route::Stall::midBody)
            head += route.body.substr (0, route.body.size() / 2);
        else if (! stalls)
            head += route.body;

        if (route.stall != Route::Stall::beforeAnswering)
            sendAll (client, head);

        if (stalls)
        {
            // Sets clientHungUp only when the client closed its side; a deadline or stop leaves it
            // false.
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
        // Drains what the client still sends, for at most 2 seconds or until the deadline.
        waitForEndOfInput (client, std::min (deadline, Clock::now() + std::chrono::seconds (2)));
    }

    std::string readRequestPath (int client, Clock::time_point deadline)
    {
        std::string request;
        char buffer[1024];

        // Reads until the blank line that ends the headers, 16384 bytes, a stop or the deadline.
        while (request.find ("\r\n\r\n") == std::string::npos && request.size() < 16384
               && ! stopping && Clock::now() < deadline)
        {
            pollfd readable { client, POLLIN, 0 };

            if (::poll (&readable, 1, 20) <= 0)
                continue;

            const auto got = ::recv (client, buffer, sizeof (buffer), 0);

            // A closed connection or a receive error ends the read with what has arrived.
            if (got <= 0)
                break;

            request.append (buffer, static_cast<size_t> (got));
        }

        // Example: "GET /a?b HTTP/1.1" gives start 3 and end 8, so the path is "/a?b".
        const auto start = request.find (' ');
        const auto end = request.find (' ', start + 1);
        return start == std::string::npos || end == std::string::npos ? std::string()
                                                                      : request.substr (start + 1, end - start - 1);
    }

    // True only when recv reports end of input or an error; any data received is discarded.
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
        // MSG_NOSIGNAL keeps a send to a closed client from raising SIGPIPE; the failure just ends
        // the send.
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

    // Const and read by the worker without the lock.
    const std::map<std::string, Route> routes;
    int listener = -1;
    int port = 0;
    // Atomic because the worker polls it outside the lock.
    std::atomic<bool> stopping { false };
    mutable std::mutex mutex;
    std::condition_variable changed;
    // requestCounts, clientHungUp and released are guarded by mutex.
    std::map<std::string, int> requestCounts;
    bool clientHungUp = false;
    bool released = false;
    std::thread worker;
};

} // namespace quelvane::testing
