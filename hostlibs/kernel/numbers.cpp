// Numbers in the user's locale: parsing typed numbers (myatof, myatol), thousands separators
// (PrettyNumber) and formats whose separator placeholders become the locale's marks
// (InternationalizeFmt).
//
// Parsing accepts what the dialogs show and what a user types: surrounding blanks, a sign, and
// for myatof a decimal mark that is either '.' or the locale's own; myatol takes the locale's
// thousands separators between digit groups (PrettyNumber's output reads back). Anything else,
// an empty text or a number out of range is a failure (-1) that leaves the value untouched, so
// a dialog can keep its previous value.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zelkrn32.h"
#include "zelkrn32_ext.h"

namespace {

// The first character of a locale mark, or the fallback when the locale has none.
char LocaleMark(LCTYPE type, char fallback) {
    char text[8] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, text, sizeof text) > 0 && text[0] != '\0') {
        return text[0];
    }
    return fallback;
}

char DecimalMark() {
    return LocaleMark(LOCALE_SDECIMAL, '.');
}
char ThousandsMark() {
    return LocaleMark(LOCALE_STHOUSAND, ',');
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

const char* SkipBlanks(const char* p) {
    while (IsBlank(*p))
        ++p;
    return p;
}

} // namespace

// Parses a decimal number ("12", "-0.5", "1.25e3", "  3,5 " where ',' is the locale's decimal
// mark). 0 on success, -1 when the text is not a number.
ZK_API int WINAPI myatof(const char* text, double* value) {
    if (text == nullptr || value == nullptr) return -1;
    const char decimal = DecimalMark();
    // Rewritten into the C locale's form for strtod, which must not see locale marks.
    std::string plain;
    const char* p = SkipBlanks(text);
    if (*p == '+' || *p == '-') plain += *p++;
    int digits = 0;
    while (IsDigit(*p))
        plain += *p++, ++digits;
    if (*p == '.' || *p == decimal) {
        plain += '.';
        ++p;
        while (IsDigit(*p))
            plain += *p++, ++digits;
    }
    if (digits == 0) return -1;
    if (*p == 'e' || *p == 'E') {
        std::string exponent = "e";
        const char* q = p + 1;
        if (*q == '+' || *q == '-') exponent += *q++;
        if (!IsDigit(*q)) return -1;
        while (IsDigit(*q))
            exponent += *q++;
        plain += exponent;
        p = q;
    }
    if (*SkipBlanks(p) != '\0') return -1;
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(plain.c_str(), &end);
    if (end == plain.c_str() || !std::isfinite(parsed)) return -1;
    *value = parsed;
    return 0;
}

// Parses a whole number with an optional sign and the locale's thousands separators between
// groups of three digits ("-1,234,567"). 0 on success, -1 when the text is not a number or
// does not fit a 32-bit long.
ZK_API int WINAPI myatol(const char* text, long* value) {
    if (text == nullptr || value == nullptr) return -1;
    const char thousands = ThousandsMark();
    const char* p = SkipBlanks(text);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!IsDigit(*p)) return -1;
    long long magnitude = 0;
    int groupDigits = 0;  // digits since the last separator
    bool grouped = false; // a separator has been seen
    for (;; ++p) {
        if (IsDigit(*p)) {
            magnitude = magnitude * 10 + (*p - '0');
            if (magnitude > static_cast<long long>(LONG_MAX) + 1) return -1;
            ++groupDigits;
            if (grouped && groupDigits > 3) return -1;
        } else if (*p == thousands && !IsBlank(thousands) && IsDigit(p[1])) {
            // The first group has 1 to 3 digits, every later group exactly 3.
            if ((grouped && groupDigits != 3) || groupDigits > 3) return -1;
            grouped = true;
            groupDigits = 0;
        } else {
            break;
        }
    }
    if (grouped && groupDigits != 3) return -1;
    if (*SkipBlanks(p) != '\0') return -1;
    if (!negative && magnitude > LONG_MAX) return -1;
    *value = negative ? static_cast<long>(-magnitude) : static_cast<long>(magnitude);
    return 0;
}

// Puts the locale's thousands separator into the first run of digits of `text`, in place
// ("-1234567" becomes "-1,234,567"). The caller's buffer has room for the separators: at
// most one per three digits.
ZK_API void WINAPI PrettyNumber(char* text) {
    if (text == nullptr) return;
    const char thousands = ThousandsMark();
    char* start = text;
    while (*start != '\0' && !IsDigit(*start))
        ++start;
    char* end = start;
    while (IsDigit(*end))
        ++end;
    const size_t digits = static_cast<size_t>(end - start);
    if (digits <= 3) return;
    const size_t separators = (digits - 1) / 3;
    const size_t tail = std::strlen(end);
    // Move the rest of the text (with its zero) to make room, then lay the digits out backwards.
    std::memmove(end + separators, end, tail + 1);
    char* out = end + separators;
    char* in = end;
    size_t inGroup = 0;
    while (in > start) {
        *--out = *--in;
        if (++inGroup == 3 && in > start) {
            *--out = thousands;
            inGroup = 0;
        }
    }
}

// Copies `format` to `dest` with every `decimalMark` replaced by the locale's decimal separator
// and every `thousandsMark` by its thousands separator ("%ld#%.05ld" becomes "%ld.%.05ld" in an
// English locale). A locale mark that is '%' is doubled so the result stays a valid format.
ZK_API void WINAPI InternationalizeFmt(char* dest, const char* format, char decimalMark,
                                       char thousandsMark) {
    if (dest == nullptr) return;
    if (format == nullptr) {
        dest[0] = '\0';
        return;
    }
    const char decimal = DecimalMark();
    const char thousands = ThousandsMark();
    char* out = dest;
    for (const char* p = format; *p != '\0'; ++p) {
        char c = *p;
        if (c == decimalMark) {
            c = decimal;
        } else if (c == thousandsMark) {
            c = thousands;
        } else {
            *out++ = c;
            continue;
        }
        *out++ = c;
        if (c == '%') *out++ = '%';
    }
    *out = '\0';
}
