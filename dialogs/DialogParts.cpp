// SPDX-License-Identifier: GPL-3.0-or-later
// See DialogParts.h.
#include "DialogParts.h"

#include "values/FixedText.h"

#include <system_error>

namespace ostrel::dialogs {

void tell(DialogParts& parts, std::string text, platform::PromptIcon icon)
{
    parts.prompter.show({parts.branding.AppTitle, std::move(text), platform::PromptButtons::Ok, icon});
}

void help(DialogParts& parts, const std::string& topic)
{
    if (parts.showHelp)
        parts.showHelp(topic);
}

std::string fileNamePart(std::string_view path)
{
    const size_t cut = path.find_last_of("\\/");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool singleLineText(std::string_view text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

bool safeSiteName(std::string_view name)
{
    return singleLineText(name) && name.find_first_of("[]") == std::string_view::npos;
}

bool folderExists(std::string_view path)
{
    if (path.empty())
        return false;
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::path(std::string(path)), error);
}

std::string notAFullPath(std::string_view folder)
{
    // A folder relative to wherever the monitor was started would be another folder at the next
    // start, and a control character could not stay on the sites file's line.
    if (singleLineText(folder) && std::filesystem::path(std::string(folder)).is_absolute())
        return {};
    return "The log file folder: " + values::replaceControlChars(folder) +
        " is not a full path. Enter it from the root, such as /var/log/apache2.";
}

bool CheckLogFolders(DialogParts& parts, std::string_view list)
{
    for (std::string_view part : values::split(list, ";")) {
        if (part.empty())
            continue;
        // A folder relative to wherever the monitor was started would be another folder at the
        // next start, and a control character could not stay on the sites file's line.
        if (!singleLineText(part) || !std::filesystem::path(std::string(part)).is_absolute()) {
            tell(parts,
                "The log file folder: " + values::replaceControlChars(part) +
                    " is not a full path. Enter it from the root, such as /var/log/apache2.");
            return true;
        }
        if (!folderExists(part)) {
            tell(parts, "The log file folder: " + std::string(part) + " does not exist.");
            return true;
        }
    }
    return false;
}

bool namesNoFile(std::string_view typed)
{
    // Tested as it will be stored: without the blanks around it.
    const std::string path(values::trim(typed));
    std::error_code error;
    return !path.empty() && !std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

}  // namespace ostrel::dialogs
