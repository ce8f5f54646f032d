#pragma once

#include <optional>

#include "betdex/net/BetDexSessionRecords.h"

namespace vexlane::betdex {

/// The first item of an answer's list; null when the list is missing or empty or its first
/// item is null.
template <typename T> const T* firstOf(const std::optional<ItemList<T>>& items)
{
    if (!items || items->isEmpty() || !items->constFirst())
        return nullptr;
    return &*items->constFirst();
}

} // namespace vexlane::betdex
