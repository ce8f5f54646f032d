#pragma once

#include <array>
#include <string_view>

#include <QString>

namespace vexlane {

/// The one place that knows which keys carry secrets. Every raw REST body and every
/// socket frame passes through here before it reaches a log line or an error text.
///
/// A value is masked when its key, as a JSON reader decodes it, is (ignoring case) exactly one
/// of apiKey, api_key, appKey, secret, client_secret, passphrase, accessToken, refreshToken,
/// sessionToken, privateKey, private_key, token, session, password, owner, authorization or a
/// name of kSecretHeaders (apiKeyId or tokenType are other keys), in every spelling a gateway
/// or server gives a header name: '-' and '_' alike (Poly-Passphrase), and after a CGI
/// gateway's HTTP_ prefix (HTTP_X_AUTHENTICATION). Key letters may be escapes
/// (`"api\u004bey"`), and the member may sit in JSON text held inside a JSON string, up to
/// kDeepestRead strings inwards (`{\"password\":\"…\"}`, its quotes also as `\u0022`, then
/// `{\\\"password\\\":…}` and so on). A form field (`password=…&`) is read the same way: inside
/// a string its separator, its blank, its '=' or its letters may be escapes (`\u0026token=`,
/// `\npassword=`, `pass\u0077ord=`), and blanks may stand around its '=' (`password = …`,
/// `token= "…"`). A header line of a secret header (a name of kSecretHeaders or Authorization,
/// then ':', as in `X-Authentication: abc`) is masked to the end of its line, over blanks.
/// Escaped quotes inside a value do not end it early, and a value cut off by truncation, or by
/// the end of the string that holds it, is masked up to that end. A form value that opens with
/// a quote (written out, or as \" or \u0022 at the field's depth) runs to its closing quote,
/// over blanks and '&', and only its inside is masked (`token="***"`); without a closing quote
/// it runs to the end of the text, or of the string that holds it. Numbers, null, booleans,
/// objects and arrays stay. Text spelled deeper than kDeepestRead strings is masked from where
/// it starts to the end. Text in which no secret key is written out and no escape may spell one
/// comes back as it is, after one pass that allocates nothing; any other text costs a few
/// passes and eight bytes a character at most.
class RawSecrets {
public:
    /// How many strings inwards JSON text held in strings is read.
    static constexpr int kDeepestRead = 8;

    /// The headers the program sends its own secrets under: secret keys of the masks, and
    /// words that keep a log line out of the support report.
    static constexpr std::array<std::string_view, 6> kSecretHeaders = {
        "X-Authentication", "X-Application",  "POLY_API_KEY",
        "POLY_PASSPHRASE",  "POLY_SIGNATURE", "RELAYER_API_KEY"};

    /// REST form: each secret member becomes `"key":"***"`, every quote written as the
    /// key's opening quote was (`\"key\":\"***\"` inside a string); blanks around the
    /// colon are dropped and the key keeps its spelling. A form field becomes `key=***`.
    /// Empty text gives empty text.
    static QString mask(const QString& text);

    /// Socket-frame form: the key, the blanks and the colon stay as written; only the
    /// characters of the value become "***".
    static QString maskFrame(const QString& text);
};

} // namespace vexlane
