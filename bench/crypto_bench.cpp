// Crpyto.Encrypt of a 1 KB analytics event (key check, random nonce, AES-256-GCM, Base64) against
// OpenSSL's raw AES-256-GCM on the same bytes with the same fresh random nonce, preallocated buffers
// and one reused context: the ratio is the cipher's own overhead (Base64 and the text result).

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sdk/crypto/crpyto.h"
#include "tests/support/payload_key.h"
#include "tests/support/ratio_reporter.h"

namespace {

// A level event as the HTTP transport sends it, padded to exactly 1024 bytes.
std::string OneKilobyteEvent() {
    std::string event =
        R"({"event_id":"5f0c1d2e-3a4b-4c5d-8e6f-7a8b9c0d1e2f","event_timestamp":1718000000000,)"
        R"("event_type":"level_end","user_id":"b1a2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d",)"
        R"("first_event_timestamp":1717000000000,"device":{"model":"Desktop","operating_system":"Linux",)"
        R"("operating_system_version":"Android 6.1","language":"English","device_id":"d3v1c3",)"
        R"("wifi_state":"1","carrier":"unknown","locale":"US","is_tablet":"0"},"location":{"continent":null,)"
        R"("country":null,"region":null,"city":null},"app_info":{"id":"com.pinwood.game","app_version":"0.1.0",)"
        R"("sdk_version":"3.1.0","game_id":"pinwood"},"platform":"android","event_data":{"level":"12",)"
        R"("result":"win","moves":"31"},"user_properties":{"session_id":"7212345678901234567",)"
        R"("session_number":"3","advertising_id":"00000000-0000-0000-0000-000000000000","is_lat":"1"},"pad":")";
    // Two bytes are held back for the closing quote and brace: 1022 + 2 = 1024. The JSON above
    // must stay under 1022 bytes, since resize would otherwise cut it instead of padding it.
    event.resize(1024 - 2, 'x');
    event += "\"}";
    return event;
}

// Benchmarks must not carry a key in the code either: a random one per run.
const std::string& Key() {
    // Made on the first call and kept until exit, so all benchmarks of a run share one key and a
    // pointer into it stays valid.
    static const std::string key = pinwood_test::RandomPayloadKey(vesk::Crpyto::KeySize);
    return key;
}

// The key is set once, outside the loop; the timing covers Encrypt together with creating and
// freeing the string it returns.
void CrpytoEncrypt(benchmark::State& state) {
    const std::string event = OneKilobyteEvent();
    vesk::Crpyto::SetKey(Key());
    for (auto _ : state) {
        std::string sealed = vesk::Crpyto::Encrypt(event);
        // An empty result counts as failure. SkipWithError does not leave the loop by itself,
        // hence the break.
        if (sealed.empty()) {
            state.SkipWithError("Encrypt failed");
            break;
        }
        benchmark::DoNotOptimize(sealed.data());
    }
    // Counts plaintext, 1024 bytes per iteration, so the longer Base64 text does not inflate the
    // throughput.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * event.size()));
}

// Seals the event once before the loop, so every iteration opens the same message and no
// encryption is timed.
void CrpytoDecrypt(benchmark::State& state) {
    const std::string event = OneKilobyteEvent();
    vesk::Crpyto::SetKey(Key());
    const std::string sealed = vesk::Crpyto::Encrypt(event);
    for (auto _ : state) {
        std::string plain = vesk::Crpyto::Decrypt(sealed);
        // Comparing lengths adds next to nothing to the timed loop; the contents are not compared.
        if (plain.size() != event.size()) {
            state.SkipWithError("Decrypt failed");
            break;
        }
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * event.size()));
}

void RawOpenSslAesGcm(benchmark::State& state) {
    const std::string event = OneKilobyteEvent();
    const auto* key = reinterpret_cast<const unsigned char*>(Key().data());
    const auto* in = reinterpret_cast<const unsigned char*>(event.data());
    // Fetched once here, so the algorithm lookup stays out of the measured loop.
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // Laid out as nonce, ciphertext, tag: 12 + 1024 + 16 = 1052 bytes. GCM ciphertext is as long
    // as its plaintext.
    std::vector<unsigned char> out(12 + event.size() + 16);
    for (auto _ : state) {
        int len = 0;
        // The && chain stops at the first failure and fixes the order: the nonce must be in the
        // buffer before the init reads it, and the tag exists only after the final call. Update
        // sets len to 1024, so the final call points at offset 1036; GCM adds no bytes there, and
        // the tag is written at that same offset.
        const bool ok =
            RAND_bytes(out.data(), 12) == 1 &&
            EVP_EncryptInit_ex2(ctx, cipher, key, out.data(), nullptr) == 1 &&
            EVP_EncryptUpdate(ctx, out.data() + 12, &len, in, static_cast<int>(event.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx, out.data() + 12 + len, &len) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out.data() + 12 + event.size()) == 1;
        if (!ok) {
            state.SkipWithError("OpenSSL refused");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * event.size()));
    // Reached after a failed iteration too, because the loop is left with break and not return.
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
}

}  // namespace

int main(int argc, char** argv) {
    using Fn = void (*)(benchmark::State&);
    // These names are also the keys for the reporter lookups below, so a rename has to be made in
    // both places.
    const std::pair<const char*, Fn> benchmarks[] = {
        {"CrpytoEncrypt1KB", CrpytoEncrypt},
        {"RawOpenSslAesGcm1KB", RawOpenSslAesGcm},
        {"CrpytoDecrypt1KB", CrpytoDecrypt},
    };
    for (const auto& [name, fn] : benchmarks) {
        benchmark::RegisterBenchmark(name, fn)->Repetitions(5)->ReportAggregatesOnly(true);
    }
    // Takes the library's own flags out of argv; whatever remains is unrecognized and ends the run
    // with exit code 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    pinwood_test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double crpyto = reporter.Nanoseconds("CrpytoEncrypt1KB");
    const double raw = reporter.Nanoseconds("RawOpenSslAesGcm1KB");
    // Both times must be positive before dividing, otherwise no ratio is printed. For example,
    // 3000 ns against 1500 ns prints 2.00x.
    if (crpyto > 0.0 && raw > 0.0) {
        std::printf("Crpyto.Encrypt / raw OpenSSL AES-256-GCM, 1 KB event: %.0f ns / %.0f ns = %.2fx\n",
                    crpyto, raw, crpyto / raw);
    }
    return 0;
}
