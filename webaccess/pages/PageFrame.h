// SPDX-License-Identifier: GPL-3.0-or-later
// PageFrame: the pieces every page of the web access is made of (head and foot, title banner,
// "Powered by" footer, table rows and cells in the web-colour settings, links, buttons, pictures,
// the pop-up window script, the WML deck head and foot, the not-monitored page) and the site
// look-ups every page shares. Each builder returns Markup and keeps no state. Reads the context
// only; UI thread.
#pragma once

#include "Markup.h"
#include "PageContext.h"

#include <cstdint>
#include <string_view>

namespace ostrel::webaccess {

/// Cell alignment of addTableCell.
enum class Align : int16_t { Left = 0, Right = 1, Center = 2 };

/// The colours of the web-colour settings, each "#RRGGBB" or its default.
struct WebColours {
    explicit WebColours(const core::GlobalSettings& settings);
    Markup backColor, tableHeading, grid, gridBack, gridHeader, liteBorder, darkBorder, buttonFace, buttonHighlight,
        buttonBorder;
};

/// Options of one table cell; the default is a plain left-aligned cell on the grid background.
struct Cell {
    Align align = Align::Left;
    Markup fontColour;  ///< empty: the page's colour
    bool bold = false;
    Markup background;  ///< empty: WebColGridBack
    bool highlight = false;
    int16_t span = 0;
};

/// Options of a heading row: the default is white text on WebColTableHeading.
struct HeaderStyle {
    bool bold = false;
    bool gridHeader = false;  ///< black text on WebColGridHeader
    bool white = false;       ///< black text on white; wins over gridHeader
};

class PageFrame {
public:
    explicit PageFrame(const PageContext& context);

    const PageContext& context() const { return m_context; }
    const WebColours& colours() const { return m_colours; }
    /// AppTitle escaped for the page.
    Markup appTitle() const;

    // --- page frame ---
    /// The head of a page: an empty title is AppTitle " - Real Time Web Server Monitor"; reloads
    /// every 30 seconds unless noRefresh; an empty background is WebColBackColor.
    Markup HTMLHeader(const Markup& title = {}, bool noRefresh = false, const Markup& background = {}) const;
    Markup HTMLFooter() const;
    static Markup NoCacheMeta();
    static Markup StyleSheet();
    static Markup WMLHeader();
    static Markup WMLFooter();
    Markup PageBanner(const WebClient& client) const;
    Markup PoweredByFooter() const;
    Markup TableStyle() const;

    // --- rows and cells ---
    /// A cell; right-aligned "0" and an empty text show "&nbsp;".
    Markup AddTableCell(const Markup& text, const Cell& cell = {}) const;
    /// AddTableCell appended to `out`: a long table is written into one text.
    void appendTableCell(Markup& out, const Markup& text, const Cell& cell = {}) const;
    Markup AddTableRow(const Markup& label, const Markup& value, bool highlight) const;
    Markup AddHeaderRow(const Markup& text, int16_t span, HeaderStyle style) const;
    static Markup WhiteText(const Markup& text);
    static Markup BlackText(const Markup& text);
    Markup HoverAttributes(const Markup& background) const;
    void appendHoverAttributes(Markup& out, const Markup& background) const;

    // --- links, pictures, buttons ---
    Markup ProductLink() const;
    struct LinkOptions {
        bool noUnderline = false;
        Markup tooltip;
        bool newWindow = false;
    };
    /// An empty caption shows the target, "0" a blank; an empty target gives no link at all.
    static Markup MakeLink(const Markup& target, const Markup& caption, const LinkOptions& options);
    static Markup MakeLink(const Markup& target, const Markup& caption = {});
    static void appendLink(Markup& out, const Markup& target, const Markup& caption, const LinkOptions& options);
    /// A referrer or other address from outside: a link only for http and https, plain text else.
    static Markup outsideLink(std::string_view url, const Markup& tooltip = {});
    /// A picture of "Images/", by file name; wrapped in a link opening in a new window when the
    /// link is not empty.
    static Markup ImageLink(std::string_view image, const Markup& link = {});
    Markup PageButton(const Markup& caption, const Markup& target) const;
    Markup BackToSitesBar(const WebClient& client) const;
    Markup BackToSiteBar(const WebClient& client, std::string_view domain) const;
    Markup LogOffBar(const WebClient& client) const;
    static Markup OpenWindowScript();

    // --- look-ups ---
    /// The first site whose Domain equals the domain, both trimmed and upper-cased; 0 for none.
    int32_t FindSiteByDomain(std::string_view domain) const;
    /// Whether the client may see the site: the site offers web access and the login gives all
    /// sites or is the site's own account (user name trimmed and upper-cased, password exactly).
    /// Callers that are not web clients see every site.
    bool visible(const WebClient& client, int32_t site) const;
    /// FindSiteByDomain, with a site the client may not see counting as none.
    int32_t findVisibleSite(const WebClient& client, std::string_view domain) const;
    Markup NotMonitoredPage(std::string_view domain) const;
    /// The site's domain as the pages' headings show it: a link when it begins with "http://",
    /// or with "www" (made "http://www...").
    Markup headingDomain(const core::SiteRecord& site) const;
    /// The client's path, escaped, for self-links.
    static Markup path(const WebClient& client);
    /// A self-link: path, "?", the command and a percent-encoded value.
    static Markup selfLink(const WebClient& client, Literal command, std::string_view value);
    /// The pop-up links of the visitor tables; empty when the address is no IPv4 or IPv6 address
    /// (the caller then shows the caption alone).
    static Markup visitDetailsScript(std::string_view domain, std::string_view address, int32_t visitNo);
    static Markup previousVisitsScript(std::string_view domain, std::string_view address);
    /// The same into `out` (emptied first), with the domain already percent-encoded.
    static void buildVisitDetailsScript(
        Markup& out, std::string_view encodedDomain, std::string_view address, int32_t visitNo);
    static void buildPreviousVisitsScript(Markup& out, std::string_view encodedDomain, std::string_view address);

    /// Reports a page's run-time error under its label, without a box.
    void report(std::string_view label, std::string_view message) const;

private:
    const PageContext& m_context;
    WebColours m_colours;
};

/// CR LF, the line end of every page.
inline constexpr Literal CRLF = "\r\n";

}  // namespace ostrel::webaccess
