/*
 * Tests the update checker: how it orders version strings, and how it turns a downloaded body into
 * a status and a latest version. It also covers its start-and-idle behaviour and how destruction
 * cancels a pending request. Network cases run against a loopback HTTP server whose routes can
 * delay, stall or redirect, and which counts the requests each path receives. Body-parsing limits
 * are exercised without a network through the static `resultFromBody`. A polling helper waits for
 * the checker's background thread to finish before the result is read.
 */
#include "loopback_http_server.h"
#include "quelvane_processor.h"
#include "update_checker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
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

    // Numeric parts compare as numbers, and a missing part equals zero. A release beats its own
    // pre-release. Digit tails of the same suffix head compare as numbers, while other suffixes
    // compare as bytes. A leading "v", an empty string or a part of ten or more digits never
    // compares as newer.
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

using quelvane::testing::LoopbackHttpServer;
using Route = LoopbackHttpServer::Route;

// Polls every 5 ms for up to 15 s. `EXPECT_FALSE` rather than an assert lets the result still be
// returned and checked if the thread overruns.
UpdateChecker::CheckResult waitForCheck (UpdateChecker& checker)
{
    const auto deadline = Clock::now() + 15s;

    while (checker.isThreadRunning() && Clock::now() < deadline)
        std::this_thread::sleep_for (5ms);

    EXPECT_FALSE (checker.isThreadRunning());
    return checker.getResult();
}

// Pads with spaces so that the body is exactly `size` bytes. The prefix for "1.0.3" is 18 bytes,
// so with a size of 20 there is one space and then the closing brace. `size` must exceed the
// prefix length.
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

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo (const AnswerCase& c, std::ostream* os) { *os << c.name; }

class UpdateCheckAnswer : public ::testing::TestWithParam<AnswerCase>
{
};

TEST_P (UpdateCheckAnswer, GivesTheDocumentedStatus)
{
    const auto& c = GetParam();
    // `/good.json` exists only as a redirect target; a request count of zero there proves that
    // redirects are not followed.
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

// 65536 bytes is the largest body accepted and 65537 is refused. The naming lambda turns each case
// name into the test name.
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
std::string nested (int levels, const std::string& inner)
{
    std::string body;
    for (int i = 0; i < levels; ++i)
        body += "[";
    body += inner;
    for (int i = 0; i < levels; ++i)
        body += "]";
    return body;
}

// The body as the checker reads it, without the network: the grammar the framework's JSON reader
// takes, within the depth and number limits the checker's own reader keeps.
TEST (UpdateAnswer, ReadsTheBodyWithinItsLimits)
{
    struct Case
    {
        std::string body;
        int status;
        const char* latest;
    };
    const auto answer = [] (const std::string& rest) { return R"({"latest": "1.0.3")" + rest + "}"; };
    const Case cases[] = {
        { answer (", \"x\": " + nested (31, "1")), UpdateChecker::updateAvailable, "1.0.3" },
        { answer (", \"x\": " + nested (32, "1")), UpdateChecker::checkFailed, "" },
        { nested (100000, ""), UpdateChecker::checkFailed, "" },
        { answer (", \"x\": 123456789012345678"), UpdateChecker::updateAvailable, "1.0.3" },
        { answer (", \"x\": 1234567890123456789"), UpdateChecker::checkFailed, "" },
        { answer (", \"x\": -123456789012345678.123456789012345678e-123456789"), UpdateChecker::updateAvailable, "1.0.3" },
        { answer (", \"x\": 1.5e1234567890"), UpdateChecker::checkFailed, "" },
        { answer (", \"x\": 1e999, \"y\": -1e-999"), UpdateChecker::updateAvailable, "1.0.3" },
        { answer (", \"x\": 1e"), UpdateChecker::checkFailed, "" },
        { answer (", \"x\": 1x"), UpdateChecker::checkFailed, "" },
        { answer (", \"x\": -"), UpdateChecker::checkFailed, "" },
        { answer (", \"x\": [1, 2,], \"y\": {\"a\": null,},"), UpdateChecker::updateAvailable, "1.0.3" },
        { answer (", \"x\": [,]"), UpdateChecker::checkFailed, "" },
        { answer (", \"\": 1"), UpdateChecker::checkFailed, "" },
        { answer (", 'x': 1"), UpdateChecker::checkFailed, "" },
        { answer (", \"x\": tru"), UpdateChecker::checkFailed, "" },
        { answer (", \"x\": [true, false, null, 'single']"), UpdateChecker::updateAvailable, "1.0.3" },
        { answer ("") + " trailing words", UpdateChecker::updateAvailable, "1.0.3" },
        { "\n\t " + answer (""), UpdateChecker::updateAvailable, "1.0.3" },
        { R"({"latest": "1.0.2", "latest": "1.1"})", UpdateChecker::updateAvailable, "1.1" },
        { R"({"latest": 1.5})", UpdateChecker::updateAvailable, "1.5" },
        { R"({"latest": "\u0031.\u0032\/\"\\"})", UpdateChecker::updateAvailable, "1.2/\"\\" },
        { R"({"latest": "2\ud83c\udfb9"})", UpdateChecker::updateAvailable, "2\xf0\x9f\x8e\xb9" },
        { R"({"latest": "2\ud83c"})", UpdateChecker::checkFailed, "" },
        { R"({"latest": "2\udfb9"})", UpdateChecker::checkFailed, "" },
        { R"({"latest": "2\u0000"})", UpdateChecker::checkFailed, "" },
        { R"({"latest": "2\u12"})", UpdateChecker::checkFailed, "" },
        { R"({"latest": "2)", UpdateChecker::checkFailed, "" },
        { R"({"latest": "2\)", UpdateChecker::checkFailed, "" },
    };
    for (const auto& c : cases)
    {
        // Checks the body against installed version 1.0.2, exactly as a downloaded body would be
        // checked.
        const auto result = UpdateChecker::resultFromBody (std::vector<char> (c.body.begin(), c.body.end()), "1.0.2");
        EXPECT_EQ (result.status, c.status) << c.body.substr (0, 200);
        EXPECT_EQ (result.latestVersion, juce::String::fromUTF8 (c.latest)) << c.body.substr (0, 200);
    }
}

//==============================================================================
TEST (UpdateChecker, RunsOneCheckPerStartWhileIdle)
{
    // The 300 ms delay keeps the first check running while the second start arrives.
    LoopbackHttpServer server ({ { "/latest.json", Route (200, goodAnswer).after (300ms) } });
    ASSERT_TRUE (server.isListening());
    UpdateChecker checker (server.url ("/latest.json"));
    EXPECT_EQ (checker.getResult().status, UpdateChecker::neverChecked);

    checker.startCheck ("1.0.2");
    // While a check is running, a further start sends no new request but does replace the
    // installed version to compare against.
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
    // Default construction uses the shipped endpoint and does not start the thread.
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
    // The 8192-byte body gives the mid-body stall room to hold back part of the answer.
    LoopbackHttpServer server ({ { "/slow.json", Route (200, bodyOfSize (8192, "1.0.3")).stalling (stall) } });
    ASSERT_TRUE (server.isListening());

    auto owner = make (server.url ("/slow.json"));
    checkerOf (*owner).startCheck ("1.0.2");
    // Waits until the request reaches the server, so that destruction happens while the request is
    // in flight.
    ASSERT_TRUE (server.waitForRequest ("/slow.json", 5s));
    // Gives the checker's thread time to block inside the request before the owner is destroyed.
    std::this_thread::sleep_for (100ms);
    ASSERT_TRUE (checkerOf (*owner).isThreadRunning());

    const auto start = Clock::now();
    owner.reset();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start);

    // A bound of 2.5 s, so that destruction must not wait out the stall.
    EXPECT_LT (elapsed.count(), 2500) << "destruction waited on the network";
    // The server must see the connection closed, not merely abandoned by the checker.
    EXPECT_TRUE (server.waitForHangUp (2s)) << "the request was not cancelled";
    std::cout << "[ destroyed in " << elapsed.count() << " ms ]" << std::endl;
}

TEST (UpdateChecker, DestructionCancelsAStalledRequest)
{
    // One stall comes before any answer, the other in the middle of the body.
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

    // The processor is given the endpoint and owns a checker. Its destruction must cancel the
    // stalled request in the same way.
    expectPromptDestructionWhileStalled<QuelvaneProcessor> (
        Route::Stall::beforeAnswering,
        [] (const juce::URL& url) { return std::make_unique<QuelvaneProcessor> (url); },
        [] (QuelvaneProcessor& processor) -> UpdateChecker& { return processor.updateChecker(); });
}

} // namespace
