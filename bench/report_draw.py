"""How long report pages take to draw in headless Chromium, network cut off, one against another:
   /usr/bin/python3 bench/report_draw.py BASELINE.html PAGE.html [ROUNDS]
Each round opens both pages (in turn, the order alternating from round to round) from a blank tab
and times the load until every chart is drawn (the page's data-drawn mark); it prints both sides'
times and the median of the per-round ratios PAGE / BASELINE with the smallest and largest."""
import pathlib
import statistics
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "tools"))
from browser_support import Browser  # noqa: E402

DRAWN = 'return document.body !== null && document.body.getAttribute("data-drawn") === "yes"'


def drawing_time(browser, page):
    from selenium.webdriver.support.ui import WebDriverWait
    browser.driver.get("about:blank")
    start = time.monotonic()
    browser.driver.get(page.resolve().as_uri())
    WebDriverWait(browser.driver, 300, poll_frequency=0.005).until(lambda d: d.execute_script(DRAWN))
    return time.monotonic() - start


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    pages = [pathlib.Path(argv[0]), pathlib.Path(argv[1])]
    rounds = int(argv[2]) if len(argv) == 3 else 11
    browser = Browser()
    try:
        for page in pages:  # once each before the rounds: the browser's caches warm alike
            drawing_time(browser, page)
        times, ratios = ([], []), []
        for number in range(rounds):
            order = (0, 1) if number % 2 == 0 else (1, 0)
            got = {side: drawing_time(browser, pages[side]) for side in order}
            for side in (0, 1):
                times[side].append(got[side])
            ratios.append(got[1] / got[0])
    finally:
        browser.close()
    for side in (0, 1):
        print(f"{pages[side]} ({pages[side].stat().st_size / 1e6:.2f} MB): median {statistics.median(times[side]):.3f} s "
              f"of {' '.join(f'{t:.3f}' for t in times[side])}")
    print(f"ratio {pages[1].name} / {pages[0].name}: median {statistics.median(ratios):.3f} "
          f"(from {min(ratios):.3f} to {max(ratios):.3f}, {rounds} rounds)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
