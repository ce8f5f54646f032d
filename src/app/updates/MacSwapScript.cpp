#include "app/updates/MacSwapScript.h"

using namespace Qt::StringLiterals;

namespace vexlane {

QString MacSwapScript::text()
{
    // Replacing the bundle under a live process would leave both the old and the new
    // install broken, so a program that does not end in time keeps its bundle. The
    // quarantine flag is cleared because the bundle was already checked against our team
    // and Apple's notarisation; it only spares the user a warning.
    return uR"(#!/bin/bash
set -euo pipefail

pid="$1"
staged="$2"
target="$3"

for ((round = 0; round < 300; round++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done

if kill -0 "$pid" 2>/dev/null; then
    rm -rf "$staged"
    exit 1
fi

backup="$target.replaced-$$"
mv "$target" "$backup"

if ! ditto "$staged" "$target"; then
    rm -rf "$target"
    mv "$backup" "$target"
    rm -rf "$staged"
    exit 1
fi

rm -rf "$backup" "$staged"
xattr -dr com.apple.quarantine "$target" || true
open "$target"
)"_s;
}

} // namespace vexlane
