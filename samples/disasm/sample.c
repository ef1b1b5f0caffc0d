/* A small ARM sample for the code listing: a loop, calls, a literal and
 * floating point. Built with
 *   clang --target=armv7a-linux-gnueabihf -marm -mfpu=vfpv3-d16 -mfloat-abi=hard \
 *     -O2 -fno-pic -c sample.c && ld.lld -e sum sample.o -o sample.elf
 */
static const char greeting[] = "hi";

__attribute__((noinline)) int scale(int x) { return x * 3 + 1; }

int sum(const int *a, int n) {
  int s = 0;
  for (int i = 0; i < n; i++) s += a[i];
  return s;
}

int twice(int x) { return scale(x) * 2 + greeting[x & 1]; }

double mean(const double *v, int n) {
  double s = 0;
  for (int i = 0; i < n; i++) s += v[i];
  return n ? s / n : 0;
}
