#!/usr/bin/python3
"""bench_web_page: the bridge's page in Debian's headless Chromium against the paced simulator,
modules 05 and 06 at 9600 bit/s polled every 250 ms: (1) the latency from an input change in
the simulator to the page's LED, (2) the first load of the page until both modules' cards show.

Usage: bench_web_page.py BRIDGE SIM [CHANGES [LOADS]]   (defaults 60 and 20)
(1) Line 25 of module 06 changes at a random point of the poll period; the page notes the time
(Date.now(), the machine's clock) at which the LED's level changed in its document, the bench
the time it told the simulator. Goal: p99 within the MQTT figure's goal (the poll period, one
poll's command and reply on the line, 20 ms) plus 50 ms.
(2) A fresh tab each time: from the navigation's start to the load event, and to the moment
both cards are in the document with their levels (the first WebSocket update).
Exit status: 0 every goal met, 3 a goal missed, 1 a run failed."""
import os
import random
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "bridge"))
from webrig import Rig  # noqa: E402

POLL_MS = 250
# A poll's command (13 bytes with CR LF) and all-lines reply (22) at 9600 bit/s, 10 bits a byte:
# 36.5 ms, as in bench_bridge's goal.
LINE_MS = (13 + 22) * 10 * 1000 / 9600
GOAL_MS = POLL_MS + LINE_MS + 20 + 50

WATCH = """
window.levelChanges = [];
const target = document.getElementById("m06-l25");
new MutationObserver(() => {
    const node = document.getElementById("m06-l25");
    window.levelChanges.push([Date.now(), node.dataset.level]);
}).observe(document.getElementById("module-06"), {attributes: true, subtree: true, childList: true,
                                                  attributeFilter: ["data-level"]});
"""

CARDS = """
const done = arguments[arguments.length - 1];
const start = performance.timeOrigin;
const check = () => {
    if (document.getElementById("m05-l40") && document.getElementById("m06-l40")) {
        const nav = performance.getEntriesByType("navigation")[0];
        done([nav.loadEventEnd, performance.now()]);
    } else {
        requestAnimationFrame(check);
    }
};
check();
"""


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(p * (len(values) - 1) + 0.5))]


def main():
    if len(sys.argv) < 3 or "--help" in sys.argv:
        print(__doc__)
        return 0 if "--help" in sys.argv else 1
    bridge, sim = sys.argv[1:3]
    changes = int(sys.argv[3]) if len(sys.argv) > 3 else 60
    loads = int(sys.argv[4]) if len(sys.argv) > 4 else 20
    rig = Rig(bridge, sim, poll_ms=POLL_MS, paced=True)
    try:
        browser = rig.open_browser()
        browser.set_script_timeout(10)
        browser.get(rig.url)
        deadline = time.monotonic() + 15
        while not browser.execute_script("return !!document.getElementById('m06-l25')"):
            if time.monotonic() > deadline:
                print("bench_web_page: the page shows no module 06")
                return 1
            time.sleep(0.05)
        browser.execute_script(WATCH)
        latencies = []
        level = "1"
        for i in range(changes):
            time.sleep(0.1 + random.random() * 0.3)
            level = "0" if level == "1" else "1"
            seen = len(browser.execute_script("return window.levelChanges"))
            told = time.time() * 1000
            rig.sim_command("module 06 input 25 %s" % level)
            deadline = time.monotonic() + 3
            while True:
                entries = browser.execute_script("return window.levelChanges")
                fresh = [at for at, got in entries[seen:] if got == level]
                if fresh:
                    latencies.append(fresh[0] - told)
                    break
                if time.monotonic() > deadline:
                    print("bench_web_page: change %d did not reach the page" % i)
                    return 1
                time.sleep(0.01)
        p99 = percentile(latencies, 0.99)
        print("latency input change -> page at 9600 bit/s, %d changes, poll %d ms: median %.1f ms, p99 %.1f ms, "
              "max %.1f ms (goal: p99 <= %.1f ms)" % (changes, POLL_MS, percentile(latencies, 0.5), p99,
                                                    max(latencies), GOAL_MS))
        load_ms, cards_ms = [], []
        for _ in range(loads):
            browser.switch_to.new_window("tab")
            browser.get(rig.url)
            loaded, shown = browser.execute_async_script(CARDS)
            load_ms.append(loaded)
            cards_ms.append(shown)
            browser.close()
            browser.switch_to.window(browser.window_handles[0])
        print("first page load on localhost, %d fresh tabs: load event median %.1f ms, p95 %.1f ms; both cards "
              "with their lines median %.1f ms, p95 %.1f ms" % (loads, percentile(load_ms, 0.5),
                                                               percentile(load_ms, 0.95), percentile(cards_ms, 0.5),
                                                               percentile(cards_ms, 0.95)))
        met = p99 <= GOAL_MS
        print("bench_web_page: every goal met" if met else "bench_web_page: a goal was missed")
        return 0 if met else 3
    finally:
        rig.close()


if __name__ == "__main__":
    sys.exit(main())
