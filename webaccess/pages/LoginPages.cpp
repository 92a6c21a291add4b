// SPDX-License-Identifier: GPL-3.0-or-later
// The login form, the refusal page and the logged-off page. The login check itself and the
// clearing of a client's login are the request handling's.
#include "WebPages.h"

namespace ostrel::webaccess {

// Builds three complete HTML pages as strings: a form for user name and password, a refusal and a
// logged-off notice. Each opens with the shared header and banner, closes with the shared footer,
// and stays Markup until the last step turns it into a string. The refusal carries no form of its
// own and relies on the browser's Back to return to one.
std::string WebPages::LoginTable(const WebClient& client) const
{
    // The true leaves out the 30-second reload, which would wipe a half-typed name or password.
    Markup page = m_frame.HTMLHeader(m_frame.appTitle() + " Login", true) + m_frame.PageBanner(client) + "<center>";
    if (!m_context.settings.WebLogo.empty())
        page += PageFrame::ImageLink(m_context.settings.WebLogo) + "<p>";
    page += Markup("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" bordercolorlight=\"#808080\" "
                   "bordercolordark=\"#FFFFFF\" ") +
        m_frame.TableStyle() + "> \r\n";
    page += m_frame.AddHeaderRow(Markup("Please Enter Your User Name and Password"), 1, {});
    // The empty action posts back to the address the page was loaded from, with the fields sent as
    // UserName and Password.
    const Markup form("<form method=\"POST\" action=\"\">\r\n"
                      "<p>\r\n"
                      "<br>\r\n"
                      "<b>User Name:</b><br>\r\n"
                      "<input type=\"text\" name=\"UserName\" size=\"20\"></p>\r\n"
                      "<p><b>Password:</b><br>\r\n"
                      "<input type=\"password\" name=\"Password\" size=\"10\"></p>\r\n"
                      "<p align=\"center\"><input type=\"submit\" value=\"Submit\" name=\"B1\">"
                      "<input type=\"reset\" value=\"Reset\" name=\"B2\"></p>\r\n"
                      "</form>\r\n");
    page += m_frame.AddHeaderRow(form, 1, {.gridHeader = true});
    page += Markup("</table>\r\n<p>") +
        PageFrame::ImageLink("applogo.gif", Markup::text(m_context.branding.AppDomain)) + "</center>\r\n" +
        m_frame.HTMLFooter();
    // The move picks the str() that hands over the buffer instead of copying the whole page.
    return std::move(page).str();
}

std::string WebPages::InvalidLogin(const WebClient& client) const
{
    return (m_frame.HTMLHeader(m_frame.appTitle() + " Login", true) + m_frame.PageBanner(client) +
        "<p>Invalid user name or password. Click Back and try again." + m_frame.HTMLFooter())
        .str();
}

std::string WebPages::LoggedOff(const WebClient& client) const
{
    return (m_frame.HTMLHeader(m_frame.appTitle() + " Logged Off", true) + m_frame.PageBanner(client) +
        "<p><center>You are now logged off. Click the Login button to login again or close your browser to "
        "exit.<p>" +
        m_frame.PageButton(Markup("Login"), Markup("/")) + m_frame.PoweredByFooter() + m_frame.HTMLFooter())
        .str();
}

}  // namespace ostrel::webaccess
