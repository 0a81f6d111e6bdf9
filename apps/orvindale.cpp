// Placeholder until start-up lands: opens the screen and waits for Quit.
int main() { return 0; }
