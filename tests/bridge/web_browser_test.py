#!/usr/bin/python3
"""The bridge's page in a real browser: Debian's headless Chromium, driven through chromedriver,
against the bridge and the simulator programs on localhost.

Usage: web_browser_test.py BRIDGE SIM SCREENSHOT_DIR"""
import os
import sys
import time
import unittest

from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webrig import TOKEN, Rig  # noqa: E402

BRIDGE, SIM, SHOTS = sys.argv[1:4]
POLL_MS = 100


def level(browser, module, line):
    element = browser.find_elements(By.ID, "m%s-l%02d" % (module, line))
    return element[0].get_attribute("data-level") if element else None


class PageTest(unittest.TestCase):
    def setUp(self):
        self.rig = Rig(BRIDGE, SIM, poll_ms=POLL_MS)
        self.addCleanup(self.rig.close)
        self.browser = self.rig.open_browser()
        self.browser.get(self.rig.url)
        self.wait = WebDriverWait(self.browser, 10, poll_frequency=0.02)

    def wait_for(self, condition, what):
        try:
            return self.wait.until(lambda b: condition())
        except TimeoutException:
            self.fail("%s; the page says: %s" % (what, self.browser.find_element(By.TAG_NAME, "body").text))

    def online(self, module):
        badge = self.browser.find_elements(By.CSS_SELECTOR, "#module-%s .badge" % module)
        return bool(badge) and badge[0].text.startswith("online")

    def test_the_page_shows_both_modules_and_an_input_change(self):
        self.wait_for(lambda: self.online("05") and self.online("06"), "both modules online")
        card = self.browser.find_element(By.ID, "module-05").text
        for text in ("press 1", "BIOS", "TELVORA", "9600 bit/s", "Polls kept", "Missed polls"):
            self.assertIn(text, card)
        self.assertEqual(level(self.browser, "06", 25), "1")
        self.assertIn("in", self.browser.find_element(By.CSS_SELECTOR, "#m06-l25 .led").get_attribute("class"))
        self.rig.sim_command("module 06 input 25 0")
        changed = time.monotonic()
        self.wait_for(lambda: level(self.browser, "06", 25) == "0", "input 25 of module 06 at 0")
        print("input change on the page after %.0f ms (poll %d ms)" % ((time.monotonic() - changed) * 1000, POLL_MS))
        led = self.browser.find_element(By.CSS_SELECTOR, "#m06-l25 .led")
        self.assertEqual(led.value_of_css_property("background-color"), "rgba(0, 255, 0, 1)")
        for width, height, name in ((1280, 900, "desktop"), (390, 1400, "phone")):
            self.browser.set_window_size(width, height)
            self.wait_for(lambda: level(self.browser, "06", 25) == "0", "the page after resizing")
            # No line of the page runs off a phone's screen.
            overflow = self.browser.execute_script(
                "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
            self.assertLessEqual(overflow, 0, name)
            os.makedirs(SHOTS, exist_ok=True)
            self.browser.save_screenshot(os.path.join(SHOTS, "bridge-web-%s.png" % name))

    def test_outputs_switch_with_the_token_only(self):
        self.wait_for(lambda: self.online("05"), "module 05 online")
        self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, "button.line"), [], "switches without a token")
        # A request forged by hand, without the token, from the page itself.
        status = self.browser.execute_async_script("""
            const done = arguments[arguments.length - 1];
            fetch("api/switch", {method: "POST", headers: {"Content-Type": "application/json"},
                                 body: JSON.stringify({module: "05", line: 3, level: 0})})
                .then((r) => done(r.status), () => done(-1));""")
        self.assertEqual(status, 401)
        token = self.browser.find_element(By.ID, "token")
        token.send_keys("not-the-token")
        self.browser.find_element(By.ID, "unlock-button").click()
        self.wait_for(lambda: "Wrong token" in self.browser.find_element(By.ID, "unlock-note").text, "refused")
        self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, "button.line"), [])
        self.assertNotIn(":4,", self.rig.sim_log(), "a switch went out without the token")

        token.send_keys(TOKEN)
        self.browser.find_element(By.ID, "unlock-button").click()
        self.wait_for(lambda: self.browser.find_elements(By.CSS_SELECTOR, "button#m05-l03"), "a switch for 05/03")
        # Inputs get none.
        self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, "button#m05-l25"), [])
        self.assertEqual(level(self.browser, "05", 3), "1")
        self.browser.find_element(By.ID, "m05-l03").click()
        self.wait_for(lambda: level(self.browser, "05", 3) == "0", "output 3 of module 05 at 0")
        self.wait_for(lambda: '"text":"*05:4,03=00"' in self.rig.sim_log(), "the switch in the simulator's log")
        led = self.browser.find_element(By.CSS_SELECTOR, "#m05-l03 .led")
        self.assertEqual(led.value_of_css_property("background-color"), "rgba(255, 0, 0, 1)")
        # The token is nowhere but in the page's memory.
        self.assertNotIn(TOKEN, self.browser.current_url)
        self.assertEqual(self.browser.get_cookies(), [])
        self.assertNotIn(TOKEN, self.rig.bridge_log())

    def test_the_page_says_plainly_when_the_bridge_is_gone(self):
        self.wait_for(lambda: "Live" in self.browser.find_element(By.ID, "link").text, "live")
        self.rig.bridge.kill()
        self.wait_for(lambda: "The bridge is gone" in self.browser.find_element(By.ID, "link").text, "gone")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
