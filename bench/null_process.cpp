// The reference for whole-program runs: a process linked against the same shared libraries as
// the scripted host that returns at once, so its CPU time and memory are the floor that any
// process on this machine pays for starting and ending.
#include <png.h>

int main() { return png_access_version_number() == 0; }
