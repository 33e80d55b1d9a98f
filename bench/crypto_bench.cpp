// AES-128-CBC decryption and key derivation, ours beside OpenSSL.
// Figures that need another CPU-feature setting (OpenSSL without AES-NI and
// SSSE3, our portable SHA-1) come from this program run again as a child.
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include "crypt/aes.h"
#include "crypt/key_derivation.h"
#include "crypt/variants.h"

namespace {

// Masks CPUID.1:ECX bits 25 (AES-NI, capability bit 57) and 9 (SSSE3, bit 41,
// which the vector-permute AES needs), and VAES (CPUID.7:ECX bit 9): OpenSSL
// then falls back to its table-driven AES.
const char* const OPENSSL_TABLE_CODE = "OPENSSL_ia32cap=~0x200020000000000:~0x20000000000";
// Both our derivation and the OpenSSL one hash this same salt, so their timings compare like for
// like.
const u8 SALT[8] = {1, 2, 3, 4, 5, 6, 7, 8};
// The order is shared with the `--derivation` child, which prints one line per length, and `main`
// reads those lines back in this order.
const int PASSWORD_LENGTHS[] = {8, 16, 32};

// Runs `run` `passes` times and returns the shortest wall-clock time in seconds.
template <class F>
double best_seconds(int passes, F run) {
  double best = 1e30;
  for (int pass = 0; pass < passes; pass++) {
    auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// ---- AES-128-CBC decryption, MB/s over a cache-resident 64 KB buffer ----

constexpr size_t AES_BUFFER = 64 << 10;

// The buffer's first 16 bytes, all 0x5A, serve as both key and IV. The result is bytes decrypted
// per second over 1e6; for example, 4000 rounds of 65536 bytes in 0.1 s gives 2621 MB/s.
double aes_speed(void (*decrypt)(const u8[11][16], u8*, const u8*, size_t, u8*), size_t rounds) {
  std::vector<u8> in(AES_BUFFER, 0x5A), out(AES_BUFFER);
  Cipher cipher;
  cipher_start(cipher, 1, in.data(), in.data());
  double seconds = best_seconds(3, [&] {
    for (size_t i = 0; i < rounds; i++)
      decrypt(cipher.round_keys, cipher.chain, in.data(), AES_BUFFER / 16, out.data());
  });
  return double(AES_BUFFER) * double(rounds) / seconds / 1e6;
}

// Uses the same key, IV and buffer as `aes_speed`. The EVP context is reused for every round and
// freed only after timing.
double openssl_aes_speed(size_t rounds) {
  std::vector<u8> in(AES_BUFFER, 0x5A), out(AES_BUFFER);
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(context, EVP_aes_128_cbc(), nullptr, in.data(), in.data());
  // With padding off, each update decrypts the whole 64 KB instead of holding back a last block
  // for padding removal.
  EVP_CIPHER_CTX_set_padding(context, 0);
  double seconds = best_seconds(3, [&] {
    int length;
    for (size_t i = 0; i < rounds; i++) EVP_DecryptUpdate(context, out.data(), &length, in.data(), int(AES_BUFFER));
  });
  EVP_CIPHER_CTX_free(context);
  return double(AES_BUFFER) * double(rounds) / seconds / 1e6;
}

// ---- key derivation, ms per derivation ----

double our_derivation_ms(int characters) {
  std::string password(size_t(characters), 'p');
  return 1e3 * best_seconds(5, [&] {
           Cipher cipher;
           // Cleared on every pass so that a key kept from an earlier pass cannot shorten this
           // one.
           clear_key_cache();
           derive_key(cipher, password.c_str(), SALT, KEY_SHA_ON_COPY);
         });
}

// The same updates and samples as our derivation, through OpenSSL's SHA-1.
double openssl_derivation_ms(int characters) {
  std::vector<u8> input;
  // Each password character is followed by a zero byte, and then the salt is appended; 8
  // characters give 16 + 8 = 24 bytes.
  for (int i = 0; i < characters; i++) input.push_back('p'), input.push_back(0);
  input.insert(input.end(), SALT, SALT + 8);
  return 1e3 * best_seconds(5, [&] {
           SHA_CTX context, sample;
           u8 digest[20], iv[16];
           SHA1_Init(&context);
           // Each of the 262144 iterations hashes the input and then a 3-byte little-endian
           // counter. Every 16384th iteration finishes a copy of the state, so the main hash runs
           // on, and keeps that copy's last digest byte. Iterations 0 through 245760 fill `iv[0]`
           // through `iv[15]`.
           for (u32 i = 0; i < 0x40000; i++) {
             SHA1_Update(&context, input.data(), input.size());
             u8 counter[3] = {u8(i), u8(i >> 8), u8(i >> 16)};
             SHA1_Update(&context, counter, 3);
             if (i % 0x4000 == 0) {
               sample = context;
               SHA1_Final(digest, &sample);
               iv[i / 0x4000] = digest[19];
             }
           }
           SHA1_Final(digest, &context);
           if (iv[0] == digest[0] + 1) puts("");  // keeps the work observable
         });
}

// Runs this program again with an extra environment setting; returns its output.
std::string run_child(const char* self, const char* environment, const char* mode) {
  // The shell sees the environment assignment first, then the quoted program path, then the mode.
  // If `popen` fails, the output stays empty.
  std::string command = std::string(environment) + " '" + self + "' " + mode;
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char line[256];
    while (fgets(line, sizeof line, pipe)) output += line;
    pclose(pipe);
  }
  return output;
}

void print_openssl_speed(const char* environment) {
  // The stderr of `openssl speed` is discarded, and only its results are shown.
  std::string command = std::string(environment) + " openssl speed -evp aes-128-cbc -decrypt -seconds 1 2>/dev/null";
  printf("  $ %s\n", command.c_str());
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return;
  char line[512];
  bool table = false;
  while (fgets(line, sizeof line, pipe)) {
    // Echoes from the first line that starts with "type", the header of the results table, through
    // the end of the output.
    if (strncmp(line, "type", 4) == 0) table = true;
    if (table) printf("    %s", line);
  }
  pclose(pipe);
}

}  // namespace

int main(int argc, char** argv) {
  // The slow paths get 60 rounds and the fast ones 4000; the masked OpenSSL child uses 120.
  const size_t fast_rounds = 4000, slow_rounds = 60;
  // The child modes print bare numbers and return before any of the parent's tables.
  if (argc > 1 && strcmp(argv[1], "--openssl-aes") == 0) {
    printf("%f\n", openssl_aes_speed(slow_rounds * 2));
    return 0;
  }
  if (argc > 1 && strcmp(argv[1], "--derivation") == 0) {
    for (int characters : PASSWORD_LENGTHS) printf("%f\n", our_derivation_ms(characters));
    return 0;
  }

  double ours_portable = aes_speed(aes_decrypt_cbc_portable, slow_rounds);
  // Left at 0 when the CPU lacks the features the AES-NI path needs.
  double ours_aesni = cpu_has(AES_AESNI_NEEDS) ? aes_speed(aes_decrypt_cbc_aesni, fast_rounds) : 0;
  double openssl_aesni = openssl_aes_speed(fast_rounds);
  // The child prints one number, which `atof` reads; empty output reads as 0.
  double openssl_table = atof(run_child(argv[0], OPENSSL_TABLE_CODE, "--openssl-aes").c_str());

  printf("AES-128-CBC decryption, 64 KB buffer (best of 3)\n");
  printf("%-30s %9s %18s %18s\n", "engine", "MB/s", "vs OpenSSL AES-NI", "vs OpenSSL tables");
  struct {
    const char* name;
    double speed;
  } rows[] = {{"ours, portable", ours_portable},
              {"ours, AES-NI", ours_aesni},
              {"OpenSSL EVP", openssl_aesni},
              {"OpenSSL EVP, AES-NI+SSSE3 off", openssl_table}};
  for (const auto& row : rows)
    printf("%-30s %9.0f %17.2fx %17.2fx\n", row.name, row.speed, row.speed / openssl_aesni, row.speed / openssl_table);

  printf("\nopenssl speed, as it is and with AES-NI and SSSE3 masked:\n");
  print_openssl_speed("");
  print_openssl_speed(OPENSSL_TABLE_CODE);

  // The child prints three numbers, one per password length, which `strtod` then consumes in turn.
  std::string portable = run_child(argv[0], "ZEP_DISABLE_CPU_FEATURES=1", "--derivation");
  const char* portable_ms = portable.c_str();
  printf("\nKey derivation with an 8-byte salt, 262144 rounds (best of 5)\n");
  printf("%-10s %12s %14s %12s %16s\n", "password", "ours ms", "ours portable", "OpenSSL ms", "ours / OpenSSL");
  for (int characters : PASSWORD_LENGTHS) {
    char* end;
    double ours = our_derivation_ms(characters), slow = strtod(portable_ms, &end);
    // `strtod` leaves `end` after the number it read, so the next length reads the next line.
    portable_ms = end;
    double openssl = openssl_derivation_ms(characters);
    // The last column is a ratio of milliseconds, so a value below 1 means our derivation is
    // faster.
    printf("%2d chars   %12.1f %14.1f %12.1f %15.2fx\n", characters, ours, slow, openssl, ours / openssl);
  }
  return 0;
}
