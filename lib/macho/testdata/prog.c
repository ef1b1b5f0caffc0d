/* A small program with one symbol of each kind the adapter tells apart:
   code, read-only data and strings, initialised data, a common variable,
   zero-initialised ones, a static variable and function, and a call to a
   function defined in ext.c. */
int counter = 1;
const int table[4] = {1, 2, 3, 4};
int common_var;
int zeroed = 0;
static volatile int scratch;
static int hidden = 2;
const char *greeting = "hello";
__attribute__((noinline)) static int helper(int x) { hidden += x; scratch = hidden; return scratch; }
extern int external(int);
int main(void) { return helper(counter) + table[1] + common_var + zeroed + external(3) + greeting[0]; }
