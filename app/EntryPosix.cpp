// The program's entry on Linux.
#include "app/Setup.h"

int main() { return RunSetup(); }
