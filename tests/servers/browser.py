#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Headless Chromium driven over its DevTools pipe, for the web page tests.

Chromium is started by this script with --remote-debugging-pipe (the protocol's JSON messages,
each ended by a NUL byte, on file descriptors 3 and 4), so no port and no WebSocket library are
needed. Commands (each prints one JSON object on stdout and exits 0, or exits 1 with the reason):

  browser.py login URL USER PASSWORD
      Opens URL, fills the login form's "UserName" and "Password", submits it, and reports the
      text of the page that follows, then the text after a reload of the same address.
  browser.py logoff URL USER PASSWORD
      Logs on as "login" does, follows the page's "Log Off" link, and reports the text of the
      logged-off page, then the text after a reload of that address.
  browser.py pages URL...
      Opens each URL alone (no link is followed), hovers every table cell, and reports what
      "crawl" reports.
  browser.py crawl URL
      Opens URL and every page reachable from it on the same server (links and the pop-up
      function's targets), hovers every table cell, and reports the pages seen, the dialogs that
      opened, every link scheme and every event-handler attribute of the pages.
"""
import json
import os
import select
import subprocess
import sys
import tempfile
import time
import urllib.parse

CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
]
TIMEOUT = 20
# The program itself: Debian's launcher script in front of it is a shell, which drops the pipes.
CHROMIUM = "/usr/lib/chromium/chromium" if os.path.exists("/usr/lib/chromium/chromium") else "chromium"


class Browser:
    def __init__(self):
        self.profile = tempfile.TemporaryDirectory()
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()

        def pipes_as_3_and_4():
            # Chromium reads commands on fd 3 and writes on fd 4; dup2 leaves both open across exec.
            # The pipes may be 3 or 4 already: take them out of the way first.
            read, write = os.dup(to_chrome_r), os.dup(from_chrome_w)
            os.dup2(read, 3)
            os.dup2(write, 4)
            os.set_inheritable(3, True)
            os.set_inheritable(4, True)

        self.process = subprocess.Popen(
            [CHROMIUM, *CHROMIUM_FLAGS, "--remote-debugging-pipe",
             "--user-data-dir=" + self.profile.name, "about:blank"],
            close_fds=False, preexec_fn=pipes_as_3_and_4,
            stdout=subprocess.DEVNULL, stderr=None if os.environ.get("BROWSER_DEBUG") else subprocess.DEVNULL)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.dialogs = []
        targets = self.call("Target.getTargets")["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.call("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Network"):
            self.call(domain + ".enable", session=True)

    def close(self):
        try:
            self.call("Browser.close")
        except Exception:
            pass
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
        self.profile.cleanup()

    def send(self, method, params=None, session=False):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = self.session
        os.write(self.to_chrome, json.dumps(message).encode() + b"\0")
        return self.next_id

    def receive(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.from_chrome], [], [], left)[0]:
                raise TimeoutError("no answer from chromium")
            chunk = os.read(self.from_chrome, 1 << 16)
            if not chunk:
                raise RuntimeError("chromium ended")
            self.buffer += chunk
        raw, self.buffer = self.buffer.split(b"\0", 1)
        message = json.loads(raw)
        if message.get("method") == "Page.javascriptDialogOpening":
            self.dialogs.append(message["params"].get("message", ""))
            self.send("Page.handleJavaScriptDialog", {"accept": False}, session=True)
        elif "method" in message:
            self.events.append(message)
        return message

    def call(self, method, params=None, session=False):
        wanted = self.send(method, params, session)
        deadline = time.monotonic() + TIMEOUT
        while True:
            message = self.receive(deadline)
            if message.get("id") == wanted:
                if "error" in message:
                    raise RuntimeError(method + ": " + json.dumps(message["error"]))
                return message.get("result", {})

    def wait_event(self, method, deadline):
        while True:
            for i, event in enumerate(self.events):
                if event["method"] == method:
                    del self.events[i]
                    return event
            self.receive(deadline)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True}, session=True)
        return result.get("result", {}).get("value")

    def load(self, action):
        """Runs `action` and waits for the page it starts loading to finish."""
        self.events = [e for e in self.events if e["method"] != "Page.loadEventFired"]
        action()
        self.wait_event("Page.loadEventFired", time.monotonic() + TIMEOUT)

    def navigate(self, url):
        self.load(lambda: self.call("Page.navigate", {"url": url}, session=True))

    def text(self):
        return self.evaluate("document.body ? document.body.innerText : ''")


def login(url, user, password):
    browser = Browser()
    try:
        browser.navigate(url)
        script = ("document.querySelector('input[name=UserName]').value = %s;"
                  "document.querySelector('input[name=Password]').value = %s;"
                  "document.querySelector('input[name=B1]').click();") % (json.dumps(user), json.dumps(password))
        browser.load(lambda: browser.evaluate(script))
        after = browser.text()
        browser.load(lambda: browser.call("Page.reload", {}, session=True))
        reloaded = browser.text()
        return {"after": after, "reloaded": reloaded, "dialogs": browser.dialogs}
    finally:
        browser.close()


def logoff(url, user, password):
    browser = Browser()
    try:
        browser.navigate(url)
        script = ("document.querySelector('input[name=UserName]').value = %s;"
                  "document.querySelector('input[name=Password]').value = %s;"
                  "document.querySelector('input[name=B1]').click();") % (json.dumps(user), json.dumps(password))
        browser.load(lambda: browser.evaluate(script))
        browser.load(lambda: browser.evaluate(
            "[...document.querySelectorAll('a')].find(a => a.textContent == 'Log Off').click()"))
        after = browser.text()
        browser.load(lambda: browser.call("Page.reload", {}, session=True))
        reloaded = browser.text()
        return {"after": after, "reloaded": reloaded, "dialogs": browser.dialogs}
    finally:
        browser.close()


PAGE_FACTS = """(() => {
  const schemes = [], handlers = [], targets = [];
  for (const el of document.querySelectorAll('*')) {
    for (const a of el.attributes) {
      if (a.name.toLowerCase().startsWith('on')) handlers.push(el.tagName + ' ' + a.name + '=' + a.value);
    }
  }
  for (const a of document.querySelectorAll('a[href]')) {
    const href = a.getAttribute('href');
    schemes.push(a.protocol);
    const popUp = href.match(/^javascript:openUIWindow\\('(.*)'\\)$/);
    targets.push(popUp ? new URL(popUp[1], location.href).href : a.href);
  }
  for (const s of document.querySelectorAll('script')) handlers.push('SCRIPT ' + s.textContent.slice(0, 40));
  return {schemes, handlers, targets, cells: document.querySelectorAll('td').length};
})()"""

HOVER_ALL = """(() => {
  for (const td of document.querySelectorAll('td')) {
    td.dispatchEvent(new MouseEvent('mouseover', {bubbles: true}));
    td.dispatchEvent(new MouseEvent('mouseout', {bubbles: true}));
  }
  return true;
})()"""


def pages(urls):
    browser = Browser()
    schemes, handlers = set(), set()
    try:
        for url in urls:
            browser.navigate(url)
            facts = browser.evaluate(PAGE_FACTS) or {}
            browser.evaluate(HOVER_ALL)
            schemes.update(facts.get("schemes", []))
            handlers.update(facts.get("handlers", []))
        return {"pages": urls, "dialogs": browser.dialogs, "schemes": sorted(schemes), "handlers": sorted(handlers)}
    finally:
        browser.close()


def crawl(start, limit=200):
    browser = Browser()
    origin = urllib.parse.urlsplit(start)[:2]
    seen, queue = [], [start]
    schemes, handlers = set(), set()
    try:
        while queue and len(seen) < limit:
            url = queue.pop(0)
            if url in seen:
                continue
            seen.append(url)
            if os.environ.get("BROWSER_DEBUG"):
                print("crawl:", url, file=sys.stderr)
            browser.navigate(url)
            facts = browser.evaluate(PAGE_FACTS) or {}
            browser.evaluate(HOVER_ALL)
            schemes.update(facts.get("schemes", []))
            handlers.update(facts.get("handlers", []))
            for target in facts.get("targets", []):
                parts = urllib.parse.urlsplit(target)
                if parts[:2] == origin and "LOGOFF" not in parts.query and target not in seen:
                    queue.append(target)
        return {"pages": seen, "dialogs": browser.dialogs, "schemes": sorted(schemes), "handlers": sorted(handlers)}
    finally:
        browser.close()


def main(argv):
    try:
        if argv[1:2] == ["login"] and len(argv) == 5:
            result = login(argv[2], argv[3], argv[4])
        elif argv[1:2] == ["logoff"] and len(argv) == 5:
            result = logoff(argv[2], argv[3], argv[4])
        elif argv[1:2] == ["pages"] and len(argv) >= 3:
            result = pages(argv[2:])
        elif argv[1:2] == ["crawl"] and len(argv) == 3:
            result = crawl(argv[2])
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except Exception as error:  # the test reads the reason
        print("browser.py: %s" % error, file=sys.stderr)
        return 1
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
