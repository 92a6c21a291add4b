// SPDX-License-Identifier: GPL-3.0-or-later
// What the pages show for whom: site accounts, hidden and paused sites, limits of the lists, the
// tags the table pages leave behind, hostile text from logs and tables, and valid WML.
#include "PagesFixture.h"

#include "core/visits/VisitDatabase.h"
#include "values/FixedText.h"

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>

namespace ostrel::test {

namespace {

// Counts matches that do not overlap, since each search starts behind the previous match: "aa" is
// found twice in "aaaa", at 0 and 2.
size_t countOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

/// xmllint's verdict on a deck as the web server sends it: the XML prolog and WML 1.1 document
/// type in front. Empty when it is well-formed.
std::string xmllint(const std::string& deck, const TempDir& folder)
{
    const std::filesystem::path file = folder.write("deck.wml",
        "<?xml version=\"1.0\"?>\r<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.1//EN\" "
        "\"http://www.wapforum.org/DTD/wml_1.1.xml\">\r\n" +
            deck);
    // xmllint writes its complaints to the error stream, so 2>&1 is needed to get them into the
    // pipe, and --noout keeps the deck itself out of the result. Without --valid the document type
    // is named but the deck is not checked against it, and --nonet forbids fetching it.
    const std::string command = "xmllint --noout --nonet " + file.string() + " 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        // A failing exit without any message would otherwise return an empty string, which the
        // callers take as well-formed. If xmllint is not installed, the shell's own message
        // arrives through the pipe and fails the test as well.
        if (pclose(pipe) != 0 && out.empty())
            out = "xmllint failed";
    } else {
        out = "xmllint not started";
    }
    return out;
}

/// Every tag and attribute of the page is one the page frame writes itself: no script but the
/// pop-up function, no event handler but the cells' hover colours, no picture but the logos, and
/// links only to the server's own pages, the pop-up and web addresses.
void expectOnlyOwnMarkup(const std::string& text)
{
    // The style sheet and the pop-up function sit in comments of their own.
    const std::string page = std::regex_replace(text, std::regex("<!--[\\s\\S]*?-->"), "");
    // The groups are the slash of a closing tag, the name and the attributes. Quoted parts are
    // matched as a whole, so a ">" inside a value does not end the tag early. Text that was
    // escaped has &lt; and is not matched at all.
    static const std::regex TAG("<(/?)([A-Za-z!]+)((?:[^>\"']|\"[^\"]*\"|'[^']*')*)>");
    // The value may be quoted either way, bare as in bgcolor=#2660DD, or missing. A quoted value
    // is consumed whole, so words inside it are not taken for further attributes.
    static const std::regex ATTRIBUTE("\\s([A-Za-z-]+)(?:=(\"[^\"]*\"|'[^']*'|[^\\s>]*))?");
    const std::set<std::string> tags{"html", "head", "meta", "title", "style", "body", "table", "tr", "td", "p", "font",
        "b", "a", "img", "br", "center", "script", "form", "input", "!--"};
    for (auto t = std::sregex_iterator(page.begin(), page.end(), TAG); t != std::sregex_iterator(); ++t) {
        const std::string name = values::toLower((*t)[2].str());
        EXPECT_TRUE(tags.count(name)) << "tag " << (*t)[0];
        if (name == "script") {
            // An opening script tag has to be exactly the one of the pop-up function, so a src
            // attribute or any other addition fails. The second condition lets the closing tag
            // pass.
            EXPECT_TRUE((*t)[0] == "<script language=\"JavaScript\">" || (*t)[1] == "/") << (*t)[0];
        }
        // The copy is needed because the regex iterators point into the string they search, so it
        // has to live as long as the loop below.
        const std::string attributes = (*t)[3];
        for (auto a = std::sregex_iterator(attributes.begin(), attributes.end(), ATTRIBUTE);
             a != std::sregex_iterator(); ++a) {
            const std::string attribute = values::toLower((*a)[1].str());
            std::string value = (*a)[2];
            // Removes the pair of quotes, so "/?SITES" in quotes is tested as /?SITES. A bare
            // value has none and stays as it is.
            if (value.size() >= 2 && (value[0] == '"' || value[0] == '\''))
                value = value.substr(1, value.size() - 2);
            if (attribute.starts_with("on")) {
                EXPECT_TRUE(attribute == "onmouseover" || attribute == "onmouseout") << (*t)[0];
                // regex_match demands that the whole value fits, so a further statement after the
                // colour fails. Red is the one colour accepted by name.
                EXPECT_TRUE(std::regex_match(value, std::regex("this\\.bgColor=\"(#[0-9A-Fa-f]{6}|Red)\""))) << (*t)[0];
            }
            if (attribute == "href") {
                // The last condition accepts relative paths. In "shop.example/index.htm" the slash
                // is at 12 and the missing colon counts as npos, the largest value, so it passes.
                // In "javascript:alert(1)" the colon is at 10 and the slash is missing, so it
                // fails.
                const bool own = value.starts_with("/") || value.starts_with("javascript:openUIWindow('?") ||
                    value.starts_with("http://") || value.starts_with("https://") || value.starts_with("./") ||
                    value.starts_with("#") || (!value.starts_with("//") && value.find(':') > value.find('/'));
                EXPECT_TRUE(own) << (*t)[0];
                if (value.starts_with("javascript:")) {
                    // The domain part allows only characters left over by percent-encoding and the
                    // address part only those of a numeric address, so neither can hold the quote
                    // that would end the script string. The visit number after "!" is optional
                    // because ?PREVIOUS links have none.
                    EXPECT_TRUE(std::regex_match(value,
                        std::regex("javascript:openUIWindow\\('\\?(VISITOR|PREVIOUS)&domain=[A-Za-z0-9%._~-]*:"
                                   "[0-9A-Fa-f:.]+(!\\d+)?'\\)")))
                        << value;
                }
            }
        }
    }
}

}  // namespace

using PagesBehaviour = PagesTest;

TEST_F(PagesBehaviour, ASiteAccountSeesItsOwnSiteOnly)
{
    const webaccess::WebClient shop = shopClient();
    const std::string page = pages.SitesTable(shop);
    EXPECT_NE(page.find("Your Monitored Sites"), std::string::npos);
    EXPECT_NE(page.find("<img src=\"shop.gif\" border=\"0\"><p>"), std::string::npos);
    EXPECT_NE(page.find("?SITETABLE&site=www.shop.example"), std::string::npos);
    EXPECT_EQ(page.find("blog.example"), std::string::npos);
    // Another site gets the same answer on these pages as a domain that is not monitored at all,
    // so a site account cannot tell the two cases apart.
    for (const std::string& other : {pages.VisitorsTable(shop, "blog.example"),
             pages.SpidersTable(shop, "blog.example"), pages.AlertsTable(shop, "blog.example"),
             pages.ExceptionsTable(shop, "blog.example"), pages.PreviousVisitsTable(shop, "blog.example:66.249.66.1")})
        EXPECT_NE(other.find("<p>The Domain: <b>blog.example</b> is not being monitored by Ostrel"), std::string::npos);
}

TEST_F(PagesBehaviour, SitesWithoutWebAccessOrDeletedAreNotShown)
{
    sites.site(2).WebAccess = false;
    EXPECT_EQ(pages.SitesTable(allSitesClient()).find("blog.example"), std::string::npos);
    EXPECT_NE(pages.VisitorsTable(allSitesClient(), "blog.example").find("is not being monitored"), std::string::npos);
    // Web access is switched on again first, so that the last check depends on Deleted alone.
    sites.site(2).WebAccess = true;
    sites.site(2).Deleted = true;
    EXPECT_EQ(pages.SitesTable(allSitesClient()).find("blog.example"), std::string::npos);
}

TEST_F(PagesBehaviour, WithoutSpidersTheSitesTableHasSevenColumns)
{
    settings.NoSpiders = true;
    const std::string page = pages.SitesTable(allSitesClient());
    // Both full-width cells of the page have to shrink with the table. One left at the old width
    // would lower this count.
    EXPECT_EQ(countOf(page, "colspan=\"7\""), 2u);
    EXPECT_EQ(page.find("SPIDERS"), std::string::npos);
}

TEST_F(PagesBehaviour, TheFooterFileAndTheLogOffBarFollowTheSitesTable)
{
    // The file has a bare LF, but the page below shows CR LF, so its line ends are converted on
    // the way. Its mark-up and its apostrophe arrive unescaped, because the footer is meant to be
    // HTML, unlike text from logs.
    program.write("webfooter.htm", "<i>Operator's footer</i>\nsecond line");
    settings.WebAccessControl = true;
    const std::string page = pages.SitesTable(allSitesClient());
    EXPECT_NE(
        page.find("<p>\r\n<i>Operator's footer</i>\r\nsecond line\r\n<p align=\"center\"><table"), std::string::npos);
    EXPECT_NE(page.find("<a href=\"/?LOGOFF\" style=\"text-decoration: none\" >Log Off</a>"), std::string::npos);
}

TEST_F(PagesBehaviour, PagesNeedingASlotAreEmptyForOtherCallersAndLogged)
{
    // Apart from the one flag this caller keeps its default values, so it has no slot until
    // ClientNo is changed below.
    webaccess::WebClient caller;
    caller.IsWebClient = false;
    EXPECT_EQ(pages.SitesTable(caller), "");
    // The result alone is just an empty string, so the log entry is what tells an operator which
    // call was refused.
    EXPECT_NE(TempDir::read(program / "QVM.LOG").find("Interface.SitesTable"), std::string::npos);
    // A caller outside the web server sees the visitor table without the bars.
    caller.ClientNo = -1;
    const std::string table = pages.SiteTable(caller, 1);
    EXPECT_NE(table.find("2 Active Visitors.</font>"), std::string::npos);
    EXPECT_EQ(table.find("?SITES"), std::string::npos);
}

TEST_F(PagesBehaviour, AVisitOfAnEarlierDayShowsOnlyTheHeading)
{
    fillDatabase();
    // The same address as in the golden details page, but visit 250 instead of 251. The page still
    // opens with its heading, and the two checks after it make sure that no figures follow.
    const std::string page = pages.VisitorDetailsTable(allSitesClient(), "www.shop.example:10.0.0.5!250");
    EXPECT_NE(page.find("[Visitor Information] "), std::string::npos);
    EXPECT_EQ(page.find("Number Of Visits"), std::string::npos);
    EXPECT_EQ(page.find("Pages Visted"), std::string::npos);
}

TEST_F(PagesBehaviour, PreviousVisitsShowTheOldest200OfTheSite)
{
    fillDatabase();
    const std::string page = pages.PreviousVisitsTable(allSitesClient(), "www.shop.example:10.0.0.5");
    // The visit number fills the first cell of a row and is padded with zeros to nine digits, so a
    // row start followed by 0000 matches each visit row once and no heading row.
    EXPECT_EQ(countOf(page, "<tr>\r\n<td bgcolor=\"#FFFFFF\" >0000"), 200u);
    EXPECT_NE(page.find(">000000001</td>"), std::string::npos);
    EXPECT_NE(page.find(">000000200</td>"), std::string::npos);
    EXPECT_EQ(page.find(">000000201</td>"), std::string::npos);
    EXPECT_NE(page.find("200 Previous Visits</font>"), std::string::npos);
    // The address has a visit on the other site as well, so the search has to go by site and
    // address together.
    EXPECT_EQ(page.find("07:00:00"), std::string::npos) << "the blog's visit of the address";

    const std::string v6 = pages.PreviousVisitsTable(allSitesClient(), "www.shop.example:2001:db8::7");
    EXPECT_NE(v6.find("Previous Visits For v6.example On "), std::string::npos);
    EXPECT_NE(v6.find("1 Previous Visits</font>"), std::string::npos);
    EXPECT_NE(v6.find("<td align=\"center\" bgcolor=\"#FFFFFF\" >Y</td>"), std::string::npos);

    const std::string unknown = pages.PreviousVisitsTable(allSitesClient(), "www.shop.example:10.9.9.9");
    // An address without visits is no error: the place of the host name stays empty, which leaves
    // two blanks in the heading, and the count is 0.
    EXPECT_NE(unknown.find("Previous Visits For  On <a href"), std::string::npos);
    EXPECT_NE(unknown.find("0 Previous Visits</font>"), std::string::npos);
}

TEST_F(PagesBehaviour, ReferrersShowThe200WithMostVisitsAndLeaveTheUsualTag)
{
    fillDatabase();
    const std::string page = pages.ReferrersTable(allSitesClient(), "www.shop.example");
    // The list falls by one visit per place: place 1 has 250 and place 200 has 250 - 199 = 51.
    // Checking both ends proves the order and the cut together.
    EXPECT_NE(page.find(">1</td><td align=\"right\" bgcolor=\"#FFFFFF\" >250</td>"), std::string::npos);
    EXPECT_NE(page.find(">200</td><td align=\"right\" bgcolor=\"#FFFFFF\" >51</td>"), std::string::npos);
    EXPECT_NE(page.find("200 Referring Sites</font>"), std::string::npos);
    EXPECT_EQ(page.find("blogref"), std::string::npos);
    EXPECT_EQ(page.find("Refresh"), std::string::npos);
    // The list needs the table sorted by visits, but the table object is shared, so the page has
    // to put the usual index back before it returns.
    EXPECT_EQ(database->TBREF.IndexName(), "key0");

    // Fewer than 200: the ones with visits only, numbered without gaps.
    sites.site(1).Name = "Blog";
    // The request still uses the same domain, yet the list changes with the site's name, so the
    // referrers are looked up by name and not by domain.
    const std::string blog = pages.ReferrersTable(allSitesClient(), "www.shop.example");
    EXPECT_NE(blog.find("1 Referring Sites</font>"), std::string::npos);
    // A name of 30 characters finds no rows and gives an empty list, not an error.
    sites.site(1).Name = "A site name longer than twenty";
    EXPECT_NE(
        pages.ReferrersTable(allSitesClient(), "www.shop.example").find("0 Referring Sites</font>"), std::string::npos);
    // Switching referrers off for a site gives the answer of an unknown domain, not an empty list.
    sites.site(1).WebReferrers = false;
    EXPECT_NE(
        pages.ReferrersTable(allSitesClient(), "www.shop.example").find("is not being monitored"), std::string::npos);
}

TEST_F(PagesBehaviour, EveryDeckIsWellFormedWml)
{
    // 2026-12-18, issue 38: text from logs and settings can never break a deck or add a variable.
    sites.site(1).Name = "Shop & <Co> \"$(x)\"";
    // Combines the cases the deck must survive: a tag, a WML variable, a control character that
    // XML does not allow, and the byte E9, which is not valid UTF-8 on its own.
    seams.visitors[1].DNS = "<b>$(HOME)</b> \x01 caf\xE9";
    // The sequence "]]>" may not appear unescaped in XML text, and neither may the bare ampersand.
    seams.visitors[1].CurrentPage = "/a?b=1&c=]]>";
    webaccess::WebClient wap = allSitesClient();
    wap.IsWAP = true;
    TempDir folder;
    const std::string deck = pages.SitesTable(wap);
    EXPECT_EQ(xmllint(deck, folder), "");
    EXPECT_NE(deck.find("Shop &amp; &lt;Co&gt; &quot;$$(x)&quot;"), std::string::npos);
    EXPECT_NE(deck.find("$$(HOME)"), std::string::npos);

    // Without visitors the deck takes another path and shows a sentence with a time, so it is
    // checked for being well-formed separately.
    sites.site(1).CurrentVisitors = 0;
    const std::string quiet = pages.SitesTable(wap);
    EXPECT_NE(quiet.find("<p>No current visitors since 2026-12-18 10:29:05</p>\r\n"), std::string::npos);
    EXPECT_EQ(xmllint(quiet, folder), "");

    // Even the refusal has to be a proper deck, because the device that asked cannot show plain
    // HTML.
    settings.WAPAccess = false;
    const std::string off = pages.SitesTable(wap);
    EXPECT_NE(off.find("<p>WAP access is not enabled on this server.</p>"), std::string::npos);
    EXPECT_EQ(xmllint(off, folder), "");
}

TEST_F(PagesBehaviour, ScriptFromLogsAndTablesStaysText)
{
    // 2026-12-18, issue 38: every outside text is escaped, and only web addresses become links.
    const std::string payloads[] = {"<script>alert(1)</script>", "\"><img src=x onerror=alert(2)>",
        "javascript:alert(3)", "'-alert(4)-'", "x\" onmouseover=\"alert(5)"};
    sites.site(1).Domain = "www.shop.example\"><script>alert(6)</script>";
    sites.site(1).WebLogo = "logo.gif\" onerror=\"alert(7)";
    seams.visitors[1].FriendlyName = payloads[0];
    seams.visitors[1].CurrentPage = payloads[1];
    seams.visitors[1].Referrer = payloads[2];
    seams.visitors[1].Browser = payloads[3];
    seams.visitors[1].CountryName = payloads[4];
    // The address would end the script string of the visit link. It is not a numeric address, so
    // visitDetailsScript has nothing to return for it.
    seams.visitors[2].IPAddress = "10.0.0.6');alert(8);//";
    core::Grid& alerts = seams.grids.logGrid;
    alerts.setText(1, core::ALERT_COL_PAGE, payloads[1]);
    alerts.setText(1, core::ALERT_COL_REFERRER, payloads[2]);
    alerts.setRowData(1, "1:10.0.0.5');alert(9);//");
    seams.grids.exGrid.setText(1, core::EXCEPTION_COL_DETAILS, payloads[0]);
    seams.grids.spiderGrid.setText(2, core::SPIDER_COL_ENGINE, payloads[1]);
    sites.AlertRules[1].Name = payloads[4];

    const webaccess::WebClient all = allSitesClient();
    // Read after the domain was changed above, so the pages are asked for under the altered name
    // and find the site instead of answering that it is not monitored.
    const std::string domain = sites.site(1).Domain;
    std::vector<std::string> files;
    TempDir shown;
    // The last call passes a payload as the domain itself. No site has it, so it tests the message
    // that repeats the unknown domain.
    for (const std::string& page : {pages.SitesTable(all), pages.VisitorsTable(all, domain),
             pages.VisitorsTable(all, "all"), pages.AlertsTypeList(all, domain), pages.AlertsTable(all, domain),
             pages.AlertsTable(all, domain + "&alertno=2"), pages.SpidersTable(all, domain),
             pages.ExceptionsTable(all, domain), pages.VisitorsTable(all, payloads[0])}) {
        expectOnlyOwnMarkup(page);
        // The size of the list numbers the files, page0.html first. The folder object is declared
        // outside the loop because the files must still exist when the browser loads them.
        files.push_back("file://" + shown.write("page" + std::to_string(files.size()) + ".html", page).string());
    }
    // The same pages in a real browser, every cell hovered: no dialog opens.
    if (!std::filesystem::exists("/usr/lib/chromium/chromium"))
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps installs it)";
    // OSTREL_SERVERS has to be a string literal, since it is joined to its neighbours at compile
    // time.
    std::string command = "/usr/bin/python3 " OSTREL_SERVERS "/browser.py pages";
    for (const std::string& file : files)
        command += " '" + file + "'";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
    }
    // Requires the report of an empty dialog list, so a browser that did not start and printed
    // nothing fails here. The next check alone would pass on empty output.
    EXPECT_NE(out.find("\"dialogs\": []"), std::string::npos) << out;
    EXPECT_EQ(out.find("alert"), std::string::npos) << out;
}

}  // namespace ostrel::test
