// No OS code: minisign public keys and signature files, and the check of a signature over a
// message. The input is read as a .minisig text, as a public key, and line by line as base64.
// What parses, written out again, parses the same; strict base64 has one reading per text; and
// nothing but the vendor's own signature of the fixture message ever verifies over it.
#include <string>
#include <string_view>

#include "core/text/base64.h"
#include "fuzz/fixture_files.h"
#include "fuzz/fuzz_check.h"
#include "services/signature/minisign.h"
#include "services/signature/minisign_format.h"

namespace {

namespace sig = korvane::services::signature;
namespace text = korvane::text;

struct Fixture {
    std::string message = korvane::fuzz::fixture("signatures/message.json");
    sig::PublicKey key = sig::parse_public_key(korvane::fuzz::fixture("keys/catalogue.pub")).value();
    sig::SignatureFile signed_file =
        sig::parse_signature_file(korvane::fuzz::fixture("signatures/message.json.minisig")).value();
};

const Fixture& fixture() {
    static const Fixture loaded;
    return loaded;
}

template <std::size_t N>
std::string_view bytes_of(const std::array<std::uint8_t, N>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), N};
}

void check_public_key(std::string_view input) {
    const auto key = sig::parse_public_key(input);
    if (!key) return;
    const std::string line = text::base64_encode("Ed" + std::string(bytes_of(key->key_id)) + std::string(bytes_of(key->key)));
    const auto again = sig::parse_public_key(line);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again->key_id == key->key_id && again->key == key->key);
}

void check_signature_file(std::string_view input) {
    const auto file = sig::parse_signature_file(input);
    if (!file) {
        FUZZ_CHECK(!file.error().empty());
        return;
    }
    FUZZ_CHECK(file->trusted_comment.size() <= sig::kMaxTrustedCommentBytes);
    FUZZ_CHECK(file->trusted_comment.find('\n') == std::string::npos);
    // Written with a CR LF after the comment: the reader takes one CR off a line, so a comment
    // that ends in CR itself keeps it.
    const std::string algorithm = file->algorithm == sig::SignatureAlgorithm::Prehashed ? "ED" : "Ed";
    const std::string written =
        "untrusted comment: rewritten\n" +
        text::base64_encode(algorithm + std::string(bytes_of(file->key_id)) + std::string(bytes_of(file->signature))) +
        "\ntrusted comment: " + file->trusted_comment + "\r\n" +
        text::base64_encode(bytes_of(file->global_signature)) + "\n";
    const auto again = sig::parse_signature_file(written);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again->algorithm == file->algorithm && again->key_id == file->key_id &&
               again->signature == file->signature && again->trusted_comment == file->trusted_comment &&
               again->global_signature == file->global_signature);
}

void check_base64_lines(std::string_view input) {
    for (std::string_view rest = input; !rest.empty();) {
        const std::size_t newline = rest.find('\n');
        const std::string_view line = rest.substr(0, newline);
        if (const auto decoded = text::base64_decode(line)) FUZZ_CHECK(text::base64_encode(*decoded) == line);
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
    }
}

void check_verification(std::string_view input) {
    const Fixture& known = fixture();
    const auto verified = sig::verify_minisign(known.message, input, known.key);
    if (!verified) return;
    // Verified: it can only be the signature the key's owner made, with the comment signed with it.
    const auto file = sig::parse_signature_file(input);
    FUZZ_CHECK(file.ok());
    FUZZ_CHECK(file->algorithm == sig::SignatureAlgorithm::Prehashed);
    FUZZ_CHECK(file->signature == known.signed_file.signature);
    FUZZ_CHECK(file->global_signature == known.signed_file.global_signature);
    FUZZ_CHECK(verified->trusted_comment == known.signed_file.trusted_comment);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = korvane::fuzz::as_text(data, size);
    check_public_key(input);
    check_signature_file(input);
    check_base64_lines(input);
    check_verification(input);
    return 0;
}
