// SPDX-License-Identifier: GPL-3.0-or-later
// Numeric and text conversions with the runtime's rules; see VbConversions.h.
#include "VbConversions.h"

#include "FixedText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace ostrel::values {
namespace {

// Turns text into numbers, and numbers or dates into text. Two scanners, parseRadix and
// decimalPrefix, find where a number ends: Val takes the number at the front and ignores the rest,
// while IsNumeric demands that it fill the trimmed text, and CDbl builds on that test. The text
// forms of CInt, CLng and CBool go through CDbl and hand on its Error. In the other direction CStr
// feeds Str, while Format works on decimal digits for numbers and on pattern letters for dates.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A radix literal "&H1F" / "&O17": at most 8 hex or 11 octal digits. Short literals are signed
// 16-bit values and longer ones signed 32-bit values, so "&HFFFF" is -1 as the runtime reads it.
bool parseRadix(std::string_view s, double& out, size_t* used = nullptr)
{
    if (s.size() < 3 || s[0] != '&')
        return false;
    const char kind = char(s[1] & ~0x20);
    const int base = kind == 'H' ? 16 : kind == 'O' ? 8 : 0;
    if (base == 0)
        return false;
    int64_t v = 0;
    size_t i = 2;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        // 99 is above both bases, so any other character ends the literal, as 8 and 9 do in octal.
        int d = isDigit(c)           ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : 99;
        if (d >= base)
            break;
        v = v * base + d;
        // Leaves before v can outgrow int64_t, however many digits follow.
        if (v > 0xFFFFFFFFLL)
            return false;
    }
    if (i == 2)
        return false;
    // The digit count decides as well as the value: "&HFFFF" gives -1, but "&H0FFFF" has five
    // digits and gives 65535.
    if (v <= 0xFFFF && (base == 16 ? i - 2 <= 4 : i - 2 <= 6))
        out = double(v >= 0x8000 ? v - 0x10000 : v);
    else
        out = double(v >= 0x80000000LL ? v - 0x100000000LL : v);
    if (used)
        *used = i;
    return true;
}

// Length of the decimal number at the start of s ([+-]digits[.digits][(E|D)[+-]digits]), or 0.
size_t decimalPrefix(std::string_view s)
{
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++digits;
    }
    // Digits on either side of the point will do: ".5" and "5." pass, a lone sign or point does
    // not.
    if (digits == 0)
        return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        const size_t expStart = j;
        while (j < s.size() && isDigit(s[j]))
            ++j;
        // An exponent mark without digits stays outside the number: "12E+" has length 2.
        if (j > expStart)
            i = j;
    }
    return i;
}

// Locale-free (a Qt program sets LC_NUMERIC from the environment, which would make strtod stop
// at "." under a comma locale).
double toDouble(std::string_view number)
{
    // from_chars knows neither D as an exponent mark nor a leading plus sign, so D is replaced in
    // a copy and the sign is handled apart: "-1D3" is read as 1E3 and then negated.
    std::string s(number);
    for (char& c : s)
        if (c == 'd' || c == 'D')
            c = 'E';
    const bool negative = !s.empty() && s[0] == '-';
    const size_t start = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
    double value = 0;
    std::from_chars(s.data() + start, s.data() + s.size(), value, std::chars_format::general);
    return negative ? -value : value;
}

// The range test uses the rounded value: 32767.4 fits int16_t as 32767, while 32767.5 rounds to
// 32768 and overflows. Written as a negation, the test also sends NaN to the error; casting a
// value outside the range would be undefined.
template <class Int>
Result<Int> roundToInt(double value)
{
    const double r = roundHalfEven(value);
    if (!(r >= double(std::numeric_limits<Int>::min()) && r <= double(std::numeric_limits<Int>::max())))
        return overflowError();
    return Int(r);
}

// Decimal digits of |value| to 15 significant digits: value = 0.DIGITS x 10^exponent.
struct Decimal {
    std::string digits;
    // 123.45 has digits 12345 and exponent 3; 0.05 has digit 5 and exponent -1.
    int exponent = 0;
};

Decimal toDecimal(double value)
{
    // Zero-filled with the last byte held back, because to_chars writes no terminator and the code
    // below relies on one.
    char buf[40] = {};
    std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value), std::chars_format::scientific, 14);
    Decimal d;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (isDigit(*p))
            d.digits += *p;
    // Scientific form has one digit before the point and Decimal has none, hence the extra 1:
    // 1.2345e+02 gives 3.
    d.exponent = std::atoi(p + 1) + 1;
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits == "0")
        d.exponent = 0;
    return d;
}

constexpr std::array<const char*, 12> MONTHS = {"January", "February", "March", "April", "May", "June", "July",
    "August", "September", "October", "November", "December"};
constexpr std::array<const char*, 7> DAYS = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

std::string twoDigits(int v)
{
    // Every time in a page or a log line passes here: no printf for the usual two digits.
    if (v >= 0 && v < 100)
        return {char('0' + v / 10), char('0' + v % 10)};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

}  // namespace

double Val(std::string_view text)
{
    // Plain digits (grid cells, counters, record numbers) are read directly: the site filter
    // reads hundreds of thousands of them at a time. Nine digits always fit exactly.
    if (!text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), isDigit)) {
        int32_t n = 0;
        for (char c : text)
            n = n * 10 + (c - '0');
        return n;
    }
    // Blanks, tabs and line feeds are dropped inside the number too, so "1 234" reads as 1234.
    std::string s;
    s.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n')
            s += c;
    double radix = 0;
    if (parseRadix(s, radix))
        return radix;
    const size_t n = decimalPrefix(s);
    // Text after the number is ignored: "12abc" gives 12, and "abc" gives 0.
    return n == 0 ? 0.0 : toDouble(std::string_view(s).substr(0, n));
}

// nearbyint follows the current floating-point rounding mode. Ties go to even (2.5 to 2, 3.5 to 4)
// under the default mode, which must therefore stay in force.
double roundHalfEven(double value) { return std::nearbyint(value); }

Result<int16_t> CInt(double value) { return roundToInt<int16_t>(value); }
Result<int32_t> CLng(double value) { return roundToInt<int32_t>(value); }

bool IsNumeric(std::string_view text)
{
    text = trim(text);
    double ignored = 0;
    size_t used = 0;
    if (parseRadix(text, ignored, &used))
        return used == text.size();
    const size_t n = decimalPrefix(text);
    // The number must reach the end of the text: "12abc" has a prefix of 2 in 5 characters, and
    // empty text has none.
    return n > 0 && n == text.size();
}

Result<double> CDbl(std::string_view text)
{
    text = trim(text);
    // Ensures that the conversions below see one complete number; "12abc" fails here, where Val
    // would return 12.
    if (!IsNumeric(text))
        return typeMismatchError();
    double radix = 0;
    if (parseRadix(text, radix))
        return radix;
    return toDouble(text);
}

Result<int16_t> CInt(std::string_view text)
{
    auto d = CDbl(text);
    if (!d)
        return d.error();
    return CInt(*d);
}

Result<int32_t> CLng(std::string_view text)
{
    auto d = CDbl(text);
    if (!d)
        return d.error();
    return CLng(*d);
}

Result<bool> CBool(std::string_view text)
{
    text = trim(text);
    if (equalsNoCase(text, "True"))
        return true;
    if (equalsNoCase(text, "False"))
        return false;
    auto d = CDbl(text);
    if (!d)
        return d.error();
    return *d != 0.0;
}

std::string CStr(double value)
{
    if (value == 0)
        return "0";
    // Whole numbers under 1e15 fit long long and print all their digits; from 1e15 on the general
    // form switches to an exponent, such as 1E+15.
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
        return buf;
    }
    char buf[40] = {};
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3.
    std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::general, 15);
    return toUpper(buf);
}

std::string Str(double value)
{
    std::string s = CStr(value);
    // The zero before the point is dropped: 0.5 becomes " .5" and -0.5 becomes "-.5". The leading
    // blank holds the place of the sign.
    if (s.rfind("0.", 0) == 0)
        s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0)
        s.erase(1, 1);
    return value >= 0 ? " " + s : s;
}

std::string Format(double value, std::string_view pattern)
{
    const size_t dot = pattern.find('.');
    const std::string_view intPattern = pattern.substr(0, dot);
    const std::string_view decPattern = dot == std::string_view::npos ? std::string_view() : pattern.substr(dot + 1);
    size_t minInt = 0, reqDec = 0, allDec = 0;
    for (char c : intPattern)
        minInt += c == '0';
    for (char c : decPattern) {
        reqDec += c == '0';
        allDec += c == '0' || c == '#';
    }

    // Round half away from zero on the 15-digit decimal form, so 0.125 gives 0.13 as written.
    Decimal d = toDecimal(value);
    // Number of leading digits to keep: 1.005 with "0.00" has digits 1005 and exponent 1, so three
    // are kept, and the next digit, 5, rounds 100 up to 101, giving 1.01.
    const int keep = d.exponent + int(allDec);
    std::string digits;
    int exponent = d.exponent;
    // With keep below zero the value is under a tenth of the last place, so it cannot round up.
    if (keep < 0 || d.digits == "0") {
        digits = "0";
        exponent = 1;
    } else {
        digits = d.digits.substr(0, size_t(std::min<int>(keep, int(d.digits.size()))));
        if (size_t(keep) < d.digits.size() && d.digits[size_t(keep)] >= '5') {
            int i = int(digits.size()) - 1;
            for (; i >= 0 && digits[size_t(i)] == '9'; --i)
                digits[size_t(i)] = '0';
            if (i >= 0)
                ++digits[size_t(i)];
            else {
                // Either the carry ran through the kept digits, as when 9.99 with "0.0" turns 99
                // into 100 and gives 10.0, or no digit was kept, as when 0.05 with "0.0" gives
                // 0.1.
                digits.insert(digits.begin(), '1');
                ++exponent;
            }
        }
        // No digit was kept and the first dropped one was below 5, as for 0.04 with "0.0".
        if (digits.empty()) {
            digits = "0";
            exponent = 1;
        }
    }
    // Split into integer and fraction digits.
    std::string intDigits, fracDigits;
    if (exponent > 0) {
        intDigits = digits.substr(0, std::min(digits.size(), size_t(exponent)));
        intDigits.resize(size_t(exponent), '0');
        if (digits.size() > size_t(exponent))
            fracDigits = digits.substr(size_t(exponent));
    } else {
        // Restores the zeros right behind the point: 0.05 with exponent -1 gives "05".
        fracDigits = std::string(size_t(-exponent), '0') + digits;
    }
    // Pads to the full pattern, then gives back zeros that stand under "#": 2.5 with "0.00#" goes
    // from 500 to 50.
    fracDigits.resize(allDec, '0');
    while (fracDigits.size() > reqDec && fracDigits.back() == '0')
        fracDigits.pop_back();
    while (!intDigits.empty() && intDigits.front() == '0')
        intDigits.erase(0, 1);
    if (intDigits.size() < minInt)
        intDigits.insert(0, minInt - intDigits.size(), '0');

    // A negative value that rounds to zero loses its sign: -0.001 with "0.00" gives "0.00".
    const bool isZero =
        intDigits.find_first_not_of('0') == std::string::npos && fracDigits.find_first_not_of('0') == std::string::npos;
    std::string out = (value < 0 && !isZero) ? "-" : "";
    out += intDigits;
    // The point is written even with no digit behind it: 5 with "0.##" gives "5.".
    if (dot != std::string_view::npos)
        out += "." + fracDigits;
    return out;
}

std::string Format(Date value, std::string_view pattern)
{
    // GeneralDate calls back with spelled-out patterns, not with a format name, so the recursion
    // ends there.
    if (equalsNoCase(pattern, "Short Date"))
        pattern = "yyyy-mm-dd";
    else if (equalsNoCase(pattern, "General Date"))
        return GeneralDate(value);
    else if (equalsNoCase(pattern, "Long Time"))
        pattern = "hh:mm:ss";

    std::string out;
    // Literal characters leave this unchanged, so the colon in "hh:mm" does not hide the hour from
    // the "mm" after it.
    bool lastWasHour = false;
    for (size_t i = 0; i < pattern.size();) {
        const char c = char(pattern[i] | 0x20);
        const bool token = c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 'n' || c == 's';
        if (!token || !std::isalpha(static_cast<unsigned char>(pattern[i]))) {
            out += pattern[i++];
            continue;
        }
        size_t n = 1;
        while (i + n < pattern.size() && char(pattern[i + n] | 0x20) == c)
            ++n;
        bool minuteHere = c == 'n';
        if (c == 'm' && n <= 2) {
            // "m" right after an hour or right before seconds means minutes.
            size_t j = i + n;
            while (j < pattern.size() && !std::isalpha(static_cast<unsigned char>(pattern[j])))
                ++j;
            // In "mm:ss" the next letter is s, so minutes are meant; in "yyyy-mm-dd" it is d, so
            // the month is.
            minuteHere = lastWasHour || (j < pattern.size() && char(pattern[j] | 0x20) == 's');
        }
        switch (c) {
        case 'y':
            out += n >= 3 ? std::to_string(value.year()) : twoDigits(value.year() % 100);
            break;
        case 'm':
        case 'n':
            if (minuteHere)
                out += n >= 2 ? twoDigits(value.minute()) : std::to_string(value.minute());
            else if (n >= 4)
                out += MONTHS[size_t(value.month() - 1)];
            else if (n == 3)
                out += std::string(MONTHS[size_t(value.month() - 1)]).substr(0, 3);
            else
                out += n == 2 ? twoDigits(value.month()) : std::to_string(value.month());
            break;
        case 'd':
            if (n >= 4)
                out += DAYS[size_t(value.weekday() - 1)];
            else if (n == 3)
                out += std::string(DAYS[size_t(value.weekday() - 1)]).substr(0, 3);
            else
                out += n == 2 ? twoDigits(value.day()) : std::to_string(value.day());
            break;
        case 'h':
            out += n >= 2 ? twoDigits(value.hour()) : std::to_string(value.hour());
            break;
        case 's':
            out += n >= 2 ? twoDigits(value.second()) : std::to_string(value.second());
            break;
        }
        lastWasHour = c == 'h';
        i += n;
    }
    return out;
}

std::string GeneralDate(Date value)
{
    // Tested before the midnight case, so the zero date prints as "00:00:00" and not as a calendar
    // date.
    if (value.dayNumber() == 0)
        return Format(value, "hh:mm:ss");
    if (value.timeSeconds() == 0)
        return Format(value, "yyyy-mm-dd");
    return Format(value, "yyyy-mm-dd hh:mm:ss");
}

}  // namespace ostrel::values
