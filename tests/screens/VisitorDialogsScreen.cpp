// SPDX-License-Identifier: GPL-3.0-or-later
// The known-visitor and DNS group windows with a visitor open, each saved as a picture
// (scripts/screenshot-visitor-dialogs).
#include "dialogs/frmGroup.h"
#include "dialogs/frmKnownVisitor.h"

#include "DialogScreenParts.h"
#include "ScreenSupport.h"

#include <QApplication>

using namespace ostrel;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const std::filesystem::path out = argv[1];
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "ostrel-visitor-dialog-screens";
    // The folder name is fixed, so one left by an earlier run is accepted and used again.
    std::filesystem::create_directories(home);

    test::DialogScreenParts screen(home, *values::Date::fromParts(2026, 12, 18, 9, 30, 0));
    core::CurrentVisitors visitors;
    core::CurrentVisitor visitor;
    visitor.SiteNumber = 3;
    visitor.IPAddress = "203.0.113.45";
    visitor.DNS = "pool-45.dialup.provider.example";
    visitors.add(visitor);

    // The callbacks return fixed text or do nothing, so nothing is looked up or stored through
    // them.
    auto* known = new dialogs::frmKnownVisitor(
        dialogs::KnownVisitorParts{[](std::string_view) { return std::string("pool-45.dialup.provider.example"); },
            [](std::string_view) { return std::string("Head Office"); }, [](std::string_view, std::string_view) {},
            visitors, [](int32_t) {}},
        "3:203.0.113.45", nullptr);
    known->show();
    test::saveScreen(*known, out / "known-visitor.png");

    core::GlobalSettings settings;
    settings.DNSMasks[0] = "*.proxy.provider.example";
    settings.DNSMasks[1] = "cache-??.provider.*";
    auto* groups = new dialogs::frmGroup(dialogs::DnsGroupsParts{settings, visitors, screen.prompter, screen.errors,
                                             core::Branding{}, [] { return values::Result<void>(); }, nullptr},
        std::string("3:203.0.113.45"), nullptr);
    groups->show();
    test::saveScreen(*groups, out / "dns-groups.png");
    return 0;
}
