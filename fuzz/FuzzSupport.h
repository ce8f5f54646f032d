#pragma once

// Shared pieces of the fuzz programs: each program feeds libFuzzer's bytes to one decoder
// and treats a JsonException as the decoder's ordinary answer to bad input. Anything else
// (a crash, a sanitizer report, another exception, a hang, a huge allocation) is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <QByteArray>
#include <QByteArrayView>

#include "base/Error.h"
#include "base/json/JsonCodec.h"

namespace vexlane::fuzz {

/// The input as a view; an empty input as a view without data, the way an empty
/// QByteArray (an empty answer body) reaches a decoder.
inline QByteArrayView bytes(const uint8_t* data, size_t size)
{
    if (size == 0)
        return QByteArrayView();
    return QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size));
}

/// True for about one input in `every`, always the same ones: a fixed hash of the bytes
/// picks them, so a finding replays from its input alone. For checks that cost far more
/// than the decoding and depend little on the bytes (whole files written and read back).
/// A replay of the seeds and kept findings (FuzzReplay.cpp) takes every input.
inline bool sampled(QByteArrayView input, unsigned every)
{
#if defined(VEXLANE_FUZZ_REPLAY)
    (void)input;
    (void)every;
    return true;
#else
    uint32_t hash = 2166136261u;
    for (const char c : input)
        hash = (hash ^ uchar(c)) * 16777619u;
    return hash % every == 0;
#endif
}

/// Ends the run with `what` and the text it is about: a broken promise of the decoder.
[[noreturn]] inline void finding(const char* what, QByteArrayView text = {})
{
    std::fprintf(stderr, "finding: %s\n", what);
    if (!text.isEmpty())
        std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
    std::abort();
}

/// Reads `json` as a whole answer of type T; a JsonException is the expected refusal.
template <typename T> void readAs(QByteArrayView json, const JsonOptions& options)
{
    try {
        (void)parseJson<T>(json, options);
    } catch (const JsonException&) {
    }
}

/// Reads the parsed document `root` as each of Ts in turn, the way a client reads an
/// answer it parsed once; a JsonException is the expected refusal of each.
template <typename... Ts> void readEach(const JsonIn& root)
{
    auto one = [&root]<typename T>(T value) {
        try {
            root.readValue(value);
        } catch (const JsonException&) {
        }
    };
    (one(Ts{}), ...);
}

/// Parses `json` once, as a client parses an answer, and reads the document as each of Ts.
/// The reader is made for the input so that the parse buffer is sized to it and the
/// sanitizer sees a read past its end.
template <typename... Ts> void parseAndReadEach(QByteArrayView json, const JsonOptions& options)
{
    try {
        JsonReader reader(options);
        const JsonIn root = reader.parse(json);
        if (!root.isNull())
            readEach<Ts...>(root);
    } catch (const JsonException&) {
    }
}

} // namespace vexlane::fuzz
