// SPDX-License-Identifier: GPL-3.0-or-later
// archive_bench: the archiving run (OTArchive's own run, unattended, with its per-file sessions,
// flushes to disk and read-back checks) on a folder of old access logs, against `zip -r` of the
// same files in the same run. Prints both times (wall and CPU), the ratios and the two archive
// sizes. The archiver also flushes each archive to disk before it deletes a log; zip -r does not.
//
//   archive_bench [--files N] [--mb TOTAL] [--full] [--folder PLACE]
//
// Default 66 files of 200 MB in all, made fresh in a temporary folder (PLACE, default $TMPDIR or
// /tmp); --full makes them 2 GB in all, the size the archiver was first measured at. The files are
// read once before either run, so both read them from the page cache.
#include "utilities/archive/ArchiveWizard.h"
#include "utilities/archive/ZipArchive.h"

#include "platform/Clock.h"
#include "platform/Prompter.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace ostrel;

/// A day of NCSA combined lines with the spread of a real site: many addresses, a few hundred
/// pages, a handful of referrers and agents.
std::string logLines(std::mt19937& random, size_t bytes)
{
    static const char* const PAGES[] = {"/", "/index.html", "/blog/", "/shop/cart.php", "/images/logo.png",
        "/css/site.css", "/js/app.js", "/about.html", "/contact.php", "/feed.xml"};
    static const char* const REFERRERS[] = {"-", "https://www.google.com/search?q=ostrel+monitor",
        "https://www.bing.com/search?q=web+logs", "https://example.com/links.html", "https://news.example.org/"};
    static const char* const AGENTS[] = {
        "Mozilla/5.0 (X11; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0",
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36",
        "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)",
        "curl/7.88.1",
    };
    std::string out;
    out.reserve(bytes + 512);
    int second = 0;
    while (out.size() < bytes) {
        char line[512];
        second += int(random() % 3);
        const unsigned page = random() % 300;
        std::snprintf(line, sizeof line,
            "%u.%u.%u.%u - - [18/Sep/2026:%02d:%02d:%02d +0000] \"GET %s%s%u HTTP/1.1\" %d %u \"%s\" \"%s\"\n",
            unsigned(random() % 223 + 1), unsigned(random() % 256), unsigned(random() % 256), unsigned(random() % 256),
            second / 3600 % 24, second / 60 % 60, second % 60, PAGES[page % std::size(PAGES)], page % 7 ? "?id=" : "#",
            page, page % 23 ? 200 : 404, unsigned(random() % 60000), REFERRERS[random() % std::size(REFERRERS)],
            AGENTS[random() % std::size(AGENTS)]);
        out += line;
    }
    return out;
}

/// CPU seconds (user and system) of this process, or of its ended children.
double cpuSeconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    auto sec = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return sec(usage.ru_utime) + sec(usage.ru_stime);
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int runZip(const fs::path& folder, const fs::path& archive)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        ::execlp("zip", "zip", "-r", "-q", archive.c_str(), ".", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    int files = 66;
    double totalMb = 200;
    const char* tmp = std::getenv("TMPDIR");
    fs::path place = tmp && *tmp ? tmp : "/tmp";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--files" && i + 1 < argc)
            files = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--mb" && i + 1 < argc)
            totalMb = std::max(1.0, std::atof(argv[++i]));
        else if (arg == "--full")
            totalMb = 2048;
        else if (arg == "--folder" && i + 1 < argc)
            place = argv[++i];
        else {
            std::cerr << "usage: archive_bench [--files N] [--mb TOTAL] [--full] [--folder PLACE]\n";
            return 2;
        }
    }
    std::string work = (place / "archive-bench-XXXXXX").string();
    if (!::mkdtemp(work.data())) {
        std::cerr << "archive_bench: cannot make a folder in " << place << "\n";
        return 1;
    }
    const fs::path root(work), logs = root / "logs", data = root / "data", peer = root / "peer.zip";
    fs::create_directories(logs);
    fs::create_directories(data);

    std::mt19937 random(36);
    const auto old = std::chrono::file_clock::now() - std::chrono::hours(24 * 90);
    const size_t each = size_t(totalMb * 1e6 / files);
    for (int n = 0; n < files; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "access.log.%d", n + 1);
        std::ofstream(logs / name, std::ios::binary) << logLines(random, each);
        fs::last_write_time(logs / name, old);
    }
    size_t total = 0;
    for (const auto& entry : fs::directory_iterator(logs)) {  // into the page cache for both runs
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        total += bytes.size();
    }
    std::cout << files << " files, " << total / 1000000 << " MB in " << logs << "\n";

    auto started = std::chrono::steady_clock::now();
    double cpu = cpuSeconds(RUSAGE_CHILDREN);
    if (runZip(logs, peer) != 0) {
        std::cerr << "archive_bench: zip -r failed (Debian package zip)\n";
        fs::remove_all(root);
        return 1;
    }
    const double zipTime = seconds(started);
    const double zipCpu = cpuSeconds(RUSAGE_CHILDREN) - cpu;

    platform::SystemClock clock;
    platform::HeadlessPrompter prompter;
    core::ProgramLog archiveLog(data, clock, archive::ArchiveWizard::LOG_FILE);
    core::ErrorsLog errors(data, clock, prompter, "ZIPWIZARD:", "Ostrel");
    errors.setShowBox(false);
    core::SiteTable sites;
    sites.Sites.push_back({});
    sites.Sites.back().Name = "Bench";
    sites.Sites.back().Folder = logs.string();
    sites.Sites.back().AutoArchive = true;
    archive::ArchiveWizard run({core::Branding{}, sites, 30, true, archiveLog, errors, prompter, clock, nullptr});
    run.Load();
    started = std::chrono::steady_clock::now();
    cpu = cpuSeconds(RUSAGE_SELF);
    run.Activate();
    const double ourTime = seconds(started);
    const double ourCpu = cpuSeconds(RUSAGE_SELF) - cpu;
    const bool complete = run.archivedCount() == files && run.errorCount() == 0;

    const auto ours = fs::file_size(logs / archive::ArchiveWizard::ARCHIVE_NAME);
    const auto theirs = fs::file_size(peer);
    std::cout << "zip -r:    " << zipTime << " s (CPU " << zipCpu << " s), " << theirs / 1000 << " KB\n"
              << "OTArchive: " << ourTime << " s (CPU " << ourCpu << " s), " << ours / 1000 << " KB"
              << (complete ? "" : "  (INCOMPLETE: see " + (data / "ARCHIVE.LOG").string() + ")") << "\n"
              << "ratio OTArchive / zip -r: " << ourTime / zipTime << " (CPU " << ourCpu / zipCpu
              << "; the CPU ratio holds on a busy machine)\n";
    if (complete)
        fs::remove_all(root);
    return complete ? 0 : 1;
}
