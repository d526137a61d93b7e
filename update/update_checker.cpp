/*
 * Checks on a background thread whether the update endpoint names a newer release than the
 * installed one. startCheck stores the installed version, marks the result checking, and starts
 * the thread. run opens a stream that follows no redirects and registers it under requestLock so
 * cancelAndWait can cancel it; askEndpoint then reads the body in chunks up to a byte limit.
 * resultFromBody takes the "latest" member through a depth-limited, non-recursive JSON reader, and
 * isNewerVersion compares dotted numbers and then suffixes. The result is shared with the message
 * thread under resultLock, and once the thread is asked to exit, run sets no result.
 */
#include "update_checker.h"
#include "strict_utf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string>
#include <vector>

#ifndef QUELVANE_UPDATE_URL
#error "QUELVANE_UPDATE_URL must be set by the build"
#endif

namespace quelvane
{

namespace
{

    // Nine decimal digits stay below 2^31, so std::stol on such a run fits any long and never
    // throws out_of_range.
    constexpr size_t maxRunDigits = 9;

    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    // numbers holds the leading dotted run of numbers; suffix holds everything after it, unparsed.
    struct SplitVersion
    {
        std::vector<long> numbers;
        std::string suffix;
    };

    // Example: "1.0.2-beta" gives numbers {1, 0, 2} and suffix "-beta"; "1.2." gives {1, 2} and
    // suffix ".", since a dot must be followed by a digit to continue.
    SplitVersion splitVersion (const std::string& text)
    {
        SplitVersion split;
        size_t pos = 0;

        for (;;)
        {
            const auto runStart = pos;

            while (pos < text.size() && isDigit (text[pos]))
                ++pos;

            // Only the first pass can find no digits, because later passes start after a dot
            // already checked to precede a digit; the result is then no numbers and the whole text
            // as suffix.
            if (pos == runStart)
            {
                split.suffix = text.substr (pos);
                return split;
            }

            // An empty split has no numbers, which isNewerVersion treats as no version at all.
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
            // Compared as unsigned, so bytes at or above 0x80 sort after ASCII instead of before
            // it.
            const auto x = static_cast<unsigned char> (a[i]);
            const auto y = static_cast<unsigned char> (b[i]);

            if (x != y)
                return x > y;
        }

        return a.size() > b.size();
    }

    // Index where the text's final run of digits begins, or its size when it ends in a non-digit;
    // "-rc12" gives 3.
    size_t trailingDigitsStart (const std::string& text)
    {
        auto start = text.size();

        while (start > 0 && isDigit (text[start - 1]))
            --start;

        return start;
    }

    // An empty suffix marks a plain release, which beats any suffix: "" against "-beta" is newer,
    // while two empty suffixes are equal, so not newer.
    bool isNewerSuffix (const std::string& latest, const std::string& installed)
    {
        if (latest.empty() || installed.empty())
            return latest.empty() && ! installed.empty();

        const auto latestDigits = trailingDigitsStart (latest);
        const auto installedDigits = trailingDigitsStart (installed);
        const auto latestRun = latest.size() - latestDigits;
        const auto installedRun = installed.size() - installedDigits;

        // With the same text before the trailing digits and both runs 1 to 9 digits long, the runs
        // compare as numbers: "-beta10" (10) beats "-beta9" (9), where bytes would put '1' below
        // '9'.
        if (latest.compare (0, latestDigits, installed, 0, installedDigits) == 0
            && latestRun >= 1 && latestRun <= maxRunDigits
            && installedRun >= 1 && installedRun <= maxRunDigits)
            return std::stol (latest.substr (latestDigits)) > std::stol (installed.substr (installedDigits));

        return isGreaterAsBytes (latest, installed);
    }

    constexpr int maxJsonDepth = 32;
    // Eighteen digits stay below 2^63, so the integer sum in number() cannot overflow a 64-bit
    // value.
    constexpr int maxNumberDigits = 18;
    constexpr int maxExponentDigits = 9;

    // The answer is read here rather than by the framework's JSON reader, which recurses once per
    // nesting level and overflows its integers on long digit runs. The grammar is the one that reader
    // takes (strings in single quotes too, white space after a minus sign, a comma before the closing
    // bracket, anything after the document ignored), read without recursion: the open containers are a
    // stack of at most maxJsonDepth, and a number's digit runs are limited, as no real answer needs more.
    class BoundedJsonReader
    {
    public:
        // Yields nullopt for any text outside the accepted grammar; nothing is partly returned.
        static std::optional<juce::var> read (const char* text, size_t size)
        {
            BoundedJsonReader reader (text, text + size);
            return reader.document();
        }

    private:
        BoundedJsonReader (const char* first, const char* last) : at (first), end (last) {}

        // One open container, with the name that the next value added to an object goes under.
        struct Open
        {
            juce::var value;
            juce::Identifier key;
        };

        // afterValue records that a value was just added, so only a comma or the closer may
        // follow. Each closed container is popped and added to its parent as a value; closing the
        // outermost returns it at once. Example: "[1,]" adds 1, the comma clears afterValue, then
        // ']' closes, so a trailing comma is accepted.
        std::optional<juce::var> document()
        {
            skipSpace();
            // The top level must be an object or an array; a bare scalar is refused.
            if (peek() != '{' && peek() != '[')
                return std::nullopt;
            openContainer (*at++);

            bool afterValue = false;
            for (;;)
            {
                skipSpace();
                // Open values are only arrays or DynamicObjects, so anything not an array is an
                // object.
                const bool inObject = ! open.back().value.isArray();
                const char closer = inObject ? '}' : ']';
                if (afterValue)
                {
                    const char c = next();
                    if (c == ',')
                    {
                        afterValue = false;
                        continue;
                    }
                    if (c != closer)
                        return std::nullopt;
                }
                else if (peek() == closer)
                {
                    // An empty container, or a closer straight after a comma.
                    ++at;
                }
                else
                {
                    if (inObject && ! readKey())
                        return std::nullopt;
                    skipSpace();
                    if (peek() == '{' || peek() == '[')
                    {
                        // Checked before pushing, so the stack never holds more than maxJsonDepth
                        // containers; one more opener fails the whole read.
                        if (static_cast<int> (open.size()) >= maxJsonDepth)
                            return std::nullopt;
                        openContainer (*at++);
                        continue;
                    }
                    auto value = scalar();
                    if (! value.has_value())
                        return std::nullopt;
                    add (std::move (*value));
                    afterValue = true;
                    continue;
                }

                // Reached by a closer after a value or in place of one; either way the innermost
                // container is finished.
                auto finished = std::move (open.back().value);
                open.pop_back();
                if (open.empty())
                    return finished;
                add (std::move (finished));
                afterValue = true;
            }
        }

        void openContainer (char c)
        {
            // The key stays empty until readKey sets it for an object member.
            open.push_back ({ c == '{' ? juce::var (new juce::DynamicObject()) : juce::var (juce::Array<juce::var>()), {} });
        }

        void add (juce::var value)
        {
            auto& container = open.back();
            if (auto* array = container.value.getArray())
                array->add (std::move (value));
            else
            {
                // A repeated name takes the last value, as in the framework's reader; removed first,
                // as replacing compares the values, which reads a text as a number with the
                // framework's number reader.
                auto* object = container.value.getDynamicObject();
                object->removeProperty (container.key);
                object->setProperty (container.key, std::move (value));
            }
        }

        // A member's name in double quotes and its colon; the framework takes no empty name.
        bool readKey()
        {
            // Names take only double quotes, though values may also use single quotes.
            if (next() != '"')
                return false;
            const auto name = string ('"');
            if (! name.has_value() || name->isEmpty())
                return false;
            skipSpace();
            if (next() != ':')
                return false;
            // Kept in the container for add(); the next member's name overwrites it.
            open.back().key = juce::Identifier (*name);
            return true;
        }

        std::optional<juce::var> scalar()
        {
            // next() gives '\0' at the end, which matches no case below, so a truncated value
            // fails.
            const char c = next();
            if (c == '"' || c == '\'')
            {
                auto text = string (c);
                return text.has_value() ? std::optional<juce::var> (*text) : std::nullopt;
            }
            if (c == '-')
            {
                // White space after the minus is allowed, so "- 5" reads as -5.
                skipSpace();
                return number (true);
            }
            if (isDigit (c))
            {
                // Steps back so number() counts the first digit in its run.
                --at;
                return number (false);
            }
            // word() consumes the remaining letters; "tru" fails, and trailing letters after
            // "true" fail at the comma-or-closer check.
            if (c == 't' && word ("rue"))
                return juce::var (true);
            if (c == 'f' && word ("alse"))
                return juce::var (false);
            if (c == 'n' && word ("ull"))
                return juce::var();
            return std::nullopt;
        }

        // Collects raw bytes up to the matching quote; the other quote kind inside is an ordinary
        // byte.
        std::optional<juce::String> string (char quote)
        {
            std::string bytes;
            for (;;)
            {
                if (at == end)
                    return std::nullopt;
                char c = *at++;
                if (c == quote)
                    return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
                if (c != '\\')
                {
                    bytes += c;
                    continue;
                }
                if (at == end)
                    return std::nullopt;
                switch (c = *at++)
                {
                    case 'a':
                        c = '\a';
                        break;
                    case 'b':
                        c = '\b';
                        break;
                    case 'f':
                        c = '\f';
                        break;
                    case 'n':
                        c = '\n';
                        break;
                    case 'r':
                        c = '\r';
                        break;
                    case 't':
                        c = '\t';
                        break;
                    case 'u':
                    {
                        const auto code = escapedCodePoint();
                        // Zero means the escape was refused, and the whole read fails with it.
                        if (code == 0)
                            return std::nullopt;
                        appendUtf8 (bytes, code);
                        // appendUtf8 has already added the bytes, so the single-byte append below
                        // is skipped.
                        continue;
                    }
                    default:
                        break; // the character itself, as the framework has it
                }
                bytes += c;
            }
        }

        // After "\u": the code point, pairing surrogates, or 0 for none (the framework takes a NUL for
        // the end of the text, and a lone surrogate would make ill-formed UTF-8).
        juce::juce_wchar escapedCodePoint()
        {
            auto code = hex4();
            // A low surrogate with no high one before it is lone.
            if (code >= 0xdc00 && code <= 0xdfff)
                return 0;
            if (code >= 0xd800 && code <= 0xdbff)
            {
                if (end - at < 2 || at[0] != '\\' || at[1] != 'u')
                    return 0;
                at += 2;
                const auto low = hex4();
                if (low < 0xdc00 || low > 0xdfff)
                    return 0;
                code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
            }
            return code;
        }

        juce::juce_wchar hex4()
        {
            juce::juce_wchar code = 0;
            for (int i = 0; i < 4; ++i)
            {
                // The end of the text counts as a non-hex character.
                const int digit = at == end ? -1 : juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (*at));
                if (digit < 0)
                    return 0;
                ++at;
                code = (code << 4) | static_cast<juce::juce_wchar> (digit);
            }
            return code;
        }

        // Codes reaching here are at most 0x10FFFF and never surrogates, so the four-byte buffer
        // holds the encoding.
        static void appendUtf8 (std::string& bytes, juce::juce_wchar code)
        {
            char buffer[4];
            const auto length = juce::CharPointer_UTF8::getBytesRequiredFor (code);
            juce::CharPointer_UTF8 (buffer).write (code);
            bytes.append (buffer, length);
        }

        // From the first digit: digits, then a fraction and an exponent, each run of digits limited.
        std::optional<juce::var> number (bool negative)
        {
            const char* start = at;
            // The integer part needs at least one digit and at most maxNumberDigits.
            if (digitRun (maxNumberDigits) <= 0)
                return std::nullopt;
            bool integer = true;
            if (peek() == '.')
            {
                integer = false;
                ++at;
                // Unlike the integer part and the exponent, the fraction's run may be empty.
                if (digitRun (maxNumberDigits) < 0)
                    return std::nullopt;
            }
            bool negativeExponent = false;
            if (peek() == 'e' || peek() == 'E')
            {
                integer = false;
                ++at;
                // The exponent's sign is kept so an out-of-range result can be told as underflow
                // or overflow.
                negativeExponent = peek() == '-';
                if (peek() == '+' || peek() == '-')
                    ++at;
                if (digitRun (maxExponentDigits) <= 0)
                    return std::nullopt;
            }

            if (integer)
            {
                juce::int64 magnitude = 0;
                // start is after any minus sign and the run has no dot or exponent, so each byte
                // is a digit.
                for (auto* p = start; p != at; ++p)
                    magnitude = magnitude * 10 + (*p - '0');
                const auto value = negative ? -magnitude : magnitude;
                // A magnitude of 2^31 or more is stored as a 64-bit value: 2147483647 stays an
                // int, 2147483648 does not.
                return (magnitude >> 31) != 0 ? juce::var (value) : juce::var (static_cast<int> (value));
            }

            double magnitude = 0.0;
            // The parsed text holds digits, dot and exponent but not the minus sign, which is
            // applied afterwards.
            const auto parsed = std::from_chars (start, at, magnitude);
            // Out of range means underflow with a negative exponent, giving 0, or overflow
            // otherwise: "1e999" reads as infinity.
            if (parsed.ec == std::errc::result_out_of_range)
                magnitude = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
            else if (parsed.ec != std::errc() || parsed.ptr != at)
                return std::nullopt;
            return juce::var (negative ? -magnitude : magnitude);
        }

        // The number of digits from here, or -1 beyond the limit.
        int digitRun (int limit)
        {
            int digits = 0;
            while (at != end && isDigit (*at))
            {
                ++at;
                ++digits;
            }
            // An empty run returns 0, which callers reject or accept as each part needs.
            return digits > limit ? -1 : digits;
        }

        bool word (const char* rest)
        {
            // At the end next() gives '\0', which never equals a letter, so a cut-off word fails.
            for (; *rest != 0; ++rest)
                if (next() != *rest)
                    return false;
            return true;
        }

        static bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

        char peek() const noexcept { return at == end ? '\0' : *at; }
        char next() noexcept { return at == end ? '\0' : *at++; }

        void skipSpace() noexcept
        {
            // Space plus the control characters tab through carriage return.
            while (at != end && (*at == ' ' || (*at >= '\t' && *at <= '\r')))
                ++at;
        }

        // at runs toward end over the unread text; open is the stack of unfinished containers.
        const char* at;
        const char* end;
        std::vector<Open> open;
    };

    // The "latest" member of a JSON object as text; empty when the body is anything else.
    juce::String latestVersionIn (const std::vector<char>& body)
    {
        // A JSON text holds no NUL.
        if (std::find (body.begin(), body.end(), '\0') != body.end())
            return {};

        // Only well-formed UTF-8 reaches the reader, so raw string bytes decode as written.
        if (! vexo_ui::isWellFormedUtf8 (body.data(), body.size()))
            return {};

        // Only a document can carry the answer.
        const auto parsed = BoundedJsonReader::read (body.data(), body.size());

        if (! parsed.has_value())
            return {};

        // A top-level array, or an object without "latest", gives empty text; a non-text value is
        // turned into text by the var.
        if (auto* object = parsed->getDynamicObject())
            if (object->hasProperty ("latest"))
                return object->getProperty ("latest").toString();

        return {};
    }

} // namespace

// Missing parts count as 0: "1.2" against "1.2.0" ties on numbers, both suffixes are empty, so not
// newer; "1.10" against "1.9" is newer, as 10 > 9.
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

// The name is the thread's own; the endpoint is copied for run() to read.
UpdateChecker::UpdateChecker (const juce::URL& endpointToAsk)
    : juce::Thread ("Quelvane update check"),
      endpoint (endpointToAsk)
{
}

UpdateChecker::~UpdateChecker()
{
    // The thread must stop before the endpoint, locks and result it reads are destroyed.
    cancelAndWait();
}

void UpdateChecker::startCheck (const juce::String& installedVersionToCompare)
{
    // A second request during a check would otherwise overwrite installedVersion under the running
    // thread.
    if (isThreadRunning())
        return;

    {
        const juce::ScopedLock sl (resultLock);
        installedVersion = installedVersionToCompare;
        // Set before the thread starts, so getResult shows checking at once.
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
    // Signalled first so a run() that has not yet registered its request sees the exit flag and
    // never connects.
    signalThreadShouldExit();

    {
        const juce::ScopedLock sl (requestLock);

        // Cancelling unblocks a connect or read waiting on the network, so stopThread need not
        // wait out the timeouts.
        if (requestInFlight != nullptr)
            requestInFlight->cancel();
    }

    // Waits up to stopTimeoutMs for run() to return.
    stopThread (stopTimeoutMs);
}

void UpdateChecker::run()
{
    juce::WebInputStream request (endpoint, false);
    // Only the endpoint itself is asked; redirects are not followed.
    request.withConnectionTimeout (connectionTimeoutMs)
        .withNumRedirectsToFollow (0);

    {
        // Either the destructor sees this request and cancels it, or it is never started.
        const juce::ScopedLock sl (requestLock);

        if (threadShouldExit())
            return;

        // Points at a stream on this thread's stack; it is cleared under the same lock before the
        // stream is destroyed, so cancelAndWait only cancels a live stream.
        requestInFlight = &request;
    }

    juce::String installed;

    {
        const juce::ScopedLock sl (resultLock);
        // Copied under the lock, as startCheck writes it from the message thread.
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

    // No progress callback is passed; a failed or cancelled connection reads as a failed check.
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
        // Checked before each chunk, so a cancelled check stops reading and returns nullopt,
        // leaving the result alone.
        if (threadShouldExit())
            return std::nullopt;

        if (request.isExhausted())
            break;

        const auto bytesRead = request.read (chunk.data(), static_cast<int> (chunk.size()));

        if (bytesRead <= 0)
            break;

        // A body over maxBodyBytes fails the check rather than being cut short and parsed.
        if (body.size() + static_cast<size_t> (bytesRead) > static_cast<size_t> (maxBodyBytes))
            return failed;

        body.insert (body.end(), chunk.data(), chunk.data() + bytesRead);
    }

    // A body ended by a read returning nothing is parsed as it stands.
    return resultFromBody (body, installed);
}

UpdateChecker::CheckResult UpdateChecker::resultFromBody (const std::vector<char>& body, const juce::String& installed)
{
    const auto latest = latestVersionIn (body);

    // Empty covers no "latest" member, an unreadable body, and an empty version text alike.
    if (latest.isEmpty())
        return { checkFailed, {} };

    // Example: latest "1.3.0" against installed "1.2.9" gives updateAvailable with "1.3.0".
    return { isNewerVersion (latest, installed) ? updateAvailable : upToDate, latest };
}

} // namespace quelvane
