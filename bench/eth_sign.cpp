// links: vexlane_eth vexlane_polymarket
// Cost of signing: one order end to end (amounts already known, struct hash, EIP-712
// digest, secp256k1 signature, payload) with the key object the order road holds from the
// login on, the same with a key decoded for that one order, and the primitives underneath.
#include <benchmark/benchmark.h>

#include <QString>

#include "eth/EthCrypto.h"
#include "eth/EthPrivateKey.h"
#include "polymarket/net/PolyNetwork.h"
#include "polymarket/net/PolyOrderBuilder.h"

using namespace vexlane;

namespace {

const QString kKey = u"4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318"_qs;
const QString kMaker = u"0x2222222222222222222222222222222222222222"_qs;
const QString kToken =
    u"71321045679252212594626385532706912750332728571942532289631379312455583992563"_qs;
const QString kBuilder = u"0x"_qs + QString(64, u'0');

void signOrder(benchmark::State& state, qint32 signatureType, const QString& sessionSigner)
{
    const EthPrivateKey key(kKey);
    for (auto _ : state) {
        // Each placement decodes the key text it carries and finds it is the held one.
        const EthPrivateKey given(kKey);
        benchmark::DoNotOptimize(key.sameKey(given));
        PolyOrderPayload p = PolyOrderBuilder::build(
            key, kMaker, kToken, true, u"5700000", u"10000000", signatureType,
            PolyNetwork::mainnet(), false, kBuilder, std::nullopt, std::nullopt, sessionSigner);
        benchmark::DoNotOptimize(p);
    }
}

void BM_SignOrderEoa(benchmark::State& state)
{
    signOrder(state, 0, {});
}
BENCHMARK(BM_SignOrderEoa);

// A key that is not kept: its address is derived for the order.
void BM_SignOrderEoaFreshKey(benchmark::State& state)
{
    for (auto _ : state) {
        PolyOrderPayload p = PolyOrderBuilder::build(
            kKey, kMaker, kToken, true, u"5700000", u"10000000", 0, PolyNetwork::mainnet(), false,
            kBuilder, std::nullopt, std::nullopt, QString());
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_SignOrderEoaFreshKey);

void BM_SignOrderDepositWallet(benchmark::State& state)
{
    signOrder(state, PolyOrderBuilder::kDepositWalletSignature, {});
}
BENCHMARK(BM_SignOrderDepositWallet);

void BM_SignOrderSessionEnvelope(benchmark::State& state)
{
    signOrder(state, PolyOrderBuilder::kDepositWalletSignature,
              u"0x3333333333333333333333333333333333333333"_qs);
}
BENCHMARK(BM_SignOrderSessionEnvelope);

void BM_SignDigest(benchmark::State& state)
{
    const EthPrivateKey key(kKey);
    const QByteArray digest = EthCrypto::keccak256("digest");
    for (auto _ : state)
        benchmark::DoNotOptimize(EthCrypto::signDigest(digest, key));
}
BENCHMARK(BM_SignDigest);

void BM_DeriveAddress(benchmark::State& state)
{
    const EthPrivateKey key(kKey);
    for (auto _ : state)
        benchmark::DoNotOptimize(EthCrypto::deriveAddress(key));
}
BENCHMARK(BM_DeriveAddress);

void BM_Keccak256Word(benchmark::State& state)
{
    const QByteArray data(384, '\x5a'); // a twelve-word struct
    for (auto _ : state)
        benchmark::DoNotOptimize(EthCrypto::keccak256(data));
}
BENCHMARK(BM_Keccak256Word);

} // namespace

BENCHMARK_MAIN();
