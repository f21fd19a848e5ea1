// No OS code: reading minisign public keys and signature files.
#include "services/signature/minisign_format.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/text/base64.h"

namespace korvane::services::signature {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// Two algorithm bytes, eight key id bytes, then the key: 42 bytes, with the fields at offsets 0, 2
// and 10. A signature has the same layout with 64 bytes at the end.
constexpr std::size_t kKeyBytes = 2 + 8 + 32;
constexpr std::size_t kSignatureBytes = 2 + 8 + 64;

// The lines of `text`, each without its LF and a CR before it.
std::vector<std::string_view> split_lines(std::string_view text) {
    // The views point into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b": a final
    // LF adds no empty line, while an empty line in the middle is kept.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        // The last line has no LF. Without this break, npos + 1 would wrap to 0, nothing would be
        // removed and the loop would never end.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool is_blank(std::string_view text) {
    // True for empty text as well.
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.substr(0, 1))) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.substr(text.size() - 1))) text.remove_suffix(1);
    return text;
}

// Copies N bytes from `offset` without a bounds check: the caller must make sure that offset + N
// fits, which the parsers do by fixing the length with decode_exact first.
template <std::size_t N>
std::array<std::uint8_t, N> take(std::string_view bytes, std::size_t offset) {
    std::array<std::uint8_t, N> out{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), N, out.begin());
    return out;
}

std::optional<std::string> decode_exact(std::string_view line, std::size_t size) {
    auto bytes = text::base64_decode(line);
    if (!bytes || bytes->size() != size) return std::nullopt;
    return bytes;
}

}  // namespace

Result<PublicKey, std::string> parse_public_key(std::string_view text) {
    const auto malformed = [](std::string_view why) { return fail("the public key is malformed: " + std::string(why)); };
    std::vector<std::string_view> lines;
    for (std::string_view line : split_lines(text)) {
        if (!is_blank(line)) lines.push_back(trim(line));
    }
    if (lines.empty()) return malformed("it is empty");
    // The lines are already trimmed, so the prefix is trimmed too: a comment line with nothing
    // after its colon has lost its final space and still matches. A comment line alone is not
    // dropped and fails below as a key line.
    if (lines.size() == 2 && lines[0].starts_with(trim(kUntrustedPrefix))) lines.erase(lines.begin());
    if (lines.size() != 1) return malformed("expected one key line");

    const auto bytes = decode_exact(lines[0], kKeyBytes);
    if (!bytes) return malformed("the key line is not the base64 of a 42-byte key");
    if (bytes->substr(0, 2) != "Ed") return malformed("not an Ed25519 key");
    return PublicKey{take<8>(*bytes, 2), take<32>(*bytes, 10)};
}

Result<SignatureFile, std::string> parse_signature_file(std::string_view text) {
    const auto malformed = [](std::string_view why) { return fail("the signature is malformed: " + std::string(why)); };
    if (is_blank(text)) return fail(std::string("the signature is empty"));

    const std::vector<std::string_view> lines = split_lines(text);
    // Also keeps lines.begin() + 4 and the indexes 0 to 3 below within range.
    if (lines.size() < 4) return malformed("expected four lines");
    if (!std::all_of(lines.begin() + 4, lines.end(), is_blank)) return malformed("unexpected text after the fourth line");
    if (!lines[0].starts_with(kUntrustedPrefix)) return malformed("the first line is not an untrusted comment");
    if (!lines[2].starts_with(kTrustedPrefix)) return malformed("the third line is not a trusted comment");

    const auto signature = decode_exact(trim(lines[1]), kSignatureBytes);
    if (!signature) return malformed("the second line is not the base64 of a 74-byte signature");

    SignatureFile file;
    const std::string_view algorithm = std::string_view(*signature).substr(0, 2);
    // The two marks differ only in the case of the second letter. Legacy is read without complaint
    // here, so that verify_minisign can refuse it with its own reason.
    if (algorithm == "ED") {
        file.algorithm = SignatureAlgorithm::Prehashed;
    } else if (algorithm == "Ed") {
        file.algorithm = SignatureAlgorithm::Legacy;
    } else {
        return malformed("unknown signature algorithm");
    }
    file.key_id = take<8>(*signature, 2);
    file.signature = take<64>(*signature, 10);

    // Kept exactly as written, spaces at the end included (only the line ending is gone): the
    // global signature is checked over these bytes, so trimming them could make it fail.
    file.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    if (file.trusted_comment.size() > kMaxTrustedCommentBytes) return malformed("the trusted comment is too long");

    // This line holds a bare signature with no algorithm or key id before it, hence 64 bytes read
    // from offset 0.
    const auto global = decode_exact(trim(lines[3]), 64);
    if (!global) return malformed("the fourth line is not the base64 of a 64-byte signature");
    file.global_signature = take<64>(*global, 0);
    return file;
}

std::string key_id_text(const KeyId& key_id) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string text;
    // Goes from the last byte to the first, high half of each byte before the low: an id stored as
    // 01 00 00 00 00 00 00 AB reads "AB00000000000001".
    for (auto byte = key_id.rbegin(); byte != key_id.rend(); ++byte) {
        text += kDigits[*byte >> 4];
        text += kDigits[*byte & 15];
    }
    return text;
}

}  // namespace korvane::services::signature
