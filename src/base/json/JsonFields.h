#pragma once

#include <string_view>

#include "base/json/JsonIn.h"
#include "base/json/JsonOut.h"

namespace vexlane {

/// For codecs that list each record's members once, in wire order, for both directions: a
/// `fields(f, record)` function calls `f(key, member)` per member, and these visitors read
/// into or write out of the record. The reader writes through the const view because the
/// record it is handed was passed in mutable. JsonReader::readStreamed reads the same list
/// through its own visitor.
struct JsonFieldReader {
    const JsonIn& in;
    template <typename T>
    void operator()(JsonName key, const T& value) const
    {
        in.read(key, const_cast<T&>(value));
    }
};

struct JsonFieldWriter {
    JsonOut& out;
    template <typename T>
    void operator()(std::string_view key, const T& value) const
    {
        out.write(key, value);
    }
};

} // namespace vexlane

/// readJson of `Record` through its `fields` list.
#define VEXLANE_JSON_FIELDS_READER(Record)                                                         \
    void readJson(const JsonIn& in, Record& r)                                                     \
    {                                                                                              \
        fields(::vexlane::JsonFieldReader{in}, r);                                                 \
    }

/// readJson/writeJson of `Record` through its `fields` list.
#define VEXLANE_JSON_FIELDS_CODEC(Record)                                                          \
    VEXLANE_JSON_FIELDS_READER(Record)                                                             \
    void writeJson(JsonOut& out, const Record& r)                                                  \
    {                                                                                              \
        fields(::vexlane::JsonFieldWriter{out}, r);                                                \
    }
