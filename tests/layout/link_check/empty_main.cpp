// The program each layer's library is linked into whole, to show that the
// layer needs nothing above it.
int main() { return 0; }
