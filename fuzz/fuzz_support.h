#pragma once
// What the fuzz targets and their seed writer share: how an input is split into the kind of record
// it is read as and its text, the payload key of fuzz runs, and the check that turns a broken
// promise into a finding.
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
//       const pinwood_fuzz::Input in(data, size);
//       switch (in.Kind<AnswerKind>()) { ... in.text ... }
//   }
//
// The first byte of an input picks the kind (modulo the number of kinds, so every byte picks one);
// the rest is the text. Seeds are written the same way (pinwood_fuzz::Seed).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace pinwood_fuzz {

struct Input {
    Input(const uint8_t* data, size_t size)
        : choice(size > 0 ? data[0] : 0),
          text(size > 0 ? reinterpret_cast<const char*>(data) + 1 : "", size > 0 ? size - 1 : 0) {}
    /// The kind the first byte picks; E ends with a member kCount.
    template <class E>
    E Kind() const {
        return static_cast<E>(choice % static_cast<unsigned>(E::kCount));
    }
    unsigned choice;
    std::string_view text;
};

/// A seed of that kind: the kind's byte, then the text.
template <class E>
std::string Seed(E kind, std::string_view text) {
    std::string out(1, static_cast<char>(static_cast<unsigned>(kind)));
    out.append(text);
    return out;
}

/// The payload key of fuzz runs and their seeds (32 bytes); made up here, no service's key.
inline std::string FuzzPayloadKey() {
    std::string key;
    for (int i = 0; i < 32; ++i) key += static_cast<char>('a' + (i * 7) % 26);
    return key;
}

/// A promise the code broke on this input: printed, then abort (libFuzzer keeps the input). On
/// stdout too, for targets that close stderr to keep the code's own log lines out.
[[noreturn]] inline void Broken(const char* what, const char* file, int line) {
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
    std::printf("fuzz check failed: %s (%s:%d)\n", what, file, line);
    std::fflush(stdout);
    std::abort();
}

// ---- the kinds of each target (the seed writer names them too) ----

enum class CipherKind : unsigned { Base64Text, Payload, RawPayload, RoundTrip, kCount };
/// One per answer record of the request table.
enum class AnswerKind : unsigned {
    GetConsent,
    SetConsent,
    GameConfig,
    Analytics,
    IdentityGeoLocation,
    CrossPromo,
    Stepback,
    LtvRange,
    D0Range,
    Ga,
    kCount
};
/// How an answer's text reaches the runner: as the service sent it, or as the plain record the
/// service encrypted.
enum class AnswerForm : unsigned { Payload, Plain, kCount };
enum class SettingsKind : unsigned { SdkSettings, EmulatorSettings, HttpUrl, kCount };
enum class SdkRecordKind : unsigned { UserData, ConsentTexts, ConversionValueData, AdExpired, kCount };
enum class BufferKind : unsigned { HttpBuffer, GrpcBuffer, kCount };
enum class RemoteKind : unsigned { GameValue, SdkValue, SdkTable, Cache, kCount };
enum class PlayerRecordKind : unsigned { PlayerData, GameConfig, kCount };
enum class TemplateKind : unsigned { Template, kCount };
enum class EmulatorAdminKind : unsigned { Scenario, Fault, State, Export, kCount };

}  // namespace pinwood_fuzz

#define PINWOOD_FUZZ_CHECK(cond) \
    ((cond) ? static_cast<void>(0) : ::pinwood_fuzz::Broken(#cond, __FILE__, __LINE__))
