// SPDX-License-Identifier: GPL-3.0-or-later
// HitTests: the three tests the line decoder puts to every hit: is it excluded by the site's
// lists, which browser sent it, and which search-engine spider (if any). Shared as they are by
// the monitor's decoder and the rebuild utility's. Plain C++; agents, addresses and pages come
// from logs, so every test takes any bytes of any length and reads nothing past them.
#pragma once

#include "RobotsCache.h"

#include "core/ErrorReporter.h"
#include "core/settings/SiteRecord.h"

#include <string>
#include <string_view>

namespace ostrel::engine {

/**
 * True when the address matches the site's Exclude list or the page its ExcludePages list. A list
 * is one pattern or patterns separated by ";" (a final ";" ends the list; items are not trimmed;
 * an empty item matches only an empty text), compared case-sensitively with WildcardMatch, item
 * by item, never as a part of the text. The page is the decoder's page: without its leading "/"
 * when its extension is listed.
 */
bool IsExcluded(std::string_view address, std::string_view page, const core::SiteRecord& site);

/**
 * The short browser code kept with a visitor: "IE6" (MSIE 6), "OP" (Opera), "MSProxy", "NS4"
 * (Mozilla/4 with "+" for blanks, as W3C logs write agents), the product after "compatible;" cut
 * to five bytes ("Konq3"), "OT" for the product's own requests, or else the agent as it came. An
 * agent that ends right after "MSIE" has no version to read: that is reported under
 * "SelectBrowser" (no box) and gives "", the unrecognised browser.
 */
std::string SelectBrowser(std::string_view agent, core::ErrorReporter& errors);

/**
 * The spider behind the agent: a search engine's name from the fixed word list, the agent itself
 * for one that calls itself a spider, robot or crawler, "All Others" for a handful of known
 * robots, "Auto Detected" for an address or agent in the robots cache; "" for a person.
 */
std::string DetectSpider(std::string_view agent, std::string_view address, const RobotsCache& robots);

}  // namespace ostrel::engine
