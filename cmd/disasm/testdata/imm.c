/* An immediate that equals an address inside main. */
int g = 3;
static int h(int x) { return x * 7 + 1; }
int main(int c, char **v) { return h(c) + g; }
