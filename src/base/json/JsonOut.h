#pragma once

#include <optional>
#include <string_view>
#include <type_traits>

#include "base/json/JsonOptions.h"
#include "base/json/JsonWriter.h"

namespace vexlane {

template <typename T>
struct JsonCodec;

namespace jsondetail {
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
} // namespace jsondetail

/// The writing side of a record codec:
/// `void writeJson(JsonOut& out, const Request& q) { out.write("filter", q.filter); }`.
/// Members come out in the order they are written. The member templates write through the
/// codecs of JsonCodec.h: include it to use them.
class JsonOut {
public:
    explicit JsonOut(JsonWriter& writer) noexcept : m_writer(writer) {}

    /// Writes member `key` with `value` by its codec. A std::optional without a value is
    /// written as null or left out, as `nulls` (by default the options) says; every other
    /// value, empty texts and lists included, is always written.
    template <typename T>
    void write(std::string_view key, const T& value, JsonNulls nulls = JsonNulls::Default);
    /// Writes a value without a name (an array element, a whole document).
    template <typename T>
    void writeValue(const T& value);

    JsonWriter& writer() noexcept { return m_writer; }
    const JsonOptions& options() const noexcept { return m_writer.options(); }

private:
    JsonWriter& m_writer;
};

template <typename T>
void JsonOut::write(std::string_view key, const T& value, JsonNulls nulls)
{
    if constexpr (jsondetail::IsOptional<T>::value) {
        if (!value) {
            if (nulls == JsonNulls::Write
                || (nulls == JsonNulls::Default && options().writeNulls)) {
                m_writer.writePropertyName(key);
                m_writer.writeNullValue();
            }
            return;
        }
    }
    m_writer.writePropertyName(key);
    JsonCodec<T>::write(*this, value);
}

template <typename T>
void JsonOut::writeValue(const T& value)
{
    JsonCodec<T>::write(*this, value);
}

} // namespace vexlane
