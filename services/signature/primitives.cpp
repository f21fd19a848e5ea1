// No OS code: BLAKE2b-512 and Ed25519 verification through libgcrypt.
#include "services/signature/primitives.h"

#include <gcrypt.h>

#include <mutex>

namespace korvane::services::signature {
namespace {

// Ed25519 with the eddsa flag and BLAKE2b both arrived before 1.8.
constexpr const char* kMinimumVersion = "1.8.0";

std::string gcrypt_text(gcry_error_t error) { return std::string(gcry_strsource(error)) + ": " + gcry_strerror(error); }

// Owns one S-expression.
class Sexp {
public:
    Sexp() = default;
    Sexp(const Sexp&) = delete;
    Sexp& operator=(const Sexp&) = delete;
    ~Sexp() { gcry_sexp_release(sexp_); }
    gcry_sexp_t* out() { return &sexp_; }
    gcry_sexp_t get() const { return sexp_; }

private:
    gcry_sexp_t sexp_ = nullptr;
};

}  // namespace

Result<void, std::string> ensure_crypto_ready() {
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        // Another part of the process may have set the library up already; it must not be
        // initialised twice.
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) return;
        if (gcry_check_version(kMinimumVersion) == nullptr) {
            failure = std::string("libgcrypt ") + gcry_check_version(nullptr) + " is older than " + kMinimumVersion;
            return;
        }
        // Only public keys and public data pass through here: no secure memory is needed.
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
    if (!failure.empty()) return fail(failure);
    return {};
}

Result<Blake2b512, std::string> blake2b_512(std::string_view message) {
    if (auto ready = ensure_crypto_ready(); !ready) return fail(ready.error());
    Blake2b512 digest{};
    gcry_md_hash_buffer(GCRY_MD_BLAKE2B_512, digest.data(), message.data(), message.size());
    return digest;
}

Result<bool, std::string> ed25519_verify(const Ed25519Key& key, std::string_view message,
                                         const Ed25519Signature& signature) {
    if (auto ready = ensure_crypto_ready(); !ready) return fail(ready.error());
    if (message.size() > kMaxEd25519MessageBytes) return fail(std::string("the signed text is too long"));

    Sexp public_key;
    Sexp data;
    Sexp sig;
    gcry_error_t error = gcry_sexp_build(public_key.out(), nullptr, "(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))",
                                         static_cast<int>(key.size()), key.data());
    if (!error) {
        error = gcry_sexp_build(data.out(), nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
                                static_cast<int>(message.size()), message.data());
    }
    if (!error) {
        error = gcry_sexp_build(sig.out(), nullptr, "(sig-val (eddsa (r %b) (s %b)))", 32, signature.data(), 32,
                                signature.data() + 32);
    }
    if (error) return fail(gcrypt_text(error));

    const gcry_error_t verdict = gcry_pk_verify(sig.get(), data.get(), public_key.get());
    if (!verdict) return true;
    if (gcry_err_code(verdict) == GPG_ERR_BAD_SIGNATURE) return false;
    // A point that is not on the curve and the like: not a valid signature either.
    if (gcry_err_code(verdict) == GPG_ERR_INV_DATA || gcry_err_code(verdict) == GPG_ERR_INV_OBJ ||
        gcry_err_code(verdict) == GPG_ERR_BROKEN_PUBKEY) {
        return false;
    }
    return fail(gcrypt_text(verdict));
}

}  // namespace korvane::services::signature
