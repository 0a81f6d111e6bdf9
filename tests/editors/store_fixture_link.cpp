// The song-store tests' recording reporter and layout check.
#include "../store/fixture.cpp"
