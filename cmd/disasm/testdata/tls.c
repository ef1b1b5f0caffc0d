/* A thread-local variable sits at offset 0 of its block: small immediates
   must not print as offsets from it. g is called without a relocation. */
__thread int tv;
static __attribute__((noinline)) int g(int x) { return x * 3 + 16; }
int f(int x) { return g(x & 3) + tv; }
