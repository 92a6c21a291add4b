// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces every page is made of, with the mark-up written out by hand.
#include "PagesFixture.h"

#include "webaccess/pages/Markup.h"

namespace ostrel::test {

namespace {

using webaccess::Align;
using webaccess::Markup;
using webaccess::PageFrame;

}  // namespace

using PageFrameTest = PagesTest;

TEST_F(PageFrameTest, HeaderHasTheDefaultTitleRefreshAndBackground)
{
    // The expected text is written out here with its CR LF ends and not built by the helpers of
    // the golden pages, so a mistake in those cannot hide one in the header.
    const std::string head = pages.frame().HTMLHeader().str();
    EXPECT_EQ(head,
        "<HTML>\r\n<HEAD>\r\n<META http-equiv=\"Content-Type\" content=\"text/html\">\r\n"
        "<META http-equiv=\"Refresh\" content=\"30\">\r\n"
        "<META HTTP-EQUIV=\"Pragma\" CONTENT=\"no-cache\">\r\n<META HTTP-EQUIV=\"Expires\" CONTENT=\"-1\">\r\n"
        "<TITLE>Ostrel - Real Time Web Server Monitor</TITLE>\r\n"
        "<STYLE TYPE=\"text/css\">\r\n<!--\r\na:link       { color: #003477 }\r\na:visited    { color: #002477 }\r\n"
        "a:hover      {\r\ncolor : #630000;\r\ntext-decoration : underline;\r\n}\r\n-->\r\n</STYLE>\r\n"
        "</HEAD>\r\n<BODY bgcolor=\"#FFFFFF\" style=\"font-family: Tahoma, Trebuchet MS,  Arial; font-size: 10pt\" "
        "topmargin=\"0\" leftmargin=\"0\">\r\n");
    // The second argument drops the refresh, so a page opened for reading is not loaded again
    // after 30 seconds, and the given title replaces the default one.
    const std::string details = pages.frame().HTMLHeader(Markup("Visit Details"), true).str();
    EXPECT_EQ(details.find("Refresh"), std::string::npos);
    EXPECT_NE(details.find("<TITLE>Visit Details</TITLE>"), std::string::npos);
}

TEST_F(PageFrameTest, FooterRepeatsTheNoCacheHead)
{
    EXPECT_EQ(pages.frame().HTMLFooter().str(),
        "</BODY>\r\n<HEAD>\r\n<META HTTP-EQUIV=\"Pragma\" CONTENT=\"no-cache\">\r\n"
        "<META HTTP-EQUIV=\"Expires\" CONTENT=\"-1\">\r\n</HEAD>\r\n</HTML>\r\n");
}

// Each row pairs a text and its options with the exact cell expected. The blank before the closing
// bracket is there with and without hover colours, so changing the attribute spacing breaks these
// rows and the golden pages alike.
TEST_F(PageFrameTest, CellsFollowTheirOptions)
{
    const PageFrame& f = pages.frame();
    const std::string hover = " onMouseover='this.bgColor=\"#C1D2EE\"'  onMouseout='this.bgColor=\"#FFFFFF\"' ";
    struct Case {
        const char* name;
        Markup text;
        webaccess::Cell cell;
        std::string expected;
    };
    // An empty text and the right-aligned "0" become a non-breaking space, so the cell is not left
    // without content. A "-" stays visible but gets no hover colours even when highlight is set.
    const Case cases[] = {
        {"plain", Markup("text"), {}, "<td bgcolor=\"#FFFFFF\" >text</td>"},
        {"right zero", Markup("0"), {.align = Align::Right}, "<td align=\"right\" bgcolor=\"#FFFFFF\" >&nbsp;</td>"},
        {"dash has no hover", Markup("-"), {.highlight = true}, "<td bgcolor=\"#FFFFFF\" >-</td>"},
        {"span and hover", Markup("x"), {.highlight = true, .span = 2},
            "<td colspan=\"2\"  bgcolor=\"#FFFFFF\" " + hover + ">x</td>"},
        {"colour and bold", Markup("y"), {.align = Align::Center, .fontColour = Markup("Red"), .bold = true},
            "<td align=\"center\" bgcolor=\"#FFFFFF\" > <font color=\"Red\"><b>y</b></font></td>"},
        {"empty", Markup(), {}, "<td bgcolor=\"#FFFFFF\" >&nbsp;</td>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.AddTableCell(c.text, c.cell).str(), c.expected) << c.name;
}

// The second argument ends up as the colspan, so it must match the number of columns of the table
// the row heads.
TEST_F(PageFrameTest, HeaderRowsTakeTheirColours)
{
    const PageFrame& f = pages.frame();
    // With no options set the row is blue with white text, and an empty text still gives a full
    // row of height 30.
    EXPECT_EQ(f.AddHeaderRow({}, 3, {}).str(),
        "<tr><td colspan=\"3\" bgcolor=#2660DD height=\"30\"><font color=\"#FFFFFF\"></td>\r\n</tr>\r\n");
    EXPECT_EQ(f.AddHeaderRow(Markup("T"), 9, {.bold = true, .gridHeader = true}).str(),
        "<tr><td colspan=\"9\" bgcolor=#ECE9D8 height=\"30\"><b><font "
        "color=\"#000000\">T</font></b></td>\r\n</tr>\r\n");
    // With gridHeader and white both set, white decides the background and the grid header's black
    // text stays, which keeps the text readable.
    EXPECT_EQ(f.AddHeaderRow(Markup("W"), 9, {.gridHeader = true, .white = true}).str(),
        "<tr><td colspan=\"9\" bgcolor=\"#FFFFFF\" height=\"30\"><font color=\"#000000\">W</font></td>\r\n</tr>\r\n");
}

TEST_F(PageFrameTest, LinksButtonsAndPictures)
{
    // Without a target there is no link and the caption is dropped too, so a caller that still
    // wants the text has to write it itself.
    EXPECT_EQ(PageFrame::MakeLink({}, Markup("Home")).str(), "");
    EXPECT_EQ(PageFrame::MakeLink(Markup("/a"), Markup("0")).str(), "<a href=\"/a\">&nbsp;</a>");
    // An empty caption shows the target in its place. The attributes come in the fixed order
    // title, href, target, style, whichever options are set.
    EXPECT_EQ(
        PageFrame::MakeLink(Markup("/a"), {}, {.noUnderline = true, .tooltip = Markup("t"), .newWindow = true}).str(),
        "<a title=\"t\" href=\"/a\" target=\"_blank\" style=\"text-decoration: none\" >/a</a>");
    EXPECT_EQ(PageFrame::ImageLink("applogo.gif", Markup("https://x.example/")).str(),
        "<a href=\"https://x.example/\" target=\"_blank\"><img src=\"applogo.gif\" border=\"0\"></a>");
    // The caption comes first and the target second. The hover colours return to the button's own
    // #E1E6E8 and not to the white of ordinary cells.
    EXPECT_EQ(pages.frame().PageButton(Markup("Back"), Markup("/?SITES")).str(),
        "<table border=\"1\" cellpadding=\"2\" cellspacing=\"0\" style=\"border:1px solid #316AC5; border-collapse: "
        "collapse; font-family:Tahoma; font-size:8pt\" width=\"85\">\r\n<tr>\r\n<td bgcolor=\"#E1E6E8\" "
        "onMouseover='this.bgColor=\"#C1D2EE\"'  onMouseout='this.bgColor=\"#E1E6E8\"'  align=\"center\">\r\n"
        "<a href=\"/?SITES\" style=\"text-decoration: none\" >Back</a></td>\r\n</tr>\r\n</table>\r\n");
}

// One client is changed step by step and keeps its earlier changes, so the order of the steps
// shows which condition wins.
TEST_F(PageFrameTest, BannerNamesTheUser)
{
    webaccess::WebClient client = allSitesClient();
    // An empty user name is shown as "Default" as long as the client is logged on.
    client.UserName.clear();
    EXPECT_NE(pages.frame().PageBanner(client).str().find("2026-12-18 10:30:00<br><br>User: Default</td>"),
        std::string::npos);
    // Being logged off outranks the name, so no user is shown although the name is still empty
    // from the step before.
    client.LoggedOn = false;
    EXPECT_NE(pages.frame().PageBanner(client).str().find("<br><br>Not Logged On</td>"), std::string::npos);
    // A caller that is no web client gets an empty line, although LoggedOn is still false and
    // would otherwise give "Not Logged On".
    client.IsWebClient = false;
    EXPECT_NE(pages.frame().PageBanner(client).str().find("<br><br></td>"), std::string::npos);
}

TEST_F(PageFrameTest, SitesAreFoundByDomainIgnoringCaseAndBlanks)
{
    // Appends a second copy of the first entry, so the search below must return the lowest number
    // that matches. Numbers start at 1, which leaves 0 to mean that no site was found.
    sites.Sites.push_back(sites.Sites[0]);
    EXPECT_EQ(pages.frame().FindSiteByDomain("  WWW.Shop.EXAMPLE "), 1);
    EXPECT_EQ(pages.frame().FindSiteByDomain("nowhere.example"), 0);
}

TEST_F(PageFrameTest, ASiteAccountSeesItsSiteOnlyWithItsExactPassword)
{
    webaccess::WebClient client = shopClient();
    EXPECT_TRUE(pages.frame().visible(client, 1));
    EXPECT_FALSE(pages.frame().visible(client, 2));
    // Blanks around the user name do not matter, unlike any difference in the password, which is
    // tested next.
    client.UserName = "  shopper ";
    EXPECT_TRUE(pages.frame().visible(client, 1));
    // 2026-12-18, issue 38: the password is compared as the login compares it, never upper-cased.
    client.Password = "A+B&C%D \xC3\xA9";
    EXPECT_FALSE(pages.frame().visible(client, 1));
    // The wrong password is still set here. Site 2, refused above, becomes visible because a
    // caller that is no web client is not held to a site account.
    client.IsWebClient = false;
    EXPECT_TRUE(pages.frame().visible(client, 2));
}

TEST_F(PageFrameTest, ColourSettingsThatAreNoColourGiveTheDefault)
{
    settings.WebColGridBack = "\"><script>alert(1)</script>";
    settings.WebColTableHeading = "#00ff00";
    // A new object is built after the settings were changed, so that its colours are taken from
    // the new values.
    webaccess::WebPages fresh(pageContext);
    // The value ends up inside an attribute of the page, where its quote would close the attribute
    // and its tag would become mark-up. The valid colour below is kept as written, in lower case.
    EXPECT_EQ(fresh.frame().colours().gridBack.str(), "#FFFFFF");
    EXPECT_EQ(fresh.frame().colours().tableHeading.str(), "#00ff00");
}

TEST(Markup, OutsideTextIsEscapedForHtmlAndWml)
{
    EXPECT_EQ(Markup::text("<a href=\"x\">'&'</a>").str(), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
    // In WML a dollar sign starts a variable, so it is doubled. The two UTF-8 bytes C3 A9 become
    // the single reference 233, and the control character 01, which XML does not allow, is
    // dropped.
    EXPECT_EQ(Markup::text("$(x) caf\xC3\xA9\x01", webaccess::MarkupLanguage::Wml).str(), "$$(x) caf&#233;");
    EXPECT_EQ(Markup::text("$(x)").str(), "$(x)");
}

TEST(Markup, OnlyWebAddressesBecomeLinks)
{
    EXPECT_EQ(PageFrame::outsideLink("javascript:alert(1)").str(), "javascript:alert(1)");
    // The scheme is recognised in either letter case but kept as written. The ampersand and the
    // quote are escaped both in the attribute and in the visible text.
    EXPECT_EQ(PageFrame::outsideLink("HTTPS://a.example/?q=1&b=\"").str(),
        "<a href=\"HTTPS://a.example/?q=1&amp;b=&quot;\">HTTPS://a.example/?q=1&amp;b=&quot;</a>");
    // The prefix "./" makes a browser read the text as a path on this server and not as a scheme.
    EXPECT_EQ(webaccess::relativeTarget("javascript:alert(1)").str(), "./javascript:alert(1)");
    EXPECT_EQ(webaccess::relativeTarget(" //evil.example/x").str(), ".///evil.example/x");
    // Browsers treat a backslash in a web address like a slash, so this text would name another
    // host. It is first turned into "//evil.example" and then gets the prefix "./".
    EXPECT_EQ(webaccess::relativeTarget("/\\evil.example").str(), ".///evil.example");
    EXPECT_EQ(webaccess::relativeTarget("shop.example/index.htm").str(), "shop.example/index.htm");
}

TEST(Markup, ScriptStringsTakeAddressesOnly)
{
    // The domain is percent-encoded, so a blank becomes %20 and a single quote %27. A raw quote
    // would end the script string that holds the value.
    EXPECT_EQ(PageFrame::visitDetailsScript("www.shop.example", "2001:db8::7", 3).str(),
        "javascript:openUIWindow('?VISITOR&domain=www.shop.example:2001:db8::7!3')");
    EXPECT_EQ(PageFrame::previousVisitsScript("my shop's", "10.0.0.5").str(),
        "javascript:openUIWindow('?PREVIOUS&domain=my%20shop%27s:10.0.0.5')");
    // The address is not encoded but has to be a numeric one. Anything else, even a plain host
    // name, gives an empty result, and the caller then has no script to link to.
    EXPECT_TRUE(PageFrame::previousVisitsScript("x", "10.0.0.5');alert(1);//").empty());
    EXPECT_TRUE(PageFrame::previousVisitsScript("x", "host.example").empty());
}

TEST(WebPages, VisitorValuesSplitWhereTheAddressBegins)
{
    using V = webaccess::WebPages;
    struct Case {
        const char* value;
        bool withVisit;
        const char* domain;
        const char* address;
        int32_t visit;
    };
    // Neither the first nor the last colon will do as the split. "shop.example:8080:::1" is cut at
    // its second colon, because "8080:::1" is no address but "::1" is. When a visit number is
    // required but missing, the domain is kept while the address stays empty and the visit number
    // is 0.
    const Case cases[] = {
        {"www.shop.example:10.0.0.5!3", true, "www.shop.example", "10.0.0.5", 3},
        {"www.shop.example:2001:db8::7!12", true, "www.shop.example", "2001:db8::7", 12},
        {"shop.example:8080:::1", false, "shop.example:8080", "::1", 0},
        {"www.shop.example:2001:db8::7", false, "www.shop.example", "2001:db8::7", 0},
        {"www.shop.example:10.0.0.5", true, "www.shop.example", "", 0},
        {"nocolon", false, "", "", 0},
    };
    for (const Case& c : cases) {
        const V::VisitorValue v = V::parseVisitorValue(c.value, c.withVisit);
        EXPECT_EQ(v.domain, c.domain) << c.value;
        EXPECT_EQ(v.address, c.address) << c.value;
        EXPECT_EQ(v.visitNo, c.visit) << c.value;
    }
}

}  // namespace ostrel::test
