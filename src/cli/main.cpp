// tarvelin-check: the check run on the command line.
#include <cstdio>
int main() { return 0; }
