// SPDX-License-Identifier: GPL-3.0-or-later
// Whole pages against fixtures written from the pages' descriptions: tests/fixtures/webaccess/
// holds each page with LF line ends and its shared pieces written as "@NAME@" (see pieces()).
#include "PagesFixture.h"

#include "values/FixedText.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace ostrel::test {

namespace {

const std::string HOVER_TAIL = "' ";

// The title goes in as it stands, so a fixture's argument must already be escaped the way the page
// writes it. Blanks count too, such as the two before Arial, because the result is compared
// character by character.
std::string head(const std::string& title, bool refresh)
{
    // The first literal is wrapped in std::string because + cannot join two plain literals.
    // Without it the conditional part would not compile.
    return std::string("<HTML>\n<HEAD>\n<META http-equiv=\"Content-Type\" content=\"text/html\">\n") +
        (refresh ? "<META http-equiv=\"Refresh\" content=\"30\">\n" : "") +
        "<META HTTP-EQUIV=\"Pragma\" CONTENT=\"no-cache\">\n<META HTTP-EQUIV=\"Expires\" CONTENT=\"-1\">\n" +
        "<TITLE>" + title + "</TITLE>\n" +
        "<STYLE TYPE=\"text/css\">\n<!--\na:link       { color: #003477 }\na:visited    { color: #002477 }\n"
        "a:hover      {\ncolor : #630000;\ntext-decoration : underline;\n}\n-->\n</STYLE>\n" +
        "</HEAD>\n<BODY bgcolor=\"#FFFFFF\" style=\"font-family: Tahoma, Trebuchet MS,  Arial; font-size: 10pt\" "
        "topmargin=\"0\" leftmargin=\"0\">\n";
}

// Takes the colour a cell returns to when the pointer leaves it, which has to be the cell's own
// background. The attribute values use single quotes because the script inside them holds double
// quotes, and both the two blanks in the middle and the one at the end are part of the comparison.
std::string hover(const std::string& back)
{
    return " onMouseover='this.bgColor=\"#C1D2EE\"'  onMouseout='this.bgColor=\"" + back + "\"' ";
}

const std::string TABLE_STYLE =
    "style=\"border-left:2px solid #1F77F6; border-right:2px solid #00138C; border-top:2px solid #1F77F6; "
    "border-bottom:2px solid #00138C; font-family:  Tahoma,  MS Sans Serif,  Arial; font-size: 8pt; "
    "border-collapse:collapse\"";

// Shared by the BUTTON and BACK pieces. hover() ends with a blank and " align" begins with one, so
// the expected cell has two blanks there, as the button test in PageFrameTest.cpp also expects.
std::string button(const std::string& caption, const std::string& target)
{
    return "<table border=\"1\" cellpadding=\"2\" cellspacing=\"0\" style=\"border:1px solid #316AC5; "
           "border-collapse: collapse; font-family:Tahoma; font-size:8pt\" width=\"85\">\n<tr>\n<td "
           "bgcolor=\"#E1E6E8\"" +
        hover("#E1E6E8") + " align=\"center\">\n<a href=\"" + target + "\" style=\"text-decoration: none\" >" +
        caption + "</a></td>\n</tr>\n</table>\n";
}

/// The expansion of one "@NAME@" or "@NAME:argument@" piece.
std::string piece(const std::string& name, const std::string& arg)
{
    const std::string domain = "https://www.quorvane.example/ostrel/";
    // HEAD without an argument takes the default title, while HEADNR just below has no default and
    // leaves out the 30 second refresh.
    if (name == "HEAD")
        return head(arg.empty() ? "Ostrel - Real Time Web Server Monitor" : arg, true);
    if (name == "HEADNR")
        return head(arg, false);
    if (name == "FOOT")
        return "</BODY>\n<HEAD>\n<META HTTP-EQUIV=\"Pragma\" CONTENT=\"no-cache\">\n"
               "<META HTTP-EQUIV=\"Expires\" CONTENT=\"-1\">\n</HEAD>\n</HTML>\n";
    if (name == "TS")
        return TABLE_STYLE;
    if (name == "HOVER")
        return hover(arg.empty() ? "#FFFFFF" : arg);
    // The time in the banner is fixed, so a page matches only when it is built with the clock at
    // 2026-12-18 10:30:00. The argument is the text below the time.
    if (name == "BANNER")
        return "<table border=\"1\" width=\"100%\" bgcolor=\"#2E53AB\"" + TABLE_STYLE +
            " cellspacing=\"0\" cellpadding=\"5\">\n<tr>\n<td valign=\"top\">\n<p align=\"left\"><font "
            "color=\"#FFFFFF\"><font face=\"Arial\" size=\"4\"><b>Ostrel Web Access</b></font><br></td>\n<td "
            "valign=\"top\">\n<p align=\"right\"><font color=\"#FFFFFF\">2026-12-18 10:30:00<br><br>" +
            arg + "</td>\n</tr>\n</table>\n<p>\n";
    if (name == "BUTTON") {
        // Splits at the first bar: "Back|/?SITES" gives the caption "Back" and the target
        // "/?SITES". Without a bar, find gives npos and bar + 1 wraps to 0, so the whole argument
        // serves as both.
        const size_t bar = arg.find('|');
        return button(arg.substr(0, bar), arg.substr(bar + 1));
    }
    if (name == "BACK")
        return "<p align=\"center\">" + button("Back", arg) + "</p>\n";
    if (name == "PRODUCT")
        return " <a href=\"" + domain + "\"><b>Ostrel</b></a> ";
    if (name == "SCRIPT")
        return "<script language=\"JavaScript\">\n<!--\nfunction openUIWindow(NewPage)\n{\nnew_win = "
               "window.open(\"\",\"new_win\",\"top=50px,left=25px,width=650px,height=400px,toolbar=yes,menubar=no,"
               "location=no,status=no,directories=no,scrollbars=yes,resizable=yes\");\nnew_win.location.href = "
               "NewPage;\n}\n// -->\n</script>\n";
    if (name == "POWERED")
        return "<p align=\"center\"><font size=\"1\">Powered by Ostrel Version 2.0.007. <br>For more information go "
               "to <a href=\"" +
            domain + "\">" + domain + "</a></font><br><a href=\"" + domain +
            "\" target=\"_blank\"><img src=\"applogo.gif\" border=\"0\"></a></p>\n";
    // ADD_FAILURE does not stop the test: the unknown piece becomes empty text and the remaining
    // pieces are still expanded, so one run reports all unknown names of a fixture.
    ADD_FAILURE() << "no piece " << name;
    return {};
}

}  // namespace

// Copies the fixture to the result, replacing each marked piece by what piece() returns. Expanded
// text goes straight to the output and is not searched again, so a piece cannot contain further
// pieces.
std::string golden(const std::string& name)
{
    // Binary mode keeps the line ends as stored. A fixture that cannot be opened gives an empty
    // string, so the comparison in expectPage fails instead of passing unnoticed.
    std::ifstream file(std::string(OSTREL_FIXTURES) + "/webaccess/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::string in = text.str(), out;
    for (size_t at = 0; at < in.size();) {
        // For "a@TS@b" the marks are at 1 and 4: "a" is copied, inner is the 2 characters "TS",
        // and the search goes on at 5 with "b".
        const size_t open = in.find('@', at);
        if (open == std::string::npos) {
            out += in.substr(at);
            break;
        }
        const size_t close = in.find('@', open + 1);
        out += in.substr(at, open - at);
        const std::string inner = in.substr(open + 1, close - open - 1);
        // Only the first colon separates name and argument, so an argument may hold colons itself,
        // as a full web address does. "NAME" and "NAME:" both give an empty argument.
        const size_t colon = inner.find(':');
        out += piece(inner.substr(0, colon), colon == std::string::npos ? "" : inner.substr(colon + 1));
        at = close + 1;
    }
    return out;
}

/// Writes the page into the folder OSTREL_WRITE_PAGES names, when it is set, so a reviewer can
/// open it in a browser.
void keep(const std::string& name, const std::string& page)
{
    // getenv gives null when the variable is not set, and then nothing is written. The temporary
    // stream closes the file at the end of the statement, and a folder that cannot be written to
    // does not fail the test.
    if (const char* folder = std::getenv("OSTREL_WRITE_PAGES"))
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary) << page;
}

std::string crlf(const std::string& text) { return values::replaceAll(text, "\n", "\r\n"); }

// Adds the comparison with a fixture to the shared page test, so each test below only has to name
// a file and build the page.
class GoldenPages : public PagesTest {
protected:
    void expectPage(const std::string& fixture, const std::string& page)
    {
        // Runs before the checks, so the page is there to look at even when it differs from its
        // fixture.
        keep(fixture, page);
        EXPECT_EQ(lf(page), golden(fixture)) << fixture;
        // The comparison above ignores the kind of line end, so this one checks it: a lone LF in
        // the page comes back from the round trip as CR LF and shows up as a difference.
        EXPECT_EQ(page, crlf(lf(page))) << fixture << ": every line ends CR LF";
    }
};

TEST_F(GoldenPages, SitesPageListsEverySiteWithItsCounters)
{
    expectPage("sites.html", pages.SitesTable(allSitesClient()));
}

TEST_F(GoldenPages, VisitorTableOfOneSite)
{
    expectPage("visitors.html", pages.VisitorsTable(allSitesClient(), "www.shop.example"));
    // The same site must be found when its domain comes with blanks around it and in other letter
    // case.
    EXPECT_NE(
        pages.VisitorsTable(allSitesClient(), " WWW.SHOP.example ").find("2 Active Visitors."), std::string::npos);
}

TEST_F(GoldenPages, VisitorTableOfAllSitesInOne)
{
    expectPage("visitors-all.html", pages.VisitorsTable(allSitesClient(), "all"));
}

TEST_F(GoldenPages, VisitDetailsOfTodaysVisits)
{
    fillDatabase();
    // The value is domain, address and visit number. The second one has an IPv6 address, whose own
    // colons must not be taken for the end of the domain.
    expectPage("details.html", pages.VisitorDetailsTable(allSitesClient(), "www.shop.example:10.0.0.5!251"));
    expectPage("details-v6.html", pages.VisitorDetailsTable(allSitesClient(), "www.shop.example:2001:db8::7!1"));
}

TEST_F(GoldenPages, AlertTypesAlertsSpidersAndExceptionsOfToday)
{
    const webaccess::WebClient all = allSitesClient();
    expectPage("alerttypes.html", pages.AlertsTypeList(all, "www.shop.example"));
    expectPage("alerts.html", pages.AlertsTable(all, "www.shop.example"));
    // The alert number travels in the same string as the domain, so the page method has to cut it
    // off before it looks up the site.
    expectPage("alerts2.html", pages.AlertsTable(all, "www.shop.example&alertno=2"));
    expectPage("spiders.html", pages.SpidersTable(all, "www.shop.example"));
    expectPage("exceptions.html", pages.ExceptionsTable(all, "www.shop.example"));
}

TEST_F(GoldenPages, LoginPages)
{
    expectPage("login.html", pages.LoginTable(webaccess::WebClient{}));
    expectPage("invalid.html", pages.InvalidLogin(webaccess::WebClient{}));
    expectPage("loggedoff.html", pages.LoggedOff(webaccess::WebClient{}));
}

TEST_F(GoldenPages, WmlSitesDeck)
{
    webaccess::WebClient wap = allSitesClient();
    // The flag alone makes SitesTable return a WML deck in place of the HTML page. The remaining
    // client data is that of the HTML tests.
    wap.IsWAP = true;
    expectPage("sites.wml", pages.SitesTable(wap));
}

}  // namespace ostrel::test
