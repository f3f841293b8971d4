// Ends at once with code 0: its manifest asks for administrator rights, and
// the test learns whether the system started it.
int main() { return 0; }
