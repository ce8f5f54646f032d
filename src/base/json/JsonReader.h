#pragma once

#include <memory>
#include <string_view>

#include <QByteArrayView>

#include "base/json/JsonIn.h"
#include "base/json/JsonOptions.h"
#include "base/json/JsonScan.h"

namespace vexlane {

template <typename T>
struct JsonCodec;

namespace jsondetail {
/// The name of the record T (of its element, for a list or an optional) in error texts.
template <typename T>
std::string_view rootName();
} // namespace jsondetail

/// Parses JSON documents for one context and reads them into records. The parsed document
/// and its memory are reused from one parse to the next, so a long-lived reader (one per
/// stream connection) reads each message without fresh allocations beyond the values.
/// Numbers keep their exact text: they become Decimal or integers without passing through
/// double. Not thread-safe; one reader per thread.
class JsonReader {
public:
    /// `keepBytes`: memory held for parsed documents from one parse to the next; a larger
    /// document takes more for the time of its parse.
    explicit JsonReader(const JsonOptions& options = {}, qsizetype keepBytes = 32 * 1024);
    ~JsonReader();
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    const JsonOptions& options() const noexcept { return m_options; }

    /// Parses `json` (UTF-8, a leading byte-order mark skipped) and reads it into `out`,
    /// replacing its content. Returns false, leaving `out` alone, when the document is the
    /// literal null. Throws JsonException for malformed JSON (the text of the parser with
    /// the byte offset), nesting deeper than 64 levels, or a value that does not fit.
    /// Reads through the codecs of JsonCodec.h.
    template <typename T>
    bool read(QByteArrayView json, T& out);

    /// As read, with the same result and the same errors, but quicker for a stream of
    /// small messages: the text is scanned once and its values go straight into `out`,
    /// without a document in between. Text the scan does not take (see JsonScan) is read
    /// again as by read(). Records must list their members in a `fields` function
    /// (JsonFields.h), with names that differ even ignoring case. When it throws, `out`
    /// may hold part of the document. Reads through the codecs of JsonCodec.h.
    template <typename T>
    bool readStreamed(QByteArrayView json, T& out);

    /// Parses `json` and gives its top value, valid until the next parse. `rootName` names
    /// the record in error texts. Throws JsonException for malformed JSON.
    JsonIn parse(QByteArrayView json, std::string_view (*rootName)() = nullptr);

    /// Parses the content of the string `text` as a JSON document nested under it: errors
    /// carry the path of `text`. Used by JsonIn::readEmbedded.
    JsonIn parseEmbedded(const JsonIn& text);

private:
    struct Impl;
    const void* parseDocument(QByteArrayView json, const JsonIn* at);

    JsonOptions m_options;
    jsondetail::ReadContext m_context;
    std::unique_ptr<Impl> d;
};

template <typename T>
bool JsonReader::read(QByteArrayView json, T& out)
{
    const JsonIn root = parse(json, &jsondetail::rootName<T>);
    if (root.isNull())
        return false;
    JsonCodec<T>::read(root, out);
    return true;
}

template <typename T>
bool JsonReader::readStreamed(QByteArrayView json, T& out)
{
    JsonScan scan(json, m_context);
    if (scan.readNull()) {
        if (scan.finish())
            return false;
    } else if (JsonCodec<T>::scan(scan, out) && scan.finish()) {
        return true;
    }
    // What the scan does not take the document read settles, with its result or error.
    return read(json, out);
}

} // namespace vexlane
