#!/usr/bin/env python3
"""Two pages play each other through a room, in headless Chromium, by way of
a nats-server this test starts on 127.0.0.1 (ports the kernel picks, a
WebSocket listener, the shipped relay's user and password). The first page,
opened with ?host, opens a room and shows its code with the link that joins
it; the second, phone-sized with touch, opens that link and joins by its
Join button. The host starts a match from the menu with keys and steers by
keys, the guest by a finger; the host then aborts the match and quits, and
both games' state hashes agreed all along (a difference would have ended
the game) while the guest is told the host ended it. Then both pages over
https (a certificate made for the test), the relay's WebSocket over wss://
with the same certificate: the guest joins the host's code by its field,
both say they play, and the host's quit reaches the guest. Last, with
--host, a desktop host (voltari_lockstep_run through the same relay over
nats://, tests/net/lockstep/host.script) and the page joining its code:
the host's game, which starts a match, aborts it and quits, ends well with
every state hash agreeing, and the page says the host ended it.

    browser_rooms.py --web BUILD-WEB [--host LOCKSTEP_RUN --scripts DIR] [--nats-server PATH] [--shots DIR]

Exits 77 (skipped) with one line when the page is not built, Chromium
cannot start, or nats-server is missing."""

import argparse
import os
import re
import shutil
import ssl
import subprocess
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chromium  # noqa: E402
from browser_join import text_of, to_start_screen  # noqa: E402
from browser_netplay import DELAY, read  # noqa: E402
from browser_relay import SHIPPED_USER, Relay  # noqa: E402
from browser_touch import shown  # noqa: E402

PHONE = (844, 390)     # CSS px, a phone held sideways
SESSION_TIMEOUT = 90   # s for a room to open, a guest to join, a game to end
# Both pages play at once, one of them behind the other: a page hidden so
# would have its timers slowed to one a second, and its game with them.
BOTH_RUN = ["--disable-background-timer-throttling", "--disable-renderer-backgrounding",
            "--disable-backgrounding-occluded-windows"]
KEYS = {"Enter": ("Enter", 13), "Escape": ("Escape", 27), "d": ("KeyD", 68)}


def press(page, key):
    code, keycode = KEYS[key]
    page.key("keyDown", key, code, keycode)
    page.key("keyUp", key, code, keycode)


def news_is(prefix):
    return (f"document.getElementById('netStatusText').textContent.indexOf({prefix!r}) === 0 ? 1 : 0")


IN_MATCH = "Module.voltariView() && Module.voltariView().inMatch ? 1 : 0"


def until(page, expression, act, tries, wait=1.0):
    """Does act until the expression holds (the menu may pass over a key
    that comes too early); whether it did."""
    for _ in range(tries):
        act()
        try:
            page.wait_for(expression, timeout=wait, poll=0.1)
            return True
        except chromium.BrowserError as e:
            if "page failed" in str(e):
                raise
    return False


def open_room(browser, url, size=(800, 600)):
    """A page that hosts (?host): its code and the link it shows."""
    host = browser.open_page(url, *size)
    to_start_screen(host)
    host.wait_for(shown("room"), timeout=SESSION_TIMEOUT, poll=0.2)
    return host, text_of(host, "roomCode"), text_of(host, "roomLink")


def both_play(host, guest, failures, when):
    for page, who in ((host, "host"), (guest, "guest")):
        page.wait_for(news_is("Playing"), timeout=SESSION_TIMEOUT, poll=0.2)
        print(f"{when}: the {who} says: {text_of(page, 'netStatusText')}")
    if host.evaluate(shown("room")):
        failures.append(f"{when}: the room's box stays over the game once it plays")


def host_quits(host, guest, failures, when):
    """Escape on the host until its start screen is back; the guest is told.
    Both games' hashes agreed to the end (how many, each side's count)."""
    if not until(host, shown("startLayer"), lambda: press(host, "Escape"), 30):
        failures.append(f"{when}: Escape did not end the host's game: {host.evaluate('Module.voltariView()')}, "
                        f"{host.evaluate('document.visibilityState')}, {text_of(host, 'netStatusText')}")
    guest.wait_for(shown("startLayer"), timeout=SESSION_TIMEOUT, poll=0.2)
    note = text_of(guest, "joinNote")
    if note != "The host ended the game.":
        failures.append(f"{when}: after the host quit the guest says: {note}")
    counts = [page.evaluate("Module.netHashesMatched || 0") for page in (host, guest)]
    for page in (host, guest):
        if "apart" in text_of(page, "joinNote"):
            failures.append(f"{when}: the games went apart: {text_of(page, 'joinNote')}")
    return counts


def match(browser, base, relay_url, shots, failures):
    """A host page and a phone that joins by the host's link play a match."""
    host, code, link = open_room(browser, f"{base}voltari.html?host&relay={urllib.parse.quote(relay_url, safe='')}")
    print(f"the host's room: {code}, link {link}")
    if not re.fullmatch(r"[2-9A-HJ-NP-Z]{4}-[2-9A-HJ-NP-Z]{4}", code):
        failures.append("the room's code is not a code: " + code)
    query = urllib.parse.parse_qs(urllib.parse.urlparse(link).query)
    if query.get("join") != [code] or query.get("relay") != [relay_url]:
        failures.append(f"the room's link does not join it through its relay: {link}")
    if not re.search(r"^Waiting for a player: the game's code is " + code, text_of(host, "netStatusText")):
        failures.append("the host says: " + text_of(host, "netStatusText"))
    if shots:
        host.screenshot(os.path.join(shots, "room-host-code.png"))

    guest = browser.open_page(link, *PHONE, touch=True)
    to_start_screen(guest)
    if guest.evaluate("document.getElementById('joinAddress').value") != code:
        failures.append("the link did not put the code in the Join field")
    guest.evaluate("document.getElementById('joinButton').click()")
    both_play(host, guest, failures, "a match")

    # The host starts a match from the menu and moves its (left) paddle;
    # the guest's finger steers its (right) one, up to the finger's height.
    if not until(host, IN_MATCH, lambda: press(host, "Enter"), 30, wait=2.0):
        failures.append("Enter on the host's menu did not start a match")
    guest.wait_for(IN_MATCH, timeout=SESSION_TIMEOUT, poll=0.2)
    x = host.evaluate("Module.voltariView().left.x")
    key = "d"
    code, keycode = KEYS[key]
    host.key("keyDown", key, code, keycode)
    try:
        host.wait_for(f"Module.voltariView().left.x != {x} ? 1 : 0", timeout=30, poll=0.1)
    except chromium.BrowserError:
        failures.append(f"the host's key {key} did not move its paddle: {host.evaluate('Module.voltariView()')}")
    host.key("keyUp", key, code, keycode)
    court = guest.evaluate("(function(){var r=document.getElementById('canvas').getBoundingClientRect();"
                           "return [r.left, r.top, r.width / 800, r.height / 600];})()")
    for y in (120, 480):
        guest.touch("touchStart", [(0, court[0] + 600 * court[2], court[1] + y * court[3])])
        try:
            guest.wait_for(f"Math.abs(Module.voltariView().right.y + 40 - {y}) <= 20 ? 1 : 0", timeout=30, poll=0.1)
            # The host's game sees the guest's paddle go there too.
            host.wait_for(f"Math.abs(Module.voltariView().right.y + 40 - {y}) <= 20 ? 1 : 0", timeout=30, poll=0.1)
        except chromium.BrowserError:
            failures.append(f"a finger at {y} px: the guest's paddle is at {guest.evaluate('Module.voltariView()')}, "
                            f"on the host at {host.evaluate('Module.voltariView()')}")
        guest.touch("touchEnd", [])
    if shots:
        host.screenshot(os.path.join(shots, "room-host-match.png"))
        guest.screenshot(os.path.join(shots, "room-guest-match.png"))
    counts = host_quits(host, guest, failures, "a match")
    print(f"a match: state hashes matched, host {counts[0]}, guest {counts[1]}")
    if min(counts) < 2:
        failures.append(f"too few state hashes compared: {counts}")
    for page in (host, guest):
        chromium.note_page_errors(page, failures)
        page.close()


def over_https(args, folder, failures):
    """Both pages over https, the relay over wss:// with the same certificate."""
    if not shutil.which("openssl"):
        print("https: not tried (no openssl to make a certificate)")
        return
    key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, capture_output=True)
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(cert, key)
    relay_folder = os.path.join(folder, "wss")
    os.mkdir(relay_folder)
    relay = Relay(args.nats_server, relay_folder, tls=(cert, key), extra=SHIPPED_USER)
    browser = chromium.Browser(args.chromium, extra_args=["--ignore-certificate-errors"] + BOTH_RUN)
    server, base = chromium.serve(args.web, tls)
    try:
        relay_url = f"wss://voltari:voltari@127.0.0.1:{relay.ws_port}"
        host, code, _ = open_room(browser, f"{base}voltari.html?host&relay={urllib.parse.quote(relay_url, safe='')}")
        guest = browser.open_page(f"{base}voltari.html?relay={urllib.parse.quote(relay_url, safe='')}", *PHONE,
                                  touch=True)
        to_start_screen(guest)
        guest.evaluate(f"document.getElementById('joinAddress').value = {code.lower().replace('-', '')!r}")
        guest.evaluate("document.getElementById('joinButton').click()")
        both_play(host, guest, failures, "https")
        if args.shots:
            guest.screenshot(os.path.join(args.shots, "room-https-guest.png"))
        host_quits(host, guest, failures, "https")
        for page in (host, guest):
            chromium.note_page_errors(page, failures)
    finally:
        browser.close()
        server.shutdown()
        relay.stop()


def desktop_host(args, browser, base, relay, folder, failures):
    """A desktop host's room (nats://), joined by the page's field (ws://)."""
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", VOLTARI_NET_PACED="1",
               VOLTARI_NET_RELAY=f"nats://voltari:voltari@127.0.0.1:{relay.port}")
    err = os.path.join(folder, "host.err")
    host = subprocess.Popen([os.path.abspath(args.host), "host", os.path.join(folder, "host.log"),
                             os.path.join(os.path.abspath(args.scripts), "host.script"), DELAY], cwd=folder, env=env,
                            stdout=subprocess.PIPE, stderr=open(err, "w"), text=True)
    try:
        line = host.stdout.readline().split()
        if len(line) != 2 or line[0] != "code":
            failures.append("the desktop host opened no room: " + read(err))
            return
        ws = urllib.parse.quote(f"ws://voltari:voltari@127.0.0.1:{relay.ws_port}", safe="")
        page = browser.open_page(f"{base}voltari.html?relay={ws}", *PHONE, touch=True)
        to_start_screen(page)
        page.evaluate(f"document.getElementById('joinAddress').value = {line[1]!r}")
        page.evaluate("document.getElementById('joinButton').click()")
        page.wait_for(news_is("Playing"), timeout=SESSION_TIMEOUT, poll=0.2)
        print(f"a desktop host's room {line[1]}: the page says: {text_of(page, 'netStatusText')}")
        page.wait_for(IN_MATCH, timeout=SESSION_TIMEOUT, poll=0.2)
        if args.shots:
            # Mid-rally: once the host has moved its paddle (its script's 'd').
            x = page.evaluate("Module.voltariView().left.x")
            page.wait_for(f"Module.voltariView() && Module.voltariView().left.x != {x} ? 1 : 0", timeout=60, poll=0.1)
            page.screenshot(os.path.join(args.shots, "room-desktop-host-page.png"))
        page.wait_for(shown("startLayer"), timeout=SESSION_TIMEOUT, poll=0.2)
        status = host.wait(timeout=60)
        said = read(err).strip()
        print("the desktop host: " + (said.splitlines()[-1] if said else "nothing"))
        if status != 0 or " 0 hashes matched" in said or "failed" in said:
            failures.append(f"the desktop host's session did not end well (status {status}): {said}")
        if text_of(page, "joinNote") != "The host ended the game.":
            failures.append("after the desktop host quit the page says: " + text_of(page, "joinNote"))
        chromium.note_page_errors(page, failures)
        page.close()
    finally:
        if host.poll() is None:
            host.kill()
            host.wait()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--web", required=True)
    ap.add_argument("--chromium", default="/usr/bin/chromium")
    ap.add_argument("--nats-server", default=shutil.which("nats-server") or "/usr/sbin/nats-server")
    ap.add_argument("--shots", help="folder for screenshots")
    ap.add_argument("--host", help="the native voltari_lockstep_run, for a desktop host")
    ap.add_argument("--scripts", help="tests/net/lockstep")
    args = ap.parse_args()
    if not os.path.exists(args.nats_server):
        print("SKIP: nats-server is not installed (scripts/install-deps)")
        return chromium.SKIP
    opened = chromium.start(args.web, args.chromium, extra_args=BOTH_RUN)
    if not opened:
        return chromium.SKIP
    browser, server, base = opened
    failures = []
    folder = tempfile.mkdtemp(prefix="voltari-rooms-")
    relay = None
    try:
        relay = Relay(args.nats_server, folder, extra=SHIPPED_USER)
        match(browser, base, f"ws://voltari:voltari@127.0.0.1:{relay.ws_port}", args.shots, failures)
        over_https(args, folder, failures)
        if args.host:
            desktop_host(args, browser, base, relay, folder, failures)
    except chromium.BrowserError as e:
        failures.append(str(e))
    finally:
        if relay:
            relay.stop()
        browser.close()
        server.shutdown()
        shutil.rmtree(folder, ignore_errors=True)
    return chromium.report(failures, "rooms: two pages played each other through a relay by the host's code, "
                                     "over http and over https" + (", and a page a desktop host" if args.host else ""))


if __name__ == "__main__":
    sys.exit(main())
