#!/usr/bin/env python3
"""doc_paths.py ROOT DOCUMENT...

Lists the paths that documents name and ROOT does not hold, one per line with the document that names
it; exits 1 when there is any. The package test runs it on the unpacked package's folder and its
documents; check-pages.py imports it for the source tree's pages, with more than one root.

A reader takes a path in a document to be a file that is there: in Markdown, what is between backticks
(from ROOT) and the targets of links (from the document's own folder); in plain text, words with a
slash, a backslash or a file's extension. Absolute paths, placeholders and what the documents' own
commands make (build folders and Cargo output, the reader's own hello.c) are no files of the tree, and
neither are the DLLs of Windows that the documents talk about.
"""
import os
import re
import sys

EXTENSIONS = ("exe", "dll", "c", "cpp", "h", "rs", "md", "txt", "cmake", "yml", "toml", "xml")
# Names that a document uses for what its commands make, for the reader's own files, or for files of
# Windows and of other toolchains: never expected in the tree.
NOT_THE_TREES = re.compile(
    r"^(hello\.(c|dll|lib|exp)|build[^/]*/.*|target/.*|\.github/.*|path/to/.*|<.*|.*\*.*"
    r"|librustSampleLibrary\.dll\.a|cppSampleLibrary\.o|korvane-check-.*\.xml|name\.dll"
    r"|CMakeLists\.txt|SHA256SUMS|actions/.*@v[0-9]+)$"
)
OURS = re.compile(r"^(Korvane|KorvaneCheck|mySampleLibrary|cppSampleLibrary|rustSampleLibrary)\.(exe|dll)$")
# Words that are no paths: absolute paths, variables, options, addresses, regular expressions, npm
# packages, and paths from some other folder than the document's (a program's "..\bin").
NOT_A_PATH = ("/", "$", "-", "http", "^", "@", "..")


def candidates(document, text):
    """The paths DOCUMENT names, each as (path, True when it is a link's target)."""
    if document.endswith(".md"):
        spans = [(span, False) for span in re.findall(r"`([^`\n]+)`", text)]
        spans += [(span, True) for span in re.findall(r"\]\(([^)#\s]+)", text)]
    else:
        spans = [(text, False)]
    for span, link in spans:
        for word in re.split(r"[\s\"'(),;:=]+", span):
            word = word.rstrip(".").replace("\\", "/")
            word = re.sub(r"^\$KORVANE/", "", word)
            if not word or word.startswith(NOT_A_PATH) or "://" in word:
                continue
            if link or "/" in word or re.search(r"\.(%s)$" % "|".join(EXTENSIONS), word):
                yield word, link


def file_names(roots):
    return {name for root in roots for _, _, files in os.walk(root) for name in files}


def named_paths(document, text):
    """The paths DOCUMENT names that must exist, each relative to the roots, sorted."""
    paths = set()
    for path, link in candidates(document, text):
        if link:
            path = os.path.normpath(os.path.join(os.path.dirname(document), path)).replace(os.sep, "/")
        if not NOT_THE_TREES.match(path):
            paths.add(path)
    return sorted(paths)


def exists(path, roots, names):
    if "/" in path:
        return any(os.path.exists(os.path.join(root, path.rstrip("/"))) for root in roots)
    if path.endswith((".exe", ".dll")):
        # A bare library name is one of the tree's only when it is one of Korvane's own.
        return not OURS.match(path) or path in names
    return path in names


def check(documents, roots, names, read_root):
    """Prints "found" and "MISSING" lines for DOCUMENTS (read from READ_ROOT); returns the missing count."""
    missing = []
    for document in documents:
        with open(os.path.join(read_root, document), encoding="utf-8") as file:
            text = file.read()
        for path in named_paths(document, text):
            if exists(path, roots, names):
                print("found %s: %s" % (document, path))
            else:
                missing.append("%s: %s" % (document, path))
    for line in missing:
        print("MISSING " + line)
    return len(missing)


def main():
    root, documents = sys.argv[1], sys.argv[2:]
    return 1 if check(documents, [root], file_names([root]), root) else 0


if __name__ == "__main__":
    sys.exit(main())
