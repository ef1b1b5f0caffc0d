/* A freestanding sample of everyday C for the comparison with an
 * independent disassembler: integer and floating-point arithmetic, byte,
 * half-word and double-word memory access, bit fields, calls and tables. */

typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;
typedef unsigned long long u64;
typedef signed char s8;
typedef short s16;
typedef long long s64;

struct point { int x, y, z; short tag; signed char kind; u8 flags; };
struct packet { u32 hdr : 4, len : 12, seq : 16; };

extern void sink(int);
extern int source(void);
extern double dsource(void);

int sum(const int *a, int n) {
  int s = 0;
  for (int i = 0; i < n; i++) s += a[i];
  return s;
}

u32 mix(u32 a, u32 b, u32 c) {
  a -= c; a ^= (c << 4) | (c >> 28); c += b;
  b -= a; b ^= (a << 6) | (a >> 26); a += c;
  c -= b; c ^= (b << 8) | (b >> 24); b += a;
  return a ^ b ^ c ^ (a >> 3) ^ (u32)((int)b >> 5);
}

u64 mul64(u64 a, u64 b) { return a * b + (a >> 7) - (b << 3); }
s64 smul64(int a, int b) { return (s64)a * b; }
u64 umul64(u32 a, u32 b) { return (u64)a * b; }
s64 acc64(s64 acc, int a, int b) { return acc + (s64)a * b; }
int divide(int a, int b) { return b ? a / 7 + b % 13 + a / b : 0; }
u32 udiv(u32 a) { return a / 10 + a % 100; }

int field(struct packet *p) { return p->len + p->seq * 3 - p->hdr; }
void setfield(struct packet *p, int len) { p->len = len; p->hdr = 0; }

int bytes(const u8 *b, const s8 *s, const u16 *h, const s16 *sh, int i) {
  return b[i] + s[i + 1] + h[i * 2] + sh[3] + b[-4] + h[-i];
}

void store(u8 *b, u16 *h, u32 *w, u64 *d, int v, int i) {
  b[i] = v; h[i] = v >> 3; w[i] = v * 5; d[i] = (u64)v << 33; b[7] = 1; h[9] = 2;
}

int points(struct point *p, int n) {
  int t = 0;
  for (int i = 0; i < n; i++) {
    struct point q = p[i];
    q.x += q.y * q.z;
    t += q.tag + q.kind + (q.flags & 3);
    p[n - i - 1] = q;
  }
  return t;
}

int sw(int k, int v) {
  switch (k) {
    case 0: return v + 1;
    case 1: return v * 3;
    case 2: return v - 9;
    case 3: return v << 2;
    case 4: return v ^ 0x55;
    case 5: return v | 0x1000;
    case 6: return ~v;
    case 7: return -v;
    default: return 0;
  }
}

int bits(u32 x, u32 y) {
  return __builtin_clz(x | 1) + __builtin_ctz(y | 4) + __builtin_popcount(x) +
         (int)__builtin_bswap32(y) + (int)__builtin_bswap16((u16)x);
}

int minmax(int a, int b, int c) {
  int m = a < b ? a : b;
  int M = a > c ? a : c;
  if ((u32)a < (u32)c) m += 2;
  return m * M + (a == b) + (b != c) + (a >= 0);
}

float fl(float a, float b, float c) {
  float r = a * b + c;
  r = r - a / b;
  if (r < 0) r = -r;
  return r * 0.5f + 1.25f;
}

double db(double a, double b, int n, unsigned u) {
  double r = a * b - a / b + n + u;
  r = r > 1.0 ? __builtin_sqrt(r) : __builtin_fabs(r);
  return r + (float)a + 0.1;
}

int fcmp(double a, float b) {
  int n = (int)a + (int)b;
  unsigned u = (unsigned)a;
  if (a == b) n++;
  if (a < 2.5) n += 3;
  if (b >= 1.0f) n -= 2;
  return n + u;
}

void farray(float *f, double *d, int n) {
  for (int i = 0; i < n; i++) {
    f[i] = f[i] * 2.0f + f[i + 1];
    d[i] = d[i] * f[i] - 3.0;
  }
}

static int table[64];
int global_counter;
const char message[] = "hello";

int lookup(int i) { return table[i & 63] + message[i & 3] + global_counter++; }

int calls(int a) {
  int x = source();
  sink(a + x);
  sink(lookup(x));
  return x + (int)dsource();
}

long long shifts(long long a, int n) { return (a << n) + (a >> (n & 31)) + ((u64)a >> 3); }

int loop(const char *s) {
  int h = 5381;
  while (*s) h = h * 33 + *s++;
  return h;
}

void copy(u32 *dst, const u32 *src, int n) {
  while (n >= 4) {
    u32 a = src[0], b = src[1], c = src[2], d = src[3];
    dst[0] = a; dst[1] = b; dst[2] = c; dst[3] = d;
    src += 4; dst += 4; n -= 4;
  }
  while (n--) *dst++ = *src++;
}

int big_constants(int x) {
  return (x & 0xFF00FF) + 0x12345678 - (x | 0xF000000F) + (x ^ 0x3FC);
}

unsigned rotate(unsigned x, unsigned n) { return (x << (n & 31)) | (x >> ((32 - n) & 31)); }

int saturate(int x) { return x > 255 ? 255 : x < 0 ? 0 : x; }

int recurse(int n) { return n < 2 ? n : recurse(n - 1) + recurse(n - 2); }

void bubble(int *a, int n) {
  for (int i = 0; i < n; i++)
    for (int j = 0; j + 1 < n - i; j++)
      if (a[j] > a[j + 1]) { int t = a[j]; a[j] = a[j + 1]; a[j + 1] = t; }
}

double poly(const double *c, int n, double x) {
  double r = 0;
  for (int i = n - 1; i >= 0; i--) r = r * x + c[i];
  return r;
}

float convert(int i, unsigned u, double d) { return (float)i + (float)u + (float)d; }

short halves(short a, short b) { return (short)(a * b) + (a >> 2); }

int strlen_(const char *s) { const char *p = s; while (*p) p++; return (int)(p - s); }

u64 add64(u64 a, u64 b, u64 c) { return a + b - c; }

int many_args(int a, int b, int c, int d, int e, int f, int g) { return a + b * c - d + e * f - g; }

int caller(void) { return many_args(1, 2, 3, 4, 5, 6, 7) + recurse(10); }
