#!/usr/bin/env python3
"""doc-paths.py ROOT DOCUMENT...

Lists the paths that the package's documents name and the package does not hold, one per line with
the document that names it; exits 1 when there is any. ROOT is the unpacked package's folder.

A reader takes a path in a document to be a file of the package: in Markdown, what is between
backticks and the targets of links; in plain text, words with a slash, a backslash or a file's
extension. Absolute paths, placeholders and what the documents' own commands make (build and Cargo
output, the reader's own hello.c) are no files of the package, and neither are the DLLs of Windows
that the documents talk about.
"""
import os
import re
import sys

EXTENSIONS = ("exe", "dll", "c", "cpp", "h", "rs", "md", "txt", "cmake", "yml", "toml", "xml")
# Names that a document uses for what its commands make, for the reader's own files, or for files of
# Windows and of other toolchains: never expected in the package.
NOT_THE_PACKAGES = re.compile(
    r"^(hello\.(c|dll|lib|exp)|build/.*|target/.*|\.github/.*|path/to/.*|<.*|.*\*.*"
    r"|librustSampleLibrary\.dll\.a|cppSampleLibrary\.o|korvane-check-.*\.xml|name\.dll"
    r"|CMakeLists\.txt|SHA256SUMS|actions/.*@v[0-9]+)$"
)
OURS = re.compile(r"^(Korvane|KorvaneCheck|mySampleLibrary|cppSampleLibrary|rustSampleLibrary)\.(exe|dll)$")


def candidates(document, text):
    if document.endswith(".md"):
        spans = re.findall(r"`([^`\n]+)`", text) + re.findall(r"\]\(([^)#\s]+)", text)
    else:
        spans = [text]
    for span in spans:
        for word in re.split(r"[\s\"'(),;:=]+", span):
            word = word.rstrip(".").replace("\\", "/")
            word = re.sub(r"^\$KORVANE/", "", word)
            if not word or word.startswith(("/", "$", "-", "http")) or "://" in word:
                continue
            if "/" in word or re.search(r"\.(%s)$" % "|".join(EXTENSIONS), word):
                yield word


def main():
    root, documents = sys.argv[1], sys.argv[2:]
    names = {name for _, _, files in os.walk(root) for name in files}
    missing = []
    for document in documents:
        with open(os.path.join(root, document), encoding="utf-8") as file:
            text = file.read()
        for path in sorted(set(candidates(document, text))):
            if NOT_THE_PACKAGES.match(path):
                continue
            if "/" in path:
                found = os.path.exists(os.path.join(root, path.rstrip("/")))
            elif path.endswith((".exe", ".dll")):
                # A bare library name is one of the package's only when it is one of Korvane's own.
                found = not OURS.match(path) or path in names
            else:
                found = path in names
            if not found:
                missing.append("%s: %s" % (document, path))
            else:
                print("found %s: %s" % (document, path))
    for line in missing:
        print("MISSING " + line)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
