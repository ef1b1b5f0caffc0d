/* Code for the differential test: a spread of integer, floating-point,
 * vector, atomic and control-flow work, compiled for both byte orders. */
#include <altivec.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

struct node {
  struct node *next;
  int64_t key;
  double weight;
  uint16_t flags;
  int8_t tag;
};

int64_t sum_list(const struct node *n) {
  int64_t s = 0;
  for (; n; n = n->next)
    if (n->flags & 4) s += n->key * n->tag;
  return s;
}

uint32_t hash(const uint8_t *p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 16777619u;
  return h;
}

int64_t divide(int64_t a, int64_t b, uint64_t c, uint64_t d, int32_t e, int32_t f, uint32_t g, uint32_t h) {
  return a / b + (int64_t)(c % d) + e / f + (int64_t)(g % h) + (a >> 7) + (int64_t)(c >> 9);
}

double poly(const double *c, int n, double x) {
  double r = 0;
  for (int i = n - 1; i >= 0; i--) r = r * x + c[i];
  return r;
}

float mix(float a, float b, double c, int32_t i, uint64_t u) {
  return a * b - (float)c + (float)i + (float)u + __builtin_sqrtf(a) + __builtin_fabsf(b) + __builtin_copysignf(a, b);
}

int64_t convert(double d, float f) {
  return (int64_t)d + (int32_t)f + (int64_t)(uint64_t)d + (int64_t)__builtin_floor(d) + (int64_t)__builtin_round(f);
}

void saxpy(float *restrict y, const float *restrict x, float a, int n) {
  for (int i = 0; i < n; i++) y[i] = a * x[i] + y[i];
}

void add_arrays(int32_t *restrict d, const int32_t *restrict a, const int32_t *restrict b, int n) {
  for (int i = 0; i < n; i++) d[i] = a[i] + b[i] * 3 - (a[i] >> 2);
}

void scale_doubles(double *restrict d, const double *restrict a, int n) {
  for (int i = 0; i < n; i++) d[i] = a[i] * 1.5 + d[i];
}

vector signed int vec_ops(vector signed int a, vector signed int b, vector unsigned char p) {
  vector signed int c = vec_add(a, b);
  c = vec_perm(c, a, p);
  c = vec_max(c, vec_sub(a, b));
  c = vec_sl(c, (vector unsigned int)vec_splat_u32(3));
  return vec_and(c, vec_or(a, b));
}

vector double vsx_ops(vector double a, vector double b) {
  return vec_madd(a, b, vec_sqrt(a));
}

vector unsigned long long crypto(vector unsigned long long a, vector unsigned long long b) {
  return __builtin_crypto_vcipher(a, b) ^ vec_pmsum_be(a, b);
}

int classify(int c) {
  switch (c) {
    case 0: return 17;
    case 1: return sum_list(0) + 3;
    case 2: return 99;
    case 3: return -4;
    case 4: return 1 << 20;
    case 5: return 12345678;
    case 7: return c * 9;
    default: return -1;
  }
}

int64_t counter;
int32_t flag;

int64_t bump(int64_t by) { return __atomic_fetch_add(&counter, by, __ATOMIC_SEQ_CST); }
int swap_flag(int v) { return __atomic_exchange_n(&flag, v, __ATOMIC_ACQ_REL); }
int cas_flag(int o, int n) { return __atomic_compare_exchange_n(&flag, &o, n, 0, __ATOMIC_SEQ_CST, __ATOMIC_RELAXED); }
uint8_t bytes[16];
uint8_t bump_byte(void) { return __atomic_add_fetch(&bytes[3], 1, __ATOMIC_RELAXED); }

unsigned bits(uint64_t x, uint32_t y) {
  return __builtin_popcountll(x) + __builtin_clzll(x | 1) + __builtin_ctz(y | 1) + __builtin_parity(y) +
         (unsigned)__builtin_bswap64(x) + __builtin_bswap32(y) + (unsigned)((x << 13) | (x >> 51));
}

__int128 mul128(__int128 a, __int128 b) { return a * b + (a >> 3); }

int sum_args(int n, ...) {
  va_list ap;
  va_start(ap, n);
  int s = 0;
  for (int i = 0; i < n; i++) s += va_arg(ap, int);
  va_end(ap);
  return s;
}

extern int external(int);
int call_through(int (*fp)(int), int v) { return fp(v) + external(v) + external(v + 1); }

int compare(int64_t a, int64_t b, uint32_t c, uint32_t d, double x, double y) {
  return (a < b) + (c > d) * 2 + (x <= y) * 4 + (a == (int64_t)c) * 8 + (x != y) * 16;
}

void copy_block(char *d, const char *s, size_t n) {
  while (n--) *d++ = *s++;
}

int16_t load_mix(const int16_t *p, const uint16_t *q, const int32_t *r, long i) {
  return p[i] + q[i + 1] + (int16_t)r[i - 1] + p[40000];
}

void store_mix(int8_t *p, int16_t *q, int32_t *r, int64_t *s, long i, int64_t v) {
  p[i] = (int8_t)v;
  q[i] = (int16_t)v;
  r[i] = (int32_t)v;
  s[i] = v;
  s[100] = v + 1;
}
