"""The build backend of pyproject.toml: a pure-Python wheel of the package, its console scripts and
the published schema files, from nothing but the standard library (no setuptools to download)."""
import base64
import hashlib
import importlib.util
import io
import pathlib
import re
import tarfile
import tomllib
import zipfile

HERE = pathlib.Path(__file__).resolve().parent


def _project():
    with open(HERE / "pyproject.toml", "rb") as file:
        config = tomllib.load(file)
    project, own = config["project"], config["tool"]["wheel_backend"]
    init = (HERE / own["package"] / "__init__.py").read_text(encoding="utf-8")
    version = re.search(r'^__version__ = "([^"]+)"$', init, re.MULTILINE).group(1)
    # The dependencies from the tool's one list of them, which the Debian package's are made from too.
    found = importlib.util.spec_from_file_location("_needed", HERE / own["package"] / own["dependencies"])
    needed = importlib.util.module_from_spec(found)
    found.loader.exec_module(needed)
    project = dict(project, dependencies=[n.pip for n in needed.required()], **{"optional-dependencies": {
        extra: [n.pip for n in needed.recommended() if n.extra == extra] for extra in dict.fromkeys(n.extra for n in needed.recommended())}})
    return project, own, version


def _dist_name(project):
    return re.sub(r"[-_.]+", "_", project["name"]).lower()


def _metadata(project, version):
    lines = ["Metadata-Version: 2.1", f"Name: {project['name']}", f"Version: {version}",
             f"Summary: {project['description']}", f"Requires-Python: {project['requires-python']}"]
    lines += [f"Requires-Dist: {d}" for d in project.get("dependencies", [])]
    for extra, needs in project.get("optional-dependencies", {}).items():
        lines.append(f"Provides-Extra: {extra}")
        lines += [f'Requires-Dist: {d}; extra == "{extra}"' for d in needs]
    return "\n".join(lines) + "\n"


def _dist_info_files(project, version):
    scripts = "".join(f"{name} = {target}\n" for name, target in project.get("scripts", {}).items())
    return {
        "METADATA": _metadata(project, version),
        "WHEEL": "Wheel-Version: 1.0\nGenerator: velomark wheel_backend\nRoot-Is-Purelib: true\nTag: py3-none-any\n",
        "entry_points.txt": f"[console_scripts]\n{scripts}",
    }


def _data_files(own):
    """The data files: from docs/ in a source tree, else beside the modules (in an sdist)."""
    for name in own.get("data", []):
        for path in ((HERE / name).resolve(), HERE / own["package"] / pathlib.Path(name).name):
            if path.is_file():
                yield path
                break


def _package_files(own, editable):
    """(path in the wheel, bytes) of the package's modules and the data files beside them."""
    package = own["package"]
    if editable:
        yield f"{package}.pth", (str(HERE) + "\n").encode()
        return
    for path in sorted((HERE / package).glob("*.py")):
        yield f"{package}/{path.name}", path.read_bytes()
    for path in _data_files(own):
        yield f"{package}/{path.name}", path.read_bytes()


def _write_wheel(wheel_directory, editable):
    project, own, version = _project()
    dist = _dist_name(project)
    info = f"{dist}-{version}.dist-info"
    name = f"{dist}-{version}-py3-none-any.whl"
    files = list(_package_files(own, editable))
    files += [(f"{info}/{n}", text.encode("utf-8")) for n, text in _dist_info_files(project, version).items()]
    record = []
    with zipfile.ZipFile(pathlib.Path(wheel_directory) / name, "w", zipfile.ZIP_DEFLATED) as wheel:
        for path, data in files:
            wheel.writestr(path, data)
            digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
            record.append(f"{path},sha256={digest},{len(data)}")
        record.append(f"{info}/RECORD,,")
        wheel.writestr(f"{info}/RECORD", "\n".join(record) + "\n")
    return name


def get_requires_for_build_wheel(config_settings=None):
    return []


get_requires_for_build_sdist = get_requires_for_build_editable = get_requires_for_build_wheel


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    project, _, version = _project()
    info = pathlib.Path(metadata_directory) / f"{_dist_name(project)}-{version}.dist-info"
    info.mkdir(parents=True, exist_ok=True)
    for name, text in _dist_info_files(project, version).items():
        (info / name).write_text(text, encoding="utf-8")
    return info.name


prepare_metadata_for_build_editable = prepare_metadata_for_build_wheel


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    return _write_wheel(wheel_directory, editable=False)


def build_editable(wheel_directory, config_settings=None, metadata_directory=None):
    return _write_wheel(wheel_directory, editable=True)


def build_sdist(sdist_directory, config_settings=None):
    """The tools folder's sources, the schema files beside the modules, and PKG-INFO."""
    project, own, version = _project()
    base = f"{_dist_name(project)}-{version}"
    name = f"{base}.tar.gz"
    with tarfile.open(pathlib.Path(sdist_directory) / name, "w:gz") as sdist:
        for path in ["pyproject.toml", "wheel_backend.py"] + sorted(
                p.relative_to(HERE).as_posix() for p in (HERE / own["package"]).glob("*.py")):
            sdist.add(HERE / path, f"{base}/{path}")
        for path in _data_files(own):
            sdist.add(path, f"{base}/{own['package']}/{path.name}")
        info = _metadata(project, version).encode("utf-8")
        entry = tarfile.TarInfo(f"{base}/PKG-INFO")
        entry.size = len(info)
        sdist.addfile(entry, io.BytesIO(info))
    return name
