/* A small ARM sample for the code listing: a loop, a call, a literal. */
extern int scale(int);

static const char greeting[] = "hi";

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
