"""A page in a real headless Chromium, driven over the DevTools protocol.

Only the standard library: a static web server for the site, the browser with its own fresh
profile, a small WebSocket client for the protocol, and the tests' count of checks. Used by
tests/web_page_test.py, tests/web_recordings_test.py and bench/web_idle_cost.py.
"""
import base64
import functools
import http.server
import json
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time

# The longest any wait for the browser or the page lasts: only a hang reaches it, so that no
# result depends on how busy the machine is.
PATIENCE = 120.0

# The flags every run uses: no network of the browser's own, no GPU, a fresh profile.
CHROMIUM_FLAGS = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
]


class Checks:
    """A test's checks: each said on one line as it is made, and counted for the summary."""

    def __init__(self):
        self.passes = self.failures = 0

    def __call__(self, what, ok):
        print(("ok: " if ok else "FAIL: ") + what, flush=True)
        if ok:
            self.passes += 1
        else:
            self.failures += 1
        return ok

    def summary(self):
        """Prints the counts and answers the exit status."""
        print("%d passed, %d failed" % (self.passes, self.failures))
        return 1 if self.failures else 0


def find_chromium():
    """VORTELLAN_CHROMIUM, or chromium (chromium-browser, google-chrome) on PATH."""
    setting = os.environ.get("VORTELLAN_CHROMIUM")
    if setting:
        return setting
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Site:
    """The site's directory on http://127.0.0.1:PORT/, served from a thread (PORT chosen by the
    system, or given: a site served again at the same address is the same origin), by
    handler_class when given (a QuietHandler of another kind)."""

    def __init__(self, directory, port=0, handler_class=None):
        handler = functools.partial(handler_class or QuietHandler, directory=directory)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


class WebSocket:
    """Just enough of RFC 6455 for the DevTools protocol: text frames, masked from the client."""

    def __init__(self, url):
        assert url.startswith("ws://")
        host_port, _, path = url[len("ws://"):].partition("/")
        host, _, port = host_port.partition(":")
        self.sock = socket.create_connection((host, int(port)), timeout=PATIENCE)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET /%s HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % (path, host_port, key)).encode())
        response = b""
        while b"\r\n\r\n" not in response:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("the browser closed the connection during the handshake")
            response += chunk
        head, _, self.buffer = response.partition(b"\r\n\r\n")
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise ConnectionError("no WebSocket: " + head.decode(errors="replace"))

    def send(self, text):
        data = text.encode()
        mask = os.urandom(4)
        header = bytes([0x81])
        if len(data) < 126:
            header += bytes([0x80 | len(data)])
        elif len(data) < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", len(data))
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", len(data))
        self.sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                raise ConnectionError("the browser closed the connection")
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def receive(self):
        message = b""
        while True:
            first, second = self._read(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack(">H", self._read(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self._read(8))[0]
            payload = self._read(length)
            opcode = first & 0x0F
            if opcode == 8:
                raise ConnectionError("the browser closed the connection")
            if opcode in (0, 1, 2):
                message += payload
                if first & 0x80:
                    return message.decode()

    def close(self):
        self.sock.close()


class Browser:
    """Chromium with a fresh profile, and one page in it attached over the protocol."""

    def __init__(self, width=1280, height=1000):
        self.executable = find_chromium()
        if not self.executable:
            raise RuntimeError("no chromium found: install Debian's chromium or set VORTELLAN_CHROMIUM")
        self.width, self.height = width, height
        self.next_id = 0
        self.events = []
        self.console = []
        # A browser that does not come up (a loaded machine) is given one more try.
        for attempt in range(2):
            try:
                self._start()
                return
            except (RuntimeError, ConnectionError, OSError) as error:
                self.close()
                if attempt == 1:
                    raise RuntimeError("chromium did not start: %s" % error)

    def _start(self):
        self.profile = tempfile.mkdtemp(prefix="vortellan-chromium-")
        flags = CHROMIUM_FLAGS + ["--user-data-dir=" + self.profile, "--remote-debugging-port=0",
                                  "--window-size=%d,%d" % (self.width, self.height)]
        # The sandbox needs a user other than root; as root Chromium refuses to start with it.
        if os.getuid() == 0:
            flags.append("--no-sandbox")
        self.log = open(os.path.join(self.profile, "chromium.log"), "w")
        self.process = subprocess.Popen([self.executable] + flags + ["about:blank"], stdout=self.log,
                                        stderr=subprocess.STDOUT)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.time() + PATIENCE
        while not (os.path.exists(port_file) and len(open(port_file).read().split("\n")) >= 2):
            if self.process.poll() is not None or time.time() > deadline:
                raise RuntimeError("no DevTools port (see %s)" % self.log.name)
            time.sleep(0.05)
        port, path = open(port_file).read().split("\n")[:2]
        self.socket = WebSocket("ws://127.0.0.1:%s%s" % (port, path))
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        for domain in ("Page", "Runtime"):
            self.page_call(domain + ".enable")
        self.page_call("Emulation.setDeviceMetricsOverride", width=self.width, height=self.height,
                       deviceScaleFactor=1, mobile=False)

    def call(self, method, session=None, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self.socket.send(json.dumps(message))
        while True:
            reply = json.loads(self.socket.receive())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self._event(reply)

    def _event(self, event):
        if event.get("method") == "Runtime.consoleAPICalled":
            self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in event["params"]["args"]))
        elif event.get("method") == "Runtime.exceptionThrown":
            self.console.append("exception: " + json.dumps(event["params"]["exceptionDetails"])[:500])
        self.events.append(event)

    def traced(self, categories, action):
        """Runs action() with the browser's tracing on for the categories (a comma-separated
        list, as Chromium names them); answers the trace's events."""
        self.call("Tracing.start", categories=categories, transferMode="ReportEvents")
        try:
            action()
        finally:
            self.call("Tracing.end")
        collected = []
        seen = 0
        while True:
            for event in self.events[seen:]:
                if event.get("method") == "Tracing.dataCollected":
                    collected += event["params"]["value"]
                elif event.get("method") == "Tracing.tracingComplete":
                    self.events = [e for e in self.events if not e.get("method", "").startswith("Tracing.")]
                    return collected
            seen = len(self.events)
            self._event(json.loads(self.socket.receive()))

    def page_call(self, method, **params):
        return self.call(method, session=self.session, **params)

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page (promises awaited)."""
        result = self.page_call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression[:80], result["exceptionDetails"]))
        return result["result"].get("value")

    def wait_for(self, expression, timeout=None, interval=0.02):
        """Waits until the expression is truthy in the page; answers its value, None on timeout."""
        deadline = time.time() + (timeout or PATIENCE)
        while time.time() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(interval)
        return None

    def navigate(self, url):
        self.page_call("Page.navigate", url=url)

    def mouse(self, kind, x, y, button="none", buttons=0):
        self.page_call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button=button, buttons=buttons,
                       clickCount=1 if button != "none" else 0)

    def click(self, x, y):
        self.mouse("mouseMoved", x, y)
        self.mouse("mousePressed", x, y, "left", 1)
        self.mouse("mouseReleased", x, y, "left", 0)

    def key(self, key, code, key_code, text="", modifiers=0):
        """A key pressed and released; modifiers as the protocol counts them (1 Alt, 2 Ctrl, 8 Shift)."""
        down = dict(type="keyDown" if text else "rawKeyDown", key=key, code=code, windowsVirtualKeyCode=key_code,
                    modifiers=modifiers)
        if text:
            down["text"] = text
        self.page_call("Input.dispatchKeyEvent", **down)
        self.page_call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code, windowsVirtualKeyCode=key_code,
                       modifiers=modifiers)

    def processes(self):
        """The browser's process and all of its descendants."""
        children = {}
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open("/proc/%s/stat" % entry) as f:
                        ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                    children.setdefault(ppid, []).append(int(entry))
                except (OSError, IndexError, ValueError):
                    pass
        found, todo = [], [self.process.pid]
        while todo:
            pid = todo.pop()
            found.append(pid)
            todo.extend(children.get(pid, []))
        return found

    def cpu_seconds(self):
        """User and system time of the whole browser so far, every process of it, those that have
        ended too: a renderer that exits takes its time out of the list, and its parent, waiting
        for it, counts it among its children's."""
        ticks = os.sysconf("SC_CLK_TCK")
        total = 0
        for pid in self.processes():
            try:
                with open("/proc/%d/stat" % pid) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                total += sum(int(v) for v in fields[11:15])
            except (OSError, IndexError, ValueError):
                pass
        return total / ticks

    def close(self):
        if getattr(self, "socket", None):
            try:
                self.call("Browser.close")
            except (RuntimeError, ConnectionError, OSError):
                pass
            self.socket.close()
            self.socket = None
        if getattr(self, "process", None):
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.process = None
        if getattr(self, "log", None):
            self.log.close()
            self.log = None
        if getattr(self, "profile", None):
            shutil.rmtree(self.profile, ignore_errors=True)
            self.profile = None
