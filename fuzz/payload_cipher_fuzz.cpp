// The payload cipher on any input: Base64 texts, payloads under the fuzz key, raw payloads with a
// non-secret prefix of any length, and plain texts that must come back whole. Nothing throws, a
// failure says why, and what decodes or decrypts round-trips.
#include <string>

#include "fuzz/fuzz_support.h"
#include "sdk/crypto/base64.h"
#include "sdk/crypto/crpyto.h"

using namespace vesk;
using pinwood_fuzz::CipherKind;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Crpyto::SetLogSink([](CryptoLogKind, std::string_view, std::string_view) {});
    Crpyto::SetKey(pinwood_fuzz::FuzzPayloadKey());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const pinwood_fuzz::Input in(data, size);
    const std::string key = pinwood_fuzz::FuzzPayloadKey();
    switch (in.Kind<CipherKind>()) {
        case CipherKind::Base64Text: {
            const auto bytes = Base64Decode(in.text);
            if (bytes) PINWOOD_FUZZ_CHECK(Base64Decode(Base64Encode(*bytes)) == bytes);
            break;
        }
        case CipherKind::Payload: {
            const CryptoResult r = Crpyto::TryDecrypt(in.text, key);
            PINWOOD_FUZZ_CHECK(r.Ok() == r.message.empty());
            if (!r.Ok()) PINWOOD_FUZZ_CHECK(r.text.empty());
            // The process-key face agrees with the explicit one.
            PINWOOD_FUZZ_CHECK(Crpyto::Decrypt(in.text) == r.text);
            break;
        }
        case CipherKind::RawPayload: {
            // The first byte of the text is the non-secret prefix's length, scaled up to reach
            // every size up to and past the text's own (and the sizes that overflow).
            if (in.text.empty()) break;
            const unsigned char n = static_cast<unsigned char>(in.text[0]);
            const size_t prefix = n >= 250 ? SIZE_MAX - (255 - n) * 8 : n;
            CryptoResult failure;
            const auto plain = Crpyto::InternalDecrypt(in.text.substr(1), key, prefix, &failure);
            if (!plain) PINWOOD_FUZZ_CHECK(!failure.Ok());
            break;
        }
        case CipherKind::RoundTrip: {
            const CryptoResult sealed = Crpyto::TryEncrypt(in.text, key);
            if (in.text.empty()) {
                PINWOOD_FUZZ_CHECK(sealed.error == CryptoError::InvalidMessage);
                break;
            }
            PINWOOD_FUZZ_CHECK(sealed.Ok());
            const CryptoResult opened = Crpyto::TryDecrypt(sealed.text, key);
            PINWOOD_FUZZ_CHECK(opened.Ok() && opened.text == in.text);
            // One flipped bit anywhere in the payload fails its tag (or its Base64), never decrypts.
            std::string bytes = *Base64Decode(sealed.text);
            bytes[in.text.size() % bytes.size()] ^= 0x01;
            PINWOOD_FUZZ_CHECK(!Crpyto::TryDecrypt(Base64Encode(bytes), key).Ok());
            break;
        }
        case CipherKind::kCount:
            break;
    }
    return 0;
}
