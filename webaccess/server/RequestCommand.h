// SPDX-License-Identifier: GPL-3.0-or-later
// RequestCommand: the command word and value of a page request's query, as the dispatch reads
// them ("SITETABLE&site=my_shop" is the word "SITETABLE" and the value "my shop").
#pragma once

#include <string>
#include <string_view>

namespace ostrel::webaccess {

struct RequestCommand {
    /// The text before the first "&" (the whole query without one), trimmed and upper-cased.
    std::string Word;
    /// The text after the first "&" (the whole query without one), cut after its first "=",
    /// every "_" made a blank, then percent-decoded (a browser sends a link's blank as "%20").
    std::string Value;
};

/// Never fails; a bad percent escape is kept as it stands.
RequestCommand ParseRequestCommand(std::string_view query);

}  // namespace ostrel::webaccess
