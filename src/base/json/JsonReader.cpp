#include "base/json/JsonReader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include "base/Error.h"
#include "base/json/JsonDom_p.h"
#include "base/json/JsonText_p.h"

namespace vexlane {

namespace {

using jsondetail::kBom;
using jsondetail::kMaxDepth;
using jsondom::Document;
using jsondom::Value;

// The recursive parser, a good deal quicker than the iterative one: DepthLimit stops it after
// kMaxDepth levels, so its calls never go deeper than that.
constexpr unsigned kParseFlags = rapidjson::kParseInsituFlag |
                                 rapidjson::kParseNumbersAsStringsFlag |
                                 rapidjson::kParseValidateEncodingFlag;
// Blocks that the value pool adds beyond its kept memory; memory kept for the parse stack.
constexpr size_t kChunkBytes = 16 * 1024;
constexpr size_t kStackBytes = 8 * 1024;
constexpr qsizetype kMinKeepBytes = 1024;

// Forwards parse events to the document and stops at kMaxDepth levels of nesting.
struct DepthLimit {
    Document& doc;
    int depth = 0;
    bool tooDeep = false;

    bool Null() { return doc.Null(); }
    bool Bool(bool b) { return doc.Bool(b); }
    bool Int(int i) { return doc.Int(i); }
    bool Uint(unsigned i) { return doc.Uint(i); }
    bool Int64(int64_t i) { return doc.Int64(i); }
    bool Uint64(uint64_t i) { return doc.Uint64(i); }
    bool Double(double d) { return doc.Double(d); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool copy)
    {
        return doc.RawNumber(s, n, copy);
    }
    bool String(const char* s, rapidjson::SizeType n, bool copy) { return doc.String(s, n, copy); }
    bool Key(const char* s, rapidjson::SizeType n, bool copy) { return doc.Key(s, n, copy); }
    bool StartObject() { return enter() && doc.StartObject(); }
    bool EndObject(rapidjson::SizeType n) { return --depth, doc.EndObject(n); }
    bool StartArray() { return enter() && doc.StartArray(); }
    bool EndArray(rapidjson::SizeType n) { return --depth, doc.EndArray(n); }

    bool enter()
    {
        if (++depth <= kMaxDepth)
            return true;
        tooDeep = true;
        return false;
    }
};

} // namespace

struct JsonReader::Impl {
    // The pools are left unfilled: the allocators write before they read, and a reader made
    // for one answer would otherwise clear 40 KiB it mostly never uses.
    explicit Impl(size_t keepBytes)
        : pool(std::make_unique_for_overwrite<char[]>(keepBytes)),
          allocator(pool.get(), keepBytes, kChunkBytes),
          stackPool(std::make_unique_for_overwrite<char[]>(kStackBytes)),
          stackAllocator(stackPool.get(), kStackBytes, kStackBytes),
          doc(&allocator, kStackBytes / 2, &stackAllocator)
    {
    }

    // The text is copied into `buffer` behind one pad byte and parsed in place; values
    // point into it (see jsondom::isNumber).
    std::string buffer;
    std::unique_ptr<char[]> pool;
    jsondom::Allocator allocator;
    std::unique_ptr<char[]> stackPool;
    jsondom::Allocator stackAllocator;
    Document doc;
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::CrtAllocator> reader;
    jsondetail::TextCache texts;
};

JsonReader::JsonReader(const JsonOptions& options, qsizetype keepBytes)
    : m_options(options), m_context{&m_options, nullptr, nullptr},
      d(std::make_unique<Impl>(size_t(std::max(keepBytes, kMinKeepBytes))))
{
    m_context.texts = &d->texts;
}

JsonReader::~JsonReader() = default;

const void* JsonReader::parseDocument(QByteArrayView json, const JsonIn* at)
{
    qsizetype skipped = 0;
    if (json.startsWith(QByteArrayView(kBom, 3)))
        skipped = 3;
    // An empty view may have no data at all; memchr and memcpy must not see that null.
    const char* text = json.isNull() ? "" : json.data() + skipped;
    const size_t size = size_t(json.size() - skipped);

    std::string& buffer = d->buffer;
    // Behind the text: its NUL end, then room for the three bytes the UTF-8 check takes
    // after a lead byte, so a sequence cut off by the end stays in the buffer.
    buffer.resize(size + 5);
    buffer[0] = ' ';
    std::memcpy(buffer.data() + 1, text, size);
    std::memset(buffer.data() + 1 + size, 0, 4);

    Document& doc = d->doc;
    doc.SetNull();
    d->allocator.Clear();
    d->stackAllocator.Clear();
    DepthLimit limit{doc};
    rapidjson::ParseResult result;
    size_t end = 0;
    auto generate = [&](Document&) {
        rapidjson::GenericInsituStringStream<rapidjson::UTF8<>> stream(buffer.data() + 1);
        result = d->reader.Parse<kParseFlags>(stream, limit);
        end = stream.Tell();
        return !result.IsError();
    };
    doc.Populate(generate);
    if (!result.IsError() && end == size)
        return &doc;

    // The in-place parser takes a NUL for the end of the text: a parse that failed or
    // stopped short may have met one, and then the NUL is the fault.
    QString problem;
    size_t offset = 0;
    if (const void* nul = std::memchr(text, 0, size)) {
        problem = QStringLiteral("Invalid character NUL");
        offset = size_t(static_cast<const char*>(nul) - text);
    } else {
        offset = result.Offset();
        if (limit.tooDeep) {
            // The parser stopped behind the bracket that opened one level too many.
            offset -= 1;
            problem = QStringLiteral("The maximum depth of %1 was exceeded").arg(kMaxDepth);
        } else {
            problem = QString::fromUtf8(rapidjson::GetParseError_En(result.Code()));
            if (problem.endsWith(u'.'))
                problem.chop(1);
        }
    }
    problem += QStringLiteral(" (byte %1)").arg(offset + size_t(skipped));
    if (at)
        at->fail(problem.toStdString());
    throw JsonException(jsontext::errorPrefix(m_options.component) + problem);
}

JsonIn JsonReader::parse(QByteArrayView json, std::string_view (*rootName)())
{
    m_context.rootName = rootName;
    const void* root = parseDocument(json, nullptr);
    return JsonIn(root, &m_context, nullptr, {}, -1);
}

JsonIn JsonReader::parseEmbedded(const JsonIn& text)
{
    const std::string_view json = text.stringUtf8();
    const void* root = parseDocument(QByteArrayView(json.data(), qsizetype(json.size())), &text);
    return JsonIn(root, text.m_ctx, &text, {}, -1);
}

} // namespace vexlane
