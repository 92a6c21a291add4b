// SPDX-License-Identifier: GPL-3.0-or-later
// The query's command word and value; see RequestCommand.h.
#include "RequestCommand.h"

#include "webaccess/server/UrlDecode.h"

#include <algorithm>

namespace ostrel::webaccess {
namespace {

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

}  // namespace

RequestCommand ParseRequestCommand(std::string_view query)
{
    std::string_view word = query;
    std::string_view value = query;
    if (auto amp = query.find('&'); amp != std::string_view::npos) {
        word = query.substr(0, amp);
        value = query.substr(amp + 1);
    }
    if (auto eq = value.find('='); eq != std::string_view::npos)
        value = value.substr(eq + 1);

    RequestCommand command;
    word = trimBlanks(word);
    command.Word.assign(word);
    std::transform(command.Word.begin(), command.Word.end(), command.Word.begin(),
        [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    std::string underscored(value);
    std::replace(underscored.begin(), underscored.end(), '_', ' ');
    command.Value = PercentDecode(underscored);
    return command;
}

}  // namespace ostrel::webaccess
