#!/usr/bin/env python3
"""workflow-steps.py WORKFLOW PACKAGE

Reads the package's CI example as YAML and writes, on standard output, a shell script of its
commands as a Windows runner would run them: the job's environment, then each step's `run` lines.
Fails (exit 1, the reason on standard error) when the file is not the workflow it should be: one job
on a Windows runner whose steps run in bash, that checks the repository out, configures, builds and
runs ctest against the package named PACKAGE, and uploads the checker's JUnit report. The report's
path is written as a comment ("# artifact: ...") for the caller to look for after the run.
"""
import shlex
import sys

import yaml


def main():
    path, package = sys.argv[1], sys.argv[2]
    with open(path, encoding="utf-8") as file:
        workflow = yaml.safe_load(file)
    problems = []

    def expect(condition, text):
        if not condition:
            problems.append(text)
        return condition

    jobs = workflow.get("jobs") or {}
    if not expect(len(jobs) == 1, "expected one job, found %d" % len(jobs)):
        return report(problems)
    (name, job), = jobs.items()
    expect("windows" in str(job.get("runs-on", "")), "job %s runs on %r, not a Windows runner" % (name, job.get("runs-on")))
    shell = ((job.get("defaults") or {}).get("run") or {}).get("shell")
    expect(shell == "bash", "its steps run in %r, not bash (the lines here run in bash)" % shell)
    env = job.get("env") or {}
    expect(env.get("KORVANE_PACKAGE") == package,
           "KORVANE_PACKAGE is %r, not the package's folder %r" % (env.get("KORVANE_PACKAGE"), package))
    steps = job.get("steps") or []
    expect(steps and str(steps[0].get("uses", "")).startswith("actions/checkout@"), "the first step does not check out")
    runs = [step["run"] for step in steps if "run" in step]
    joined = "\n".join(runs)
    for needed in ("cmake -S . -B build", "cmake --build build", "ctest --test-dir build"):
        expect(needed in joined, "no step runs %r" % needed)
    uploads = [step for step in steps if str(step.get("uses", "")).startswith("actions/upload-artifact@")]
    artifact = uploads and (uploads[0].get("with") or {}).get("path")
    expect(artifact and "korvane-check-" in artifact, "no step uploads the checker's JUnit report")
    expect(uploads and uploads[0].get("if") == "always()", "the report is not uploaded when the check fails")
    if problems:
        return report(problems)

    print("# The job's environment and the steps of %s, as a Windows runner's bash runs them." % path)
    for key, value in env.items():
        print("export %s=%s" % (key, shlex.quote(str(value))))
    for step in steps:
        if "run" in step:
            print("# step: %s" % step.get("name", ""))
            print(step["run"].rstrip("\n"))
    print("# artifact: %s" % artifact)
    return 0


def report(problems):
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
