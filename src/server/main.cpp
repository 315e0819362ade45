int main() { return 0; } // replaced by the server's real entry
