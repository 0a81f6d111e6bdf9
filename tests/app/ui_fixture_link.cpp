// The dialog-test fixture's one out-of-line helper, shared with the ui tests.
#include "../ui/ui_fixture.cpp"
