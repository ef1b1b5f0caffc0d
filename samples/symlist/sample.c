/* A small program with one symbol of each common kind: initialised and
   read-only data, a common (uninitialised) variable, a static variable and
   function, and a call to a function defined in ext.c. */
int counter = 1;
const int table[4] = {1, 2, 3, 4};
int zeroed;
static int hidden = 2;
static int helper(int x) { return x + hidden; }
extern int external(int);
int _start(void) { return helper(counter) + table[1] + zeroed + external(3); }
