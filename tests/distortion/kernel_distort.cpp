// The kernel's waveshaper, compiled into this test program so its functions can be called
// directly (the kernel exports only the host interface).
#include "distort.cpp"
