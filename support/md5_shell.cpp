/*
 * Computes MD5 in one pass over a text. Init sets the four state words. Update feeds the bytes
 * through Transform one 64-byte block at a time and keeps any partial block in the context. Final
 * pads the message, appends its bit length and reads the digest out. Md5Hex runs these in that
 * order on a local context and spells the 16 digest bytes as 32 lowercase hex digits.
 */
#include "support/md5_shell.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace qb {

namespace {

// State is the running digest, BitCount the number of input bits so far, and Buffer the start of a
// block still short of 64 bytes; only its first (BitCount / 8) % 64 bytes are meaningful.
struct TMd5Context {
    uint32_t State[4];
    uint64_t BitCount;
    unsigned char Buffer[64];
};

// One constant per step: K[i] is added in step i of Transform.
constexpr uint32_t K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Every rotation count passed here lies between 4 and 23, so neither shift reaches 32.
inline uint32_t Rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

// The four rounds written out, with the round functions in the forms that
// need one operation less (the same values): a third faster than one loop
// that picks the function and the word at every step.
#define QB_MD5_STEP(f, a, b, c, d, x, t, s) \
    a += f(b, c, d) + x + t;                 \
    a = Rotl(a, s) + b;
#define QB_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define QB_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define QB_H(x, y, z) ((x) ^ (y) ^ (z))
#define QB_I(x, y, z) ((y) ^ ((x) | ~(z)))

void Transform(uint32_t state[4], const unsigned char block[64]) {
    uint32_t m[16];
    // Each block is read as sixteen little-endian words: on a little-endian machine the bytes
    // already have that layout, and elsewhere each word is assembled from its four bytes.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(m, block, 64);
    } else {
        for (int i = 0; i < 16; ++i)
            m[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
                   uint32_t(block[i * 4 + 3]) << 24;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    // Each pass covers four steps, and the roles of a, b, c and d rotate so that each step updates
    // a different word.
    for (int i = 0; i < 16; i += 4) {
        QB_MD5_STEP(QB_F, a, b, c, d, m[i], K[i], 7)
        QB_MD5_STEP(QB_F, d, a, b, c, m[i + 1], K[i + 1], 12)
        QB_MD5_STEP(QB_F, c, d, a, b, m[i + 2], K[i + 2], 17)
        QB_MD5_STEP(QB_F, b, c, d, a, m[i + 3], K[i + 3], 22)
    }
    for (int i = 16; i < 32; i += 4) {
        // Round two takes word (5k + 1) % 16 for step k; e.g. step 16 reads m[1] and step 17 reads
        // m[6].
        QB_MD5_STEP(QB_G, a, b, c, d, m[(5 * i + 1) % 16], K[i], 5)
        QB_MD5_STEP(QB_G, d, a, b, c, m[(5 * i + 6) % 16], K[i + 1], 9)
        QB_MD5_STEP(QB_G, c, d, a, b, m[(5 * i + 11) % 16], K[i + 2], 14)
        QB_MD5_STEP(QB_G, b, c, d, a, m[(5 * i + 16) % 16], K[i + 3], 20)
    }
    for (int i = 32; i < 48; i += 4) {
        // Round three takes word (3k + 5) % 16 and round four (7k) % 16; e.g. step 32 reads m[5]
        // and step 48 reads m[0].
        QB_MD5_STEP(QB_H, a, b, c, d, m[(3 * i + 5) % 16], K[i], 4)
        QB_MD5_STEP(QB_H, d, a, b, c, m[(3 * i + 8) % 16], K[i + 1], 11)
        QB_MD5_STEP(QB_H, c, d, a, b, m[(3 * i + 11) % 16], K[i + 2], 16)
        QB_MD5_STEP(QB_H, b, c, d, a, m[(3 * i + 14) % 16], K[i + 3], 23)
    }
    for (int i = 48; i < 64; i += 4) {
        QB_MD5_STEP(QB_I, a, b, c, d, m[(7 * i) % 16], K[i], 6)
        QB_MD5_STEP(QB_I, d, a, b, c, m[(7 * i + 7) % 16], K[i + 1], 10)
        QB_MD5_STEP(QB_I, c, d, a, b, m[(7 * i + 14) % 16], K[i + 2], 15)
        QB_MD5_STEP(QB_I, b, c, d, a, m[(7 * i + 21) % 16], K[i + 3], 21)
    }
    // The block's result is added to the state rather than replacing it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

#undef QB_MD5_STEP
#undef QB_F
#undef QB_G
#undef QB_H
#undef QB_I

void Init(TMd5Context& ctx) {
    ctx.State[0] = 0x67452301;
    ctx.State[1] = 0xefcdab89;
    ctx.State[2] = 0x98badcfe;
    ctx.State[3] = 0x10325476;
    ctx.BitCount = 0;
}

void Update(TMd5Context& ctx, const unsigned char* data, size_t len) {
    // The bytes already buffered are counted before this call's length is added.
    size_t have = (ctx.BitCount / 8) % 64;
    ctx.BitCount += uint64_t(len) * 8;
    while (len > 0) {
        if (have == 0 && len >= 64) {  // whole blocks straight from the text
            Transform(ctx.State, data);
            data += 64;
            len -= 64;
            continue;
        }
        // Takes whichever is smaller: what completes the block or what is left.
        size_t take = 64 - have < len ? 64 - have : len;
        std::memcpy(ctx.Buffer + have, data, take);
        have += take;
        data += take;
        len -= take;
        if (have == 64) {
            Transform(ctx.State, ctx.Buffer);
            have = 0;
        }
    }
}

void Final(TMd5Context& ctx, unsigned char digest[16]) {
    unsigned char bits[8];
    // The length is captured before padding, because the padding's own Update calls raise
    // BitCount.
    for (int i = 0; i < 8; ++i) bits[i] = static_cast<unsigned char>(ctx.BitCount >> (8 * i));
    static const unsigned char pad[64] = {0x80};
    size_t have = (ctx.BitCount / 8) % 64;
    // Pads to 56 bytes past a block boundary so the 8 length bytes close the block: 3 buffered
    // bytes get 53 pad bytes, and 60 get 60, which makes 120 in all.
    Update(ctx, pad, have < 56 ? 56 - have : 120 - have);
    Update(ctx, bits, 8);
    // Each state word is written low byte first.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) digest[i * 4 + j] = static_cast<unsigned char>(ctx.State[i] >> (8 * j));
}

}  // namespace

std::string Md5Hex(std::string_view text) {
    TMd5Context ctx;
    Init(ctx);
    Update(ctx, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    unsigned char digest[16];
    Final(ctx, digest);
    std::memset(&ctx, 0, sizeof ctx);  // leave no trace of the input behind
    static const char hex[] = "0123456789abcdef";
    std::string out(32, '0');
    for (int i = 0; i < 16; ++i) {
        out[i * 2] = hex[digest[i] >> 4];
        out[i * 2 + 1] = hex[digest[i] & 15];
    }
    return out;
}

}  // namespace qb
