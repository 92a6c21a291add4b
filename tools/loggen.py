#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes one day of made-up but realistic traffic as any of the six log formats the monitor reads.

The same seed gives the same day, byte for byte, so tests can keep golden replays and the three
web-server formats (w3c, iis, ncsa) of one seed carry the same requests: visitors reading pages
with their images, spiders fetching robots.txt, probes for known exploits. The proxy formats
(proxy, isa) carry a company's outgoing requests with denials; the firewall format opens and drops.

    loggen.py FORMAT [--seed N] [--date YYYY-MM-DD] [--visitors N | --lines N] [--zone +HHMM] [--out FILE]

--lines asks for a day of exactly that many requests (the visitors are added until it is reached).
"""

import argparse
import datetime
import random
import sys

FORMATS = ("w3c", "iis", "ncsa", "proxy", "firewall", "isa")

AGENTS = [
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)",
    "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98)",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Firefox/115.0",
    "Opera/9.80 (Windows NT 6.1) Presto/2.12",
    "Mozilla/4.0 (compatible; Konqueror/3.5; Linux)",
]
SPIDERS = [
    "Googlebot/2.1 (+http://www.google.com/bot.html)",
    "Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)",
    "Scooter/3.3",
    "ia_archiver",
]
PAGES = ["/", "/products.htm", "/about.htm", "/contact.asp", "/news/index.htm", "/support/faq.htm",
         "/products.asp", "/search.asp", "/docs/manual.pdf", "/download/setup.exe", "/files/tools.zip"]
QUERIES = {"/products.asp": ["id=7", "id=12", "cat=shoes&page=2"], "/search.asp": ["q=red+shoes", "q=boots"]}
IMAGES = ["/images/logo.gif", "/images/banner.jpg", "/images/dot.png"]
REFERRERS = ["-", "-", "http://www.google.com/search?q=red+shoes", "http://www.example.net/links.htm",
             "http://search.yahoo.com/search?p=boots+shop"]
PROBES = [  # (method, path, query, status)
    ("GET", "/scripts/..%2F../winnt/system32/cmd.exe", "/c+dir", 404),
    ("GET", "/scripts/root.exe", "/c+dir", 404),
    ("GET", "/_vti_bin/owssvr.dll", "-", 404),
    ("GET", "/msadc/../../../winnt/system32/cmd.exe", "/c+dir", 404),
    ("GET", "/admin/run.bat", "-", 403),
    ("GET", "/missing.htm", "-", 404),
    ("PUT", "/upload.asp", "-", 405),
    ("DELETE", "/index.htm", "-", 405),
    ("GET", "/cgi-bin/form.asp", "-", 500),
]
OUTSIDE = ["www.example.com", "news.example.org", "mail.example.net", "cdn.example.com", "games.example.biz"]


class Hit:
    __slots__ = ("time", "ip", "method", "path", "query", "status", "agent", "referrer", "user", "size")

    def __init__(self, time, ip, method, path, query, status, agent, referrer, user, size):
        self.time, self.ip, self.method, self.path, self.query = time, ip, method, path, query
        self.status, self.agent, self.referrer, self.user, self.size = status, agent, referrer, user, size


def address(rng, v6=False):
    if v6:
        return "2001:db8:%x::%x" % (rng.randrange(1, 0xffff), rng.randrange(1, 0xffff))
    return "%d.%d.%d.%d" % (rng.choice([10, 62, 81, 192, 203]), rng.randrange(256), rng.randrange(256),
                            rng.randrange(1, 255))


def web_day(rng, day, visitors, lines=None):
    """The requests of one day at a web site, in time order; with lines, exactly that many."""
    hits = []
    while len(hits) < lines if lines else visitors > 0:
        visitors -= 1
        ip = address(rng, rng.random() < 0.15)
        kind = rng.random()
        t = day + datetime.timedelta(seconds=rng.randrange(0, 86400 - 3600))
        user = rng.choice(["-", "-", "-", "jsmith"])
        if kind < 0.15:  # a spider: robots.txt first, then pages
            agent = rng.choice(SPIDERS)
            hits.append(Hit(t, ip, "GET", "/robots.txt", "-", 200, agent, "-", "-", 120))
            for _ in range(rng.randrange(1, 6)):
                t += datetime.timedelta(seconds=rng.randrange(2, 30))
                page = rng.choice(PAGES)
                hits.append(Hit(t, ip, "GET", page, rng.choice(QUERIES.get(page, ["-"])), 200, agent, "-", "-", 4000))
            continue
        agent = rng.choice(AGENTS)
        if kind < 0.25:  # a probe for known exploits
            for method, path, query, status in rng.sample(PROBES, rng.randrange(2, 6)):
                t += datetime.timedelta(seconds=rng.randrange(1, 4))
                hits.append(Hit(t, ip, method, path, query, status, agent, "-", "-", 300))
            continue
        referrer = rng.choice(REFERRERS)
        visits = 2 if rng.random() < 0.1 else 1
        for visit in range(visits):
            if visit:
                t += datetime.timedelta(minutes=rng.randrange(25, 90))
            for number in range(rng.randrange(1, 9)):
                t += datetime.timedelta(seconds=rng.randrange(5, 240))
                page = rng.choice(PAGES)
                status = 404 if rng.random() < 0.05 else 200
                hits.append(Hit(t, ip, "GET", page, rng.choice(QUERIES.get(page, ["-"])), status, agent,
                                referrer if number == 0 else "http://www.shop.example/products.htm", user, 5000))
                for image in rng.sample(IMAGES, rng.randrange(0, 3)):
                    hits.append(Hit(t, ip, "GET", image, "-", 200, agent, "-", user, 800))
    hits.sort(key=lambda h: h.time)
    return hits[:lines] if lines else hits


def proxy_day(rng, day, visitors, lines=None):
    """A company's outgoing requests through its proxy, with denials; with lines, exactly that many."""
    hits = []
    while len(hits) < lines if lines else visitors > 0:
        visitors -= 1
        ip = "192.168.%d.%d" % (rng.randrange(1, 4), rng.randrange(2, 250))
        user = "CORP\\user%d" % rng.randrange(1, 40)
        agent = rng.choice(AGENTS)
        t = day + datetime.timedelta(seconds=rng.randrange(0, 86400 - 3600))
        for _ in range(rng.randrange(2, 12)):
            host = rng.choice(OUTSIDE)
            t += datetime.timedelta(seconds=rng.choice([0, 1, 3, 20, 90]))
            page = rng.choice(PAGES[1:])
            status = 403 if host == "games.example.biz" else 200
            hits.append(Hit(t, ip, "GET", "http://%s%s" % (host, page), rng.choice(QUERIES.get(page, ["-"])),
                            status, agent, "-", user, 3000))
    hits.sort(key=lambda h: h.time)
    return hits[:lines] if lines else hits


def w3c_agent(agent):
    return agent.replace(" ", "+")


def path_with_query(hit):
    return hit.path + ("?" + hit.query if hit.query != "-" else "")


def write_w3c(hits, day, out, args):
    out.write("#Software: Microsoft Internet Information Services 6.0\n#Version: 1.0\n")
    out.write("#Date: %s 00:00:00\n" % day.strftime("%Y-%m-%d"))
    out.write("#Fields: date time s-ip cs-method cs-uri-stem cs-uri-query c-ip cs-username cs(User-Agent) "
              "cs(Referer) sc-status sc-win32-status\n")
    for h in hits:
        out.write("%s %s 10.0.0.1 %s %s %s %s %s %s %s %d 0\n" % (
            h.time.strftime("%Y-%m-%d"), h.time.strftime("%H:%M:%S"), h.method, root_page(h.path), h.query, h.ip,
            h.user, w3c_agent(h.agent), h.referrer, h.status))


def root_page(path):
    # IIS logs the default document it served in place of "/".
    return "/default.htm" if path == "/" else path


def write_iis(hits, day, out, args):
    for h in hits:
        out.write("%s, %s, %s, %s, W3SVC1, WEB1, 10.0.0.1, 15, 300, %d, %d, 0, %s, %s, %s,\n" % (
            h.ip, h.user, h.time.strftime("%m/%d/%y"), h.time.strftime("%H:%M:%S"), h.size, h.status, h.method,
            root_page(h.path), h.query))


def write_ncsa(hits, day, out, args):
    zone = args.zone
    sign = -1 if zone.startswith("-") else 1
    shift = datetime.timedelta(hours=int(zone[1:3]), minutes=int(zone[3:5])) * sign
    for h in hits:
        local = h.time + shift  # the server writes its own local time with its zone
        out.write('%s - %s [%s %s] "%s %s HTTP/1.1" %d %d "%s" "%s"\n' % (
            h.ip, h.user, local.strftime("%d/%b/%Y:%H:%M:%S"), zone, h.method, path_with_query(h), h.status, h.size,
            h.referrer, h.agent))


def write_proxy(hits, day, out, args):
    for h in hits:
        out.write("%s, %s, %s, Y, %s, %s, PROXY1, -, -, 10.0.0.254, 80, 120, 400, %d, http, TCP, %s, text/html, %s, -, %d, %d\n" % (
            h.ip, h.user, h.agent.replace(",", ""), h.time.strftime("%m/%d/%y"), h.time.strftime("%H:%M:%S"), h.size,
            h.method, path_with_query(h), h.status, 0 if h.status < 400 else 12202))


def write_isa(hits, day, out, args):
    out.write("#Software: Microsoft Internet Security and Acceleration Server 2000\n#Version: 1.0\n")
    out.write("#Date: %s 00:00:00\n" % day.strftime("%Y-%m-%d"))
    out.write("#Fields: c-ip\tcs-username\tc-agent\tdate\ttime\ts-svcname\ts-computername\tcs-referred\tr-host"
              "\tr-ip\tr-port\ttime-taken\tcs-bytes\tsc-bytes\tcs-protocol\tcs-transport\ts-operation\tcs-uri"
              "\tcs-mime-type\ts-object-source\tsc-status\n")
    for h in hits:
        out.write("\t".join([h.ip, h.user, h.agent, h.time.strftime("%Y-%m-%d"), h.time.strftime("%H:%M:%S"),
                             "w3proxy", "ISA1", "-", "-", "-", "80", "120", "400", str(h.size), "http", "TCP",
                             h.method, path_with_query(h), "text/html", "Inet", str(h.status)]) + "\n")


def firewall_day(rng, day, visitors, count=None):
    lines = []
    for _ in range(count if count else visitors * 3):
        t = day + datetime.timedelta(seconds=rng.randrange(0, 86400))
        action = "DROP" if rng.random() < 0.7 else "OPEN"
        lines.append((t, action, rng.choice(["TCP", "UDP"]), address(rng), "10.0.0.%d" % rng.randrange(2, 6),
                      rng.randrange(1024, 65535), rng.choice([21, 22, 23, 80, 135, 139, 445, 1433, 3389])))
    lines.sort()
    return lines


def write_firewall(lines, day, out, args):
    out.write("#Version: 1.5\n#Software: Microsoft Windows Firewall\n#Time Format: Local\n")
    out.write("#Fields: date time action protocol src-ip dst-ip src-port dst-port size tcpflags tcpsyn tcpack "
              "tcpwin icmptype icmpcode info path\n\n")
    for t, action, protocol, source, target, sport, dport in lines:
        out.write("%s %s %s %s %s %s %d %d 48 S 12345 0 64240 - - - RECEIVE\n" % (
            t.strftime("%Y-%m-%d"), t.strftime("%H:%M:%S"), action, protocol, source, target, sport, dport))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("format", choices=FORMATS)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--date", default="2024-03-09")
    parser.add_argument("--visitors", type=int, default=40)
    parser.add_argument("--lines", type=int, help="exactly this many requests (in place of --visitors)")
    parser.add_argument("--zone", default="+0000", help="NCSA only: the server's zone, +HHMM or -HHMM")
    parser.add_argument("--out", help="the log file (standard output when left out)")
    args = parser.parse_args()
    if args.lines is not None and args.lines < 1:
        parser.error("--lines must be at least 1")
    if len(args.zone) != 5 or args.zone[0] not in "+-" or not args.zone[1:].isdigit():
        parser.error("--zone must be +HHMM or -HHMM")
    day = datetime.datetime.strptime(args.date, "%Y-%m-%d")
    rng = random.Random(args.seed)
    out = open(args.out, "w", newline="\n") if args.out else sys.stdout
    with out:
        if args.format == "firewall":
            write_firewall(firewall_day(rng, day, args.visitors, args.lines), day, out, args)
        elif args.format in ("proxy", "isa"):
            writer = write_proxy if args.format == "proxy" else write_isa
            writer(proxy_day(rng, day, args.visitors, args.lines), day, out, args)
        else:
            writer = {"w3c": write_w3c, "iis": write_iis, "ncsa": write_ncsa}[args.format]
            writer(web_day(rng, day, args.visitors, args.lines), day, out, args)


if __name__ == "__main__":
    main()
