"""The chart library a report page carries: Debian's plotly.js (python3-plotly), cut down to what
line charts need, minified and compressed, with the few lines of script that unpack it in the
browser. The page draws only scatter traces, which plotly's core holds; the full bundle would add
some 7 MB of 3-D, map and other trace types that the page never runs."""
import base64
import functools
import gzip
import json
import re
import shutil
import subprocess

MINIFIER = "esbuild"  # Debian's esbuild: it minifies the library in well under a second

# Unpacks the library (gzip in base64) and runs it, then calls the page's drawing function.
LOADER = """
function velomarkWithCharts(draw) {
  var packed = document.getElementById("chart-library").textContent.trim();
  fetch("data:application/gzip;base64," + packed).then(function (response) {
    return new Response(response.body.pipeThrough(new DecompressionStream("gzip"))).text();
  }).then(function (code) {
    var script = document.createElement("script");
    script.textContent = code;
    document.head.appendChild(script);
    draw();
  });
}"""


def core_only(bundle):
    """The browserify bundle with plotly's core as its entry and only the modules the core
    requires, or None when the bundle is not of the shape this knows (then it is used whole)."""
    first = re.search(r"\(\{1:\[function\(([\w$]+),([\w$]+),([\w$]+)\)\{", bundle)
    if first is None:
        return None
    params = ",".join(first.groups())
    # The outer bundle's modules; inner bundles of its dependencies name their require otherwise.
    heads = list(re.finditer(r"(?:\(\{|\],)(\d+):\[function\(" + re.escape(params) + r"\)\{", bundle))
    # The outer entry list is the last one (the last module may hold an inner bundle's).
    entries = list(re.finditer(r"\]\},\{\},\[(\d+)\]\)\(\1\)", bundle[heads[-1].end():])) if heads else []
    entry = entries[-1] if entries else None
    if entry is None or [int(h.group(1)) for h in heads] != list(range(1, len(heads) + 1)):
        return None
    end = heads[-1].end() + entry.start()
    modules = {}
    for k, head in enumerate(heads):
        text = bundle[head.end():heads[k + 1].start() if k + 1 < len(heads) else end]
        deps = re.search(r"\},(\{[^{}]*\})$", text)
        if deps is None:
            return None
        try:
            modules[k + 1] = (text, json.loads(deps.group(1)))
        except ValueError:
            return None
    core = modules.get(int(entry.group(1)), ("", {}))[1].get("./core")
    wanted, todo = set(), [core]
    while todo:
        number = todo.pop()
        if number not in modules:
            return None
        if number not in wanted:
            wanted.add(number)
            todo += modules[number][1].values()
    body = ",".join(f"{n}:[function({params}){{{modules[n][0]}]" for n in sorted(wanted))
    return (bundle[:first.start()] + "({" + body + f"}},{{}},[{core}])({core})"
            + bundle[heads[-1].end() + entry.end():])


def _notice(bundle):
    """The library's copyright notice, its first comment: it stays on the page, whatever the minifier keeps."""
    found = re.match(r"\s*(/\*.*?\*/)", bundle, re.S)
    return found.group(1) + "\n" if found else ""


@functools.lru_cache(maxsize=None)
def packed():
    """The library as the page carries it (base64 of gzip) and what was done to it, for the page's
    note: e.g. "plotly.js v2.6.3 (core, minified)"."""
    from plotly.offline import get_plotlyjs
    bundle = get_plotlyjs()
    version = re.search(r"plotly\.js v([\w.\-]+)", bundle[:500])
    done = []
    code = core_only(bundle)
    if code is not None:
        done.append("core")
    else:
        code = bundle
    minifier = shutil.which(MINIFIER)
    if minifier:
        minified = subprocess.run([minifier, "--minify", "--log-level=error"], input=code, capture_output=True,
                                  text=True, check=False)
        if minified.returncode == 0 and minified.stdout:
            code = _notice(bundle) + minified.stdout
            done.append("minified")
    name = "plotly.js" + (f" v{version.group(1)}" if version else "")
    data = base64.b64encode(gzip.compress(code.encode("utf-8"), compresslevel=9, mtime=0)).decode("ascii")
    return data, name + (f" ({', '.join(done)})" if done else "")
