#pragma once

#include <QString>

namespace vexlane {

/// The one place that knows which keys carry secrets. Every raw REST body and every
/// socket frame passes through here before it reaches a log line or an error text.
///
/// A value is masked when its key is, ignoring case, exactly one of apiKey, api_key, appKey,
/// secret, client_secret, passphrase, accessToken, refreshToken, sessionToken, privateKey,
/// private_key, token, session, password, owner or authorization (apiKeyId or tokenType are
/// other keys), in one of three spellings: a JSON member whose value is a string; a member
/// of JSON text held inside a JSON string (`{\"password\":\"…\"}`, its quotes also as
/// `\u0022`); a form field (`password=…&`). Escaped quotes inside a value do not end it
/// early, and a value cut off by truncation is masked up to the end of the text. Numbers,
/// null, booleans, objects and arrays stay.
class RawSecrets {
public:
    /// REST form: each secret member becomes `"key":"***"` (`\"key\":\"***\"` inside a
    /// string, with the quotes the key had; blanks around the colon are dropped, the key
    /// keeps its spelling), a form field `key=***`. Empty text gives empty text.
    static QString mask(const QString& text);

    /// Socket-frame form: the key, the blanks and the colon stay as written; only the
    /// characters of the value become "***".
    static QString maskFrame(const QString& text);
};

} // namespace vexlane
