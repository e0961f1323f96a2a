"""Headless Chromium, driven by Selenium, with the network cut off: a page of the file system opens
as a user's browser opens it, and every request it makes is seen."""
import json
import os
import shutil
import tempfile
import unittest

# Without these Chromium reaches out at start (updates, sync, lookups), which a closed network refuses.
FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage", "--hide-scrollbars",
         "--proxy-server=127.0.0.1:9", "--proxy-bypass-list=<-loopback>"]


def chromium():
    """The browser and its driver: VELOMARK_CHROMIUM and VELOMARK_CHROMEDRIVER, else chromium and
    chromedriver on PATH; a skip saying what is missing."""
    named = os.environ.get("VELOMARK_CHROMIUM")
    browser = shutil.which(named) if named else shutil.which("chromium") or shutil.which("chromium-browser")
    driver = shutil.which(os.environ.get("VELOMARK_CHROMEDRIVER") or "chromedriver")
    if not browser or not driver:
        raise unittest.SkipTest("headless Chromium is not installed (Debian's chromium and chromium-driver, which "
                                "scripts/setup.sh installs; or set VELOMARK_CHROMIUM and VELOMARK_CHROMEDRIVER)")
    try:
        import selenium  # noqa: F401
    except ImportError:
        raise unittest.SkipTest("Debian's python3-selenium is not installed (scripts/setup.sh installs it)") from None
    return browser, driver


class Browser:
    """One headless Chromium with a fresh profile, offline; close() ends it."""

    def __init__(self, width=1400, height=1000):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        browser, driver = chromium()
        self.profile = tempfile.mkdtemp(prefix="velomark-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = browser
        for flag in FLAGS + [f"--user-data-dir={self.profile}", f"--window-size={width},{height}"]:
            options.add_argument(flag)
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium refuses to start as root with its sandbox on
        options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
        self.driver = webdriver.Chrome(service=Service(executable_path=driver), options=options)
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.emulateNetworkConditions",
                                    {"offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})

    def open(self, path, ready_script, timeout=120):
        from selenium.webdriver.support.ui import WebDriverWait
        self.driver.get(f"file://{os.path.abspath(path)}")
        WebDriverWait(self.driver, timeout).until(lambda d: d.execute_script(ready_script))

    def requests(self):
        """The addresses the page asked for since the last call."""
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        return urls

    def console_errors(self):
        return [e["message"] for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]

    def screenshot(self, path):
        """The whole page, however tall, as a PNG."""
        import base64
        height = self.driver.execute_script("return document.documentElement.scrollHeight")
        width = self.driver.execute_script("return document.documentElement.clientWidth")
        shot = self.driver.execute_cdp_cmd("Page.captureScreenshot", {
            "format": "png", "captureBeyondViewport": True,
            "clip": {"x": 0, "y": 0, "width": width, "height": height, "scale": 1}})
        with open(path, "wb") as file:
            file.write(base64.b64decode(shot["data"]))

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)
