#include "strict_utf8.h"

#include <gtest/gtest.h>

#include <string>

TEST (StrictUtf8, AcceptsWellFormedTextOnly)
{
    struct Case
    {
        std::string bytes;
        bool wellFormed;
    };
    const Case cases[] = {
        { "", true },
        { "plain ascii", true },
        { "\xc3\xa9", true }, // U+00E9
        { "\xe2\x82\xac", true }, // U+20AC
        { "\xf0\x9f\x8e\xb5", true }, // U+1F3B5
        { "\xf4\x8f\xbf\xbf", true }, // U+10FFFF
        { "\xc0\xaf", false }, // overlong '/'
        { "\xe0\x9e\xa4", false }, // overlong three-byte form
        { "\xf0\x8f\xbf\xbf", false }, // overlong four-byte form
        { "\xed\xa0\x80", false }, // surrogate
        { "\xf4\x90\x80\x80", false }, // above U+10FFFF
        { "\xc3", false }, // cut short
        { "\xe2\x82", false },
        { "\x80", false }, // lone continuation byte
        { "\xff", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vexo_ui::isWellFormedUtf8 (c.bytes.data(), c.bytes.size()), c.wellFormed) << c.bytes.size() << " bytes";
}
