"""The simulator program, the bridge program with its web face and a headless Chromium, all on
localhost in a private folder: shared by the browser test and the page benchmark."""
import json
import os
import re
import select
import subprocess
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

TOKEN = "k7-Uq2p-web-token"


class Rig:
    """Modules 05 and 06 in the simulator, the bridge polling them every `poll_ms` with its web
    face on a port the system chooses."""

    def __init__(self, bridge, sim, poll_ms=100, token=True, paced=False):
        self.dir = tempfile.TemporaryDirectory(prefix="telvora-web-")
        self.path = self.dir.name
        os.chmod(self.path, 0o700)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.path)
        self.sim = self.bridge = self.browser = None
        try:
            self.start(bridge, sim, poll_ms, token, paced)
        except BaseException:
            self.close()
            raise

    def start(self, bridge, sim, poll_ms, token, paced):
        self.sim = subprocess.Popen([sim, "--module", "05", "--module", "06", "--log", self.file("sim.log")] +
                                    (["--pace", "auto"] if paced else []),
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                    env=self.env, cwd=self.path)
        self.output = {}
        self.wait_output(self.sim, "listening", 10)
        http = {"listen": "127.0.0.1:0"}
        if token:
            with open(self.file("web-token"), "w") as f:
                f.write(TOKEN + "\n")
            os.chmod(self.file("web-token"), 0o600)
            http["tokenFile"] = "web-token"
        config = {"format": "telvora-bridge-config", "version": 1, "port": "sim0",
                  "modules": [{"id": "05", "name": "press 1"}, {"id": "06", "name": "conveyor"}],
                  "pollMs": poll_ms, "http": http}
        with open(self.file("hall.json"), "w") as f:
            json.dump(config, f)
        self.bridge = subprocess.Popen([bridge, "--config", self.file("hall.json")], stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=self.env,
                                       cwd=self.path)
        line = self.wait_output(self.bridge, "web on http://", 10)
        self.port = int(re.search(r"web on http://127\.0\.0\.1:(\d+)", line).group(1))
        self.url = "http://127.0.0.1:%d/" % self.port
        # Whatever the programs say from now on is kept, so that neither blocks on a full pipe.
        self.logs = {self.sim.pid: [], self.bridge.pid: []}
        for p in (self.sim, self.bridge):
            threading.Thread(target=self.drain, args=(p,), daemon=True).start()

    def drain(self, process):
        while True:
            chunk = os.read(process.stdout.fileno(), 65536)
            if not chunk:
                return
            self.logs[process.pid].append(chunk)

    def bridge_log(self):
        return b"".join(self.logs[self.bridge.pid]).decode(errors="replace")

    def file(self, name):
        return os.path.join(self.path, name)

    def wait_output(self, process, text, seconds):
        """The first line of `process`'s output since the last call holding `text`; fails after `seconds`."""
        deadline = time.monotonic() + seconds
        buffer = self.output.get(process.pid, b"")
        seen = b""
        while True:
            while b"\n" in buffer:
                line, buffer = buffer.split(b"\n", 1)
                seen += line + b"\n"
                if text.encode() in line:
                    self.output[process.pid] = buffer
                    return line.decode(errors="replace")
            ready, _, _ = select.select([process.stdout], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(process.stdout.fileno(), 65536) if ready else b""
            if not chunk:
                raise AssertionError("no %r in the output:\n%s" % (text, seen.decode(errors="replace")))
            buffer += chunk

    def sim_command(self, text):
        self.sim.stdin.write((text + "\n").encode())
        self.sim.stdin.flush()

    def sim_log(self):
        with open(self.file("sim.log")) as f:
            return f.read()

    def open_browser(self, width=1280, height=900):
        options = Options()
        options.binary_location = "/usr/bin/chromium"
        for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                    "--user-data-dir=" + self.file("chromium"), "--window-size=%d,%d" % (width, height)):
            options.add_argument(arg)
        self.browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        return self.browser

    def close(self):
        if self.browser:
            self.browser.quit()
        for p in (self.bridge, self.sim):
            if p is None:
                continue
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
        if self.sim and self.sim.stdin:
            self.sim.stdin.close()
        self.dir.cleanup()
