#!/bin/sh
# check-workflows.sh VALIDATOR SOURCE
# Validates the GitHub Actions workflows of the project (.github/workflows/) and the CI example that the
# release package ships (packaging/korvane-check-windows.yml) with VALIDATOR, the npm package
# @action-validator/cli that scripts/install-deps.sh installs beside this script; and a broken workflow,
# which it must refuse, so that a validator that passes everything cannot pass here.
set -u
validator=$1
source=$2
if [ ! -x "$validator" ]; then
    echo "skipped: no workflow validator at $validator (scripts/install-deps.sh installs it with npm)"
    exit 0
fi
failures=0
for workflow in "$source"/.github/workflows/*.yml "$source/packaging/korvane-check-windows.yml"; do
    if "$validator" "$workflow" >"$workflow.log.tmp" 2>&1; then
        echo "ok   ${workflow#"$source"/} is a valid workflow"
    else
        failures=$((failures + 1))
        echo "FAIL ${workflow#"$source"/}:"
        sed 's/^/     | /' "$workflow.log.tmp"
    fi
    rm -f "$workflow.log.tmp"
done
broken=$(mktemp)
printf 'name: broken\non: push\njobs:\n  build:\n    steps: 5\n' >"$broken"
if "$validator" "$broken" >/dev/null 2>&1; then
    failures=$((failures + 1))
    echo "FAIL the validator passed a workflow whose job has no runner and steps that are a number"
else
    echo "ok   the validator refuses a workflow whose job has no runner and steps that are a number"
fi
rm -f "$broken"
echo "$failures failed"
[ "$failures" -eq 0 ]
