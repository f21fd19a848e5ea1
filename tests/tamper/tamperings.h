// The ways a tamperer can change a signed message or its minisign signature, as one table that
// every signature check is held to (tests/tamper/*_test.cpp).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/text/base64.h"
#include "core/text/replace_all.h"
#include "tests/support/signature_fixtures.h"

namespace korvane::testing::tamper {

// A message, the signature by `key` that checks (trusted comment "version:0.1.80"), and the
// signatures a tamperer has to hand.
struct Signed {
    std::string message;
    std::string signature;
    // Base64 text in minisign's public key layout: two algorithm bytes, eight key id bytes, then
    // the key. One of the cases below cuts the id out of it.
    std::string key;
    std::string by_other_key;  // the same message signed by the other development key
    std::string key_ids;       // "(key id <other's>, expected <this key's>)"
    // Both builders below fill this from the same file, which carries one key id, so for at least
    // one of the two keys it comes from another signer. The expected refusal is still the legacy
    // format, so a verifier has to look at the format before it compares key ids.
    std::string legacy;        // the same message signed in minisign's legacy format
};

inline Signed catalogue_signed() {
    return {signature_fixture("message.json"), signature_fixture("message.json.minisig"), catalogue_public_key(),
            signature_fixture("message.json.update-key.minisig"), "(key id FC527DBE952A8E81, expected CCF51F813439FE5F)",
            signature_fixture("message.json.legacy.minisig")};
}

// The mirror image of catalogue_signed over the same message: the two signature files trade
// places, and so do the ids in the expected text, where the signature's id comes before the
// expected one.
inline Signed update_signed() {
    return {signature_fixture("message.json"), signature_fixture("message.json.update-key.minisig"),
            update_public_key(), signature_fixture("message.json.minisig"),
            "(key id CCF51F813439FE5F, expected FC527DBE952A8E81)", signature_fixture("message.json.legacy.minisig")};
}

// The signature file with its second (signature) line re-encoded after `edit` changed the bytes.
inline std::string with_signature_bytes(const std::string& file, const std::function<void(std::string&)>& edit) {
    // The first line is the untrusted comment, so the signature starts just after the first line
    // break. The break at `end` stays out of the decoded part, because it isn't base64, and comes
    // back with the untouched tail.
    const std::size_t start = file.find('\n') + 1;
    const std::size_t end = file.find('\n', start);
    // The result is dereferenced without a check, so `file` must be an intact signature file.
    // Decoded, the line holds two algorithm bytes, eight key id bytes and 64 signature bytes,
    // which is what the offsets in the table refer to.
    std::string bytes = *text::base64_decode(file.substr(start, end - start));
    edit(bytes);
    return file.substr(0, start) + text::base64_encode(bytes) + file.substr(end);
}

// The last line: the global signature over the signature and the trusted comment.
inline std::string global_line(const std::string& file) { return file.substr(file.rfind('\n', file.size() - 2) + 1); }
// global_line starts its search at the last byte but one to step over the closing line break. For
// "a\nb\n" it finds the break at index 1 and returns "b\n", so this leaves "a\n", ready for
// another global line to be appended.
inline std::string without_global_line(const std::string& file) { return file.substr(0, file.size() - global_line(file).size()); }

struct Tampering {
    const char* name;
    // The message and signature a tamperer offers, from the intact ones.
    std::function<std::pair<std::string, std::string>(const Signed&)> make;
    // The verifier's refusal contains this; with `exact`, it is the whole of it.
    std::function<std::string(const Signed&)> reason;
    bool exact = false;
};

inline std::function<std::string(const Signed&)> says(std::string text) {
    return [text](const Signed&) { return text; };
}

inline std::vector<Tampering> tamperings() {
    return {
        {"one changed byte of the message",
         [](const Signed& s) {
             std::string changed = s.message;
             // Flipping the lowest bit always gives a different byte. The message must be longer
             // than ten bytes.
             changed[10] ^= 0x01;
             return std::pair{changed, s.signature};
         },
         says("the signature does not verify"), true},
        {"one changed byte in the middle of the message",
         [](const Signed& s) {
             std::string changed = s.message;
             changed[changed.size() / 2] ^= 0x01;
             return std::pair{changed, s.signature};
         },
         says("the signature does not verify"), true},
        {"one byte more", [](const Signed& s) { return std::pair{s.message + " ", s.signature}; },
         says("the signature does not verify"), true},
        {"a line break more", [](const Signed& s) { return std::pair{s.message + "\n", s.signature}; },
         says("the signature does not verify"), true},
        {"one changed byte of the signature",
         [](const Signed& s) {
             // Byte 20 lies beyond the algorithm and the key id, so both still match and the
             // refusal has to come from the signature check itself. The global signature covers
             // these bytes too, so the exact text also fixes that the message's signature is
             // checked first.
             return std::pair{s.message, with_signature_bytes(s.signature, [](std::string& b) { b[20] ^= 0x01; })};
         },
         says("the signature does not verify"), true},
        {"an edited trusted comment",
         [](const Signed& s) {
             // The signature line stays as it was and only text under the global signature
             // changes. This relies on the fixture's trusted comment holding exactly this version.
             return std::pair{s.message, text::replace_all(s.signature, "version:0.1.80", "version:9.9.99")};
         },
         says("the trusted comment does not verify"), true},
        {"another signature's global signature",
         [](const Signed& s) { return std::pair{s.message, without_global_line(s.signature) + global_line(s.by_other_key)}; },
         says("the trusted comment does not verify"), true},
        {"another key", [](const Signed& s) { return std::pair{s.message, s.by_other_key}; },
         [](const Signed& s) { return "the signature was made with another key " + s.key_ids; }, true},
        {"another key's signature under this key's id",
         [](const Signed& s) {
             const std::string own_id = text::base64_decode(s.key)->substr(2, 8);
             // With the other signer's id overwritten the key comparison passes, so what is left
             // to refuse it is the signature check.
             return std::pair{s.message, with_signature_bytes(s.by_other_key, [&](std::string& b) { b.replace(2, 8, own_id); })};
         },
         says("the signature does not verify"), true},
        {"the legacy format", [](const Signed& s) { return std::pair{s.message, s.legacy}; },
         says("the signature uses minisign's legacy format; only prehashed signatures are accepted"), true},
        // Handing this one to libgcrypt would abort the process: the format is refused first.
        {"the legacy format over a large message",
         [](const Signed&) { return std::pair{big_signed_message(), signature_fixture("big.legacy.minisig")}; },
         says("legacy format")},
        {"the legacy algorithm named in a prehashed signature",
         [](const Signed& s) {
             // The intact line starts with "ED", the prehashed format; a small d makes it "Ed",
             // the legacy one.
             return std::pair{s.message, with_signature_bytes(s.signature, [](std::string& b) { b[1] = 'd'; })};
         },
         says("legacy format")},
        {"a truncated signature", [](const Signed& s) { return std::pair{s.message, s.signature.substr(0, s.signature.size() / 2)}; },
         says("the signature is malformed")},
        {"the last byte cut off",
         [](const Signed& s) { return std::pair{s.message, s.signature.substr(0, s.signature.size() - 2)}; },
         says("the signature is malformed")},
        {"a signature missing its global signature",
         [](const Signed& s) { return std::pair{s.message, without_global_line(s.signature)}; },
         says("the signature is malformed")},
        {"garbage", [](const Signed& s) { return std::pair{s.message, std::string("definitely not a signature\n")}; },
         says("the signature is malformed")},
        {"binary garbage", [](const Signed& s) { return std::pair{s.message, std::string("\x00\xff\x10\n\n\n\n", 7)}; },
         says("the signature is malformed")},
        {"an empty signature", [](const Signed& s) { return std::pair{s.message, std::string()}; },
         says("the signature is empty")},
        {"a signature line that is not base64",
         [](const Signed& s) {
             std::string signature = s.signature;
             // Four characters into the signature line, past its first base64 group; '!' is not in
             // the alphabet.
             signature[signature.find('\n') + 5] = '!';
             return std::pair{s.message, signature};
         },
         says("the signature is malformed")},
        {"an unknown algorithm",
         [](const Signed& s) {
             return std::pair{s.message, with_signature_bytes(s.signature, [](std::string& b) { b[1] = 'X'; })};
         },
         says("unknown signature algorithm")},
        {"a trusted comment longer than minisign allows",
         [](const Signed& s) {
             // Swaps 14 characters for 2000. The global signature no longer matches either, so the
             // expected text shows that the length is refused first.
             return std::pair{s.message, text::replace_all(s.signature, "version:0.1.80", std::string(2000, 'v'))};
         },
         says("too long")},
        {"text after the signature",
         [](const Signed& s) { return std::pair{s.message, s.signature + "untrusted comment: more\n"}; },
         says("the signature is malformed")},
    };
}

}  // namespace korvane::testing::tamper
