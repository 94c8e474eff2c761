#!/usr/bin/env bash
set -euo pipefail
echo "There is nothing to run yet: the launcher's window is not built."
