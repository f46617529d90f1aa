// The kernel's locale numbers: parsing typed text, thousands separators, separator formats.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zelkrn32.h"

namespace {

// Checks how the kernel reads and writes numbers under the user's locale: text to double, text to
// long, digit grouping in place, and marks put into a printf format. Expected grouped texts go
// through Localized, which asks Mark for each separator, so they follow the machine's regional
// settings. The grouping test also feeds its result back to the parser, tying the two directions
// together.
char Mark(LCTYPE type, char fallback) {
    char text[8] = {};
    // A return of 0 means the call failed, and an empty separator leaves text[0] at zero; both
    // give the fallback. Only the first byte of a longer separator is used.
    return GetLocaleInfoA(LOCALE_USER_DEFAULT, type, text, sizeof text) > 0 && text[0] ? text[0]
                                                                                       : fallback;
}

// Replaces '.' by the locale's decimal mark and ',' by its thousands mark.
std::string Localized(std::string text) {
    // One pass visits each character once, so a mark just written is not replaced again. With ','
    // as decimal and '.' as thousands mark, "1,234.5" becomes "1.234,5"; two whole-string passes
    // would give "1.234.5".
    for (char& c : text) {
        if (c == '.')
            c = Mark(LOCALE_SDECIMAL, '.');
        else if (c == ',')
            c = Mark(LOCALE_STHOUSAND, ',');
    }
    return text;
}

TEST(Myatof, ParsesNumbersAndRejectsTheRest) {
    struct Case {
        const char* text;
        int result;
        double value;
    };
    const Case cases[] = {
        {"0.1", 0, 0.1}, {"7", 0, 7.0},     {"  -2.5 ", 0, -2.5}, {"+.25", 0, 0.25},
        {"3.", 0, 3.0},  {"1e2", 0, 100.0}, {"5.00000", 0, 5.0},  {"", -1, 0},
        {"abc", -1, 0},  {"1.2.3", -1, 0},  {".", -1, 0},         {"1e", -1, 0},
        {"12x", -1, 0},  {"- 1", -1, 0},
    };
    for (const Case& c : cases) {
        // No row expects -99, so a write made by a failing call shows up.
        double value = -99.0;
        EXPECT_EQ(c.result, myatof(c.text, &value)) << c.text;
        if (c.result == 0) {
            EXPECT_DOUBLE_EQ(c.value, value) << c.text;
        } else {
            EXPECT_EQ(-99.0, value) << "a failure leaves the value: " << c.text;
        }
    }
}

TEST(Myatof, TakesTheLocaleDecimalMark) {
    double value = 0;
    ASSERT_EQ(0, myatof(Localized("0.75").c_str(), &value));
    EXPECT_DOUBLE_EQ(0.75, value);
}

TEST(Myatol, ParsesWholeNumbersWithThousandsSeparators) {
    struct Case {
        std::string text;
        int result;
        long value;
    };
    // Separators must split off exact groups of three. The lowest value is written as a
    // subtraction because 2147483648 does not fit the 32-bit long of Windows before the minus
    // applies.
    const Case cases[] = {
        {"0", 0, 0},
        {"-32768", 0, -32768},
        {" 42 ", 0, 42},
        {Localized("1,234"), 0, 1234},
        {Localized("-1,234,567"), 0, -1234567},
        {"2147483647", 0, 2147483647L},
        {"-2147483648", 0, -2147483647L - 1},
        {"2147483648", -1, 0},
        {Localized("12,34"), -1, 0},
        {Localized("1,2345"), -1, 0},
        {"1.5", -1, 0},
        {"", -1, 0},
        {"-", -1, 0},
        {"12a", -1, 0},
    };
    for (const Case& c : cases) {
        long value = -99;
        EXPECT_EQ(c.result, myatol(c.text.c_str(), &value)) << c.text;
        EXPECT_EQ(c.result == 0 ? c.value : -99, value) << c.text;
    }
}

TEST(PrettyNumber, GroupsTheDigitsAndReadsBack) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"0", "0"},
        {"999", "999"},
        {"1000", "1,000"},
        {"-1234", "-1,234"},
        {"1234567", "1,234,567"},
        {"-2147483648", "-2,147,483,648"},
        {"12345 %", "12,345 %"},
    };
    for (const Case& c : cases) {
        char text[32];
        std::strcpy(text, c.in);
        PrettyNumber(text);
        EXPECT_EQ(Localized(c.out), text) << c.in;
        long back = 0;
        // Text with a suffix, such as "12,345 %", is only checked for grouping; plain numbers must
        // also survive the way back.
        if (std::strchr(c.in, ' ') == nullptr) {
            ASSERT_EQ(0, myatol(text, &back)) << text;
            EXPECT_EQ(std::atol(c.in), back);
        }
    }
}

TEST(InternationalizeFmt, PutsTheLocaleMarksInPlaceOfThePlaceholders) {
    char format[64];
    InternationalizeFmt(format, "%ld#%.05ld", '#', ',');
    EXPECT_EQ(Localized("%ld.%.05ld"), format);
    char text[64];
    // The quotient is 0 and the remainder 10000, printed with at least five digits: a remainder of
    // 500 would need its zeros, 00500.
    std::snprintf(text, sizeof text, format, 10000L / 100000, 10000L % 100000);
    EXPECT_EQ(Localized("0.10000"), text);
    InternationalizeFmt(format, "%s %%\n(%d#%.01u dB)", '#', ',');
    EXPECT_EQ(Localized("%s %%\n(%d.%.01u dB)"), format);
}

} // namespace
