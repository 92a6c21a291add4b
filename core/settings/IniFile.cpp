// SPDX-License-Identifier: GPL-3.0-or-later
// Line reading and writing of the settings files; see IniFile.h.
#include "IniFile.h"

#include "platform/AtomicFile.h"
#include "values/FixedText.h"

#include <optional>

namespace ostrel::core {

using values::Result;

namespace {

// Splits bytes into lines and hands each with its 1-based number to `visit`, which answers with
// the reason when it refuses the line, or nullopt. `shown` gives the line as the log may show it.
template <class Visit, class Shown>
int splitLines(std::string_view bytes, std::string_view name, ProgramLog& log, Visit&& visit, Shown&& shown)
{
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    if (bytes.substr(0, BOM.size()) == BOM)
        bytes.remove_prefix(BOM.size());
    int refused = 0;
    int number = 0;
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        std::string_view raw = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        ++number;
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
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
    if (eq != std::string_view::npos && IniFile::isSecretKey(values::toUpper(values::trim(text.substr(0, eq)))))
        return std::string(text.substr(0, eq + 1)) + "(value not shown)";
    return std::string(text);
}

Result<bool> readFile(const std::filesystem::path& file, ProgramLog& log,
    const std::function<void(std::string_view bytes, const std::string& name)>& parse)
{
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
    return splitLines(
        bytes, name, log,
        [&](int number, std::string_view raw) -> std::optional<std::string> {
            IniLine line;
            line.number = number;
            line.text = values::trim(raw);
            if (line.text.empty())
                return std::nullopt;
            if (line.text.front() == '[') {
                line.section = true;
            } else {
                const size_t eq = line.text.find('=');
                if (eq == std::string_view::npos)
                    return std::nullopt;
                line.key = values::toUpper(values::trim(line.text.substr(0, eq)));
                line.value = line.text.substr(eq + 1);
                if (valueRule == Values::Trimmed)
                    line.value = values::trim(line.value);
            }
            if (auto handled = handler(line); !handled)
                return handled.error().message;
            return std::nullopt;
        },
        shownLine);
}

bool IniFile::isSecretKey(std::string_view upperKey) { return upperKey.find("PASS") != std::string_view::npos; }

int IniFile::forEachTextLine(
    std::string_view bytes, std::string_view name, ProgramLog& log, const TextLineHandler& handler)
{
    return splitLines(
        bytes, name, log,
        [&](int, std::string_view raw) -> std::optional<std::string> {
            if (auto handled = handler(raw); !handled)
                return handled.error().message;
            return std::nullopt;
        },
        [](std::string_view raw) { return std::string(raw); });
}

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
    if (auto readable = platform::readWholeFile(file); !readable)
        return values::Error{readable.error().code, readable.error().message + "; the file is left as it is"};
    if (bytes)
        return platform::writeFileAtomically(file, *bytes);
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (ec)
        return values::Error{values::ERR_PATH_ACCESS, "Cannot remove " + file.string() + ": " + ec.message()};
    return {};
}

void IniFile::writeLine(std::string& out, std::string_view key, std::string_view value)
{
    out += key;
    out += '=';
    out += values::replaceControlChars(value);
    out += "\r\n";
}

void IniFile::writeRaw(std::string& out, std::string_view text)
{
    out += values::replaceControlChars(text);
    out += "\r\n";
}

}  // namespace ostrel::core
