#pragma once
// The payload cipher of the Vesk SDK and the publisher's services (vesk_crypto): AES-256-GCM on
// OpenSSL 3. Shared by the SDK's request runner and the services emulator; calls nothing but
// OpenSSL (not the SDK, not the engine), so the emulator can use it alone.
//
// Wire format of one payload, before text encoding:
//   [ 12-byte nonce | AES-256-GCM cipher text (same length as the plain text) | 16-byte tag ]
// no associated data, carried as standard Base64 text with "=" padding. The key is the 32 UTF-8
// bytes of the `PayloadKey` setting; it is never compiled in and never logged.
//
// Two faces:
//   - `Encrypt` / `Decrypt` use the process key installed with `SetKey` and answer the empty text on
//     any failure, after one log line through the log sink (the SDK's behaviour).
//   - `TryEncrypt` / `TryDecrypt` take the key explicitly, log nothing and say why they failed; the
//     emulator uses them, and callers that must tell a bad Base64 text from a bad tag.
// Nothing here throws; every call is safe from any thread.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

/// Why a cipher call gave nothing.
enum class CryptoError {
    None,
    InvalidKey,      ///< the key is not exactly 32 bytes
    InvalidMessage,  ///< nothing to encrypt or decrypt
    InvalidBase64,   ///< the encrypted text is not Base64
    Truncated,       ///< shorter than a nonce and a tag
    TagMismatch,     ///< wrong key, or the payload was changed on the way
    OpenSslFailure,  ///< the library refused (out of memory, no random source)
};

/// Name of an error as it appears in log lines ("TagMismatch").
std::string_view CryptoErrorName(CryptoError error);

/// Outcome of a cipher call: the text when `error` is None, else empty text and the reason.
struct CryptoResult {
    std::string text;
    CryptoError error = CryptoError::None;
    /// The operation that failed ("InternalEncrypt" / "InternalDecrypt"); empty on success.
    std::string_view tag;
    /// Human-readable reason ("Key needs to be 256 bit!"); never contains key material.
    std::string message;

    bool Ok() const { return error == CryptoError::None; }
};

/// How a failure is reported: a misuse is an error, a failed tag check an exception.
enum class CryptoLogKind { Error, Exception };
using CryptoLogSink = std::function<void(CryptoLogKind kind, std::string_view tag, std::string_view message)>;

class Crpyto {
  public:
    static constexpr int NonceBitSize = 96;
    static constexpr int MacBitSize = 128;
    static constexpr int KeyBitSize = 256;
    static constexpr size_t NonceSize = NonceBitSize / 8;
    static constexpr size_t MacSize = MacBitSize / 8;
    static constexpr size_t KeySize = KeyBitSize / 8;

    /// Installs the process key (the `PayloadKey` setting). A key of the wrong length is kept as
    /// given, so that every later call fails loudly with "Key needs to be 256 bit!".
    static void SetKey(std::string_view key);
    /// Forgets the process key (calls then fail as for a wrong-length key).
    static void ClearKey();
    static bool HasKey();

    /// Where `Encrypt`/`Decrypt` report failures. The SDK core points it at the SDK log when it
    /// installs its settings; null restores the default, a line on stderr
    /// ("[Error]Vesk/InternalEncrypt: Key needs to be 256 bit!").
    static void SetLogSink(CryptoLogSink sink);

    /// Base64 payload of the text under the process key; empty for empty input or on failure.
    static std::string Encrypt(std::string_view rawData);
    /// Plain text of a Base64 payload under the process key; empty for empty input or on failure
    /// (including text that is not Base64: reported, never thrown).
    static std::string Decrypt(std::string_view base64Encoded);

    /// Encrypts with an explicit key. Empty input is InvalidMessage here.
    static CryptoResult TryEncrypt(std::string_view rawData, std::string_view key);
    /// Decrypts with an explicit key. Empty input is InvalidMessage here.
    static CryptoResult TryDecrypt(std::string_view base64Encoded, std::string_view key);

    /// Raw bytes: non-secret payload | nonce | cipher text | tag; none on failure (with the reason).
    static std::optional<std::string> InternalEncrypt(std::string_view rawMessage, std::string_view key,
                                                      std::string_view nonSecretPayload = {},
                                                      CryptoResult* failure = nullptr);
    /// Plain bytes of raw encrypted bytes whose first `nonSecretPayloadLength` bytes are skipped.
    static std::optional<std::string> InternalDecrypt(std::string_view encryptedMessage, std::string_view key,
                                                      size_t nonSecretPayloadLength = 0,
                                                      CryptoResult* failure = nullptr);
};

}  // namespace vesk
