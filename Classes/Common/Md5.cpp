#include "Classes/Common/Md5.h"

#include <algorithm>
#include <cstdint>

#if defined(LUMO_MD5_LIBMD)
#include <md5.h>  // libmd: the small digest library the web build compiles to WebAssembly
#else
#include <openssl/evp.h>
#endif

std::string md5Hex(std::string_view data) {
  unsigned char digest[16];
#if defined(LUMO_MD5_LIBMD)
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  MD5Final(digest, &ctx);
#else
  unsigned char full[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), full, &length, EVP_md5(), nullptr) != 1 || length != 16) {
    return std::string();  // only when the crypto library itself is broken
  }
  std::copy(full, full + 16, digest);
#endif
  static const char kHex[] = "0123456789abcdef";
  std::string out(32, '0');
  for (unsigned int i = 0; i < 16; ++i) {
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 0x0f];
  }
  return out;
}
