"""check-result-files.py CATALOGUE RESULTS.json RESULTS.xml CONTRACT_PAGE

Reads what KorvaneCheck wrote for a run on mySampleLibrary.dll (keeps the contract) and
wrong_size_header.dll (a wrong size header in every round), with --repeat 0 --generated 0
--fail-alloc none --skip no-thread-left: the JSON as a program reads it, the JUnit XML as a CI server
reads it (test suites, test cases, failures, skipped cases, durations), and checks both against each
other and against the catalogue that --list-checks printed: every check of the catalogue is in both
for each library, made, skipped as asked or not run with the reason; then compares the contract page's
table of checks with the catalogue."""

import json
import re
import sys
import xml.etree.ElementTree as ElementTree

catalogue_file, json_file, junit_file, page_file = sys.argv[1:5]
problems = []


def expect(condition, text):
    if not condition:
        problems.append(text)


def catalogue_rows():
    rows = []
    with open(catalogue_file, encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\r\n")
            if line:
                rows.append(tuple(re.split(r"\s{2,}", line, maxsplit=2)))
    return rows


catalogue = catalogue_rows()
ids = [row[0] for row in catalogue]
expect(len(ids) == len(set(ids)) and len(ids) > 10, f"the catalogue lists each id once: {ids}")
expect(all(re.fullmatch(r"[a-z]+(-[a-z]+)*", key) for key in ids), f"ids are kebab-case: {ids}")
inputs = ["empty", "ascii", "polish", "pairs", "unpaired", "1mib"]

# JSON: one object per library, every finding with its id, status, round, expected and found.
with open(json_file, encoding="utf-8") as file:
    results = json.load(file)
libraries = results["libraries"]
expect([re.split(r"[\\/]", lib["library"])[-1] for lib in libraries] == ["mySampleLibrary.dll", "wrong_size_header.dll"],
       "one object per library, in the order given, as the command line gave it")
expect([(lib["result"], lib["exitCode"]) for lib in libraries] == [("pass", 0), ("fail", 1)],
       f"results: {[(lib['result'], lib['exitCode']) for lib in libraries]}")
# What these options leave unmade: the leak series and the round with a failing KorvaneAlloc.
not_asked = {"no-memory-leak", "no-handle-leak", "alloc-failure-handled"}
json_ids = set()
for lib in libraries:
    expect(lib["skipped"] == ["no-thread-left"], f"{lib['library']}: skipped {lib['skipped']}")
    expect({check["id"] for check in lib["checks"]} == set(ids), f"{lib['library']}: every check of the catalogue")
    for check in lib["checks"]:
        expect(set(check) >= {"id", "status", "round", "milliseconds", "expected", "found"}, f"fields of {check}")
        expect(check["id"] in ids, f"id {check['id']}")
        expect(isinstance(check["milliseconds"], int) and check["milliseconds"] >= 0, f"duration of {check}")
        made = check["status"] in ("pass", "fail", "warning")
        if check["id"] == "no-thread-left":
            expect(check["status"] == "skipped" and check["round"] is None, f"skipped as asked: {check}")
        elif check["id"] in not_asked:
            expect(check["status"] == "not-run" and check["round"] is None and check["found"].startswith("not run: "),
                   f"not run, with the reason: {check}")
        else:
            expect(made and check["round"] in inputs + ["imports"], f"made in a round: {check}")
        json_ids.add(check["id"])
failed = [(c["id"], c["round"]) for c in libraries[1]["checks"] if c["status"] == "fail"]
expect(failed == [("size-header", name) for name in inputs], f"the failures of wrong_size_header.dll: {failed}")
expect(all(c["status"] in ("pass", "skipped", "not-run") for c in libraries[0]["checks"]),
       "mySampleLibrary.dll passes every check that was made")
size_header = next(c for c in libraries[1]["checks"] if c["id"] == "size-header")
expect(size_header["expected"].startswith("the uint32 in front of the text to be the block's size")
       and "the size must count the 4-byte header too" in size_header["found"], f"a failure's texts: {size_header}")

# JUnit: the counts in the attributes agree with the test cases, and each case names its check.
root = ElementTree.parse(junit_file).getroot()
expect(root.tag == "testsuites", f"root element {root.tag}")
suites = root.findall("testsuite")
expect([s.get("name") for s in suites] == ["mySampleLibrary.dll", "wrong_size_header.dll"], "one suite per library")
junit_ids = set()
total = failures_total = 0
for suite, lib in zip(suites, libraries):
    cases = suite.findall("testcase")
    failures = [case for case in cases if case.find("failure") is not None]
    skipped = [case for case in cases if case.find("skipped") is not None]
    expect(int(suite.get("tests")) == len(cases) == len(lib["checks"]), f"{suite.get('name')}: tests")
    expect(int(suite.get("failures")) == len(failures), f"{suite.get('name')}: failures")
    expect(int(suite.get("skipped")) == len(skipped) == 1 + len(not_asked), f"{suite.get('name')}: skipped")
    expect(all(re.fullmatch(r"\d+\.\d{3}", case.get("time") or "") for case in cases), f"{suite.get('name')}: times")
    expect(int(suite.get("errors")) == 0, f"{suite.get('name')}: errors")
    for case in cases:
        key = case.get("name").split(" ", 1)[0]
        expect(key in ids, f"test case {case.get('name')}")
        expect(case.get("classname") == suite.get("name"), f"classname of {case.get('name')}")
        junit_ids.add(key)
    total += len(cases)
    failures_total += len(failures)
failing_cases = [case.get("name") for case in suites[1].findall("testcase") if case.find("failure") is not None]
expect(failing_cases == [f"size-header [{name}]" for name in inputs], f"failing test cases: {failing_cases}")
message = suites[1].find("testcase/failure").get("message")
expect(message == "found " + size_header["found"], f"a failure's message is what was found: {message}")
expect(int(root.get("tests")) == total and int(root.get("failures")) == failures_total, "the totals")
expect(json_ids == junit_ids, f"the same ids in both files: {sorted(json_ids ^ junit_ids)}")

# The contract page's table of checks: the catalogue's rows, in its order.
with open(page_file, encoding="utf-8") as file:
    page = file.read()
table = re.search(r"<!-- checks: the checker's test compares this table with --list-checks -->\n(.*?)\n\n", page, re.S)
expect(table is not None, "the contract page has its table of checks")
if table:
    rows = []
    for line in table.group(1).splitlines()[2:]:
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        rows.append((cells[0].strip("`"), cells[1], cells[2]))
    for page_row, row in zip(rows, catalogue):
        expect(page_row == row, f"the page says {page_row}, --list-checks {row}")
    expect(len(rows) == len(catalogue), f"the page lists {len(rows)} checks, the catalogue {len(catalogue)}")

for problem in problems:
    print("FAIL", problem)
print(f"{len(problems)} problems in the result files and the table of checks")
sys.exit(1 if problems else 0)
