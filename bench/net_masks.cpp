// links: vexlane_net
// The log masks on large text: plain text, which one pass lets through, against hostile text
// of the same size that the masks must decode at every depth they read, and a hostile error
// body as the send path masks it (cut to what is shown first). Each reports bytes a second;
// the hostile ones should stay within a small multiple of plain text's time.
#include <benchmark/benchmark.h>

#include <QString>

#include "net/RawSecrets.h"

using namespace Qt::StringLiterals;
using vexlane::RawSecrets;

namespace {

QString repeated(const QString& piece, qsizetype size)
{
    QString text;
    text.reserve(size + piece.size());
    while (text.size() < size)
        text += piece;
    return text;
}

// An error body of the size without a secret key: escapes, quotes, members, a query.
QString plainBody(qsizetype size)
{
    return repeated(uR"({"detail":"GET /orders?id=1&side=back failed:\n\"price\" off","n":7},)"_s,
                    size);
}

// Secrets in every spelling the masks read: escaped key letters, form fields after escaped
// separators, JSON text held in strings.
QString secretsBody(qsizetype size)
{
    return repeated(
        uR"({"api\u004bey":"k-1","d":"x\u0026token=t-1\npass\u0077ord=p","b":"{\"secret\":\"s\"}"},)"_s,
        size);
}

// The dearest text: spelled as deep as the masks read at its start, so every reading runs
// over the rest, plain text with keys and escapes that decode to nothing secret.
QString deepBody(qsizetype size)
{
    QString chain = u"{\"a\":\"x\\"_s;
    for (int i = 0; i < RawSecrets::kDeepestRead + 1; ++i)
        chain += u"u005c"_s;
    chain += u"u0022\"}"_s;
    return chain + repeated(uR"(\"token\" : 1, \u00e9 tokens=a\\nb, )"_s, size - chain.size());
}

// Backslashes written as escapes of themselves, every one decoded again at the next depth.
QString backslashBody(qsizetype size)
{
    return u"{\"password\":1} "_s + repeated(u"\\u005c"_s, size);
}

void measure(benchmark::State& state, const QString& text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(RawSecrets::mask(text));
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}

void BM_MaskPlain(benchmark::State& state)
{
    measure(state, plainBody(state.range(0)));
}

void BM_MaskSecrets(benchmark::State& state)
{
    measure(state, secretsBody(state.range(0)));
}

void BM_MaskDeep(benchmark::State& state)
{
    measure(state, deepBody(state.range(0)));
}

void BM_MaskBackslashes(benchmark::State& state)
{
    measure(state, backslashBody(state.range(0)));
}

// What the send path does with an error body it cannot read: trim, cut to the 500 characters
// shown, mask.
void BM_MaskHostileErrorBody(benchmark::State& state)
{
    const QString body = deepBody(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            RawSecrets::mask(QStringView(body).trimmed().left(500).toString()));
    state.SetBytesProcessed(state.iterations() * body.size() * qsizetype(sizeof(QChar)));
}

} // namespace

BENCHMARK(BM_MaskPlain)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskSecrets)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskDeep)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskBackslashes)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskHostileErrorBody)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
