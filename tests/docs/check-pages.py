#!/usr/bin/env python3
"""check-pages.py CMAKE SOURCE BUILD WORK

Checks the source tree's pages (README.md and every docs/*.md) as a reader would use them:
- every path a page names is there: in the source tree, in the build folder BUILD (what the build
  makes, such as bin/Korvane.exe) or in the release package, which CMAKE lays out in WORK with
  `cmake --install` (what the package holds, such as lib/cmake/KorvanePlugin); names alone are looked
  up among the source tree's and the package's files (doc_paths.py's rules);
- every link to a page leads to one that exists, and to a heading it has;
- the folder table of docs/architecture.md names exactly the source tree's folders;
- the MSYS2 package lines of docs/building.md are those the Windows workflow installs.
Prints one line per finding and exits 1 when one fails.
"""
import fnmatch
import os
import re
import shutil
import subprocess
import sys

import yaml

import doc_paths

ARCHITECTURE = "docs/architecture.md"
BUILDING = "docs/building.md"
WORKFLOW = ".github/workflows/windows.yml"
# MSYS2 names a package for each environment with the environment's prefix.
UCRT64, MINGW64 = "mingw-w64-ucrt-x86_64-", "mingw-w64-x86_64-"

failures = []


def fail(text):
    failures.append(text)
    print("FAIL " + text)


def read(source, page):
    with open(os.path.join(source, page), encoding="utf-8") as file:
        return file.read()


def outside_code(text):
    """TEXT without its fenced code blocks, whose lines are no headings."""
    return re.sub(r"^```.*?^```", "", text, flags=re.M | re.S)


def anchors(text):
    """The anchors of a page's headings, as GitHub makes them."""
    seen = {}
    for heading in re.findall(r"^#+ (.+)$", outside_code(text), flags=re.M):
        slug = re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        yield slug if count == 0 else "%s-%d" % (slug, count)


def check_links(source, pages):
    for page in pages:
        text = read(source, page)
        for target, anchor in re.findall(r"\]\(([^)#\s]*)#([^)\s]+)\)", text):
            linked = os.path.normpath(os.path.join(os.path.dirname(page), target)) if target else page
            if not os.path.isfile(os.path.join(source, linked)):
                continue  # doc_paths reports the missing page
            if anchor in set(anchors(read(source, linked))):
                print("ok   %s: link to %s#%s" % (page, linked, anchor))
            else:
                fail("%s: link to %s#%s, a heading %s does not have" % (page, linked, anchor, linked))


def ignored_folders(source):
    """The top-level folders that the root .gitignore names (/build*/, /out/): no part of the tree."""
    with open(os.path.join(source, ".gitignore"), encoding="utf-8") as file:
        return [line.strip().strip("/") for line in file if re.match(r"^/[^/]+/$", line.strip())]


def tree_folders(source):
    """The source tree's top-level folders, without the hidden ones and those .gitignore names."""
    ignored = ignored_folders(source)
    return {name for name in os.listdir(source) if os.path.isdir(os.path.join(source, name))
            and not name.startswith(".") and not any(fnmatch.fnmatch(name, pattern) for pattern in ignored)}


def tree_files(source):
    """The names of the source tree's files, without node_modules' (installed, not the project's)."""
    names = set()
    for top in tree_folders(source):
        for folder, folders, files in os.walk(os.path.join(source, top)):
            folders[:] = [name for name in folders if name != "node_modules"]
            names.update(files)
    return names | {name for name in os.listdir(source) if os.path.isfile(os.path.join(source, name))}


def check_folder_table(source):
    tree = tree_folders(source)
    rows = re.findall(r"^\| ((?:`[^`]+/`(?:, )?)+) \|", read(source, ARCHITECTURE), flags=re.M)
    table = {folder.rstrip("/") for row in rows for folder in re.findall(r"`([^`]+)`", row)}
    for folder in sorted(tree - table):
        fail("%s: the folder table has no row for %s/" % (ARCHITECTURE, folder))
    for folder in sorted(table - tree):
        fail("%s: the folder table names %s/, which the source tree does not have" % (ARCHITECTURE, folder))
    if tree == table:
        print("ok   %s: the folder table names the tree's %d folders" % (ARCHITECTURE, len(tree)))


def check_msys2_packages(source):
    lines = dict(re.findall(r"^\| (\w+) \| `pacman -S ([^`]+)` \|", read(source, BUILDING), flags=re.M))
    with open(os.path.join(source, WORKFLOW), encoding="utf-8") as file:
        workflow = yaml.safe_load(file)
    installed = set()
    for step in workflow["jobs"]["build-and-test"]["steps"]:
        if step.get("uses", "").startswith("msys2/setup-msys2@"):
            installed = set(step["with"]["install"].split())
    ucrt64 = set(lines.get("UCRT64", "").split())
    mingw64 = set(lines.get("MINGW64", "").split())
    if ucrt64 and ucrt64 == installed:
        print("ok   %s: the UCRT64 line installs what %s does (%d packages)" % (BUILDING, WORKFLOW, len(ucrt64)))
    else:
        fail("%s: the UCRT64 line and %s differ: %s" % (BUILDING, WORKFLOW, " ".join(sorted(ucrt64 ^ installed))))
    if {name.replace(UCRT64, MINGW64) for name in ucrt64} == mingw64:
        print("ok   %s: the MINGW64 line names the same packages for its environment" % BUILDING)
    else:
        fail("%s: the MINGW64 and UCRT64 lines name different packages" % BUILDING)


def lay_out_package(cmake, build, work):
    """The release package's files, as `cmake --install` lays them out, in WORK/package; never signed."""
    package = os.path.join(work, "package")
    shutil.rmtree(package, ignore_errors=True)
    environment = {name: value for name, value in os.environ.items() if not name.startswith("KORVANE_SIGN_")}
    done = subprocess.run([cmake, "--install", build, "--prefix", package], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, env=environment, check=False)
    if done.returncode != 0:
        print(done.stdout)
        sys.exit("FAIL cmake --install %s --prefix %s" % (build, package))
    return package


def main():
    cmake, source, build, work = sys.argv[1:5]
    package = lay_out_package(cmake, build, work)
    pages = ["README.md"] + sorted("docs/" + name for name in os.listdir(os.path.join(source, "docs"))
                                   if name.endswith(".md"))
    # Names alone are looked up among the files of the source tree and of the package, not of the
    # build folders, whose Wine prefix holds thousands.
    names = tree_files(source) | doc_paths.file_names([package])
    if doc_paths.check(pages, [source, build, package], names, source):
        fail("paths named in the pages that are not there (MISSING above)")
    check_links(source, pages)
    check_folder_table(source)
    check_msys2_packages(source)
    print("%d pages, %d failed checks" % (len(pages), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
