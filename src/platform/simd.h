// Vector forms of small hot loops, with plain C++ where the target has no
// SSE2. Header-only so the callers' loops keep them inlined.
#pragma once
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace platform {

// Puts key `key` with payload `val` into the ascending run of keys that
// ends just before keys[end], before any equal keys, moving the keys (and
// their payloads) after that place up one slot. keys[end - 8] < key must
// hold, so at most seven move; key is never 0. Touches only slots
// end - 8 .. end of both arrays; slot end becomes the run's last.
// The vector form rewrites the last eight slots at once, so where the key
// lands costs no misprediction.
[[gnu::always_inline]] inline void sorted_insert_last8(uint32_t* keys, uint16_t* vals, uint32_t end,
                                                       uint32_t key, uint16_t val) {
#ifdef __SSE2__
  keys[end] = 0xFFFFFFFF;  // a slot after the run: the new one goes before it
  // Unsigned x >= key as a signed compare with key - 1 (key is never 0).
  const __m128i bias = _mm_set1_epi32(INT32_MIN);
  const __m128i before = _mm_set1_epi32(int32_t((key - 1) ^ 0x80000000u));
  auto at_or_after = [&](__m128i v) { return _mm_cmpgt_epi32(_mm_xor_si128(v, bias), before); };
  auto pick = [](__m128i m, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
  };
  auto load = [](const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); };
  // Slot k becomes: the one below it if that one is at or after key, else
  // the new one if slot k itself is, else slot k as it was.
  __m128i below0 = load(keys + end - 8), below1 = load(keys + end - 4);
  __m128i own0 = load(keys + end - 7), own1 = load(keys + end - 3);
  __m128i up0 = at_or_after(below0), up1 = at_or_after(below1);
  __m128i here0 = at_or_after(own0), here1 = at_or_after(own1);
  const __m128i k = _mm_set1_epi32(int32_t(key));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(keys + end - 7),
                   pick(up0, below0, pick(here0, k, own0)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(keys + end - 3),
                   pick(up1, below1, pick(here1, k, own1)));
  __m128i up = _mm_packs_epi32(up0, up1), here = _mm_packs_epi32(here0, here1);
  __m128i below = load(vals + end - 8), own = load(vals + end - 7);
  const __m128i v = _mm_set1_epi16(int16_t(val));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(vals + end - 7), pick(up, below, pick(here, v, own)));
#else
  uint32_t i = end;
  while (keys[i - 1] >= key) {  // keys[end - 8] stops it
    keys[i] = keys[i - 1];
    vals[i] = vals[i - 1];
    --i;
  }
  keys[i] = key;
  vals[i] = val;
#endif
}

}  // namespace platform
