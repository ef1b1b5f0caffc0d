/* A mix of the code compilers emit, for comparing decoders. */
#include <stddef.h>
#include <stdint.h>

struct node {
  struct node *next;
  int64_t key;
  double weight;
  char name[16];
};

static volatile int sink;

int64_t sum_list(const struct node *n) {
  int64_t s = 0;
  for (; n != NULL; n = n->next) s += n->key * 3 + (n->key >> 2);
  return s;
}

double mean_weight(const struct node *n, int count) {
  double s = 0;
  for (int i = 0; i < count && n; i++, n = n->next) s += n->weight / (i + 1.5);
  return count ? s / count : 0.0;
}

float mix(float a, float b, int k) {
  float r = a * b - (float)k;
  if (r < 0) r = -r;
  return r > 100.0f ? (float)(int)r : r * 0.25f;
}

unsigned bits(uint64_t x, unsigned y) {
  unsigned c = (unsigned)__builtin_popcountll(x) + (unsigned)__builtin_ctzll(x | 1);
  c ^= (unsigned)__builtin_clzll(x | 1) << (y & 7);
  c = (c << 3) | (c >> 29);
  return c + __builtin_bswap32(y) + (unsigned)(x % 7) + (unsigned)((int64_t)x / -9);
}

void copy_names(struct node *dst, const struct node *src, size_t n) {
  for (size_t i = 0; i < n; i++) {
    __builtin_memcpy(dst[i].name, src[i].name, sizeof dst[i].name);
    __builtin_memset(&dst[i].weight, 0, sizeof dst[i].weight);
  }
}

int classify(int c) {
  switch (c) {
    case 0: return 10;
    case 1: return 7;
    case 2: return c * 9;
    case 3: return -4;
    case 4: return 1000;
    case 5: return sink;
    case 6: return c << 4;
    case 7: return 2;
    default: return c > 100 ? -1 : 1;
  }
}

int counter;
long long total;

int bump(int v) {
  __atomic_fetch_add(&counter, v, __ATOMIC_SEQ_CST);
  int expected = 0;
  __atomic_compare_exchange_n(&counter, &expected, v, 0, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  __atomic_exchange_n(&total, (long long)v, __ATOMIC_SEQ_CST);
  return __atomic_or_fetch(&counter, 4, __ATOMIC_SEQ_CST);
}

uint16_t narrow(uint16_t a, int8_t b, uint8_t c) {
  uint16_t r = (uint16_t)(a * b);
  r = (uint16_t)(r + (c >= 'a' && c <= 'z' ? c - 32 : c));
  return (uint16_t)(r < 0x8000 ? r : ~r);
}

long long wide(long long a, long long b) {
  long long q = b ? a / b : 0;
  unsigned long long u = (unsigned long long)a * (unsigned long long)b;
  return q + (long long)(u >> 17) + (a < b ? a : b);
}

void vec(float *restrict out, const float *restrict a, const float *restrict b, int n) {
  for (int i = 0; i < n; i++) out[i] = a[i] * b[i] + (a[i] > b[i] ? a[i] : b[i]);
}

void ivec(int *restrict out, const int *restrict a, const short *restrict b, int n) {
  for (int i = 0; i < n; i++) out[i] = (a[i] ^ b[i]) + (a[i] >> 3) - (a[i] == b[i]);
}

double conv(long long x, unsigned u, float f) {
  double d = (double)x + (double)u + f;
  long long back = (long long)d;
  int small = (int)f;
  return d * (double)back - small;
}

size_t length(const char *s) {
  size_t n = 0;
  while (s[n]) n++;
  return n;
}

static int helper(int x) { return x * x + sink; }

int calls(int (*fp)(int), int x) {
  int a = fp(x);
  int b = helper(a);
  return a > b ? calls(fp, x - 1) + 1 : b;
}
