static int h(int x){return x*7+1;}
int (*keep)(int)=h;
__attribute__((section(".text.startup"))) int main(int c,char**v){return c+40;}
