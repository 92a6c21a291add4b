// SPDX-License-Identifier: GPL-3.0-or-later
// The query's command word and value; see RequestCommand.h.
#include "RequestCommand.h"

#include "values/FixedText.h"
#include "webaccess/server/UrlDecode.h"

#include <algorithm>

namespace ostrel::webaccess {

// Splits the query at its first "&" into word and value; without one both start as the whole
// query, so "A=B" gives the word "A=B" and the value "B".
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
    command.Word = values::toUpper(values::trim(word));
    // Done before decoding, so an escaped "%5F" survives as an underscore.
    std::string underscored(value);
    std::replace(underscored.begin(), underscored.end(), '_', ' ');
    command.Value = PercentDecode(underscored);
    return command;
}

}  // namespace ostrel::webaccess
