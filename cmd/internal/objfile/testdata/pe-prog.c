/* A small Windows program without the C run-time: code, initialised,
   read-only and uninitialised data, a static function and variable, a name
   longer than eight bytes, and the start-up symbol a toolchain-built
   program carries (RT0 names it for the target). */
int counter = 1;
const int table[4] = {1, 2, 3, 4};
int zeroed[8];
static int hidden = 2;
__attribute__((noinline)) static int helper(int x) { return x + hidden; }
__attribute__((noinline)) int a_function_with_a_long_name(int x) { return x * 3; }
int __main(void) { return 0; }
int main(void) { return helper(counter) + table[1] + zeroed[2] + a_function_with_a_long_name(4); }
void start(void) __asm__(RT0);
void start(void) { main(); }
