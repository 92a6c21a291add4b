// SPDX-License-Identifier: GPL-3.0-or-later
// IniFile: the line reading and writing that every settings file of the system shares (the
// global settings, the exception types, the sites file, and the companion programs' readers of
// them). Files are bytes; nothing here knows a key. A line that a reader cannot use is logged to
// the program log with its file and line number and skipped, so one bad value never costs the
// values after it.
#pragma once

#include "core/ProgramLog.h"

#include "values/Result.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::core {

/// One line of a settings file as the readers see it.
struct IniLine {
    int number = 0;          // 1-based line number
    std::string_view text;   // the whole line, trimmed of blanks
    bool section = false;    // the line begins with "["
    std::string key;         // text before the first "=", trimmed and upper-cased ("" for a section)
    std::string_view value;  // text after the first "=": unchanged, or trimmed when the reader asks

    /// A section line's name between its brackets; nullopt when the closing "]" is missing.
    std::optional<std::string_view> sectionName() const
    {
        if (!section || text.size() < 2 || text.back() != ']')
            return std::nullopt;
        return text.substr(1, text.size() - 2);
    }
};

/**
 * Reads settings files line by line. The rules: a UTF-8 byte-order mark is dropped and a UTF-16
 * file (told by its mark) is read as UTF-16; CR LF, LF and a lone CR each end a line, and a last
 * line without a break is read too; a control character is read as "?" (logged with the line's
 * number, never its text); every line is trimmed of blanks; empty lines and lines with neither
 * "[" at the front nor "=" are passed over. A section line the handler refuses makes the key
 * lines up to the next section be skipped, each logged, so they never land on the section before.
 * Stateless.
 */
class IniFile {
public:
    enum class Values { Unchanged, Trimmed };
    /// What a control character in a value is read and written as: visible, and never trimmed.
    static constexpr char CONTROL_REPLACEMENT = '?';
    /// What a reader does with one line: success, or the reason the line is skipped.
    using LineHandler = std::function<values::Result<void>(const IniLine&)>;

    /// Calls `handler` for every section and key line of `bytes`; each line it refuses is logged
    /// as "<name> line <n> skipped (<reason>): <line>" (a password's value left out) and reading
    /// goes on. Returns the number of
    /// lines refused.
    static int forEachLine(
        std::string_view bytes, Values valueRule, std::string_view name, ProgramLog& log, const LineHandler& handler);

    /// The same over a file. False when the file does not exist; an error (logged with the file
    /// name) when it exists but cannot be read.
    static values::Result<bool> read(
        const std::filesystem::path& file, Values valueRule, ProgramLog& log, const LineHandler& handler);

    /// What a reader of a plain text file does with one line (untrimmed, without its line end).
    using TextLineHandler = std::function<values::Result<void>(std::string_view line)>;

    /// Calls `handler` for every line of `bytes` (byte-order mark dropped, CR LF, LF or CR, a last
    /// line without a break included, empty lines too, other bytes as they are); refused lines are
    /// logged as above.
    static int forEachTextLine(
        std::string_view bytes, std::string_view name, ProgramLog& log, const TextLineHandler& handler);
    /// The same over a file, with the results of read().
    static values::Result<bool> readText(
        const std::filesystem::path& file, ProgramLog& log, const TextLineHandler& handler);

    /// Rewrites a settings file atomically, or removes it when `bytes` is nullopt. A file that is
    /// there but cannot be read is left alone with an error: its settings were not read either,
    /// so writing over it would erase them.
    static values::Result<void> replace(const std::filesystem::path& file, std::optional<std::string_view> bytes);

    /// The file's bytes as UTF-8 text: a UTF-8 byte-order mark dropped, UTF-16 converted.
    static std::string decode(std::string_view bytes);
    /// The bytes to write for `text` so that decode() gives it back whole: a UTF-8 byte-order
    /// mark goes in front of a text that begins with bytes decode() would take for a mark.
    static std::string encode(std::string text);
    /// The bytes to append to a file that holds `fileBytes` so that decode() of the whole gives
    /// the old text followed by `text`: UTF-16 in the file's byte order after a UTF-16 mark (bytes
    /// that are not UTF-8 become U+FFFD), else `text` as it stands.
    static std::string encodeToAppend(std::string_view fileBytes, std::string_view text);

    /// Keys whose values are passwords (their values never reach the log): any key holding "PASS".
    static bool isSecretKey(std::string_view upperKey);

    /// Appends "key=value" and CR LF; control characters in the value become "?", so a value
    /// can never add a line to the file.
    static void writeLine(std::string& out, std::string_view key, std::string_view value);
    /// Appends a line as it stands (section lines, empty lines) and CR LF, control characters as "?".
    static void writeRaw(std::string& out, std::string_view text);
};

}  // namespace ostrel::core
