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
every state hash agreeing, and the page says the host ended it; a second
page watches that room by its code (the host's cast, which the relay fans
out) to the host's quit.

Play anyone: an upright phone opens ?anyone and says it waits for anyone on
its relay; the Escape button takes it back to the start screen ("Stopped
waiting." under Play anyone) and Play anyone waits again. A second page
presses Play anyone: the two are paired on one code, one hosting, and play
a match as a room (the phone's finger steers its own paddle, whichever side
the pairing gave it) until the host quits. With --host, a desktop
(voltari_lockstep_run quick, nats://) and the phone play anyone: whichever
hosts starts a match and quits, and the desktop's session ends well.

    browser_rooms.py --web BUILD-WEB [--host LOCKSTEP_RUN --scripts DIR] [--nats-server PATH] [--shots DIR]

Exits 77 (skipped) with one line when the page is not built, Chromium
cannot start, or nats-server is missing."""

import argparse
import os
import re
import select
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
from browser_touch import centre, frames, rect_of, shown  # noqa: E402

PHONE = (844, 390)     # CSS px, a phone held sideways
UPRIGHT = (390, 844)   # CSS px, a phone held upright
SETTLE_FRAMES = 30     # animation frames a steered paddle must stay where the finger is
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


def host_quits(host, guest, failures, when, note="joinNote"):
    """Escape on the host until its start screen is back; the guest is told
    (under the panel it played from, note). Both games' hashes agreed to
    the end (how many, each side's count)."""
    if not until(host, shown("startLayer"), lambda: press(host, "Escape"), 30):
        failures.append(f"{when}: Escape did not end the host's game: {host.evaluate('Module.voltariView()')}, "
                        f"{host.evaluate('document.visibilityState')}, {text_of(host, 'netStatusText')}")
    guest.wait_for(shown("startLayer"), timeout=SESSION_TIMEOUT, poll=0.2)
    said = text_of(guest, note)
    if said != "The host ended the game.":
        failures.append(f"{when}: after the host quit the guest says: {said}")
    counts = [page.evaluate("Module.netHashesMatched || 0") for page in (host, guest)]
    for page in (host, guest):
        if "apart" in text_of(page, note):
            failures.append(f"{when}: the games went apart: {text_of(page, note)}")
    return counts


def finger_steers(phone, other, side, failures, when):
    """A finger on the phone's right half, at two heights, brings the
    phone's own paddle (side) there and holds it there (a paddle steered
    by the wrong side's position would run on past), on both games."""
    court = phone.evaluate("(function(){var r=document.getElementById('canvas').getBoundingClientRect();"
                           "return [r.left, r.top, r.width / 800, r.height / 600];})()")
    for y in (120, 480):
        phone.touch("touchStart", [(0, court[0] + 600 * court[2], court[1] + y * court[3])])
        try:
            near = f"Math.abs(Module.voltariView().{side}.y + 40 - {y}) <= 20 ? 1 : 0"
            phone.wait_for(near, timeout=30, poll=0.1)
            frames(phone, SETTLE_FRAMES)
            if not phone.evaluate(near):
                raise chromium.BrowserError("it did not stay")
            # The other game sees the phone's paddle go there too.
            other.wait_for(near, timeout=30, poll=0.1)
        except chromium.BrowserError:
            failures.append(f"{when}: a finger at {y} px: the phone's {side} paddle is at "
                            f"{phone.evaluate('Module.voltariView()')}, on the other at "
                            f"{other.evaluate('Module.voltariView()')}")
        phone.touch("touchEnd", [])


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
    finger_steers(guest, host, "right", failures, "a match")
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
        # A second page watches the room: the host's cast, fanned out by the relay.
        watcher = browser.open_page(f"{base}voltari.html?watch={line[1]}&relay={ws}")
        to_start_screen(watcher)
        watcher.evaluate("document.getElementById('watchButton').click()")
        watcher.wait_for(news_is("Watching"), timeout=SESSION_TIMEOUT, poll=0.2)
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
        # Its game ended by the host's own quit, which came by the cast.
        watcher.wait_for(shown("startLayer"), timeout=SESSION_TIMEOUT, poll=0.2)
        if text_of(watcher, "joinNote") != "The game you watched has ended.":
            failures.append("after watching the desktop host's room the page says: " + text_of(watcher, "joinNote"))
        print("a page watching the desktop host's room: " + text_of(watcher, "joinNote"))
        for p in (page, watcher):
            chromium.note_page_errors(p, failures)
            p.close()
    finally:
        if host.poll() is None:
            host.kill()
            host.wait()


# Keeps all the game says in window.heard, the page still showing it.
HEAR = ("(function () { var said = window.heard = [], shows = Module.onNetStatus;"
        " Module.onNetStatus = function (text, state) { said.push(text); shows(text, state); }; return 1; })()")
PAIRED = re.compile(r"Paired with a player: you (host|join) game ([2-9A-HJ-NP-Z]{4}-[2-9A-HJ-NP-Z]{4})\.$")


def paired(page):
    """(hosts, code) from what the page's game said on pairing; None before."""
    for text in page.evaluate("window.heard"):
        m = PAIRED.match(text)
        if m:
            return m.group(1) == "host", m.group(2)
    return None


def waits_for_anyone(page, relay_url, failures, when):
    page.wait_for(news_is("Waiting for anyone"), timeout=SESSION_TIMEOUT, poll=0.2)
    said = text_of(page, "netStatusText")
    if said != f"Waiting for anyone to play on the relay at {relay_url}.":
        failures.append(f"{when}: a page waiting for anyone says: {said}")


def anyone(browser, base, relay_url, shots, failures):
    """An upright phone opens ?anyone, stops waiting and waits again; a
    second page presses Play anyone; they pair and play a match."""
    relay = urllib.parse.quote(relay_url, safe="")
    # The second page first: the page opened last is in front, and the
    # browser holds back input to a page behind (the phone gets a finger).
    other = browser.open_page(f"{base}voltari.html?relay={relay}")
    other.wait_for(shown("setupLayer"), timeout=300)
    other.evaluate(HEAR)
    other.evaluate("document.getElementById('abort').click(); 1")
    other.wait_for(shown("startLayer"), timeout=30)
    phone = browser.open_page(f"{base}voltari.html?anyone&relay={relay}", *UPRIGHT, touch=True)
    phone.wait_for(shown("setupLayer"), timeout=300)
    phone.evaluate(HEAR)
    phone.evaluate("document.getElementById('abort').click(); 1")
    waits_for_anyone(phone, relay_url, failures, "?anyone")
    if shots:
        phone.screenshot(os.path.join(shots, "anyone-phone-waiting.png"))
    # Alone on the relay it waits on; the Escape button is the way back.
    phone.tap(*centre(rect_of(phone, "escape")))
    phone.wait_for(shown("startLayer"), timeout=SESSION_TIMEOUT, poll=0.2)
    if (text_of(phone, "anyoneNote"), phone.evaluate(shown("joinNote"))) != ("Stopped waiting.", 0):
        failures.append(f"after Escape the page says {text_of(phone, 'anyoneNote')!r} under Play anyone, "
                        f"{text_of(phone, 'joinNote')!r} under Join")
    phone.tap(*centre(rect_of(phone, "anyoneButton")))
    waits_for_anyone(phone, relay_url, failures, "Play anyone again")

    other.evaluate("document.getElementById('anyoneButton').click(); 1")
    for page in (phone, other):
        page.wait_for(news_is("Playing"), timeout=SESSION_TIMEOUT, poll=0.2)
    sides = [paired(page) for page in (phone, other)]
    print(f"anyone: paired as {sides}; the phone says: {text_of(phone, 'netStatusText')}")
    if None in sides or sides[0][0] == sides[1][0] or sides[0][1] != sides[1][1]:
        failures.append(f"anyone: not one host and one guest on one code: {sides}")
        return
    phone_hosts = sides[0][0]
    host, guest = (phone, other) if phone_hosts else (other, phone)
    both_play(host, guest, failures, "anyone")
    if not until(host, IN_MATCH, lambda: press(host, "Enter"), 30, wait=2.0):
        failures.append("anyone: Enter on the host's menu did not start a match")
    guest.wait_for(IN_MATCH, timeout=SESSION_TIMEOUT, poll=0.2)
    finger_steers(phone, other, "left" if phone_hosts else "right", failures, "anyone")
    if shots:
        phone.screenshot(os.path.join(shots, "anyone-phone-match.png"))
    counts = host_quits(host, guest, failures, "anyone", note="anyoneNote")
    print(f"anyone: state hashes matched, host {counts[0]}, guest {counts[1]}")
    if min(counts) < 2:
        failures.append(f"anyone: too few state hashes compared: {counts}")
    for page in (phone, other):
        chromium.note_page_errors(page, failures)
        page.close()


def first_line(proc, timeout):
    """The process's first line of output, or '' when none comes in time."""
    ready, _, _ = select.select([proc.stdout], [], [], timeout)
    return proc.stdout.readline() if ready else ""


def to_start_screen_quietly(page):
    """A page opened with ?anyone: the setup panel's Abort, after which it waits at once."""
    page.wait_for(shown("setupLayer"), timeout=300)
    page.evaluate("document.getElementById('abort').click(); 1")


def desktop_anyone(args, browser, base, relay, folder, failures):
    """A desktop playing anyone (nats://) and an upright phone (ws://) pair;
    whichever hosts starts a match and quits; the desktop ends well."""
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", VOLTARI_NET_PACED="1",
               VOLTARI_NET_RELAY=f"nats://voltari:voltari@127.0.0.1:{relay.port}")
    err = os.path.join(folder, "quick.err")
    scripts = os.path.abspath(args.scripts)
    desktop = subprocess.Popen([os.path.abspath(args.host), "quick", os.path.join(folder, "quick.log"),
                                os.path.join(scripts, "host.script"), os.path.join(scripts, "guest.script"), DELAY],
                               cwd=folder, env=env, stdout=subprocess.PIPE, stderr=open(err, "w"), text=True)
    try:
        ws = urllib.parse.quote(f"ws://voltari:voltari@127.0.0.1:{relay.ws_port}", safe="")
        page = browser.open_page(f"{base}voltari.html?anyone&relay={ws}", *UPRIGHT, touch=True)
        to_start_screen_quietly(page)
        line = first_line(desktop, SESSION_TIMEOUT).split()
        if line[:1] != ["paired"]:
            failures.append("the desktop playing anyone was not paired: " + read(err))
            return
        page.wait_for(news_is("Playing"), timeout=SESSION_TIMEOUT, poll=0.2)
        print(f"a desktop playing anyone is paired as {line[1]}; the page says: {text_of(page, 'netStatusText')}")
        if line[1] == "guest":
            # The page hosts: it starts the match, aborts it and quits.
            if not until(page, IN_MATCH, lambda: press(page, "Enter"), 30, wait=2.0):
                failures.append("a desktop playing anyone: Enter on the page's menu did not start a match")
            if not until(page, shown("startLayer"), lambda: press(page, "Escape"), 30):
                failures.append("a desktop playing anyone: Escape did not end the page's game")
        else:
            page.wait_for(IN_MATCH, timeout=SESSION_TIMEOUT, poll=0.2)
            page.wait_for(shown("startLayer"), timeout=SESSION_TIMEOUT, poll=0.2)
            if text_of(page, "anyoneNote") != "The host ended the game.":
                failures.append("after the desktop host quit the page says: " + text_of(page, "anyoneNote"))
        status = desktop.wait(timeout=60)
        said = read(err).strip()
        print("the desktop playing anyone: " + (said.splitlines()[-1] if said else "nothing"))
        if status != 0 or " 0 hashes matched" in said or "failed" in said:
            failures.append(f"the desktop's session with the page did not end well (status {status}): {said}")
        chromium.note_page_errors(page, failures)
        page.close()
    finally:
        if desktop.poll() is None:
            desktop.kill()
            desktop.wait()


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
        ws = f"ws://voltari:voltari@127.0.0.1:{relay.ws_port}"
        match(browser, base, ws, args.shots, failures)
        anyone(browser, base, ws, args.shots, failures)
        over_https(args, folder, failures)
        if args.host:
            desktop_host(args, browser, base, relay, folder, failures)
            desktop_anyone(args, browser, base, relay, folder, failures)
    except chromium.BrowserError as e:
        failures.append(str(e))
    finally:
        if relay:
            relay.stop()
        browser.close()
        server.shutdown()
        shutil.rmtree(folder, ignore_errors=True)
    return chromium.report(failures, "rooms: two pages played each other through a relay by the host's code, "
                                     "and by playing anyone, over http and over https" +
                           (", and a page a desktop host and a desktop playing anyone" if args.host else ""))


if __name__ == "__main__":
    sys.exit(main())
