// SPDX-License-Identifier: GPL-3.0-or-later
// Line reading and writing of the settings files; see IniFile.h.
#include "IniFile.h"

#include "platform/AtomicFile.h"
#include "values/FixedText.h"

#include <algorithm>
#include <optional>

namespace ostrel::core {

using values::Result;

namespace {

// A UTF-16 file (told by its byte-order mark) as UTF-8; a lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    // Joins the two bytes at `at` into one unit; the caller must ensure at + 1 is inside the text.
    // Bytes 41 00 read little-endian give 0x0041.
    auto unit = [&](size_t at) {
        const auto a = static_cast<unsigned char>(bytes[at]), b = static_cast<unsigned char>(bytes[at + 1]);
        return bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
    };
    std::string out;
    out.reserve(bytes.size());
    // Steps by whole units, so an odd byte at the end is dropped.
    for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
        char32_t c = unit(at);
        // A high surrogate counts only with a low one right behind it. D83D DE00 becomes 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, and the extra step of 2 keeps the low half from being
        // read again as a lone surrogate.
        if (c >= 0xD800 && c <= 0xDBFF && at + 3 < bytes.size() && unit(at + 2) >= 0xDC00 && unit(at + 2) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(at + 2) - 0xDC00);
            at += 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        // The size of the code point picks one to four UTF-8 bytes; 0xE9, for instance, takes two,
        // C3 A9.
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// UTF-8 text as UTF-16 in the given byte order; a byte that does not begin a valid character
// becomes U+FFFD.
std::string utf8ToUtf16(std::string_view text, bool bigEndian)
{
    std::string out;
    out.reserve(text.size() * 2);
    auto put = [&](char16_t unit) {
        out += char(bigEndian ? unit >> 8 : unit & 0xFF);
        out += char(bigEndian ? unit & 0xFF : unit >> 8);
    };
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The top bits of the lead byte give the length: 0 is one byte, 110 two, 1110 three, 11110
        // four. A continuation byte or a lead from F8 up gives 0 and is refused below.
        const int length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : lead >> 3 == 0x1E ? 4 : 0;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // A character cut off by the end of the text is invalid, and this test also keeps the loop
        // below from reading past the end.
        bool valid = length > 0 && at + size_t(length) <= text.size();
        for (int n = 1; valid && n < length; ++n) {
            const auto next = static_cast<unsigned char>(text[at + size_t(n)]);
            valid = (next & 0xC0) == 0x80;
            c = c << 6 | (next & 0x3F);
        }
        // Surrogate values and those above 0x10FFFF are refused too. Only one byte is skipped, so
        // the bytes after a bad lead get their own chance: C3 followed by "A" gives U+FFFD and
        // then "A".
        if (!valid || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            put(0xFFFD);
            ++at;
            continue;
        }
        at += size_t(length);
        // The reverse of the pairing in utf16ToUtf8: 0x1F600 less 0x10000 is 0xF600, whose upper
        // bits give D83D and whose low ten bits give DE00.
        if (c >= 0x10000) {
            put(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            put(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            put(char16_t(c));
        }
    }
    return out;
}

bool isControl(char c)
{
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and would
    // pass for control characters. A tab does count as one.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// Splits bytes into lines and hands each with its 1-based number to `visit`, which answers with
// the reason when it refuses the line, or nullopt. `shown` gives the line as the log may show it.
// CR LF, LF and a lone CR each end a line (files saved by old Mac editors use CR alone).
template <class Visit, class Shown>
int splitLines(
    std::string_view bytes, std::string_view name, ProgramLog& log, bool settings, Visit&& visit, Shown&& shown)
{
    // Owns the text that the line views point into, so a view handed to `visit` must not be kept
    // after this function returns.
    const std::string decoded = IniFile::decode(bytes);
    bytes = decoded;
    int refused = 0;
    int number = 0;
    // raw may point into this string, so it has to outlive the block that fills it.
    std::string cleaned;
    // Stops when no bytes remain, so a final line break adds no empty line: "a", CR LF gives one
    // line, while a second CR LF gives another, empty one.
    while (!bytes.empty()) {
        const size_t end = bytes.find_first_of("\r\n");
        std::string_view raw = bytes.substr(0, end);
        size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        // The LF of a CR LF pair is swallowed here; otherwise each such line would be followed by
        // an empty one and the line numbers would double.
        if (end != std::string_view::npos && bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n')
            ++next;
        bytes.remove_prefix(next);
        ++number;
        if (settings && std::any_of(raw.begin(), raw.end(), isControl)) {
            // Kept, visible, so the value survives the next write (a blank would be trimmed away).
            cleaned = values::replaceControlChars(raw, IniFile::CONTROL_REPLACEMENT);
            raw = cleaned;
            log.WriteProgramLog(std::string(name) + " line " + std::to_string(number) +
                ": a control character is read as \"" + IniFile::CONTROL_REPLACEMENT + "\"");
        }
        if (auto reason = visit(number, raw)) {
            ++refused;
            log.WriteProgramLog(
                std::string(name) + " line " + std::to_string(number) + " skipped (" + *reason + "): " + shown(raw));
        }
    }
    return refused;
}

// A refused key line as the log shows it: a password's value is left out.
std::string shownLine(std::string_view raw)
{
    const std::string_view text = values::trim(raw);
    const size_t eq = text.find('=');
    // The key is trimmed and upper-cased as in forEachLine, so both judge it alike. "WebPassword =
    // x" is logged as "WebPassword =(value not shown)".
    if (eq != std::string_view::npos && IniFile::isSecretKey(values::toUpper(values::trim(text.substr(0, eq)))))
        return std::string(text.substr(0, eq + 1)) + "(value not shown)";
    return std::string(text);
}

Result<bool> readFile(const std::filesystem::path& file, ProgramLog& log,
    const std::function<void(std::string_view bytes, const std::string& name)>& parse)
{
    // Two levels of result: an error when the file cannot be read, and an empty optional when it
    // does not exist, which becomes false without a log entry.
    auto bytes = platform::readWholeFile(file);
    if (!bytes) {
        log.WriteProgramLog(bytes.error().message);
        return bytes.error();
    }
    if (!bytes.value())
        return false;
    parse(**bytes, file.filename().string());
    return true;
}

}  // namespace

int IniFile::forEachLine(
    std::string_view bytes, Values valueRule, std::string_view name, ProgramLog& log, const LineHandler& handler)
{
    // Lives across the lines of one call. A section line resets it, and a refusal by the handler
    // sets it again.
    int refusedSection = 0;  // the line of the refused section the key lines are in, 0 for none
    return splitLines(
        bytes, name, log, true,
        [&](int number, std::string_view raw) -> std::optional<std::string> {
            // text and value are views that hold only while the handler runs; key is a copy of its
            // own.
            IniLine line;
            line.number = number;
            line.text = values::trim(raw);
            if (line.text.empty())
                return std::nullopt;
            // Tested before the "=", so "[a=b]" is a section line and not a key.
            if (line.text.front() == '[') {
                line.section = true;
                refusedSection = 0;
            } else {
                // Only the first "=" splits: "Run=a.exe /x=1" gives the value "a.exe /x=1".
                const size_t eq = line.text.find('=');
                // Passed over before the refused-section test, so such a line is neither logged
                // nor counted, even inside a refused section.
                if (eq == std::string_view::npos)
                    return std::nullopt;
                // Its keys belong to the refused section, never to the one before it.
                if (refusedSection)
                    return "in the section refused at line " + std::to_string(refusedSection);
                line.key = values::toUpper(values::trim(line.text.substr(0, eq)));
                line.value = line.text.substr(eq + 1);
                if (valueRule == Values::Trimmed)
                    line.value = values::trim(line.value);
            }
            if (auto handled = handler(line); !handled) {
                // Only a refused section line blocks what follows; a refused key line costs just
                // itself.
                if (line.section)
                    refusedSection = number;
                return handled.error().message + (line.section ? "; its keys are skipped" : "");
            }
            return std::nullopt;
        },
        shownLine);
}

namespace {
constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr std::string_view UTF16LE_BOM = "\xFF\xFE";
constexpr std::string_view UTF16BE_BOM = "\xFE\xFF";
}  // namespace

std::string IniFile::decode(std::string_view bytes)
{
    // The mark decides the encoding; without one the bytes are returned as they stand, with no
    // check that they are valid UTF-8.
    if (bytes.starts_with(UTF8_BOM))
        return std::string(bytes.substr(UTF8_BOM.size()));
    if (bytes.starts_with(UTF16LE_BOM))
        return utf16ToUtf8(bytes.substr(2), false);
    if (bytes.starts_with(UTF16BE_BOM))
        return utf16ToUtf8(bytes.substr(2), true);
    return std::string(bytes);
}

// A text that begins with EF BB BF gets a second such mark, and decode() removes only the first.
// One that begins with FF FE gets the UTF-8 mark in front, so decode() does not take it for
// UTF-16.
std::string IniFile::encode(std::string text)
{
    // Only the first mark is the file's own: decode() keeps whatever follows it as it stands.
    if (text.starts_with(UTF8_BOM) || text.starts_with(UTF16LE_BOM) || text.starts_with(UTF16BE_BOM))
        text.insert(0, UTF8_BOM);
    return text;
}

// Only the start of `fileBytes` matters, and no mark is ever added; for an empty file the text is
// returned unchanged.
std::string IniFile::encodeToAppend(std::string_view fileBytes, std::string_view text)
{
    if (fileBytes.starts_with(UTF16LE_BOM) || fileBytes.starts_with(UTF16BE_BOM))
        return utf8ToUtf16(text, fileBytes.starts_with(UTF16BE_BOM));
    return std::string(text);
}

// The search is case-sensitive, so the key must be upper-cased first. It finds "PASS" anywhere, as
// in EMAILPASSWORD and SQLSERVERPASS.
bool IniFile::isSecretKey(std::string_view upperKey) { return upperKey.find("PASS") != std::string_view::npos; }

// Passing false for `settings` leaves control characters in the line, and a refused line is logged
// whole.
int IniFile::forEachTextLine(
    std::string_view bytes, std::string_view name, ProgramLog& log, const TextLineHandler& handler)
{
    return splitLines(
        bytes, name, log, false,
        [&](int, std::string_view raw) -> std::optional<std::string> {
            if (auto handled = handler(raw); !handled)
                return handled.error().message;
            return std::nullopt;
        },
        [](std::string_view raw) { return std::string(raw); });
}

// The count of refused lines is dropped here: true means that the file was read, not that each
// line was accepted. Log entries carry the file name without its folder.
Result<bool> IniFile::read(
    const std::filesystem::path& file, Values valueRule, ProgramLog& log, const LineHandler& handler)
{
    return readFile(file, log,
        [&](std::string_view bytes, const std::string& name) { forEachLine(bytes, valueRule, name, log, handler); });
}

Result<bool> IniFile::readText(const std::filesystem::path& file, ProgramLog& log, const TextLineHandler& handler)
{
    return readFile(file, log,
        [&](std::string_view bytes, const std::string& name) { forEachTextLine(bytes, name, log, handler); });
}

Result<void> IniFile::replace(const std::filesystem::path& file, std::optional<std::string_view> bytes)
{
    // The content is not used, only whether it could be read. A file that does not exist passes
    // this test, so a first write works.
    if (auto readable = platform::readWholeFile(file); !readable)
        return values::Error{readable.error().code, readable.error().message + "; the file is left as it is"};
    if (bytes)
        return platform::writeFileAtomically(file, *bytes);
    // With an error code, remove() does not throw, and a file that is already absent is no error.
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (ec)
        return values::Error{values::ERR_PATH_ACCESS, "Cannot remove " + file.string() + ": " + ec.message()};
    return {};
}

// Only the value is cleaned; the key goes out as given, so it must hold no "=" or line break.
void IniFile::writeLine(std::string& out, std::string_view key, std::string_view value)
{
    out += key;
    out += '=';
    out += values::replaceControlChars(value, CONTROL_REPLACEMENT);
    out += "\r\n";
}

void IniFile::writeRaw(std::string& out, std::string_view text)
{
    out += values::replaceControlChars(text, CONTROL_REPLACEMENT);
    out += "\r\n";
}

}  // namespace ostrel::core
