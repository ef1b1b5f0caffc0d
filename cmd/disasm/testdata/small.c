/* A program without libraries: stripped, it still has code to list. */
static int sq(int x) { return x * x; }
int twice(int x) { return sq(x) + sq(x + 1); }
int _start(void) { return twice(3); }
