#include "update_checker.h"
#include "strict_utf8.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#ifndef QUELVANE_UPDATE_URL
#error "QUELVANE_UPDATE_URL must be set by the build"
#endif

namespace quelvane
{

namespace
{

    constexpr size_t maxRunDigits = 9;

    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    struct SplitVersion
    {
        std::vector<long> numbers;
        std::string suffix;
    };

    SplitVersion splitVersion (const std::string& text)
    {
        SplitVersion split;
        size_t pos = 0;

        for (;;)
        {
            const auto runStart = pos;

            while (pos < text.size() && isDigit (text[pos]))
                ++pos;

            if (pos == runStart)
            {
                split.suffix = text.substr (pos);
                return split;
            }

            if (pos - runStart > maxRunDigits)
                return {};

            split.numbers.push_back (std::stol (text.substr (runStart, pos - runStart)));

            if (pos == text.size())
                return split;

            if (text[pos] == '.' && pos + 1 < text.size() && isDigit (text[pos + 1]))
            {
                ++pos;
                continue;
            }

            split.suffix = text.substr (pos);
            return split;
        }
    }

    // Byte order, with a longer text after its own prefix.
    bool isGreaterAsBytes (const std::string& a, const std::string& b)
    {
        const auto common = std::min (a.size(), b.size());

        for (size_t i = 0; i < common; ++i)
        {
            const auto x = static_cast<unsigned char> (a[i]);
            const auto y = static_cast<unsigned char> (b[i]);

            if (x != y)
                return x > y;
        }

        return a.size() > b.size();
    }

    size_t trailingDigitsStart (const std::string& text)
    {
        auto start = text.size();

        while (start > 0 && isDigit (text[start - 1]))
            --start;

        return start;
    }

    bool isNewerSuffix (const std::string& latest, const std::string& installed)
    {
        if (latest.empty() || installed.empty())
            return latest.empty() && ! installed.empty();

        const auto latestDigits = trailingDigitsStart (latest);
        const auto installedDigits = trailingDigitsStart (installed);
        const auto latestRun = latest.size() - latestDigits;
        const auto installedRun = installed.size() - installedDigits;

        if (latest.compare (0, latestDigits, installed, 0, installedDigits) == 0
            && latestRun >= 1 && latestRun <= maxRunDigits
            && installedRun >= 1 && installedRun <= maxRunDigits)
            return std::stol (latest.substr (latestDigits)) > std::stol (installed.substr (installedDigits));

        return isGreaterAsBytes (latest, installed);
    }

    constexpr int maxJsonDepth = 32;
    constexpr int maxNumberDigits = 18;
    constexpr int maxExponentDigits = 9;

    // The framework's JSON reader recurses once per nesting level (deep bodies exhaust the stack) and
    // overflows its integers on longer digit runs (undefined behaviour). A real answer is one flat
    // object with short numbers, so anything else is refused before it is parsed.
    bool jsonShapeIsReasonable (const juce::String& text)
    {
        int depth = 0;
        int digits = 0;
        bool inExponent = false;
        juce::juce_wchar quote = 0;
        bool escaped = false;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            // Digits count inside strings too: the reader takes "-" followed by a string as a number.
            if (c >= '0' && c <= '9')
            {
                if (++digits > (inExponent ? maxExponentDigits : maxNumberDigits))
                    return false;

                continue;
            }

            const bool exponentSign = inExponent && digits == 0 && (c == '+' || c == '-');

            // After a "-" the reader takes the next character, whatever it is, for a number's first digit:
            // anything else starts the number far from zero, and fewer digits then overflow it.
            if (c == '-' && quote == 0 && ! exponentSign)
            {
                auto next = p + 1;
                while (juce::CharacterFunctions::isWhitespace (*next))
                    ++next;
                if (! (*next >= '0' && *next <= '9'))
                    return false;
            }

            inExponent = c == 'e' || c == 'E' || exponentSign;
            digits = 0;

            if (quote != 0)
            {
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == quote)
                    quote = 0;

                continue;
            }

            if (c == '"' || c == '\'')
                quote = c;
            else if ((c == '{' || c == '[') && ++depth > maxJsonDepth)
                return false;
            else if (c == '}' || c == ']')
                --depth;
        }

        return true;
    }

    // The "latest" member of a JSON object as text; empty when the body is anything else.
    juce::String latestVersionIn (const std::vector<char>& body)
    {
        // A JSON text holds no NUL. The checks below stop at one, while the framework's reader can step
        // over it into whatever follows.
        if (std::find (body.begin(), body.end(), '\0') != body.end())
            return {};

        if (! vexo_ui::isWellFormedUtf8 (body.data(), body.size()))
            return {};

        const auto text = juce::String::fromUTF8 (body.data(), static_cast<int> (body.size()));

        // Only a document can carry the answer, whatever the framework's parser would accept on its own.
        const auto first = text.trimStart();

        if (! (first.startsWithChar ('{') || first.startsWithChar ('[')))
            return {};

        if (! jsonShapeIsReasonable (text))
            return {};

        juce::var parsed;

        if (juce::JSON::parse (text, parsed).failed())
            return {};

        if (auto* object = parsed.getDynamicObject())
            if (object->hasProperty ("latest"))
                return object->getProperty ("latest").toString();

        return {};
    }

} // namespace

bool isNewerVersion (const juce::String& latest, const juce::String& installed)
{
    const auto a = splitVersion (latest.toStdString());
    const auto b = splitVersion (installed.toStdString());

    if (a.numbers.empty() || b.numbers.empty())
        return false;

    const auto count = std::max (a.numbers.size(), b.numbers.size());

    for (size_t i = 0; i < count; ++i)
    {
        const auto x = i < a.numbers.size() ? a.numbers[i] : 0L;
        const auto y = i < b.numbers.size() ? b.numbers[i] : 0L;

        if (x != y)
            return x > y;
    }

    return isNewerSuffix (a.suffix, b.suffix);
}

//==============================================================================
UpdateChecker::UpdateChecker()
    : UpdateChecker (juce::URL (QUELVANE_UPDATE_URL))
{
}

UpdateChecker::UpdateChecker (const juce::URL& endpointToAsk)
    : juce::Thread ("Quelvane update check"),
      endpoint (endpointToAsk)
{
}

UpdateChecker::~UpdateChecker()
{
    cancelAndWait();
}

void UpdateChecker::startCheck (const juce::String& installedVersionToCompare)
{
    if (isThreadRunning())
        return;

    {
        const juce::ScopedLock sl (resultLock);
        installedVersion = installedVersionToCompare;
        result = { checking, {} };
    }

    // Without a thread nothing would ever leave "checking".
    if (! startThread (juce::Thread::Priority::normal))
        setResult ({ checkFailed, {} });
}

UpdateChecker::CheckResult UpdateChecker::getResult() const
{
    const juce::ScopedLock sl (resultLock);
    return result;
}

void UpdateChecker::setResult (const CheckResult& newResult)
{
    const juce::ScopedLock sl (resultLock);
    result = newResult;
}

void UpdateChecker::cancelAndWait()
{
    signalThreadShouldExit();

    {
        const juce::ScopedLock sl (requestLock);

        if (requestInFlight != nullptr)
            requestInFlight->cancel();
    }

    stopThread (stopTimeoutMs);
}

void UpdateChecker::run()
{
    juce::WebInputStream request (endpoint, false);
    request.withConnectionTimeout (connectionTimeoutMs)
        .withNumRedirectsToFollow (0);

    {
        // Either the destructor sees this request and cancels it, or it is never started.
        const juce::ScopedLock sl (requestLock);

        if (threadShouldExit())
            return;

        requestInFlight = &request;
    }

    juce::String installed;

    {
        const juce::ScopedLock sl (resultLock);
        installed = installedVersion;
    }

    const auto outcome = askEndpoint (request, installed);

    // A cancelled request looks like a failed one; a closing plug-in leaves the result alone.
    if (outcome.has_value() && ! threadShouldExit())
        setResult (*outcome);

    const juce::ScopedLock sl (requestLock);
    requestInFlight = nullptr;
}

std::optional<UpdateChecker::CheckResult> UpdateChecker::askEndpoint (juce::WebInputStream& request,
                                                                      const juce::String& installed)
{
    const CheckResult failed { checkFailed, {} };

    if (! request.connect (nullptr))
        return failed;

    const auto httpStatus = request.getStatusCode();

    if (httpStatus < 200 || httpStatus > 299)
        return failed;

    std::vector<char> body;
    body.reserve (256);
    std::array<char, chunkBytes> chunk;

    for (;;)
    {
        if (threadShouldExit())
            return std::nullopt;

        if (request.isExhausted())
            break;

        const auto bytesRead = request.read (chunk.data(), static_cast<int> (chunk.size()));

        if (bytesRead <= 0)
            break;

        if (body.size() + static_cast<size_t> (bytesRead) > static_cast<size_t> (maxBodyBytes))
            return failed;

        body.insert (body.end(), chunk.data(), chunk.data() + bytesRead);
    }

    return resultFromBody (body, installed);
}

UpdateChecker::CheckResult UpdateChecker::resultFromBody (const std::vector<char>& body, const juce::String& installed)
{
    const auto latest = latestVersionIn (body);

    if (latest.isEmpty())
        return { checkFailed, {} };

    return { isNewerVersion (latest, installed) ? updateAvailable : upToDate, latest };
}

} // namespace quelvane
