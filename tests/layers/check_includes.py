#!/usr/bin/env python3
"""Checks every #include of the program's libraries against what each links.

A library may include its own headers and those of the libraries it links,
directly or through them; system headers of a linked package likewise. The
build writes the manifest (one library a line, tab-separated: name, source
folders joined with '|', link libraries joined with ';'), so the rule read here is the
link graph the compiler actually gets, and the layer picture of the house
(base <- platform, storage <- browser <- app) holds because the libraries link
that way.

Exit status 0 when every include is allowed; otherwise one line per offending
include and status 1.
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# A link entry the build left as a generator expression, such as
# $<TARGET_NAME_IF_EXISTS:wispane_config> or $<LINK_ONLY:x>: the library it names.
LINK_EXPRESSION = re.compile(r"^\$<[A-Z_]+:([^>]+)>$")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".h.in")

# System headers that belong to a linked package: a prefix of the include name
# and the link library that brings it. Only these are checked; the C and C++
# libraries and header-only packages that every layer may use are not listed.
PACKAGE_HEADERS = [
    (("gtk/", "gdk/", "gdkx.h", "webkit2/", "glib", "gio/", "libsoup/", "keybinder", "libayatana", "X11/"),
     "PkgConfig::GTK"),
    (("curl/",), "PkgConfig::CURL"),
    (("openssl/",), "OpenSSL::Crypto"),
    (("brotli/",), "PkgConfig::BROTLIDEC"),
    (("idn2.h",), "PkgConfig::IDN2"),
    (("nlohmann/",), "nlohmann_json::nlohmann_json"),
]


def read_manifest(path, root):
    libraries = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            name, dirs, links = line.split("\t")
            libraries[name] = {
                "dirs": [os.path.join(root, d) for d in dirs.split("|") if d],
                "links": [LINK_EXPRESSION.sub(r"\1", l) for l in links.split(";") if l],
            }
    return libraries


def link_closure(libraries, name):
    seen, stack = set(), [name]
    while stack:
        current = stack.pop()
        if current in seen:
            continue
        seen.add(current)
        stack.extend(libraries.get(current, {}).get("links", []))
    return seen


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--root", required=True, help="the source tree")
    args = parser.parse_args()

    root = os.path.abspath(args.root)
    # Folders in the manifest are absolute, or relative to the source tree.
    libraries = read_manifest(args.manifest, root)
    # Folders that hold a library's sources, longest first: a file belongs to
    # the library of the deepest folder holding it (platform/gtk is not platform).
    folders = sorted(((d, name) for name, lib in libraries.items() for d in lib["dirs"]),
                     key=lambda item: len(item[0]), reverse=True)
    # The include roots the libraries compile with.
    include_roots = [os.path.join(root, "src"), root, os.path.join(root, "tests")]

    def deepest_folder(path):
        path = os.path.abspath(path)
        for folder, _ in folders:
            if path == folder or path.startswith(folder + os.sep):
                return folder
        return None

    def owners_of(path):
        folder = deepest_folder(path)
        return sorted(n for d, n in folders if d == folder) if folder else []

    def resolve(including_file, target):
        candidates = [os.path.join(os.path.dirname(including_file), target)]
        candidates += [os.path.join(r, target) for r in include_roots]
        for candidate in candidates:
            if os.path.isfile(candidate):
                return candidate
        # A header generated into the build tree: it belongs where its folder
        # would be in the source tree ("app/update_settings.h" is app's).
        for r in include_roots:
            candidate = os.path.join(r, target)
            if owners_of(os.path.dirname(candidate)):
                return candidate
        return None

    faults = []
    checked = 0
    for folder in sorted({d for d, _ in folders}):
        for dirpath, _, files in os.walk(folder):
            for file_name in sorted(files):
                if not file_name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, file_name)
                if deepest_folder(path) != folder:
                    continue  # a deeper folder's library checks it
                owners = owners_of(path)
                allowed = set()
                for owner in owners:
                    allowed |= link_closure(libraries, owner)
                relative = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        checked += 1
                        kind, target = match.groups()
                        if kind == '"':
                            header = resolve(path, target)
                            if header is None:
                                continue
                            needed = owners_of(header)
                            if needed and not set(needed) & allowed:
                                faults.append(f"{relative}:{number}: includes \"{target}\" of {' or '.join(needed)}, "
                                              f"which {' / '.join(owners)} does not link")
                        else:
                            for prefixes, package in PACKAGE_HEADERS:
                                if target.startswith(prefixes) and package not in allowed:
                                    faults.append(f"{relative}:{number}: includes <{target}> of {package}, "
                                                  f"which {' / '.join(owners)} does not link")
    for fault in faults:
        print(fault)
    if not checked:
        print("no include was read: is the manifest right?")
        return 1
    print(f"{checked} includes checked in {len(libraries)} libraries, {len(faults)} not allowed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
