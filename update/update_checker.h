#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace quelvane
{

// Whether `latest` names a later release than `installed`: dotted numbers first, then the suffix
// ("1.0.2" beats "1.0.2-beta", "-beta10" beats "-beta9", otherwise bytes decide). A version without
// a leading number, or with a number of more than nine digits, is never newer.
bool isNewerVersion (const juce::String& latest, const juce::String& installed);

// Asks the update endpoint, on request, for the latest release and leaves a status for the editor.
class UpdateChecker final : public juce::Thread
{
public:
    enum Status : int
    {
        neverChecked = 0,
        checking = 1,
        upToDate = 2,
        updateAvailable = 3,
        checkFailed = 4
    };

    struct CheckResult
    {
        int status = neverChecked;
        juce::String latestVersion;
    };

    static constexpr int connectionTimeoutMs = 6000;
    static constexpr int stopTimeoutMs = 10000;
    static constexpr int chunkBytes = 4096;
    static constexpr int maxBodyBytes = 65536;

    // Asks the endpoint fixed by the build.
    UpdateChecker();
    explicit UpdateChecker (const juce::URL& endpointToAsk);
    ~UpdateChecker() override;

    // Message thread. Does nothing while a check is running.
    void startCheck (const juce::String& installedVersionToCompare);

    CheckResult getResult() const;

    // Cancels the request in flight and waits for the thread; the processor calls this before
    // stopping its engine, and the destructor calls it again harmlessly.
    void cancelAndWait();

    const juce::URL& getEndpoint() const noexcept { return endpoint; }

    // What a whole response body says against the installed version: upToDate or updateAvailable
    // with the version it names, or checkFailed when it names none.
    static CheckResult resultFromBody (const std::vector<char>& body, const juce::String& installed);

private:
    void run() override;
    std::optional<CheckResult> askEndpoint (juce::WebInputStream& request, const juce::String& installed);
    void setResult (const CheckResult& result);

    const juce::URL endpoint;

    juce::CriticalSection requestLock;
    juce::WebInputStream* requestInFlight = nullptr;

    juce::CriticalSection resultLock;
    juce::String installedVersion;
    CheckResult result;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};

} // namespace quelvane
